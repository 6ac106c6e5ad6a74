// The Auto Contrast stage: its parameter table and its one call on the bitmap.
#include "convert/stages/LVConvertAutoContrast.hpp"

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertAutoContrast::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kStrength, "strength", 0.5)
            .limits(0.0, 1.0)
            .label("Strength")
            .unit("percent"),
    };
    return table;
}

bool LVConvertAutoContrast::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                          LVError* error) {
    if (!isActive()) return true;
    return bitmap.autoContrast(float(strength() / 100.0), error);
}
