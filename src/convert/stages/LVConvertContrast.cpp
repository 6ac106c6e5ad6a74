// The Contrast stage: its parameter table and its one call on the bitmap.
#include "convert/stages/LVConvertContrast.hpp"

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertContrast::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kContrast, "contrast", 1.0).limits(0.0, 2.0).label("Contrast"),
        LVStageParameter::real(kShift, "shift", 0.5).limits(0.0, 1.0).label("Midpoint"),
    };
    return table;
}

bool LVConvertContrast::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                      LVError* error) {
    if (!isActive()) return true;
    return bitmap.adjustContrast(float(contrast()), float(shift()), error);
}
