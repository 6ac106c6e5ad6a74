// LVBitmap compositing: text bounds and font fitting, text and image intermediates, and the text,
// image and rectangle watermarks placed relative to the photo as displayed.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorSpace.hpp"

namespace {

constexpr std::uint64_t kLeft = 1, kRight = 2, kTop = 4, kBottom = 8;
constexpr double kSmallestFontSize = 8.0;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// W's origin for the position mask and offset (full-size pixels, y up). P is the photo as
// displayed; B is W (0, 0, w, h) turned by the rotation about its centre.
lvp::Point placeWatermark(const lvp::Rect& P, double w, double h, std::uint64_t mask,
                          lvp::Point offset, double rotation) {
    const lvp::AffineTransform turn = lvp::AffineTransform::translation(w / 2, h / 2)
                                          .rotated(radians(rotation))
                                          .translated(-w / 2, -h / 2);
    const lvp::Rect B = turn.apply(lvp::Rect{{0, 0}, {w, h}});
    lvp::Point o;
    if (mask & kLeft)
        o.x = P.minX() + offset.x - B.minX();
    else if (mask & kRight)
        o.x = P.maxX() - offset.x + B.minX() - w;
    else
        o.x = P.midX() + offset.x - w / 2;
    if (mask & kBottom)
        o.y = P.minY() + offset.y - B.minY();
    else if (mask & kTop)
        o.y = P.maxY() - offset.y + B.minY() - h;
    else
        o.y = P.midY() + offset.y - h / 2;
    return o;
}

// The photo rectangle in the context's oriented user space, in full-size pixels.
lvp::Rect photoRect(const lvp::DrawingContext& ctx, double sx, double sy) {
    const lvp::Rect r = ctx.transform().apply(
        lvp::Rect{{0, 0}, {static_cast<double>(ctx.width()), static_cast<double>(ctx.height())}});
    return {{r.minX() / sx, r.minY() / sy}, {r.width() / sx, r.height() / sy}};
}

// Scale to the bitmap's pixels, move to W's centre, turn, and put W's corner at the origin.
void enterWatermarkSpace(lvp::DrawingContext& ctx, double sx, double sy, lvp::Point origin,
                         double w, double h, double rotation) {
    ctx.scale(sx, sy);
    ctx.translate(origin.x + w / 2, origin.y + h / 2);
    ctx.concat(lvp::AffineTransform::rotation(radians(rotation)));  // quarter turns stay exact
    ctx.translate(-w / 2, -h / 2);
}

}  // namespace

// --- Text measurement ---

lvp::Rect LVBitmap::boundsOfText(const lvp::AttributedString& text, bool boundsToGlyph) {
    auto layout = lvp::TextLayout::create(text);
    if (!layout) return {};
    const auto& lines = layout->lines();
    // Top from the first line that has glyphs, bottom from the last one: an empty trailing line
    // (a final line break) has no ink to measure.
    std::size_t first = lines.size(), last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].glyphCount == 0) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first == lines.size()) return {};
    double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
    for (std::size_t i = first; i <= last; ++i) {
        const auto& line = lines[i];
        if (line.glyphCount == 0) continue;
        auto add = [&](const lvp::Rect& b) {
            minX = std::min(minX, b.minX() + line.origin.x);
            maxX = std::max(maxX, b.maxX() + line.origin.x);
            if (i == first) maxY = std::max(maxY, b.maxY() + line.origin.y);
            if (i == last) minY = std::min(minY, b.minY() + line.origin.y);
        };
        add(line.glyphBounds);
        if (!boundsToGlyph) add(line.typographicBounds);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

double LVBitmap::fontSizeWithString(const std::string& string,
                                    const lvp::TextAttributes& attributes, lvp::Size toFitInSize,
                                    bool boundsToGlyph, double outlineWidth) {
    const lvp::Font font = attributes.font.value_or(lvp::Font{});
    const double f0 = font.size;
    const double target = toFitInSize.height;
    lvp::TextAttributes trial = attributes;
    trial.font = font;
    lvp::AttributedString text(string, trial);
    const double h0 = boundsOfText(text, boundsToGlyph).height();
    // Nothing to measure: keep the size rather than dividing by zero.
    if (!(h0 > 0) || !std::isfinite(target)) return f0;
    double size = std::trunc(std::min(f0 * target / h0, 1e5));
    for (;;) {
        if (outlineWidth > 0) trial.strokeWidth = f0 * outlineWidth / 100.0;
        trial.font = font.withSize(size);
        text.setAttributes(trial);
        const double h = boundsOfText(text, boundsToGlyph).height();
        if (target >= h || size <= kSmallestFontSize) break;
        // Heights grow in proportion to the size (unhinted outlines), so jump to the size the
        // last measurement predicts instead of stepping one by one through large sizes.
        const double predicted = h > 0 ? std::floor(size * target / h) : size - 1;
        size = std::max(kSmallestFontSize, std::min(size - 1, predicted));
    }
    return size;
}

// --- Text drawing and intermediate images ---

std::unique_ptr<lvp::RasterImage> LVBitmap::newImageMaskWithSize(lvp::Size size,
                                                                 const lvp::AttributedString& text,
                                                                 lvp::Point point) {
    auto layout = lvp::TextLayout::create(text);
    return layout ? lvp::makeTextMask(size, *layout, point) : nullptr;
}

std::unique_ptr<lvp::RasterImage> LVBitmap::newImageWithSize(lvp::Size size,
                                                             const lvp::AttributedString& text,
                                                             const lvp::Shadow* shadow,
                                                             lvp::Point point) {
    auto layout = lvp::TextLayout::create(text);
    return layout ? lvp::makeTextImage(size, *layout, shadow, point) : nullptr;
}

std::unique_ptr<lvp::RasterImage> LVBitmap::newImageWithSize(lvp::Size size,
                                                             const LVDrawableImage& image,
                                                             lvp::Rect inRect) const {
    const long w = std::lround(size.width), h = std::lround(size.height);
    if (w < 1 || h < 1 || w > 32767 || h > 32767 || image.width() == 0 || image.height() == 0)
        return nullptr;
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > (1ull << 28))
        return nullptr;  // bounded like the other intermediates (1 GiB)
    lvp::PixelBuffer canvas = lvp::PixelBuffer::allocate(static_cast<std::uint64_t>(w),
                                                         static_cast<std::uint64_t>(h), 32, true);
    if (canvas.empty()) return nullptr;
    lvp::ColorSpaceRef space = colorSpace();
    if (!space || space->model() != lvp::ColorModel::RGB) space = lvp::ColorSpace::sRGB();
    const lvp::ImageFormat format{
        8, 32, space, lvp::BitmapInfo::kAlphaPremultipliedLast, 0, {}, image.renderingIntent()};
    const lvp::AffineTransform t =
        lvp::AffineTransform::translation(inRect.minX(), inRect.minY())
            .scaled(inRect.width() / static_cast<double>(image.width()),
                    inRect.height() / static_cast<double>(image.height()));
    const lvp::PixelView view = canvas.view();
    if (inRect.isEmpty() || image.drawInBuffer(&view, &format, &t) != lvp::ImageError::kNoError)
        return nullptr;
    return lvp::RasterImage::fromPremultipliedRGBA(view);
}

// --- Watermarks ---

bool LVBitmap::drawText(const lvp::AttributedString& text, double opacity,
                        const lvp::Shadow* shadow, std::uint64_t textPositionMask,
                        lvp::Point textOffset, double rotation, bool tiles, lvp::Size tileOffset,
                        bool boundsToGlyph, int orientation) {
    auto ctx = beginContext(orientation);
    if (!ctx) return endContext(std::move(ctx));
    ctx->saveState();
    const lvp::Rect b = boundsOfText(text, boundsToGlyph);
    double w = b.width(), h = b.height();
    lvp::Point t{-b.minX(), -b.minY()};
    // An outline reaches half its width beyond the glyph outlines on every side.
    if (const double s = text.attributesAt(0).strokeWidth.value_or(0); s > 0) {
        t.x += s / 2;
        t.y += s / 2;
        w += s;
        h += s;
    }
    const double sx = scaleX_, sy = scaleY_;
    lvp::Point o =
        placeWatermark(photoRect(*ctx, sx, sy), w, h, textPositionMask, textOffset, rotation);
    if (shadow) {
        const double dx = shadow->offset.width, dy = shadow->offset.height;
        const double r = std::max(0.0, shadow->blurRadius);
        if (dx < 0) t.x -= dx, o.x += dx;
        if (dy < 0) t.y -= dy, o.y += dy;
        t.x += r, t.y += r;
        o.x -= r, o.y -= r;
        w += 2 * r + std::abs(dx);
        h += 2 * r + std::abs(dy);
    }
    if (tiles) {
        t.x += tileOffset.width / 2, t.y += tileOffset.height / 2;
        o.x -= tileOffset.width / 2, o.y -= tileOffset.height / 2;
        w += tileOffset.width, h += tileOffset.height;
    }
    // Whole-pixel edges, the text moved by what the corner moved.
    const lvp::Point whole{std::floor(o.x), std::floor(o.y)};
    w = std::ceil(o.x + w) - whole.x;
    h = std::ceil(o.y + h) - whole.y;
    t.x += o.x - whole.x;
    t.y += o.y - whole.y;
    o = whole;
    if (auto image = newImageWithSize({w, h}, text, shadow, t)) {
        enterWatermarkSpace(*ctx, sx, sy, o, w, h, rotation);
        // Only the watermark's place is readied for drawing, not the whole photo.
        if (!tiles) ctx->limitTo({{0, 0}, {w, h}});
        lvp::drawRasterImage(*ctx, *image, {{0, 0}, {w, h}}, opacity, tiles);
    }
    ctx->restoreState();
    return endContext(std::move(ctx));
}

bool LVBitmap::drawImage(const LVDrawableImage& image, lvp::Size size, double opacity,
                         std::uint64_t imagePositionMask, lvp::Point imageOffset, double rotation,
                         bool tiles, lvp::Size tileOffset, int orientation) {
    auto ctx = beginContext(orientation);
    if (!ctx) return endContext(std::move(ctx));
    ctx->saveState();
    const double w = size.width, h = size.height, sx = scaleX_, sy = scaleY_;
    const lvp::Point o =
        placeWatermark(photoRect(*ctx, sx, sy), w, h, imagePositionMask, imageOffset, rotation);
    // The tile spacing lies to the right of and above the image, tiled or not.
    if (auto canvas = newImageWithSize({w + tileOffset.width, h + tileOffset.height}, image,
                                       {{0, 0}, {w, h}})) {
        enterWatermarkSpace(*ctx, sx, sy, o, w, h, rotation);
        const lvp::Rect rect{
            {0, 0}, {static_cast<double>(canvas->width()), static_cast<double>(canvas->height())}};
        if (!tiles) ctx->limitTo(rect);
        lvp::drawRasterImage(*ctx, *canvas, rect, opacity, tiles);
    }
    ctx->restoreState();
    return endContext(std::move(ctx));
}

bool LVBitmap::drawRectWithSize(lvp::Size size, const lvp::Color& fillColor, double opacity,
                                std::uint64_t rectPositionMask, lvp::Point rectOffset,
                                double rotation, double roundedRadius,
                                const lvp::Color* strokeColor, double strokeThickness,
                                int orientation) {
    auto ctx = beginContext(orientation);
    if (!ctx) return endContext(std::move(ctx));
    ctx->saveState();
    const bool strokes = strokeColor && strokeThickness > 0;
    const double inset = strokes ? strokeThickness : 0;
    const double w = size.width - inset, h = size.height - inset, sx = scaleX_, sy = scaleY_;
    lvp::Rect P = photoRect(*ctx, sx, sy);
    P = {{P.minX() + inset / 2, P.minY() + inset / 2},
         {std::max(0.0, P.width() - inset), std::max(0.0, P.height() - inset)}};
    if (w >= 0 && h >= 0 && (w > 0 || h > 0)) {
        const lvp::Point o = placeWatermark(P, w, h, rectPositionMask, rectOffset, rotation);
        const double rx = roundedRadius > 0 ? std::min(roundedRadius, w / 2) : 0;
        const double ry = roundedRadius > 0 ? std::min(roundedRadius, h / 2) : 0;
        enterWatermarkSpace(*ctx, sx, sy, o, w, h, rotation);
        // The stroke reaches half its width beyond the path: the size asked for.
        ctx->limitTo({{-inset / 2, -inset / 2}, {w + inset, h + inset}});
        lvp::drawRectangle(*ctx, {{0, 0}, {w, h}}, rx, ry, fillColor,
                           strokes ? strokeColor : nullptr, strokeThickness, opacity);
    }
    ctx->restoreState();
    return endContext(std::move(ctx));
}
