// The Alpha to Color stage: its colour and its one call on the bitmap.
#include "convert/stages/LVConvertAlphaToColor.hpp"

#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorSpace.hpp"

// The table is a function-local static, so it is built once, on the first call, and every instance
// shares that one object.
const LVParameterTable& LVConvertAlphaToColor::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kRed, "red", 0.5).limits(0.0, 1.0).label("Red"),
        LVStageParameter::real(kGreen, "green", 0.5).limits(0.0, 1.0).label("Green"),
        LVStageParameter::real(kBlue, "blue", 0.5).limits(0.0, 1.0).label("Blue"),
    };
    return table;
}

bool LVConvertAlphaToColor::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                          LVError* error) {
    // An inactive stage leaves the bitmap as it is and still reports success.
    if (!isActive()) return true;
    // The colour is opaque and in generic RGB. The bitmap's own result and error are returned
    // unchanged.
    return bitmap.alphaToColor(
        lvp::Color::rgb(red(), green(), blue(), 1.0, lvp::ColorSpace::genericRGB()), error);
}
