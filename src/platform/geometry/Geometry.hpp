// Geometry routines on pixel rows: mirroring, quarter-turn rotation and Lanczos-3 resampling.
//
// Principles for every function here:
// - Views are borrowed; nothing is allocated for the caller's pixels. Results are lvp::ImageError
//   codes (0 on success): kNullPointerArgument for a view without data, kInvalidRowBytes when a
//   row is shorter than width × pixel size, kInvalidParameter for sizes that do not fit the
//   operation or an unsupported pixel size / channel count.
// - Mirror and rotation move whole pixels of `pixelBytes` bytes (1, 2, 4, 8 or 16), so they serve
//   8-bit and float planes as well as interleaved buffers.
// - Work is spread over the parallel sweep (lvp::concurrentApply); the calls return when done.
//   Reentrant: concurrent calls on different buffers are safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

// Mirror left-to-right / top-to-bottom. src and dst must have the same size; they may be the
// same buffer (in place), but must not otherwise overlap.
ImageError mirrorHorizontally(const PixelView& src, const PixelView& dst, std::size_t pixelBytes);
ImageError mirrorVertically(const PixelView& src, const PixelView& dst, std::size_t pixelBytes);

// Rotates by `quarterTurns` (0..3) counter-clockwise as seen on screen: one turn moves the top
// edge to the left, so the old top row becomes the new left column read from bottom to top.
// dst is height × width for odd turns, width × height otherwise; it must be another buffer
// (kOutOfPlaceOperationRequired when it is the same data).
ImageError rotateQuarterTurns(const PixelView& src, const PixelView& dst, int quarterTurns,
                              std::size_t pixelBytes);

// The eight ways a rectangle of pixels can land on another (the EXIF orientations): src mirrored
// left-to-right first when `mirrored`, then turned by `quarterTurns` (0..3) counter-clockwise as
// rotateQuarterTurns does. A mirrored quarter turn is a transpose (dst(x, y) = src(y, x)); a
// mirrored half turn is a top-to-bottom mirror. Out of place only.
ImageError reorientPixels(const PixelView& src, const PixelView& dst, int quarterTurns,
                          bool mirrored, std::size_t pixelBytes);

enum class SampleType { UInt8, Float32 };

// Up to four channels of one image for scaling: planes (one view each) or interleaved pixels.
// Channel c of pixel (x, y) is at channel[c] + y × rowBytes[c] + x × pixelStride samples.
struct ScaleImage {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    SampleType type = SampleType::UInt8;
    int channels = 0;       // 1..4
    int alphaChannel = -1;  // the channel that carries coverage, or -1
    std::array<void*, 4> channel{};
    std::array<std::uint64_t, 4> rowBytes{};
    std::uint32_t pixelStride = 1;  // in samples: 1 for planes, the channel count when interleaved
    // Rows made on demand instead of stored samples (sources of type Float32 only): fills row y
    // with `width` pixels of 4 floats (1 for a single channel; unused lanes are ignored), colours
    // not yet weighted by alpha. Called from several threads at once, and may be asked for a row
    // more than once.
    std::function<void(std::uint64_t y, float* pixels)> rowReader;
    // Or rows read once each, top to bottom, on the calling thread (a decoder's output, so the
    // source is never held whole): fills row y with `width` interleaved pixels of `channels`
    // samples of the image's type, colours not weighted by alpha, and returns false to stop the
    // scaling (kSourceRowsFailed). Rows are asked for in increasing order; rows no output pixel
    // needs are skipped. The scaling then runs in one band on the calling thread.
    std::function<bool(std::uint64_t y, void* samples)> sequentialReader;

    // planes[0..count) of the same size; alphaPlane is an index into them or -1.
    static ScaleImage planar(const PixelView* planes, int count, SampleType type,
                             int alphaPlane = -1);
    // `channels` samples per pixel in one buffer, alpha at index alphaChannel (or -1).
    static ScaleImage interleaved(const PixelView& view, int channels, SampleType type,
                                  int alphaChannel = -1);
};

// Resamples src into dst (its own width and height, any ratio per axis) with a Lanczos-3 window;
// when reducing, the window widens by the reduction factor so every source pixel contributes.
// Pixels beyond the edges are copies of the edge pixels. With an alpha channel, colours are
// weighted by alpha (premultiplied filtering), so transparent pixels lend no colour; colour of a
// fully transparent result is 0. 8-bit results are rounded and clamped to 0..255; float results
// are not clamped, except alpha to 0..1. Both images must have the same type, channel count and
// alpha channel; src and dst must not overlap.
ImageError scaleLanczos3(const ScaleImage& src, const ScaleImage& dst);

// Where the output pixels lie and which of them to compute: output pixel i of an axis has its
// centre at source position (i + 0.5 − offset) / scale (scale: output pixels per source pixel,
// offset: a shift in output pixels, fractions included), and dst receives output pixels
// [x, x + dst.width) × [y, y + dst.height). Edges, alpha and rounding as above.
struct ScaleWindow {
    double scaleX = 1, scaleY = 1;
    double offsetX = 0, offsetY = 0;
    std::int64_t x = 0, y = 0;
};
ImageError scaleLanczos3(const ScaleImage& src, const ScaleImage& dst, const ScaleWindow& window);

// Scaling picks AVX2+FMA kernels at run time when the processor has them; tests switch to the
// baseline kernels (which older processors run) to check them too. Process-wide.
void setScalingBaselineOnly(bool baselineOnly);

}  // namespace lvp
