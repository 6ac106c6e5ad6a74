// Lanczos-3 resampling: separable, row-streamed through a small ring of source rows, alpha
// weighted, run in bands of output rows on the parallel sweep.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <type_traits>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/ImageFormat.hpp"

namespace lvp {

namespace {

using v4f = float __attribute__((vector_size(16)));

constexpr double kLobes = 3.0;
// Sizes beyond this would overflow the 32-bit tap indices.
constexpr std::uint64_t kMaxSide = 1ull << 30;

double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-12) return 1.0;
    if (x >= kLobes) return 0.0;
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// For each output index, the source range and its normalised weights along one axis.
struct Taps {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;  // `stride` per output index
    std::uint32_t stride = 0;
    std::uint32_t maxCount = 0;
};

// Output pixels [first, first + count) of an axis whose pixel i has its centre at source position
// (i + 0.5 − offset) / scale, over `in` source pixels.
Taps computeTaps(std::uint64_t in, double scale, double offset, std::int64_t first,
                 std::uint64_t count) {
    Taps t;
    const double inPerOut = 1.0 / scale;
    // Reducing widens the window so that it covers every source pixel (a low-pass filter).
    const double filterScale = std::max(inPerOut, 1.0);
    const double support = kLobes * filterScale;
    const std::int64_t last = static_cast<std::int64_t>(in) - 1;
    t.stride = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(in, static_cast<std::uint64_t>(std::ceil(2 * support)) + 3));
    t.start.resize(count);
    t.count.resize(count);
    t.weights.assign(count * t.stride, 0.0f);
    std::vector<double> w(t.stride);
    for (std::uint64_t i = 0; i < count; ++i) {
        const double center =
            (static_cast<double>(first) + static_cast<double>(i) + 0.5 - offset) * inPerOut;
        const auto lo = static_cast<std::int64_t>(std::floor(center - support));
        const auto hi = static_cast<std::int64_t>(std::ceil(center + support));
        const std::int64_t first = std::clamp<std::int64_t>(lo, 0, last);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0.0;
        for (std::int64_t j = lo; j <= hi; ++j) {
            const double v = lanczos3((static_cast<double>(j) + 0.5 - center) / filterScale);
            if (v == 0.0) continue;
            // Beyond the edges the edge pixel repeats: fold its weight onto it.
            const std::int64_t k = std::clamp<std::int64_t>(j, 0, last) - first;
            w[static_cast<std::size_t>(k)] += v;
            sum += v;
        }
        std::size_t n = static_cast<std::size_t>(std::clamp<std::int64_t>(hi, 0, last) - first + 1);
        n = std::min<std::size_t>(n, t.stride);
        std::size_t b = 0;
        while (b + 1 < n && std::fabs(w[b]) < 1e-9 * std::fabs(sum)) ++b;
        while (n > b + 1 && std::fabs(w[n - 1]) < 1e-9 * std::fabs(sum)) --n;
        if (sum == 0.0) {
            w[b] = sum = 1.0;
        }
        t.start[i] = static_cast<std::uint32_t>(first + static_cast<std::int64_t>(b));
        t.count[i] = static_cast<std::uint32_t>(n - b);
        float* dst = &t.weights[i * t.stride];
        for (std::size_t k = b; k < n; ++k) dst[k - b] = static_cast<float>(w[k] / sum);
        t.maxCount = std::max(t.maxCount, t.count[i]);
    }
    return t;
}

template <int L>
using Lane = std::conditional_t<L == 1, float, v4f>;

template <class S>
const S* sampleRow(const ScaleImage& img, int c, std::uint64_t y) {
    return reinterpret_cast<const S*>(static_cast<const std::uint8_t*>(img.channel[c]) +
                                      y * img.rowBytes[c]);
}

template <class S>
S* sampleRowOut(const ScaleImage& img, int c, std::uint64_t y) {
    return reinterpret_cast<S*>(static_cast<std::uint8_t*>(img.channel[c]) + y * img.rowBytes[c]);
}

// Full scale of a sample: alpha of 1 is 255 in bytes.
template <class S>
constexpr float kUnit = std::is_same_v<S, std::uint8_t> ? 255.0f : 1.0f;

// The kernels are inlined into two copies of the band driver: one for the baseline instruction
// set and one for AVX2 with FMA, chosen at run time.
#define LV_KERNEL inline __attribute__((always_inline))

// Interleaved pixels whose channels sit side by side in channel order (RGBA, RGB, …).
bool isPacked(const ScaleImage& img) {
    const std::size_t bytes = img.type == SampleType::UInt8 ? 1 : 4;
    if (img.rowReader || !img.channel[0]) return false;
    if (img.pixelStride != static_cast<std::uint32_t>(img.channels)) return false;
    for (int c = 1; c < img.channels; ++c) {
        if (static_cast<const std::uint8_t*>(img.channel[c]) !=
                static_cast<const std::uint8_t*>(img.channel[0]) + c * bytes ||
            img.rowBytes[c] != img.rowBytes[0]) {
            return false;
        }
    }
    return true;
}

// Reads source row y into lanes, premultiplied by alpha when there is one.
template <int L, class S>
LV_KERNEL void loadRow(const ScaleImage& src, bool packed, std::uint64_t y, Lane<L>* out) {
    const std::uint64_t w = src.width;
    const std::uint32_t step = src.pixelStride;
    if constexpr (L == 1) {
        if (src.rowReader) {
            src.rowReader(y, out);
            return;
        }
        const S* s = sampleRow<S>(src, 0, y);
        for (std::uint64_t x = 0; x < w; ++x) out[x] = static_cast<float>(s[x * step]);
    } else {
        if (src.rowReader) {
            src.rowReader(y, reinterpret_cast<float*>(out));
        } else if (packed && src.channels == 4) {
            // Contiguous samples: a plain conversion loop that vectorises.
            const S* __restrict s = sampleRow<S>(src, 0, y);
            float* __restrict o = reinterpret_cast<float*>(out);
            for (std::uint64_t i = 0; i < w * 4; ++i) o[i] = static_cast<float>(s[i]);
        } else if (packed && src.channels == 3) {
            const S* __restrict s = sampleRow<S>(src, 0, y);
            for (std::uint64_t x = 0; x < w; ++x) {
                out[x] = v4f{static_cast<float>(s[x * 3]), static_cast<float>(s[x * 3 + 1]),
                             static_cast<float>(s[x * 3 + 2]), 0.0f};
            }
        } else if (step == 1 && src.channels == 4) {
            const S *s0 = sampleRow<S>(src, 0, y), *s1 = sampleRow<S>(src, 1, y);
            const S *s2 = sampleRow<S>(src, 2, y), *s3 = sampleRow<S>(src, 3, y);
            for (std::uint64_t x = 0; x < w; ++x) {
                out[x] = v4f{static_cast<float>(s0[x]), static_cast<float>(s1[x]),
                             static_cast<float>(s2[x]), static_cast<float>(s3[x])};
            }
        } else {
            for (std::uint64_t x = 0; x < w; ++x) out[x] = v4f{0, 0, 0, 0};
            for (int c = 0; c < src.channels; ++c) {
                const S* s = sampleRow<S>(src, c, y);
                for (std::uint64_t x = 0; x < w; ++x) out[x][c] = static_cast<float>(s[x * step]);
            }
        }
        if (src.alphaChannel >= 0) {
            const int a = src.alphaChannel;
            if constexpr (std::is_same_v<S, std::uint8_t>) {
                // An opaque row's weights are 255 × (1 / 255), exactly 1 in floats: skip them.
                if (packed && src.channels == 4 && !src.rowReader) {
                    // The AND of all pixels, a word at a time: its alpha byte is 255 only if
                    // every alpha is.
                    const S* s = sampleRow<S>(src, 0, y);
                    std::uint32_t all = ~0u;
                    for (std::uint64_t x = 0; x < w; ++x) {
                        std::uint32_t word;
                        std::memcpy(&word, s + x * 4, 4);
                        all &= word;
                    }
                    std::uint8_t bytes[4];
                    std::memcpy(bytes, &all, 4);
                    if (bytes[a] == 255) return;
                }
            }
            v4f colour{1, 1, 1, 1}, alpha{0, 0, 0, 0};
            colour[a] = 0.0f;
            alpha[a] = 1.0f;
            const v4f scaled = colour * (1.0f / kUnit<S>);
            for (std::uint64_t x = 0; x < w; ++x) out[x] *= out[x][a] * scaled + alpha;
        }
    }
}

// Source rows of one band: stored rows, or rows read in order from a sequential reader into one
// scratch row that then loads like a stored packed row (the same arithmetic either way).
struct BandRows {
    explicit BandRows(const ScaleImage& source) : src(source), packed(isPacked(source)) {
        if (!src.sequentialReader) return;
        const std::size_t bytes = src.type == SampleType::UInt8 ? 1 : 4;
        scratch.resize(static_cast<std::size_t>(src.width) * src.channels * bytes);
        const PixelView row{
            .data = scratch.data(), .height = 1, .width = src.width, .rowBytes = scratch.size()};
        line = ScaleImage::interleaved(row, src.channels, src.type, src.alphaChannel);
    }

    template <int L, class S>
    LV_KERNEL void load(std::uint64_t y, Lane<L>* out) {
        if (!src.sequentialReader) return loadRow<L, S>(src, packed, y, out);
        if (failed || !src.sequentialReader(y, scratch.data())) {
            // The band runs to its end on empty rows; the scaling then reports the failure.
            failed = true;
            std::fill_n(out, src.width, Lane<L>{});
            return;
        }
        loadRow<L, S>(line, true, 0, out);
    }

    const ScaleImage& src;
    const bool packed;
    std::vector<std::uint8_t> scratch;
    ScaleImage line;
    bool failed = false;
};

template <int L>
LV_KERNEL void filterRow(const Taps& h, const Lane<L>* in, Lane<L>* out, std::uint64_t outWidth) {
    std::uint64_t x = 0;
    if constexpr (L == 4) {
        // Two output pixels per 8-lane vector. Their windows may differ in length; the shorter
        // one reads zero weights, and the line buffer is padded so the reads stay inside it.
        using v8f = float __attribute__((vector_size(32)));
        for (; x + 1 < outWidth; x += 2) {
            const float* wa = &h.weights[x * h.stride];
            const float* wb = wa + h.stride;
            const v4f* pa = in + h.start[x];
            const v4f* pb = in + h.start[x + 1];
            const std::uint32_t n = std::max(h.count[x], h.count[x + 1]);
            v8f acc{};
            for (std::uint32_t k = 0; k < n; ++k) {
                const v8f wv{wa[k], wa[k], wa[k], wa[k], wb[k], wb[k], wb[k], wb[k]};
                acc += wv * __builtin_shufflevector(pa[k], pb[k], 0, 1, 2, 3, 4, 5, 6, 7);
            }
            out[x] = __builtin_shufflevector(acc, acc, 0, 1, 2, 3);
            out[x + 1] = __builtin_shufflevector(acc, acc, 4, 5, 6, 7);
        }
    }
    for (; x < outWidth; ++x) {
        const float* w = &h.weights[x * h.stride];
        const Lane<L>* p = in + h.start[x];
        const std::uint32_t n = h.count[x];
        Lane<L> acc{};
        for (std::uint32_t k = 0; k < n; ++k) acc += w[k] * p[k];
        out[x] = acc;
    }
}

// acc[0..n) = sum of weights[k] × rows[k][0..n). Each stretch of 32 samples is summed in
// registers over all taps, so the accumulator is written once. Written with explicit vectors:
// after inlining the compiler can no longer prove that rows and accumulator do not overlap.
LV_KERNEL void combineRows(const float* const* rows, const float* weights, std::uint32_t taps,
                           float* acc, std::size_t n) {
    using v8f = float __attribute__((vector_size(32), aligned(4)));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        v8f a0{}, a1{}, a2{}, a3{};
        for (std::uint32_t k = 0; k < taps; ++k) {
            const float* r = rows[k] + i;
            const float w = weights[k];
            a0 += w * *reinterpret_cast<const v8f*>(r);
            a1 += w * *reinterpret_cast<const v8f*>(r + 8);
            a2 += w * *reinterpret_cast<const v8f*>(r + 16);
            a3 += w * *reinterpret_cast<const v8f*>(r + 24);
        }
        *reinterpret_cast<v8f*>(acc + i) = a0;
        *reinterpret_cast<v8f*>(acc + i + 8) = a1;
        *reinterpret_cast<v8f*>(acc + i + 16) = a2;
        *reinterpret_cast<v8f*>(acc + i + 24) = a3;
    }
    for (; i + 8 <= n; i += 8) {
        v8f a{};
        for (std::uint32_t k = 0; k < taps; ++k)
            a += weights[k] * *reinterpret_cast<const v8f*>(rows[k] + i);
        *reinterpret_cast<v8f*>(acc + i) = a;
    }
    for (; i < n; ++i) {
        float a = 0.0f;
        for (std::uint32_t k = 0; k < taps; ++k) a += weights[k] * rows[k][i];
        acc[i] = a;
    }
}

// combineRows for two output rows over the union of their windows (weight 0 where a row lies
// outside one of them): each source sample is loaded once for both. Every sum adds its terms in
// the same order as combineRows, and the zero terms add exactly nothing, so the results are
// identical to two combineRows calls.
LV_KERNEL void combineRowPair(const float* const* rows, const float* weightsA,
                              const float* weightsB, std::uint32_t taps, float* accA, float* accB,
                              std::size_t n) {
    using v8f = float __attribute__((vector_size(32), aligned(4)));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        v8f a0{}, a1{}, a2{}, a3{}, b0{}, b1{}, b2{}, b3{};
        for (std::uint32_t k = 0; k < taps; ++k) {
            const float* r = rows[k] + i;
            const float wa = weightsA[k], wb = weightsB[k];
            const v8f x0 = *reinterpret_cast<const v8f*>(r);
            const v8f x1 = *reinterpret_cast<const v8f*>(r + 8);
            const v8f x2 = *reinterpret_cast<const v8f*>(r + 16);
            const v8f x3 = *reinterpret_cast<const v8f*>(r + 24);
            a0 += wa * x0;
            a1 += wa * x1;
            a2 += wa * x2;
            a3 += wa * x3;
            b0 += wb * x0;
            b1 += wb * x1;
            b2 += wb * x2;
            b3 += wb * x3;
        }
        *reinterpret_cast<v8f*>(accA + i) = a0;
        *reinterpret_cast<v8f*>(accA + i + 8) = a1;
        *reinterpret_cast<v8f*>(accA + i + 16) = a2;
        *reinterpret_cast<v8f*>(accA + i + 24) = a3;
        *reinterpret_cast<v8f*>(accB + i) = b0;
        *reinterpret_cast<v8f*>(accB + i + 8) = b1;
        *reinterpret_cast<v8f*>(accB + i + 16) = b2;
        *reinterpret_cast<v8f*>(accB + i + 24) = b3;
    }
    for (; i < n; ++i) {
        float a = 0.0f, b = 0.0f;
        for (std::uint32_t k = 0; k < taps; ++k) {
            a += weightsA[k] * rows[k][i];
            b += weightsB[k] * rows[k][i];
        }
        accA[i] = a;
        accB[i] = b;
    }
}

template <class S>
LV_KERNEL S toSample(float v) {
    if constexpr (std::is_same_v<S, std::uint8_t>) {
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
    } else {
        return v;
    }
}

template <int L, class S>
LV_KERNEL void storeRow(const ScaleImage& dst, bool packed, std::uint64_t y, float* acc) {
    const std::uint64_t w = dst.width;
    const std::uint32_t step = dst.pixelStride;
    if constexpr (L == 1) {
        S* d = sampleRowOut<S>(dst, 0, y);
        for (std::uint64_t x = 0; x < w; ++x) d[x * step] = toSample<S>(acc[x]);
        return;
    } else {
        v4f* px = reinterpret_cast<v4f*>(acc);
        const int a = dst.alphaChannel;
        if (a >= 0) {
            // Below half an 8-bit step of alpha the colour is noise of the window's lobes.
            constexpr float kFloor = 0.5f * kUnit<S> / 255.0f;
            v4f colour{1, 1, 1, 1}, alpha{0, 0, 0, 0};
            colour[a] = 0.0f;
            alpha[a] = 1.0f;
            for (std::uint64_t x = 0; x < w; ++x) {
                const float al = px[x][a];
                const float f = al < kFloor ? 0.0f : kUnit<S> / al;
                v4f v = px[x] * (f * colour + alpha);
                v[a] = std::clamp(al, 0.0f, kUnit<S>);
                px[x] = v;
            }
        }
        if (dst.channels == 4 && std::is_same_v<S, std::uint8_t> && (packed || step == 1)) {
            // Rounded and clamped as toSample does, four samples at a time.
            using v4i = std::int32_t __attribute__((vector_size(16)));
            using v4u8 = std::uint8_t __attribute__((vector_size(4)));
            const v4f lo{0, 0, 0, 0}, hi{255, 255, 255, 255}, half{0.5f, 0.5f, 0.5f, 0.5f};
            auto bytes = [&](std::uint64_t x) {
                v4f v = px[x];
                v = v < lo ? lo : v;
                v = v > hi ? hi : v;
                return __builtin_convertvector(__builtin_convertvector(v + half, v4i), v4u8);
            };
            if (packed) {
                S* d = sampleRowOut<S>(dst, 0, y);
                for (std::uint64_t x = 0; x < w; ++x) {
                    const v4u8 b = bytes(x);
                    std::memcpy(d + x * 4, &b, 4);
                }
                return;
            }
            S *d0 = sampleRowOut<S>(dst, 0, y), *d1 = sampleRowOut<S>(dst, 1, y);
            S *d2 = sampleRowOut<S>(dst, 2, y), *d3 = sampleRowOut<S>(dst, 3, y);
            for (std::uint64_t x = 0; x < w; ++x) {
                const v4u8 b = bytes(x);
                d0[x] = b[0];
                d1[x] = b[1];
                d2[x] = b[2];
                d3[x] = b[3];
            }
            return;
        }
        if (packed && dst.channels == 4 && std::is_same_v<S, float>) {
            std::memcpy(sampleRowOut<S>(dst, 0, y), px, w * sizeof(v4f));
            return;
        }
        if (packed && dst.channels == 3) {
            S* d = sampleRowOut<S>(dst, 0, y);
            for (std::uint64_t x = 0; x < w; ++x) {
                d[x * 3] = toSample<S>(px[x][0]);
                d[x * 3 + 1] = toSample<S>(px[x][1]);
                d[x * 3 + 2] = toSample<S>(px[x][2]);
            }
            return;
        }
        for (int c = 0; c < dst.channels; ++c) {
            S* d = sampleRowOut<S>(dst, c, y);
            for (std::uint64_t x = 0; x < w; ++x) d[x * step] = toSample<S>(px[x][c]);
        }
    }
}

// Vertical pass first: it runs on whole rows at the source width, where it vectorises fully, and
// leaves the costlier horizontal pass only the output rows.
template <int L, class S>
LV_KERNEL bool scaleBandBody(const ScaleImage& src, const ScaleImage& dst, const Taps& h,
                             const Taps& v, std::uint64_t y0, std::uint64_t y1) {
    const std::uint64_t inW = src.width, outW = dst.width;
    auto windowStart = [&](std::uint64_t y) { return std::int64_t{v.start[y]}; };
    auto windowEnd = [&](std::uint64_t y) { return std::int64_t{v.start[y]} + v.count[y]; };
    // Output rows go in pairs; the ring holds the union of a pair's windows.
    std::uint32_t ringSize = v.maxCount;
    for (std::uint64_t y = y0; y + 1 < y1; y += 2) {
        const std::int64_t span =
            std::max(windowEnd(y), windowEnd(y + 1)) - std::min(windowStart(y), windowStart(y + 1));
        ringSize = std::max(ringSize, static_cast<std::uint32_t>(span));
    }
    const bool dstPacked = isPacked(dst);
    BandRows source(src);
    std::vector<Lane<L>> ring(static_cast<std::size_t>(ringSize) * inW);
    std::vector<Lane<L>> lineA(inW + h.stride), lineB(inW + h.stride);  // zero padding
    std::vector<Lane<L>> out(outW);
    std::vector<const float*> rows(ringSize);
    std::vector<float> weightsA(ringSize), weightsB(ringSize);
    // The weights of output row y over source rows [first, first + n): 0 outside its window.
    auto spread = [&](std::uint64_t y, std::int64_t first, std::uint32_t n, float* w) {
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::int64_t j = first + k - windowStart(y);
            w[k] = j >= 0 && j < v.count[y] ? v.weights[y * v.stride + std::uint64_t(j)] : 0.0f;
        }
    };
    // Windows only move down, so the ring holds every row the current output rows need.
    std::int64_t next = v.start[y0];  // first source row not yet loaded
    for (std::uint64_t y = y0; y < y1; y += 2) {
        const bool pair = y + 1 < y1;
        const std::int64_t s = pair ? std::min(windowStart(y), windowStart(y + 1)) : windowStart(y);
        const std::int64_t e = pair ? std::max(windowEnd(y), windowEnd(y + 1)) : windowEnd(y);
        for (std::int64_t r = std::max(next, s); r < e; ++r) {
            source.load<L, S>(static_cast<std::uint64_t>(r),
                              &ring[static_cast<std::size_t>(r % ringSize) * inW]);
        }
        next = std::max(next, e);
        const auto n = static_cast<std::uint32_t>(e - s);
        for (std::uint32_t k = 0; k < n; ++k) {
            rows[k] = reinterpret_cast<const float*>(
                &ring[static_cast<std::size_t>((s + k) % ringSize) * inW]);
        }
        if (pair) {
            spread(y, s, n, weightsA.data());
            spread(y + 1, s, n, weightsB.data());
            combineRowPair(rows.data(), weightsA.data(), weightsB.data(), n,
                           reinterpret_cast<float*>(lineA.data()),
                           reinterpret_cast<float*>(lineB.data()), inW * L);
        } else {
            combineRows(rows.data(), &v.weights[y * v.stride], v.count[y],
                        reinterpret_cast<float*>(lineA.data()), inW * L);
        }
        // Kernels are called here, not from a lambda: a lambda would not take the AVX2 target.
        filterRow<L>(h, lineA.data(), out.data(), outW);
        storeRow<L, S>(dst, dstPacked, y, reinterpret_cast<float*>(out.data()));
        if (!pair) break;
        filterRow<L>(h, lineB.data(), out.data(), outW);
        storeRow<L, S>(dst, dstPacked, y + 1, reinterpret_cast<float*>(out.data()));
    }
    return !source.failed;
}

// Strong reductions make each output row's window tall (six times the factor), and a ring of that
// many source rows large. Then every source row is read once and added into the accumulators of
// the few output rows whose windows contain it; an output row is finished when its window ends.
// Memory stays a handful of rows whatever the factor.
template <int L, class S>
LV_KERNEL bool scaleBandScatterBody(const ScaleImage& src, const ScaleImage& dst, const Taps& h,
                                    const Taps& v, std::uint64_t y0, std::uint64_t y1) {
    const std::uint64_t inW = src.width, outW = dst.width;
    const bool dstPacked = isPacked(dst);
    BandRows source(src);
    auto windowEnd = [&](std::uint64_t y) { return std::int64_t{v.start[y]} + v.count[y]; };
    std::int64_t rEnd = 0;
    for (std::uint64_t y = y0; y < y1; ++y) rEnd = std::max(rEnd, windowEnd(y));
    // Walk the rows once without work to learn how many output rows are open at a time.
    std::uint64_t open = 1;
    {
        std::uint64_t lo = y0, hi = y0;
        for (std::int64_t r = v.start[y0]; r < rEnd; ++r) {
            while (hi < y1 && v.start[hi] <= r) ++hi;
            open = std::max(open, hi - lo);
            while (lo < hi && windowEnd(lo) <= r + 1) ++lo;
        }
    }
    const std::size_t stride = inW + h.stride;  // zero padding for filterRow
    std::vector<Lane<L>> acc(open * stride);
    std::vector<Lane<L>> line(inW);
    std::vector<Lane<L>> out(outW);
    std::uint64_t lo = y0, hi = y0;  // open output rows: [lo, hi)
    for (std::int64_t r = v.start[y0]; r < rEnd; ++r) {
        for (; hi < y1 && v.start[hi] <= r; ++hi) {
            std::fill_n(&acc[(hi % open) * stride], inW, Lane<L>{});
        }
        source.load<L, S>(static_cast<std::uint64_t>(r), line.data());
        const float* in = reinterpret_cast<const float*>(line.data());
        for (std::uint64_t y = lo; y < hi; ++y) {
            const std::int64_t k = r - v.start[y];
            if (k < 0 || k >= v.count[y]) continue;
            const float w = v.weights[y * v.stride + static_cast<std::uint64_t>(k)];
            float* a = reinterpret_cast<float*>(&acc[(y % open) * stride]);
            for (std::size_t i = 0; i < inW * L; ++i) a[i] += w * in[i];
        }
        for (; lo < hi && windowEnd(lo) <= r + 1; ++lo) {
            filterRow<L>(h, &acc[(lo % open) * stride], out.data(), outW);
            storeRow<L, S>(dst, dstPacked, lo, reinterpret_cast<float*>(out.data()));
        }
    }
    return !source.failed;
}

// Above this much memory for a band's ring of source rows, bands scatter instead.
constexpr std::size_t kRingBudget = 8u << 20;

template <int L, class S>
LV_KERNEL bool scaleBandChoose(const ScaleImage& src, const ScaleImage& dst, const Taps& h,
                               const Taps& v, std::uint64_t y0, std::uint64_t y1) {
    if (static_cast<std::size_t>(v.maxCount) * src.width * sizeof(Lane<L>) > kRingBudget)
        return scaleBandScatterBody<L, S>(src, dst, h, v, y0, y1);
    return scaleBandBody<L, S>(src, dst, h, v, y0, y1);
}

// False when a sequential source stopped.
template <int L, class S>
bool scaleBand(const ScaleImage& src, const ScaleImage& dst, const Taps& h, const Taps& v,
               std::uint64_t y0, std::uint64_t y1) {
    return scaleBandChoose<L, S>(src, dst, h, v, y0, y1);
}

#if defined(__x86_64__)
template <int L, class S>
__attribute__((target("avx2,fma"))) bool scaleBandAVX2(const ScaleImage& src, const ScaleImage& dst,
                                                       const Taps& h, const Taps& v,
                                                       std::uint64_t y0, std::uint64_t y1) {
    return scaleBandChoose<L, S>(src, dst, h, v, y0, y1);
}

std::atomic<bool> gBaselineOnly{false};

bool hasAVX2() {
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes && !gBaselineOnly.load(std::memory_order_relaxed);
}
#endif

ImageError checkImage(const ScaleImage& img) {
    if (img.channels < 1 || img.channels > 4) return ImageError::kInvalidParameter;
    if (img.alphaChannel < -1 || img.alphaChannel >= img.channels) {
        return ImageError::kInvalidParameter;
    }
    if (img.rowReader && img.sequentialReader) return ImageError::kInvalidParameter;
    if (img.rowReader || img.sequentialReader) {
        if (img.rowReader && img.type != SampleType::Float32) return ImageError::kInvalidParameter;
        const bool fits =
            img.width > 0 && img.height > 0 && img.width <= kMaxSide && img.height <= kMaxSide;
        return fits ? ImageError::kNoError : ImageError::kInvalidParameter;
    }
    for (int c = 0; c < img.channels; ++c) {
        if (!img.channel[c]) return ImageError::kNullPointerArgument;
    }
    if (img.width == 0 || img.height == 0 || img.width > kMaxSide || img.height > kMaxSide) {
        return ImageError::kInvalidParameter;
    }
    if (img.pixelStride == 0) return ImageError::kInvalidParameter;
    const std::uint64_t sampleBytes = img.type == SampleType::UInt8 ? 1 : 4;
    const std::uint64_t minRow = ((img.width - 1) * img.pixelStride + 1) * sampleBytes;
    for (int c = 0; c < img.channels; ++c) {
        if (img.rowBytes[c] < minRow) return ImageError::kInvalidRowBytes;
    }
    return ImageError::kNoError;
}

template <class S>
void copyImage(const ScaleImage& src, const ScaleImage& dst) {
    concurrentApply(static_cast<std::size_t>(src.channels), [&](std::size_t c) {
        const int ci = static_cast<int>(c);
        for (std::uint64_t y = 0; y < src.height; ++y) {
            const S* s = sampleRow<S>(src, ci, y);
            S* d = sampleRowOut<S>(dst, ci, y);
            for (std::uint64_t x = 0; x < src.width; ++x) {
                d[x * dst.pixelStride] = s[x * src.pixelStride];
            }
        }
    });
}

// False when a sequential source stopped.
template <int L, class S>
bool scaleAll(const ScaleImage& src, const ScaleImage& dst, const ScaleWindow& window) {
    const Taps h = computeTaps(src.width, window.scaleX, window.offsetX, window.x, dst.width);
    const Taps v = computeTaps(src.height, window.scaleY, window.offsetY, window.y, dst.height);
    const std::uint64_t outH = dst.height;
    if (src.sequentialReader) {
#if defined(__x86_64__)
        if (hasAVX2()) return scaleBandAVX2<L, S>(src, dst, h, v, 0, outH);
#endif
        return scaleBand<L, S>(src, dst, h, v, 0, outH);
    }
    // Each band re-filters the source rows its first output rows need; bands of eight rows or
    // more, two per thread, keep this overlap small.
    const std::uint64_t rowWork = src.width * src.height / outH + dst.width;
    const RangeSplit bands{.grain = 8, .rangesPerThread = 2, .workPerItem = rowWork};
    concurrentRanges(outH, bands, [&](std::uint64_t y0, std::uint64_t y1) {
#if defined(__x86_64__)
        if (hasAVX2()) {
            scaleBandAVX2<L, S>(src, dst, h, v, y0, y1);
            return;
        }
#endif
        scaleBand<L, S>(src, dst, h, v, y0, y1);
    });
    return true;
}

}  // namespace

ScaleImage ScaleImage::planar(const PixelView* planes, int count, SampleType type, int alphaPlane) {
    ScaleImage img;
    if (!planes || count < 1 || count > 4) return img;
    img.width = planes[0].width;
    img.height = planes[0].height;
    img.type = type;
    img.channels = count;
    img.alphaChannel = alphaPlane;
    img.pixelStride = 1;
    for (int c = 0; c < count; ++c) {
        // Planes of another size would be read out of bounds.
        if (planes[c].width != img.width || planes[c].height != img.height) return ScaleImage{};
        img.channel[c] = planes[c].data;
        img.rowBytes[c] = planes[c].rowBytes;
    }
    return img;
}

ScaleImage ScaleImage::interleaved(const PixelView& view, int channels, SampleType type,
                                   int alphaChannel) {
    ScaleImage img;
    if (channels < 1 || channels > 4) return img;
    img.width = view.width;
    img.height = view.height;
    img.type = type;
    img.channels = channels;
    img.alphaChannel = alphaChannel;
    img.pixelStride = static_cast<std::uint32_t>(channels);
    const std::uint64_t sampleBytes = type == SampleType::UInt8 ? 1 : 4;
    // Rows advance by the view's rowBytes for every channel; a row too short for its pixels is
    // reported by the scaler as invalid row bytes.
    const bool rowFits =
        view.rowBytes >= view.width * static_cast<std::uint64_t>(channels) * sampleBytes;
    for (int c = 0; c < channels; ++c) {
        img.channel[c] =
            view.data ? static_cast<std::uint8_t*>(view.data) + c * sampleBytes : nullptr;
        img.rowBytes[c] = rowFits ? view.rowBytes : 0;
    }
    return img;
}

void setScalingBaselineOnly(bool baselineOnly) {
#if defined(__x86_64__)
    gBaselineOnly.store(baselineOnly, std::memory_order_relaxed);
#else
    (void)baselineOnly;
#endif
}

ImageError scaleLanczos3(const ScaleImage& src, const ScaleImage& dst) {
    ScaleWindow window;
    if (src.width && src.height) {
        window.scaleX = static_cast<double>(dst.width) / static_cast<double>(src.width);
        window.scaleY = static_cast<double>(dst.height) / static_cast<double>(src.height);
    }
    return scaleLanczos3(src, dst, window);
}

ImageError scaleLanczos3(const ScaleImage& src, const ScaleImage& dst, const ScaleWindow& window) {
    if (ImageError e = checkImage(src); e != ImageError::kNoError) return e;
    if (ImageError e = checkImage(dst); e != ImageError::kNoError) return e;
    if (dst.rowReader || dst.sequentialReader) return ImageError::kInvalidParameter;
    if (src.type != dst.type || src.channels != dst.channels ||
        src.alphaChannel != dst.alphaChannel) {
        return ImageError::kInvalidParameter;
    }
    if (!(window.scaleX > 0) || !(window.scaleY > 0) || !std::isfinite(window.scaleX) ||
        !std::isfinite(window.scaleY) || !std::isfinite(window.offsetX) ||
        !std::isfinite(window.offsetY)) {
        return ImageError::kInvalidParameter;
    }
    // Whole-image copies skip the filter (its weights would be exactly one tap of 1).
    const bool same = src.width == dst.width && src.height == dst.height && !src.rowReader &&
                      !src.sequentialReader && window.scaleX == 1 && window.scaleY == 1 &&
                      window.offsetX == 0 && window.offsetY == 0 && window.x == 0 && window.y == 0;
    bool read = true;
    try {
        if (src.type == SampleType::UInt8) {
            if (same) {
                copyImage<std::uint8_t>(src, dst);
            } else if (src.channels == 1) {
                read = scaleAll<1, std::uint8_t>(src, dst, window);
            } else {
                read = scaleAll<4, std::uint8_t>(src, dst, window);
            }
        } else {
            if (same) {
                copyImage<float>(src, dst);
            } else if (src.channels == 1) {
                read = scaleAll<1, float>(src, dst, window);
            } else {
                read = scaleAll<4, float>(src, dst, window);
            }
        }
    } catch (const std::bad_alloc&) {
        // Working rows and weight tables are the only allocations; dst may be partly written.
        return ImageError::kMemoryAllocation;
    }
    return read ? ImageError::kNoError : ImageError::kSourceRowsFailed;
}

}  // namespace lvp
