// `lumivorant list FILE-OR-FOLDER…`: import photos exactly as the app does (its import session:
// the walk, quarter-second batches through the library cache, the type and minimum-size screens,
// the shared photo list) and print one line per photo as the batches arrive; with --group, --where
// or --sort the photos are grouped as they arrive (the group tree's incremental path), filtered by
// the rows, sorted as the browser sorts them and printed group by group at the end.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/PhotoWalk.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVFilterRowParser.hpp"
#include "library/LVGroup.hpp"
#include "library/LVGroupRulePresetsManager.hpp"
#include "library/LVImportScreen.hpp"
#include "library/LVImportSession.hpp"
#include "library/LVMetadataCache.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVUTType.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/value/Json.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/PhotoFacts.hpp"

namespace lv::cli {

namespace {

using V = lvp::Value;

// Turns an empty optional into a null Value. print drops a null field from plist and JSON output,
// while plainText turns it into an empty cell.
template <class T>
V opt(const std::optional<T>& v) {
    return v ? V(*v) : V();
}

V optDate(const std::optional<lvp::Date>& d) {
    return d ? V(*d) : V();
}

// Needs both coordinates. The hemisphere refs set the sign, and a missing ref counts as N or E.
// For example, latitude 33.5 with ref "S" and longitude 151.2 with ref "E" print as
// "-33.500000,151.200000".
V gps(const LVFileInfo::Values& v) {
    if (!v.GPSLatitude || !v.GPSLongitude) return {};
    const double lat = *v.GPSLatitude * (v.GPSLatitudeRef.value_or("N") == "S" ? -1 : 1);
    const double lon = *v.GPSLongitude * (v.GPSLongitudeRef.value_or("E") == "W" ? -1 : 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f,%.6f", lat, lon);
    return V(buf);
}

// One column of --fields. `name` is both the option's word and the key of the plist or JSON
// dictionary; `value` reads from the file or its metadata values.
struct Field {
    const char* name;
    V (*value)(const LVFile& f, const LVFileInfo::Values& v);
    // Said after the value in text and CSV ("(file date)"); null for none.
    const char* (*textNote)(const LVFile& f) = nullptr;
};

// Returns null when the photo has no date, and for any source other than the three named here.
const char* dateSource(const LVFile& f) {
    const auto date = f.photoDate();
    if (!date) return nullptr;
    switch (date->source) {
        case lv::PhotoDateSource::Capture:
            return "capture";
        case lv::PhotoDateSource::FileCreation:
            return "file created";
        case lv::PhotoDateSource::FileModification:
            return "file modified";
    }
    return nullptr;
}

// The printable fields, in the order --fields lists them in its help.
const Field kFields[] = {
    {"path", [](const LVFile& f, const LVFileInfo::Values&) { return V(f.filePath()); }},
    {"name", [](const LVFile& f, const LVFileInfo::Values&) { return V(f.fileName()); }},
    {"folder", [](const LVFile& f, const LVFileInfo::Values&) { return V(f.folderPath()); }},
    {"type", [](const LVFile& f, const LVFileInfo::Values&) { return opt(f.fileType()); }},
    {"kind", [](const LVFile& f, const LVFileInfo::Values&) { return V(f.fileTypeString()); }},
    {"file-size", [](const LVFile& f, const LVFileInfo::Values&) { return opt(f.fileSize()); }},
    {"pixel-size",
     [](const LVFile&, const LVFileInfo::Values& v) {
         // A pixel size needs both dimensions; if either is missing the field is null.
         return v.width && v.height ? V(v.imageSizeString()) : V();
     }},
    {"width", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.width); }},
    {"height", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.height); }},
    {"orientation", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.orientation); }},
    // The photo's date: its capture date, else its file's date, marked as such.
    {"capture-date",
     [](const LVFile& f, const LVFileInfo::Values&) { return optDate(f.browserItemDate()); },
     [](const LVFile& f) {
         const auto date = f.photoDate();
         return date && date->isFileDate() ? " (file date)" : nullptr;
     }},
    {"date-source",
     [](const LVFile& f, const LVFileInfo::Values&) {
         const char* source = dateSource(f);
         return source ? V(source) : V();
     }},
    {"digitized-date",
     [](const LVFile&, const LVFileInfo::Values& v) { return optDate(v.dateTimeDigitized); }},
    {"created",
     [](const LVFile& f, const LVFileInfo::Values&) { return optDate(f.fileCreationDate()); }},
    {"modified",
     [](const LVFile& f, const LVFileInfo::Values&) { return optDate(f.fileModificationDate()); }},
    {"camera", [](const LVFile& f, const LVFileInfo::Values&) { return opt(f.groupItemCamera()); }},
    {"maker", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.cameraMaker); }},
    {"model", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.cameraModel); }},
    {"lens", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.cameraLensModel); }},
    {"rating", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.rating); }},
    {"keywords",
     [](const LVFile&, const LVFileInfo::Values& v) {
         // An empty keyword list is printed like a missing one.
         if (!v.keywords || v.keywords->empty()) return V();
         lvp::Array a;
         for (const std::string& k : *v.keywords) a.emplace_back(k);
         return V(std::move(a));
     }},
    // The words the filter takes ("red").
    {"label",
     [](const LVFile& f, const LVFileInfo::Values&) {
         const auto label = f.fileLabel();
         // A label inside the range of colorLabelNames() is printed as its name; a missing or
         // out-of-range label keeps its raw number or null. For example, label 2 prints
         // colorLabelNames()[2].
         if (!label || *label < 0 || *label >= std::int64_t(lv::colorLabelNames().size()))
             return opt(label);
         return V(std::string(lv::colorLabelNames()[std::size_t(*label)]));
     }},
    {"exposure-time",
     [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.exposureTime); }},
    {"f-number", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.FNumber); }},
    {"iso", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.ISOSpeedRating); }},
    {"focal-length", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.focalLength); }},
    {"flash", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.flash); }},
    {"gps", [](const LVFile&, const LVFileInfo::Values& v) { return gps(v); }},
    {"color-model", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.colorModel); }},
    {"depth", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.depth); }},
    {"alpha", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.hasAlpha); }},
    {"profile", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.profileName); }},
    {"dpi", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.resolutionX); }},
    {"copyright", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.copyright); }},
    {"owner", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.owner); }},
    {"software", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.editingSoftware); }},
};

// Used when --fields is not given, and checked against kFields like any user list.
constexpr const char* kDefaultFields = "path,type,pixel-size,capture-date,camera,rating,keywords";

enum class Format { Text, Csv, Plist, Json };

// Renders one value for text and CSV. Null becomes empty, booleans become yes or no, dates are
// shown in local time, and arrays are joined with ", ". Reals use up to ten significant digits, so
// an exposure time of 0.004 prints as "0.004".
std::string plainText(const V& v) {
    char buf[64];
    switch (v.type()) {
        case V::Type::Null:
            return {};
        case V::Type::Bool:
            return *v.boolValue() ? "yes" : "no";
        case V::Type::Integer:
            return std::to_string(*v.toInteger());
        case V::Type::Real:
            std::snprintf(buf, sizeof buf, "%.10g", *v.toReal());
            return buf;
        case V::Type::String:
            return *v.string();
        case V::Type::Date:
            return localDateText(*v.date());
        case V::Type::Array: {
            std::string out;
            for (const V& e : *v.array()) out += (out.empty() ? "" : ", ") + plainText(e);
            return out;
        }
        default:
            return v.describe();
    }
}

// Quotes a cell only when it holds a comma, quote, CR or LF, doubling each quote inside. For
// example, `say "hi"` becomes `"say ""hi"""`.
std::string csvCell(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Text cells are tab-separated: tabs and line breaks inside a value become spaces.
std::string textCell(std::string s) {
    // An empty value prints as "-" so each column still shows a token between the tabs.
    if (s.empty()) return "-";
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// Rule names of --group, beside the presets' names.
struct RuleName {
    const char* name;
    LVGroupRule rule;
};
// The names are matched after lowerTrimmed, so they are written here in lower case; the order is
// the order help lists them in.
const RuleName kRuleNames[] = {
    {"file type", LVGroupRule::ruleGroupBy(kLVGroupByFileType)},
    {"file size", LVGroupRule::ruleGroupBy(kLVGroupByFileSize)},
    {"capture year", LVGroupRule::ruleGroupByTimeRange(kLVTimeRangeYear)},
    {"capture month", LVGroupRule::ruleGroupByTimeRange(kLVTimeRangeMonth)},
    {"capture day", LVGroupRule::ruleGroupByTimeRange(kLVTimeRangeDay)},
    {"capture hour", LVGroupRule::ruleGroupByTimeRange(kLVTimeRangeHour)},
    {"camera", LVGroupRule::ruleGroupBy(kLVGroupByCamera)},
    {"lens", LVGroupRule::ruleGroupBy(kLVGroupByLens)},
    {"rating", LVGroupRule::ruleGroupBy(kLVGroupByRating)},
    {"folder", LVGroupRule::ruleGroupBy(kLVGroupByFolder)},
    {"alpha", LVGroupRule::ruleGroupBy(kLVGroupByAlpha)},
    {"color model", LVGroupRule::ruleGroupBy(kLVGroupByColorModel)},
    {"depth", LVGroupRule::ruleGroupBy(kLVGroupByDepth)},
    {"orientation", LVGroupRule::ruleGroupBy(kLVGroupByOrientation)},
    {"megapixels", LVGroupRule::ruleGroupBy(kLVGroupByMegapixels)},
    {"nothing", LVGroupRule::ruleGroupBy(kLVGroupByNothing)},
};

struct SortName {
    const char* name;
    std::int64_t kind;
};
// "capture date" and "date" both select kLVSortByDate.
const SortName kSortNames[] = {
    {"added", kLVSortByID},           {"name", kLVSortByTitle},
    {"file size", kLVSortByFileSize}, {"capture date", kLVSortByDate},
    {"date", kLVSortByDate},          {"pixel size", kLVSortByImageSize},
    {"rating", kLVSortByRating},      {"camera", kLVSortByCamera},
};

// Trims spaces only, not tabs, and lowercases ASCII letters only.
std::string lowerTrimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The `<=` bound keeps empty pieces. "a,,b" gives "a", "", "b"; "a," gives "a", ""; and an empty
// string gives one empty piece.
std::vector<std::string> split(std::string_view s, char separator) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= s.size();) {
        const std::size_t end = std::min(s.find(separator, start), s.size());
        out.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A preset's name (any case), else rule names separated by commas.
std::optional<LVGroupRules> groupRules(std::string_view text, LVGroupRulePresetsManager& presets,
                                       std::string& message) {
    // The whole text is first compared with every preset name, ignoring case and outer spaces, so
    // a preset wins over a rule list with the same spelling.
    const std::string wanted = lowerTrimmed(text);
    for (const auto& preset : presets.allPresets())
        if (lowerTrimmed(preset->name()) == wanted) return preset->rules();
    LVGroupRules rules;
    // Each comma-separated part must name a rule, outermost first. The first unknown part stops
    // the parse with a message listing every rule and preset.
    for (const std::string& part : split(text, ',')) {
        const std::string name = lowerTrimmed(part);
        const RuleName* found = nullptr;
        for (const RuleName& r : kRuleNames)
            if (name == r.name) found = &r;
        if (!found) {
            message = "“";
            message.append(text).append("” is no grouping preset or list of rules; rules: ");
            for (const RuleName& r : kRuleNames) message.append(r.name).append(", ");
            message += "presets: ";
            for (const auto& preset : presets.allPresets())
                message.append("“").append(preset->name()).append("” ");
            return std::nullopt;
        }
        rules.push_back(found->rule);
    }
    return rules;
}

void printHelp() {
    std::printf(
        "Usage: lumivorant list [--format text|plist|csv|json] [--fields F,…] [--group "
        "PRESET-OR-RULES]\n"
        "                       [--where 'ROW']… [--any] [--sort KEY[,desc]] [--no-cache]\n"
        "                       FILE-OR-FOLDER…\n"
        "Imports the photos as the app does (the type switches and minimum sizes of the\n"
        "settings apply) and prints one line per photo; notes go to stderr, among them each\n"
        "file that looks like a photo but cannot be read.\n"
        "--no-cache  read every file instead of the records of the library cache\n"
        "            (lumivorant cache --info), and leave the cache as it is\n"
        "Fields (default %s):\n ",
        kDefaultFields);
    for (const Field& f : kFields) std::printf(" %s", f.name);
    std::printf(
        "\ncapture-date is the time the photo states (the same on every machine, whatever its\n"
        "time zone), else its file's creation or modification date, marked “(file date)”;\n"
        "date-source says which (capture, file created, file modified)");
    std::printf(
        "\n--group  a grouping preset (“File Type + Format”, “Capture Date”, …) or rules\n"
        "         separated by commas, outermost first:\n ");
    // Comparing the address with the array start finds the first entry, which gets a space instead
    // of a comma.
    for (const RuleName& r : kRuleNames) std::printf("%s%s", &r == kRuleNames ? " " : ", ", r.name);
    std::printf(
        "\n--where  keeps the photos a row describes (every row; any row with --any). A row\n"
        "         is `property comparison value`, e.g. 'file size > 2 MB', 'rating >= 3',\n"
        "         'capture date in last 3 weeks', 'keywords contains holiday':\n%s",
        LVFilterRowParser::help().c_str());
    std::printf("--sort   ");
    // Same first-entry test as for the rules, with no leading space.
    for (const SortName& n : kSortNames) std::printf("%s%s", &n == kSortNames ? "" : ", ", n.name);
    std::printf(" (ascending; add “,desc” for descending)\n");
}

}  // namespace

namespace {

// `fields` points into kFields, which is static, so the pointers stay valid for the whole run.
struct Options {
    Format format = Format::Text;
    std::vector<const Field*> fields;
    std::vector<std::filesystem::path> inputs;
    std::optional<std::string> groupText, sortText;
    std::vector<std::string> whereTexts;
    bool matchAny = false;
    bool useCache = true;
};

// Parses argv; 0 to go on, -1 after --help, else the exit status of a usage error.
int parseArguments(CommandArgs args, Options& o) {
    std::string fieldList = kDefaultFields;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        if ((a == "--group" || a == "--where" || a == "--sort") && i + 1 < args.size()) {
            const std::string value = args[++i];
            if (a == "--group") o.groupText = value;
            if (a == "--where") o.whereTexts.push_back(value);
            if (a == "--sort") o.sortText = value;
        } else if (a == "--any") {
            o.matchAny = true;
        } else if (a == "--no-cache") {
            o.useCache = false;
        } else if ((a == "--format" || a == "--fields") && i + 1 < args.size()) {
            const std::string value = args[++i];
            if (a == "--fields") {
                fieldList = value;
            } else if (value == "text") {
                o.format = Format::Text;
            } else if (value == "csv") {
                o.format = Format::Csv;
            } else if (value == "plist") {
                o.format = Format::Plist;
            } else if (value == "json") {
                o.format = Format::Json;
            } else {
                return reportUsageError("list", "unknown format “" + value + "”");
            }
        } else if (a == "--help" || a == "-h") {
            printHelp();
            return -1;
        } else if (a.rfind("--", 0) == 0) {
            return reportUsageError("list", "unknown option “" + a + "”");
        } else {
            // Anything else that does not start with "--" is taken as an input path, including "-"
            // and "-x".
            o.inputs.emplace_back(a);
        }
    }
    // --fields is checked only after the loop, so the last --fields given is the one used. Empty
    // names are skipped ("path,,name" works), and a repeated name prints that column twice.
    for (const std::string& name : split(fieldList, ',')) {
        if (name.empty()) continue;
        const Field* found = nullptr;
        for (const Field& f : kFields)
            if (name == f.name) found = &f;
        if (!found) return reportUsageError("list", "unknown field “" + name + "”");
        o.fields.push_back(found);
    }
    if (o.fields.empty()) return reportUsageError("list", "no fields given");
    if (o.inputs.empty()) return reportUsageError("list", "no files or folders given");
    return 0;
}

// Grouping, filter rows and sort order, made from the options before any photo is read.
struct Arrangement {
    LVGroupRules rules;
    LVPredicate filter = LVPredicate::truePredicate();
    std::int64_t sortKind = kLVSortByID;
    std::int64_t sortDirection = kLVSortAscending;
    bool grouped = false;   // --group: titles are printed
    bool arranged = false;  // grouped, filtered or sorted: printed at the end
};

int makeArrangement(const Options& o, const lvp::UserDefaults& defaults, Arrangement& out) {
    if (o.groupText) {
        std::string message;
        auto parsed =
            groupRules(*o.groupText, LVGroupRulePresetsManager::defaultManager(), message);
        if (!parsed) return reportUsageError("list", message);
        out.rules = std::move(*parsed);
    }
    std::vector<std::optional<LVPredicate>> rows;
    for (const std::string& text : o.whereTexts) {
        std::string message;
        const auto row = LVFilterRowParser::parse(text, &message);
        // A row that does not parse stops the command with the parser's message; rows already
        // parsed are dropped.
        if (!row) return reportUsageError("list", message);
        rows.push_back(LVFilterRowParser::predicate(*row));
    }
    // Every row must match unless --any is given, in which case one row is enough.
    out.filter = LVPredicateRowTemplate::combine(rows, !o.matchAny);
    // Without --sort, the kind and direction stored by the browser apply; when none is stored, the
    // built-in defaults apply.
    out.sortKind = defaults.hasStoredValue(kLVSortKindKey) ? defaults.integer(kLVSortKindKey)
                                                           : kLVDefaultSortKind;
    out.sortDirection = defaults.hasStoredValue(kLVSortDirectionKey)
                            ? defaults.integer(kLVSortDirectionKey)
                            : kLVSortAscending;
    if (o.sortText) {
        // split always returns at least one piece, so parts[0] exists. "date,desc" gives key
        // "date" and direction "desc", while "rating,desc,x" is refused for its third part.
        const auto parts = split(*o.sortText, ',');
        const std::string key = lowerTrimmed(parts[0]);
        const std::string direction = parts.size() > 1 ? lowerTrimmed(parts[1]) : "asc";
        const SortName* found = nullptr;
        for (const SortName& n : kSortNames)
            if (key == n.name) found = &n;
        if (!found || parts.size() > 2 || (direction != "asc" && direction != "desc")) {
            std::string message = "unknown sort order “";
            message.append(*o.sortText).append("”; sort by ");
            for (const SortName& n : kSortNames) {
                if (&n != kSortNames) message += ", ";
                message += n.name;
            }
            message += ", optionally followed by “,desc”";
            return reportUsageError("list", message);
        }
        out.sortKind = found->kind;
        out.sortDirection = direction == "desc" ? kLVSortDescending : kLVSortAscending;
    }
    out.grouped = o.groupText.has_value();
    // Any of --group, --where or --sort switches from streaming each batch to collecting the
    // photos in the group tree and printing them at the end.
    out.arranged = out.grouped || !o.whereTexts.empty() || o.sortText;
    return 0;
}

// Prints photos in the chosen format: lines as they come, or one property list at the end.
class Printer {
  public:
    // Keeps a reference to the options, so they must outlive the printer.
    Printer(const Options& o, bool grouped) : o_(o), grouped_(grouped) {}

    // Only CSV has a header line; a grouped run adds the "group" column first.
    void header() const {
        if (o_.format != Format::Csv) return;
        if (grouped_) std::printf("group,");
        for (std::size_t i = 0; i < o_.fields.size(); ++i)
            std::printf("%s%s", i ? "," : "", o_.fields[i]->name);
        std::printf("\n");
    }

    void setGroupTitle(std::string title) { groupTitle_ = std::move(title); }

    // The metadata values are read once per file and shared by every field. Plist and JSON rows
    // are collected for finish and leave out null fields; text and CSV lines are printed
    // immediately.
    void print(const LVFile& file) {
        const auto values = file.fileInfo().values();
        if (o_.format == Format::Plist || o_.format == Format::Json) {
            lvp::Dictionary d;
            if (grouped_) d.set("group", V(groupTitle_));
            for (const Field* f : o_.fields)
                if (V v = f->value(file, *values); !v.isNull()) d.set(f->name, std::move(v));
            documents_.emplace_back(std::move(d));
            return;
        }
        std::string line;
        if (grouped_ && o_.format == Format::Csv) line.append(csvCell(groupTitle_)).append(",");
        for (std::size_t i = 0; i < o_.fields.size(); ++i) {
            std::string cell = plainText(o_.fields[i]->value(file, *values));
            // The note, such as " (file date)", is added only in text and CSV; plist and JSON
            // carry the bare value.
            if (o_.fields[i]->textNote)
                if (const char* note = o_.fields[i]->textNote(file)) cell += note;
            line += (i ? (o_.format == Format::Csv ? "," : "\t") : "");
            line += o_.format == Format::Csv ? csvCell(cell) : textCell(cell);
        }
        std::printf("%s\n", line.c_str());
    }

    // Writes the document of --format plist or json; false when it cannot be made.
    bool finish() {
        if (o_.format == Format::Json) {
            const std::string json = lvp::jsonText(V(std::move(documents_)));
            std::fwrite(json.data(), 1, json.size(), stdout);
            return true;
        }
        if (o_.format != Format::Plist) return true;
        LVError error;
        auto xml = lvp::PropertyList::serialize(V(std::move(documents_)),
                                                lvp::PropertyListFormat::Xml, &error);
        if (!xml) {
            std::fprintf(stderr, "lumivorant list: %s\n", error.description.c_str());
            return false;
        }
        std::fwrite(xml->data(), 1, xml->size(), stdout);
        return true;
    }

  private:
    const Options& o_;
    const bool grouped_;
    std::string groupTitle_;  // the group being printed, outermost title first
    lvp::Array documents_;
};

// Leaf groups in tree order, each sorted as the browser sorts a section; the photos shown.
std::size_t printGroups(const LVGroupRef& root, const Arrangement& a, const Options& o,
                        Printer& printer) {
    // The filter is applied to the whole tree first. When nothing is left, the function returns 0
    // before printing any group.
    root->filterItems(a.filter);
    const std::size_t shown = root->numberOfItems();
    if (shown == 0) return 0;
    std::vector<std::string> path;
    bool first = true;
    // Walks the tree depth first, pushing each title below the root onto `path`. Leaf groups are
    // sorted and printed under their path joined with " › "; a root with no subgroups uses its own
    // title in text mode. For example, groups JPEG then 2024 give the title "JPEG › 2024".
    std::function<void(const LVGroupRef&)> printGroup = [&](const LVGroupRef& g) {
        if (g != root) path.push_back(g->title());
        if (g->numberOfGroups() == 0) {
            g->sortItems(a.sortKind, a.sortDirection);
            std::string title;
            for (const std::string& t : path) title += (title.empty() ? "" : " › ") + t;
            printer.setGroupTitle(title);
            if (a.grouped && o.format == Format::Text) {
                const std::size_t n = g->numberOfItems();
                // Every group header except the first gets a blank line before it.
                std::printf("%s%s (%zu photo%s)\n", first ? "" : "\n",
                            title.empty() ? g->title().c_str() : title.c_str(), n,
                            n == 1 ? "" : "s");
            }
            first = false;
            for (const auto& f : g->groupItems()) printer.print(*f);
        }
        for (const LVGroupRef& s : g->groups()) printGroup(s);
        if (g != root) path.pop_back();
    };
    printGroup(root);
    std::fflush(stdout);
    return shown;
}

// plural(1, "photo", "photos") gives "1 photo"; plural(0, …) gives "0 photos".
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The notes of stderr after the listing; the exit status: 1 when a photo asked for was not read
// (a path that does not exist, a folder that cannot be listed, a file named that is no photo, a
// photo that cannot be read).
int reportSummary(const LVImportSummary& summary, std::size_t shown,
                  const std::vector<std::filesystem::path>& inputs) {
    // Exits with 1 when any photo was not read or a named file is no photo. Files of types
    // switched off in the settings and photos that are too small do not change the exit status.
    int status = summary.unreadable.empty() && summary.notImages.empty() ? 0 : 1;
    // A walk failure that walkFailures picks out for the given inputs also makes the status 1.
    if (!walkFailures(summary.issues, inputs).empty()) status = 1;
    printIssues("list", summary.issues);
    for (const LVImportSkip& s : summary.notImages)
        std::fprintf(stderr,
                     "lumivorant list: %s: not a photo in a format that can be read, "
                     "skipped\n",
                     s.path.c_str());
    for (const LVImportSkip& s : summary.switchedOff)
        std::fprintf(stderr,
                     "lumivorant list: %s: %s, a type switched off in the settings, "
                     "skipped\n",
                     s.path.c_str(), s.reason.c_str());
    for (const LVImportSkip& s : summary.unreadable)
        std::fprintf(stderr, "lumivorant list: %s: cannot be read: %s\n", s.path.c_str(),
                     s.reason.c_str());
    for (const std::string& n : summary.notices)
        std::fprintf(stderr, "lumivorant list: %s\n", n.c_str());
    if (summary.tooSmall)
        std::fprintf(stderr, "lumivorant list: %s below the minimum photo or file size left out\n",
                     plural(summary.tooSmall, "photo", "photos").c_str());
    if (!summary.switchedOff.empty())
        std::fprintf(stderr, "lumivorant list: %s of types switched off in the settings\n",
                     plural(summary.switchedOff.size(), "file", "files").c_str());
    if (!summary.unreadable.empty())
        std::fprintf(stderr, "lumivorant list: %s could not be read\n",
                     plural(summary.unreadable.size(), "file", "files").c_str());
    // "No photos found" is checked before "nothing matches", so an empty import never reports a
    // filter miss.
    if (summary.photos == 0) {
        std::fprintf(stderr, "lumivorant list: no photos were found\n");
    } else if (shown == 0) {
        std::fprintf(stderr, "lumivorant list: no photo matches the filter\n");
    }
    return status;
}

}  // namespace

// The order matters. Defaults are registered before makeArrangement reads the sort settings and
// presets, and the type switches are applied before the screen is built from the allowed types.
int runList(CommandArgs args) {
    Options o;
    // parseArguments returns -1 after printing help, and that becomes exit status 0.
    if (int status = parseArguments(args, o)) return status < 0 ? 0 : status;

    // The settings the app applies at start-up: registered defaults, then the type switches.
    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    defaults.registerDefaults(LVImportScreen::registeredDefaults());
    defaults.registerDefaults(LVGroupRulePresetsManager::registeredDefaults());
    defaults.registerDefaults(LVMetadataCache::registeredDefaults());
    Arrangement arrangement;
    if (int status = makeArrangement(o, defaults, arrangement)) return status;
    LVResourceManager::applyUndesirableFileTypes(defaults);
    const LVImportScreen screen =
        LVImportScreen::fromDefaults(defaults, LVUTType::allowedTypeIdentifiers());
    LVFileInfo::setLogsUnreadableFiles(false);  // reported below, once per file

    // The tree starts empty with the chosen rules. Batches add to it, and it is printed only when
    // the arrangement asks for it.
    const LVGroupRef root = LVGroup::groupWithItems({}, arrangement.rules);
    Printer printer(o, arrangement.grouped);
    printer.header();
    // Progress is drawn only when stderr is a terminal, so redirected output stays free of control
    // codes.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::vector<std::string> notices;
    LVImportSession session(LVFileContainer::sharedContainer(), "lumivorant.list.loading");
    // Cache notices are collected here and later put before the session's own notices in the
    // summary.
    if (o.useCache) session.setMetadataCache(LVMetadataCache::shared(defaults, &notices));
    // The screen is captured by reference; it lives until runList returns, after the session has
    // finished.
    session.setScreenProvider([&screen] { return screen; });
    bool finished = false;
    session.onBatch = [&](const LVImportBatch& batch) {
        // The progress line is cleared before photo lines go to stdout, so the two do not mix on
        // one terminal line.
        if (terminal) std::fprintf(stderr, "\r\033[K");
        if (arrangement.arranged) {
            root->addItems(batch.photos);  // grouped as they come, as the app's group tree is
        } else {
            for (const auto& f : batch.photos) printer.print(*f);
        }
        std::fflush(stdout);
        if (terminal) drawProgress(batch.loaded, batch.total, "photos");
    };
    session.onFinish = [&](const LVImportSummary&) { finished = true; };

    if (terminal) std::fprintf(stderr, "Looking for photos…");
    session.importPaths(o.inputs);
    while (!finished) lvp::MainQueue::runUntil([&] { return finished; }, std::chrono::seconds(1));
    if (terminal) std::fprintf(stderr, "\r\033[K");

    LVImportSummary summary = session.summary();
    summary.notices.insert(summary.notices.begin(), notices.begin(), notices.end());
    // Without an arrangement every photo was already printed as it came, so the number shown is
    // the number imported.
    const std::size_t shown =
        arrangement.arranged ? printGroups(root, arrangement, o, printer) : summary.photos;
    // A failed plist serialization exits with 1 before any summary note is printed.
    if (!printer.finish()) return 1;
    return reportSummary(summary, shown, o.inputs);
}

}  // namespace lv::cli
