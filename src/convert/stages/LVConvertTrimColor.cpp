// The Trim Color stage: a transparent or corner-coloured frame found and cut away.
#include "convert/stages/LVConvertTrimColor.hpp"

#include "bitmap/LVBitmap.hpp"

// Finds and cuts away uniform borders: transparent ones in mode 0, otherwise ones matching a
// corner pixel's colour, within a 0..1 tolerance and only on the enabled sides. The bitmap does
// the search and the cut. The stage chooses the colour and updates the size metadata after a
// successful trim.
const LVParameterTable& LVConvertTrimColor::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::uint64(kTrimMode, "trimMode", 0)
            .label("Trim")
            .modes({{0, "Transparent Pixels", {}, "transparent"},
                    {1, "Color of the Top Left Pixel", {}, "top-left-color"},
                    {2, "Color of the Bottom Right Pixel", {}, "bottom-right-color"}}),
        LVStageParameter::boolean(kShouldTrimLeft, "shouldTrimLeft", true).label("Left"),
        LVStageParameter::boolean(kShouldTrimRight, "shouldTrimRight", true).label("Right"),
        LVStageParameter::boolean(kShouldTrimTop, "shouldTrimTop", true).label("Top"),
        LVStageParameter::boolean(kShouldTrimBottom, "shouldTrimBottom", true).label("Bottom"),
        LVStageParameter::real(kTolerance, "tolerance", 0.0).limits(0.0, 1.0).label("Tolerance"),
    };
    return table;
}

bool LVConvertTrimColor::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                       const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    // The four side flags are read once and passed to whichever trim runs.
    const auto tol = static_cast<float>(tolerance());
    const bool l = shouldTrim(kShouldTrimLeft), r = shouldTrim(kShouldTrimRight);
    const bool t = shouldTrim(kShouldTrimTop), b = shouldTrim(kShouldTrimBottom);
    bool ok;
    if (trimMode() == 0) {
        ok = bitmap.trimTransparentPixels(tol, l, r, t, b, error);
    } else {
        // The corner is read without bounds checks, so a bitmap without pixels stops here.
        if (bitmap.width() == 0 || bitmap.height() == 0) return true;
        // Mode 1 reads the top-left pixel. Mode 2, and any other value, reads the bottom-right
        // pixel at (width - 1, height - 1).
        const lvp::Point corner =
            trimMode() == 1 ? lvp::Point{0, 0}
                            : lvp::Point{double(bitmap.width() - 1), double(bitmap.height() - 1)};
        std::optional<lvp::Color> color = bitmap.colorAtPoint(corner);
        if (!color) return true;  // a layout the trim cannot handle either
        ok = bitmap.trimColor(*color, tol, l, r, t, b, error);
    }
    // On failure the metadata is left alone, and false carries the bitmap's error back to the
    // caller.
    if (ok) updateSizeMetadata(metadata, bitmap);
    return ok;
}
