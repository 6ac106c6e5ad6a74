// Per-pixel colour kernels on planar RGB(A): contrast, HSL/HSV edits, colorize, grey, alpha.
#include "platform/kernels/ColorKernels.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/graphics/ImageFormat.hpp"
#include "platform/kernels/KernelMath.hpp"
#include "platform/kernels/PlaneKernels.hpp"
#include "platform/kernels/Sweep.hpp"

namespace lvp {

using namespace kernel_math;

namespace {

using U8 = std::uint8_t;

// 1/255 as the 32-bit float the 8-bit HSL, HSV and colour-to-alpha paths scale by.
constexpr float kByteScale = 0.003921569f;
// Turn fractions for the green and blue hue sectors, used by hue() and fromHue().
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

// Besides the shared plane checks, any two planes with the same data pointer are rejected, because
// the loops below mark them __restrict.
template <class T>
ImageError checkColorPlanes(const PixelView* const* planes, int n) {
    if (ImageError err = checkPlanes(planes, n, sizeof(T)); err != ImageError::kNoError) return err;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (planes[i]->data == planes[j]->data) return ImageError::kInvalidParameter;
    return ImageError::kNoError;
}

// The inner loops of the colour kernels: pixel(R, G, B[, A]) updates one pixel's samples. The
// planes are distinct (checked), which __restrict tells the vectoriser; the pixel function is
// passed by value so that byte stores cannot alias its parameters.
template <class T, class Pixel>
LV_KERNEL_CLONES void rgbLoop(T* __restrict R, T* __restrict G, T* __restrict B,
                              std::uint64_t begin, std::uint64_t end, Pixel px) {
    // All samples of a pixel are read before px runs and written after it, so px sees the original
    // values of every channel.
    for (std::uint64_t i = begin; i < end; ++i) {
        T r = R[i], g = G[i], b = B[i];
        px(r, g, b);
        R[i] = r;
        G[i] = g;
        B[i] = b;
    }
}

template <class T, class Pixel>
LV_KERNEL_CLONES void rgbaLoop(T* __restrict R, T* __restrict G, T* __restrict B, T* __restrict A,
                               std::uint64_t begin, std::uint64_t end, Pixel px) {
    for (std::uint64_t i = begin; i < end; ++i) {
        T r = R[i], g = G[i], b = B[i], a = A[i];
        px(r, g, b, a);
        R[i] = r;
        G[i] = g;
        B[i] = b;
        A[i] = a;
    }
}

// The sweep of every colour kernel over the three colour planes.
template <class T, class Pixel>
ImageError sweepRGB(const PixelView& r, const PixelView& g, const PixelView& b, Pixel pixel,
                    bool pixelUnits = false) {
    const PixelView* planes[] = {&r, &g, &b};
    if (ImageError err = checkColorPlanes<T>(planes, 3); err != ImageError::kNoError) return err;
    T* const pr = static_cast<T*>(r.data);
    T* const pg = static_cast<T*>(g.data);
    T* const pb = static_cast<T*>(b.data);
    auto work = [&](std::uint64_t begin, std::uint64_t end) {
        rgbLoop<T>(pr, pg, pb, begin, end, pixel);
    };
    // In pixel units the whole allocation (rowBytes × height elements, row padding included) is
    // split into concurrent ranges using r's geometry. Example: float rows of width 100 with
    // rowBytes 512 give 128 elements per row. Otherwise sweepPlaneElements decides the coverage.
    if (pixelUnits) {
        concurrentRanges(r.rowBytes * r.height / sizeof(T), {}, work);
    } else {
        sweepPlaneElements<T>(r, work);
    }
    return ImageError::kNoError;
}

// Same with the alpha plane.
template <class T, class Pixel>
ImageError sweepRGBA(const PixelView& r, const PixelView& g, const PixelView& b, const PixelView& a,
                     Pixel pixel) {
    const PixelView* planes[] = {&r, &g, &b, &a};
    if (ImageError err = checkColorPlanes<T>(planes, 4); err != ImageError::kNoError) return err;
    T* const pr = static_cast<T*>(r.data);
    T* const pg = static_cast<T*>(g.data);
    T* const pb = static_cast<T*>(b.data);
    T* const pa = static_cast<T*>(a.data);
    sweepPlaneElements<T>(r, [&](std::uint64_t begin, std::uint64_t end) {
        rgbaLoop<T>(pr, pg, pb, pa, begin, end, pixel);
    });
    return ImageError::kNoError;
}

// --- Contrast ---

template <class T>
ImageError luminanceContrast(const PixelView& r, const PixelView& g, const PixelView& b, float c,
                             float p) {
    return sweepRGB<T>(r, g, b, [c, p](T& R, T& G, T& B) {
        const float fr = R, fg = G, fb = B;
        // This is the linear sRGB (D65) to XYZ matrix, applied to the samples as they are stored.
        // The pivot p is therefore in sample units: 0–255 for bytes, 0–1 for floats.
        const float X = 0.4124564f * fr + 0.3575761f * fg + 0.1804375f * fb;
        const float Y = 0.2126729f * fr + 0.7151522f * fg + 0.0721750f * fb;
        const float Z = 0.0193339f * fr + 0.1191920f * fg + 0.9503041f * fb;
        const float t = X + Y + Z;
        // Black has no chromaticity; it (and Y = 0, possible only with negative float samples)
        // stays black. Keeping the chromaticity (x, y, z) = (X, Y, Z) / t at the new luminance
        // gives X' = x Y' / y = X Y' / Y and Z' = Z Y' / Y: one division instead of five.
        const bool black = t == 0.0f || Y == 0.0f;
        // Luminance is stretched about the pivot. Example: c = 2, p = 0.5, Y = 0.25 gives Yn = 0;
        // Y = p is left unchanged for any c.
        const float Yn = (Y - p) * c + p;
        const float k = Yn / (black ? 1.0f : Y);
        const float Xn = X * k;
        const float Zn = Z * k;
        // The inverse matrix maps the rescaled XYZ back to RGB.
        float nr = 3.2404542f * Xn - 1.5371385f * Yn - 0.4985314f * Zn;
        float ng = -0.9692660f * Xn + 1.8760108f * Yn + 0.0415560f * Zn;
        float nb = 0.0556434f * Xn - 0.2040259f * Yn + 1.0572252f * Zn;
        // Black stays exactly black whatever the pivot, although (0 − p)·c + p would otherwise
        // give a non-zero luminance.
        nr = black ? 0.0f : nr;
        ng = black ? 0.0f : ng;
        nb = black ? 0.0f : nb;
        // Bytes are rounded half to even; floats are clamped to [0, 1].
        if constexpr (std::is_same_v<T, U8>) {
            R = roundEvenToByte(nr);
            G = roundEvenToByte(ng);
            B = roundEvenToByte(nb);
        } else {
            R = clampf(nr, 0.0f, 1.0f);
            G = clampf(ng, 0.0f, 1.0f);
            B = clampf(nb, 0.0f, 1.0f);
        }
    });
}

// --- HSL and HSV ---

// The hue and saturation edits shared by HSL and HSV. Parameters that ask for no change are
// applied as exact identities (adding 0, multiplying by 1, capping at infinity), so the loop has
// no parameter-dependent branches and vectorises; a hue of exactly 1 wrapping to 0 gives the same
// colour.
struct HueEdit {
    float shift;
    float saturation;
    float saturationCap;

    // With s == 1 the cap is infinite, so float saturations above 1 pass unchanged; any other
    // factor caps the result at 1.
    HueEdit(float h, float s)
        : shift(h),
          saturation(s),
          saturationCap(s != 1.0f ? 1.0f : std::numeric_limits<float>::infinity()) {}

    // Hue in turns of the colour whose max and chroma are M and C (0 for greys), taking the first
    // of R, G, B that equals the max.
    static float hue(float r, float g, float b, float M, float C) {
        // The selects are applied in reverse priority, so red wins ties over green and green over
        // blue. Example: (1, 0.5, 0) gives M = 1, C = 1, num = 0.5 and h = 0.5/6 ≈ 0.083 turns.
        float num = r - g, offset = kTwoThirds;
        num = g == M ? b - r : num;
        offset = g == M ? kThird : offset;
        num = r == M ? g - b : num;
        offset = r == M ? 0.0f : offset;
        float h = offset + num / (6.0f * (C == 0.0f ? 1.0f : C));
        // Only the red sector can go below 0, when g < b.
        h = h < 0.0f ? h + 1.0f : h;  // only the red sector can be negative
        // The C == 0 guard above avoids dividing by zero; greys are then given hue 0 here.
        return C == 0.0f ? 0.0f : h;
    }

    // One wrap in each direction keeps the result in [0, 1) for any shift within (−1, 1). Example:
    // h = 0.9, shift 0.2 gives 1.1, which wraps to 0.1.
    float editHue(float h) const {
        float e = h + shift;
        e = e < 0.0f ? e + 1.0f : e;
        return e >= 1.0f ? e - 1.0f : e;
    }

    float editSaturation(float s) const { return minf(s * saturation, saturationCap); }
};

// The colour of hue h (turns) with chroma C around the top value M: the three clamped ramps.
inline void fromHue(float h, float C, float M, float& r, float& g, float& b) {
    // Example: h = 0 gives r = M + C·clamp(1) = M, g = M + C·clamp(−1) = M − C and b = M − C,
    // which is pure red at top M.
    r = M + C * clampf(6.0f * absf(h - 0.5f) - 2.0f, -1.0f, 0.0f);
    g = M + C * clampf(1.0f - 6.0f * absf(h - kThird), -1.0f, 0.0f);
    b = M + C * clampf(1.0f - 6.0f * absf(h - kTwoThirds), -1.0f, 0.0f);
}

template <class T>
inline float toUnit(T v) {
    // Bytes become fractions of 255; floats are used as stored.
    if constexpr (std::is_same_v<T, U8>) {
        return static_cast<float>(v) * kByteScale;
    } else {
        return v;
    }
}

template <class T>
inline T fromUnit(float v) {
    // Bytes are rounded half to even after scaling by 255; floats are passed through unclamped.
    if constexpr (std::is_same_v<T, U8>) {
        return roundEvenToByte(v * 255.0f);
    } else {
        return v;
    }
}

template <class T>
ImageError adjustHSL(const PixelView& pr, const PixelView& pg, const PixelView& pb, float h,
                     float s, float l) {
    const HueEdit edit(h, s);
    // Lightening: L + (l − 1) L², capped at 1; darkening: L + (l − 1) L (1 − L). Both as
    // L + (l − 1) L (a L + b), exact for (a, b) = (1, 0) and (−1, 1).
    const float dl = l - 1.0f;
    // (fa, fb) is (1, 0) when lightening and (−1, 1) otherwise. Example: l = 0.5, L = 0.5 gives
    // 0.5 − 0.5·0.5·0.5 = 0.375; l = 2, L = 0.9 gives 1.71, which the cap makes 1.
    const float fa = l > 1.0f ? 1.0f : -1.0f, fb = l > 1.0f ? 0.0f : 1.0f;
    // Darkening is left uncapped, so float lightness above 1 survives when l ≤ 1.
    const float lightCap = l > 1.0f ? 1.0f : std::numeric_limits<float>::infinity();
    return sweepRGB<T>(pr, pg, pb, [=](T& R, T& G, T& B) {
        const float r = toUnit(R), g = toUnit(G), b = toUnit(B);
        const float M = maxf(maxf(r, g), b), m = minf(minf(r, g), b), C = M - m;
        float L = (M + m) * 0.5f;
        // den = 1 − |2L − 1| is zero at L = 0 and L = 1, which are then treated as grey.
        const float den = 1.0f - absf(1.0f - (M + m));
        const bool grey = C == 0.0f || den == 0.0f;
        float S = C / (grey ? 1.0f : den);
        S = grey ? 0.0f : S;
        const float H = edit.editHue(HueEdit::hue(r, g, b, M, C));
        S = edit.editSaturation(S);
        L = minf(L + dl * L * (fa * L + fb), lightCap);
        // The new chroma comes from the edited L and S. The top value is L + C2/2, so the pixel's
        // lightness stays L.
        const float C2 = (1.0f - absf(1.0f - 2.0f * L)) * S;
        float nr, ng, nb;
        fromHue(H, C2, L + C2 * 0.5f, nr, ng, nb);
        R = fromUnit<T>(nr);
        G = fromUnit<T>(ng);
        B = fromUnit<T>(nb);
    });
}

template <class T>
ImageError adjustHSV(const PixelView& pr, const PixelView& pg, const PixelView& pb, float h,
                     float s, float v) {
    const HueEdit edit(h, s);
    // As with saturation, an identity value factor leaves float values above 1 uncapped.
    const float valueCap = v != 1.0f ? 1.0f : std::numeric_limits<float>::infinity();
    return sweepRGB<T>(pr, pg, pb, [=](T& R, T& G, T& B) {
        const float r = toUnit(R), g = toUnit(G), b = toUnit(B);
        const float M = maxf(maxf(r, g), b), m = minf(minf(r, g), b), C = M - m;
        // Black (M = 0) and greys get S = 0 without dividing by zero.
        const bool grey = C == 0.0f || M == 0.0f;
        float S = C / (grey ? 1.0f : M);
        S = grey ? 0.0f : S;
        const float H = edit.editHue(HueEdit::hue(r, g, b, M, C));
        S = edit.editSaturation(S);
        const float V = minf(M * v, valueCap);
        float nr, ng, nb;
        // The chroma is S·V below a top value of V.
        fromHue(H, S * V, V, nr, ng, nb);
        R = fromUnit<T>(nr);
        G = fromUnit<T>(ng);
        B = fromUnit<T>(nb);
    });
}

// --- Colorize ---

template <class T>
ImageError colorize(const PixelView& pr, const PixelView& pg, const PixelView& pb, float h, float s,
                    float l) {
    // The hue fixes the sector and the ramp position for every pixel: one choice per call.
    const float q = 6.0f * h;
    // ramp = |q mod 2 − 1|. Example: h = 0.1 gives q = 0.6 and ramp = 0.4, so X = 0.6·C and sector
    // 0 yields R = C, G = X.
    const float ramp = absf(q - 2.0f * std::floor(q / 2.0f) - 1.0f);
    // Comparisons with NaN are false, so NaN and large q go to row 5, and the int conversion only
    // sees values it can represent. The cast truncates toward zero, so q in (−1, 0) gives sector
    // 0.
    const int sector = (q > -8.0f && q < 8.0f) ? static_cast<int>(q) : 5;  // NaN too
    // Each output is m + wc × C + wx × X with weights 0 or 1 per sector.
    static constexpr float kWeights[6][6] = {
        // R: C, X   G: C, X   B: C, X
        {1, 0, 0, 1, 0, 0},  // 0
        {0, 1, 1, 0, 0, 0},  // 1
        {0, 0, 1, 0, 0, 1},  // 2
        {0, 0, 0, 1, 1, 0},  // 3
        {0, 1, 0, 0, 1, 0},  // 4
        {1, 0, 0, 0, 0, 1},  // any other
    };
    // Sectors outside 0–4 (5 to 7, and negatives) all use the last row.
    const float* w = kWeights[sector >= 0 && sector <= 4 ? sector : 5];
    const float wrc = w[0], wrx = w[1], wgc = w[2], wgx = w[3], wbc = w[4], wbx = w[5];
    // No saturation gives C = 0, so every channel comes out as L exactly.
    const float sat = s > 0.0f ? s : 0.0f;
    return sweepRGB<T>(
        pr, pg, pb,
        [=](T& R, T& G, T& B) {
            float r = R, g = G, b = B;
            if constexpr (std::is_same_v<T, U8>) {
                r /= 255.0f;
                g /= 255.0f;
                b /= 255.0f;
            }
            const float M = maxf(maxf(r, g), b), m = minf(minf(r, g), b);
            // The input lightness is scaled by l and capped at 1; the input's hue and saturation
            // are discarded.
            const float L = minf((M + m) / 2.0f * l, 1.0f);
            // C = (1 − |2L − 1|)·sat, the HSL chroma at lightness L.
            const float C = (L > 0.5f ? 2.0f - 2.0f * L : 2.0f * L) * sat;
            const float base = L - C / 2.0f;
            const float X = C - ramp * C;
            const float nr = base + (wrc * C + wrx * X);
            const float ng = base + (wgc * C + wgx * X);
            const float nb = base + (wbc * C + wbx * X);
            if constexpr (std::is_same_v<T, U8>) {
                // Unlike the other byte kernels, colorize truncates rather than rounds when
                // storing bytes.
                R = truncToByte(nr * 255.0f);
                G = truncToByte(ng * 255.0f);
                B = truncToByte(nb * 255.0f);
            } else {
                R = nr;
                G = ng;
                B = nb;
            }
        },
        true);
}

}  // namespace

// These exported wrappers fix the sample type: 8 for bytes, F for 32-bit floats.
ImageError luminanceContrast8(const PixelView& r, const PixelView& g, const PixelView& b,
                              float factor, float pivot) {
    return luminanceContrast<U8>(r, g, b, factor, pivot);
}
ImageError luminanceContrastF(const PixelView& r, const PixelView& g, const PixelView& b,
                              float factor, float pivot) {
    return luminanceContrast<float>(r, g, b, factor, pivot);
}

ImageError adjustHSL8(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                      float saturation, float lightness) {
    return adjustHSL<U8>(r, g, b, hue, saturation, lightness);
}
ImageError adjustHSLF(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                      float saturation, float lightness) {
    return adjustHSL<float>(r, g, b, hue, saturation, lightness);
}
ImageError adjustHSV8(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                      float saturation, float value) {
    return adjustHSV<U8>(r, g, b, hue, saturation, value);
}
ImageError adjustHSVF(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                      float saturation, float value) {
    return adjustHSV<float>(r, g, b, hue, saturation, value);
}

ImageError colorize8(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                     float saturation, float lightness) {
    return colorize<U8>(r, g, b, hue, saturation, lightness);
}
ImageError colorizeF(const PixelView& r, const PixelView& g, const PixelView& b, float hue,
                     float saturation, float lightness) {
    return colorize<float>(r, g, b, hue, saturation, lightness);
}

// --- Grey ---

ImageError gray8(const PixelView& r, const PixelView& g, const PixelView& b, GrayMethod method,
                 const float weights[3]) {
    switch (method) {
        case GrayMethod::Average:
            return sweepRGB<U8>(r, g, b, [](U8& R, U8& G, U8& B) {
                // Example: 1 + 2 + 2 = 5, times 0.33333334 is about 1.667, which rounds to 2.
                const int sum = R + G + B;
                R = G = B = roundEvenToByte(static_cast<float>(sum) * 0.33333334f);
            });
        case GrayMethod::Minimum:
            return sweepRGB<U8>(r, g, b, [](U8& R, U8& G, U8& B) {
                const U8 m = R < G ? R : G;
                R = G = B = (m < B ? m : B);
            });
        case GrayMethod::Maximum:
            return sweepRGB<U8>(r, g, b, [](U8& R, U8& G, U8& B) {
                const U8 m = R > G ? R : G;
                R = G = B = (m > B ? m : B);
            });
        case GrayMethod::Lightness:
            return sweepRGB<U8>(r, g, b, [](U8& R, U8& G, U8& B) {
                const int lo = R < G ? (R < B ? R : B) : (G < B ? G : B);
                const int hi = R > G ? (R > B ? R : B) : (G > B ? G : B);
                // Adding 1 before halving rounds halves up. Example: lo 10, hi 13 gives (10 + 13 +
                // 1) >> 1 = 12.
                R = G = B = static_cast<U8>((lo + hi + 1) >> 1);
            });
        case GrayMethod::Weighted: {
            // Weights are required only by the weighted method; a null pointer fails before any
            // pixel changes.
            if (!weights) return ImageError::kNullPointerArgument;
            const float w0 = weights[0], w1 = weights[1], w2 = weights[2];
            return sweepRGB<U8>(r, g, b, [=](U8& R, U8& G, U8& B) {
                const float fr = R, fg = G, fb = B;
                R = G = B = roundEvenToByte(fr * w0 + fg * w1 + fb * w2);
            });
        }
    }
    // Reached only for a method value outside the enumeration.
    return ImageError::kInvalidParameter;
}

ImageError grayWeighted8(const PixelView& r, const PixelView& g, const PixelView& b,
                         const float weights[3], const std::uint8_t decode[256],
                         const std::uint8_t encode[256]) {
    if (!weights) return ImageError::kNullPointerArgument;
    // Each weighted term depends on one decoded byte: 256 products per plane, computed as the sum
    // computes them, so the sum of three looked-up terms is the same float.
    struct Tables {
        float terms[3][256];
        std::uint8_t encode[256];
    };
    auto tables = std::make_unique<Tables>();
    for (int i = 0; i < 256; ++i) {
        // A null decode table means identity decoding, and likewise a null encode table below.
        const float v = static_cast<float>(decode ? decode[i] : i);
        for (int c = 0; c < 3; ++c) tables->terms[c][i] = v * weights[c];
        tables->encode[i] = encode ? encode[i] : static_cast<std::uint8_t>(i);
    }
    const Tables* t = tables.get();
    return sweepRGB<U8>(r, g, b, [t](U8& R, U8& G, U8& B) {
        // The weighted sum is rounded to a byte, then passed through the encode table.
        const U8 grey = roundEvenToByte(t->terms[0][R] + t->terms[1][G] + t->terms[2][B]);
        R = G = B = t->encode[grey];
    });
}

ImageError grayF(const PixelView& r, const PixelView& g, const PixelView& b, GrayMethod method,
                 const float weights[3]) {
    switch (method) {
        case GrayMethod::Average:
            return sweepRGB<float>(r, g, b, [](float& R, float& G, float& B) {
                // The float methods neither round nor clamp, so out-of-range samples stay out of
                // range.
                R = G = B = (R + G + B) * 0.33333334f;
            });
        case GrayMethod::Minimum:
            return sweepRGB<float>(
                r, g, b, [](float& R, float& G, float& B) { R = G = B = minf(minf(R, G), B); });
        case GrayMethod::Maximum:
            return sweepRGB<float>(
                r, g, b, [](float& R, float& G, float& B) { R = G = B = maxf(maxf(R, G), B); });
        case GrayMethod::Lightness:
            return sweepRGB<float>(r, g, b, [](float& R, float& G, float& B) {
                R = G = B = (minf(minf(R, G), B) + maxf(maxf(R, G), B)) * 0.5f;
            });
        case GrayMethod::Weighted: {
            if (!weights) return ImageError::kNullPointerArgument;
            const float w0 = weights[0], w1 = weights[1], w2 = weights[2];
            return sweepRGB<float>(r, g, b, [=](float& R, float& G, float& B) {
                R = G = B = R * w0 + G * w1 + B * w2;
            });
        }
    }
    return ImageError::kInvalidParameter;
}

// --- Alpha ---

ImageError alphaToColor8(const PixelView& r, const PixelView& g, const PixelView& b,
                         const PixelView& a, const float color[4]) {
    // Composites each pixel over the colour with an opaque result alpha given by ca. The colour is
    // quantised by truncation. Example: 0.5 gives 127.5, stored as 127.
    if (!color) return ImageError::kNullPointerArgument;
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<float>(static_cast<int>(clampf(color[i], 0.0f, 1.0f) * 255.0f));
    const float cr = c[0], cg = c[1], cb = c[2], ca = c[3];
    return sweepRGBA<U8>(r, g, b, a, [=](U8& R, U8& G, U8& B, U8& A) {
        const float fa = A, inv = 255.0f - fa;
        // Over the ±127 rounding bias, A = 0 yields the colour and A = 255 keeps the sample.
        R = roundEvenToByte((cr * inv + R * fa + 127.0f) / 255.0f);
        G = roundEvenToByte((cg * inv + G * fa + 127.0f) / 255.0f);
        B = roundEvenToByte((cb * inv + B * fa + 127.0f) / 255.0f);
        A = roundEvenToByte((ca * inv + 255.0f * fa + 127.0f) / 255.0f);
    });
}

// The float version has no rounding bias, and the result alpha is ca·(1 − A) + A.
ImageError alphaToColorF(const PixelView& r, const PixelView& g, const PixelView& b,
                         const PixelView& a, const float color[4]) {
    if (!color) return ImageError::kNullPointerArgument;
    const float cr = clampf(color[0], 0, 1), cg = clampf(color[1], 0, 1);
    const float cb = clampf(color[2], 0, 1), ca = clampf(color[3], 0, 1);
    return sweepRGBA<float>(r, g, b, a, [=](float& R, float& G, float& B, float& A) {
        const float inv = 1.0f - A;
        R = cr * inv + R * A;
        G = cg * inv + G * A;
        B = cb * inv + B * A;
        A = ca * inv + A;
    });
}

namespace {

// Distance of sample s from the colour component k, as the fraction of the way to 0 or 1.
inline float awayFrom(float s, float k) {
    // Example: k = 0.2, s = 0.6 gives 0.4 / 0.8 = 0.5. A zero denominator (s == k == 0, or k == 1
    // with s above it) gives 0.
    const float up = 1.0f - k, down = k;
    const float num = s > k ? s - k : k - s;
    const float den = s > k ? up : down;
    return den == 0.0f ? 0.0f : num / (den == 0.0f ? 1.0f : den);
}

// Inverts s = k + alpha·(original − k). At alpha 0 the sample becomes k itself.
inline float unmix(float s, float k, float alpha) {
    return alpha > 0.0f ? (s - k) / (alpha > 0.0f ? alpha : 1.0f) + k : k;
}

template <class T>
ImageError colorToAlpha(const PixelView& r, const PixelView& g, const PixelView& b,
                        const PixelView& a, const float color[3]) {
    if (!color) return ImageError::kNullPointerArgument;
    float k[3];
    for (int i = 0; i < 3; ++i) {
        k[i] = clampf(color[i], 0.0f, 1.0f);
        // For bytes the key is snapped to the byte grid by truncation, so a pixel whose bytes
        // equal it has every distance 0.
        if constexpr (std::is_same_v<T, U8>)
            k[i] = static_cast<float>(static_cast<int>(k[i] * 255.0f)) / 255.0f;
    }
    const float kr = k[0], kg = k[1], kb = k[2];
    return sweepRGBA<T>(r, g, b, a, [=](T& R, T& G, T& B, T& A) {
        const float sr = toUnit(R), sg = toUnit(G), sb = toUnit(B), sa = toUnit(A);
        // The alpha is the largest distance over the three channels, so the pixel keeps just
        // enough opacity to reproduce its most distant channel.
        const float alpha = maxf(maxf(awayFrom(sr, kr), awayFrom(sg, kg)), awayFrom(sb, kb));
        R = fromUnit<T>(unmix(sr, kr, alpha));
        G = fromUnit<T>(unmix(sg, kg, alpha));
        B = fromUnit<T>(unmix(sb, kb, alpha));
        // The computed alpha scales the pixel's existing alpha rather than replacing it.
        A = fromUnit<T>(sa * alpha);
    });
}

}  // namespace

ImageError colorToAlpha8(const PixelView& r, const PixelView& g, const PixelView& b,
                         const PixelView& a, const float color[3]) {
    return colorToAlpha<U8>(r, g, b, a, color);
}
ImageError colorToAlphaF(const PixelView& r, const PixelView& g, const PixelView& b,
                         const PixelView& a, const float color[3]) {
    return colorToAlpha<float>(r, g, b, a, color);
}

}  // namespace lvp
