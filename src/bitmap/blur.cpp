// LVBitmap's box blur, 3 × 3 sharpening, tone curves and the natural cubic spline behind them.
#include <algorithm>
#include <cmath>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVBitmapBands.hpp"
#include "platform/kernels/PlaneKernels.hpp"

namespace {

constexpr auto kOK = lvp::ImageError::kNoError;
using Planes = LVBitmapBands::Planes;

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

bool LVBitmap::blurWithRadius(std::uint32_t radius, LVError* error) {
    if (radius == 0) return true;
    const KernelLayout layout = kernelLayout();
    // The box is clipped to the picture, so no radius needs more context than its larger side.
    const std::uint64_t halo = std::min<std::uint64_t>(radius, std::max(width(), height()));
    // Strips several times the radius high, so that each strip's rows of context cost little.
    const auto run = LVBitmapBands::filterColorPlanes(
        *this, halo, std::max<std::uint64_t>(32, 8 * halo),
        [&](const lvp::PixelView& src, const lvp::PixelView& dst) {
            return (layout.isFloat ? lvp::boxBlurF(src, dst, radius)
                                   : lvp::boxBlur8(src, dst, radius)) == kOK;
        });
    return LVBitmapBands::report(run, error);
}

bool LVBitmap::adjustSharpness(float amount, LVError* error) {
    const KernelLayout layout = kernelLayout();
    const float n = -amount, c = 1.0f + 8.0f * amount;
    const float kernelF[9] = {n, n, n, n, c, n, n, n, n};
    // q = trunc(−100 s), kept where the centre 100 − 8q still fits 16 bits.
    const float q100 = std::isnan(amount) ? 0.0f : std::clamp(-100.0f * amount, -4083.0f, 4108.0f);
    const auto q = static_cast<std::int16_t>(q100);
    const auto centre = static_cast<std::int16_t>(100 - 8 * q);
    const std::int16_t kernel8[9] = {q, q, q, q, centre, q, q, q, q};
    const auto run = LVBitmapBands::filterColorPlanes(
        *this, 1, 32,
        [&](const lvp::PixelView& src, const lvp::PixelView& dst) {
            return (layout.isFloat ? lvp::convolve3x3F(src, dst, kernelF)
                                   : lvp::convolve3x3_8(src, dst, kernel8, 100)) == kOK;
        },
        [&](const lvp::PixelView& src, const lvp::PixelView& dst) {
            return lvp::convolve3x3RGBA8(src, dst, kernel8, 100) == kOK;
        });
    return LVBitmapBands::report(run, error);
}

bool LVBitmap::applyCurves(const std::vector<std::vector<lvp::Point>>& curves, LVError* error) {
    const KernelLayout layout = kernelLayout();
    if (layout.colorPlanes() == 0) return true;
    const auto master = curveSamples(curves, 0);
    // One table per colour plane: grey takes the master curve; each colour curve is an offset
    // from the identity added to the master curve.
    std::array<std::array<std::uint8_t, 256>, 3> tables8;
    std::array<std::array<float, 256>, 3> tablesF;
    for (int c = 0; c < layout.colorPlanes(); ++c) {
        const auto curve = curveSamples(curves, static_cast<std::size_t>(c + 1));
        for (int x = 0; x < 256; ++x) {
            if (layout.isGray()) {
                tables8[c][x] = static_cast<std::uint8_t>(master[x]);
                tablesF[c][x] = static_cast<float>(master[x] / 255.0);
                continue;
            }
            const double v = std::clamp(curve[x] - x + master[x], 0.0, 255.0);
            tables8[c][x] = static_cast<std::uint8_t>(v);
            tablesF[c][x] = static_cast<float>(std::trunc(v) / 255.0);
        }
    }
    if (!layout.isFloat)
        return LVBitmapBands::report(
            LVBitmapBands::lookUpColors(*this,
                                        {tables8[0].data(), tables8[1].data(), tables8[2].data()}),
            error);
    const auto run = LVBitmapBands::forEachPlaneBand(*this, true, [&](const Planes& p) {
        for (int c = 0; c < layout.colorPlanes(); ++c)
            if (lvp::interpolatedLookupF(p[c], tablesF[c].data()) != kOK) return false;
        return true;
    });
    return LVBitmapBands::report(run, error);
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
