// The Sepia stage: its parameter table and its one call on the bitmap.
#include "convert/stages/LVConvertSepia.hpp"

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertSepia::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kSepia, "sepia", 1.0).limits(0.0, 1.0).label("Amount"),
    };
    return table;
}

bool LVConvertSepia::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                   LVError* error) {
    if (!isActive()) return true;
    return bitmap.adjustSepia(float(sepia()), error);
}
