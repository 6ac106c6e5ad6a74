// LVBitmap's grayscale and alpha operations: the nine grey methods, alpha to colour, colour to
// alpha and the alpha mask.
#include <algorithm>
#include <cmath>

#include "bitmap/LVAlphaMask.hpp"
#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVBitmapBands.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/kernels/ColorKernels.hpp"
#include "platform/kernels/PlaneKernels.hpp"

namespace {

constexpr auto kOK = lvp::ImageError::kNoError;
using Planes = LVBitmapBands::Planes;

// Red, green, blue and alpha of a colour given in RGB (grey colours repeat their one value).
std::array<float, 4> rgbaOf(const lvp::Color& color) {
    // Four or more components are read as red, green, blue with alpha last; otherwise the first
    // component is repeated as grey, e.g. {0.5, 0.8} gives {0.5, 0.5, 0.5, 0.8}. A lone component
    // is opaque, and no components give opaque black.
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
bool runColorKernel(LVBitmap& bitmap, ColorKernel kernel8, ColorKernel kernelF,
                    const lvp::Color& color, LVError* error) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    // Layouts other than RGBA return true with the pixels untouched, so grey bitmaps report
    // success without any change.
    if (!layout.isRGBA()) return true;
    const auto c = rgbaOf(color);
    // The byte or float kernel is picked once. Each band then gets its R, G, B and alpha planes
    // and the four floats of `c` in RGBA order.
    const ColorKernel kernel = layout.isFloat ? kernelF : kernel8;
    // A band whose kernel does not return kOK makes its callback false. report turns the whole run
    // into the boolean returned, with `error` passed along.
    return LVBitmapBands::report(
        LVBitmapBands::forEachPlaneBand(
            bitmap, true,
            [&](const Planes& p) { return kernel(p[0], p[1], p[2], p[3], c.data()) == kOK; }),
        error);
}

// Only planes 0 to 2 reach the grey kernel, so alpha in p[3] is kept. The method decides how the
// three samples become one grey.
bool grayWith(LVBitmap& bitmap, lvp::GrayMethod method, LVError* error) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    if (!layout.isRGBA()) return true;
    return LVBitmapBands::report(LVBitmapBands::forEachPlaneBand(
                                     bitmap, true,
                                     [&](const Planes& p) {
                                         return (layout.isFloat
                                                     ? lvp::grayF(p[0], p[1], p[2], method)
                                                     : lvp::gray8(p[0], p[1], p[2], method)) == kOK;
                                     }),
                                 error);
}

// Copies plane `source` over the other two colour planes. For example, source 1 copies green into
// red and blue, leaving green and alpha as they were. bytesPerSample lets one copy serve both byte
// and float samples, and the first failing copy stops the band.
bool copyChannel(LVBitmap& bitmap, int source, LVError* error) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    if (!layout.isRGBA()) return true;
    return LVBitmapBands::report(
        LVBitmapBands::forEachPlaneBand(bitmap, true,
                                        [&](const Planes& p) {
                                            for (int i = 0; i < 3; ++i) {
                                                if (i == source) continue;
                                                if (lvp::copyPlane(p[source], p[i],
                                                                   layout.bytesPerSample()) != kOK)
                                                    return false;
                                            }
                                            return true;
                                        }),
        error);
}

}  // namespace

// The four averaging methods differ only in the GrayMethod handed to grayWith. The channel methods
// below pass 0, 1 and 2 for red, green and blue.
bool LVBitmap::grayscaleAverage(LVError* error) {
    return grayWith(*this, lvp::GrayMethod::Average, error);
}
bool LVBitmap::grayscaleMinimum(LVError* error) {
    return grayWith(*this, lvp::GrayMethod::Minimum, error);
}
bool LVBitmap::grayscaleMaximum(LVError* error) {
    return grayWith(*this, lvp::GrayMethod::Maximum, error);
}
bool LVBitmap::grayscaleLightness(LVError* error) {
    return grayWith(*this, lvp::GrayMethod::Lightness, error);
}
bool LVBitmap::grayscaleChannelR(LVError* error) {
    return copyChannel(*this, 0, error);
}
bool LVBitmap::grayscaleChannelG(LVError* error) {
    return copyChannel(*this, 1, error);
}
bool LVBitmap::grayscaleChannelB(LVError* error) {
    return copyChannel(*this, 2, error);
}

bool LVBitmap::grayscaleWeighted(std::array<float, 3> weights, float gamma, LVError* error) {
    const KernelLayout layout = kernelLayout();
    // Non-RGBA bitmaps return true before gamma is checked, so a bad gamma fails only on RGBA
    // bitmaps.
    if (!layout.isRGBA()) return true;
    // Gamma must be 1 or lie in 0.1..10. NaN fails because both range comparisons are false.
    if (gamma != 1.0f && !(gamma >= 0.1f && gamma <= 10.0f))
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kInvalidValue);
    // Values decoded with the gamma, weighted, and encoded again: in 8 bits through the two
    // gamma tables in the same pass as the sum.
    std::uint8_t decode[256], encode[256];
    // Without gamma the two tables stay unset, and the byte kernel gets null pointers in their
    // place.
    const bool withGamma = gamma != 1.0f;
    if (withGamma) {
        // Decode uses the gamma and encode its inverse, e.g. gamma 2 decodes with 2 and re-encodes
        // with 0.5.
        lvp::gammaTable8(gamma, decode);
        lvp::gammaTable8(1.0f / gamma, encode);
    }
    const auto run = LVBitmapBands::forEachPlaneBand(*this, true, [&](const Planes& p) {
        if (!layout.isFloat)
            return lvp::grayWeighted8(p[0], p[1], p[2], weights.data(),
                                      withGamma ? decode : nullptr,
                                      withGamma ? encode : nullptr) == kOK;
        // Float samples take three passes per band: each colour plane is decoded, the weighted
        // grey is formed, then each plane is re-encoded. With gamma 1, both loops end at once.
        for (int i = 0; withGamma && i < 3; ++i)
            if (lvp::gammaF(p[i], gamma) != kOK) return false;
        if (lvp::grayF(p[0], p[1], p[2], lvp::GrayMethod::Weighted, weights.data()) != kOK)
            return false;
        for (int i = 0; withGamma && i < 3; ++i)
            if (lvp::gammaF(p[i], 1.0f / gamma) != kOK) return false;
        return true;
    });
    return LVBitmapBands::report(run, error);
}

// Both colour/alpha operations share runColorKernel and leave non-RGBA layouts unchanged.
bool LVBitmap::alphaToColor(const lvp::Color& color, LVError* error) {
    return runColorKernel(*this, lvp::alphaToColor8, lvp::alphaToColorF, color, error);
}

bool LVBitmap::colorToAlpha(const lvp::Color& color, LVError* error) {
    return runColorKernel(*this, lvp::colorToAlpha8, lvp::colorToAlphaF, color, error);
}

bool LVBitmap::applyAlphaMask(const LVDrawableImage& mask, LVError* error) {
    // The layout test comes before the size test, so an empty mask on a grey bitmap still returns
    // true.
    if (!kernelLayout().isRGBA()) return true;
    if (mask.width() == 0 || mask.height() == 0)
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kInvalidValue);
    // make lays the mask out for this bitmap. A null result is reported as out of memory;
    // otherwise the work goes to the LVAlphaMask overload.
    const std::shared_ptr<const LVAlphaMask> laidOut = LVAlphaMask::make(mask, *this);
    if (!laidOut) return LVBitmapBands::fail(error, LVBitmapErrorCode::kOutOfMemory);
    return applyAlphaMask(*laidOut, error);
}

namespace {

// Alpha samples `stride` apart in each row of `alpha`, from the mask's grey (and coverage):
// replaced where the mask is opaque, the mask over the old alpha where it is not.
template <class T>
void maskAlphaRows(const LVAlphaMask& mask, const lvp::PixelView& alpha, std::uint64_t stride,
                   std::uint64_t y0, std::uint64_t y1) {
    // An empty coverage plane means the mask covers every pixel, so its grey is copied straight
    // into alpha.
    const bool opaque = mask.coverage().empty();
    for (std::uint64_t y = y0; y < y1; ++y) {
        T* a = alpha.row<T>(y);
        const T* g = mask.grey().row<T>(y);
        if (opaque) {
            // Alpha is indexed x × stride because in interleaved pixels it is every fourth sample,
            // while the mask's grey is packed.
            for (std::uint64_t x = 0; x < alpha.width; ++x) a[x * stride] = g[x];
            continue;
        }
        const T* c = mask.coverage().row<T>(y);
        for (std::uint64_t x = 0; x < alpha.width; ++x) {
            if constexpr (sizeof(T) == 1) {
                // Coverage weights the mask's grey against the old alpha. For example, grey 200,
                // coverage 128 and alpha 50 give (25600 + 6350) / 255 ≈ 125.3, rounded to 125.
                const float v = (float(g[x]) * c[x] + float(a[x * stride]) * (255 - c[x])) / 255.0f;
                a[x * stride] = static_cast<T>(std::clamp(std::lround(v), 0L, 255L));
            } else {
                // Float coverage is a 0..1 weight, and the result is not clamped.
                a[x * stride] = g[x] * c[x] + a[x * stride] * (1.0f - c[x]);
            }
        }
    }
}

}  // namespace

bool LVBitmap::applyAlphaMask(const LVAlphaMask& mask, LVError* error) {
    const KernelLayout layout = kernelLayout();
    if (!layout.isRGBA()) return true;
    // A mask for which fits() is false on this bitmap is rejected as an unhandled layout.
    if (!mask.fits(*this)) return LVBitmapBands::fail(error, LVBitmapErrorCode::kLayoutNotHandled);
    // Alpha is written where it lies: the fourth sample of each interleaved pixel, or plane 3.
    const bool interleaved = editMode_ == kEditModeBuffer;
    lvp::PixelView alpha = interleaved ? imageBuffer_.view() : imageChannels_[3].view();
    // A view with no data means there is nothing to mask, which counts as success.
    if (!alpha.data) return true;
    // Moving the start by three samples lands on alpha: 3 bytes for byte samples, 12 for floats.
    if (interleaved)
        alpha.data = static_cast<std::uint8_t*>(alpha.data) + 3 * layout.bytesPerSample();
    const std::uint64_t stride = interleaved ? 4 : 1;
    // Rows are split into ranges, with the width as the cost per row. Each call writes only alpha
    // rows y0..y1 and reads the same rows of the mask.
    lvp::concurrentRanges(alpha.height, {.workPerItem = alpha.width},
                          [&](std::uint64_t y0, std::uint64_t y1) {
                              if (layout.isFloat)
                                  maskAlphaRows<float>(mask, alpha, stride, y0, y1);
                              else
                                  maskAlphaRows<std::uint8_t>(mask, alpha, stride, y0, y1);
                          });
    // The per-row work has no failure path, so once past the checks the result is true.
    return true;
}
