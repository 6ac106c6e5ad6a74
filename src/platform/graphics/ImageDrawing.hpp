// Drawing a decoded image through an affine transform into an RGBA pixel buffer.
//
// Source: any decoded layout (grey, RGB, CMYK, Lab, indexed; 1/2/4/8/16-bit integers or 32-bit
// floats; decode arrays; any alpha info and byte order). Target: RGBA with 8, 16 or 32-bit float
// components in an RGB colour space, alpha info 1 (premultiplied last), 3 (last) or 5 (none, skip
// last). Colours are matched from the source's space to the target's with Little CMS.
//
// Geometry: the transform maps the source rectangle (0, 0, width, height) of the y-up drawing
// space into the target's y-up space (row 0 of a buffer is its top). Without a transform the source
// is stretched over the whole target. Target pixels whose centres fall inside the mapped source are
// replaced (copy, not blend); the rest are left as they are.
//  - flips and quarter turns at scale 1 onto whole pixels are exact pixel moves (no resampling);
//  - other axis-aligned transforms resample with the geometry scaler (separable Lanczos-3,
//    widened by the reduction factor when scaling down, edge pixels repeated), so a drawing and
//    the Scale action agree;
//  - any other transform samples bilinearly, supersampled up to 4 × 4 when it scales down.
// Resampling is done on premultiplied colours; alpha info 3 targets get un-premultiplied pixels,
// alpha info 5 targets get the colours over black.
//
// Errors: ImageError codes (kNoError on success). Threads: reentrant; uses several threads
// internally.
#pragma once

#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

// Checks in this order: null pointers (kNullPointerArgument), target without data
// (kInvalidParameter), target rowBytes below 4 × width (kInvalidRowBytes), target depth other than
// 8/16/32 bits, bits per pixel other than 4 × depth, a non-RGB target space, 32 bits without the
// float flag, alpha info other than 1/3/5 (kInvalidImageFormat); then the source layout
// (kInvalidImageFormat when it is not one we read, kInvalidRowBytes when its rows are too short).
ImageError drawImage(const PixelView& source, const ImageFormat& sourceFormat,
                     const PixelView* target, const ImageFormat* targetFormat,
                     const AffineTransform* transform);

// True when the layout is one drawImage can read (bit depths, component counts, decode length).
bool isReadableSourceFormat(const ImageFormat& format);

// True when drawImage would match the colours of `source` into an RGB target in `targetSpace`
// (and for a layout it does not read): a caller that could show the source's own samples directly
// learns whether that shows the colours drawImage would.
bool needsColorMatching(const ImageFormat& source, const ColorSpaceRef& targetSpace);

// Number of colour components of a format's space (1 when it has none and bitsPerPixel says grey,
// else 3), and of samples per pixel including alpha or padding.
std::size_t colorComponentCount(const ImageFormat& format);

}  // namespace lvp
