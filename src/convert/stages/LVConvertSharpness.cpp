// The Sharpness stage: sharpening scaled with the preview.
#include "convert/stages/LVConvertSharpness.hpp"

#include "bitmap/LVBitmap.hpp"

// Sharpens the bitmap by an amount scaled to its read size. The single 0..1 parameter is
// multiplied by the mean of scaleX and scaleY, so 0.25 on a half-size preview (0.5, 0.5) becomes
// 0.125. The bitmap's result and error are returned.
const LVParameterTable& LVConvertSharpness::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kSharpness, "sharpness", 0.25).limits(0.0, 1.0).label("Amount"),
    };
    return table;
}

bool LVConvertSharpness::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                       LVError* error) {
    if (!isActive()) return true;
    const double amount = sharpness() * (bitmap.scaleX() + bitmap.scaleY()) / 2;
    return bitmap.adjustSharpness(static_cast<float>(amount), error);
}
