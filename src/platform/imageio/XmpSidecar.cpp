// Finding and reading XMP sidecars through the metadata reader's mapping.
#include "platform/imageio/XmpSidecar.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/imageio/MetadataReader.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp {

namespace {

constexpr std::uintmax_t kMaxSidecarBytes = 16u << 20;

// "name.xmp" in the case the folder has it; empty when no such file exists.
std::filesystem::path existing(const std::filesystem::path& folder, const std::string& stem) {
    for (const char* ext : {".xmp", ".XMP", ".Xmp"}) {
        std::filesystem::path candidate = folder / (stem + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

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
    if (auto p = existing(folder, name); !p.empty()) out.push_back(std::move(p));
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
    const std::string packet{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return std::nullopt;
    Dictionary entries;
    std::string error;
    // The photo's own blocks are what is written, never the sidecar's packet.
    if (!imageio::readMetadataBlocks({}, packet, false, entries, error)) return std::nullopt;
    return entries;
}

bool fillFromXmpSidecars(const std::filesystem::path& photo, Dictionary& properties) {
    bool added = false;
    for (const std::filesystem::path& sidecar : xmpSidecarsOf(photo)) {
        std::optional<Dictionary> entries = readXmpSidecar(sidecar);
        const Value* iptc = entries ? entries->find(prop::kIPTCDictionary) : nullptr;
        if (!iptc || !iptc->dictionary()) continue;
        for (std::string_view key :
             {prop::iptc::kStarRating, prop::iptc::kKeywords, prop::iptc::kObjectName}) {
            const Value* value = iptc->find(key);
            if (isEmptyValue(value)) continue;
            Value& own = properties[prop::kIPTCDictionary];
            if (!own.isDictionary()) own = Value(Dictionary{});
            if (!isEmptyValue(own.find(key))) continue;
            own.dictionary()->set(key, *value);
            added = true;
        }
    }
    return added;
}

}  // namespace lvp
