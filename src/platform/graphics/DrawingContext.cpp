// Cairo drawing contexts over pixel buffers: in place for 8-bit premultiplied RGBA, through a
// composited 8-bit layer for every other layout.
#include "platform/graphics/DrawingContext.hpp"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/PixelCodec.hpp"
#include "platform/graphics/PixelConversion.hpp"

namespace lvp {

namespace {

// Reads the opaque handle kept in cr_ back as cairo's own context type.
cairo_t* C(void* p) {
    return static_cast<cairo_t*>(p);
}

// R and B trade places: our RGBA bytes ↔ cairo's native-endian ARGB words on little-endian hosts.
void swapRedBlue(const PixelView& v) {
    // Splits the rows into ranges for concurrent work, with the row width as the cost of each row.
    // Each call gets the half-open rows [y0, y1) and swaps bytes 0 and 2 of every 4-byte pixel in
    // them.
    concurrentRanges(v.height, {.workPerItem = v.width}, [&](std::uint64_t y0, std::uint64_t y1) {
        for (std::uint64_t y = y0; y < y1; ++y) {
            std::uint8_t* p = v.row(y);
            for (std::uint64_t x = 0; x < v.width; ++x, p += 4) std::swap(p[0], p[2]);
        }
    });
}

// Cairo image surfaces take at most 32767 pixels per side, so larger buffers are refused before
// any surface is made.
constexpr std::uint64_t kCairoMaxSide = 32767;

}  // namespace

std::unique_ptr<DrawingContext> DrawingContext::create(const PixelView& pixels,
                                                       const ImageFormat& format) {
    // A null buffer or an empty side gives no context.
    if (!pixels.data || pixels.width == 0 || pixels.height == 0) return nullptr;
    if (pixels.width > kCairoMaxSide || pixels.height > kCairoMaxSide) return nullptr;
    detail::Layout layout;
    if (!detail::parseLayout(format, layout)) return nullptr;
    // Only RGB and monochrome layouts can be composited back in flush, so other colour models are
    // refused.
    if (layout.model != ColorModel::RGB && layout.model != ColorModel::Monochrome) return nullptr;
    if (pixels.rowBytes < layout.minRowBytes(pixels.width)) return nullptr;

    std::unique_ptr<DrawingContext> ctx(new DrawingContext);
    ctx->pixels_ = pixels;
    ctx->format_ = format;
    ctx->width_ = pixels.width;
    ctx->height_ = pixels.height;
    // These casts fit in int because both sides were checked against kCairoMaxSide above.
    const auto w = static_cast<int>(pixels.width), h = static_cast<int>(pixels.height);
    std::uint32_t ai = BitmapInfo::alphaInfo(format.bitmapInfo);
    const bool little = std::endian::native == std::endian::little;
    // Cairo draws straight into the caller's bytes only when each pixel is one 32-bit word whose
    // bytes, after the R/B swap, match cairo's native ARGB32 or RGB24 order. The row stride must
    // be word-aligned and fit cairo's int.
    ctx->direct_ = little && format.bitsPerComponent == 8 && format.bitsPerPixel == 32 &&
                   layout.model == ColorModel::RGB && !layout.reversed8 &&
                   (ai == BitmapInfo::kAlphaPremultipliedLast ||
                    ai == BitmapInfo::kAlphaNoneSkipLast || ai == BitmapInfo::kAlphaLast) &&
                   pixels.rowBytes % 4 == 0 && pixels.rowBytes <= 0x7fffffff;
    cairo_surface_t* surface = nullptr;
    if (ctx->direct_) {
        // Straight alpha is premultiplied on the way to cairo's order, one pass each way, and
        // only where the drawing will be once the caller says (limitTo).
        if (ai == BitmapInfo::kAlphaLast) {
            // Nothing is converted yet: the first limitTo or cairo() call premultiplies just the
            // region that will be drawn, and the destructor undoes only that region.
            ctx->pending_ = true;
            ctx->restore_ = Restore::kUnpremultiply;
        } else {
            // Already premultiplied or alpha-less pixels need only the channel swap, and it is
            // applied to the whole buffer now and undone by the destructor.
            swapRedBlue(pixels);
            ctx->restore_ = Restore::kSwap;
        }
        // Once readied, straight alpha is premultiplied, so cairo sees it as ARGB32. A skipped
        // alpha byte becomes RGB24, which ignores that byte.
        ai = ai == BitmapInfo::kAlphaLast ? BitmapInfo::kAlphaPremultipliedLast : ai;
        surface = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(pixels.data),
            ai == BitmapInfo::kAlphaNoneSkipLast ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h,
            static_cast<int>(pixels.rowBytes));
    } else {
        // Every other layout draws into a separate ARGB32 layer, and flush treats a zero word
        // there as a pixel nothing was drawn on.
        ctx->layer_ = PixelBuffer::allocate(pixels.width, pixels.height, 32, true);
        if (ctx->layer_.empty()) return nullptr;
        surface = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(ctx->layer_.data()), CAIRO_FORMAT_ARGB32, w, h,
            static_cast<int>(ctx->layer_.rowBytes()));
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;  // the destructor swaps the components back
    }
    ctx->surface_ = surface;
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    ctx->cr_ = cr;
    // y up, origin at the bottom-left corner.
    cairo_matrix_t m;
    // Cairo's device space has y down. This matrix maps user (x, y) to device (x, h − y), so user
    // space has y up with the origin at the bottom-left.
    cairo_matrix_init(&m, 1, 0, 0, -1, 0, static_cast<double>(h));
    cairo_set_matrix(cr, &m);
    return ctx;
}

DrawingContext::~DrawingContext() {
    // Flushing first composites any layer drawing into the caller's pixels while the cairo objects
    // still exist.
    if (cr_) flush();
    if (cr_) cairo_destroy(C(cr_));
    if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
    // Runs last, after cairo has released the surface, so the caller gets its own byte order and
    // alpha form back.
    restorePixels();
}

void DrawingContext::restorePixels() {
    if (restore_ == Restore::kSwap) swapRedBlue(pixels_);
    // Only the readied region was premultiplied, so only that region is turned back.
    if (restore_ == Restore::kUnpremultiply && ready_.width > 0 && ready_.height > 0) {
        const PixelView part = partOf(ready_);
        unpremultiplyBGRA8888ToRGBA(part, part);
    }
    restore_ = Restore::kNothing;
}

// Clears pending_ even for an empty region, so the whole buffer is not converted later by cairo().
void DrawingContext::ready(const Region& region) const {
    pending_ = false;
    ready_ = region;
    if (region.width == 0 || region.height == 0) return;
    const PixelView part = partOf(region);
    premultiplyRGBA8888ToBGRA(part, part);
}

PixelView DrawingContext::partOf(const Region& region) const {
    // A view of the region alone: it starts at row region.y and 4·region.x bytes into it, and uses
    // the parent buffer's stride.
    return {pixels_.row(region.y) + 4 * region.x, region.height, region.width, pixels_.rowBytes};
}

void* DrawingContext::cairo() const {
    // A caller that takes the raw context without calling limitTo first gets the entire picture
    // readied.
    if (pending_) ready({0, 0, width_, height_});
    return cr_;
}

void DrawingContext::limitTo(const Rect& rect) {
    if (!cr_) return;
    // The rectangle's bounds in pixels (rows from the top), widened by two pixels for the
    // partly covered edge and a filter's reach, within the picture.
    const Rect r = transform().apply(rect);
    const double W = static_cast<double>(width_), H = static_cast<double>(height_);
    const double x0 = std::clamp(std::floor(r.minX()) - 2, 0.0, W);
    const double x1 = std::clamp(std::ceil(r.maxX()) + 2, 0.0, W);
    const double y0 = std::clamp(std::floor(H - r.maxY()) - 2, 0.0, H);
    const double y1 = std::clamp(std::ceil(H - r.minY()) + 2, 0.0, H);
    if (!(x1 > x0) || !(y1 > y0)) return;  // NaN or nothing: keep drawing unlimited
    const Region region{static_cast<std::uint64_t>(x0), static_cast<std::uint64_t>(y0),
                        static_cast<std::uint64_t>(x1 - x0), static_cast<std::uint64_t>(y1 - y0)};
    // Only the first limitTo readies pixels, because pending_ is false after it. Later calls can
    // only shrink the limit.
    if (pending_) ready(region);
    if (limit_) {
        // Within both: the part readied first bounds everything drawn later.
        const std::uint64_t left = std::max(limit_->x, region.x),
                            top = std::max(limit_->y, region.y);
        const std::uint64_t right = std::min(limit_->x + limit_->width, region.x + region.width);
        const std::uint64_t bottom = std::min(limit_->y + limit_->height, region.y + region.height);
        limit_ =
            Region{left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
    } else {
        limit_ = region;
    }
    clipToLimit();
}

// limit_ is in device pixels (rows from the top). The identity matrix is set so the rectangle is
// taken in those units, then the user matrix is put back. cairo_clip intersects with any clip
// already in force.
void DrawingContext::clipToLimit() {
    if (!limit_) return;
    cairo_t* cr = C(cr_);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, static_cast<double>(limit_->x), static_cast<double>(limit_->y),
                    static_cast<double>(limit_->width), static_cast<double>(limit_->height));
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
}

AffineTransform DrawingContext::transform() const {
    cairo_matrix_t m;
    cairo_get_matrix(C(cr_), &m);
    AffineTransform device{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    // Composes cairo's user-to-device matrix with the flip (x, y) → (x, H − y), which gives user
    // space to y-up drawing space. For the matrix set in create, d = (−1)(−1) = 1 and ty = −h + h
    // = 0, which is the identity.
    return AffineTransform::concat(device, {1, 0, 0, -1, 0, static_cast<double>(height_)});
}

void DrawingContext::setTransform(const AffineTransform& t) {
    // The flip is its own inverse, so composing t with it turns a y-up drawing-space transform
    // into cairo's device matrix.
    AffineTransform d = AffineTransform::concat(t, {1, 0, 0, -1, 0, static_cast<double>(height_)});
    cairo_matrix_t m;
    cairo_matrix_init(&m, d.a, d.b, d.c, d.d, d.tx, d.ty);
    cairo_set_matrix(C(cr_), &m);
}

void DrawingContext::concat(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // Cairo applies the new matrix before the current one, which is the order the header uses for
    // transforms.
    cairo_transform(C(cr_), &m);
}

void DrawingContext::translate(double dx, double dy) {
    cairo_translate(C(cr_), dx, dy);
}
void DrawingContext::scale(double sx, double sy) {
    cairo_scale(C(cr_), sx, sy);
}
void DrawingContext::rotate(double angle) {
    cairo_rotate(C(cr_), angle);
}
void DrawingContext::saveState() {
    cairo_save(C(cr_));
}
void DrawingContext::restoreState() {
    cairo_restore(C(cr_));
    // Restoring drops the clip, but pixels outside the limit were never readied for cairo.
    clipToLimit();
}

void DrawingContext::flush() {
    cairo_surface_flush(static_cast<cairo_surface_t*>(surface_));
    // In direct mode cairo already wrote into the caller's pixels, so only the surface flush above
    // is needed.
    if (direct_ || layer_.empty()) return;
    detail::Layout l;
    if (!detail::parseLayout(format_, l)) return;
    const int nc = l.colorComps;
    std::vector<float> comps(width_ * static_cast<std::uint64_t>(nc)), alpha(width_);
    for (std::uint64_t y = 0; y < height_; ++y) {
        auto* layer = layer_.row<std::uint32_t>(y);
        bool any = false;
        // Rows where the layer is all zero are left untouched, so their pixels are never unpacked
        // or repacked.
        for (std::uint64_t x = 0; x < width_ && !any; ++x) any = layer[x] != 0;
        if (!any) continue;
        std::uint8_t* row = pixels_.row(y);
        detail::unpackRow(l, row, width_, comps.data(), alpha.data());
        for (std::uint64_t x = 0; x < width_; ++x) {
            const std::uint32_t p = layer[x];
            if (p == 0) continue;
            const float la = float(p >> 24) / 255.0f;
            const float lr = float((p >> 16) & 0xff) / 255.0f;
            const float lg = float((p >> 8) & 0xff) / 255.0f;
            const float lb = float(p & 0xff) / 255.0f;
            // A layout without alpha counts the destination as opaque.
            const float da = l.alphaUsed ? alpha[x] : 1.0f;
            // Porter-Duff "over" alpha. Example: la = 0.5 over an opaque pixel gives oa = 0.5 +
            // 1·0.5 = 1.
            const float oa = la + da * (1.0f - la);
            float* c = &comps[x * nc];
            auto over = [&](float layerPremul, float dst) {
                // The layer is premultiplied and dst is straight. The sum is premultiplied, and
                // dividing by oa makes it straight again. Example: red at half alpha (lr = 0.5)
                // over black gives 0.5.
                float v = layerPremul + dst * da * (1.0f - la);
                return oa > 0.0f ? v / oa : 0.0f;
            };
            if (nc == 1) {
                // Grey takes luma weights of the premultiplied channels. The sum is linear, so it
                // stays premultiplied.
                c[0] = over(0.299f * lr + 0.587f * lg + 0.114f * lb, c[0]);
            } else {
                c[0] = over(lr, c[0]);
                c[1] = over(lg, c[1]);
                c[2] = over(lb, c[2]);
            }
            alpha[x] = oa;
            // Clearing the layer keeps a later flush from compositing the same drawing twice.
            layer[x] = 0;
        }
        detail::packRow(l, comps.data(), alpha.data(), width_, row);
    }
    // The layer's bytes were changed outside cairo, so cairo is told to drop anything it cached
    // from them.
    cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(surface_));
}

}  // namespace lvp
