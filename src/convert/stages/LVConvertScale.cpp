// The Scale stage: the scale factor of each mode, the scaled size and the resampling call.
#include "convert/stages/LVConvertScale.hpp"

#include <algorithm>
#include <cmath>

#include "bitmap/LVBitmap.hpp"

// Each mode names the length parameters it uses. Because enlarges keeps its default when missing,
// an archived Scale without that key reads as enlarging.
const LVParameterTable& LVConvertScale::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::int32(kScaleMode, "scaleMode", 0)
            .label("Scale by")
            // Short forms: scale:50%, scale:2048 (the long edge), scale:5mp, scale:1920x1080.
            .modes({{0, "Percent", {{kScaleInPercentage}}, {}, {"#%"}},
                    {1, "Long Edge", {{kScaleToEdge, "Long edge"}}, {}, {"#"}},
                    {2, "Short Edge", {{kScaleToEdge, "Short edge"}}},
                    {3, "Megapixels", {{kScaleToMegapixels}}, {}, {"#mp"}},
                    {4,
                     "Long and Short Edge",
                     {{kScaleToEdge, "Long edge"}, {kScaleToEdge2, "Short edge"}}},
                    {5,
                     "Width and Height",
                     {{kScaleToEdge, "Width"}, {kScaleToEdge2, "Height"}},
                     {},
                     {"#x#"}}}),
        LVStageParameter::real(kScaleInPercentage, "scaleInPercentage", 50.0)
            .limits(1.0, 1000.0)
            .label("Scale to")
            .unit("percent"),
        LVStageParameter::real(kScaleToEdge, "scaleToEdge", 2048.0)
            .limits(1.0, 30000.0)
            .label("Edge")
            .unit("pixels"),
        LVStageParameter::real(kScaleToEdge2, "scaleToEdge2", 2048.0)
            .limits(1.0, 30000.0)
            .label("Second edge")
            .unit("pixels"),
        LVStageParameter::real(kScaleToMegapixels, "scaleToMegapixels", 5.0)
            .limits(0.1, 1000.0)
            .label("Scale to")
            .unit("megapixels"),
        // Our addition: a stored Scale without the key enlarges, as every Scale did before it.
        LVStageParameter::boolean(kEnlarges, "enlarges", true)
            .keepsDefaultWhenMissing()
            .label("Enlarge smaller photos"),
    };
    return table;
}

// With enlarging off, the factor is capped at 1. A 1000-pixel long edge with a 2048 target gives
// 2.048, which is cut to 1.0.
double LVConvertScale::scaleFactorForBitmapSize(lvp::Size size, double scaleX,
                                                double scaleY) const {
    const double f = modeFactor(size, scaleX, scaleY);
    return enlarges() ? f : std::min(f, 1.0);
}

double LVConvertScale::modeFactor(lvp::Size size, double scaleX, double scaleY) const {
    const double W = size.width, H = size.height;
    // Dividing by the read factors gives the full-size dimensions. A 500×250 preview read at 0.25
    // yields w = 2000, so the factor fits the full photo and is then applied to the smaller bitmap
    // alike.
    const double w = W / scaleX, h = H / scaleY;
    const double e1 = scaleToEdge(), e2 = scaleToEdge2();
    switch (scaleMode()) {
        case 0:
            return scaleInPercentage() / 100;
        case 1:
            // For 4000×3000 with a 2048 edge, the factor is 2048 / 4000 = 0.512. A square photo
            // takes the height branch.
            return W > H ? e1 / w : e1 / h;
        case 2:
            // The shorter side is the target: 4000×3000 with 2048 gives 2048 / 3000 ≈ 0.683.
            return W < H ? e1 / w : e1 / h;
        case 3:
            // Targeting area: 5 MP on 4000×3000 gives sqrt(5e6 / 12e6) ≈ 0.645.
            return std::sqrt(scaleToMegapixels() * 1000000 / (w * h));
        case 4:
            // The box turns with the photo. 4000×3000 with long 2048 and short 1024 gives
            // min(2048, 1365.3) / 4000, which is 1365×1024. A 3000×4000 photo gives min(1024,
            // 1536) / 3000, which is 1024×1365.
            return W >= H ? std::min(e1, w / h * e2) / w : std::min(e2, w / h * e1) / w;
        case 5:
            // A fixed width-by-height box: 4000×3000 into 1920×1080 gives min(1920, 1440) / 4000 =
            // 0.36, which is 1440×1080.
            return std::min(e1, w / h * e2) / w;
        default:
            // An unknown mode gives a factor of 0, hence a 0×0 size, which convertBitmap then
            // rejects.
            return 0;
    }
}

lvp::Size LVConvertScale::scaledImageSizeForBitmapSize(lvp::Size size, double scaleX,
                                                       double scaleY) const {
    const double f = scaleFactorForBitmapSize(size, scaleX, scaleY);
    // Each side is rounded separately, so the aspect ratio can drift by up to half a pixel per
    // side.
    return {std::round(size.width * f), std::round(size.height * f)};
}

lvp::Size LVConvertScale::imageSizeForSize(lvp::Size size, std::uint32_t*) const {
    // The forecast receives full-size dimensions, so read factors of 1 are passed.
    return isActive() ? scaledImageSizeForBitmapSize(size, 1, 1) : size;
}

bool LVConvertScale::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                   const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    const lvp::Size size =
        scaledImageSizeForBitmapSize(bitmap.size(), bitmap.scaleX(), bitmap.scaleY());
    // NaN and infinite sizes (an empty bitmap, a zero read factor) fail here too.
    if (!(size.width >= 1 && size.height >= 1) || !std::isfinite(size.width) ||
        !std::isfinite(size.height))
        return false;
    // A photo left at its size (already inside a target it may not exceed, or 100 %) is not
    // resampled: the resampler would only blur it by its rounding.
    if (size == bitmap.size()) {
        // The size metadata is refreshed even when no resampling happens.
        updateSizeMetadata(metadata, bitmap);
        return true;
    }
    return scaleBitmapToSize(bitmap, metadata, size, error);
}

bool LVConvertScale::scaleBitmapToSize(LVBitmap& bitmap, lvp::Dictionary& metadata, lvp::Size size,
                                       LVError* error) const {
    // The metadata is updated only after the resample succeeds, so a failure leaves the previous
    // size entries in place.
    if (!bitmap.scaleToSize(size, error)) return false;
    updateSizeMetadata(metadata, bitmap);
    return true;
}
