// The Crop stage: margins from the ratio, the anchor and the orientation, then a trim.
#include "convert/stages/LVConvertCrop.hpp"

#include <algorithm>
#include <cmath>

#include "convert/stages/LVStageSupport.hpp"
#include "platform/graphics/Orientation.hpp"

const LVParameterTable& LVConvertCrop::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::int32(kCropMethod, "cropMethod", 0)
            .label("Ratio")
            .modes(
                {{0, "Turns with the Photo", {}, "turns-with-photo"}, {1, "Fixed", {}, "fixed"}}),
        LVStageParameter::uint64(kCropSide1, "cropSide1", 3).limits(1, 30000).label("Ratio width"),
        LVStageParameter::uint64(kCropSide2, "cropSide2", 2).limits(1, 30000).label("Ratio height"),
        LVStageSupport::position(kAnchor, "anchor", 0).label("Keep"),
    };
    return table;
}

LVBitmap::EdgeInsets LVConvertCrop::cropInsetsForOriginalSize(lvp::Size size,
                                                              std::int64_t orientation) const {
    orientation = lvp::Orientation::fromExif(orientation).exif();
    // A zero side (only a hand-written archive can hold one) has no ratio: nothing is cut,
    // rather than the whole photo or a division by zero.
    if (cropSide1() == 0 || cropSide2() == 0) return {};
    const bool sideways = orientation >= 5;
    const double X = sideways ? size.height : size.width;
    const double Y = sideways ? size.width : size.height;
    const double s1 = static_cast<double>(cropSide1()), s2 = static_cast<double>(cropSide2());
    const double r = cropMethod() == 0 && Y > X ? s2 / s1 : s1 / s2;
    // The side kept is rounded once, from the size as it is now (after any Scale), and what is
    // cut is split between the two sides: halving the cut and rounding each half up cut one pixel
    // too many from odd excesses (a 1:1 crop of 2048 × 1363 gave 1362 × 1363).
    double ch = 0, cv = 0;  // the whole cut across and down
    if (Y * r > X)
        cv = Y - std::min(Y, std::max(1.0, std::round(X / r)));
    else
        ch = X - std::min(X, std::max(1.0, std::round(Y * r)));
    const std::uint64_t a = anchor();
    double dl = std::floor(ch / 2), dr = ch - dl, dt = std::floor(cv / 2), db = cv - dt;
    if (a & 1) {
        dl = 0;
        dr = ch;
    } else if (a & 2) {
        dl = ch;
        dr = 0;
    }
    if (a & 4) {
        dt = 0;
        db = cv;
    } else if (a & 8) {
        dt = cv;
        db = 0;
    }
    return LVStageSupport::storedMargins(dl, dr, dt, db, static_cast<std::uint32_t>(orientation));
}

lvp::Size LVConvertCrop::imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const {
    if (!isActive()) return size;
    const LVBitmap::EdgeInsets m = cropInsetsForOriginalSize(size, orientation ? *orientation : 1);
    return {size.width - m.left - m.right, size.height - m.top - m.bottom};
}

bool LVConvertCrop::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem*,
                                  LVError* error) {
    if (!isActive()) return true;
    // The ratio does not depend on the scale, so a preview needs no correction.
    const LVBitmap::EdgeInsets m =
        cropInsetsForOriginalSize(bitmap.size(), LVStageSupport::orientationOfMetadata(metadata));
    if (!LVStageSupport::isEmpty(m) && !bitmap.trim(m, error)) return false;
    updateSizeMetadata(metadata, bitmap);
    return true;
}
