// Watermark drawing over cairo: 8-bit intermediate images, text masks, text images with shadows
// blurred by our own box kernels, image drawing (single and tiled) and rounded rectangles.
#include "platform/text/Compositing.hpp"

#include <cairo.h>

#include <cmath>
#include <numbers>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/DrawingContext.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/kernels/PlaneKernels.hpp"
#include "platform/text/TextLayout.hpp"

namespace lvp {

namespace {

// Largest side accepted by imageSize and RasterImage::create; anything wider is refused before it
// reaches cairo.
constexpr std::uint64_t kMaxSide = 32767;
// 1 GiB of RGBA: huge tile spacings must not turn into unbounded intermediates.
constexpr std::uint64_t kMaxPixels = 1ull << 28;

// A cairo surface over an image's own rows (no copy); the image must outlive it.
struct Surface {
    // On failure cairo returns an error surface rather than null, so callers test ok() before
    // drawing.
    cairo_surface_t* s = nullptr;
    // Gray images are wrapped as A8 (one coverage byte per pixel) and all others as ARGB32. ARGB32
    // words hold alpha, red, green and blue from the top byte down, which is the packing
    // fromPremultipliedRGBA writes.
    explicit Surface(const RasterImage& image) {
        const PixelBuffer& p = image.pixels();
        s = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(p.data()),
            image.kind() == RasterImage::Kind::Gray ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32,
            static_cast<int>(p.width()), static_cast<int>(p.height()),
            static_cast<int>(p.rowBytes()));
    }
    // Flushing first makes any drawing still pending in cairo land in the image's rows.
    ~Surface() {
        cairo_surface_flush(s);
        cairo_surface_destroy(s);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
};

struct Cairo {
    cairo_t* cr = nullptr;
    explicit Cairo(cairo_surface_t* s) : cr(cairo_create(s)) {}
    ~Cairo() { cairo_destroy(cr); }
    Cairo(const Cairo&) = delete;
    Cairo& operator=(const Cairo&) = delete;
    bool ok() const { return cairo_status(cr) == CAIRO_STATUS_SUCCESS; }
};

// Components are read by count. Four or more give R, G, B and the last as alpha; two or three give
// a grey from the first and alpha from the last; one gives an opaque grey; none gives opaque
// black. For example, {0.5, 0.4} with alphaScale 0.5 paints grey 0.5 at alpha 0.2.
void setSource(cairo_t* cr, const Color& c, double alphaScale = 1.0, bool opaque = false) {
    const auto& v = c.components;
    double r = 0, g = 0, b = 0, a = 1;
    if (v.size() >= 4) {
        r = v[0], g = v[1], b = v[2], a = v.back();
    } else if (v.size() >= 2) {
        r = g = b = v[0], a = v.back();
    } else if (v.size() == 1) {
        r = g = b = v[0];
    }
    cairo_set_source_rgba(cr, r, g, b, (opaque ? 1.0 : std::clamp(a, 0.0, 1.0)) * alphaScale);
}

// The negated comparisons also reject NaN. Fractional sides round up, so 10.2 × 3.0 becomes 11 ×
// 3. The pixel-count limit is left to RasterImage::create.
bool imageSize(Size size, std::uint64_t& w, std::uint64_t& h) {
    if (!(size.width > 0) || !(size.height > 0)) return false;
    const double cw = std::ceil(size.width), ch = std::ceil(size.height);
    if (cw > kMaxSide || ch > kMaxSide) return false;
    w = static_cast<std::uint64_t>(cw);
    h = static_cast<std::uint64_t>(ch);
    return true;
}

// y up, origin at the bottom-left corner of an image `height` pixels high.
void flipToYUp(cairo_t* cr, std::uint64_t height) {
    cairo_matrix_t m;
    // This replaces the current matrix rather than composing with it: user (x, y) lands on device
    // (x, height − y).
    cairo_matrix_init(&m, 1, 0, 0, -1, 0, static_cast<double>(height));
    cairo_set_matrix(cr, &m);
}

}  // namespace

// --- RasterImage ---

std::unique_ptr<RasterImage> RasterImage::create(Kind kind, std::uint64_t width,
                                                 std::uint64_t height) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    // Both sides are at most 32767 here, so the product cannot overflow before the 2^28 check.
    if (width * height > kMaxPixels) return nullptr;
    std::unique_ptr<RasterImage> img(new RasterImage);
    img->kind_ = kind;
    img->pixels_ = PixelBuffer::allocate(width, height, kind == Kind::Gray ? 8 : 32, true);
    if (img->pixels_.empty()) return nullptr;
    return img;
}

// Source pixels are R, G, B, A bytes that must already be premultiplied, as ARGB32 expects. For
// example, bytes 10, 20, 30, 255 pack to 0xFF0A141E.
std::unique_ptr<RasterImage> RasterImage::fromPremultipliedRGBA(const PixelView& pixels) {
    if (!pixels.data || pixels.rowBytes < pixels.width * 4) return nullptr;
    auto img = create(Kind::RGBA, pixels.width, pixels.height);
    if (!img) return nullptr;
    for (std::uint64_t y = 0; y < pixels.height; ++y) {
        const std::uint8_t* s = pixels.row(y);
        auto* d = img->pixels_.row<std::uint32_t>(y);
        for (std::uint64_t x = 0; x < pixels.width; ++x, s += 4)
            d[x] = std::uint32_t(s[3]) << 24 | std::uint32_t(s[0]) << 16 |
                   std::uint32_t(s[1]) << 8 | s[2];
    }
    return img;
}

// There is no bounds check, so x and y must lie inside the image. RGBA comes back still
// premultiplied.
std::array<std::uint8_t, 4> RasterImage::rgbaAt(std::uint64_t x, std::uint64_t y) const {
    if (kind_ == Kind::Gray) {
        const std::uint8_t g = pixels_.row(y)[x];
        return {g, g, g, 255};
    }
    const std::uint32_t p = pixels_.row<std::uint32_t>(y)[x];
    return {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24)};
}

std::uint8_t RasterImage::grayAt(std::uint64_t x, std::uint64_t y) const {
    if (kind_ == Kind::Gray) return pixels_.row(y)[x];
    const auto c = rgbaAt(x, y);
    // Luma weights are in thousandths, with +500 to round half up, and alpha is ignored. Pure red
    // (255, 0, 0) gives (76245 + 500) / 1000 = 76.
    return static_cast<std::uint8_t>((299 * c[0] + 587 * c[1] + 114 * c[2] + 500) / 1000);
}

// --- Shadow blur ---

bool blurCoverage(const PixelView& plane, double radius) {
    // Three box passes of radius b have variance b(b + 1); match a Gaussian of sigma = radius / 2.
    if (!(radius > 0) || !plane.data) return true;
    // This solves b(b + 1) = (radius / 2)². Radius 10 gives (√101 − 1) / 2 ≈ 4.52, so the box
    // radius is 5. Radii below about 1.73 round to 0 and leave the plane as it is.
    const double b = (std::sqrt(1.0 + radius * radius) - 1.0) / 2.0;
    const auto box = static_cast<std::uint32_t>(std::lround(std::min(b, 1e6)));
    if (box == 0) return true;
    // The scratch plane shares the plane's rowBytes so it passes boxBlur8's same-size check. The
    // passes alternate plane → tmp → plane → tmp, so the result ends in tmp and only width bytes
    // per row are copied back.
    PixelBuffer scratch =
        PixelBuffer::allocateWithRowBytes(plane.width, plane.height, plane.rowBytes);
    if (scratch.empty()) return false;
    const PixelView tmp = scratch.view();
    if (boxBlur8(plane, tmp, box) != ImageError::kNoError) return false;
    if (boxBlur8(tmp, plane, box) != ImageError::kNoError) return false;
    if (boxBlur8(plane, tmp, box) != ImageError::kNoError) return false;
    for (std::uint64_t y = 0; y < plane.height; ++y)
        std::copy_n(tmp.row(y), plane.width, plane.row(y));
    return true;
}

// --- Text images ---

std::unique_ptr<RasterImage> makeTextMask(Size size, const TextLayout& text, Point at) {
    std::uint64_t w = 0, h = 0;
    if (!imageSize(size, w, h)) return nullptr;
    auto mask = RasterImage::create(RasterImage::Kind::Gray, w, h);
    if (!mask) return nullptr;
    {
        // This inner scope destroys the context, then the surface (which flushes), before the mask
        // is returned.
        Surface s(*mask);
        Cairo c(s.s);
        if (!s.ok() || !c.ok()) return nullptr;
        cairo_set_source_rgba(c.cr, 0, 0, 0, 1);
        cairo_paint(c.cr);  // white everywhere
        flipToYUp(c.cr, h);
        // Black glyphs on a grey mask take the white away where they cover it.
        cairo_set_operator(c.cr, CAIRO_OPERATOR_DEST_OUT);
        // Under DEST_OUT only the source alpha counts, so the glyphs are forced opaque. A fully
        // covered pixel drops to 0, and a half-covered one to about 128.
        TextAttributes black;
        black.foregroundColor = Color::gray(0.0, 1.0);
        black.strokeColor = Color::gray(0.0, 1.0);
        text.drawCairo(c.cr, at, &black);
    }
    return mask;
}

std::unique_ptr<RasterImage> makeTextImage(Size size, const TextLayout& text, const Shadow* shadow,
                                           Point at) {
    std::uint64_t w = 0, h = 0;
    if (!imageSize(size, w, h)) return nullptr;
    auto image = RasterImage::create(RasterImage::Kind::RGBA, w, h);
    if (!image) return nullptr;
    // These are destroyed, flushing into the image, only as the function returns. Moving the
    // unique_ptr out does not move the image, so the rows stay valid.
    Surface s(*image);
    Cairo c(s.s);
    if (!s.ok() || !c.ok()) return nullptr;

    if (shadow && shadow->color.alpha() > 0) {
        auto mask = makeTextMask(size, text, at);
        auto coverage = RasterImage::create(RasterImage::Kind::Gray, w, h);
        auto blurred = RasterImage::create(RasterImage::Kind::Gray, w, h);
        if (!mask || !coverage || !blurred) return nullptr;
        for (std::uint64_t y = 0; y < h; ++y) {
            const std::uint8_t* m = mask->pixels().row(y);
            std::uint8_t* cv = coverage->pixels().row(y);
            std::uint8_t* bl = blurred->pixels().row(y);
            // Coverage is the inverse of the mask: 255 inside glyphs and 0 outside. Only the
            // blurred copy is then softened.
            for (std::uint64_t x = 0; x < w; ++x) cv[x] = bl[x] = std::uint8_t(255 - m[x]);
        }
        if (!blurCoverage(blurred->pixels().view(), shadow->blurRadius)) return nullptr;
        // These are declared after the three images, so they are destroyed first, as Surface
        // requires.
        Surface maskS(*mask), coverageS(*coverage), blurredS(*blurred);
        // A layer holding the text in the shadow colour and its shadow, kept only where the mask
        // is white, i.e. outside the glyphs. Device space here: y down.
        cairo_push_group(c.cr);
        setSource(c.cr, shadow->color);
        // The offset is given y up while device space runs y down, hence the negated height.
        cairo_mask_surface(c.cr, blurredS.s, shadow->offset.width, -shadow->offset.height);
        setSource(c.cr, shadow->color, 1.0, true);
        cairo_mask_surface(c.cr, coverageS.s, 0, 0);
        cairo_pop_group_to_source(c.cr);
        // The mask is 0 inside glyphs, so this removes the layer from under the text, which is
        // drawn after the flip.
        cairo_mask_surface(c.cr, maskS.s, 0, 0);
    }
    flipToYUp(c.cr, h);
    text.drawCairo(c.cr, at, nullptr);
    return image;
}

// --- Drawing into contexts ---

namespace {

// User space (y up) → image pixels (y down): the rectangle's top-left is pixel (0, 0).
cairo_pattern_t* imagePattern(cairo_surface_t* s, const RasterImage& image, Rect rect, bool tiled) {
    // Pattern space is image pixels: x_img = sx (x − minX) and y_img = sy (maxY − y). For a 200 ×
    // 100 image in the rect (10, 20)–(110, 70), sx = sy = 2, so user (10, 70) maps to pixel (0, 0)
    // and (110, 20) to (200, 100).
    const double iw = static_cast<double>(image.width()), ih = static_cast<double>(image.height());
    const double sx = iw / rect.width(), sy = ih / rect.height();
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(s);
    cairo_matrix_t m;
    cairo_matrix_init(&m, sx, 0, 0, -sy, -rect.minX() * sx, rect.maxY() * sy);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    return pattern;
}

// Tiles cover every pixel of the context, so they are painted in bands of rows on all
// processors, each band through its own cairo context on the same pixels.
bool paintTilesInBands(cairo_t* cr, const RasterImage& image, Rect rect, double alpha) {
    cairo_surface_t* target = cairo_get_target(cr);
    // A false return sends the caller to the single-context path. Only image targets drawn with
    // OVER and at least 512 rows high are banded.
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    // The target is flushed before its bytes are touched directly; mark_dirty afterwards tells
    // cairo they changed.
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const cairo_format_t format = cairo_image_surface_get_format(target);
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    if (!data || height < 512) return false;
    cairo_matrix_t userToDevice;
    cairo_get_matrix(cr, &userToDevice);
    const RangeSplit bands{.grain = 128, .workPerItem = static_cast<std::uint64_t>(width)};
    const auto rows = static_cast<std::uint64_t>(height);
    concurrentRanges(rows, bands, [&](std::uint64_t b, std::uint64_t e) {
        const int y0 = static_cast<int>(b);
        const int h = static_cast<int>(e - b);
        // Each band is a surface over rows b..e of the target with the same stride, so bands write
        // disjoint rows.
        cairo_surface_t* band = cairo_image_surface_create_for_data(
            data + static_cast<std::ptrdiff_t>(y0) * stride, format, width, h, stride);
        // Each band wraps the image and builds its context afresh, so no cairo object is shared
        // between threads.
        Surface source(image);
        cairo_t* c = cairo_create(band);
        cairo_matrix_t m = userToDevice;
        // Device rows shift by the band's first row. In a band starting at row 128, device row 130
        // becomes band row 2.
        m.y0 -= y0;
        cairo_set_matrix(c, &m);
        cairo_pattern_t* pattern = imagePattern(source.s, image, rect, true);
        cairo_set_source(c, pattern);
        cairo_paint_with_alpha(c, alpha);
        cairo_pattern_destroy(pattern);
        cairo_destroy(c);
        cairo_surface_flush(band);
        cairo_surface_destroy(band);
    });
    cairo_surface_mark_dirty(target);
    return true;
}

}  // namespace

void drawRasterImage(DrawingContext& context, const RasterImage& image, Rect rect, double alpha,
                     bool tiled) {
    // Alpha of zero, below zero or NaN draws nothing, and alpha above 1 is taken as 1.
    if (rect.isEmpty() || !(alpha > 0)) return;
    auto* cr = static_cast<cairo_t*>(context.cairo());
    alpha = std::min(alpha, 1.0);
    if (tiled && paintTilesInBands(cr, image, rect, alpha)) return;
    Surface s(image);
    if (!s.ok()) return;
    cairo_pattern_t* pattern = imagePattern(s.s, image, rect, tiled);
    cairo_save(cr);
    // Only a single image is clipped to its rectangle; the tiled pattern covers everything.
    // save/restore returns the caller's source and clip.
    if (!tiled) {
        cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
        cairo_clip(cr);
    }
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

void drawRectangle(DrawingContext& context, Rect rect, double rx, double ry, const Color& fill,
                   const Color* stroke, double lineWidth, double alpha) {
    if (!(alpha > 0)) return;
    auto* cr = static_cast<cairo_t*>(context.cairo());
    cairo_save(cr);
    cairo_new_path(cr);
    const double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    if (rx > 0 && ry > 0) {
        constexpr double pi = std::numbers::pi;
        // Each corner is a unit-circle arc drawn under an (rx, ry) scale, which makes it
        // elliptical. Restoring drops the scale so the stroke width is not distorted, while the
        // path keeps its shape.
        auto corner = [&](double cx, double cy, double a0, double a1) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, a0, a1);
            cairo_restore(cr);
        };
        // The corners go in increasing angle. cairo_arc draws a line from the previous point to
        // each arc, forming the sides, and close_path adds the last side.
        corner(x1 - rx, y0 + ry, -pi / 2, 0);
        corner(x1 - rx, y1 - ry, 0, pi / 2);
        corner(x0 + rx, y1 - ry, pi / 2, pi);
        corner(x0 + rx, y0 + ry, pi, 3 * pi / 2);
        cairo_close_path(cr);
    } else {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    }
    setSource(cr, fill, std::min(alpha, 1.0));
    // The path is preserved so the stroke follows the same outline, at the same alpha scale.
    cairo_fill_preserve(cr);
    if (stroke && lineWidth > 0) {
        setSource(cr, *stroke, std::min(alpha, 1.0));
        cairo_set_line_width(cr, lineWidth);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

}  // namespace lvp
