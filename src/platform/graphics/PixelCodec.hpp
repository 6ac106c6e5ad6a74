// Reading and writing rows of any pixel layout as floats (internal to the graphics module).
//
// Components are unpacked to the colour space's own units (0..1 for grey, RGB and CMYK; Lab as
// L 0..100, a and b -128..127) after the decode array, and alpha to 0..1, not premultiplied.
// Indexed pixels are expanded to their base space's components.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/ImageFormat.hpp"

namespace lvp::detail {

// Premultiplication, the one implementation (whole buffers in PixelConversion.hpp, rows here).
// Integers are rounded to the nearest value; un-premultiplying clamps to the maximum and gives 0
// where alpha is 0. Floats: colour × alpha and back; 0 where alpha is 0 or less, unchanged where it
// is 1 or more.
inline std::uint8_t premultiply8(unsigned c, unsigned a) {
    const unsigned t = c * a + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}
inline std::uint8_t unpremultiply8(unsigned c, unsigned a) {
    if (a == 255) return static_cast<std::uint8_t>(c);
    return a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2) / a));
}
inline std::uint16_t premultiply16(std::uint32_t c, std::uint32_t a) {
    const std::uint64_t t = static_cast<std::uint64_t>(c) * a + 32768;
    return static_cast<std::uint16_t>((t + (t >> 16)) >> 16);
}
inline std::uint16_t unpremultiply16(std::uint32_t c, std::uint32_t a) {
    if (a == 65535) return static_cast<std::uint16_t>(c);
    return a == 0 ? 0
                  : static_cast<std::uint16_t>(std::min<std::uint64_t>(
                        65535, (static_cast<std::uint64_t>(c) * 65535u + a / 2) / a));
}
inline float premultiplyF(float c, float a) {
    return c * a;
}
inline float unpremultiplyF(float c, float a) {
    if (a >= 1.0f) return c;
    return a > 0.0f ? c / a : 0.0f;
}

struct Layout {
    ColorModel model = ColorModel::Unknown;     // of the pixels (Indexed for palette images)
    ColorModel outModel = ColorModel::Unknown;  // of the unpacked components
    int colorComps = 0;                         // colour samples per pixel (1 for indexed)
    int outComps = 0;  // unpacked components per pixel (base components for indexed)
    int samples = 0;   // samples per pixel including alpha or padding
    int bpc = 0;
    bool isFloat = false;
    int alphaSlot = -1;  // sample index of alpha or padding, -1 when none
    bool alphaUsed = false;
    bool premultiplied = false;
    int firstColor = 0;
    bool bigEndian = true;       // 16- and 32-bit samples
    bool reversed8 = false;      // 8-bit samples stored in reversed order within a 16/32-bit word
    std::vector<double> decode;  // 2 per colour component, empty for the default
    ColorSpaceRef space;         // the pixels' space (may be null)
    ColorSpaceRef outSpace;      // space of the unpacked components (base for indexed; may be null)
    std::vector<float> palette;  // indexed: tableCount × outComps, in outSpace units
    int tableCount = 0;

    std::uint64_t minRowBytes(std::uint64_t width) const {
        return (width * static_cast<std::uint64_t>(samples) * static_cast<std::uint64_t>(bpc) + 7) /
               8;
    }
    std::uint32_t bitsPerPixel() const { return static_cast<std::uint32_t>(samples * bpc); }
};

// Colour components of a model (0 for models we do not handle).
int componentsOfModel(ColorModel model);

// Fills `out`; false when the format is not one we read (or, with forWriting, write: no indexed,
// no decode array, depths 8, 16 and 32 only).
bool parseLayout(const ImageFormat& format, Layout& out, bool forWriting = false);

// n pixels → comps (outComps per pixel) and alpha (1 when the layout has none).
void unpackRow(const Layout& layout, const std::uint8_t* row, std::uint64_t n, float* comps,
               float* alpha);

// comps (colorComps per pixel) and alpha (straight; null means opaque) → n pixels. Premultiplies
// for premultiplied layouts; padding slots get the maximum value. Integers are rounded and clamped.
void packRow(const Layout& layout, const float* comps, const float* alpha, std::uint64_t n,
             std::uint8_t* row);

}  // namespace lvp::detail
