// Finding and reading XMP sidecars through the metadata reader's mapping.
#include "platform/imageio/XmpSidecar.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/imageio/MetadataReader.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp {

namespace {

// 16 MiB. Larger sidecars are refused before any bytes are read.
constexpr std::uintmax_t kMaxSidecarBytes = 16u << 20;

// "name.xmp" in the case the folder has it; empty when no such file exists.
std::filesystem::path existing(const std::filesystem::path& folder, const std::string& stem) {
    // Only these three spellings are tried, in this order; a name such as ".xMp" is not found. On
    // a case-insensitive filesystem the first spelling already matches.
    for (const char* ext : {".xmp", ".XMP", ".Xmp"}) {
        std::filesystem::path candidate = folder / (stem + ext);
        std::error_code ec;
        // An error while checking reads as "no such file", so an unreadable folder yields no
        // sidecars.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

// Missing, null, empty strings and empty arrays all count as absent. Any other value, a rating of
// 0 included, counts as present.
bool isEmptyValue(const Value* v) {
    if (!v || v->isNull()) return true;
    if (const std::string* s = v->string()) return s->empty();
    if (const Array* a = v->array()) return a->empty();
    return false;
}

}  // namespace

std::vector<std::filesystem::path> xmpSidecarsOf(const std::filesystem::path& photo) {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path folder = photo.parent_path();
    const std::string name = photo.filename().string();
    if (name.empty()) return out;
    // For "IMG.CR2", "IMG.CR2.xmp" is tried first and "IMG.xmp" second, so the result lists the
    // more specific sidecar first.
    if (auto p = existing(folder, name); !p.empty()) out.push_back(std::move(p));
    // The p != photo test stops a photo named "a.xmp" from being listed as its own sidecar, since
    // its stem yields "a.xmp" again.
    if (photo.has_extension())
        if (auto p = existing(folder, photo.stem().string()); !p.empty() && p != photo)
            out.push_back(std::move(p));
    return out;
}

std::optional<Dictionary> readXmpSidecar(const std::filesystem::path& sidecar) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(sidecar, ec);
    if (ec || size > kMaxSidecarBytes) return std::nullopt;
    std::ifstream in(sidecar, std::ios::binary);
    if (!in) return std::nullopt;
    // The whole file is read as one string. Only a hard I/O error (bad) rejects it, because
    // reaching end of file is expected.
    const std::string packet{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return std::nullopt;
    Dictionary entries;
    std::string error;
    // The photo's own blocks are what is written, never the sidecar's packet.
    if (!imageio::readMetadataBlocks({}, packet, false, entries, error)) return std::nullopt;
    return entries;
}

namespace {

struct Mark {
    std::string_view dictionary, key;
    bool overrides;  // the sidecar's value wins over the photo's; else it only fills in
};
// Rating, keywords and label from a sidecar replace the photo's values; the title only fills a
// gap.
constexpr Mark kMarks[] = {
    {prop::kIPTCDictionary, prop::iptc::kStarRating, true},
    {prop::kIPTCDictionary, prop::iptc::kKeywords, true},
    {prop::kXMPDictionary, prop::xmp::kLabel, true},
    {prop::kIPTCDictionary, prop::iptc::kObjectName, false},
};

// Null when the named sub-dictionary is missing or is not a dictionary.
const Value* entryOf(const Dictionary& d, std::string_view dictionary, std::string_view key) {
    const Value* sub = d.find(dictionary);
    return sub && sub->dictionary() ? sub->dictionary()->find(key) : nullptr;
}

}  // namespace

// Sidecars are merged in xmpSidecarsOf order, and a mark already filled is never replaced, so the
// more specific sidecar wins. One readable sidecar without marks still gives an empty dictionary
// rather than nullopt.
std::optional<Dictionary> xmpSidecarMarks(const std::filesystem::path& photo) {
    std::optional<Dictionary> out;
    for (const std::filesystem::path& sidecar : xmpSidecarsOf(photo)) {
        std::optional<Dictionary> entries = readXmpSidecar(sidecar);
        if (!entries) continue;
        if (!out) out.emplace();
        for (const Mark& mark : kMarks) {
            const Value* value = entryOf(*entries, mark.dictionary, mark.key);
            if (isEmptyValue(value) || !isEmptyValue(entryOf(*out, mark.dictionary, mark.key)))
                continue;
            Value& sub = (*out)[mark.dictionary];
            // A non-dictionary value at that key is replaced by an empty dictionary before the
            // mark is stored.
            if (!sub.isDictionary()) sub = Value(Dictionary{});
            sub.dictionary()->set(mark.key, *value);
        }
    }
    return out;
}

bool applyXmpSidecars(const std::filesystem::path& photo, Dictionary& properties) {
    const std::optional<Dictionary> marks = xmpSidecarMarks(photo);
    if (!marks) return false;
    bool changed = false;
    for (const Mark& mark : kMarks) {
        const Value* value = entryOf(*marks, mark.dictionary, mark.key);
        // An absent mark leaves the photo's properties untouched, so sidecars never erase a value.
        if (!value) continue;
        Value& own = properties[mark.dictionary];
        if (!own.isDictionary()) own = Value(Dictionary{});
        const Value* current = own.find(mark.key);
        // A fill-only mark (the title) is skipped when the photo already has a non-empty value.
        if (!mark.overrides && !isEmptyValue(current)) continue;
        // Setting an identical value does not count as a change, so the result is true only when
        // properties actually differ.
        if (current && *current == *value) continue;
        own.dictionary()->set(mark.key, *value);
        changed = true;
    }
    return changed;
}

}  // namespace lvp
