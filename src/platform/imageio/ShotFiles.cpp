// Pairs of RAW and JPEG/HEIC files of one shot, found by name.
#include "platform/imageio/ShotFiles.hpp"

#include <map>
#include <string>
#include <utility>

#include "platform/imageio/TypeIdentifiers.hpp"

namespace lvp {

namespace {

bool conformsByExtension(const std::filesystem::path& file, std::string_view identifier) {
    const std::string ext = file.extension().string();
    if (ext.size() < 2) return false;
    const std::string type = typeForExtension(ext);
    return !type.empty() && typeConformsTo(type, identifier);
}

}  // namespace

bool isCameraRawFileName(const std::filesystem::path& file) {
    return conformsByExtension(file, UTType::kCameraRawImage);
}

bool isRawPartnerFileName(const std::filesystem::path& file) {
    return conformsByExtension(file, UTType::kJPEG) || conformsByExtension(file, UTType::kHEIC) ||
           conformsByExtension(file, UTType::kHEIF);
}

std::vector<std::size_t> shotLeaders(const std::vector<std::filesystem::path>& files) {
    std::vector<std::size_t> leaders(files.size());
    // (folder, stem) → the first RAW and the first partner listed, as indexes (npos: none yet).
    constexpr std::size_t kNone = std::size_t(-1);
    std::map<std::pair<std::filesystem::path, std::string>, std::pair<std::size_t, std::size_t>>
        shots;
    for (std::size_t i = 0; i < files.size(); ++i) {
        leaders[i] = i;
        const bool raw = isCameraRawFileName(files[i]);
        if (!raw && !isRawPartnerFileName(files[i])) continue;
        auto [it, added] =
            shots.try_emplace({files[i].parent_path(), files[i].stem().string()}, kNone, kNone);
        std::size_t& slot = raw ? it->second.first : it->second.second;
        const std::size_t other = raw ? it->second.second : it->second.first;
        if (slot != kNone) continue;  // a second RAW (or partner) of that name stays alone
        slot = i;
        if (other != kNone) leaders[i] = other;
    }
    return leaders;
}

}  // namespace lvp
