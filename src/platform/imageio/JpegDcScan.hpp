// The 1/8-scale decode of a baseline JPEG from its DC coefficients, for thumbnails.
//
// Internal to the imageio module. At 1/8 scale each 8 × 8 block becomes one pixel, its mean,
// which is the block's DC coefficient: the AC coefficients only have to be stepped over. Doing
// that with tables that step over a whole coefficient, or two, per lookup (code and value bits
// together) is about 1.6 times as fast as libjpeg-turbo's scaled decode of a camera JPEG, where
// stepping over AC codes is nearly all the work. Chroma subsampled by 2 both ways (4:2:0) is the
// exception: libjpeg makes it at 2 × 2 samples a block with a reduced inverse DCT instead of
// repeating the mean, and so does this decoder, reading those blocks' AC values (1.5 times as
// fast as libjpeg-turbo then).
//
// Only what cameras and most software write is handled: sequential Huffman coding, 8 bits, one
// scan holding every component in frame order, sampling factors that divide the largest, and
// restart markers. Anything else, and any damage seen in the scan, gives an empty result: the
// caller then decodes with libjpeg, which says what is wrong.
#pragma once

// jpeglib.h expects FILE and size_t to be declared already.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <span>

#include "platform/graphics/PixelBuffer.hpp"

namespace lvp::imageio {

// The 1/8-scale picture, ⌈width/8⌉ × ⌈height/8⌉, of the JPEG in `data` whose header `c` has
// read (its source stands at the first scan's data): gray (1 sample per pixel) for a gray JPEG,
// otherwise RGB (3), or RGBA with alpha 255 (4) when `samplesPerPixel` is 4: libjpeg's own
// 1/8-scale pixels (fast DCT, plain upsampling), by its integer formulas, damaged data too.
//
// Empty when the JPEG is not one this decoder handles or its scan is damaged (a code that is no
// code, data that ends early, restart markers out of order, no EOI behind the scan).
PixelBuffer jpegBlockMeans(const jpeg_decompress_struct& c, std::span<const std::uint8_t> data,
                           int samplesPerPixel);

// How many pictures jpegBlockMeans has made in this process: tests see by it that thumbnails
// take this path, whose pixels equal libjpeg's.
std::uint64_t jpegBlockMeansMade();

}  // namespace lvp::imageio
