// LVBitmap's grayscale and alpha operations: the nine grey methods, alpha to colour, colour to
// alpha and the alpha mask.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "bitmap/KernelLayout.hpp"
#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/kernels/ColorKernels.hpp"
#include "platform/kernels/PlaneKernels.hpp"

using lv_kernel::Layout;

namespace {

constexpr auto kOK = lvp::ImageError::kNoError;

// Red, green, blue and alpha of a colour given in RGB (grey colours repeat their one value).
std::array<float, 4> rgbaOf(const lvp::Color& color) {
    const auto& c = color.components;
    if (c.size() >= 4) return {float(c[0]), float(c[1]), float(c[2]), float(c.back())};
    if (c.size() >= 2) return {float(c[0]), float(c[0]), float(c[0]), float(c.back())};
    if (c.size() == 1) return {float(c[0]), float(c[0]), float(c[0]), 1.0f};
    return {0, 0, 0, 1};
}

// A kernel over the four RGBA planes with a colour, in bytes and in floats.
using ColorKernel = lvp::ImageError (*)(const lvp::PixelView&, const lvp::PixelView&,
                                        const lvp::PixelView&, const lvp::PixelView&, const float*);

// `kernel8` or `kernelF` with `color` on RGBA planes; other layouts are left as they are.
bool runColorKernel(const std::array<lvp::PixelBuffer, 4>& p, Layout layout, ColorKernel kernel8,
                    ColorKernel kernelF, const lvp::Color& color) {
    const auto c = rgbaOf(color);
    if (layout == Layout::RGBA8)
        return kernel8(p[0].view(), p[1].view(), p[2].view(), p[3].view(), c.data()) == kOK;
    if (layout == Layout::RGBAFloat)
        return kernelF(p[0].view(), p[1].view(), p[2].view(), p[3].view(), c.data()) == kOK;
    return true;
}

// Rows drawn at a time by the alpha mask: bounds the scratch memory for any bitmap size.
constexpr std::uint64_t kMaskStripRows = 256;

}  // namespace

namespace {

bool grayWith(LVBitmap& bitmap, const std::array<lvp::PixelBuffer, 4>& p, lvp::GrayMethod method,
              const float* weights = nullptr) {
    if (const auto s = bitmap.switchToImageChannels(); s != LVBitmap::Switch::kDone)
        return s == LVBitmap::Switch::kLayoutNotHandled;
    const Layout layout = lv_kernel::layoutOf(bitmap.bitsPerComponent(), bitmap.bitsPerPixel());
    if (layout == Layout::RGBA8)
        return lvp::gray8(p[0].view(), p[1].view(), p[2].view(), method, weights) == kOK;
    if (layout == Layout::RGBAFloat)
        return lvp::grayF(p[0].view(), p[1].view(), p[2].view(), method, weights) == kOK;
    return true;
}

bool copyChannel(LVBitmap& bitmap, const std::array<lvp::PixelBuffer, 4>& p, int source) {
    if (const auto s = bitmap.switchToImageChannels(); s != LVBitmap::Switch::kDone)
        return s == LVBitmap::Switch::kLayoutNotHandled;
    const Layout layout = lv_kernel::layoutOf(bitmap.bitsPerComponent(), bitmap.bitsPerPixel());
    if (!lv_kernel::isRGBA(layout)) return true;
    const std::uint64_t sample = lv_kernel::isFloat(layout) ? 4 : 1;
    for (int i = 0; i < 3; ++i) {
        if (i == source) continue;
        if (lvp::copyPlane(p[source].view(), p[i].view(), sample) != kOK) return false;
    }
    return true;
}

}  // namespace

bool LVBitmap::grayscaleAverage(LVError*) {
    return grayWith(*this, imageChannels_, lvp::GrayMethod::Average);
}
bool LVBitmap::grayscaleMinimum(LVError*) {
    return grayWith(*this, imageChannels_, lvp::GrayMethod::Minimum);
}
bool LVBitmap::grayscaleMaximum(LVError*) {
    return grayWith(*this, imageChannels_, lvp::GrayMethod::Maximum);
}
bool LVBitmap::grayscaleLightness(LVError*) {
    return grayWith(*this, imageChannels_, lvp::GrayMethod::Lightness);
}
bool LVBitmap::grayscaleChannelR(LVError*) {
    return copyChannel(*this, imageChannels_, 0);
}
bool LVBitmap::grayscaleChannelG(LVError*) {
    return copyChannel(*this, imageChannels_, 1);
}
bool LVBitmap::grayscaleChannelB(LVError*) {
    return copyChannel(*this, imageChannels_, 2);
}

bool LVBitmap::grayscaleWeighted(std::array<float, 3> weights, float gamma, LVError*) {
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    const Layout layout = lv_kernel::layoutOf(bitsPerComponent(), bitsPerPixel());
    if (!lv_kernel::isRGBA(layout)) return true;
    if (gamma != 1.0f) {
        // Decode to linear values first; adjustGamma checks the range before touching pixels.
        if (!adjustGamma(gamma)) return false;
    }
    if (!grayWith(*this, imageChannels_, lvp::GrayMethod::Weighted, weights.data())) return false;
    if (gamma != 1.0f) return adjustGamma(1.0f / gamma);
    return true;
}

bool LVBitmap::alphaToColor(const lvp::Color& color, LVError*) {
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    return runColorKernel(imageChannels_, lv_kernel::layoutOf(bitsPerComponent(), bitsPerPixel()),
                          lvp::alphaToColor8, lvp::alphaToColorF, color);
}

bool LVBitmap::colorToAlpha(const lvp::Color& color, LVError*) {
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    return runColorKernel(imageChannels_, lv_kernel::layoutOf(bitsPerComponent(), bitsPerPixel()),
                          lvp::colorToAlpha8, lvp::colorToAlphaF, color);
}

bool LVBitmap::applyAlphaMask(const LVDrawableImage& mask, LVError*) {
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    const std::uint32_t bpc = bitsPerComponent();
    if (bpc != 8 && bpc != 16 && bpc != 32) return false;
    const Layout layout = lv_kernel::layoutOf(bpc, bitsPerPixel());
    if (!lv_kernel::isRGBA(layout)) return true;
    const bool isFloat = lv_kernel::isFloat(layout);
    const lvp::PixelView alpha = imageChannels_[3].view();
    const std::uint64_t W = alpha.width, H = alpha.height;
    const double w = static_cast<double>(W), h = static_cast<double>(H);
    const double mw = static_cast<double>(mask.width()), mh = static_cast<double>(mask.height());
    if (mw < 1 || mh < 1) return false;

    // Where the mask goes in the bitmap's y-up space: stretched over it, or, for a portrait mask
    // on a landscape bitmap, stretched over (0, 0, h, w) and turned a quarter turn
    // counter-clockwise about the centre so that it covers the bitmap.
    lvp::AffineTransform place;
    if (mh > mw && w > h) {
        place = lvp::AffineTransform::scaling(h / mw, w / mh);
        place =
            lvp::AffineTransform::concat(place, lvp::AffineTransform::translation(-h / 2, -w / 2));
        place = lvp::AffineTransform::concat(place,
                                             lvp::AffineTransform::rotation(std::numbers::pi / 2));
        place =
            lvp::AffineTransform::concat(place, lvp::AffineTransform::translation(w / 2, h / 2));
    } else {
        place = lvp::AffineTransform::scaling(w / mw, h / mh);
    }

    // The mask is drawn premultiplied into RGBA strips in the bitmap's colour space; its grey
    // level then goes over the old alpha as a grey drawing would (source over).
    lvp::ImageFormat format;
    format.bitsPerComponent = isFloat ? 32 : 8;
    format.bitsPerPixel = 4 * format.bitsPerComponent;
    format.bitmapInfo =
        lvp::BitmapInfo::kAlphaPremultipliedLast |
        (isFloat ? lvp::BitmapInfo::kFloatComponents | lvp::BitmapInfo::kByteOrder32Little : 0);
    // The editing layouts are RGB; a bitmap without an RGB space draws its mask in sRGB.
    format.colorSpace = colorSpace() && colorSpace()->model() == lvp::ColorModel::RGB
                            ? colorSpace()
                            : lvp::ColorSpace::sRGB();
    format.renderingIntent = renderingIntent();
    const std::uint64_t stripRows = std::min(H, kMaskStripRows);
    lvp::PixelBuffer strip = lvp::PixelBuffer::allocate(W, stripRows, format.bitsPerPixel);
    if (strip.empty()) return false;
    for (std::uint64_t top = 0; top < H; top += stripRows) {
        const std::uint64_t rows = std::min(stripRows, H - top);
        std::fill_n(static_cast<std::uint8_t*>(strip.data()), strip.byteCount(), 0);
        lvp::PixelView view = strip.view();
        view.height = rows;
        // The strip's own y-up origin lies (H − top − rows) rows above the bitmap's bottom.
        const lvp::AffineTransform t = lvp::AffineTransform::concat(
            place, lvp::AffineTransform::translation(0, -static_cast<double>(H - top - rows)));
        if (mask.drawInBuffer(&view, &format, &t) != kOK) return false;
        for (std::uint64_t y = 0; y < rows; ++y) {
            if (isFloat) {
                const float* s = view.row<float>(y);
                float* a = alpha.row<float>(top + y);
                for (std::uint64_t x = 0; x < W; ++x) {
                    const float* px = s + 4 * x;
                    const float grey = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
                    a[x] = grey + a[x] * (1.0f - px[3]);
                }
            } else {
                const std::uint8_t* s = view.row<std::uint8_t>(y);
                std::uint8_t* a = alpha.row<std::uint8_t>(top + y);
                for (std::uint64_t x = 0; x < W; ++x) {
                    const std::uint8_t* px = s + 4 * x;
                    const float grey = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
                    const float v = grey + a[x] * (255.0f - px[3]) / 255.0f;
                    a[x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
                }
            }
        }
    }
    return true;
}
