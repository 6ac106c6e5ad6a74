// Thumbnail rendering: any decoded layout to a reduced, upright 8-bit RGBA image.
#include "platform/imageio/Thumbnail.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/color/ColorTransform.hpp"

namespace lvp::imageio {

namespace {

// Reads one source row as RGBA floats in 0..1 (straight alpha).
class RowReader {
  public:
    bool init(const DecodedImage& src, std::string& error) {
        const ImageFormat& f = src.format;
        space_ = f.colorSpace;
        if (!space_) {
            error = "The image has no colour space.";
            return false;
        }
        model_ = space_->model();
        colours_ =
            model_ == ColorModel::Indexed ? 1 : static_cast<int>(space_->numberOfComponents());
        bpc_ = f.bitsPerComponent;
        if (bpc_ != 8 && bpc_ != 16 && bpc_ != 32) {
            error = "The image layout is not supported.";
            return false;
        }
        isFloat_ = BitmapInfo::isFloat(f.bitmapInfo);
        little16_ = (f.bitmapInfo & BitmapInfo::kByteOrder16Little) != 0;
        const std::uint32_t a = BitmapInfo::alphaInfo(f.bitmapInfo);
        alpha_ = BitmapInfo::hasAlpha(f.bitmapInfo);
        premultiplied_ = BitmapInfo::isPremultiplied(f.bitmapInfo);
        alphaFirst_ = a == BitmapInfo::kAlphaPremultipliedFirst || a == BitmapInfo::kAlphaFirst ||
                      a == BitmapInfo::kAlphaNoneSkipFirst;
        samples_ = colours_ + (BitmapInfo::hasAlphaSlot(f.bitmapInfo) ? 1 : 0);
        if (static_cast<std::uint32_t>(samples_) * bpc_ != f.bitsPerPixel) {
            error = "The image layout is not supported.";
            return false;
        }
        decode_ = f.decode;
        if (model_ == ColorModel::Indexed) {
            ColorSpaceRef base = space_->baseSpace();
            const Data& table = space_->colorTable();
            const std::size_t bc = base ? base->numberOfComponents() : 3;
            palette_.assign(256 * 3, 0);
            for (int i = 0; i <= space_->lastIndex() && i < 256; ++i)
                for (int c = 0; c < 3; ++c) {
                    std::size_t at = i * bc + (bc >= 3 ? c : 0);
                    palette_[i * 3 + c] = at < table.size() ? table[at] / 255.0f : 0.0f;
                }
        }
        if (model_ == ColorModel::CMYK || model_ == ColorModel::Lab) {
            // The image's own profile only: no generic stand-in for a CMYK or Lab source.
            if (space_->lcmsProfile())
                transform_ = ColorTransform::between(space_, ColorSpace::sRGB(),
                                                     RenderingIntent::Perceptual, false);
            if (!transform_) {
                error = "The image's colour profile cannot be used.";
                return false;
            }
        }
        return true;
    }
    // rgba receives width × 4 floats.
    void read(const std::uint8_t* row, std::uint64_t width, float* rgba) {
        scratch_.resize(width * 4);
        for (std::uint64_t x = 0; x < width; ++x) {
            float s[5];
            for (int i = 0; i < samples_; ++i) s[i] = sample(row, x * samples_ + i);
            int c0 = 0;
            float alpha = 1.0f;
            if (samples_ > colours_) {
                if (alphaFirst_) {
                    if (alpha_) alpha = s[0];
                    c0 = 1;
                } else if (alpha_) {
                    alpha = s[colours_];
                }
            }
            float c[4] = {0, 0, 0, 0};
            for (int i = 0; i < colours_ && i < 4; ++i) {
                float v = s[c0 + i];
                if (premultiplied_ && alpha > 0) v = std::min(1.0f, v / alpha);
                if (decode_.size() >= 2u * (i + 1))
                    v = float(decode_[2 * i] + v * (decode_[2 * i + 1] - decode_[2 * i]));
                c[i] = v;
            }
            float* o = rgba + x * 4;
            o[3] = alpha;
            switch (model_) {
                case ColorModel::Monochrome:
                    o[0] = o[1] = o[2] = c[0];
                    break;
                case ColorModel::Indexed: {
                    int idx = std::clamp(int(std::lround(s[c0] * indexScale())), 0, 255);
                    o[0] = palette_[idx * 3];
                    o[1] = palette_[idx * 3 + 1];
                    o[2] = palette_[idx * 3 + 2];
                    break;
                }
                case ColorModel::CMYK:
                    for (int i = 0; i < 4; ++i) scratch_[x * 4 + i] = c[i];
                    break;
                case ColorModel::Lab:
                    // Without a decode array 0..1 spans L 0..100 and a/b -128..127.
                    if (decode_.size() < 6) {
                        c[0] *= 100.0f;
                        c[1] = c[1] * 255.0f - 128.0f;
                        c[2] = c[2] * 255.0f - 128.0f;
                    }
                    for (int i = 0; i < 3; ++i) scratch_[x * 4 + i] = c[i];
                    break;
                default:
                    o[0] = c[0], o[1] = c[1], o[2] = c[2];
                    break;
            }
        }
        if (transform_) {
            const int stride = model_ == ColorModel::CMYK ? 4 : 3;
            std::vector<float> packed(width * stride), rgb(width * 3);
            for (std::uint64_t x = 0; x < width; ++x)
                for (int i = 0; i < stride; ++i) packed[x * stride + i] = scratch_[x * 4 + i];
            const PixelLayout floats{32, BitmapInfo::kFloatComponents};
            transform_->convert(PixelView{packed.data(), 1, width, width * stride * sizeof(float)},
                                floats, PixelView{rgb.data(), 1, width, width * 3 * sizeof(float)},
                                floats);
            for (std::uint64_t x = 0; x < width; ++x)
                for (int i = 0; i < 3; ++i)
                    rgba[x * 4 + i] = std::clamp(rgb[x * 3 + i], 0.0f, 1.0f);
        }
    }

    ColorSpaceRef outputSpace() const {
        return model_ == ColorModel::RGB ? space_ : ColorSpace::sRGB();
    }

  private:
    float indexScale() const { return bpc_ == 8 ? 255.0f : bpc_ == 16 ? 65535.0f : 1.0f; }
    float sample(const std::uint8_t* row, std::uint64_t i) const {
        if (bpc_ == 8) return row[i] / 255.0f;
        if (bpc_ == 16) {
            std::uint16_t v;
            std::memcpy(&v, row + 2 * i, 2);
            if (!little16_) v = static_cast<std::uint16_t>(v >> 8 | v << 8);
            return v / 65535.0f;
        }
        if (isFloat_) {
            float v;
            std::memcpy(&v, row + 4 * i, 4);
            return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        }
        std::uint32_t v;
        std::memcpy(&v, row + 4 * i, 4);
        return static_cast<float>(v / 4294967295.0);
    }

    ColorSpaceRef space_;
    ColorModel model_ = ColorModel::RGB;
    int colours_ = 3, samples_ = 3;
    std::uint32_t bpc_ = 8;
    bool isFloat_ = false, little16_ = false, alpha_ = false, premultiplied_ = false,
         alphaFirst_ = false;
    std::vector<double> decode_;
    std::vector<float> palette_;
    std::vector<float> scratch_;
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
