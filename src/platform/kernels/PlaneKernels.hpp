// Plane-level imaging routines: table lookups, gains, gamma, planar matrix multiply, histograms,
// box blur and 3 × 3 convolution, on single-component planes of 8-bit or 32-bit float samples.
//
// Principles for every routine here:
// - A plane is a borrowed PixelView of one component per pixel (uint8_t or float samples); the
//   routines never allocate or free planes and never keep a pointer after returning.
// - Point operations (lookups, gains, gamma, matrix) work in place over the plane's whole memory,
//   rowBytes × height bytes including row padding (whose contents are irrelevant), in 16-byte
//   units spread over all processors by sweepPlaneElements. Neighbourhood operations read a source
//   plane and write a distinct destination plane of the same size, row by row.
// - Planes passed together must have the same width, height and rowBytes.
// - Results are image-error codes (ImageError::kNoError on success): a missing plane or table
//   gives kNullPointerArgument, a plane without data or of zero size kInvalidParameter, rowBytes
//   below width × sample size kInvalidRowBytes, planes of different sizes kInvalidParameter. A
//   failing call changes nothing.
// - Threads: each call blocks until done; calls on distinct planes may run concurrently.
#pragma once

#include <cstdint>

#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

// Checks one plane of the given sample size; returns an image-error code.
ImageError checkPlane(const PixelView& plane, std::uint64_t sampleBytes);
// Checks that n planes are valid and share width, height and rowBytes.
ImageError checkPlanes(const PixelView* const* planes, int n, std::uint64_t sampleBytes);

// --- Lookups and gains ---

// 8-bit: sample = table[sample].
ImageError tableLookup8(const PixelView& plane, const std::uint8_t table[256]);

// 8-bit interleaved RGBA pixels (R, G, B, A bytes; a view of pixels, not a plane), in place:
// R = tables[0][R], G = tables[1][G], B = tables[2][B]; a null table leaves its colour as it is
// and alpha is never changed. Row padding is left alone. The point operations of photos held
// interleaved take this way, so they need no planes.
ImageError tableLookupRGBA8(const PixelView& pixels, const std::uint8_t* const tables[3]);

// Float: the sample is clamped to 0..1 and mapped through 256 entries spaced evenly over 0..1
// (entry i stands for i / 255), interpolating linearly between the two neighbouring entries.
ImageError interpolatedLookupF(const PixelView& plane, const float table[256]);

// Float: sample = min(sample × factor, maximum). No lower clamp.
ImageError multiplyMinF(const PixelView& plane, float factor, float maximum);

// Float: the two-point stretch mapping low to 0 and high to 1, samples clamped to low..high
// first. high ≤ low gives kInvalidParameter.
ImageError stretchF(const PixelView& plane, float low, float high);

// The 8-bit gain table: table[i] = round-half-away(min(i × factor, 255)).
void gainTable8(float factor, std::uint8_t table[256]);

// --- Gamma ---

// 8-bit: table lookup through gammaTable8.
ImageError gamma8(const PixelView& plane, float exponent);
// The 8-bit gamma table: table[i] = round-half-away(min((i / 255)^g × 255, 255)).
void gammaTable8(float exponent, std::uint8_t table[256]);
// Float: x^g for x ≥ 0 and −(−x)^g for negative x.
ImageError gammaF(const PixelView& plane, float exponent);

// --- Planar matrix multiply (three planes in place: out_r = m[0] r + m[1] g + m[2] b, ...) ---

// 8-bit: the integer sums are divided by `divisor` rounding half up and clamped to 0..255.
// divisor ≤ 0 gives kInvalidParameter.
ImageError matrixMultiply8(const PixelView& p0, const PixelView& p1, const PixelView& p2,
                           const std::int16_t matrix[9], std::int32_t divisor);
// Float: applied as it stands, no clamping.
ImageError matrixMultiplyF(const PixelView& p0, const PixelView& p1, const PixelView& p2,
                           const float matrix[9]);

// --- Histograms (width × height samples; row padding is not counted) ---

// 8-bit: one bin per value.
ImageError histogram8(const PixelView& plane, std::uint64_t histogram[256]);
// Float: 256 equal bins over 0..1; samples below 0 (and NaN) count in bin 0, 1 and above in 255.
ImageError histogramF(const PixelView& plane, std::uint64_t histogram[256]);
// 8-bit interleaved RGBA pixels: the histograms of R, G and B (alpha is not counted).
ImageError histogramRGBA8(const PixelView& pixels, std::uint64_t histograms[3][256]);

// --- Neighbourhood filters (source and destination distinct, same size) ---

// Mean over the (2r + 1) × (2r + 1) box around each pixel, truncated at the image edges (the mean
// is over the part of the box inside the image). Running sums: the cost does not depend on r.
// 8-bit results are rounded half up.
ImageError boxBlur8(const PixelView& src, const PixelView& dst, std::uint32_t radius);
ImageError boxBlurF(const PixelView& src, const PixelView& dst, std::uint32_t radius);

// 3 × 3 convolution, kernel in row order (kernel[4] is the centre); the outermost rows and columns
// are copied unchanged. 8-bit: integer sum divided by `divisor` rounding half up, clamped to
// 0..255 (divisor ≤ 0 gives kInvalidParameter). Float: the weighted sum, not clamped.
ImageError convolve3x3_8(const PixelView& src, const PixelView& dst, const std::int16_t kernel[9],
                         std::int32_t divisor);
// The same on interleaved 8-bit RGBA pixels: each colour from its own neighbours, alpha copied.
ImageError convolve3x3RGBA8(const PixelView& src, const PixelView& dst,
                            const std::int16_t kernel[9], std::int32_t divisor);
ImageError convolve3x3F(const PixelView& src, const PixelView& dst, const float kernel[9]);

// Copies width × sampleBytes bytes of every row.
ImageError copyPlane(const PixelView& src, const PixelView& dst, std::uint64_t sampleBytes);

}  // namespace lvp
