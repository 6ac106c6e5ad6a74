// Thumbnail rendering: any decoded layout to a reduced, upright 8-bit RGBA image.
#include "platform/imageio/Thumbnail.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/color/ColorTransform.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/graphics/PixelCodec.hpp"

namespace lvp::imageio {

namespace {

// Reads one source row as RGBA floats in 0..1 (straight alpha) through the one row codec; CMYK and
// Lab colours go to sRGB through their own profile with the image's rendering intent.
class RowReader {
  public:
    // Must run before read, opaqueBytes and outputSpace, which all use the layout it parses. It
    // fails when the format has no colour space, when the layout cannot be parsed, when a CMYK or
    // Lab image has no usable profile, and for any model other than grey, RGB, CMYK or Lab.
    bool init(const DecodedImage& src, std::string& error) {
        const ImageFormat& f = src.format;
        if (!f.colorSpace) {
            error = "The image has no colour space.";
            return false;
        }
        if (!detail::parseLayout(f, layout_)) {
            error = "The image layout is not supported.";
            return false;
        }
        const ColorModel model = layout_.outModel;
        // Only CMYK and Lab get a transform to sRGB. Grey and RGB values pass through unchanged
        // and keep the image's own space.
        if (model == ColorModel::CMYK || model == ColorModel::Lab) {
            // The image's own profile only: no generic stand-in for a CMYK or Lab source.
            if (layout_.outSpace && layout_.outSpace->lcmsProfile())
                transform_ = ColorTransform::between(layout_.outSpace, ColorSpace::sRGB(),
                                                     f.renderingIntent, false);
            // transform_ is still empty here either when the space has no lcms profile or when
            // building the transform failed.
            if (!transform_) {
                error = "The image's colour profile cannot be used.";
                return false;
            }
        } else if (model != ColorModel::Monochrome && model != ColorModel::RGB) {
            error = "The image layout is not supported.";
            return false;
        }
        return true;
    }
    // rgba receives width × 4 floats.
    void read(const std::uint8_t* row, std::uint64_t width, float* rgba) {
        const std::size_t comps = static_cast<std::size_t>(layout_.outComps);
        // The scratch vectors grow to the widest row seen and are reused for every later row.
        comps_.resize(width * comps);
        alpha_.resize(width);
        detail::unpackRow(layout_, row, width, comps_.data(), alpha_.data());
        const float* rgb = comps_.data();
        if (transform_) {
            rgb_.resize(width * 3);
            const PixelLayout floats{32, BitmapInfo::kFloatComponents};
            // The transform takes the unpacked components as a one-row float view and writes three
            // floats per pixel into rgb_. The row strides are given in bytes.
            transform_->convert(PixelView{comps_.data(), 1, width, width * comps * sizeof(float)},
                                floats, PixelView{rgb_.data(), 1, width, width * 3 * sizeof(float)},
                                floats);
            rgb = rgb_.data();
        }
        // After a transform each pixel has three values. Otherwise it has outComps values, and a
        // single grey value is copied into R, G and B.
        const std::size_t step = transform_ ? 3 : comps;
        const bool gray = step == 1;
        // Both comparisons are false for NaN, so NaN falls through to 0. Every other value is
        // clamped to 0..1.
        auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };  // NaN → 0
        for (std::uint64_t x = 0; x < width; ++x) {
            const float* c = rgb + x * step;
            float* o = rgba + x * 4;
            for (int i = 0; i < 3; ++i) o[i] = unit(c[gray ? 0 : i]);
            o[3] = unit(alpha_[x]);
        }
    }

    ColorSpaceRef outputSpace() const {
        // An RGB source keeps its own colour space. Grey and transformed CMYK or Lab output is
        // tagged sRGB.
        return layout_.outModel == ColorModel::RGB ? layout_.outSpace : ColorSpace::sRGB();
    }

    // Where the colour bytes of an opaque 8-bit grey or RGB pixel lie (sample indexes), when the
    // pixels need no colour transform: what decoded photos almost always are. 0 samples else.
    struct OpaqueBytes {
        int samples = 0;
        int colour[3] = {0, 0, 0};
    };
    OpaqueBytes opaqueBytes() const {
        const detail::Layout& l = layout_;
        // The byte path only applies to 8-bit integer samples with no decode array, no
        // premultiplication, no alpha in use, no palette and no transform.
        if (transform_ || l.bpc != 8 || l.isFloat || !l.decode.empty() || l.premultiplied ||
            l.alphaUsed || l.model == ColorModel::Indexed ||
            (l.outModel != ColorModel::RGB && l.outModel != ColorModel::Monochrome))
            return {};
        // In reversed byte order the sample indexes are mirrored. For example, with 4 samples and
        // firstColor 1, the colours sit at indexes 2, 1 and 0. A grey image points all three at
        // the same index.
        auto index = [&](int sample) { return l.reversed8 ? l.samples - 1 - sample : sample; };
        OpaqueBytes b{l.samples, {}};
        for (int c = 0; c < 3; ++c) b.colour[c] = index(l.firstColor + (l.colorComps == 1 ? 0 : c));
        return b;
    }

  private:
    detail::Layout layout_;
    std::vector<float> comps_, alpha_, rgb_;
    std::shared_ptr<const ColorTransform> transform_;
};

// Maps a pixel (vx, vy) of the upright output to the pixel (sx, sy) it comes from in a source of w
// × h for EXIF orientation o. For example, with orientation 6 and w 4, h 3, the output is 3 × 4
// and (0, 0) reads (0, 2).
void orientedSource(int o, std::uint64_t w, std::uint64_t h, std::uint64_t vx, std::uint64_t vy,
                    std::uint64_t& sx, std::uint64_t& sy) {
    switch (o) {
        case 2:
            sx = w - 1 - vx, sy = vy;
            break;
        case 3:
            sx = w - 1 - vx, sy = h - 1 - vy;
            break;
        case 4:
            sx = vx, sy = h - 1 - vy;
            break;
        case 5:
            sx = vy, sy = vx;
            break;
        case 6:
            sx = vy, sy = h - 1 - vx;
            break;
        case 7:
            sx = w - 1 - vy, sy = h - 1 - vx;
            break;
        case 8:
            sx = w - 1 - vy, sy = vx;
            break;
        default:
            sx = vx, sy = vy;
            break;
    }
}

// The box filter in integers, for opaque 8-bit pixels: each target sample is the mean of its
// box rounded half up. The rows of a box are first added sample by sample (a loop the compiler
// does many samples at a time), then the sums are binned into target columns once per box.
void boxBytes(const DecodedImage& src, const RowReader::OpaqueBytes& bytes, PixelBuffer& small) {
    const std::uint64_t w = src.buffer.width(), h = src.buffer.height();
    const std::uint64_t tw = small.width(), th = small.height();
    const std::uint64_t n = static_cast<std::uint64_t>(bytes.samples);
    std::vector<std::uint64_t> columnOf(w), columnCount(tw, 0), sums(tw * 3, 0);
    for (std::uint64_t x = 0; x < w; ++x) {
        // Source columns are spread over the target columns. For w 5 and tw 2, columns 0–2 go to
        // target 0 and 3–4 to target 1, giving counts 3 and 2. Because tw never exceeds w, no
        // target column stays empty.
        columnOf[x] = x * tw / w;
        ++columnCount[columnOf[x]];
    }
    // 32-bit column sums hold any box of fewer than 2^24 rows.
    std::vector<std::uint32_t> rows(w * n, 0);
    std::uint32_t* __restrict acc = rows.data();
    const int c0 = bytes.colour[0], c1 = bytes.colour[1], c2 = bytes.colour[2];
    std::uint64_t rowsInBin = 0, target = 0;
    for (std::uint64_t y = 0; y < h; ++y) {
        const std::uint8_t* __restrict p = src.buffer.row(y);
        // Every sample of the row is added, padding and alpha included. Only the three colour
        // indexes are read back afterwards.
        for (std::uint64_t i = 0; i < w * n; ++i) acc[i] += p[i];
        ++rowsInBin;
        // A bin ends at the last row or when the next row maps to a later target row. For h 5 and
        // th 2, rows 0–2 fill target row 0 and rows 3–4 fill target row 1.
        if (y + 1 != h && (y + 1) * th / h == target) continue;
        for (std::uint64_t x = 0; x < w; ++x) {
            std::uint64_t* s = &sums[columnOf[x] * 3];
            const std::uint32_t* a = acc + x * n;
            s[0] += a[c0];
            s[1] += a[c1];
            s[2] += a[c2];
        }
        std::uint8_t* o = small.row(target);
        for (std::uint64_t x = 0; x < tw; ++x) {
            const std::uint64_t count = columnCount[x] * rowsInBin;
            for (int c = 0; c < 3; ++c)
                o[4 * x + c] =
                    static_cast<std::uint8_t>((2 * sums[3 * x + c] + count) / (2 * count));
            // This path only takes opaque pixels, so alpha is always full.
            o[4 * x + 3] = 255;
        }
        // Both the column sums and the row accumulators must start again at zero for the next box.
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(rows.begin(), rows.end(), 0);
        rowsInBin = 0;
        ++target;
    }
}

// The box filter in floats through the row codec, for every other layout.
void boxFloats(const DecodedImage& src, RowReader& reader, PixelBuffer& small, bool& anyAlpha) {
    const std::uint64_t w = src.buffer.width(), h = src.buffer.height();
    const std::uint64_t tw = small.width(), th = small.height();
    std::vector<std::uint64_t> columnOf(w);
    std::vector<float> columnCount(tw, 0.0f);
    for (std::uint64_t x = 0; x < w; ++x) {
        // The columns are binned the same way as in boxBytes. The counts are kept as floats so
        // they can divide the float sums directly.
        columnOf[x] = x * tw / w;
        columnCount[columnOf[x]] += 1.0f;
    }
    std::vector<float> rowPixels(w * 4), sums(tw * 4, 0.0f);
    std::uint64_t rowsInBin = 0, target = 0;
    for (std::uint64_t y = 0; y < h; ++y) {
        reader.read(src.buffer.row(y), w, rowPixels.data());
        for (std::uint64_t x = 0; x < w; ++x) {
            const float* p = &rowPixels[x * 4];
            float* s = &sums[columnOf[x] * 4];
            // Colours are summed weighted by alpha. A fully transparent pixel therefore adds
            // nothing to the colour of its box.
            s[0] += p[0] * p[3];
            s[1] += p[1] * p[3];
            s[2] += p[2] * p[3];
            s[3] += p[3];
        }
        ++rowsInBin;
        // Uses the same bin-ending rule as boxBytes, so both paths cover the same source rows per
        // target row.
        const bool last = y + 1 == h || (y + 1) * th / h != target;
        if (!last) continue;
        std::uint8_t* o = small.row(target);
        for (std::uint64_t x = 0; x < tw; ++x) {
            const float* s = &sums[x * 4];
            const float n = columnCount[x] * rowsInBin;
            // a is the box's mean alpha. Colour is recovered as the weighted sum divided by the
            // alpha sum, and a fully transparent box gets black.
            const float a = n > 0 ? s[3] / n : 0;
            for (int c = 0; c < 3; ++c)
                o[x * 4 + c] = static_cast<std::uint8_t>(
                    std::lround(std::clamp(a > 0 ? s[c] / s[3] : 0.0f, 0.0f, 1.0f) * 255.0f));
            o[x * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
            // Set when any output alpha rounds below 255. orient then marks the thumbnail as
            // having alpha.
            anyAlpha |= o[x * 4 + 3] != 255;
        }
        std::fill(sums.begin(), sums.end(), 0.0f);
        rowsInBin = 0;
        ++target;
    }
}

// The reduced picture turned upright, in the thumbnail's format.
bool orient(PixelBuffer small, bool anyAlpha, int orientation, const DecodedImage& src,
            const RowReader& reader, DecodedImage& out, std::string& error) {
    const std::uint64_t tw = small.width(), th = small.height();
    // The requested orientation is passed through Orientation before the switch below uses it.
    orientation = Orientation::fromExif(orientation).exif();
    // Orientations 5–8 turn the picture a quarter turn or transpose it, so the output width and
    // height swap.
    const bool swap = orientation >= 5;
    const std::uint64_t ow = swap ? th : tw, oh = swap ? tw : th;
    PixelBuffer upright;
    // The identity orientation reuses the reduced buffer without copying it.
    if (orientation == 1) {
        upright = std::move(small);
    } else {
        upright = PixelBuffer::allocate(ow, oh, 32);
        if (upright.empty()) {
            error = "There is not enough memory for the thumbnail.";
            return false;
        }
        for (std::uint64_t vy = 0; vy < oh; ++vy) {
            auto* dst = upright.row<std::uint32_t>(vy);
            for (std::uint64_t vx = 0; vx < ow; ++vx) {
                std::uint64_t sx, sy;
                orientedSource(orientation, tw, th, vx, vy, sx, sy);
                // Each RGBA pixel is moved as one 32-bit word, keeping its four bytes together.
                dst[vx] = small.row<std::uint32_t>(sy)[sx];
            }
        }
    }
    out.buffer = std::move(upright);
    out.format = ImageFormat{};
    out.format.bitsPerComponent = 8;
    out.format.bitsPerPixel = 32;
    // The fourth byte is marked as alpha when the filter produced translucency or the source
    // format had alpha. Otherwise it is marked as skipped.
    out.format.bitmapInfo = anyAlpha || BitmapInfo::hasAlpha(src.format.bitmapInfo)
                                ? BitmapInfo::kAlphaLast
                                : BitmapInfo::kAlphaNoneSkipLast;
    out.format.colorSpace = reader.outputSpace();
    out.format.renderingIntent = src.format.renderingIntent;
    return true;
}

}  // namespace

// Reduces src so its longer side is at most maxPixelSize, never enlarging it. It then turns the
// result upright for the given EXIF orientation. The output is 8-bit RGBA in the source's RGB
// space, or in sRGB for other models.
bool renderThumbnail(const DecodedImage& src, std::uint32_t maxPixelSize, int orientation,
                     DecodedImage& out, std::string& error) {
    const std::uint64_t w = src.buffer.width(), h = src.buffer.height();
    if (src.buffer.empty() || w == 0 || h == 0 || maxPixelSize == 0) {
        error = "There is no image to make a thumbnail of.";
        return false;
    }
    RowReader reader;
    if (!reader.init(src, error)) return false;

    // The scale is capped at 1. For 6000 × 4000 with a maximum of 256, the scale is 256 / 6000,
    // giving tw 256 and th llround(170.67) = 171.
    const double scale = std::min(1.0, double(maxPixelSize) / double(std::max(w, h)));
    // At least one pixel is kept on each side, so a very thin image does not round down to zero.
    const std::uint64_t tw = std::max<std::uint64_t>(1, std::llround(w * scale));
    const std::uint64_t th = std::max<std::uint64_t>(1, std::llround(h * scale));

    // Box filter: source column x falls into target column x * tw / w; same for rows. Colours
    // are summed premultiplied so transparent pixels do not bleed.
    PixelBuffer small = PixelBuffer::allocate(tw, th, 32);
    if (small.empty()) {
        error = "There is not enough memory for the thumbnail.";
        return false;
    }
    bool anyAlpha = false;
    // Opaque 8-bit grey or RGB pixels take the integer path. Every other layout is read through
    // floats.
    if (const RowReader::OpaqueBytes bytes = reader.opaqueBytes(); bytes.samples > 0)
        boxBytes(src, bytes, small);
    else
        boxFloats(src, reader, small, anyAlpha);
    return orient(std::move(small), anyAlpha, orientation, src, reader, out, error);
}

}  // namespace lvp::imageio
