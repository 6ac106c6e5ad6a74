// The Color to Alpha stage: its colour and its one call on the bitmap.
#include "convert/stages/LVConvertColorToAlpha.hpp"

#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorSpace.hpp"

// The table is built once, on the first call, as a function-local static, and every instance
// shares it.
const LVParameterTable& LVConvertColorToAlpha::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kRed, "red", 0.5).limits(0.0, 1.0).label("Red"),
        LVStageParameter::real(kGreen, "green", 0.5).limits(0.0, 1.0).label("Green"),
        LVStageParameter::real(kBlue, "blue", 0.5).limits(0.0, 1.0).label("Blue"),
    };
    return table;
}

bool LVConvertColorToAlpha::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                          LVError* error) {
    // When the stage is inactive, nothing is done and true is returned, so the conversion goes on.
    if (!isActive()) return true;
    // The chosen colour goes in with alpha 1.0 in the generic RGB space. Success and any error
    // come straight from the bitmap.
    return bitmap.colorToAlpha(
        lvp::Color::rgb(red(), green(), blue(), 1.0, lvp::ColorSpace::genericRGB()), error);
}
