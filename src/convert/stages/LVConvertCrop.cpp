// The Crop stage: margins from the ratio, the anchor and the orientation, then a trim.
#include "convert/stages/LVConvertCrop.hpp"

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
    double ch = 0, cv = 0;
    if (Y * r > X)
        cv = std::ceil((Y - X / r) / 2);
    else
        ch = std::ceil((X - Y * r) / 2);
    const std::uint64_t a = anchor();
    double dl = ch, dr = ch, dt = cv, db = cv;
    if (a & 1) {
        dl = 0;
        dr = 2 * ch;
    } else if (a & 2) {
        dl = 2 * ch;
        dr = 0;
    }
    if (a & 4) {
        dt = 0;
        db = 2 * cv;
    } else if (a & 8) {
        dt = 2 * cv;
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
