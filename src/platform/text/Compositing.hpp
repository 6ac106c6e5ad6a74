// Watermark drawing on top of the drawing contexts: 8-bit intermediate images (grey masks and
// premultiplied RGBA), text masks, text images with blurred shadows, single and tiled image
// drawing with a global alpha, and filled / stroked (rounded) rectangles.
//
// Space: every Rect and Point is in the y-up user space of the context it is drawn into; the
// intermediate images have their own y-up space (origin at their bottom-left corner, 1 unit per
// pixel). Colours are device RGB (grey colours as grey levels); colour spaces are ignored.
// Limits: images are at most 32767 pixels a side (the drawing library's limit) and 2^28 pixels in
// all; larger requests return nullptr. Ownership: images are owned by the caller through
// std::unique_ptr. Threads: one thread per image or context.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

class DrawingContext;
class TextLayout;

// A drop shadow: offset in pixels (positive dy upwards), blur radius in pixels, colour with alpha.
// The blur approximates a Gaussian of standard deviation radius / 2 by three box blurs.
struct Shadow {
    Size offset;
    double blurRadius = 0;
    Color color = Color::gray(0.0, 1.0 / 3.0);
};

// An 8-bit image: a grey mask (Gray, one byte per pixel, 255 = white) or premultiplied RGBA (RGBA,
// held in the drawing library's native word order). Rows top to bottom.
class RasterImage {
  public:
    enum class Kind { Gray, RGBA };

    // A new image filled with zero (black mask / transparent RGBA); nullptr when too large.
    static std::unique_ptr<RasterImage> create(Kind kind, std::uint64_t width,
                                               std::uint64_t height);
    // A copy of premultiplied 8-bit RGBA pixels (R, G, B, A bytes); nullptr when too large.
    static std::unique_ptr<RasterImage> fromPremultipliedRGBA(const PixelView& pixels);

    Kind kind() const { return kind_; }
    std::uint64_t width() const { return pixels_.width(); }
    std::uint64_t height() const { return pixels_.height(); }
    // Premultiplied R, G, B, A of the pixel at column x, row y (from the top); a grey image gives
    // its level three times and 255.
    std::array<std::uint8_t, 4> rgbaAt(std::uint64_t x, std::uint64_t y) const;
    std::uint8_t grayAt(std::uint64_t x, std::uint64_t y) const;
    // The raw rows (native layout), for platform code.
    const PixelBuffer& pixels() const { return pixels_; }

  private:
    RasterImage() = default;
    Kind kind_ = Kind::Gray;
    PixelBuffer pixels_;
};

// A grey mask of ceil(size): white, with the text drawn in black at `at`.
std::unique_ptr<RasterImage> makeTextMask(Size size, const TextLayout& text, Point at);
// A transparent RGBA image of ceil(size) with the text drawn at `at`; with a shadow whose alpha
// is above 0, the shadow is drawn first and kept only outside the glyphs (a translucent text does
// not show its own shadow through it).
std::unique_ptr<RasterImage> makeTextImage(Size size, const TextLayout& text, const Shadow* shadow,
                                           Point at);

// Draws `image` stretched into `rect` with global alpha `alpha` (source over). With `tiled`, the
// image repeats in both directions over the whole context, one copy exactly at `rect`, in the
// context's current (possibly rotated and scaled) user space.
void drawRasterImage(DrawingContext& context, const RasterImage& image, Rect rect, double alpha,
                     bool tiled);

// Fills the rectangle (with elliptical corners of radii rx, ry when both are above 0) with
// `fill`, then strokes its outline with `stroke` and `lineWidth` when a stroke colour is given
// and lineWidth > 0. `alpha` multiplies both colours' alpha.
void drawRectangle(DrawingContext& context, Rect rect, double rx, double ry, const Color& fill,
                   const Color* stroke, double lineWidth, double alpha);

// Blurs a plane of 8-bit coverage in place as the shadows do; false when a scratch plane cannot be
// allocated (the plane is unchanged then).
bool blurCoverage(const PixelView& plane, double radius);

}  // namespace lvp
