// The Scale stage: the scale factor of each mode, the scaled size and the resampling call.
#include "convert/stages/LVConvertScale.hpp"

#include <algorithm>
#include <cmath>

#include "bitmap/LVBitmap.hpp"

namespace {

// The mode changes which fields the editor shows, and the result as well.
LVStageParameter resizing(LVStageParameter p) {
    p.flags |= LVParameterFlag::kResizesEditor;
    return p;
}

}  // namespace

const LVParameterTable& LVConvertScale::parameterTable() {
    static const LVParameterTable table{
        resizing(LVStageParameter::int32(kScaleMode, "scaleMode", 0)),
        LVStageParameter::real(kScaleInPercentage, "scaleInPercentage", 50.0).limits(1.0, 1000.0),
        LVStageParameter::real(kScaleToEdge, "scaleToEdge", 2048.0).limits(1.0, 30000.0),
        LVStageParameter::real(kScaleToEdge2, "scaleToEdge2", 2048.0).limits(1.0, 30000.0),
        LVStageParameter::real(kScaleToMegapixels, "scaleToMegapixels", 5.0).limits(0.1, 1000.0),
    };
    return table;
}

double LVConvertScale::scaleFactorForBitmapSize(lvp::Size size, double scaleX,
                                                double scaleY) const {
    const double W = size.width, H = size.height;
    const double w = W / scaleX, h = H / scaleY;
    const double e1 = scaleToEdge(), e2 = scaleToEdge2();
    switch (scaleMode()) {
        case 0:
            return scaleInPercentage() / 100;
        case 1:
            return W > H ? e1 / w : e1 / h;
        case 2:
            return W < H ? e1 / w : e1 / h;
        case 3:
            return std::sqrt(scaleToMegapixels() * 1000000 / (w * h));
        case 4:
            return W >= H ? std::min(e1, w / h * e2) / w : std::min(e2, w / h * e1) / w;
        case 5:
            return std::min(e1, w / h * e2) / w;
        default:
            return 0;
    }
}

lvp::Size LVConvertScale::scaledImageSizeForBitmapSize(lvp::Size size, double scaleX,
                                                       double scaleY) const {
    const double f = scaleFactorForBitmapSize(size, scaleX, scaleY);
    return {std::round(size.width * f), std::round(size.height * f)};
}

lvp::Size LVConvertScale::imageSizeForSize(lvp::Size size, std::uint32_t*) const {
    return isActive() ? scaledImageSizeForBitmapSize(size, 1, 1) : size;
}

bool LVConvertScale::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                   const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    const lvp::Size size =
        scaledImageSizeForBitmapSize(bitmap.size(), bitmap.scaleX(), bitmap.scaleY());
    // NaN and infinite sizes (an empty bitmap, a zero read factor) fail here too.
    if (!(size.width >= 1 && size.height >= 1) || !std::isfinite(size.width) ||
        !std::isfinite(size.height))
        return false;
    return scaleBitmapToSize(bitmap, metadata, size, error);
}

bool LVConvertScale::scaleBitmapToSize(LVBitmap& bitmap, lvp::Dictionary& metadata, lvp::Size size,
                                       LVError* error) const {
    if (!bitmap.scaleToSize(size, error)) return false;
    updateSizeMetadata(metadata, bitmap);
    return true;
}
