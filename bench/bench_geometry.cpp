// Benchmarks of the geometry and colour kernels on a 24-megapixel photo-sized bitmap.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>

#include "platform/color/ColorTransform.hpp"
#include "platform/geometry/Geometry.hpp"

namespace {

// 6000 × 4000 is 24,000,000 pixels. This is the item count per iteration for every scale and
// conversion benchmark.
constexpr std::uint64_t kW = 6000, kH = 4000;  // 24 MP, 3:2
constexpr std::uint64_t kLongEdge = 2048;
// The destination keeps the source's 3:2 shape within rounding: 2048 / 1365 is about 1.5004.
constexpr std::uint64_t kShortEdge = 1365;  // 2048 × 4000 / 6000, rounded

// Deterministic photo-like content: smooth gradients with fine texture.
template <class T>
void fill(lvp::PixelBuffer& b, int channels, float unit) {
    // Each sample is 0.5 plus 0.35 × sin along x (its frequency grows with the channel index) ×
    // cos along y, plus 0.1 when bit c of x^y is set. That keeps it within 0.15–0.95 before
    // scaling by unit. The cast truncates, so 0.95 × 255 = 242.25 becomes 242.
    for (std::uint64_t y = 0; y < b.height(); ++y) {
        T* row = b.row<T>(y);
        for (std::uint64_t x = 0; x < b.width(); ++x) {
            for (int c = 0; c < channels; ++c) {
                float v = 0.5f + 0.35f * std::sin(0.003f * x * (c + 1)) * std::cos(0.002f * y) +
                          0.1f * (((x ^ y) >> c) & 1);
                // Only four-channel calls reach c == 3. Planes filled with channels = 1 use c = 0
                // throughout, so a planar alpha plane gets the same pattern as a colour plane.
                if (c == 3) v = 1.0f;
                row[x * channels + c] = static_cast<T>(v * unit);
            }
        }
    }
}

void BM_ScaleRGBA8To2048(benchmark::State& state) {
    auto src = lvp::PixelBuffer::allocate(kW, kH, 32);
    auto dst = lvp::PixelBuffer::allocate(kLongEdge, kShortEdge, 32);
    fill<std::uint8_t>(src, 4, 255.0f);
    // The trailing 3 matches the alphaChannel = 3 given to the row-reader source below. The RGB
    // benchmark omits it.
    auto s = lvp::ScaleImage::interleaved(src.view(), 4, lvp::SampleType::UInt8, 3);
    auto d = lvp::ScaleImage::interleaved(dst.view(), 4, lvp::SampleType::UInt8, 3);
    // DoNotOptimize on the result keeps the compiler from discarding the call.
    for (auto _ : state) benchmark::DoNotOptimize(lvp::scaleLanczos3(s, d));
    // Items are counted as source pixels, so the rates compare across layouts even though the
    // output is smaller.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kW * kH));
}

void BM_ScaleRGBA8PlanesTo2048(benchmark::State& state) {
    // Four separate 8-bit buffers are used, one per channel, for both the source and the
    // destination.
    std::array<lvp::PixelBuffer, 4> src, dst;
    lvp::PixelView sv[4], dv[4];
    for (int c = 0; c < 4; ++c) {
        src[c] = lvp::PixelBuffer::allocate(kW, kH, 8);
        dst[c] = lvp::PixelBuffer::allocate(kLongEdge, kShortEdge, 8);
        fill<std::uint8_t>(src[c], 1, 255.0f);
        sv[c] = src[c].view();
        dv[c] = dst[c].view();
    }
    auto s = lvp::ScaleImage::planar(sv, 4, lvp::SampleType::UInt8, 3);
    auto d = lvp::ScaleImage::planar(dv, 4, lvp::SampleType::UInt8, 3);
    for (auto _ : state) benchmark::DoNotOptimize(lvp::scaleLanczos3(s, d));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kW * kH));
}

// A conversion's Scale: RGBA rows straight from the decoder (one thread, top to bottom) into
// the bitmap's planes.
void BM_ScaleRGBA8RowsToPlanes(benchmark::State& state) {
    auto src = lvp::PixelBuffer::allocate(kW, kH, 32);
    fill<std::uint8_t>(src, 4, 255.0f);
    std::array<lvp::PixelBuffer, 4> dst;
    lvp::PixelView dv[4];
    for (int c = 0; c < 4; ++c) {
        dst[c] = lvp::PixelBuffer::allocate(kLongEdge, kShortEdge, 8);
        dv[c] = dst[c].view();
    }
    // The source is described only by its size, channel count and alpha index. Its pixels come
    // from sequentialReader instead of a view, and no sample type is set on it.
    lvp::ScaleImage s;
    s.width = kW;
    s.height = kH;
    s.channels = 4;
    s.alphaChannel = 3;
    // The reader copies row y (kW * 4 bytes) into the scaler's row memory and returns true. That
    // memcpy is part of the timed work.
    s.sequentialReader = [&](std::uint64_t y, void* row) {
        std::memcpy(row, src.row(y), kW * 4);
        return true;
    };
    auto d = lvp::ScaleImage::planar(dv, 4, lvp::SampleType::UInt8, 3);
    for (auto _ : state) benchmark::DoNotOptimize(lvp::scaleLanczos3(s, d));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kW * kH));
}

void BM_ScaleRGB8To2048(benchmark::State& state) {
    auto src = lvp::PixelBuffer::allocate(kW, kH, 24);
    auto dst = lvp::PixelBuffer::allocate(kLongEdge, kShortEdge, 24);
    fill<std::uint8_t>(src, 3, 255.0f);
    auto s = lvp::ScaleImage::interleaved(src.view(), 3, lvp::SampleType::UInt8);
    auto d = lvp::ScaleImage::interleaved(dst.view(), 3, lvp::SampleType::UInt8);
    for (auto _ : state) benchmark::DoNotOptimize(lvp::scaleLanczos3(s, d));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kW * kH));
}

// 128 bits per pixel means four 32-bit float samples.
void BM_ScaleRGBAFloatTo2048(benchmark::State& state) {
    auto src = lvp::PixelBuffer::allocate(kW, kH, 128);
    auto dst = lvp::PixelBuffer::allocate(kLongEdge, kShortEdge, 128);
    fill<float>(src, 4, 1.0f);
    auto s = lvp::ScaleImage::interleaved(src.view(), 4, lvp::SampleType::Float32, 3);
    auto d = lvp::ScaleImage::interleaved(dst.view(), 4, lvp::SampleType::Float32, 3);
    for (auto _ : state) benchmark::DoNotOptimize(lvp::scaleLanczos3(s, d));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kW * kH));
}

// A quarter turn of one 8-bit plane and of one float plane, against a plain copy of the same
// bytes (one memory pass).
void BM_QuarterTurnPlane(benchmark::State& state) {
    // range(0) is bytes per sample: 1 for the 8-bit plane and 4 for the float plane, from Arg(1)
    // and Arg(4). The pixel size is therefore bytes * 8 bits.
    const std::size_t bytes = static_cast<std::size_t>(state.range(0));
    auto src = lvp::PixelBuffer::allocate(kW, kH, static_cast<std::uint32_t>(bytes * 8));
    // The destination is 4000 × 6000 because a quarter turn swaps width and height.
    auto dst = lvp::PixelBuffer::allocate(kH, kW, static_cast<std::uint32_t>(bytes * 8));
    // Filling with a constant writes every page before timing starts. The values themselves do not
    // matter to a rotation or a copy.
    std::memset(src.data(), 7, src.byteCount());
    for (auto _ : state)
        benchmark::DoNotOptimize(lvp::rotateQuarterTurns(src.view(), dst.view(), 1, bytes));
    // The bytes are counted once per pass. For the float plane this is 24 M × 4 = 96 MB per
    // iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kW * kH * bytes));
}

void BM_CopyPlane(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0));
    auto src = lvp::PixelBuffer::allocate(kW, kH, static_cast<std::uint32_t>(bytes * 8));
    auto dst = lvp::PixelBuffer::allocate(kW, kH, static_cast<std::uint32_t>(bytes * 8));
    std::memset(src.data(), 7, src.byteCount());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.byteCount());
        // ClobberMemory makes the copied bytes count as observed, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kW * kH * bytes));
}

// sRGB → the generic CMYK characterisation (a LUT profile), 24 MP, alpha carried over. The
// transform is built once outside the loop, as a converter reuses it for a photo.
template <class T>
void convertToCMYK(benchmark::State& state, std::uint32_t bits, std::uint32_t info, float unit) {
    auto t = lvp::ColorTransform::between(lvp::ColorSpace::sRGB(), lvp::ColorSpace::genericCMYK(),
                                          lvp::RenderingIntent::Perceptual, false);
    auto src = lvp::PixelBuffer::allocate(kW, kH, bits * 4);
    // The destination carries five components at the same depth as the source's four. That is 32 →
    // 40 bits per pixel for 8-bit and 128 → 160 for float.
    auto dst = lvp::PixelBuffer::allocate(kW, kH, bits * 5);
    fill<T>(src, 4, unit);
    // One layout value describes both buffers, since their bits per component and info flags are
    // the same.
    const lvp::PixelLayout layout{bits, info};
    for (auto _ : state)
        benchmark::DoNotOptimize(t->convert(src.view(), layout, dst.view(), layout));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kW * kH));
}

void BM_SRGBToCMYK8(benchmark::State& state) {
    convertToCMYK<std::uint8_t>(state, 8, lvp::BitmapInfo::kAlphaLast, 255.0f);
}

void BM_SRGBToCMYKFloat(benchmark::State& state) {
    // kFloatComponents is combined with kAlphaLast so the same alpha position is read as 32-bit
    // floats.
    convertToCMYK<float>(state, 32, lvp::BitmapInfo::kAlphaLast | lvp::BitmapInfo::kFloatComponents,
                         1.0f);
}

// Building the transform (profile linking and lcms's optimisation), paid once per conversion.
void BM_SRGBToCMYKTransformCreation(benchmark::State& state) {
    for (auto _ : state) {
        // The transform is rebuilt on every iteration. The following 1 × 1 conversion keeps the
        // per-pixel work negligible, so the time is dominated by building the transform and using
        // it once.
        auto t =
            lvp::ColorTransform::between(lvp::ColorSpace::sRGB(), lvp::ColorSpace::genericCMYK(),
                                         lvp::RenderingIntent::Perceptual, false);
        auto src = lvp::PixelBuffer::allocate(1, 1, 32);
        auto dst = lvp::PixelBuffer::allocate(1, 1, 40);
        const lvp::PixelLayout layout{8, lvp::BitmapInfo::kAlphaLast};
        benchmark::DoNotOptimize(t->convert(src.view(), layout, dst.view(), layout));
    }
}

}  // namespace

BENCHMARK(BM_ScaleRGBA8To2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleRGBA8PlanesTo2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleRGBA8RowsToPlanes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleRGB8To2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleRGBAFloatTo2048)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arg(1) and Arg(4) run each plane benchmark on 8-bit and on float samples.
BENCHMARK(BM_QuarterTurnPlane)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyPlane)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_SRGBToCMYK8)->Unit(benchmark::kMillisecond)->UseRealTime();
// The iteration count is fixed at 2, so the float conversion's run length is set here instead of
// by the library.
BENCHMARK(BM_SRGBToCMYKFloat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// Without UseRealTime this benchmark reports CPU time.
BENCHMARK(BM_SRGBToCMYKTransformCreation)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
