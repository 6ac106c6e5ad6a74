// Whole-buffer pixel conversions: premultiplying, planar split and merge, and the any-to-any
// layout converter.
//
// All functions return ImageError codes (0 on success) and take borrowed views; source and target
// may be the same buffer where stated. Interleaved RGBA here means alpha last, components in
// native byte order (16-bit: host order). Threads: reentrant; large buffers use several threads.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

// Premultiply / un-premultiply RGBA with alpha last, in place or into another buffer of the same
// size. 8-bit results are rounded; a zero alpha un-premultiplies to zero colour.
ImageError premultiplyRGBA8888(const PixelView& src, const PixelView& dst);
ImageError unpremultiplyRGBA8888(const PixelView& src, const PixelView& dst);
// The same with R and B exchanged on the way: straight RGBA to premultiplied BGRA (cairo's pixels
// on little-endian hosts) and back, in one pass each.
ImageError premultiplyRGBA8888ToBGRA(const PixelView& src, const PixelView& dst);
ImageError unpremultiplyBGRA8888ToRGBA(const PixelView& src, const PixelView& dst);
ImageError unpremultiplyRGBA16U(const PixelView& src, const PixelView& dst);
ImageError premultiplyRGBAFFFF(const PixelView& src, const PixelView& dst);
ImageError unpremultiplyRGBAFFFF(const PixelView& src, const PixelView& dst);

// Planar split / merge of interleaved pixels with `channels` samples of `bytesPerSample` bytes
// (1 or 4). planes[i] receives sample i; planes beyond `channels` are ignored. All views must have
// the source's width and height (kInvalidParameter otherwise; kNullPointerArgument for a plane
// without data).
ImageError splitPlanes(const PixelView& src, int channels, int bytesPerSample,
                       const std::array<PixelView, 4>& planes);
ImageError mergePlanes(const std::array<PixelView, 4>& planes, int channels, int bytesPerSample,
                       const PixelView& dst);

// Any-to-any layout conversion within one colour space: component count from the space, any depth
// (1..16-bit integers, 32-bit float, decode arrays on the source), any alpha info and byte order.
// When the target has no alpha, colours are flattened against `background` (components in the
// space, alpha ignored; black when null). Floats are clamped to 0..1 only when the target is an
// integer layout.
// In place (same data pointer) works when the target's pixels are not wider than the source's and
// both have the same rowBytes; otherwise kOutOfPlaceOperationRequired.
class LayoutConverter {
  public:
    // kInvalidImageFormat when either layout is unsupported or the spaces' component counts differ.
    static ImageError validate(const ImageFormat& source, const ImageFormat& target);
    static bool canConvertInPlace(const ImageFormat& source, const ImageFormat& target);
    static ImageError convert(const PixelView& src, const ImageFormat& sourceFormat,
                              const PixelView& dst, const ImageFormat& targetFormat,
                              const double* background = nullptr);
    // convert() of the pixels whose samples lie in planes (planes[i]: sample i of sourceFormat's
    // pixel, 8-bit or float, two to four of them), written straight into dst without an
    // interleaved copy of the whole image: the same bytes. kInvalidImageFormat for other
    // layouts (the caller then merges the planes and calls convert()).
    static ImageError convertPlanes(const std::array<PixelView, 4>& planes,
                                    const ImageFormat& sourceFormat, const PixelView& dst,
                                    const ImageFormat& targetFormat,
                                    const double* background = nullptr);
};

}  // namespace lvp
