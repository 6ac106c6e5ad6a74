// Lanczos-3 resampling: separable, row-streamed through a small ring of filtered rows, alpha
// weighted, run in bands of output rows on the parallel sweep.
#include <algorithm>
#include <cmath>
#include <cstring>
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

Taps computeTaps(std::uint64_t in, std::uint64_t out) {
    Taps t;
    const double scale = static_cast<double>(in) / static_cast<double>(out);
    // Reducing widens the window so that it covers every source pixel (a low-pass filter).
    const double filterScale = std::max(scale, 1.0);
    const double support = kLobes * filterScale;
    const std::int64_t last = static_cast<std::int64_t>(in) - 1;
    t.stride = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(in, static_cast<std::uint64_t>(std::ceil(2 * support)) + 3));
    t.start.resize(out);
    t.count.resize(out);
    t.weights.assign(out * t.stride, 0.0f);
    std::vector<double> w(t.stride);
    for (std::uint64_t i = 0; i < out; ++i) {
        const double center = (static_cast<double>(i) + 0.5) * scale;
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

// Reads source row y into lanes, premultiplied by alpha when there is one.
template <int L, class S>
void loadRow(const ScaleImage& src, std::uint64_t y, Lane<L>* out) {
    const std::uint64_t w = src.width;
    const std::uint32_t step = src.pixelStride;
    if constexpr (L == 1) {
        const S* s = sampleRow<S>(src, 0, y);
        for (std::uint64_t x = 0; x < w; ++x) out[x] = static_cast<float>(s[x * step]);
    } else {
        for (std::uint64_t x = 0; x < w; ++x) out[x] = v4f{0, 0, 0, 0};
        for (int c = 0; c < src.channels; ++c) {
            const S* s = sampleRow<S>(src, c, y);
            for (std::uint64_t x = 0; x < w; ++x) out[x][c] = static_cast<float>(s[x * step]);
        }
        if (src.alphaChannel >= 0) {
            const int a = src.alphaChannel;
            const float inv = 1.0f / kUnit<S>;
            for (std::uint64_t x = 0; x < w; ++x) {
                v4f m = v4f{0, 0, 0, 0} + out[x][a] * inv;
                m[a] = 1.0f;
                out[x] *= m;
            }
        }
    }
}

template <int L>
void filterRow(const Taps& h, const Lane<L>* in, Lane<L>* out, std::uint64_t outWidth) {
    for (std::uint64_t x = 0; x < outWidth; ++x) {
        const float* w = &h.weights[x * h.stride];
        const Lane<L>* p = in + h.start[x];
        const std::uint32_t n = h.count[x];
        Lane<L> acc{};
        for (std::uint32_t k = 0; k < n; ++k) acc += w[k] * p[k];
        out[x] = acc;
    }
}

// acc[0..n) = sum of weights[k] × rows[k][0..n), in blocks that stay in the first-level cache.
void combineRows(const float* const* rows, const float* weights, std::uint32_t taps,
                 float* __restrict acc, std::size_t n) {
    constexpr std::size_t kBlock = 2048;
    for (std::size_t b = 0; b < n; b += kBlock) {
        const std::size_t e = std::min(n, b + kBlock);
        const float w0 = weights[0];
        const float* __restrict r0 = rows[0];
        for (std::size_t i = b; i < e; ++i) acc[i] = w0 * r0[i];
        for (std::uint32_t k = 1; k < taps; ++k) {
            const float wk = weights[k];
            const float* __restrict rk = rows[k];
            for (std::size_t i = b; i < e; ++i) acc[i] += wk * rk[i];
        }
    }
}

template <class S>
S toSample(float v) {
    if constexpr (std::is_same_v<S, std::uint8_t>) {
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
    } else {
        return v;
    }
}

template <int L, class S>
void storeRow(const ScaleImage& dst, std::uint64_t y, const float* acc) {
    const std::uint64_t w = dst.width;
    const std::uint32_t step = dst.pixelStride;
    if constexpr (L == 1) {
        S* d = sampleRowOut<S>(dst, 0, y);
        for (std::uint64_t x = 0; x < w; ++x) d[x * step] = toSample<S>(acc[x]);
        return;
    } else {
        const int a = dst.alphaChannel;
        for (int c = 0; c < dst.channels; ++c) {
            S* d = sampleRowOut<S>(dst, c, y);
            if (a < 0 || c == a) {
                for (std::uint64_t x = 0; x < w; ++x) {
                    float v = acc[x * 4 + static_cast<std::uint64_t>(c)];
                    if (c == a) v = std::clamp(v, 0.0f, kUnit<S>);
                    d[x * step] = toSample<S>(v);
                }
            } else {
                // Below half an 8-bit step of alpha the colour is noise of the window's lobes.
                constexpr float kFloor = 0.5f * kUnit<S> / 255.0f;
                for (std::uint64_t x = 0; x < w; ++x) {
                    const float alpha = acc[x * 4 + static_cast<std::uint64_t>(a)];
                    const float v = acc[x * 4 + static_cast<std::uint64_t>(c)];
                    d[x * step] = toSample<S>(alpha < kFloor ? 0.0f : v * kUnit<S> / alpha);
                }
            }
        }
    }
}

template <int L, class S>
void scaleBand(const ScaleImage& src, const ScaleImage& dst, const Taps& h, const Taps& v,
               std::uint64_t y0, std::uint64_t y1) {
    const std::uint64_t outW = dst.width;
    const std::uint32_t ringSize = v.maxCount;
    std::vector<Lane<L>> line(src.width);
    std::vector<Lane<L>> ring(static_cast<std::size_t>(ringSize) * outW);
    std::vector<float> acc(outW * L);
    std::vector<const float*> rows(ringSize);
    // Windows only move down, so the ring holds every row the current output row needs.
    std::int64_t next = v.start[y0];  // first source row not yet filtered
    for (std::uint64_t y = y0; y < y1; ++y) {
        const std::int64_t s = v.start[y];
        const std::int64_t e = s + v.count[y];
        for (std::int64_t r = std::max(next, s); r < e; ++r) {
            loadRow<L, S>(src, static_cast<std::uint64_t>(r), line.data());
            filterRow<L>(h, line.data(), &ring[static_cast<std::size_t>(r % ringSize) * outW],
                         outW);
        }
        next = std::max(next, e);
        for (std::uint32_t k = 0; k < v.count[y]; ++k) {
            rows[k] = reinterpret_cast<const float*>(
                &ring[static_cast<std::size_t>((s + k) % ringSize) * outW]);
        }
        combineRows(rows.data(), &v.weights[y * v.stride], v.count[y], acc.data(), outW * L);
        storeRow<L, S>(dst, y, acc.data());
    }
}

int checkImage(const ScaleImage& img) {
    if (img.channels < 1 || img.channels > 4) return ImageError::kInvalidParameter;
    if (img.alphaChannel < -1 || img.alphaChannel >= img.channels) {
        return ImageError::kInvalidParameter;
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

template <int L, class S>
void scaleAll(const ScaleImage& src, const ScaleImage& dst) {
    const Taps h = computeTaps(src.width, dst.width);
    const Taps v = computeTaps(src.height, dst.height);
    const std::uint64_t outH = dst.height;
    const std::uint64_t threads =
        static_cast<std::uint64_t>(std::max(1, concurrentApplyThreadLimit()));
    // Each band re-filters the source rows its first output rows need; keep bands large enough
    // that this overlap stays small, and small images in one band.
    const std::uint64_t work = src.width * src.height + dst.width * dst.height;
    std::uint64_t bands = work < (1u << 16) ? 1 : std::min<std::uint64_t>(threads * 2, outH / 8);
    bands = std::max<std::uint64_t>(bands, 1);
    const std::uint64_t perBand = (outH + bands - 1) / bands;
    bands = (outH + perBand - 1) / perBand;
    concurrentApply(static_cast<std::size_t>(bands), [&](std::size_t b) {
        const std::uint64_t y0 = b * perBand;
        scaleBand<L, S>(src, dst, h, v, y0, std::min(outH, y0 + perBand));
    });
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

int scaleLanczos3(const ScaleImage& src, const ScaleImage& dst) {
    if (int e = checkImage(src)) return e;
    if (int e = checkImage(dst)) return e;
    if (src.type != dst.type || src.channels != dst.channels ||
        src.alphaChannel != dst.alphaChannel) {
        return ImageError::kInvalidParameter;
    }
    const bool same = src.width == dst.width && src.height == dst.height;
    if (src.type == SampleType::UInt8) {
        if (same) {
            copyImage<std::uint8_t>(src, dst);
        } else if (src.channels == 1) {
            scaleAll<1, std::uint8_t>(src, dst);
        } else {
            scaleAll<4, std::uint8_t>(src, dst);
        }
    } else {
        if (same) {
            copyImage<float>(src, dst);
        } else if (src.channels == 1) {
            scaleAll<1, float>(src, dst);
        } else {
            scaleAll<4, float>(src, dst);
        }
    }
    return ImageError::kNoError;
}

}  // namespace lvp
