// Small images made by the tests: decoded images whose pixels encode their own position.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/ImageFormat.hpp"

namespace fixtures {

// RGB 8-bit (24 bits per pixel) in sRGB; pixel (x, y) = (x & 255, y & 255, (x >> 8) | (y >> 8) <<
// 4).
inline lvp::DecodedImage positionsRGB(std::uint64_t w, std::uint64_t h) {
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(w, h, 24);
    for (std::uint64_t y = 0; y < h; ++y) {
        std::uint8_t* p = img.buffer.row(y);
        for (std::uint64_t x = 0; x < w; ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>((x >> 8) | (y >> 8) << 4);
        }
    }
    img.format = {8, 24, lvp::ColorSpace::sRGB(),      lvp::BitmapInfo::kAlphaNone,
                  0, {}, lvp::RenderingIntent::Default};
    return img;
}

inline std::uint32_t expectedRGBA(std::uint64_t x, std::uint64_t y) {
    std::uint8_t p[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                         static_cast<std::uint8_t>((x >> 8) | (y >> 8) << 4), 255};
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace fixtures
