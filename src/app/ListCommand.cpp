// `lumivorant list FILE-OR-FOLDER…`: import photos exactly as the app does (import operation,
// quarter-second update batches, the minimum-size and type screens, the shared photo list) and
// print one line per photo as the batches arrive; with --group, --where or --sort the photos are
// grouped as they arrive (the group tree's incremental path), filtered by the rows, sorted as the
// browser sorts them and printed group by group at the end.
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
#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVFilterRowParser.hpp"
#include "library/LVGroup.hpp"
#include "library/LVGroupRulePresetsManager.hpp"
#include "library/LVImportOperation.hpp"
#include "library/LVImportScreen.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVUTType.hpp"
#include "library/LVUpdateOperation.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/value/PropertyList.hpp"

namespace lv::cli {

namespace {

using V = lvp::Value;

template <class T>
V opt(const std::optional<T>& v) {
    return v ? V(*v) : V();
}

V optDate(const std::optional<lvp::Date>& d) {
    return d ? V(*d) : V();
}

V gps(const LVFileInfo::Values& v) {
    if (!v.GPSLatitude || !v.GPSLongitude) return {};
    const double lat = *v.GPSLatitude * (v.GPSLatitudeRef.value_or("N") == "S" ? -1 : 1);
    const double lon = *v.GPSLongitude * (v.GPSLongitudeRef.value_or("E") == "W" ? -1 : 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f,%.6f", lat, lon);
    return V(buf);
}

struct Field {
    const char* name;
    V (*value)(const LVFile& f, const LVFileInfo::Values& v);
};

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
         return v.width && v.height ? V(v.imageSizeString()) : V();
     }},
    {"width", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.width); }},
    {"height", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.height); }},
    {"orientation", [](const LVFile&, const LVFileInfo::Values& v) { return opt(v.orientation); }},
    {"capture-date",
     [](const LVFile&, const LVFileInfo::Values& v) { return optDate(v.dateTimeOriginal); }},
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
         if (!v.keywords || v.keywords->empty()) return V();
         lvp::Array a;
         for (const std::string& k : *v.keywords) a.emplace_back(k);
         return V(std::move(a));
     }},
    {"label", [](const LVFile& f, const LVFileInfo::Values&) { return opt(f.fileLabel()); }},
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

constexpr const char* kDefaultFields = "path,type,pixel-size,capture-date,camera,rating,keywords";

enum class Format { Text, Csv, Plist };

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

std::string csvCell(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Text cells are tab-separated: tabs and line breaks inside a value become spaces.
std::string textCell(std::string s) {
    if (s.empty()) return "-";
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

std::string issueText(const LVImportIssue& issue) {
    switch (issue.kind) {
        case LVImportIssue::Kind::NotFound:
            return "does not exist";
        case LVImportIssue::Kind::UnreadableFolder:
            return "folder cannot be read (" + issue.reason + "), skipped";
        case LVImportIssue::Kind::BrokenLink:
            return "broken symbolic link, skipped";
        case LVImportIssue::Kind::LinkLoop:
            return "folder already listed (symbolic link loop?), skipped";
        case LVImportIssue::Kind::HiddenItem:
            return "hidden, skipped";
        case LVImportIssue::Kind::NotAnImage:
            return "not a photo in a format that can be read, skipped";
    }
    return {};
}

// Rule names of --group, beside the presets' names.
struct RuleName {
    const char* name;
    LVGroupRule rule;
};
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
const SortName kSortNames[] = {
    {"added", kLVSortByID},           {"name", kLVSortByTitle},
    {"file size", kLVSortByFileSize}, {"capture date", kLVSortByDate},
    {"date", kLVSortByDate},          {"pixel size", kLVSortByImageSize},
    {"rating", kLVSortByRating},      {"camera", kLVSortByCamera},
};

std::string lowerTrimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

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
    const std::string wanted = lowerTrimmed(text);
    for (const auto& preset : presets.allPresets())
        if (lowerTrimmed(preset->name()) == wanted) return preset->rules();
    LVGroupRules rules;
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
        "Usage: lumivorant list [--format text|plist|csv] [--fields F,…] [--group "
        "PRESET-OR-RULES]\n"
        "                       [--where 'ROW']… [--any] [--sort KEY[,desc]] FILE-OR-FOLDER…\n"
        "Imports the photos as the app does (the type switches and minimum sizes of the\n"
        "settings apply) and prints one line per photo; notes go to stderr.\n"
        "Fields (default %s):\n ",
        kDefaultFields);
    for (const Field& f : kFields) std::printf(" %s", f.name);
    std::printf(
        "\n--group  a grouping preset (“File Type + Format”, “Capture Date”, …) or rules\n"
        "         separated by commas, outermost first:\n ");
    for (const RuleName& r : kRuleNames) std::printf("%s%s", &r == kRuleNames ? " " : ", ", r.name);
    std::printf(
        "\n--where  keeps the photos a row describes (every row; any row with --any). A row\n"
        "         is `property comparison value`, e.g. 'file size > 2 MB', 'rating >= 3',\n"
        "         'capture date in last 3 weeks', 'keywords contains holiday':\n%s",
        LVFilterRowParser::help().c_str());
    std::printf("--sort   ");
    for (const SortName& n : kSortNames) std::printf("%s%s", &n == kSortNames ? "" : ", ", n.name);
    std::printf(" (ascending; add “,desc” for descending)\n");
}

}  // namespace

int runList(CommandArgs args) {
    Format format = Format::Text;
    std::string fieldList = kDefaultFields;
    std::vector<std::filesystem::path> inputs;
    std::optional<std::string> groupText, sortText;
    std::vector<std::string> whereTexts;
    bool matchAny = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        if ((a == "--group" || a == "--where" || a == "--sort") && i + 1 < args.size()) {
            const std::string value = args[++i];
            if (a == "--group") groupText = value;
            if (a == "--where") whereTexts.push_back(value);
            if (a == "--sort") sortText = value;
        } else if (a == "--any") {
            matchAny = true;
        } else if ((a == "--format" || a == "--fields") && i + 1 < args.size()) {
            const std::string value = args[++i];
            if (a == "--fields") {
                fieldList = value;
            } else if (value == "text") {
                format = Format::Text;
            } else if (value == "csv") {
                format = Format::Csv;
            } else if (value == "plist") {
                format = Format::Plist;
            } else {
                return reportUsageError("list", "unknown format “" + value + "”");
            }
        } else if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        } else if (a.rfind("--", 0) == 0) {
            return reportUsageError("list", "unknown option “" + a + "”");
        } else {
            inputs.emplace_back(a);
        }
    }
    std::vector<const Field*> fields;
    for (std::size_t start = 0; start <= fieldList.size();) {
        const std::size_t comma = std::min(fieldList.find(',', start), fieldList.size());
        const std::string name = fieldList.substr(start, comma - start);
        start = comma + 1;
        if (name.empty()) continue;
        const Field* found = nullptr;
        for (const Field& f : kFields)
            if (name == f.name) found = &f;
        if (!found) return reportUsageError("list", "unknown field “" + name + "”");
        fields.push_back(found);
    }
    if (fields.empty()) return reportUsageError("list", "no fields given");
    if (inputs.empty()) return reportUsageError("list", "no files or folders given");

    // The settings the app applies at start-up: registered defaults, then the type switches.
    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    defaults.registerDefaults(LVImportScreen::registeredDefaults());
    defaults.registerDefaults(LVGroupRulePresetsManager::registeredDefaults());

    // Grouping, filter rows and sort order: refused before any photo is read.
    LVGroupRules rules;
    if (groupText) {
        std::string message;
        auto parsed = groupRules(*groupText, LVGroupRulePresetsManager::defaultManager(), message);
        if (!parsed) return reportUsageError("list", message);
        rules = std::move(*parsed);
    }
    std::vector<std::optional<LVPredicate>> rows;
    for (const std::string& text : whereTexts) {
        std::string message;
        const auto row = LVFilterRowParser::parse(text, &message);
        if (!row) return reportUsageError("list", message);
        rows.push_back(LVFilterRowParser::predicate(*row));
    }
    const LVPredicate filter = LVPredicateRowTemplate::combine(rows, !matchAny);
    std::int64_t sortKind = defaults.hasStoredValue(kLVSortKindKey)
                                ? defaults.integer(kLVSortKindKey)
                                : kLVDefaultSortKind;
    std::int64_t sortDirection = defaults.hasStoredValue(kLVSortDirectionKey)
                                     ? defaults.integer(kLVSortDirectionKey)
                                     : kLVSortAscending;
    if (sortText) {
        const auto parts = split(*sortText, ',');
        const std::string key = lowerTrimmed(parts[0]);
        const std::string direction = parts.size() > 1 ? lowerTrimmed(parts[1]) : "asc";
        const SortName* found = nullptr;
        for (const SortName& n : kSortNames)
            if (key == n.name) found = &n;
        if (!found || parts.size() > 2 || (direction != "asc" && direction != "desc")) {
            std::string message = "unknown sort order “";
            message.append(*sortText).append("”; sort by ");
            for (const SortName& n : kSortNames) {
                if (&n != kSortNames) message += ", ";
                message += n.name;
            }
            message += ", optionally followed by “,desc”";
            return reportUsageError("list", message);
        }
        sortKind = found->kind;
        sortDirection = direction == "desc" ? kLVSortDescending : kLVSortAscending;
    }
    const bool arranged = groupText || !whereTexts.empty() || sortText;
    const LVGroupRef root = LVGroup::groupWithItems({}, rules);
    LVResourceManager::applyUndesirableFileTypes(defaults);
    const std::set<std::string> types = LVUTType::allowedTypeIdentifiers();
    const LVImportScreen screen = LVImportScreen::fromDefaults(defaults, types);
    LVFileInfo::setLogsUnreadableFiles(false);  // reported below, once per file

    LVFileContainer& container = LVFileContainer::sharedContainer();
    lvp::OperationQueue loadingQueue("lumivorant.list.loading", 1);
    auto import = std::make_shared<LVImportOperation>(container);
    import->setImportPaths(inputs);
    import->setImportTypes(types);

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    bool finished = false;
    std::size_t total = 0, loaded = 0, listed = 0, notImages = 0, tooSmall = 0;
    std::shared_ptr<LVUpdateOperation> update;
    lvp::Array documents;
    std::vector<std::string> warnings;

    const bool grouped = groupText.has_value();
    if (format == Format::Csv) {
        if (grouped) std::printf("group,");
        for (std::size_t i = 0; i < fields.size(); ++i)
            std::printf("%s%s", i ? "," : "", fields[i]->name);
        std::printf("\n");
    }
    std::string groupTitle;  // the group being printed, outermost title first
    auto print = [&](const LVFile& file) {
        const auto values = file.fileInfo().values();
        if (format == Format::Plist) {
            lvp::Dictionary d;
            if (grouped) d.set("group", V(groupTitle));
            for (const Field* f : fields)
                if (V v = f->value(file, *values); !v.isNull()) d.set(f->name, std::move(v));
            documents.emplace_back(std::move(d));
            return;
        }
        std::string line;
        if (grouped && format == Format::Csv) line.append(csvCell(groupTitle)).append(",");
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string cell = plainText(fields[i]->value(file, *values));
            line += (i ? (format == Format::Csv ? "," : "\t") : "");
            line += format == Format::Csv ? csvCell(cell) : textCell(cell);
        }
        std::printf("%s\n", line.c_str());
    };

    auto importDone = lvp::NotificationCenter::defaultCenter().addObserver(
        std::string(kLVImportOperationDidFinishNotification), import.get(),
        [&](const lvp::Notification&) {
            total = import->createdFiles().size();
            update = std::make_shared<LVUpdateOperation>(import->createdFiles());
            loadingQueue.addOperation(update);
        });
    auto progress = lvp::NotificationCenter::defaultCenter().addObserver(
        std::string(kLVUpdateOperationNotificationDidProgress), nullptr,
        [&](const lvp::Notification& n) {
            if (!update || n.object != update.get()) return;
            const LVFileArray& batch = LVFileNotification::files(n);
            loaded += batch.size();
            LVFileArray accepted;
            for (const auto& f : batch) {
                if (!screen.isTypeFit(*f)) {
                    ++notImages;
                    warnings.push_back(f->filePath() + ": " +
                                       "not a photo in a format that can be read, skipped");
                } else if (!screen.isImageSizeFit(*f) || !screen.isFileSizeFit(*f)) {
                    ++tooSmall;
                } else {
                    if (!f->fileInfo().values()->width)
                        warnings.push_back(f->filePath() + ": the photo is damaged; its " +
                                           "properties cannot be read");
                    accepted.push_back(f);
                }
            }
            container.addFiles(accepted);
            if (terminal) std::fprintf(stderr, "\r\033[K");
            if (arranged) {
                root->addItems(accepted);  // grouped as they come, as the app's group tree is
            } else {
                for (const auto& f : accepted) print(*f);
            }
            listed += accepted.size();
            std::fflush(stdout);
            if (terminal) drawProgress(loaded, total, "photos");
        });
    auto updateDone = lvp::NotificationCenter::defaultCenter().addObserver(
        std::string(kLVUpdateOperationNotificationDidFinish), nullptr,
        [&](const lvp::Notification& n) {
            if (update && n.object == update.get()) finished = true;
        });

    if (terminal) std::fprintf(stderr, "Looking for photos…");
    loadingQueue.addOperation(import);
    while (!finished) lvp::MainQueue::runUntil([&] { return finished; }, std::chrono::seconds(1));
    if (terminal) std::fprintf(stderr, "\r\033[K");

    std::size_t shown = listed;
    if (arranged) {
        root->filterItems(filter);
        shown = root->numberOfItems();
        // Leaf groups in tree order, each sorted as the browser sorts a section.
        std::vector<std::string> path;
        bool first = true;
        std::function<void(const LVGroupRef&)> printGroup = [&](const LVGroupRef& g) {
            if (g != root) path.push_back(g->title());
            if (g->numberOfGroups() == 0) {
                g->sortItems(sortKind, sortDirection);
                groupTitle.clear();
                for (const std::string& t : path) {
                    if (!groupTitle.empty()) groupTitle += " › ";
                    groupTitle += t;
                }
                if (grouped && format == Format::Text) {
                    const std::size_t n = g->numberOfItems();
                    std::printf("%s%s (%zu photo%s)\n", first ? "" : "\n",
                                groupTitle.empty() ? g->title().c_str() : groupTitle.c_str(), n,
                                n == 1 ? "" : "s");
                }
                first = false;
                for (const auto& f : g->groupItems()) print(*f);
            }
            for (const LVGroupRef& s : g->groups()) printGroup(s);
            if (g != root) path.pop_back();
        };
        if (shown) printGroup(root);
        std::fflush(stdout);
    }

    if (format == Format::Plist) {
        LVError error;
        auto xml = lvp::PropertyList::serialize(V(std::move(documents)),
                                                lvp::PropertyListFormat::Xml, &error);
        if (!xml) {
            std::fprintf(stderr, "lumivorant list: %s\n", error.description.c_str());
            return 1;
        }
        std::fwrite(xml->data(), 1, xml->size(), stdout);
    }

    int status = 0;
    std::size_t hidden = 0;
    for (const LVImportIssue& issue : import->issues()) {
        if (issue.kind == LVImportIssue::Kind::HiddenItem) {
            ++hidden;
            continue;
        }
        if (issue.kind == LVImportIssue::Kind::NotFound) status = 1;
        std::fprintf(stderr, "lumivorant list: %s: %s\n", issue.path.c_str(),
                     issueText(issue).c_str());
    }
    for (const std::string& w : warnings) std::fprintf(stderr, "lumivorant list: %s\n", w.c_str());
    if (hidden)
        std::fprintf(stderr, "lumivorant list: %zu hidden item%s skipped\n", hidden,
                     hidden == 1 ? "" : "s");
    if (tooSmall)
        std::fprintf(stderr,
                     "lumivorant list: %zu photo%s below the minimum photo or file size left out\n",
                     tooSmall, tooSmall == 1 ? "" : "s");
    if (listed == 0) {
        std::fprintf(stderr, "lumivorant list: no photos were found\n");
    } else if (shown == 0) {
        std::fprintf(stderr, "lumivorant list: no photo matches the filter\n");
    }
    return status;
}

}  // namespace lv::cli
