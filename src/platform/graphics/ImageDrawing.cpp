// Drawing any decoded layout through an affine transform into RGBA buffers: colour matching,
// exact pixel moves, separable Lanczos resampling and bilinear sampling.
#include "platform/graphics/ImageDrawing.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/color/ColorTransform.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/PixelCodec.hpp"

namespace lvp {

namespace {

using detail::Layout;

// Two spaces match when they are the same reference or both carry ICC profiles with identical
// bytes; distinct spaces without profiles never match, even if they describe the same colours.
bool sameProfile(const ColorSpaceRef& a, const ColorSpaceRef& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->hasICCProfile() && b->hasICCProfile()) return a->iccData() == b->iccData();
    return false;
}

// Whether colours of `src` (components of model `model`) need matching into the RGB `dst` space.
// Device and unknown RGB/grey spaces are taken as the target's own, as drawing layers do.
bool needsTransform(const ColorSpaceRef& src, ColorModel model, const ColorSpaceRef& dst) {
    // CMYK and Lab components can never be shown as RGB without a transform, so they always need
    // one.
    if (model == ColorModel::CMYK || model == ColorModel::Lab) return true;
    // A source without a profile is taken as already being in the target's space.
    if (!src || !src->hasICCProfile()) return false;
    if (model == ColorModel::RGB && (!dst || !dst->hasICCProfile())) return false;
    return !sameProfile(src, dst);
}

// The target's pixel layout as parseTarget derives it; RowConverter, packPremultiplied and
// placeBlock read it when they write pixels.
struct Target {
    Layout layout;
    int depth = 8;            // 8, 16, 32
    std::uint32_t alpha = 0;  // 1, 3 or 5
    std::size_t bytesPerPixel = 4;
    bool plainRGBA8 = false;  // 8-bit R, G, B, A in memory order
};

// One source row → one target row, in the target's depth and alpha representation.
class RowConverter {
  public:
    // Must run before any conversion; it keeps pointers to `src` and `dst`, so both must outlive
    // every later call on this converter.
    ImageError prepare(const Layout& src, const Target& dst, const ColorSpaceRef& dstSpace,
                       RenderingIntent intent) {
        src_ = &src;
        dst_ = &dst;
        transformNeeded_ = needsTransform(src.outSpace, src.outModel, dstSpace);
        // Plain 8-bit grey or RGB, with no decode array, no premultiplication and no palette, can
        // be read byte by byte by toRGBA8 instead of being unpacked to floats.
        byteSource_ = src.bpc == 8 && src.decode.empty() && !src.premultiplied &&
                      (src.outModel == ColorModel::RGB || src.outModel == ColorModel::Monochrome) &&
                      src.model != ColorModel::Indexed;
        // The fastest path copies bytes straight into 8-bit RGBA targets in memory order.
        fastU8_ = byteSource_ && dst.plainRGBA8;
        hostFloatTarget_ =
            dst.depth == 32 && dst.layout.bigEndian == (std::endian::native == std::endian::big);
        // Lookup table for byte to unit float: 0 maps to 0, 255 to 1, 51 to 0.2.
        for (int i = 0; i < 256; ++i) toUnit_[i] = static_cast<float>(i) / 255.0f;
        if (!transformNeeded_) return ImageError::kNoError;
        // An unprofiled target is matched as sRGB.
        ColorSpaceRef out = dstSpace ? dstSpace : ColorSpace::sRGB();
        transform_ = ColorTransform::between(src.outSpace, out, intent, false);
        if (transform_) return ImageError::kNoError;
        // Without profiles grey and RGB still draw (uncorrected); CMYK and Lab cannot.
        transformNeeded_ = false;
        // When no transform can be built, grey and RGB fall back to drawing uncorrected, but CMYK
        // and Lab are rejected.
        return src.outModel == ColorModel::CMYK || src.outModel == ColorModel::Lab
                   ? ImageError::kInvalidImageFormat
                   : ImageError::kNoError;
    }

    // Working buffers, one set per thread. Resizing them for each row reuses their storage, so
    // converting a row allocates nothing once the buffers are large enough.
    struct Scratch {
        std::vector<float> comps, alpha, rgb;
        std::vector<std::uint8_t> bytesIn, bytesOut, rgba;
    };

    // Converts to the target layout (finalised alpha representation).
    void toTarget(const std::uint8_t* row, std::uint64_t n, std::uint8_t* out, Scratch& s) const {
        // Byte path: copy into 8-bit RGBA, then premultiply or flatten alpha in place for the
        // target.
        if (fastU8_) {
            toRGBA8(row, n, out, s);
            finaliseRGBA8(out, n);
            return;
        }
        if (byteSource_ && hostFloatTarget_) {  // 8-bit photos into the float editing layout
            s.rgba.resize(n * 4);
            toRGBA8(row, n, s.rgba.data(), s);
            // Premultiplies unless the target keeps straight alpha; a skip-last target gets the
            // premultiplied colour with alpha forced to 1, which is the pixel over black.
            widen(s.rgba.data(), n, reinterpret_cast<float*>(out),
                  dst_->alpha != BitmapInfo::kAlphaLast,
                  dst_->alpha == BitmapInfo::kAlphaNoneSkipLast);
            return;
        }
        // General path: unpack to float RGB and alpha, then let packRow write the target's depth
        // and byte order.
        toFloat(row, n, s);
        // A target without alpha stores the colour over black, so colour is scaled by alpha before
        // the alpha is dropped.
        if (dst_->alpha == BitmapInfo::kAlphaNoneSkipLast && src_->alphaUsed) {
            for (std::uint64_t x = 0; x < n; ++x)
                for (int c = 0; c < 3; ++c) s.rgb[x * 3 + c] *= s.alpha[x];
        }
        detail::packRow(dst_->layout, s.rgb.data(), s.alpha.data(), n, out);
    }

    // Converts to premultiplied float RGBA (4 floats a pixel).
    void toPremultipliedFloat(const std::uint8_t* row, std::uint64_t n, float* out,
                              Scratch& s) const {
        // 8-bit grey or RGB sources reuse the byte path and widen with premultiplication.
        if (byteSource_) {
            s.rgba.resize(n * 4);
            toRGBA8(row, n, s.rgba.data(), s);
            widen(s.rgba.data(), n, out, true, false);
            return;
        }
        toFloat(row, n, s);
        for (std::uint64_t x = 0; x < n; ++x) {
            // Alpha is clamped to [0, 1] before it scales the colour, so out-of-range decoded
            // alpha cannot scale colour above its own value.
            float a = std::clamp(s.alpha[x], 0.0f, 1.0f);
            out[4 * x] = s.rgb[3 * x] * a;
            out[4 * x + 1] = s.rgb[3 * x + 1] * a;
            out[4 * x + 2] = s.rgb[3 * x + 2] * a;
            out[4 * x + 3] = a;
        }
    }

    bool sourceHasAlpha() const { return src_->alphaUsed; }

  private:
    // Straight 8-bit RGBA → float RGBA, premultiplied when asked, opaque when `opaque`.
    void widen(const std::uint8_t* in, std::uint64_t n, float* out, bool premultiply,
               bool opaque) const {
        // A source without alpha is opaque, so multiplying by its alpha would only cost time.
        if (!src_->alphaUsed) premultiply = false;
        for (std::uint64_t x = 0; x < n; ++x, in += 4, out += 4) {
            const float a = toUnit_[in[3]];
            const float k = premultiply ? a : 1.0f;
            out[0] = toUnit_[in[0]] * k;
            out[1] = toUnit_[in[1]] * k;
            out[2] = toUnit_[in[2]] * k;
            out[3] = opaque ? 1.0f : a;
        }
    }

    // Unpacks one row to floats and yields 3 RGB floats per pixel in s.rgb and one alpha per pixel
    // in s.alpha.
    void toFloat(const std::uint8_t* row, std::uint64_t n, Scratch& s) const {
        const int oc = src_->outComps;
        s.comps.resize(n * oc);
        s.alpha.resize(n);
        s.rgb.resize(n * 3);
        detail::unpackRow(*src_, row, n, s.comps.data(), s.alpha.data());
        if (transformNeeded_) {
            // Float components in (4 bytes each, outComps per pixel), 3 floats out (12 bytes), at
            // 32-bit depth.
            convertRow(s.comps.data(), oc * 4, s.rgb.data(), 12, n, 32);
        } else if (oc == 1) {
            // Grey spreads to R, G and B alike.
            for (std::uint64_t x = 0; x < n; ++x)
                s.rgb[3 * x] = s.rgb[3 * x + 1] = s.rgb[3 * x + 2] = s.comps[x];
        } else {
            // With no transform and more than one component the first three floats per pixel are
            // already RGB.
            std::memcpy(s.rgb.data(), s.comps.data(), n * 3 * sizeof(float));
        }
    }

    // Reads 8-bit samples into R, G, B, A bytes. idx maps a sample number to its byte position,
    // counting from the end when reversed8 is set; ai is -1 when the source has no alpha, and
    // alpha is then written as 255.
    void toRGBA8(const std::uint8_t* row, std::uint64_t n, std::uint8_t* out, Scratch& s) const {
        const Layout& l = *src_;
        const int ns = l.samples;
        auto idx = [&](int sample) { return l.reversed8 ? ns - 1 - sample : sample; };
        const int ai = l.alphaUsed ? idx(l.alphaSlot) : -1;
        // Colour samples are gathered into a packed array (alpha left out) so the transform sees
        // nc bytes per pixel, and alpha is copied across untouched.
        if (transformNeeded_) {
            const int nc = l.colorComps;
            s.bytesIn.resize(n * nc);
            s.bytesOut.resize(n * 3);
            for (std::uint64_t x = 0; x < n; ++x)
                for (int c = 0; c < nc; ++c)
                    s.bytesIn[x * nc + c] = row[x * ns + idx(l.firstColor + c)];
            convertRow(s.bytesIn.data(), nc, s.bytesOut.data(), 3, n, 8);
            for (std::uint64_t x = 0; x < n; ++x) {
                out[4 * x] = s.bytesOut[3 * x];
                out[4 * x + 1] = s.bytesOut[3 * x + 1];
                out[4 * x + 2] = s.bytesOut[3 * x + 2];
                out[4 * x + 3] = ai >= 0 ? row[x * ns + ai] : 255;
            }
            return;
        }
        // Packed 3-byte RGB: copy colour and make each pixel opaque.
        if (l.colorComps == 3 && ns == 3) {
            for (std::uint64_t x = 0; x < n; ++x) {
                out[4 * x] = row[3 * x];
                out[4 * x + 1] = row[3 * x + 1];
                out[4 * x + 2] = row[3 * x + 2];
                out[4 * x + 3] = 255;
            }
            return;
        }
        // Four samples with colour first and not reversed already match R, G, B, A, so one memcpy
        // moves the row; the fourth byte becomes 255 when it is not alpha.
        if (l.colorComps == 3 && ns == 4 && !l.reversed8 && l.firstColor == 0) {
            std::memcpy(out, row, n * 4);
            if (!l.alphaUsed)
                for (std::uint64_t x = 0; x < n; ++x) out[4 * x + 3] = 255;
            return;
        }
        if (l.colorComps == 1) {
            const int gi = idx(l.firstColor);
            for (std::uint64_t x = 0; x < n; ++x) {
                std::uint8_t g = row[x * ns + gi];
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = g;
                out[4 * x + 3] = ai >= 0 ? row[x * ns + ai] : 255;
            }
            return;
        }
        // Any other order: pick each component by its position.
        const int r = idx(l.firstColor), g = idx(l.firstColor + 1), b = idx(l.firstColor + 2);
        for (std::uint64_t x = 0; x < n; ++x) {
            const std::uint8_t* p = row + x * ns;
            out[4 * x] = p[r];
            out[4 * x + 1] = p[g];
            out[4 * x + 2] = p[b];
            out[4 * x + 3] = ai >= 0 ? p[ai] : 255;
        }
    }

    // Straight 8-bit RGBA into the target's alpha representation. Straight targets and opaque
    // sources need nothing.
    void finaliseRGBA8(std::uint8_t* p, std::uint64_t n) const {
        if (!src_->alphaUsed || dst_->alpha == BitmapInfo::kAlphaLast) return;
        const bool skip = dst_->alpha == BitmapInfo::kAlphaNoneSkipLast;
        for (std::uint64_t x = 0; x < n; ++x, p += 4) {
            unsigned a = p[3];
            if (a != 255) {
                for (int c = 0; c < 3; ++c) {
                    // Rounded division by 255: for colour 255 and alpha 128, t = 32768, t + (t >>
                    // 8) = 32896, and 32896 >> 8 = 128.
                    unsigned t = p[c] * a + 128;
                    p[c] = static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
                }
            }
            // Skip-last targets keep the premultiplied colour, which is the pixel over black, and
            // store an opaque alpha.
            if (skip) p[3] = 255;
        }
    }

    // One row of packed colour samples (no alpha) through the colour transform.
    void convertRow(void* in, std::uint64_t inPixelBytes, void* out, std::uint64_t outPixelBytes,
                    std::uint64_t n, std::uint32_t depth) const {
        // The row is wrapped as a one-row picture of n pixels so the transform converts it in one
        // call; 32-bit depth marks the samples as floats.
        PixelView src{in, 1, n, n * inPixelBytes};
        PixelView dst{out, 1, n, n * outPixelBytes};
        PixelLayout layout{depth, depth == 32 ? BitmapInfo::kFloatComponents : 0};
        transform_->convert(src, layout, dst, layout);
    }

    const Layout* src_ = nullptr;
    const Target* dst_ = nullptr;
    bool transformNeeded_ = false;
    bool fastU8_ = false;
    bool byteSource_ = false;       // 8-bit grey/RGB that toRGBA8 reads
    bool hostFloatTarget_ = false;  // float RGBA in host byte order
    float toUnit_[256];
    ColorTransformRef transform_;
};

// Packs premultiplied float RGBA into the target's representation.
void packPremultiplied(const Target& t, float* rgba, std::uint64_t n, std::uint8_t* out,
                       std::vector<float>& rgb, std::vector<float>& alpha) {
    rgb.resize(n * 3);
    alpha.resize(n);
    for (std::uint64_t x = 0; x < n; ++x) {
        float a = std::clamp(rgba[4 * x + 3], 0.0f, 1.0f);
        // Undoes premultiplication, except for skip-last targets, which keep the colour over
        // black, and for fully transparent pixels, which have no colour to recover.
        float k = (t.alpha == BitmapInfo::kAlphaNoneSkipLast || a <= 0.0f) ? 1.0f : 1.0f / a;
        // Negative components, such as resampling ringing, are raised to 0 before
        // unpremultiplying.
        for (int c = 0; c < 3; ++c) rgb[3 * x + c] = std::max(rgba[4 * x + c], 0.0f) * k;
        if (a <= 0.0f) rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = 0.0f;
        alpha[x] = a;
    }
    // All floats of the row are copied into rgb and alpha before packRow writes, so `out` may
    // share memory with `rgba`, as drawResampled relies on.
    detail::packRow(t.layout, rgb.data(), alpha.data(), n, out);
}

// Target index = (a·i + c·j + kx, b·i + d·j + ky) for a signed permutation (a, b, c, d).
struct PixelMove {
    // Each of a, b, c and d is -1, 0 or 1, with a and d zero together or b and c zero together; kx
    // and ky are the whole-pixel offsets.
    int a = 1, b = 0, c = 0, d = 1;
    std::int64_t kx = 0, ky = 0;
};

// Range of v with s·v + k in [0, n).
void clipAxis(int s, std::int64_t k, std::int64_t n, std::int64_t& lo, std::int64_t& hi) {
    // Positive s: v ranges over [-k, n - k). Negative s: k - v < n and k - v >= 0 give [k - n + 1,
    // k + 1). With s = -1, k = 9 and n = 10 that is [0, 10). lo and hi only ever narrow.
    std::int64_t l = s > 0 ? -k : k - n + 1;
    std::int64_t h = s > 0 ? n - k : k + 1;
    lo = std::max(lo, l);
    hi = std::min(hi, h);
}

// The orientation (in reorientPixels' terms) of a signed permutation.
struct Orientation {
    int quarterTurns = 0;
    bool mirrored = false;
};

Orientation orientationOf(const PixelMove& m) {
    // Without swapped axes: identity, a horizontal mirror, a half turn, or a half turn with a
    // mirror (a vertical flip).
    if (m.a != 0) {
        if (m.d > 0) return {0, m.a < 0};
        return {2, m.a > 0};
    }
    // Target x from source y (c), target y from source x (b).
    if (m.c > 0) return {1, m.b > 0};
    return {3, m.b < 0};
}

// Places the pixels [i0, i0 + iw) × [j0, j0 + jh) stored at `src` (already in the target's
// layout) through the move `m`, clipped to the target, with the geometry module's pixel mover.
void placeBlock(const std::uint8_t* src, std::uint64_t srcRowBytes, std::int64_t i0,
                std::int64_t j0, std::int64_t iw, std::int64_t jh, std::size_t bytesPerPixel,
                const PixelMove& m, const PixelView& dst) {
    // The block's source range is clipped so every placed pixel lands inside the target; xs and ys
    // are where the clipped range lands.
    std::int64_t ilo = i0, ihi = i0 + iw, jlo = j0, jhi = j0 + jh;
    const auto W = static_cast<std::int64_t>(dst.width), H = static_cast<std::int64_t>(dst.height);
    // Target range of s·v + k for v in [lo, hi).
    auto image = [](int s, std::int64_t k, std::int64_t lo, std::int64_t hi) {
        // For a negative sign the order of the range reverses: values lo to hi - 1 land on k - hi
        // + 1 to k - lo.
        return s > 0 ? std::pair{lo + k, hi + k} : std::pair{k - hi + 1, k - lo + 1};
    };
    std::pair<std::int64_t, std::int64_t> xs, ys;
    // Unswapped axes clip i against the target's width and j against its height; swapped axes clip
    // i against the height and j against the width.
    if (m.a != 0) {
        clipAxis(m.a, m.kx, W, ilo, ihi);
        clipAxis(m.d, m.ky, H, jlo, jhi);
        xs = image(m.a, m.kx, ilo, ihi);
        ys = image(m.d, m.ky, jlo, jhi);
    } else {
        clipAxis(m.b, m.ky, H, ilo, ihi);
        clipAxis(m.c, m.kx, W, jlo, jhi);
        xs = image(m.c, m.kx, jlo, jhi);
        ys = image(m.b, m.ky, ilo, ihi);
    }
    // The block lies wholly outside the target, so nothing is written.
    if (ilo >= ihi || jlo >= jhi) return;
    // The source view starts at the first surviving pixel within the block; the target view covers
    // exactly the block's clipped image.
    const PixelView from{const_cast<std::uint8_t*>(src) + (jlo - j0) * srcRowBytes +
                             (ilo - i0) * static_cast<std::int64_t>(bytesPerPixel),
                         static_cast<std::uint64_t>(jhi - jlo),
                         static_cast<std::uint64_t>(ihi - ilo), srcRowBytes};
    const PixelView to{dst.row<std::uint8_t>(static_cast<std::uint64_t>(ys.first)) +
                           xs.first * static_cast<std::int64_t>(bytesPerPixel),
                       static_cast<std::uint64_t>(ys.second - ys.first),
                       static_cast<std::uint64_t>(xs.second - xs.first), dst.rowBytes};
    const Orientation o = orientationOf(m);
    reorientPixels(from, to, o.quarterTurns, o.mirrored, bytesPerPixel);
}

// Ranges of rows of `width` pixels, several per thread (clipping and colour work make rows
// cost different amounts).
RangeSplit rowsOf(std::uint64_t width, std::uint64_t grain) {
    // Few rows per range would leave some threads idle when costs differ, so each thread gets four
    // ranges, weighted by the row width.
    return {.grain = grain, .rangesPerThread = 4, .workPerItem = width};
}

// Accepts only 4-component RGB targets of 8, 16 or float 32 bits per component, with alpha
// premultiplied last, straight last or skipped last.
ImageError parseTarget(const PixelView* target, const ImageFormat* format, Target& t) {
    if (!target || !format) return ImageError::kNullPointerArgument;
    if (!target->data) return ImageError::kInvalidParameter;
    if (target->rowBytes < 4 * target->width) return ImageError::kInvalidRowBytes;
    const std::uint32_t bpc = format->bitsPerComponent;
    if (bpc != 8 && bpc != 16 && bpc != 32) return ImageError::kInvalidImageFormat;
    if (format->bitsPerPixel != 4 * bpc) return ImageError::kInvalidImageFormat;
    if (!format->colorSpace || format->colorSpace->model() != ColorModel::RGB)
        return ImageError::kInvalidImageFormat;
    if (bpc == 32 && !BitmapInfo::isFloat(format->bitmapInfo))
        return ImageError::kInvalidImageFormat;
    const std::uint32_t ai = BitmapInfo::alphaInfo(format->bitmapInfo);
    if (ai != BitmapInfo::kAlphaPremultipliedLast && ai != BitmapInfo::kAlphaNoneSkipLast &&
        ai != BitmapInfo::kAlphaLast)
        return ImageError::kInvalidImageFormat;
    // The target's layout is parsed without the format's decode array, which applies to reading
    // source samples.
    ImageFormat f = *format;
    f.decode.clear();
    if (!detail::parseLayout(f, t.layout, true)) return ImageError::kInvalidImageFormat;
    t.depth = static_cast<int>(bpc);
    t.alpha = ai;
    // Four components of bpc bits are bpc / 2 bytes: 4 at 8 bits, 8 at 16 bits, 16 at 32 bits.
    t.bytesPerPixel = bpc / 2;
    t.plainRGBA8 = bpc == 8 && !t.layout.reversed8;
    // Rows must hold the pixels at this depth (the 4 × width check above is for 8-bit).
    if (target->rowBytes < t.bytesPerPixel * target->width) return ImageError::kInvalidRowBytes;
    return ImageError::kNoError;
}

// Pixel-space map (y down) of a transform between y-up spaces of heights h and H.
AffineTransform pixelMap(const AffineTransform& t, double h, double H) {
    // Pixel rows count down from the top; the y-up spaces have their origin at the bottom. The map
    // flips the source's rows, applies `t`, then flips into the target's rows.
    AffineTransform flipSrc{1, 0, 0, -1, 0, h};
    AffineTransform flipDst{1, 0, 0, -1, 0, H};
    return AffineTransform::concat(AffineTransform::concat(flipSrc, t), flipDst);
}

// Absolute tolerance test used to spot axis-aligned, unit-scale and whole-pixel transforms.
bool near(double v, double target, double eps = 1e-9) {
    return std::abs(v - target) <= eps;
}

// Unit-scale, whole-pixel moves: each strip of 64 source rows is converted into the target's
// layout and placed through the signed permutation, with no resampling.
ImageError drawExact(const PixelView& src, const Layout&, const RowConverter& conv, const Target& t,
                     const PixelMove& m, const PixelView& dst) {
    const std::uint64_t w = src.width, h = src.height;
    const std::uint64_t stripRows = 64;
    const std::uint64_t strips = (h + stripRows - 1) / stripRows;
    // Strip rows are rounded up to a multiple of 64 bytes: 100 pixels of 4 bytes, 400 bytes, take
    // 448.
    const std::uint64_t stripRowBytes = (w * t.bytesPerPixel + 63) / 64 * 64;
    bool ok = true;
    std::mutex okMutex;
    // Ranges may run at once without locking the target: the move is a permutation, so different
    // strips land on disjoint target pixels. Each range allocates its own strip and scratch.
    concurrentRanges(strips, rowsOf(w * stripRows, 1), [&](std::uint64_t b, std::uint64_t e) {
        PixelBuffer strip = PixelBuffer::allocateWithRowBytes(w, stripRows, stripRowBytes);
        // A failed allocation stops that range only; the error is reported after every range has
        // finished.
        if (strip.empty()) {
            std::lock_guard<std::mutex> lock(okMutex);
            ok = false;
            return;
        }
        RowConverter::Scratch scratch;
        for (std::uint64_t s = b; s < e; ++s) {
            std::uint64_t y0 = s * stripRows, y1 = std::min(h, y0 + stripRows);
            for (std::uint64_t y = y0; y < y1; ++y)
                conv.toTarget(src.row<std::uint8_t>(y), w, strip.row<std::uint8_t>(y - y0),
                              scratch);
            placeBlock(strip.row<std::uint8_t>(0), stripRowBytes, 0, static_cast<std::int64_t>(y0),
                       static_cast<std::int64_t>(w), static_cast<std::int64_t>(y1 - y0),
                       t.bytesPerPixel, m, dst);
        }
    });
    return ok ? ImageError::kNoError : ImageError::kMemoryAllocation;
}

ImageError drawResampled(const PixelView& src, const RowConverter& conv, const Target& t,
                         const PixelMove& m, double dx, double dy, double ux, double uy,
                         const PixelView& dst) {
    const auto w = static_cast<std::int64_t>(src.width), h = static_cast<std::int64_t>(src.height);
    // Intermediate pixels whose centres fall inside the scaled source, clipped to the target.
    std::int64_t ilo = static_cast<std::int64_t>(std::ceil(ux - 0.5));
    std::int64_t ihi = static_cast<std::int64_t>(std::ceil(dx * static_cast<double>(w) + ux - 0.5));
    std::int64_t jlo = static_cast<std::int64_t>(std::ceil(uy - 0.5));
    std::int64_t jhi = static_cast<std::int64_t>(std::ceil(dy * static_cast<double>(h) + uy - 0.5));
    const auto W = static_cast<std::int64_t>(dst.width), H = static_cast<std::int64_t>(dst.height);
    if (m.a != 0) {
        clipAxis(m.a, m.kx, W, ilo, ihi);
        clipAxis(m.d, m.ky, H, jlo, jhi);
    } else {
        clipAxis(m.b, m.ky, H, ilo, ihi);
        clipAxis(m.c, m.kx, W, jlo, jhi);
    }
    // The scaled source misses the target, so the draw succeeds with nothing written.
    if (ilo >= ihi || jlo >= jhi) return ImageError::kNoError;
    const std::int64_t iw = ihi - ilo, jh = jhi - jlo;

    // Premultiplied float RGBA from the geometry scaler, then packed in place into the target's
    // layout and placed through the move.
    PixelBuffer out =
        PixelBuffer::allocate(static_cast<std::uint64_t>(iw), static_cast<std::uint64_t>(jh), 128);
    if (out.empty()) return ImageError::kMemoryAllocation;
    ScaleImage source;
    source.width = src.width;
    source.height = src.height;
    source.type = SampleType::Float32;
    source.channels = 4;
    source.pixelStride = 4;
    // Source rows are read on demand as premultiplied float RGBA; the thread_local scratch keeps
    // calls made on different threads from sharing buffers.
    source.rowReader = [&](std::uint64_t y, float* pixels) {
        thread_local RowConverter::Scratch scratch;
        conv.toPremultipliedFloat(src.row<std::uint8_t>(y), src.width, pixels, scratch);
    };
    // The scaler fills only the window's intermediate pixels, starting at (ilo, jlo), which the
    // move then places.
    const ScaleWindow window{
        .scaleX = dx, .scaleY = dy, .offsetX = ux, .offsetY = uy, .x = ilo, .y = jlo};
    const ScaleImage scaled = ScaleImage::interleaved(out.view(), 4, SampleType::Float32);
    if (ImageError err = scaleLanczos3(source, scaled, window); err != ImageError::kNoError)
        return err;
    // Each range packs its own rows in place from 16-byte float pixels to the target's narrower or
    // equal size, then places them; ranges touch disjoint rows of `out` and disjoint target
    // pixels.
    concurrentRanges(static_cast<std::uint64_t>(jh), rowsOf(static_cast<std::uint64_t>(iw), 16),
                     [&](std::uint64_t b, std::uint64_t e) {
                         std::vector<float> rgb, alpha;
                         for (std::uint64_t j = b; j < e; ++j) {
                             packPremultiplied(t, out.row<float>(j), static_cast<std::uint64_t>(iw),
                                               out.row<std::uint8_t>(j), rgb, alpha);
                         }
                         placeBlock(out.row<std::uint8_t>(b), out.rowBytes(), ilo,
                                    jlo + static_cast<std::int64_t>(b), iw,
                                    static_cast<std::int64_t>(e - b), t.bytesPerPixel, m, dst);
                     });
    return ImageError::kNoError;
}

// Any other affine map: the whole source is premultiplied into floats once, and each target pixel
// is then sampled back through the inverse map.
ImageError drawGeneral(const PixelView& src, const RowConverter& conv, const Target& t,
                       const AffineTransform& map, const PixelView& dst) {
    const std::uint64_t w = src.width, h = src.height;
    PixelBuffer pre = PixelBuffer::allocate(w, h, 128);
    if (pre.empty()) return ImageError::kMemoryAllocation;
    concurrentRanges(h, rowsOf(w, 16), [&](std::uint64_t b, std::uint64_t e) {
        RowConverter::Scratch scratch;
        for (std::uint64_t y = b; y < e; ++y)
            conv.toPremultipliedFloat(src.row<std::uint8_t>(y), w, pre.row<float>(y), scratch);
    });
    const AffineTransform inv = map.inverted();
    const double det = std::abs(map.determinant());
    // Supersample when reducing so that every source pixel contributes.
    const int n = det < 1.0 ? std::min(4, static_cast<int>(std::ceil(1.0 / std::sqrt(det)))) : 1;
    const double fw = static_cast<double>(w), fh = static_cast<double>(h);
    concurrentRanges(dst.height, rowsOf(dst.width, 8), [&](std::uint64_t b, std::uint64_t e) {
        std::vector<float> px(4), rgb, alpha;
        for (std::uint64_t R = b; R < e; ++R) {
            std::uint8_t* drow = dst.row<std::uint8_t>(R);
            for (std::uint64_t X = 0; X < dst.width; ++X) {
                float acc[4] = {0, 0, 0, 0};
                int inside = 0;
                for (int sy = 0; sy < n; ++sy) {
                    for (int sx = 0; sx < n; ++sx) {
                        Point p = inv.apply(Point{static_cast<double>(X) + (sx + 0.5) / n,
                                                  static_cast<double>(R) + (sy + 0.5) / n});
                        // Samples outside the source add nothing but still count in the n × n
                        // average, so source edges fade as partial coverage.
                        if (p.x < 0 || p.y < 0 || p.x >= fw || p.y >= fh) continue;
                        ++inside;
                        // Bilinear taps are centred on pixel centres and clamped at the edges, so
                        // border pixels repeat rather than blend with nothing.
                        double fx = std::clamp(p.x - 0.5, 0.0, fw - 1),
                               fy = std::clamp(p.y - 0.5, 0.0, fh - 1);
                        auto x0 = static_cast<std::uint64_t>(fx),
                             y0 = static_cast<std::uint64_t>(fy);
                        std::uint64_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
                        float ax = static_cast<float>(fx - static_cast<double>(x0));
                        float ay = static_cast<float>(fy - static_cast<double>(y0));
                        const float* r0 = pre.row<float>(y0);
                        const float* r1 = pre.row<float>(y1);
                        for (int c = 0; c < 4; ++c) {
                            float top = r0[4 * x0 + c] * (1 - ax) + r0[4 * x1 + c] * ax;
                            float bot = r1[4 * x0 + c] * (1 - ax) + r1[4 * x1 + c] * ax;
                            acc[c] += top * (1 - ay) + bot * ay;
                        }
                    }
                }
                // Target pixels with no sample inside the source are left as they are; the others
                // are overwritten, not blended over.
                if (inside == 0) continue;
                for (int c = 0; c < 4; ++c) px[c] = acc[c] / static_cast<float>(n * n);
                packPremultiplied(t, px.data(), 1, drow + X * t.bytesPerPixel, rgb, alpha);
            }
        }
    });
    return ImageError::kNoError;
}

}  // namespace

// Uses the parsed layout when it can; otherwise the colour space's count; otherwise one component
// when a pixel holds at most two samples (grey, with or without alpha), else three. A zero
// bitsPerComponent also gives three.
std::size_t colorComponentCount(const ImageFormat& format) {
    Layout l;
    if (detail::parseLayout(format, l)) return static_cast<std::size_t>(l.colorComps);
    if (format.colorSpace) return format.colorSpace->numberOfComponents();
    return format.bitsPerComponent && format.bitsPerPixel / format.bitsPerComponent <= 2 ? 1 : 3;
}

bool isReadableSourceFormat(const ImageFormat& format) {
    Layout l;
    return detail::parseLayout(format, l);
}

// A format that cannot be parsed is reported as needing matching.
bool needsColorMatching(const ImageFormat& source, const ColorSpaceRef& targetSpace) {
    Layout layout;
    if (!detail::parseLayout(source, layout)) return true;
    return needsTransform(layout.outSpace, layout.outModel, targetSpace);
}

ImageError drawImage(const PixelView& source, const ImageFormat& sourceFormat,
                     const PixelView* target, const ImageFormat* targetFormat,
                     const AffineTransform* transform) {
    // Arguments are checked in order: target, source layout, source pixels, source row bytes. A
    // target with no pixels succeeds only after all of these pass.
    Target t;
    if (ImageError err = parseTarget(target, targetFormat, t); err != ImageError::kNoError)
        return err;
    Layout src;
    if (!detail::parseLayout(sourceFormat, src)) return ImageError::kInvalidImageFormat;
    if (!source.data || source.width == 0 || source.height == 0)
        return ImageError::kInvalidParameter;
    if (source.rowBytes < src.minRowBytes(source.width)) return ImageError::kInvalidRowBytes;
    if (target->width == 0 || target->height == 0) return ImageError::kNoError;

    RowConverter conv;
    if (ImageError err =
            conv.prepare(src, t, targetFormat->colorSpace, targetFormat->renderingIntent);
        err != ImageError::kNoError)
        return err;

    const double w = static_cast<double>(source.width), h = static_cast<double>(source.height);
    const double W = static_cast<double>(target->width), H = static_cast<double>(target->height);
    // Without a transform the source is stretched to fill the whole target.
    AffineTransform map =
        transform ? pixelMap(*transform, h, H) : AffineTransform::scaling(W / w, H / h);
    // Non-finite or singular maps cannot be inverted or placed, so they are refused.
    if (!std::isfinite(map.a) || !std::isfinite(map.b) || !std::isfinite(map.c) ||
        !std::isfinite(map.d) || !std::isfinite(map.tx) || !std::isfinite(map.ty) ||
        map.determinant() == 0)
        return ImageError::kInvalidParameter;

    const double eps = 1e-9;
    // Axis-aligned maps (with or without a swap of x and y) go through whole-pixel moves;
    // everything else goes to drawGeneral.
    const bool straight = near(map.b, 0, eps) && near(map.c, 0, eps);
    const bool swapped = near(map.a, 0, eps) && near(map.d, 0, eps);
    if (straight || swapped) {
        PixelMove m;
        double dx, dy, ux, uy;
        const double rtx = std::round(map.tx), rty = std::round(map.ty);
        if (straight) {
            m.a = map.a > 0 ? 1 : -1;
            m.d = map.d > 0 ? 1 : -1;
            m.b = m.c = 0;
            dx = std::abs(map.a);
            dy = std::abs(map.d);
            // The fractional part of the translation, along the source axis, left for the scaler
            // after the whole pixels go into the move.
            ux = m.a * (map.tx - rtx);
            uy = m.d * (map.ty - rty);
        } else {
            m.a = m.d = 0;
            m.c = map.c > 0 ? 1 : -1;  // target x from source y
            m.b = map.b > 0 ? 1 : -1;  // target y from source x
            dx = std::abs(map.b);
            dy = std::abs(map.c);
            ux = m.b * (map.ty - rty);
            uy = m.c * (map.tx - rtx);
        }
        // Pixel centres map to centres: index = P·(i, j) + round(t) + (rowsum(P) - 1) / 2.
        m.kx = static_cast<std::int64_t>(rtx) + ((m.a + m.c) - 1) / 2;
        m.ky = static_cast<std::int64_t>(rty) + ((m.b + m.d) - 1) / 2;
        // Unit scale and a translation within 1e-6 of whole pixels need no resampling.
        const bool exact = near(dx, 1, 1e-9) && near(dy, 1, 1e-9) && near(map.tx, rtx, 1e-6) &&
                           near(map.ty, rty, 1e-6);
        if (exact) return drawExact(source, src, conv, t, m, *target);
        return drawResampled(source, conv, t, m, dx, dy, ux, uy, *target);
    }
    return drawGeneral(source, conv, t, map, *target);
}

}  // namespace lvp
