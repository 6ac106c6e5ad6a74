// Plane-level lookups, gains, gamma, matrix multiply, histograms, box blur and 3 × 3 convolution.
#include "platform/kernels/PlaneKernels.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/graphics/ImageFormat.hpp"
#include "platform/kernels/KernelMath.hpp"
#include "platform/kernels/Sweep.hpp"

namespace lvp {

using namespace kernel_math;

ImageError checkPlane(const PixelView& plane, std::uint64_t sampleBytes) {
    if (!plane.data) return ImageError::kInvalidParameter;
    if (plane.width == 0 || plane.height == 0) return ImageError::kInvalidParameter;
    if (plane.rowBytes / sampleBytes < plane.width) return ImageError::kInvalidRowBytes;
    return ImageError::kNoError;
}

ImageError checkPlanes(const PixelView* const* planes, int n, std::uint64_t sampleBytes) {
    for (int i = 0; i < n; ++i) {
        if (!planes[i]) return ImageError::kNullPointerArgument;
        if (ImageError err = checkPlane(*planes[i], sampleBytes); err != ImageError::kNoError)
            return err;
        if (planes[i]->width != planes[0]->width || planes[i]->height != planes[0]->height ||
            planes[i]->rowBytes != planes[0]->rowBytes)
            return ImageError::kInvalidParameter;
    }
    return ImageError::kNoError;
}

namespace {

template <class T>
T* elements(const PixelView& plane) {
    return static_cast<T*>(plane.data);
}

// Two planes of one filter call: same size, distinct memory.
ImageError checkFilterPlanes(const PixelView& src, const PixelView& dst,
                             std::uint64_t sampleBytes) {
    const PixelView* planes[] = {&src, &dst};
    if (ImageError err = checkPlanes(planes, 2, sampleBytes); err != ImageError::kNoError)
        return err;
    if (src.data == dst.data) return ImageError::kInvalidParameter;
    return ImageError::kNoError;
}

}  // namespace

// --- Lookups and gains ---

namespace {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Byte lookups 64 at a time on processors with AVX-512 VBMI: two 128-entry permutes across the
// table's four registers, the sample's top bit choosing between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint64_t lookupBytes512(
    std::uint8_t* p, std::uint64_t n, const std::uint8_t table[256]) {
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    std::uint64_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i index = _mm512_loadu_si512(p + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
        _mm512_storeu_si512(p + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high));
    }
    return i;
}

// The same on RGBA pixels, a table for each colour: every byte is looked up in each colour's table
// and the results are blended by the byte's place in its pixel. Returns the bytes done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint64_t lookupRGBA512(
    std::uint8_t* p, std::uint64_t n, const std::uint8_t* const tables[3]) {
    __m512i t[3][4];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k) t[c][k] = _mm512_loadu_si512(tables[c] + 64 * k);
    constexpr __mmask64 kRed = 0x1111111111111111ull;
    const __mmask64 place[3] = {kRed, kRed << 1, kRed << 2};
    std::uint64_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i index = _mm512_loadu_si512(p + i);
        const __mmask64 high = _mm512_movepi8_mask(index);
        __m512i out = index;
        for (int c = 0; c < 3; ++c) {
            const __m512i low = _mm512_permutex2var_epi8(t[c][0], index, t[c][1]);
            const __m512i top = _mm512_permutex2var_epi8(t[c][2], index, t[c][3]);
            out = _mm512_mask_blend_epi8(place[c], out, _mm512_mask_blend_epi8(high, low, top));
        }
        _mm512_storeu_si512(p + i, out);
    }
    return i;
}

bool hasByteLookups512() {
    static const bool has =
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    return has;
}
#else
std::uint64_t lookupBytes512(std::uint8_t*, std::uint64_t, const std::uint8_t*) {
    return 0;
}
std::uint64_t lookupRGBA512(std::uint8_t*, std::uint64_t, const std::uint8_t* const*) {
    return 0;
}
bool hasByteLookups512() {
    return false;
}
#endif

}  // namespace

ImageError tableLookup8(const PixelView& plane, const std::uint8_t table[256]) {
    if (!table) return ImageError::kNullPointerArgument;
    if (ImageError err = checkPlane(plane, 1); err != ImageError::kNoError) return err;
    std::uint8_t* p = elements<std::uint8_t>(plane);
    const bool wide = hasByteLookups512();
    sweepPlaneElements<std::uint8_t>(plane, [&](std::uint64_t begin, std::uint64_t end) {
        if (wide) begin += lookupBytes512(p + begin, end - begin, table);
        std::uint8_t local[256];
        std::memcpy(local, table, 256);
        // Eight samples per load and store; the lookups themselves have no vector form here.
        std::uint64_t i = begin;
        for (; i + 8 <= end; i += 8) {
            std::uint64_t in, out = 0;
            std::memcpy(&in, p + i, 8);
            for (int k = 0; k < 8; ++k)
                out |= std::uint64_t{local[(in >> (8 * k)) & 0xFF]} << (8 * k);
            std::memcpy(p + i, &out, 8);
        }
        for (; i < end; ++i) p[i] = local[p[i]];
    });
    return ImageError::kNoError;
}

ImageError tableLookupRGBA8(const PixelView& pixels, const std::uint8_t* const tables[3]) {
    if (!tables) return ImageError::kNullPointerArgument;
    if (ImageError err = checkPlane(pixels, 4); err != ImageError::kNoError) return err;
    // A missing table is the identity, so that every colour takes the same path.
    std::array<std::uint8_t, 256> identity;
    for (int v = 0; v < 256; ++v) identity[v] = static_cast<std::uint8_t>(v);
    const std::uint8_t* t[3];
    for (int c = 0; c < 3; ++c) t[c] = tables[c] ? tables[c] : identity.data();
    const bool wide = hasByteLookups512();
    sweepRows(pixels, [&](std::uint64_t y0, std::uint64_t y1) {
        std::uint8_t local[3][256];
        for (int c = 0; c < 3; ++c) std::memcpy(local[c], t[c], 256);
        const std::uint64_t n = 4 * pixels.width;
        for (std::uint64_t y = y0; y < y1; ++y) {
            std::uint8_t* p = pixels.row(y);
            std::uint64_t i = wide ? lookupRGBA512(p, n, t) : 0;
            // Two pixels per load and store.
            for (; i + 8 <= n; i += 8) {
                std::uint64_t in, out;
                std::memcpy(&in, p + i, 8);
                out = in & 0xFF000000FF000000ull;
                for (int k = 0; k < 8; ++k)
                    if (k % 4 != 3)
                        out |= std::uint64_t{local[k % 4][(in >> (8 * k)) & 0xFF]} << (8 * k);
                std::memcpy(p + i, &out, 8);
            }
            for (; i < n; ++i)
                if (i % 4 != 3) p[i] = local[i % 4][p[i]];
        }
    });
    return ImageError::kNoError;
}

ImageError interpolatedLookupF(const PixelView& plane, const float table[256]) {
    if (!table) return ImageError::kNullPointerArgument;
    if (ImageError err = checkPlane(plane, sizeof(float)); err != ImageError::kNoError) return err;
    // Entry 256 repeats entry 255 so that a sample of exactly 1.0 needs no special case.
    std::array<float, 257> t;
    std::copy(table, table + 256, t.begin());
    t[256] = table[255];
    float* p = elements<float>(plane);
    sweepPlaneElements<float>(plane, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) {
            const float f = clampf(p[i], 0.0f, 1.0f) * 255.0f;
            const int k = static_cast<int>(f);
            const float frac = f - static_cast<float>(k);
            p[i] = t[k] + (t[k + 1] - t[k]) * frac;
        }
    });
    return ImageError::kNoError;
}

ImageError multiplyMinF(const PixelView& plane, float factor, float maximum) {
    if (ImageError err = checkPlane(plane, sizeof(float)); err != ImageError::kNoError) return err;
    float* p = elements<float>(plane);
    sweepPlaneElements<float>(plane, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) p[i] = minf(p[i] * factor, maximum);
    });
    return ImageError::kNoError;
}

ImageError stretchF(const PixelView& plane, float low, float high) {
    if (ImageError err = checkPlane(plane, sizeof(float)); err != ImageError::kNoError) return err;
    if (!(high > low)) return ImageError::kInvalidParameter;
    const float range = high - low;
    float* p = elements<float>(plane);
    sweepPlaneElements<float>(plane, [=](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) p[i] = (clampf(p[i], low, high) - low) / range;
    });
    return ImageError::kNoError;
}

void gainTable8(float factor, std::uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        float v = static_cast<float>(i) * factor;
        // Negative and NaN products would not fit a byte: they go to 0.
        v = v > 0.0f ? std::min(v, 255.0f) : 0.0f;
        table[i] = static_cast<std::uint8_t>(std::lround(v));
    }
}

// --- Gamma ---

void gammaTable8(float exponent, std::uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        float v = std::pow(static_cast<float>(i) / 255.0f, exponent) * 255.0f;
        v = v > 0.0f ? std::min(v, 255.0f) : 0.0f;
        table[i] = static_cast<std::uint8_t>(std::lround(v));
    }
}

ImageError gamma8(const PixelView& plane, float exponent) {
    std::uint8_t table[256];
    gammaTable8(exponent, table);
    return tableLookup8(plane, table);
}

ImageError gammaF(const PixelView& plane, float exponent) {
    if (ImageError err = checkPlane(plane, sizeof(float)); err != ImageError::kNoError) return err;
    float* p = elements<float>(plane);
    sweepPlaneElements<float>(plane, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) {
            const float x = p[i];
            p[i] = x >= 0.0f ? std::pow(x, exponent) : -std::pow(-x, exponent);
        }
    });
    return ImageError::kNoError;
}

namespace {

// Weights of an integer sum divided by `divisor` rounding half up (8-bit results): `half` is
// divisor / 2 + 0.5 and `top` 256 × divisor − 0.5, so that the clamped sum is an integer plus a
// half. Float results use only the weights.
struct Affine3 {
    float m[9];
    float half, reciprocal, top;
};

// The float path of the 8-bit kernels: every integer sum below 2^23 in magnitude is exact, and
// multiplying s + ½ (s an integer in 0..256d − 1) by the rounded 1 / d errs by at most 2^-15,
// less than the ½ / d that separates (s + ½) / d from an integer while d < 16384 — so truncating
// it gives the exact floor of s / d, without a division.
constexpr std::int32_t kLargestFloatDivisor = 16383;

Affine3 integerWeights(const float m[9], std::int32_t divisor) {
    const auto d = static_cast<float>(divisor);
    return {{m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]},
            static_cast<float>(divisor / 2) + 0.5f,
            1.0f / d,
            256.0f * d - 0.5f};
}

inline std::uint8_t dividedToByte(float sum, const Affine3& w) {
    return static_cast<std::uint8_t>(
        static_cast<std::int32_t>(clampf(sum, 0.5f, w.top) * w.reciprocal));
}

// Byte stores could alias anything, so the weights come by value and the planes as __restrict.
LV_KERNEL_CLONES void matrixLoop8(std::uint8_t* __restrict a, std::uint8_t* __restrict b,
                                  std::uint8_t* __restrict c, std::uint64_t begin,
                                  std::uint64_t end, Affine3 w) {
    const float* m = w.m;
    for (std::uint64_t i = begin; i < end; ++i) {
        const float r = a[i], g = b[i], bl = c[i];
        a[i] = dividedToByte(m[0] * r + m[1] * g + m[2] * bl + w.half, w);
        b[i] = dividedToByte(m[3] * r + m[4] * g + m[5] * bl + w.half, w);
        c[i] = dividedToByte(m[6] * r + m[7] * g + m[8] * bl + w.half, w);
    }
}

// Bytes [step, end) of a row of pixels `step` bytes wide, each sample from the same sample of
// its neighbours.
template <int step>
LV_KERNEL_CLONES void convolveLoop8(const std::uint8_t* a, const std::uint8_t* b,
                                    const std::uint8_t* c, std::uint8_t* __restrict out,
                                    std::uint64_t end, Affine3 w) {
    const float* k = w.m;
    for (std::uint64_t x = step; x < end; ++x) {
        const float s = k[0] * a[x - step] + k[1] * a[x] + k[2] * a[x + step] + k[3] * b[x - step] +
                        k[4] * b[x] + k[5] * b[x + step] + k[6] * c[x - step] + k[7] * c[x] +
                        k[8] * c[x + step] + w.half;
        out[x] = dividedToByte(s, w);
    }
}

// The same when the eight neighbours share one weight (sharpening): the weighted sum is the same
// integer, reached with fewer operations.
template <int step>
LV_KERNEL_CLONES void convolveRingLoop8(const std::uint8_t* a, const std::uint8_t* b,
                                        const std::uint8_t* c, std::uint8_t* __restrict out,
                                        std::uint64_t end, Affine3 w) {
    const float ring = w.m[0], centre = w.m[4];
    for (std::uint64_t x = step; x < end; ++x) {
        const float around = static_cast<float>(a[x - step] + a[x] + a[x + step] + b[x - step] +
                                                b[x + step] + c[x - step] + c[x] + c[x + step]);
        out[x] = dividedToByte(centre * b[x] + ring * around + w.half, w);
    }
}

// Sharpening's kernels: a ring of weight q around a centre of 100 − 8q, divided by 100. The sum
// 100·b + q·L (L = the ring − 8b) over 100 is b + (q·L + 50) / 100, and where |q·L| passes 25600
// the result is 0 or 255 whatever b is: clamping L to ±reach (= ⌈25650 / |q|⌉) and q·L to
// −25650..25550 changes no result and keeps every step in 16 bits, twice the pixels a vector of
// the float path. The division is exact: ⌊u / 100⌋ = ⌊⌊u / 4⌋ · 41944 / 2^20⌋ for u ≤ 51200.
template <int step>
LV_KERNEL_CLONES void sharpenLoop8(const std::uint8_t* a, const std::uint8_t* b,
                                   const std::uint8_t* c, std::uint8_t* __restrict out,
                                   std::uint64_t end, std::int16_t q, std::int16_t reach) {
    for (std::uint64_t x = step; x < end; ++x) {
        const auto around =
            static_cast<std::int16_t>(a[x - step] + a[x] + a[x + step] + b[x - step] + b[x + step] +
                                      c[x - step] + c[x] + c[x + step]);
        const auto excess = static_cast<std::int16_t>(around - 8 * b[x]);
        const auto l = std::clamp<std::int16_t>(excess, static_cast<std::int16_t>(-reach), reach);
        const auto t = std::clamp<std::int16_t>(static_cast<std::int16_t>(q * l), -25650, 25550);
        const auto u = static_cast<std::uint16_t>(t + 25650);
        const auto high = static_cast<std::uint16_t>((std::uint32_t{u} >> 2) * 41944u >> 16);
        const auto v = static_cast<std::int16_t>(b[x] + (high >> 4) - 256);
        out[x] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(v, 0, 255));
    }
}

// Alpha (the last byte of each RGBA pixel, the high byte of its little-endian word) of `pixels`
// pixels back from the source row.
static_assert(std::endian::native == std::endian::little);
LV_KERNEL_CLONES void keepAlpha(const std::uint8_t* from, std::uint8_t* __restrict to,
                                std::uint64_t pixels) {
    for (std::uint64_t x = 0; x < pixels; ++x) {
        std::uint32_t src, dst;
        std::memcpy(&src, from + 4 * x, 4);
        std::memcpy(&dst, to + 4 * x, 4);
        dst = (dst & 0x00FFFFFFu) | (src & 0xFF000000u);
        std::memcpy(to + 4 * x, &dst, 4);
    }
}

LV_KERNEL_CLONES void convolveLoopF(const float* a, const float* b, const float* c,
                                    float* __restrict out, std::uint64_t end, Affine3 w) {
    const float* k = w.m;
    for (std::uint64_t x = 1; x < end; ++x) {
        out[x] = k[0] * a[x - 1] + k[1] * a[x] + k[2] * a[x + 1] + k[3] * b[x - 1] + k[4] * b[x] +
                 k[5] * b[x + 1] + k[6] * c[x - 1] + k[7] * c[x] + k[8] * c[x + 1];
    }
}

// col[x] ± row[x] over one row: the vertical step of the box blur.
template <class In, class Sum>
LV_KERNEL_CLONES void accumulateRow(Sum* __restrict col, const In* __restrict row, std::uint64_t w,
                                    bool add) {
    if (add) {
        for (std::uint64_t x = 0; x < w; ++x) col[x] += static_cast<Sum>(row[x]);
    } else {
        for (std::uint64_t x = 0; x < w; ++x) col[x] -= static_cast<Sum>(row[x]);
    }
}

}  // namespace

// --- Planar matrix multiply ---

ImageError matrixMultiply8(const PixelView& p0, const PixelView& p1, const PixelView& p2,
                           const std::int16_t matrix[9], std::int32_t divisor) {
    if (!matrix) return ImageError::kNullPointerArgument;
    const PixelView* planes[] = {&p0, &p1, &p2};
    if (ImageError err = checkPlanes(planes, 3, 1); err != ImageError::kNoError) return err;
    if (divisor <= 0) return ImageError::kInvalidParameter;
    std::uint8_t* a = elements<std::uint8_t>(p0);
    std::uint8_t* b = elements<std::uint8_t>(p1);
    std::uint8_t* c = elements<std::uint8_t>(p2);
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = matrix[i];
    const std::int64_t d = divisor;
    if (divisor <= kLargestFloatDivisor) {
        // Every product of an int16 and a byte, and every sum of two, is exact in float; a sum of
        // three beyond 2^23 clamps anyway (see Affine3).
        const Affine3 mf = integerWeights(m, divisor);
        sweepPlaneElements<std::uint8_t>(p0, [=](std::uint64_t begin, std::uint64_t end) {
            matrixLoop8(a, b, c, begin, end, mf);
        });
        return ImageError::kNoError;
    }
    sweepPlaneElements<std::uint8_t>(p0, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) {
            const std::int64_t in[3] = {a[i], b[i], c[i]};
            std::uint8_t out[3];
            for (int k = 0; k < 3; ++k) {
                std::int64_t s = matrix[3 * k] * in[0] + matrix[3 * k + 1] * in[1] +
                                 matrix[3 * k + 2] * in[2] + d / 2;
                s = s < 0 ? 0 : s / d;
                out[k] = static_cast<std::uint8_t>(std::min<std::int64_t>(s, 255));
            }
            a[i] = out[0];
            b[i] = out[1];
            c[i] = out[2];
        }
    });
    return ImageError::kNoError;
}

ImageError matrixMultiplyF(const PixelView& p0, const PixelView& p1, const PixelView& p2,
                           const float matrix[9]) {
    if (!matrix) return ImageError::kNullPointerArgument;
    const PixelView* planes[] = {&p0, &p1, &p2};
    if (ImageError err = checkPlanes(planes, 3, sizeof(float)); err != ImageError::kNoError)
        return err;
    float* a = elements<float>(p0);
    float* b = elements<float>(p1);
    float* c = elements<float>(p2);
    float m[9];
    std::copy(matrix, matrix + 9, m);
    sweepPlaneElements<float>(p0, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) {
            const float r = a[i], g = b[i], bl = c[i];
            a[i] = m[0] * r + m[1] * g + m[2] * bl;
            b[i] = m[3] * r + m[4] * g + m[5] * bl;
            c[i] = m[6] * r + m[7] * g + m[8] * bl;
        }
    });
    return ImageError::kNoError;
}

// --- Histograms ---

namespace {

// Rows are counted in parallel into private histograms that are summed at the end. Four
// interleaved sub-histograms per worker avoid stalls on runs of equal values.
template <class Bin>
void countRows(const PixelView& plane, std::uint64_t histogram[256], Bin bin) {
    std::fill(histogram, histogram + 256, 0);
    std::mutex merge;
    sweepRows(plane, [&](std::uint64_t y0, std::uint64_t y1) {
        std::vector<std::uint32_t> local(4 * 256, 0);
        std::array<std::uint64_t, 256> total{};
        for (std::uint64_t y = y0; y < y1; ++y) {
            std::uint64_t x = 0;
            for (; x + 4 <= plane.width; x += 4) {
                ++local[bin(plane, y, x)];
                ++local[256 + bin(plane, y, x + 1)];
                ++local[512 + bin(plane, y, x + 2)];
                ++local[768 + bin(plane, y, x + 3)];
            }
            for (; x < plane.width; ++x) ++local[bin(plane, y, x)];
            // Flush before a 32-bit count could overflow on very wide rows.
            if ((y - y0) % 4096 == 4095 || y + 1 == y1) {
                for (int i = 0; i < 256; ++i) {
                    total[i] +=
                        std::uint64_t{local[i]} + local[256 + i] + local[512 + i] + local[768 + i];
                }
                std::fill(local.begin(), local.end(), 0);
            }
        }
        std::lock_guard<std::mutex> lock(merge);
        for (int i = 0; i < 256; ++i) histogram[i] += total[i];
    });
}

}  // namespace

ImageError histogram8(const PixelView& plane, std::uint64_t histogram[256]) {
    if (!histogram) return ImageError::kNullPointerArgument;
    if (ImageError err = checkPlane(plane, 1); err != ImageError::kNoError) return err;
    countRows(plane, histogram, [](const PixelView& p, std::uint64_t y, std::uint64_t x) {
        return static_cast<unsigned>(p.row<std::uint8_t>(y)[x]);
    });
    return ImageError::kNoError;
}

ImageError histogramRGBA8(const PixelView& pixels, std::uint64_t histograms[3][256]) {
    if (!histograms) return ImageError::kNullPointerArgument;
    if (ImageError err = checkPlane(pixels, 4); err != ImageError::kNoError) return err;
    for (int c = 0; c < 3; ++c) std::fill(histograms[c], histograms[c] + 256, 0);
    std::mutex merge;
    sweepRows(pixels, [&](std::uint64_t y0, std::uint64_t y1) {
        // Four sets of 32-bit counts, pixel x counting in set x mod 4, so that runs of equal
        // colours do not wait on one counter; flushed long before they could overflow.
        constexpr int kSets = 4;
        std::vector<std::uint32_t> local(kSets * 3 * 256, 0);
        std::array<std::array<std::uint64_t, 256>, 3> total{};
        auto flush = [&] {
            for (int k = 0; k < kSets; ++k)
                for (int c = 0; c < 3; ++c)
                    for (int v = 0; v < 256; ++v) total[c][v] += local[(k * 3 + c) * 256 + v];
            std::fill(local.begin(), local.end(), 0);
        };
        std::uint64_t counted = 0;
        for (std::uint64_t y = y0; y < y1; ++y) {
            const std::uint8_t* p = pixels.row(y);
            std::uint64_t x = 0;
            for (; x + kSets <= pixels.width; x += kSets, p += 4 * kSets)
                for (int k = 0; k < kSets; ++k)
                    for (int c = 0; c < 3; ++c) ++local[(k * 3 + c) * 256 + p[4 * k + c]];
            for (; x < pixels.width; ++x, p += 4)
                for (int c = 0; c < 3; ++c) ++local[c * 256 + p[c]];
            counted += pixels.width;
            if (counted >= (1ull << 30)) {
                flush();
                counted = 0;
            }
        }
        flush();
        std::lock_guard<std::mutex> lock(merge);
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v) histograms[c][v] += total[c][v];
    });
    return ImageError::kNoError;
}

ImageError histogramF(const PixelView& plane, std::uint64_t histogram[256]) {
    if (!histogram) return ImageError::kNullPointerArgument;
    if (ImageError err = checkPlane(plane, sizeof(float)); err != ImageError::kNoError) return err;
    countRows(plane, histogram, [](const PixelView& p, std::uint64_t y, std::uint64_t x) {
        const float v = clampf(p.row<float>(y)[x] * 256.0f, 0.0f, 255.0f);
        return static_cast<unsigned>(v);
    });
    return ImageError::kNoError;
}

// --- Box blur ---

namespace {

// The box is clipped to the image, so a radius beyond the larger side changes nothing more; the
// clip keeps hostile radii from sizing the work buffers.
std::uint64_t effectiveRadius(const PixelView& p, std::uint32_t radius) {
    return std::min<std::uint64_t>(radius, std::max(p.width, p.height));
}

// Number of pixels of [i − r, i + r] inside [0, n).
inline std::uint64_t clippedCount(std::uint64_t i, std::uint64_t r, std::uint64_t n) {
    const std::uint64_t lo = i >= r ? i - r : 0;
    const std::uint64_t hi = std::min(n - 1, i + r);
    return hi - lo + 1;
}

// Separable running sums. Each worker keeps, for its current row y, the column sums over rows
// [y − r, y + r] (clipped), padded with r + 1 zeros on both sides so that the horizontal running
// sum needs no edge tests; sliding to the next row adds one row and removes one.
template <class In, class Sum, class Store>
void boxRows(const PixelView& src, std::uint64_t r, Store store) {
    const std::uint64_t w = src.width, h = src.height;
    sweepRows(src, [&](std::uint64_t y0, std::uint64_t y1) {
        std::vector<Sum> padded(w + 2 * r + 2, Sum(0));
        Sum* col = padded.data() + r + 1;
        const std::uint64_t first = y0 >= r ? y0 - r : 0;
        const std::uint64_t last = std::min(h - 1, y0 + r);
        for (std::uint64_t y = first; y <= last; ++y)
            accumulateRow<In, Sum>(col, src.row<In>(y), w, true);
        for (std::uint64_t y = y0; y < y1; ++y) {
            store(y, col, clippedCount(y, r, h));
            if (y + 1 == y1) break;
            if (y + r + 1 < h) accumulateRow<In, Sum>(col, src.row<In>(y + r + 1), w, true);
            if (y >= r) accumulateRow<In, Sum>(col, src.row<In>(y - r), w, false);
        }
    });
}

}  // namespace

namespace {

// The rounded mean floor((2 sum + area) / (2 area)) of the interior of a row, where the box is
// not clipped sideways: sums from the prefix sums of the column sums, the quotient estimated in
// float and corrected exactly. Exact while 511 × area < 2^24 (every value below is then an
// integer a float holds exactly).
LV_KERNEL_CLONES void boxMeanInterior8(const std::uint32_t* __restrict prefix,
                                       std::uint8_t* __restrict out, std::uint64_t begin,
                                       std::uint64_t end, std::uint64_t r, float area,
                                       float inverse) {
    const float den = 2.0f * area;
    for (std::uint64_t x = begin; x < end; ++x) {
        const float sum =
            static_cast<float>(static_cast<std::int32_t>(prefix[x + r + 1] - prefix[x - r]));
        const float num = 2.0f * sum + area;
        float q = static_cast<float>(static_cast<std::int32_t>(num * inverse));
        const float product = q * den;
        q = product > num ? q - 1.0f : (product + den <= num ? q + 1.0f : q);
        out[x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(q < 255.0f ? q : 255.0f));
    }
}

// The same for any x (the clipped edges, and boxes too large for the float estimate), in
// integers.
inline std::uint8_t boxMean8(std::uint64_t sum, std::uint64_t area) {
    const std::uint64_t q = (2 * sum + area) / (2 * area);
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(q, 255));
}

}  // namespace

ImageError boxBlur8(const PixelView& src, const PixelView& dst, std::uint32_t radius) {
    if (ImageError err = checkFilterPlanes(src, dst, 1); err != ImageError::kNoError) return err;
    const std::uint64_t r = effectiveRadius(src, radius);
    const std::uint64_t w = src.width;
    // Column sums reach (2r + 1) × 255 and a row of them w times that; beyond 32 bits, or where
    // the float estimate of the quotient would not be exact, every pixel takes the integer path.
    const std::uint64_t side = 2 * r + 1;
    const bool fast = side * side * 511 < (1u << 24) && w * side * 255 < (1ull << 32);
    std::vector<std::uint64_t> cols(w);
    for (std::uint64_t x = 0; x < w; ++x) cols[x] = clippedCount(x, r, w);
    // Interior columns, whose box is not clipped sideways.
    const std::uint64_t inner0 = std::min(r, w), inner1 = w > r ? std::max(inner0, w - r) : inner0;
    boxRows<std::uint8_t, std::uint32_t>(
        src, r, [&](std::uint64_t y, const std::uint32_t* col, std::uint64_t rows) {
            thread_local std::vector<std::uint32_t> prefix;
            thread_local std::vector<std::uint64_t> wide;
            std::uint8_t* out = dst.row<std::uint8_t>(y);
            if (fast) {
                // prefix[i] is the sum of the column sums left of column i − r − 1.
                prefix.resize(w + 1);
                std::uint32_t run = 0;
                prefix[0] = 0;
                for (std::uint64_t x = 0; x < w; ++x) prefix[x + 1] = run += col[x];
                auto boxSum = [&](std::uint64_t x) {
                    const std::uint64_t lo = x >= r ? x - r : 0, hi = std::min(w, x + r + 1);
                    return std::uint64_t{prefix[hi] - prefix[lo]};
                };
                for (std::uint64_t x = 0; x < inner0; ++x)
                    out[x] = boxMean8(boxSum(x), cols[x] * rows);
                const float area = static_cast<float>(side * rows);
                boxMeanInterior8(prefix.data(), out, inner0, inner1, r, area, 1.0f / (2.0f * area));
                for (std::uint64_t x = inner1; x < w; ++x)
                    out[x] = boxMean8(boxSum(x), cols[x] * rows);
                return;
            }
            wide.resize(w + 1);
            std::uint64_t run = 0;
            wide[0] = 0;
            for (std::uint64_t x = 0; x < w; ++x) wide[x + 1] = run += col[x];
            for (std::uint64_t x = 0; x < w; ++x) {
                const std::uint64_t lo = x >= r ? x - r : 0, hi = std::min(w, x + r + 1);
                out[x] = boxMean8(wide[hi] - wide[lo], cols[x] * rows);
            }
        });
    return ImageError::kNoError;
}

ImageError boxBlurF(const PixelView& src, const PixelView& dst, std::uint32_t radius) {
    if (ImageError err = checkFilterPlanes(src, dst, sizeof(float)); err != ImageError::kNoError)
        return err;
    const std::uint64_t r = effectiveRadius(src, radius);
    const std::uint64_t w = src.width;
    std::vector<double> invCols(w);
    for (std::uint64_t x = 0; x < w; ++x)
        invCols[x] = 1.0 / static_cast<double>(clippedCount(x, r, w));
    boxRows<float, double>(src, r, [&](std::uint64_t y, const double* col, std::uint64_t rows) {
        float* out = dst.row<float>(y);
        const double invRows = 1.0 / static_cast<double>(rows);
        double sum = 0;
        for (std::uint64_t x = 0; x <= r && x < w; ++x) sum += col[x];
        for (std::uint64_t x = 0; x < w; ++x) {
            out[x] = static_cast<float>(sum * invCols[x] * invRows);
            sum += col[x + r + 1];
            sum -= col[static_cast<std::int64_t>(x) - static_cast<std::int64_t>(r)];
        }
    });
    return ImageError::kNoError;
}

// --- 3 × 3 convolution ---

namespace {

// Rows of `step`-sample pixels: the outermost rows and pixels copied, the others through
// inner(above, row, below, out, end) over samples [step, end).
template <class T, int step = 1, class Inner>
void convolveRows(const PixelView& src, const PixelView& dst, Inner inner) {
    const std::uint64_t w = src.width, h = src.height;
    sweepRows(src, [&](std::uint64_t y0, std::uint64_t y1) {
        for (std::uint64_t y = y0; y < y1; ++y) {
            const T* s = src.row<T>(y);
            T* d = dst.row<T>(y);
            if (y == 0 || y + 1 == h || w < 3) {
                std::memcpy(d, s, w * step * sizeof(T));
                continue;
            }
            std::memcpy(d, s, step * sizeof(T));
            std::memcpy(d + (w - 1) * step, s + (w - 1) * step, step * sizeof(T));
            inner(src.row<T>(y - 1), s, src.row<T>(y + 1), d, (w - 1) * step);
        }
    });
}

// convolve3x3_8 on pixels of `step` bytes, each from the same byte of its neighbours; RGBA pixels
// (step 4) keep their alpha, filtered with the colours as a vector's work and then put back.
template <int step>
void convolveBytes(const PixelView& src, const PixelView& dst, const std::int16_t kernel[9],
                   std::int32_t divisor) {
    std::int64_t magnitude = 0;
    for (int i = 0; i < 9; ++i) magnitude += std::abs(std::int64_t{kernel[i]});
    if (magnitude * 255 < (1 << 24) && divisor <= kLargestFloatDivisor) {
        // Every partial sum stays below 2^24 in magnitude, so float arithmetic is exact here
        // (see Affine3).
        float k[9];
        for (int i = 0; i < 9; ++i) k[i] = kernel[i];
        const Affine3 w = integerWeights(k, divisor);
        bool ring = true;
        for (int i = 0; i < 9; ++i) ring = ring && (i == 4 || kernel[i] == kernel[0]);
        const std::int16_t q = kernel[0];
        const bool sharpen =
            ring && divisor == 100 && kernel[4] == 100 - 8 * q && std::abs(q) <= 4096;
        const auto reach =
            static_cast<std::int16_t>(q == 0 ? 2040 : (25650 + std::abs(q) - 1) / std::abs(q));
        convolveRows<std::uint8_t, step>(
            src, dst,
            [=](const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                std::uint8_t* out, std::uint64_t end) {
                if (sharpen)
                    sharpenLoop8<step>(a, b, c, out, end, q, reach);
                else if (ring)
                    convolveRingLoop8<step>(a, b, c, out, end, w);
                else
                    convolveLoop8<step>(a, b, c, out, end, w);
                if constexpr (step == 4) keepAlpha(b + 4, out + 4, end / 4 - 1);
            });
        return;
    }
    const std::int64_t d = divisor;
    convolveRows<std::uint8_t, step>(
        src, dst,
        [&](const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint8_t* out,
            std::uint64_t end) {
            for (std::uint64_t x = step; x < end; ++x) {
                const std::uint8_t* rows[3] = {a, b, c};
                std::int64_t s = d / 2;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i)
                        s += kernel[3 * j + i] * std::int64_t{rows[j][x + (i - 1) * step]};
                s = s < 0 ? 0 : s / d;
                out[x] = static_cast<std::uint8_t>(std::min<std::int64_t>(s, 255));
            }
            if constexpr (step == 4) keepAlpha(b + 4, out + 4, end / 4 - 1);
        });
}

}  // namespace

ImageError convolve3x3_8(const PixelView& src, const PixelView& dst, const std::int16_t kernel[9],
                         std::int32_t divisor) {
    if (!kernel) return ImageError::kNullPointerArgument;
    if (ImageError err = checkFilterPlanes(src, dst, 1); err != ImageError::kNoError) return err;
    if (divisor <= 0) return ImageError::kInvalidParameter;
    convolveBytes<1>(src, dst, kernel, divisor);
    return ImageError::kNoError;
}

ImageError convolve3x3RGBA8(const PixelView& src, const PixelView& dst,
                            const std::int16_t kernel[9], std::int32_t divisor) {
    if (!kernel) return ImageError::kNullPointerArgument;
    if (ImageError err = checkFilterPlanes(src, dst, 4); err != ImageError::kNoError) return err;
    if (divisor <= 0) return ImageError::kInvalidParameter;
    convolveBytes<4>(src, dst, kernel, divisor);
    return ImageError::kNoError;
}

ImageError convolve3x3F(const PixelView& src, const PixelView& dst, const float kernel[9]) {
    if (!kernel) return ImageError::kNullPointerArgument;
    if (ImageError err = checkFilterPlanes(src, dst, sizeof(float)); err != ImageError::kNoError)
        return err;
    float k[9];
    std::copy(kernel, kernel + 9, k);
    const Affine3 w{{k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8]}, 0, 1, 0};
    convolveRows<float>(src, dst,
                        [=](const float* a, const float* b, const float* c, float* out,
                            std::uint64_t end) { convolveLoopF(a, b, c, out, end, w); });
    return ImageError::kNoError;
}

ImageError copyPlane(const PixelView& src, const PixelView& dst, std::uint64_t sampleBytes) {
    if (sampleBytes == 0) return ImageError::kInvalidParameter;
    const PixelView* planes[] = {&src, &dst};
    if (ImageError err = checkPlanes(planes, 2, sampleBytes); err != ImageError::kNoError)
        return err;
    if (src.data == dst.data) return ImageError::kNoError;
    sweepRows(src, [&](std::uint64_t y0, std::uint64_t y1) {
        for (std::uint64_t y = y0; y < y1; ++y)
            std::memcpy(dst.row(y), src.row(y), src.width * sampleBytes);
    });
    return ImageError::kNoError;
}

}  // namespace lvp
