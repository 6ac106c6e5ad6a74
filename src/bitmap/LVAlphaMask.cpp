// An alpha mask scaled once to the size of the bitmaps it is applied to.
#include "bitmap/LVAlphaMask.hpp"

#include <algorithm>
#include <cmath>

#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/geometry/Geometry.hpp"

namespace {

// The space a mask is drawn in for `bitmap`: its own when RGB, else sRGB.
lvp::ColorSpaceRef drawingSpace(const LVBitmap& bitmap) {
    // A null space or one that is not RGB falls back to sRGB, and fits() compares against the same
    // choice that make() stored.
    const lvp::ColorSpaceRef& space = bitmap.colorSpace();
    return space && space->model() == lvp::ColorModel::RGB ? space : lvp::ColorSpace::sRGB();
}

template <class T>
T greyOf(const T* px) {
    // Rec. 709 luma weights applied to the stored components; for 8 bits pure red 255 gives 54.2,
    // rounded to 54, and the clamp keeps the result within 0…255.
    const float grey = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(std::clamp(std::lround(grey), 0L, 255L));
    } else {
        return grey;
    }
}

// Grey and coverage planes of `rgba` (straight colours); `opaque` tells whether every coverage
// sample is full.
template <class T>
bool splitGrey(const lvp::PixelBuffer& rgba, lvp::PixelBuffer& grey, lvp::PixelBuffer& coverage,
               bool& opaque) {
    const std::uint64_t w = rgba.width(), h = rgba.height();
    grey = lvp::PixelBuffer::allocate(w, h, 8 * sizeof(T));
    coverage = lvp::PixelBuffer::allocate(w, h, 8 * sizeof(T));
    // Either allocation failing makes the split fail, and make() then returns nullptr.
    if (grey.empty() || coverage.empty()) return false;
    const T full = sizeof(T) == 1 ? T(255) : T(1);
    opaque = true;
    for (std::uint64_t y = 0; y < h; ++y) {
        const T* s = rgba.row<T>(y);
        T* g = grey.row<T>(y);
        T* c = coverage.row<T>(y);
        for (std::uint64_t x = 0; x < w; ++x, s += 4) {
            g[x] = greyOf(s);
            c[x] = s[3];
            // A single sample below full (255 or 1.0) makes the whole mask non-opaque, which later
            // decides whether the coverage plane is kept.
            opaque = opaque && s[3] >= full;
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<const LVAlphaMask> LVAlphaMask::make(const LVDrawableImage& mask,
                                                     const LVBitmap& bitmap) {
    const std::uint64_t mw = mask.width(), mh = mask.height();
    const std::uint64_t W = bitmap.width(), H = bitmap.height();
    // An empty mask or an empty bitmap gives no mask.
    if (mw == 0 || mh == 0 || W == 0 || H == 0) return nullptr;
    // The depth follows the bitmap: float bitmaps get 32-bit float planes, all others 8-bit ones.
    const bool isFloat = bitmap.kernelLayout().isFloat;
    const std::uint32_t bits = isFloat ? 32 : 8;

    // The mask's own pixels in the bitmap's space, straight alpha.
    lvp::ImageFormat format;
    format.bitsPerComponent = bits;
    format.bitsPerPixel = 4 * bits;
    format.bitmapInfo =
        lvp::BitmapInfo::kAlphaLast |
        (isFloat ? lvp::BitmapInfo::kFloatComponents | lvp::BitmapInfo::kByteOrder32Little : 0);
    format.colorSpace = drawingSpace(bitmap);
    format.renderingIntent = bitmap.renderingIntent();
    lvp::PixelBuffer rgba = lvp::PixelBuffer::allocate(mw, mh, format.bitsPerPixel, true);
    if (rgba.empty()) return nullptr;
    const lvp::PixelView view = rgba.view();
    if (mask.drawInBuffer(&view, &format, nullptr) != lvp::ImageError::kNoError) return nullptr;
    lvp::PixelBuffer grey, coverage;
    bool opaque = true;
    if (!(isFloat ? splitGrey<float>(rgba, grey, coverage, opaque)
                  : splitGrey<std::uint8_t>(rgba, grey, coverage, opaque)))
        return nullptr;
    // The interleaved RGBA is released before the scaled planes are allocated, so both never sit
    // in memory together.
    rgba.reset();

    // A portrait mask on a landscape bitmap is scaled to the turned size, then turned.
    const bool turned = mh > mw && W > H;
    const std::uint64_t sw = turned ? H : W, sh = turned ? W : H;
    // An opaque mask scales only its grey plane, so coverage_ stays empty and coverage() reports
    // it as opaque everywhere.
    const int planes = opaque ? 1 : 2;
    lvp::PixelBuffer scaled[2];
    lvp::PixelView from[2] = {grey.view(), coverage.view()}, to[2];
    for (int i = 0; i < planes; ++i) {
        scaled[i] = lvp::PixelBuffer::allocate(sw, sh, bits);
        if (scaled[i].empty()) return nullptr;
        to[i] = scaled[i].view();
    }
    const auto type = isFloat ? lvp::SampleType::Float32 : lvp::SampleType::UInt8;
    const int alpha = opaque ? -1 : 1;
    // When the mask already has the target size the split planes are taken as they are, with no
    // resampling.
    if (sw == mw && sh == mh) {
        for (int i = 0; i < planes; ++i) std::swap(scaled[i], i == 0 ? grey : coverage);
    } else if (lvp::scaleLanczos3(lvp::ScaleImage::planar(from, planes, type, alpha),
                                  lvp::ScaleImage::planar(to, planes, type, alpha)) !=
               lvp::ImageError::kNoError) {
        return nullptr;
    }
    auto out = std::shared_ptr<LVAlphaMask>(new LVAlphaMask);
    for (int i = 0; i < planes; ++i) {
        lvp::PixelBuffer& plane = i == 0 ? out->grey_ : out->coverage_;
        if (!turned) {
            plane = std::move(scaled[i]);
            continue;
        }
        plane = lvp::PixelBuffer::allocate(W, H, bits);
        // rotateQuarterTurns gets the sample size in bytes, 1 for 8-bit planes and 4 for float
        // ones.
        if (plane.empty() || lvp::rotateQuarterTurns(scaled[i].view(), plane.view(), 1, bits / 8) !=
                                 lvp::ImageError::kNoError)
            return nullptr;
    }
    out->isFloat_ = isFloat;
    out->space_ = format.colorSpace;
    out->intent_ = format.renderingIntent;
    return out;
}

// Size, depth, drawing space and intent must all match: a mask made for 8-bit sRGB bitmaps does
// not fit a float bitmap of the same size.
bool LVAlphaMask::fits(const LVBitmap& bitmap) const {
    return grey_.width() == bitmap.width() && grey_.height() == bitmap.height() &&
           isFloat_ == bitmap.kernelLayout().isFloat && space_ == drawingSpace(bitmap) &&
           intent_ == bitmap.renderingIntent();
}
