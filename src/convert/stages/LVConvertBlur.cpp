// The Blur stage: a box blur whose radius follows the preview scale.
#include "convert/stages/LVConvertBlur.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertBlur::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::integerAsReal(kRadius, "radius", 8)
            .limits(1, 32)
            .label("Radius")
            .unit("pixels"),
    };
    return table;
}

std::uint64_t LVConvertBlur::radius() const {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(int64(kRadius), 0));
}

std::uint32_t LVConvertBlur::radiusForScale(double scaleX, double scaleY) const {
    const double r = std::round(static_cast<double>(radius()) * (scaleX + scaleY) / 2);
    // Radii beyond any photo's size blur the same as the photo's size; keep them in range.
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    return r > 0 ? static_cast<std::uint32_t>(std::min(r, kMax)) : 0;
}

bool LVConvertBlur::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                  LVError* error) {
    if (!isActive()) return true;
    return bitmap.blurWithRadius(radiusForScale(bitmap.scaleX(), bitmap.scaleY()), error);
}
