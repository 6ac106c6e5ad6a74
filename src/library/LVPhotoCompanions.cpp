// Sidecars and RAW+JPEG partners of a photo, found by name.
#include "library/LVPhotoCompanions.hpp"

#include <algorithm>
#include <string>

#include "platform/imageio/ShotFiles.hpp"
#include "platform/imageio/XmpSidecar.hpp"

namespace fs = std::filesystem;

namespace {

// Linear search, so the list keeps the order in which paths were first added and drops later
// duplicates.
void addOnce(std::vector<fs::path>& list, const fs::path& p) {
    if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
}

}  // namespace

bool LVPhotoCompanions::isRaw(const fs::path& file) {
    return lvp::isCameraRawFileName(file);
}

bool LVPhotoCompanions::isJpeg(const fs::path& file) {
    return lvp::isRawPartnerFileName(file);
}

std::vector<fs::path> LVPhotoCompanions::sidecars(const fs::path& photo) {
    return lvp::xmpSidecarsOf(photo);
}

std::optional<fs::path> LVPhotoCompanions::partner(const fs::path& photo) {
    // Only a RAW or a JPEG/HEIC can have a partner; any other file returns at once without reading
    // its folder.
    const bool raw = isRaw(photo);
    if (!raw && !isJpeg(photo)) return std::nullopt;
    const std::string stem = photo.stem().string();
    fs::path folder = photo.parent_path();
    std::error_code ec;
    std::vector<fs::path> found;
    // A bare file name has an empty parent, so "." is listed, and `folder / name` is then just the
    // name. A folder that cannot be opened yields no partner; an error part-way through ends the
    // walk with what was found so far.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path name = it->path().filename();
        // Stems must be equal as strings, and the photo itself is skipped. For "IMG_1.CR2" a file
        // "IMG_1.JPG" passes this test; "IMG_1.cr2.xmp" (stem "IMG_1.cr2") does not.
        if (name.stem().string() != stem || name == photo.filename()) continue;
        // A RAW looks for a JPEG/HEIC and a JPEG/HEIC looks for a RAW, never one of its own kind.
        if (raw ? isJpeg(name) : isRaw(name)) found.push_back(folder / name);
    }
    if (found.empty()) return std::nullopt;
    // The smallest path wins, so the result does not depend on the order in which the directory
    // lists its entries.
    return *std::min_element(found.begin(), found.end());
}

std::vector<fs::path> LVPhotoCompanions::companions(const fs::path& photo) {
    // Sidecars of the photo come first, then the partner, then the partner's sidecars; addOnce
    // drops any path already listed.
    std::vector<fs::path> out = sidecars(photo);
    if (std::optional<fs::path> other = partner(photo)) {
        addOnce(out, *other);
        for (const fs::path& s : sidecars(*other)) addOnce(out, s);
    }
    return out;
}

std::vector<LVPhotoCompanions::Pair> LVPhotoCompanions::pairs(const std::vector<fs::path>& photos) {
    // Each index maps to the index of its shot leader. An index that is not its own leader forms a
    // pair (leader, index).
    const std::vector<std::size_t> leaders = lvp::shotLeaders(photos);
    // In the order of each pair's first photo.
    std::vector<std::pair<std::size_t, std::size_t>> found;  // (first, second)
    for (std::size_t i = 0; i < photos.size(); ++i)
        if (leaders[i] != i) found.emplace_back(leaders[i], i);
    // Sorting the (first, second) index pairs orders the result by the leader's position, then by
    // the second photo's position.
    std::sort(found.begin(), found.end());
    std::vector<Pair> out;
    for (const auto& [first, second] : found)
        out.push_back(isRaw(photos[first]) ? Pair{photos[first], photos[second]}
                                           : Pair{photos[second], photos[first]});
    return out;
}

fs::path LVPhotoCompanions::renamedCompanion(const fs::path& companion, const fs::path& photo,
                                             const fs::path& renamed) {
    const std::string name = companion.filename().string();
    const std::string photoName = photo.filename().string();
    const std::string photoStem = photo.stem().string();
    std::string result = name;
    // The full-name case comes first, so "IMG_1.CR2.xmp" with photo "IMG_1.CR2" keeps ".CR2.xmp".
    // The size test keeps a companion whose name equals the photo's own name out of this branch.
    if (name.size() > photoName.size() && name.starts_with(photoName))
        result = renamed.filename().string() + name.substr(photoName.size());
    else if (name.starts_with(photoStem))
        result = renamed.stem().string() + name.substr(photoStem.size());
    // Even an unchanged name is placed in `renamed`'s folder.
    return renamed.parent_path() / result;
}
