// `lumivorant info FILE…`: each file's type and image properties as people read them, as stored
// (--raw), or as an XML property list or JSON for programs.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "library/LVFileInfo.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/MetadataText.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/imageio/XmpSidecar.hpp"
#include "platform/value/Json.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/CaptureDate.hpp"
#include "util/PhotoFacts.hpp"

namespace lv::cli {

namespace {

// Reals use %.10g (1/30 prints as 0.03333333333), strings are quoted, arrays become "(a, b)" with
// each element done the same way, and anything else uses describe().
std::string scalarText(const lvp::Value& v) {
    char buf[64];
    switch (v.type()) {
        case lvp::Value::Type::Real:
            // Sixty-four bytes hold any %.10g result.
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
                // Recursive, so nested arrays print as nested parentheses.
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
    // Turns a length into "<n bytes>", for example "<512 bytes>".
    const auto sized = [](std::size_t n) {
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "<" + std::string + "…".
        std::string out = "<";
        out += std::to_string(n);
        out += " bytes>";
        return out;
    };
    // Data and strings both show only their size; any other value is printed as a scalar.
    if (const lvp::Data* d = v.data()) return sized(d->size());
    if (const std::string* s = v.string()) return sized(s->size());
    return scalarText(v);
}

// blocks holds only for the direct children of the source-metadata dictionary; deeper dictionaries
// are printed as scalars again.
void printDictionary(const lvp::Dictionary& d, int indent, bool blocks = false) {
    // Plain entries first, then the sub-dictionaries, so the summary reads at a glance.
    for (const auto& [key, value] : d)
        if (!value.isDictionary())
            std::printf("%*s%s: %s\n", indent, "", key.c_str(),
                        (blocks ? blockSummary(value) : scalarText(value)).c_str());
    for (const auto& [key, value] : d)
        if (value.isDictionary()) {
            std::printf("%*s%s\n", indent, "", key.c_str());
            // Each level of nesting indents two more spaces.
            printDictionary(*value.dictionary(), indent + 2,
                            key == lvp::prop::kSourceMetadataDictionary);
        }
}

// The same layout with the values as people read them; the source's XMP as its properties.
void printReadable(const lvp::Dictionary& d, std::string_view name, int indent) {
    // Which dictionary this is decides whether its entries are metadata blocks to summarise.
    const bool blocks = name == lvp::prop::kSourceMetadataDictionary;
    for (const auto& [key, value] : d) {
        if (value.isDictionary()) continue;
        if (blocks && key == lvp::prop::sourceMetadata::kXMP && value.string()) {
            // When the XMP text yields no properties, the block falls through and is shown by its
            // size.
            const auto properties = lvp::xmpPropertyTexts(*value.string());
            if (!properties.empty()) {
                std::printf("%*s%s\n", indent, "", key.c_str());
                for (const auto& [property, text] : properties)
                    std::printf("%*s%s: %s\n", indent + 2, "", property.c_str(), text.c_str());
                continue;
            }
        }
        const std::string text =
            blocks ? blockSummary(value) : LVFileInfo::readablePropertyValue(name, key, value, d);
        std::printf("%*s%s: %s\n", indent, "", key.c_str(), text.c_str());
    }
    for (const auto& [key, value] : d)
        if (value.isDictionary()) {
            std::printf("%*s%s\n", indent, "", key.c_str());
            // The key becomes the name for the nested call; the top level is called with an empty
            // name.
            printReadable(*value.dictionary(), key, indent + 2);
        }
}

// "2009-06-03T17:02:00": a wall-clock time, the same text on every machine.
std::string wallClockText(lvp::Date date) {
    std::string text = localDateText(date);
    // Index 10 follows a ten-character date, so its separator becomes 'T'; shorter text is
    // returned as it is.
    if (text.size() > 10) text[10] = 'T';
    return text;
}

// The photo's facts as the photo list, the renamer and the watermark read them
// (util/PhotoFacts.hpp): its sidecars over its own values, its file's date when it has no capture
// date. Keys in the order people look for them; absent facts are left out.
lvp::Dictionary photoFactsOf(const std::filesystem::path& path, lvp::Dictionary properties) {
    // properties is taken by value, so the sidecars change only this copy and the caller's
    // properties stay as read from the file.
    lvp::applyXmpSidecars(path, properties);
    const lv::PhotoFacts facts = lv::photoFacts(properties);
    lvp::Dictionary out;
    const lvp::FileTimes times = lvp::fileTimes(path);
    const auto fileDate = [](const std::optional<double>& s) {
        return s ? std::optional(lvp::Date::fromUnixSeconds(*s)) : std::nullopt;
    };
    // The capture date comes first; without one, the file's creation and then its modification
    // time are tried, and the source says which was used.
    const std::optional<lv::PhotoDate> date =
        lv::photoDate(facts.captureDate ? std::optional(facts.captureDate->date) : std::nullopt,
                      fileDate(times.birth), fileDate(times.modification));
    if (date) {
        out.set("CaptureDate", wallClockText(date->date));
        // A zone offset is written only with a capture date that carries one; file dates never
        // have one.
        if (facts.captureDate && facts.captureDate->offset)
            out.set("CaptureDateOffset", lv::zoneOffsetText(*facts.captureDate->offset));
        out.set("CaptureDateSource", date->source == lv::PhotoDateSource::Capture ? "capture"
                                     : date->source == lv::PhotoDateSource::FileCreation
                                         ? "file created"
                                         : "file modified");
    }
    const auto text = [&](const char* key, const std::optional<std::string>& v) {
        if (v) out.set(key, *v);
    };
    text("Camera", facts.camera);
    text("CameraMaker", facts.cameraMaker);
    text("CameraModel", facts.cameraModel);
    text("Lens", facts.lens);
    text("Owner", facts.owner);
    text("Copyright", facts.copyright);
    text("Title", facts.title);
    if (facts.keywords) {
        lvp::Array keywords;
        for (const std::string& k : *facts.keywords) keywords.emplace_back(k);
        out.set("Keywords", std::move(keywords));
    }
    if (facts.rating) out.set("Rating", *facts.rating);
    // Only labels 0 to 7 are named; others are left out rather than indexing past the names.
    if (facts.label && *facts.label >= 0 && *facts.label < 8)
        out.set("Label", std::string(lv::colorLabelNames()[std::size_t(*facts.label)]));
    return out;
}

void printFacts(const lvp::Dictionary& facts, int indent) {
    // With no facts the whole Photo heading is skipped.
    if (facts.empty()) return;
    std::printf("%*sPhoto\n", indent, "");
    for (const auto& [key, value] : facts) {
        std::string text;
        if (const lvp::Array* a = value.array()) {
            // Joins the elements with ", " by appending the separator and then the element; a
            // non-string element adds empty text.
            for (const lvp::Value& e : *a) (text += text.empty() ? "" : ", ") += e.stringOr("");
        } else if (value.isInteger()) {
            text = std::to_string(*value.toInteger());
        } else {
            // Anything neither an array nor an integer prints its string, or nothing when it has
            // none.
            text = value.stringOr("");
        }
        std::printf("%*s%s: %s\n", indent + 2, "", key.c_str(), text.c_str());
    }
}

}  // namespace

int runInfo(CommandArgs args) {
    enum class Output { Readable, Raw, Plist, Json } output = Output::Readable;
    std::vector<const char*> files;
    // Options may come anywhere among the files; of --raw, --plist and --json the last one given
    // wins.
    for (char* a : args) {
        if (std::strcmp(a, "--plist") == 0) {
            output = Output::Plist;
        } else if (std::strcmp(a, "--json") == 0) {
            output = Output::Json;
        } else if (std::strcmp(a, "--raw") == 0) {
            output = Output::Raw;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::printf(
                "Usage: lumivorant info [--raw | --plist | --json] FILE…\n\n"
                "Prints each file's type, the photo's facts as the photo list reads them\n"
                "(capture date as written, with its zone offset; camera, lens, owner, rating,\n"
                "label … with the XMP sidecars' marks) and its image properties (EXIF, IPTC,\n"
                "GPS, XMP …) as people read them: exposure \"1/30 s\", \"f/4.5\", coded fields in\n"
                "words, GPS in degrees, the XMP packet as its properties.\n"
                "--raw    the values as stored (numbers, codes, the size of each block)\n"
                "--plist  one XML property list: an array with a dictionary per file\n"
                "--json   the same as JSON: an array with an object per file (Path,\n"
                "         TypeIdentifier, ImageCount, Facts, Properties); dates in ISO 8601, data\n"
                "         in base64. Both forms are stable; docs/metadata.md describes them.\n");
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
        // A file that cannot be opened or read is reported, sets the exit status to 1, and the
        // remaining files are still done.
        auto source = lvp::ImageSource::createWithPath(file, &error);
        std::optional<lvp::Dictionary> props;
        // Only the first image's properties are read, whatever the count.
        if (source) props = source->properties(0, &error);
        if (!props) {
            std::fprintf(stderr, "lumivorant: %s: %s%s%s\n", file, error.description.c_str(),
                         error.failureReason.empty() ? "" : " ", error.failureReason.c_str());
            status = 1;
            continue;
        }
        const std::string& type = source->type();
        // Given a copy of the properties, so the document below still holds them exactly as read.
        lvp::Dictionary facts = photoFactsOf(file, *props);
        // Structured output gathers every file into one array that is written once, after the
        // loop.
        if (output == Output::Plist || output == Output::Json) {
            lvp::Value document(lvp::Dictionary{
                {"Path", lvp::Value(file)},
                {"TypeIdentifier", lvp::Value(type)},
                {"ImageCount", lvp::Value(static_cast<std::int64_t>(source->count()))},
                {"Facts", lvp::Value(std::move(facts))},
                {"Properties", lvp::Value(std::move(*props))},
            });
            if (output == Output::Plist) {
                // One value a property list cannot hold (text with a NUL in a phone's XMP) must
                // not cost the others: it is kept as data or left out, and said.
                std::vector<std::string> notes;
                // Only the property list needs the storable copy; JSON takes the document as it
                // is.
                document =
                    lvp::PropertyList::storableCopy(document, lvp::PropertyListFormat::Xml, &notes);
                for (const std::string& note : notes)
                    std::fprintf(stderr, "lumivorant info: %s: %s\n", file, note.c_str());
            }
            documents.push_back(std::move(document));
            continue;
        }
        std::printf("%s: %s (%s), %zu image%s\n", file, lvp::typeDescription(type).c_str(),
                    type.c_str(), source->count(), source->count() == 1 ? "" : "s");
        if (output == Output::Raw) {
            printDictionary(*props, 2);
        } else {
            printFacts(facts, 2);
            printReadable(*props, {}, 2);
        }
    }
    // Files that failed are missing from the array, and their errors went to stderr.
    if (output == Output::Json) {
        const std::string json = lvp::jsonText(lvp::Value(std::move(documents)));
        std::fwrite(json.data(), 1, json.size(), stdout);
    } else if (output == Output::Plist) {
        LVError error;
        auto xml = lvp::PropertyList::serialize(lvp::Value(std::move(documents)),
                                                lvp::PropertyListFormat::Xml, &error);
        // A failed serialization writes nothing to stdout and returns 1, even when every file was
        // read.
        if (!xml) {
            std::fprintf(stderr, "lumivorant: %s\n", error.description.c_str());
            return 1;
        }
        std::fwrite(xml->data(), 1, xml->size(), stdout);
    }
    // 1 when any file failed, else 0.
    return status;
}

}  // namespace lv::cli
