// Thumbnail rendering: any decoded layout to a reduced, upright 8-bit RGBA image.
#include "platform/imageio/Thumbnail.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/color/ColorTransform.hpp"
#include "platform/graphics/PixelCodec.hpp"

namespace lvp::imageio {

namespace {

// Reads one source row as RGBA floats in 0..1 (straight alpha) through the one row codec; CMYK and
// Lab colours go to sRGB through their own profile with the image's rendering intent.
class RowReader {
  public:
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
        if (model == ColorModel::CMYK || model == ColorModel::Lab) {
            // The image's own profile only: no generic stand-in for a CMYK or Lab source.
            if (layout_.outSpace && layout_.outSpace->lcmsProfile())
                transform_ = ColorTransform::between(layout_.outSpace, ColorSpace::sRGB(),
                                                     f.renderingIntent, false);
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
        comps_.resize(width * comps);
        alpha_.resize(width);
        detail::unpackRow(layout_, row, width, comps_.data(), alpha_.data());
        const float* rgb = comps_.data();
        if (transform_) {
            rgb_.resize(width * 3);
            const PixelLayout floats{32, BitmapInfo::kFloatComponents};
            transform_->convert(PixelView{comps_.data(), 1, width, width * comps * sizeof(float)},
                                floats, PixelView{rgb_.data(), 1, width, width * 3 * sizeof(float)},
                                floats);
            rgb = rgb_.data();
        }
        const std::size_t step = transform_ ? 3 : comps;
        const bool gray = step == 1;
        auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };  // NaN → 0
        for (std::uint64_t x = 0; x < width; ++x) {
            const float* c = rgb + x * step;
            float* o = rgba + x * 4;
            for (int i = 0; i < 3; ++i) o[i] = unit(c[gray ? 0 : i]);
            o[3] = unit(alpha_[x]);
        }
    }

    ColorSpaceRef outputSpace() const {
        return layout_.outModel == ColorModel::RGB ? layout_.outSpace : ColorSpace::sRGB();
    }

  private:
    detail::Layout layout_;
    std::vector<float> comps_, alpha_, rgb_;
    std::shared_ptr<const ColorTransform> transform_;
};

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

}  // namespace

bool renderThumbnail(const DecodedImage& src, std::uint32_t maxPixelSize, int orientation,
                     DecodedImage& out, std::string& error) {
    const std::uint64_t w = src.buffer.width(), h = src.buffer.height();
    if (src.buffer.empty() || w == 0 || h == 0 || maxPixelSize == 0) {
        error = "There is no image to make a thumbnail of.";
        return false;
    }
    RowReader reader;
    if (!reader.init(src, error)) return false;

    const double scale = std::min(1.0, double(maxPixelSize) / double(std::max(w, h)));
    const std::uint64_t tw = std::max<std::uint64_t>(1, std::llround(w * scale));
    const std::uint64_t th = std::max<std::uint64_t>(1, std::llround(h * scale));

    // Box filter: source column x falls into target column x * tw / w; same for rows. Colours
    // are summed premultiplied so transparent pixels do not bleed.
    std::vector<std::uint64_t> columnOf(w);
    std::vector<float> columnCount(tw, 0.0f);
    for (std::uint64_t x = 0; x < w; ++x) {
        columnOf[x] = x * tw / w;
        columnCount[columnOf[x]] += 1.0f;
    }
    std::vector<float> rowPixels(w * 4), sums(tw * 4, 0.0f);
    PixelBuffer small = PixelBuffer::allocate(tw, th, 32);
    if (small.empty()) {
        error = "There is not enough memory for the thumbnail.";
        return false;
    }
    bool anyAlpha = false;
    std::uint64_t rowsInBin = 0, target = 0;
    for (std::uint64_t y = 0; y < h; ++y) {
        reader.read(src.buffer.row(y), w, rowPixels.data());
        for (std::uint64_t x = 0; x < w; ++x) {
            const float* p = &rowPixels[x * 4];
            float* s = &sums[columnOf[x] * 4];
            s[0] += p[0] * p[3];
            s[1] += p[1] * p[3];
            s[2] += p[2] * p[3];
            s[3] += p[3];
        }
        ++rowsInBin;
        const bool last = y + 1 == h || (y + 1) * th / h != target;
        if (!last) continue;
        std::uint8_t* o = small.row(target);
        for (std::uint64_t x = 0; x < tw; ++x) {
            const float* s = &sums[x * 4];
            const float n = columnCount[x] * rowsInBin;
            const float a = n > 0 ? s[3] / n : 0;
            for (int c = 0; c < 3; ++c)
                o[x * 4 + c] = static_cast<std::uint8_t>(
                    std::lround(std::clamp(a > 0 ? s[c] / s[3] : 0.0f, 0.0f, 1.0f) * 255.0f));
            o[x * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
            anyAlpha |= o[x * 4 + 3] != 255;
        }
        std::fill(sums.begin(), sums.end(), 0.0f);
        rowsInBin = 0;
        ++target;
    }

    if (orientation < 1 || orientation > 8) orientation = 1;
    const bool swap = orientation >= 5;
    const std::uint64_t ow = swap ? th : tw, oh = swap ? tw : th;
    PixelBuffer upright;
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
                dst[vx] = small.row<std::uint32_t>(sy)[sx];
            }
        }
    }
    out.buffer = std::move(upright);
    out.format = ImageFormat{};
    out.format.bitsPerComponent = 8;
    out.format.bitsPerPixel = 32;
    out.format.bitmapInfo = anyAlpha || BitmapInfo::hasAlpha(src.format.bitmapInfo)
                                ? BitmapInfo::kAlphaLast
                                : BitmapInfo::kAlphaNoneSkipLast;
    out.format.colorSpace = reader.outputSpace();
    out.format.renderingIntent = src.format.renderingIntent;
    return true;
}

}  // namespace lvp::imageio
