// The Adjust HSV stage: its parameter table and its one call on the bitmap.
#include "convert/stages/LVConvertHSV.hpp"

#include "bitmap/LVBitmap.hpp"

// Hue is stored in degrees, and saturation and value as factors. Defaults of 0, 1 and 1 describe
// no change.
const LVParameterTable& LVConvertHSV::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kHue, "hue", 0.0).limits(0.0, 360.0).label("Hue").unit("degrees"),
        LVStageParameter::real(kSaturation, "saturation", 1.0).limits(0.0, 2.0).label("Saturation"),
        LVStageParameter::real(kValue, "value", 1.0).limits(0.0, 2.0).label("Value"),
    };
    return table;
}

bool LVConvertHSV::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                 LVError* error) {
    if (!isActive()) return true;
    // The hue is passed as a fraction of a full turn: 90° becomes 0.25 and 360° becomes 1.0. Each
    // double is narrowed to float.
    return bitmap.adjustHSV(float(hue() / 360.0), float(saturation()), float(value()), error);
}
