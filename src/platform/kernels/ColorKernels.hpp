// Per-pixel colour kernels over the R, G and B planes of a planar RGBA image (8-bit or float
// samples): luminance contrast, HSL and HSV edits, colorize, the grey conversions, and the two
// alpha kernels that flatten alpha onto a colour or derive it from one.
//
// Principles (in addition to those of PlaneKernels.hpp):
// - The three colour planes are passed as r, g, b; they must be distinct planes of one size. The
//   colour kernels never read or write alpha; only alphaToColor and colorToAlpha take the alpha
//   plane, and they say how they change it.
// - Samples are not premultiplied.
// - 8-bit results are rounded and clamped as each kernel states; float results are stored as
//   computed unless a clamp is stated.
// - Every kernel is a parallel sweep over the planes' whole memory in 16-byte units (16 pixels of
//   an 8-bit plane, 4 of a float plane); colorize counts its units in pixels.
// - Results are image-error codes; on a failing check nothing is changed.
#pragma once

#include <cstdint>

#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

// Contrast on the luminance Y of the sRGB/D65 RGB → XYZ matrix applied to the stored values,
// keeping the chromaticity: Y' = (Y − pivot) × factor + pivot, then back to RGB. The pivot is in
// sample units (0..255 for 8-bit, 0..1 for float). Black (X + Y + Z = 0) stays black. 8-bit
// results are rounded to nearest (ties to even) and clamped to 0..255; float results to 0..1.
ImageError luminanceContrast8(const PixelView& r, const PixelView& g, const PixelView& b,
                              float factor, float pivot);
ImageError luminanceContrastF(const PixelView& r, const PixelView& g, const PixelView& b,
                              float factor, float pivot);

// Hue shift in turns (−1..1, wrapped once each way), saturation factor (result capped at 1), and
// lightness (HSL) or value (HSV) factor. 8-bit samples are scaled by 0.003921569 on the way in and
// rounded (ties to even) and clamped on the way out.
ImageError adjustHSL8(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                      float saturation, float lightness);
ImageError adjustHSLF(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                      float saturation, float lightness);
ImageError adjustHSV8(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                      float saturation, float value);
ImageError adjustHSVF(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                      float saturation, float value);

// Colorize with hue h (turns), saturation s (0..1) and lightness factor l; 8-bit results are
// truncated (and clamped to 0..255).
ImageError colorize8(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                     float saturation, float lightness);
ImageError colorizeF(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                     float saturation, float lightness);

// Grey conversions writing the grey value to all three planes.
enum class GrayMethod { Average, Minimum, Maximum, Lightness, Weighted };
// weights are used by Weighted only (for R, G, B); 8-bit average and weighted results are rounded
// to nearest (ties to even) and clamped; float results are not clamped.
ImageError gray8(const PixelView& r, const PixelView& g, const PixelView& b, GrayMethod method,
                 const float weights[3] = nullptr);
ImageError grayF(const PixelView& r, const PixelView& g, const PixelView& b, GrayMethod method,
                 const float weights[3] = nullptr);
// The weighted grey of values decoded through `decode` and encoded again through `encode` (8-bit
// tables, e.g. a gamma and its inverse; null acts as the identity), in one pass: exactly the
// table lookups, gray8's Weighted sum and the second lookup done one after the other.
ImageError grayWeighted8(const PixelView& r, const PixelView& g, const PixelView& b,
                         const float weights[3], const std::uint8_t decode[256],
                         const std::uint8_t encode[256]);

// Flattens alpha onto the colour (components 0..1, clamped): C' = c (1 − A) + C A and
// A' = ca (1 − A) + A. 8-bit: the colour is truncated to bytes and each result is
// (c × (255 − A) + C × A + 127) / 255 rounded to nearest.
ImageError alphaToColor8(const PixelView& r, const PixelView& g, const PixelView& b,
                         const PixelView& a, const float color[4]);
ImageError alphaToColorF(const PixelView& r, const PixelView& g, const PixelView& b,
                         const PixelView& a, const float color[4]);

// Removes the colour (components 0..1) from every pixel, moving it into transparency: the alpha
// plane is multiplied by the pixel's distance from the colour. 8-bit: the colour is truncated to
// bytes, results rounded to nearest (ties to even) and clamped.
ImageError colorToAlpha8(const PixelView& r, const PixelView& g, const PixelView& b,
                         const PixelView& a, const float color[3]);
ImageError colorToAlphaF(const PixelView& r, const PixelView& g, const PixelView& b,
                         const PixelView& a, const float color[3]);

}  // namespace lvp
