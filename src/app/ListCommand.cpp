// `lumivorant list FILE-OR-FOLDER…`: import photos exactly as the app does (import operation,
// quarter-second update batches, the minimum-size and type screens, the shared photo list) and
// print one line per photo as the batches arrive.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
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

std::string dateText(const lvp::Date& d) {
    const std::time_t t = static_cast<std::time_t>(std::floor(d.unixSeconds()));
    std::tm tm{};
    char buf[32] = "";
    if (::localtime_r(&t, &tm)) std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

template <class T>
V opt(const std::optional<T>& v) {
    return v ? V(*v) : V();
}

V optDate(const std::optional<lvp::Date>& d) {
    return d ? V(*d) : V();
}

// "Canon" + "Canon EOS R5" reads "Canon EOS R5"; "NIKON CORPORATION" + "NIKON D850" stays as is.
V camera(const LVFileInfo::Values& v) {
    if (!v.cameraMaker && !v.cameraModel) return {};
    const std::string make = v.cameraMaker.value_or(""), model = v.cameraModel.value_or("");
    if (make.empty() || model.rfind(make, 0) == 0) return V(model);
    if (model.empty()) return V(make);
    return V(make + " " + model);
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
    {"camera", [](const LVFile&, const LVFileInfo::Values& v) { return camera(v); }},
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
            return dateText(*v.date());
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

void printHelp() {
    std::printf(
        "Usage: lumivorant list [--format text|plist|csv] [--fields F,…] FILE-OR-FOLDER…\n"
        "Imports the photos as the app does (the type switches and minimum sizes of the\n"
        "settings apply) and prints one line per photo; notes go to stderr.\n"
        "Fields (default %s):\n ",
        kDefaultFields);
    for (const Field& f : kFields) std::printf(" %s", f.name);
    std::printf("\n");
}

}  // namespace

int runList(CommandArgs args) {
    Format format = Format::Text;
    std::string fieldList = kDefaultFields;
    std::vector<std::filesystem::path> inputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        if ((a == "--format" || a == "--fields") && i + 1 < args.size()) {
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

    if (format == Format::Csv) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            std::printf("%s%s", i ? "," : "", fields[i]->name);
        std::printf("\n");
    }
    auto print = [&](const LVFile& file) {
        const auto values = file.fileInfo().values();
        if (format == Format::Plist) {
            lvp::Dictionary d;
            for (const Field* f : fields)
                if (V v = f->value(file, *values); !v.isNull()) d.set(f->name, std::move(v));
            documents.emplace_back(std::move(d));
            return;
        }
        std::string line;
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
            for (const auto& f : accepted) print(*f);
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
    if (listed == 0) std::fprintf(stderr, "lumivorant list: no photos were found\n");
    return status;
}

}  // namespace lv::cli
