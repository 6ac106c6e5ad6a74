// The Exposure stage: its parameter table and its one call on the bitmap.
#include "convert/stages/LVConvertExposure.hpp"

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertExposure::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kExposure, "exposure", 1.0).limits(0.5, 2.0).label("Exposure"),
    };
    return table;
}

bool LVConvertExposure::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                      LVError* error) {
    if (!isActive()) return true;
    return bitmap.adjustExposure(float(exposure()), error);
}
