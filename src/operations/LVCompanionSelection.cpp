// The companions each photo of a copy takes along.
#include "operations/LVCompanionSelection.hpp"

#include <optional>
#include <system_error>

#include "library/LVPhotoCompanions.hpp"

namespace fs = std::filesystem;

namespace {

fs::path key(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return (ec ? p : a).lexically_normal();
}

}  // namespace

LVCompanionSelection::LVCompanionSelection(const std::vector<fs::path>& items) {
    for (const fs::path& p : items) items_.insert(key(p));
}

std::vector<LVCompanionSelection::Companion> LVCompanionSelection::take(
    const fs::path& photo, const fs::path& destination) {
    std::vector<fs::path> candidates = LVPhotoCompanions::sidecars(photo);
    if (std::optional<fs::path> partner = LVPhotoCompanions::partner(photo);
        partner && !items_.count(key(*partner))) {
        candidates.push_back(*partner);
        for (const fs::path& s : LVPhotoCompanions::sidecars(*partner)) candidates.push_back(s);
    }
    std::vector<Companion> out;
    for (const fs::path& c : candidates) {
        const fs::path k = key(c);
        if (items_.count(k) || !taken_.insert(k).second) continue;
        out.push_back({c, LVPhotoCompanions::renamedCompanion(c, photo, destination)});
    }
    return out;
}
