// The 1/8-scale decode of a baseline JPEG from its DC coefficients alone, for thumbnails.
//
// Internal to the imageio module. At 1/8 scale each 8 × 8 block becomes one pixel, its mean,
// which is the block's DC coefficient: the AC coefficients only have to be stepped over. Doing
// that with tables that step over a whole coefficient, or two, per lookup (code and value bits
// together) is about 1.6 times as fast as libjpeg-turbo's scaled decode of a camera JPEG, where
// stepping over AC codes is nearly all the work.
//
// Only what cameras and most software write is handled: sequential Huffman coding, 8 bits, one
// scan holding every component in frame order, sampling factors that divide the largest, and
// restart markers. Anything else, and any damage seen in the scan, gives an empty result: the
// caller then decodes with libjpeg, which says what is wrong.
//
// One difference from libjpeg's 1/8 scale: with 4:2:0 subsampling libjpeg makes 2 × 2 chroma
// samples per block with a reduced inverse DCT; here each chroma block's mean covers its 2 × 2
// pixels. The thumbnail's colour then has at least one sample for every two of its pixels, as
// a 4:2:0 JPEG has at full size; on a 12 MP photo the 1/8-scale pixels differ by 0.36 of 255 on
// average. Luminance, which carries the detail, is the same.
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
// otherwise RGB (3), or RGBA with alpha 255 (4) when `samplesPerPixel` is 4. Subsampled
// components are repeated over the pixels they cover; YCbCr becomes RGB with libjpeg's integer
// formulas, so a JPEG without 4:2:0 subsampling gives libjpeg's own 1/8-scale pixels.
//
// Empty when the JPEG is not one this decoder handles, when its scan is damaged (a code that is
// no code, data that ends early, restart markers out of order, no EOI behind the scan), or when a
// thumbnail `thumbnailSize` pixels on its longer side would get fewer colour samples than one
// for every two pixels (4:1:1 photos not much larger than the thumbnail); 0 sets no such limit.
PixelBuffer jpegBlockMeans(const jpeg_decompress_struct& c, std::span<const std::uint8_t> data,
                           int samplesPerPixel, std::uint32_t thumbnailSize = 0);

}  // namespace lvp::imageio
