// The Adjust RGB stage: its parameter table and its one call on the bitmap.
#include "convert/stages/LVConvertRGB.hpp"

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertRGB::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kRed, "red", 1.0).limits(0.0, 2.0).label("Red"),
        LVStageParameter::real(kGreen, "green", 1.0).limits(0.0, 2.0).label("Green"),
        LVStageParameter::real(kBlue, "blue", 1.0).limits(0.0, 2.0).label("Blue"),
    };
    return table;
}

bool LVConvertRGB::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                 LVError* error) {
    if (!isActive()) return true;
    return bitmap.adjustRGB(float(red()), float(green()), float(blue()), error);
}
