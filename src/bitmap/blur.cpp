// LVBitmap's box blur, 3 × 3 sharpening, tone curves and the natural cubic spline behind them.
#include <algorithm>
#include <cmath>

#include "bitmap/KernelLayout.hpp"
#include "bitmap/LVBitmap.hpp"
#include "platform/kernels/PlaneKernels.hpp"

using lv_kernel::Layout;

namespace {

constexpr auto kOK = lvp::ImageError::kNoError;

// Runs filter(old, new) for each colour plane into freshly allocated planes and swaps them in only
// when every plane succeeded; the old planes are freed with the replaced buffers.
template <class Filter>
bool filterIntoNewPlanes(std::array<lvp::PixelBuffer, 4>& planes, int count, Filter filter) {
    std::array<lvp::PixelBuffer, 3> fresh;
    for (int i = 0; i < count; ++i) {
        const lvp::PixelBuffer& old = planes[i];
        fresh[i] =
            lvp::PixelBuffer::allocateWithRowBytes(old.width(), old.height(), old.rowBytes());
        if (fresh[i].empty()) return false;
        if (filter(old.view(), fresh[i].view()) != kOK) return false;
    }
    for (int i = 0; i < count; ++i) planes[i] = std::move(fresh[i]);
    return true;
}

// 256 samples of a curve's y at x = 0..255 (the identity for a missing or degenerate curve).
std::array<double, 256> curveSamples(const std::vector<std::vector<lvp::Point>>& curves,
                                     std::size_t index) {
    std::array<double, 256> y;
    for (int x = 0; x < 256; ++x) y[x] = x;
    if (index >= curves.size()) return y;
    const auto points = LVBitmap::splinePointsInRect({{0, 0}, {255, 255}}, curves[index]);
    if (points.size() == 256)
        for (int x = 0; x < 256; ++x) y[x] = points[x].y;
    return y;
}

}  // namespace

bool LVBitmap::blurWithRadius(std::uint32_t radius, LVError*) {
    if (radius == 0) return true;
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    const Layout layout = lv_kernel::layoutOf(bitsPerComponent(), bitsPerPixel());
    const bool isFloat = lv_kernel::isFloat(layout);
    return filterIntoNewPlanes(imageChannels_, lv_kernel::colorPlaneCount(layout),
                               [&](const lvp::PixelView& src, const lvp::PixelView& dst) {
                                   return isFloat ? lvp::boxBlurF(src, dst, radius)
                                                  : lvp::boxBlur8(src, dst, radius);
                               });
}

bool LVBitmap::adjustSharpness(float amount, LVError*) {
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    const Layout layout = lv_kernel::layoutOf(bitsPerComponent(), bitsPerPixel());
    if (lv_kernel::isFloat(layout)) {
        const float n = -amount, c = 1.0f + 8.0f * amount;
        const float kernel[9] = {n, n, n, n, c, n, n, n, n};
        return filterIntoNewPlanes(imageChannels_, lv_kernel::colorPlaneCount(layout),
                                   [&](const lvp::PixelView& src, const lvp::PixelView& dst) {
                                       return lvp::convolve3x3F(src, dst, kernel);
                                   });
    }
    // q = trunc(−100 s), kept where the centre 100 − 8q still fits 16 bits.
    const float q100 = std::isnan(amount) ? 0.0f : std::clamp(-100.0f * amount, -4083.0f, 4108.0f);
    const auto q = static_cast<std::int16_t>(q100);
    const auto c = static_cast<std::int16_t>(100 - 8 * q);
    const std::int16_t kernel[9] = {q, q, q, q, c, q, q, q, q};
    return filterIntoNewPlanes(imageChannels_, lv_kernel::colorPlaneCount(layout),
                               [&](const lvp::PixelView& src, const lvp::PixelView& dst) {
                                   return lvp::convolve3x3_8(src, dst, kernel, 100);
                               });
}

bool LVBitmap::applyCurves(const std::vector<std::vector<lvp::Point>>& curves, LVError*) {
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    const Layout layout = lv_kernel::layoutOf(bitsPerComponent(), bitsPerPixel());
    if (layout == Layout::Other) return true;
    const auto master = curveSamples(curves, 0);
    const bool isFloat = lv_kernel::isFloat(layout);
    if (!lv_kernel::isRGBA(layout)) {
        if (isFloat) {
            float table[256];
            for (int x = 0; x < 256; ++x) table[x] = static_cast<float>(master[x] / 255.0);
            return lvp::interpolatedLookupF(imageChannels_[0].view(), table) == kOK;
        }
        std::uint8_t table[256];
        for (int x = 0; x < 256; ++x) table[x] = static_cast<std::uint8_t>(master[x]);
        return lvp::tableLookup8(imageChannels_[0].view(), table) == kOK;
    }
    for (int c = 0; c < 3; ++c) {
        // Each colour curve is an offset from the identity added to the master curve.
        const auto curve = curveSamples(curves, static_cast<std::size_t>(c + 1));
        const lvp::PixelView plane = imageChannels_[c].view();
        lvp::ImageError err;
        if (isFloat) {
            float table[256];
            for (int x = 0; x < 256; ++x) {
                const double v = std::trunc(std::clamp(curve[x] - x + master[x], 0.0, 255.0));
                table[x] = static_cast<float>(v / 255.0);
            }
            err = lvp::interpolatedLookupF(plane, table);
        } else {
            std::uint8_t table[256];
            for (int x = 0; x < 256; ++x)
                table[x] =
                    static_cast<std::uint8_t>(std::clamp(curve[x] - x + master[x], 0.0, 255.0));
            err = lvp::tableLookup8(plane, table);
        }
        if (err != kOK) return false;
    }
    return true;
}

std::vector<lvp::Point> LVBitmap::splinePointsInRect(lvp::Rect rect,
                                                     const std::vector<lvp::Point>& controlPoints) {
    // Coordinates are clamped to 0..255; a point whose x does not exceed its predecessor's would
    // make a segment of zero width (a division by zero), so it is dropped.
    std::vector<double> X, Y;
    for (const lvp::Point& p : controlPoints) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const double x = std::clamp(p.x, 0.0, 255.0), y = std::clamp(p.y, 0.0, 255.0);
        if (!X.empty() && x <= X.back()) continue;
        X.push_back(x);
        Y.push_back(y);
    }
    const std::size_t n = X.size();
    if (n < 2) return {};

    // Second derivatives of the natural spline (zero at both ends) by the tridiagonal system.
    std::vector<double> h(n, 0), d(n, 0), M(n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        h[i] = X[i] - X[i - 1];
        d[i] = Y[i] - Y[i - 1];
    }
    if (n > 2) {
        std::vector<double> sub(n, 0), sup(n, 0), diag(n, 0), rhs(n, 0);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            sub[i] = h[i] / 6;
            sup[i] = h[i + 1] / 6;
            diag[i] = (h[i] + h[i + 1]) / 3;
            rhs[i] = d[i + 1] / h[i + 1] - d[i] / h[i];
        }
        for (std::size_t i = 2; i + 1 < n; ++i) {
            const double m = sub[i] / diag[i - 1];
            diag[i] -= m * sup[i - 1];
            rhs[i] -= m * rhs[i - 1];
        }
        M[n - 2] = rhs[n - 2] / diag[n - 2];
        for (std::size_t i = n - 2; i-- > 1;) M[i] = (rhs[i] - sup[i] * M[i + 1]) / diag[i];
    }

    const double sx = rect.size.width / 255.0, sy = rect.size.height / 255.0;
    std::vector<lvp::Point> out;
    out.reserve(256);
    std::size_t seg = 1;
    for (int xi = 0; xi <= 255; ++xi) {
        const double x = xi;
        double y;
        if (x < X[0]) {
            y = Y[0];
        } else if (x > X[n - 1]) {
            y = Y[n - 1];
        } else {
            while (seg < n - 1 && x >= X[seg]) ++seg;
            const double H = X[seg] - X[seg - 1], a = x - X[seg - 1], b = H - a;
            y = (a * (Y[seg] - (H + a) * b * M[seg] / 6) +
                 b * (Y[seg - 1] - (H + b) * a * M[seg - 1] / 6)) /
                H;
            y = std::clamp(y, 0.0, 255.0);
        }
        out.push_back({rect.origin.x + sx * x, rect.origin.y + sy * y});
    }
    return out;
}
