// The Colorize stage: its parameter table and its one call on the bitmap.
#include "convert/stages/LVConvertColorize.hpp"

#include "bitmap/LVBitmap.hpp"

// The table is a function-local static, built on the first call and shared by every instance.
const LVParameterTable& LVConvertColorize::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kHue, "hue", 0.0).limits(0.0, 360.0).label("Hue").unit("degrees"),
        LVStageParameter::real(kSaturation, "saturation", 0.5).limits(0.0, 1.0).label("Saturation"),
        LVStageParameter::real(kLightness, "lightness", 1.0).limits(0.0, 2.0).label("Lightness"),
    };
    return table;
}

bool LVConvertColorize::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                      LVError* error) {
    // An inactive stage changes nothing and succeeds.
    if (!isActive()) return true;
    // Hue is passed as a fraction of a full turn: 90 degrees becomes 0.25 and 360 becomes 1.0.
    // Saturation and lightness pass unchanged, narrowed to float.
    return bitmap.colorize(float(hue() / 360.0), float(saturation()), float(lightness()), error);
}
