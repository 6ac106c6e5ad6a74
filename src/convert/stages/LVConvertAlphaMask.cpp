// The Alpha Mask stage: the mask picture as the photo's alpha.
#include "convert/stages/LVConvertAlphaMask.hpp"

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/stages/LVStageSupport.hpp"

namespace {

lvp::Value defaultMask() {
    std::optional<std::string> path = LVStageSupport::firstResource("Masks", "jpg");
    return path ? lvp::Value(*path) : lvp::Value();
}

}  // namespace

const LVParameterTable& LVConvertAlphaMask::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::fileURL(kImageURL, "imageURL", std::nullopt)
            .computedDefault(&defaultMask)
            .alsoReads("imagePath")
            .label("Mask")
            .pictures("Masks"),
    };
    return table;
}

bool LVConvertAlphaMask::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                       LVError* error) {
    if (!isActive()) return true;
    std::shared_ptr<LVImage> mask = image();
    if (!mask) return true;
    return bitmap.applyAlphaMask(*mask, error);
}
