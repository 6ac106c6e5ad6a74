// The Temperature stage: its parameter table and its one call on the bitmap.
#include "convert/stages/LVConvertTemperature.hpp"

#include "bitmap/LVBitmap.hpp"

// Applies a colour-temperature adjustment to the bitmap. One unsigned kelvin parameter, limited to
// 2000..20000, is passed to adjustTemperature, whose result and error become the stage's. The
// value passes through float, which holds every integer up to 2^24 exactly, so values in the
// table's range arrive unchanged.
const LVParameterTable& LVConvertTemperature::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::uint64(kTemperature, "temperature", 6500)
            .limits(2000, 20000)
            .label("Temperature")
            .unit("kelvin"),
    };
    return table;
}

bool LVConvertTemperature::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                         LVError* error) {
    if (!isActive()) return true;
    return bitmap.adjustTemperature(static_cast<double>(static_cast<float>(temperature())), error);
}
