// `lumivorant info FILE…`: each file's type and image properties, readable or as an XML plist.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/value/PropertyList.hpp"

namespace lv::cli {

namespace {

std::string scalarText(const lvp::Value& v) {
    char buf[64];
    switch (v.type()) {
        case lvp::Value::Type::Real:
            std::snprintf(buf, sizeof buf, "%.10g", *v.toReal());
            return buf;
        case lvp::Value::Type::String:
            return "\"" + *v.string() + "\"";
        case lvp::Value::Type::Array: {
            std::string out = "(";
            bool first = true;
            for (const lvp::Value& e : *v.array()) {
                if (!first) out += ", ";
                first = false;
                out += scalarText(e);
            }
            return out + ")";
        }
        default:
            return v.describe();
    }
}

// The source's raw metadata blocks are for writing; a reader wants to know only that they are
// there (`--plist` gives them whole).
std::string blockSummary(const lvp::Value& v) {
    const auto sized = [](std::size_t n) {
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "<" + std::string + "…".
        std::string out = "<";
        out += std::to_string(n);
        out += " bytes>";
        return out;
    };
    if (const lvp::Data* d = v.data()) return sized(d->size());
    if (const std::string* s = v.string()) return sized(s->size());
    return scalarText(v);
}

void printDictionary(const lvp::Dictionary& d, int indent, bool blocks = false) {
    // Plain entries first, then the sub-dictionaries, so the summary reads at a glance.
    for (const auto& [key, value] : d)
        if (!value.isDictionary())
            std::printf("%*s%s: %s\n", indent, "", key.c_str(),
                        (blocks ? blockSummary(value) : scalarText(value)).c_str());
    for (const auto& [key, value] : d)
        if (value.isDictionary()) {
            std::printf("%*s%s\n", indent, "", key.c_str());
            printDictionary(*value.dictionary(), indent + 2,
                            key == lvp::prop::kSourceMetadataDictionary);
        }
}

}  // namespace

int runInfo(CommandArgs args) {
    bool plist = false;
    std::vector<const char*> files;
    for (char* a : args) {
        if (std::strcmp(a, "--plist") == 0) {
            plist = true;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::printf(
                "Usage: lumivorant info [--plist] FILE…\n\n"
                "Prints each file's type and image properties (EXIF, IPTC, GPS, XMP …);\n"
                "--plist prints them as one XML property list.\n");
            return 0;
        } else if (a[0] == '-' && a[1] != '\0') {
            return reportUsageError("info", std::string("unknown option “") + a + "”");
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return reportUsageError("info", "no files given");
    int status = 0;
    lvp::Array documents;
    for (const char* file : files) {
        LVError error;
        auto source = lvp::ImageSource::createWithPath(file, &error);
        std::optional<lvp::Dictionary> props;
        if (source) props = source->properties(0, &error);
        if (!props) {
            std::fprintf(stderr, "lumivorant: %s: %s%s%s\n", file, error.description.c_str(),
                         error.failureReason.empty() ? "" : " ", error.failureReason.c_str());
            status = 1;
            continue;
        }
        const std::string& type = source->type();
        if (plist) {
            documents.emplace_back(lvp::Dictionary{
                {"Path", lvp::Value(file)},
                {"TypeIdentifier", lvp::Value(type)},
                {"ImageCount", lvp::Value(static_cast<std::int64_t>(source->count()))},
                {"Properties", lvp::Value(std::move(*props))},
            });
            continue;
        }
        std::printf("%s: %s (%s), %zu image%s\n", file, lvp::typeDescription(type).c_str(),
                    type.c_str(), source->count(), source->count() == 1 ? "" : "s");
        printDictionary(*props, 2);
    }
    if (plist) {
        LVError error;
        auto xml = lvp::PropertyList::serialize(lvp::Value(std::move(documents)),
                                                lvp::PropertyListFormat::Xml, &error);
        if (!xml) {
            std::fprintf(stderr, "lumivorant: %s\n", error.description.c_str());
            return 1;
        }
        std::fwrite(xml->data(), 1, xml->size(), stdout);
    }
    return status;
}

}  // namespace lv::cli
