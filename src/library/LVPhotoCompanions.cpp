// Sidecars and RAW+JPEG partners of a photo, found by name.
#include "library/LVPhotoCompanions.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "library/LVUTType.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/imageio/XmpSidecar.hpp"

namespace fs = std::filesystem;

namespace {

bool conformsByExtension(const fs::path& file, std::string_view identifier) {
    const std::string ext = file.extension().string();
    if (ext.size() < 2) return false;
    LVUTType::Ref type = LVUTType::typeForExtension(ext);
    return type && type->comformsToIdentifier(identifier);
}

void addOnce(std::vector<fs::path>& list, const fs::path& p) {
    if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
}

}  // namespace

bool LVPhotoCompanions::isRaw(const fs::path& file) {
    return conformsByExtension(file, lvp::UTType::kCameraRawImage);
}

bool LVPhotoCompanions::isJpeg(const fs::path& file) {
    return conformsByExtension(file, lvp::UTType::kJPEG);
}

std::vector<fs::path> LVPhotoCompanions::sidecars(const fs::path& photo) {
    return lvp::xmpSidecarsOf(photo);
}

std::optional<fs::path> LVPhotoCompanions::partner(const fs::path& photo) {
    const bool raw = isRaw(photo);
    if (!raw && !isJpeg(photo)) return std::nullopt;
    const std::string stem = photo.stem().string();
    fs::path folder = photo.parent_path();
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (name.stem().string() != stem || name == photo.filename()) continue;
        if (raw ? isJpeg(name) : isRaw(name)) found.push_back(folder / name);
    }
    if (found.empty()) return std::nullopt;
    return *std::min_element(found.begin(), found.end());
}

std::vector<fs::path> LVPhotoCompanions::companions(const fs::path& photo) {
    std::vector<fs::path> out = sidecars(photo);
    if (std::optional<fs::path> other = partner(photo)) {
        addOnce(out, *other);
        for (const fs::path& s : sidecars(*other)) addOnce(out, s);
    }
    return out;
}

std::vector<LVPhotoCompanions::Pair> LVPhotoCompanions::pairs(const std::vector<fs::path>& photos) {
    // (folder, stem) → the first RAW and the first JPEG listed.
    std::map<std::pair<fs::path, std::string>, Pair> byStem;
    std::vector<std::pair<fs::path, std::string>> order;
    for (const fs::path& p : photos) {
        const bool raw = isRaw(p);
        if (!raw && !isJpeg(p)) continue;
        auto key = std::make_pair(p.parent_path(), p.stem().string());
        auto [it, inserted] = byStem.try_emplace(key);
        if (inserted) order.push_back(key);
        fs::path& slot = raw ? it->second.raw : it->second.jpeg;
        if (slot.empty()) slot = p;
    }
    std::vector<Pair> out;
    for (const auto& key : order)
        if (const Pair& pair = byStem[key]; !pair.raw.empty() && !pair.jpeg.empty())
            out.push_back(pair);
    return out;
}

fs::path LVPhotoCompanions::renamedCompanion(const fs::path& companion, const fs::path& photo,
                                             const fs::path& renamed) {
    const std::string name = companion.filename().string();
    const std::string photoName = photo.filename().string();
    const std::string photoStem = photo.stem().string();
    std::string result = name;
    if (name.size() > photoName.size() && name.starts_with(photoName))
        result = renamed.filename().string() + name.substr(photoName.size());
    else if (name.starts_with(photoStem))
        result = renamed.stem().string() + name.substr(photoStem.size());
    return renamed.parent_path() / result;
}
