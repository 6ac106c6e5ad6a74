// The Alpha Mask stage: the mask picture as the photo's alpha.
#include "convert/stages/LVConvertAlphaMask.hpp"

#include <algorithm>

#include "bitmap/LVAlphaMask.hpp"
#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/stages/LVStageSupport.hpp"

namespace {

// The computed default is the first "jpg" in the Masks resources, so a new stage starts with a
// mask when one is there. With none, it is a null value (no mask).
lvp::Value defaultMask() {
    std::optional<std::string> path = LVStageSupport::firstResource("Masks", "jpg");
    return path ? lvp::Value(*path) : lvp::Value();
}

}  // namespace

const LVParameterTable& LVConvertAlphaMask::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::filePath(kImageURL, "imageURL", std::nullopt)
            .computedDefault(&defaultMask)
            .alsoReads("imagePath")
            .label("Mask")
            .pictures("Masks"),
    };
    return table;
}

// Does nothing, without error, when the stage is inactive, no mask picture is loaded, or the
// bitmap is not RGBA. A mask with no pixels, or one whose planes cannot be made, is handed to
// applyAlphaMask on the picture itself, which reports why it fails.
bool LVConvertAlphaMask::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                       LVError* error) {
    if (!isActive()) return true;
    std::shared_ptr<LVImage> mask = image();
    if (!mask) return true;
    if (!bitmap.kernelLayout().isRGBA()) return true;
    if (mask->width() == 0 || mask->height() == 0) return bitmap.applyAlphaMask(*mask, error);
    const std::shared_ptr<const LVAlphaMask> planes = laidOut(mask, bitmap);
    if (!planes) return bitmap.applyAlphaMask(*mask, error);  // says why it cannot be made
    return bitmap.applyAlphaMask(*planes, error);
}

// A most-recently-used list, guarded by laidOutLock_, keeps at most two planes per picture. A
// fitting entry is rotated to the front; a miss makes new planes, puts them first and drops the
// oldest. A failed make caches nothing.
std::shared_ptr<const LVAlphaMask> LVConvertAlphaMask::laidOut(const std::shared_ptr<LVImage>& mask,
                                                               const LVBitmap& bitmap) {
    constexpr std::size_t kKept = 2;  // a batch of two camera sizes makes each once
    std::lock_guard<std::mutex> lock(laidOutLock_);
    // Masks of another picture (the path changed) are of no more use.
    std::erase_if(laidOut_, [&](const LaidOut& l) { return l.mask != mask; });
    for (auto it = laidOut_.begin(); it != laidOut_.end(); ++it) {
        if (!it->planes->fits(bitmap)) continue;
        std::rotate(laidOut_.begin(), it, it + 1);
        return laidOut_.front().planes;
    }
    std::shared_ptr<const LVAlphaMask> planes = LVAlphaMask::make(*mask, bitmap);
    if (!planes) return nullptr;
    laidOut_.insert(laidOut_.begin(), {mask, planes});
    if (laidOut_.size() > kKept) laidOut_.resize(kKept);
    return planes;
}

// Clears the laid-out planes along with the picture so that none built from it outlive it.
void LVConvertAlphaMask::releaseImage() {
    image_.releaseImage();
    std::lock_guard<std::mutex> lock(laidOutLock_);
    laidOut_.clear();
}
