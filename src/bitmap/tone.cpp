// LVBitmap's tone and colour operations: contrast, exposure, gamma, HSL/HSV, RGB gains, sepia,
// colorize, colour temperature and the automatic stretches.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVBitmapBands.hpp"
#include "platform/kernels/ColorKernels.hpp"
#include "platform/kernels/PlaneKernels.hpp"

namespace {

constexpr auto kOK = lvp::ImageError::kNoError;
using Planes = LVBitmapBands::Planes;

// A gain on one plane: an 8-bit table made once per operation, or min(x × f, 1) on floats.
struct Gain {
    float factor = 1.0f;
    std::uint8_t table[256];
    explicit Gain(float f) : factor(f) { lvp::gainTable8(f, table); }
    lvp::ImageError apply(const lvp::PixelView& plane, bool isFloat) const {
        // Floats are multiplied and capped at 1 by multiplyMinF. Bytes go through the table made
        // for the same factor.
        return isFloat ? lvp::multiplyMinF(plane, factor, 1.0f) : lvp::tableLookup8(plane, table);
    }
};

// A hue kernel over the R, G and B planes, in bytes and in floats.
using HueKernel = lvp::ImageError (*)(const lvp::PixelView&, const lvp::PixelView&,
                                      const lvp::PixelView&, float, float, float);

// `kernel8` or `kernelF` on the colour planes; grey pictures take only the gain of the last
// amount, the lightness or value (they have no hue or saturation to shift).
bool runHueKernel(LVBitmap& bitmap, HueKernel kernel8, HueKernel kernelF, float a, float b, float c,
                  LVError* error) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    // The gain comes from the last amount `c`, the lightness or value, and only grey layouts use
    // it.
    const Gain gain(c);
    return LVBitmapBands::report(
        LVBitmapBands::forEachPlaneBand(bitmap, true,
                                        [&](const Planes& p) {
                                            // Grey layouts scale only p[0] by the gain; the hue
                                            // and saturation amounts `a` and `b` are dropped.
                                            if (layout.isGray())
                                                return gain.apply(p[0], layout.isFloat) == kOK;
                                            const HueKernel k = layout.isFloat ? kernelF : kernel8;
                                            return k(p[0], p[1], p[2], a, b, c) == kOK;
                                        }),
        error);
}

// Per-plane gains on the colour planes.
bool applyGains(LVBitmap& bitmap, const std::array<float, 3>& factors, LVError* error) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    // All three tables are built before a path is chosen, since the byte path hands them to
    // lookUpColors in R, G, B order.
    const std::array<Gain, 3> gains{Gain(factors[0]), Gain(factors[1]), Gain(factors[2])};
    if (!layout.isFloat)
        return LVBitmapBands::report(
            LVBitmapBands::lookUpColors(bitmap, {gains[0].table, gains[1].table, gains[2].table}),
            error);
    return LVBitmapBands::report(
        LVBitmapBands::forEachPlaneBand(bitmap, true,
                                        [&](const Planes& p) {
                                            // Only layout.colorPlanes() planes are scaled, so
                                            // factors beyond that count go unused.
                                            for (int i = 0; i < layout.colorPlanes(); ++i)
                                                if (gains[i].apply(p[i], true) != kOK) return false;
                                            return true;
                                        }),
        error);
}

// The CIE 1931 2° standard observer, x̄, ȳ, z̄ at 380, 385, … 780 nm.
constexpr double kObserver[81][3] = {
    {0.0014, 0.0000, 0.0065}, {0.0022, 0.0001, 0.0105}, {0.0042, 0.0001, 0.0201},
    {0.0076, 0.0002, 0.0362}, {0.0143, 0.0004, 0.0679}, {0.0232, 0.0006, 0.1102},
    {0.0435, 0.0012, 0.2074}, {0.0776, 0.0022, 0.3713}, {0.1344, 0.0040, 0.6456},
    {0.2148, 0.0073, 1.0391}, {0.2839, 0.0116, 1.3856}, {0.3285, 0.0168, 1.6230},
    {0.3483, 0.0230, 1.7471}, {0.3481, 0.0298, 1.7826}, {0.3362, 0.0380, 1.7721},
    {0.3187, 0.0480, 1.7441}, {0.2908, 0.0600, 1.6692}, {0.2511, 0.0739, 1.5281},
    {0.1954, 0.0910, 1.2876}, {0.1421, 0.1126, 1.0419}, {0.0956, 0.1390, 0.8130},
    {0.0580, 0.1693, 0.6162}, {0.0320, 0.2080, 0.4652}, {0.0147, 0.2586, 0.3533},
    {0.0049, 0.3230, 0.2720}, {0.0024, 0.4073, 0.2123}, {0.0093, 0.5030, 0.1582},
    {0.0291, 0.6082, 0.1117}, {0.0633, 0.7100, 0.0782}, {0.1096, 0.7932, 0.0573},
    {0.1655, 0.8620, 0.0422}, {0.2257, 0.9149, 0.0298}, {0.2904, 0.9540, 0.0203},
    {0.3597, 0.9803, 0.0134}, {0.4334, 0.9950, 0.0087}, {0.5121, 1.0000, 0.0057},
    {0.5945, 0.9950, 0.0039}, {0.6784, 0.9786, 0.0027}, {0.7621, 0.9520, 0.0021},
    {0.8425, 0.9154, 0.0018}, {0.9163, 0.8700, 0.0017}, {0.9786, 0.8163, 0.0014},
    {1.0263, 0.7570, 0.0011}, {1.0567, 0.6949, 0.0010}, {1.0622, 0.6310, 0.0008},
    {1.0456, 0.5668, 0.0006}, {1.0026, 0.5030, 0.0003}, {0.9384, 0.4412, 0.0002},
    {0.8544, 0.3810, 0.0002}, {0.7514, 0.3210, 0.0001}, {0.6424, 0.2650, 0.0000},
    {0.5419, 0.2170, 0.0000}, {0.4479, 0.1750, 0.0000}, {0.3608, 0.1382, 0.0000},
    {0.2835, 0.1070, 0.0000}, {0.2187, 0.0816, 0.0000}, {0.1649, 0.0610, 0.0000},
    {0.1212, 0.0446, 0.0000}, {0.0874, 0.0320, 0.0000}, {0.0636, 0.0232, 0.0000},
    {0.0468, 0.0170, 0.0000}, {0.0329, 0.0119, 0.0000}, {0.0227, 0.0082, 0.0000},
    {0.0158, 0.0057, 0.0000}, {0.0114, 0.0041, 0.0000}, {0.0081, 0.0029, 0.0000},
    {0.0058, 0.0021, 0.0000}, {0.0041, 0.0015, 0.0000}, {0.0029, 0.0010, 0.0000},
    {0.0020, 0.0007, 0.0000}, {0.0014, 0.0005, 0.0000}, {0.0010, 0.0004, 0.0000},
    {0.0007, 0.0002, 0.0000}, {0.0005, 0.0002, 0.0000}, {0.0003, 0.0001, 0.0000},
    {0.0002, 0.0001, 0.0000}, {0.0002, 0.0001, 0.0000}, {0.0001, 0.0000, 0.0000},
    {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0000, 0.0000, 0.0000},
};

// The 256-bin histograms of the colour planes, in one pass over the pixels.
bool colorHistograms(LVBitmap& bitmap, std::array<std::array<std::uint64_t, 256>, 3>& hist,
                     LVError* error) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    // Zeroed first because the plane path adds each band's counts into `hist`.
    for (auto& h : hist) h.fill(0);
    // Interleaved 8-bit RGBA pixels take one histogram pass over the buffer. Other layouts fall
    // back to a pass per band.
    if (const lvp::PixelView pixels = LVBitmapBands::interleavedRGBA8(bitmap); pixels.data) {
        std::uint64_t counts[3][256];
        if (const lvp::ImageError err = lvp::histogramRGBA8(pixels, counts); err != kOK)
            return LVBitmapBands::fail(error, err);
        for (int c = 0; c < 3; ++c) std::copy(counts[c], counts[c] + 256, hist[c].begin());
        return true;
    }
    // Each band builds its own counts and takes this mutex only to add them into `hist`.
    std::mutex merge;
    const LVBitmapBands::Run run =
        LVBitmapBands::forEachPlaneBand(bitmap, false, [&](const Planes& p) {
            std::array<std::array<std::uint64_t, 256>, 3> band;
            for (int i = 0; i < layout.colorPlanes(); ++i) {
                // Float planes are binned into the same 256 bins as bytes by histogramF.
                const lvp::ImageError err = layout.isFloat ? lvp::histogramF(p[i], band[i].data())
                                                           : lvp::histogram8(p[i], band[i].data());
                if (err != kOK) return false;
            }
            std::lock_guard<std::mutex> lock(merge);
            for (int i = 0; i < layout.colorPlanes(); ++i)
                for (int k = 0; k < 256; ++k) hist[i][k] += band[i][k];
            return true;
        });
    return LVBitmapBands::report(run, error);
}

// Stretches low..high (0..255 cuts) of each colour plane to the full range; a plane whose cuts
// ask for nothing is left alone.
bool stretchPlanes(LVBitmap& bitmap, const std::array<std::array<int, 2>, 3>& cuts,
                   LVError* error) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    std::array<std::array<std::uint8_t, 256>, 3> tables;
    std::array<bool, 3> changes{};
    for (int i = 0; i < layout.colorPlanes(); ++i) {
        const int low = cuts[i][0], high = cuts[i][1];
        // A plane changes only if its cuts are ordered and not the full 0..255, e.g. both {0, 255}
        // and {10, 10} leave it alone.
        changes[i] = high > low && !(low == 0 && high == 255);
        // Values below low map to 0, values from high upward map to 255, and values in between map
        // linearly in integers. For example, low 20, high 220 and v 120 give 100 × 255 / 200 =
        // 127. max(1, …) keeps the divisor positive.
        for (int v = 0; v < 256; ++v)
            tables[i][v] = static_cast<std::uint8_t>(
                v < low ? 0 : (v >= high ? 255 : (v - low) * 255 / std::max(1, high - low)));
    }
    // Returns before touching pixels when no plane changes. Planes past colorPlanes() stay false
    // from the {} start, so their unset tables are never passed on.
    if (!changes[0] && !changes[1] && !changes[2]) return true;
    if (!layout.isFloat) {
        std::array<const std::uint8_t*, 3> used{};
        // Unchanged planes get a null table in the list handed to lookUpColors.
        for (int i = 0; i < 3; ++i) used[i] = changes[i] ? tables[i].data() : nullptr;
        return LVBitmapBands::report(LVBitmapBands::lookUpColors(bitmap, used), error);
    }
    return LVBitmapBands::report(
        LVBitmapBands::forEachPlaneBand(bitmap, true,
                                        [&](const Planes& p) {
                                            for (int i = 0; i < layout.colorPlanes(); ++i) {
                                                if (!changes[i]) continue;
                                                // Float planes stretch between the cuts scaled to
                                                // 0..1, e.g. a cut of 20 becomes about 0.078.
                                                if (lvp::stretchF(p[i], cuts[i][0] / 255.0f,
                                                                  cuts[i][1] / 255.0f) != kOK)
                                                    return false;
                                            }
                                            return true;
                                        }),
        error);
}

}  // namespace

bool LVBitmap::adjustContrast(float factor, float shift, LVError* error) {
    const KernelLayout layout = kernelLayout();
    std::uint8_t table8[256];
    float tableF[256];
    // The pivot is the shift in byte units, and contrast scales distance from it. For example,
    // factor 2 and shift 0.5 give pivot 127.5, so 100 maps to 72.5 (rounded to 73) and 200 maps to
    // 272.5 (clamped to 255).
    const float pivot = 255.0f * shift;
    for (int i = 0; i < 256; ++i) {
        const float v = (static_cast<float>(i) - pivot) * factor + pivot;
        table8[i] = static_cast<std::uint8_t>(std::lround(v > 0.0f ? std::min(v, 255.0f) : 0.0f));
        const float f = (static_cast<float>(i) / 255.0f - shift) * factor + shift;
        // The float table holds the same curve on 0..1 at the 256 byte levels, clamped to 0..1.
        tableF[i] = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
    }
    const auto run = LVBitmapBands::forEachPlaneBand(*this, true, [&](const Planes& p) {
        lvp::ImageError err;
        // Grey planes use the tables. Colour planes go to luminance kernels that take the raw
        // factor, with the pivot in bytes or the shift in floats.
        if (layout.isGray()) {
            err = layout.isFloat ? lvp::interpolatedLookupF(p[0], tableF)
                                 : lvp::tableLookup8(p[0], table8);
        } else {
            err = layout.isFloat ? lvp::luminanceContrastF(p[0], p[1], p[2], factor, shift)
                                 : lvp::luminanceContrast8(p[0], p[1], p[2], factor, pivot);
        }
        return err == kOK;
    });
    return LVBitmapBands::report(run, error);
}

bool LVBitmap::adjustExposure(float gain, LVError* error) {
    // Exposure is one gain on every colour plane, so a gain of 2 doubles each sample, capped at 1
    // on floats.
    return applyGains(*this, {gain, gain, gain}, error);
}

bool LVBitmap::adjustGamma(float exponent, LVError* error) {
    // The range check comes first: an out-of-range exponent fails whatever the layout.
    if (!(exponent >= 0.1f && exponent <= 10.0f))
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kInvalidValue);
    const KernelLayout layout = kernelLayout();
    // Bytes use one gamma table for all three colour planes. Floats run gammaF on each of the
    // colorPlanes() planes.
    if (!layout.isFloat) {
        std::uint8_t table[256];
        lvp::gammaTable8(exponent, table);
        return LVBitmapBands::report(LVBitmapBands::lookUpColors(*this, {table, table, table}),
                                     error);
    }
    const auto run = LVBitmapBands::forEachPlaneBand(*this, true, [&](const Planes& p) {
        for (int i = 0; i < layout.colorPlanes(); ++i)
            if (lvp::gammaF(p[i], exponent) != kOK) return false;
        return true;
    });
    return LVBitmapBands::report(run, error);
}

bool LVBitmap::adjustHSL(float hue, float saturation, float lightness, LVError* error) {
    return runHueKernel(*this, lvp::adjustHSL8, lvp::adjustHSLF, hue, saturation, lightness, error);
}

bool LVBitmap::adjustHSV(float hue, float saturation, float value, LVError* error) {
    return runHueKernel(*this, lvp::adjustHSV8, lvp::adjustHSVF, hue, saturation, value, error);
}

bool LVBitmap::adjustRGB(float red, float green, float blue, LVError* error) {
    // Grey bitmaps take the mean of the three gains, e.g. 1.2, 0.9 and 0.9 give a single gain of
    // 1.0.
    if (kernelLayout().isGray()) {
        const float mean = (red + green + blue) / 3.0f;
        return applyGains(*this, {mean, mean, mean}, error);
    }
    return applyGains(*this, {red, green, blue}, error);
}

bool LVBitmap::adjustSepia(float amount, LVError* error) {
    const KernelLayout layout = kernelLayout();
    if (!layout.isRGBA()) return true;
    const float a = amount, keep = 1.0f - amount;
    // Amount 0 gives the identity (keep = 1 on the diagonal, zeros elsewhere) and amount 1 gives
    // the plain sepia mix. Values in between blend the two linearly.
    const float m[9] = {0.393f * a + keep, 0.769f * a,        0.189f * a,
                        0.349f * a,        0.686f * a + keep, 0.168f * a,
                        0.272f * a,        0.534f * a,        0.131f * a + keep};
    // Fixed point with scale 10000, e.g. 0.393 becomes 3930 and the identity diagonal 10000. The
    // byte kernel is given 10000 as the divisor.
    std::int16_t fixed[9];
    for (int i = 0; i < 9; ++i) {
        // Truncated toward zero; amounts far outside 0..1 would not fit 16 bits, so they saturate.
        const float v = std::clamp(m[i] * 10000.0f, -32768.0f, 32767.0f);
        fixed[i] = static_cast<std::int16_t>(v);
    }
    const auto run = LVBitmapBands::forEachPlaneBand(*this, true, [&](const Planes& p) {
        return (layout.isFloat ? lvp::matrixMultiplyF(p[0], p[1], p[2], m)
                               : lvp::matrixMultiply8(p[0], p[1], p[2], fixed, 10000)) == kOK;
    });
    return LVBitmapBands::report(run, error);
}

bool LVBitmap::colorize(float hue, float saturation, float lightness, LVError* error) {
    return runHueKernel(*this, lvp::colorize8, lvp::colorizeF, hue, saturation, lightness, error);
}

std::optional<std::array<float, 3>> LVBitmap::temperatureGains(double kelvin) {
    // Fractional kelvin is dropped. Values below 1, NaN or infinite values give no gains.
    const double T = std::trunc(kelvin);
    if (!(T >= 1.0) || !std::isfinite(T)) return std::nullopt;
    // Planck's law over the visible range, weighted by the observer.
    double X = 0, Y = 0, Z = 0;
    for (int i = 0; i < 81; ++i) {
        // Wavelengths run from 380 to 780 nm in 5 nm steps, one per observer row, expressed in
        // metres.
        const double wl = (380.0 + 5.0 * i) * 1e-9;
        // Spectral radiance by Planck's law, using the first and second radiation constants in SI
        // units.
        const double E = 3.74183e-16 * std::pow(wl, -5.0) / (std::exp(0.014388 / (wl * T)) - 1.0);
        X += kObserver[i][0] * E;
        Y += kObserver[i][1] * E;
        Z += kObserver[i][2] * E;
    }
    // Very low temperatures make exp overflow, so every E is 0. The zero sum then returns no
    // gains, as happens at 1 K.
    const double sum = X + Y + Z;
    if (!(sum > 0.0) || !std::isfinite(sum)) return std::nullopt;
    // Dividing by the sum gives chromaticity, so only the colour, not the brightness, carries on.
    const double x = X / sum, y = Y / sum, z = Z / sum;

    // Chromaticity to linear RGB for the primaries (0.630, 0.340), (0.310, 0.595),
    // (0.155, 0.070) and white (0.3127, 0.3291).
    const double xr = 0.630, yr = 0.340, zr = 1 - xr - yr;
    const double xg = 0.310, yg = 0.595, zg = 1 - xg - yg;
    const double xb = 0.155, yb = 0.070, zb = 1 - xb - yb;
    const double xw = 0.3127, yw = 0.3291, zw = 1 - xw - yw;
    // Cross products of the primaries' chromaticity vectors give the rows of the unscaled inverse
    // of the primary matrix, which maps xyz to linear RGB.
    double rx = yg * zb - yb * zg, ry = xb * zg - xg * zb, rz = xg * yb - xb * yg;
    double gx = yb * zr - yr * zb, gy = xr * zb - xb * zr, gz = xb * yr - xr * yb;
    double bx = yr * zg - yg * zr, by = xg * zr - xr * zg, bz = xr * yg - xg * yr;
    // Each row is scaled so that the white point's XYZ, with Y set to 1, maps to R = G = B = 1.
    const double rw = (rx * xw + ry * yw + rz * zw) / yw;
    const double gw = (gx * xw + gy * yw + gz * zw) / yw;
    const double bw = (bx * xw + by * yw + bz * zw) / yw;
    rx /= rw, ry /= rw, rz /= rw;
    gx /= gw, gy /= gw, gz /= gw;
    bx /= bw, by /= bw, bz /= bw;
    double rgb[3] = {rx * x + ry * y + rz * z, gx * x + gy * y + gz * z, bx * x + by * y + bz * z};

    // Out-of-gamut negatives are lifted by shifting all three components up by the lowest value.
    const double lowest = std::min({0.0, rgb[0], rgb[1], rgb[2]});
    if (lowest < 0)
        for (double& c : rgb) c -= lowest;
    // The largest component is then scaled to 1.
    const double highest = std::max({rgb[0], rgb[1], rgb[2]});
    if (highest > 0)
        for (double& c : rgb) c /= highest;

    // Gains are divided by the midpoint of the max and min. For example, {1, 0.8, 0.6} gives mid
    // 0.8 and gains {1.25, 1, 0.75}. A zero mid yields no gains.
    const double mid =
        (std::max({rgb[0], rgb[1], rgb[2]}) + std::min({rgb[0], rgb[1], rgb[2]})) / 2;
    if (!(mid > 0.0)) return std::nullopt;
    return std::array<float, 3>{static_cast<float>(rgb[0] / mid), static_cast<float>(rgb[1] / mid),
                                static_cast<float>(rgb[2] / mid)};
}

bool LVBitmap::adjustTemperature(double kelvin, LVError* error) {
    // Non-RGBA layouts and temperatures without gains both return true with the pixels unchanged.
    if (!kernelLayout().isRGBA()) return true;
    const auto gains = temperatureGains(kelvin);
    if (!gains) return true;
    return applyGains(*this, *gains, error);
}

std::array<int, 2> LVBitmap::histogramCuts(const std::uint64_t hist[256], std::uint64_t count,
                                           float clip) {
    // A count of 0 is treated as 1 to avoid dividing by zero. clip is the cumulative fraction
    // sought at each end.
    const double n = static_cast<double>(count ? count : 1), p = clip;
    int low = 0, high = 255;
    double cum = hist[0] / n;
    // Walks up from bin 0, adding each bin's fraction until the next one would move the running
    // total further from clip, then sets low to the bin before. For example, with 1000 pixels,
    // clip 0.01 and bins 0..2 holding 0, 5 and 12, cum is 0.005 after bin 1; 0.017 would be
    // further away, so low = 1. Ties keep walking.
    for (int i = 1; i <= 254; ++i) {
        const double next = cum + hist[i] / n;
        if (std::abs(next - p) > std::abs(cum - p)) {
            low = i - 1;
            break;
        }
        cum = next;
    }
    // The same walk from bin 255 downward sets high. If neither walk stops, each end keeps its
    // default of 0 or 255.
    cum = hist[255] / n;
    for (int i = 254; i >= 1; --i) {
        const double next = cum + hist[i] / n;
        if (std::abs(next - p) > std::abs(cum - p)) {
            high = i + 1;
            break;
        }
        cum = next;
    }
    return {low, high};
}

bool LVBitmap::autoContrast(float clip, LVError* error) {
    const KernelLayout layout = kernelLayout();
    const int planes = layout.colorPlanes();
    if (planes == 0) return true;
    std::array<std::array<std::uint64_t, 256>, 3> hist;
    if (!colorHistograms(*this, hist, error)) return false;
    // One stretch for the colour planes together: the narrowest of their ranges.
    const std::uint64_t count = width() * height();
    int low = 0, high = 255;
    // The tightest range wins, e.g. red 10..240 and green 20..250 give 20..240 for all planes.
    for (int i = 0; i < planes; ++i) {
        const auto cuts = histogramCuts(hist[i].data(), count, clip);
        low = std::max(low, cuts[0]);
        high = std::min(high, cuts[1]);
    }
    // If low ends at or above high, stretchPlanes sees no change and leaves the pixels alone.
    return stretchPlanes(*this, {{{low, high}, {low, high}, {low, high}}}, error);
}

bool LVBitmap::autoWhiteBalance(float clip, LVError* error) {
    const KernelLayout layout = kernelLayout();
    if (layout.colorPlanes() == 0) return true;
    std::array<std::array<std::uint64_t, 256>, 3> hist;
    if (!colorHistograms(*this, hist, error)) return false;
    const std::uint64_t count = width() * height();
    // Zeroed cuts for planes past colorPlanes() read as {0, 0}, which stretchPlanes treats as
    // unchanged. Each colour plane otherwise stretches by its own cuts.
    std::array<std::array<int, 2>, 3> cuts{};
    for (int i = 0; i < layout.colorPlanes(); ++i)
        cuts[i] = histogramCuts(hist[i].data(), count, clip);
    return stretchPlanes(*this, cuts, error);
}
