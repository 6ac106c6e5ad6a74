// The companions each photo of a copy takes along.
#include "operations/LVCompanionSelection.hpp"
#include "platform/foundation/FileUtilities.hpp"

#include <optional>
#include <system_error>

#include "library/LVPhotoCompanions.hpp"

namespace fs = std::filesystem;

// Items are kept as absolute normal paths, so take() compares the same spelling of each path
// whatever form the caller passed.
LVCompanionSelection::LVCompanionSelection(const std::vector<fs::path>& items) {
    for (const fs::path& p : items) items_.insert(lvp::absoluteNormalPath(p));
}

std::vector<LVCompanionSelection::Companion> LVCompanionSelection::take(
    const fs::path& photo, const fs::path& destination) {
    // The photo's own sidecars always become candidates; the partner and its sidecars only when
    // the partner is not an item of the copy.
    std::vector<fs::path> candidates = LVPhotoCompanions::sidecars(photo);
    if (std::optional<fs::path> partner = LVPhotoCompanions::partner(photo);
        partner && !items_.count(lvp::absoluteNormalPath(*partner))) {
        candidates.push_back(*partner);
        for (const fs::path& s : LVPhotoCompanions::sidecars(*partner)) candidates.push_back(s);
    }
    std::vector<Companion> out;
    for (const fs::path& c : candidates) {
        const fs::path k = lvp::absoluteNormalPath(c);
        // Items of the copy are skipped before taken_ is touched; insert() returns false for a
        // path already taken, so the first photo to ask keeps a shared sidecar.
        if (items_.count(k) || !taken_.insert(k).second) continue;
        out.push_back({c, LVPhotoCompanions::renamedCompanion(c, photo, destination)});
    }
    return out;
}
