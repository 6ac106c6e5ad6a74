// Small bitmaps in the kernel layouts, made from lists of pixels, and a reader for their pixels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorSpace.hpp"

namespace kernel_bitmaps {

using Px8 = std::array<std::uint8_t, 4>;
using PxF = std::array<float, 4>;

// Interleaved components per pixel, bits per component and pixel, bitmap info, colour space.
struct Layout {
    // Number of interleaved samples per pixel; make() copies this many values per pixel from its
    // list.
    int components;
    std::uint32_t bpc, bpp, info;
    // When true, make() gives the bitmap the generic grey colour space; otherwise it gets sRGB.
    bool grey;
};
// The RGBA layouts use LVBitmap's own editing bitmap info values, while the 8-bit grey and RGB
// layouts leave info at 0.
inline constexpr Layout kRGBA8{4, 8, 32, LVBitmap::kEditingBitmapInfo8, false};
inline constexpr Layout kRGBAFloat{4, 32, 128, LVBitmap::kEditingBitmapInfoFloat, false};
inline constexpr Layout kGray8{1, 8, 8, 0, true};
inline constexpr Layout kGrayFloat{
    1, 32, 32, lvp::BitmapInfo::kFloatComponents | lvp::BitmapInfo::kByteOrder32Little, true};
inline constexpr Layout kRGB8{3, 8, 24, 0, false};
inline constexpr Layout kRGBA16{
    4, 16, 64, lvp::BitmapInfo::kAlphaLast | lvp::BitmapInfo::kByteOrder16Little, false};

// `samples` holds layout.components values per pixel, row after row.
template <class T>
std::unique_ptr<LVBitmap> make(const Layout& layout, std::uint64_t w, std::uint64_t h,
                               const std::vector<T>& samples) {
    // samples must hold at least w × h × components values. They are read row after row with no
    // size check, and each row is written through row<T>(y).
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(w, h, layout.bpp);
    const std::size_t n = static_cast<std::size_t>(layout.components);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w * n; ++x) img.buffer.row<T>(y)[x] = samples[y * w * n + x];
    img.format.bitsPerComponent = layout.bpc;
    img.format.bitsPerPixel = layout.bpp;
    img.format.bitmapInfo = layout.info;
    img.format.colorSpace = layout.grey ? lvp::ColorSpace::genericGray() : lvp::ColorSpace::sRGB();
    return LVBitmap::fromDecodedImage(std::move(img));
}

// A one-byte T selects kRGBA8, and any other size selects kRGBAFloat.
template <class T>
std::unique_ptr<LVBitmap> makeRGBA(std::uint64_t w, std::uint64_t h,
                                   const std::vector<std::array<T, 4>>& pixels) {
    std::vector<T> samples;
    for (const auto& p : pixels) samples.insert(samples.end(), p.begin(), p.end());
    return make<T>(sizeof(T) == 1 ? kRGBA8 : kRGBAFloat, w, h, samples);
}

// All samples of the bitmap, read through its interleaved buffer.
template <class T>
std::vector<T> samples(LVBitmap& bitmap) {
    std::vector<T> out;
    // useImageBuffer switches the bitmap to its interleaved buffer. If that fails, the list is
    // empty, which makes any comparison with expected pixels fail.
    if (!bitmap.useImageBuffer()) return out;
    const lvp::PixelBuffer& b = bitmap.imageBuffer();
    // Samples per pixel come from the pixel size: 32 / 8 = 4 for RGBA8, 128 / 32 = 4 for float
    // RGBA and 8 / 8 = 1 for grey.
    const std::uint64_t n = bitmap.bitsPerPixel() / (8 * sizeof(T));
    for (std::uint64_t y = 0; y < b.height(); ++y)
        for (std::uint64_t x = 0; x < b.width() * n; ++x) out.push_back(b.row<T>(y)[x]);
    return out;
}

template <class T>
std::vector<std::array<T, 4>> pixels(LVBitmap& bitmap) {
    const std::vector<T> s = samples<T>(bitmap);
    std::vector<std::array<T, 4>> out;
    // Samples are grouped in fours, and a trailing group of fewer than four is dropped, so this
    // suits only four-sample layouts; a two-pixel grey bitmap yields nothing.
    for (std::size_t i = 0; i + 3 < s.size(); i += 4)
        out.push_back({s[i], s[i + 1], s[i + 2], s[i + 3]});
    return out;
}

}  // namespace kernel_bitmaps
