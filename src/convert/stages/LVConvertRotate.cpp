// The Rotate & Flip stage: a mirror, a quarter-turn rotation and the size they give.
#include "convert/stages/LVConvertRotate.hpp"

#include <utility>

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertRotate::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::int32(kRotate, "rotate", 0)
            .label("Rotate")
            // Degrees as people type them: positive turns clockwise, as in jpegtran and
            // ImageMagick.
            .modes({{0, "None"},
                    {1, "90° Left", {}, {}, {"-90", "270"}},
                    {2, "180°", {}, {}, {"180", "-180"}},
                    {3, "90° Right", {}, {}, {"90", "-270"}}}),
        LVStageParameter::int32(kFlip, "flip", 0)
            .label("Flip")
            .modes({{0, "None"}, {1, "Horizontal"}, {2, "Vertical"}}),
    };
    return table;
}

lvp::Size LVConvertRotate::imageSizeForSize(lvp::Size size, std::uint32_t*) const {
    // The bitmap turns by the value modulo 4, so the forecast does too (5 swaps like 1).
    const int turns = ((rotate() % 4) + 4) % 4;
    if (isActive() && turns % 2 == 1) std::swap(size.width, size.height);
    return size;
}

bool LVConvertRotate::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                    const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    if (flip() == 1 || flip() == 2) {
        if (!bitmap.flipHorizontally(flip() == 1, flip() == 2, error)) return false;
    }
    if (rotate() != 0 && !bitmap.rotate(rotate(), error)) return false;
    updateSizeMetadata(metadata, bitmap);
    return true;
}
