// Benchmarks of the watermarks on a 24 MP photo (6000 × 4000): a tiled text watermark with shadow
// turned 30° (8-bit and float), a single text watermark with shadow, and the cost of opening and
// closing the drawing context alone for comparison.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorSpace.hpp"

namespace {

// 24 million pixels.
constexpr std::uint64_t kWidth = 6000, kHeight = 4000;

std::unique_ptr<LVBitmap> photo(bool isFloat) {
    lvp::DecodedImage img;
    // Four components per pixel: 128 bits for 32-bit floats, 32 bits for 8-bit components.
    img.buffer = lvp::PixelBuffer::allocate(kWidth, kHeight, isFloat ? 128 : 32);
    for (std::uint64_t y = 0; y < kHeight; ++y)
        for (std::uint64_t x = 0; x < kWidth; ++x) {
            // Red ramps across, green ramps down, blue is an XOR texture and alpha is opaque; at x
            // = 3000, red is 0.5, which becomes 127 in 8-bit because the cast truncates 127.5.
            const float v[4] = {float(x) / kWidth, float(y) / kHeight, float((x ^ y) & 255) / 255,
                                1.0f};
            for (int i = 0; i < 4; ++i) {
                if (isFloat)
                    img.buffer.row<float>(y)[4 * x + i] = v[i];
                else
                    img.buffer.row(y)[4 * x + i] = static_cast<std::uint8_t>(v[i] * 255);
            }
        }
    // The format has to describe the buffer above: component and pixel bit depths that match the
    // allocation, and the editing layout's bitmap info for that depth.
    img.format = {isFloat ? 32u : 8u,
                  isFloat ? 128u : 32u,
                  lvp::ColorSpace::sRGB(),
                  isFloat ? LVBitmap::kEditingBitmapInfoFloat : LVBitmap::kEditingBitmapInfo8,
                  0,
                  {},
                  {}};
    // The bitmap is made once per benchmark, outside the timed loop, so only the drawing is
    // measured.
    return LVBitmap::fromDecodedImage(std::move(img));
}

// The text stage's defaults: bold italic Helvetica at 5 % of the shorter side (200 pixels), white
// outline of 3 %, black shadow at 75 % with blur 3 % and distance 4 % at 300°.
struct Watermark {
    lvp::AttributedString text;
    lvp::Shadow shadow;
    Watermark() {
        lvp::TextAttributes a;
        // 200 pixels is 5 % of the shorter side, 4000.
        a.font = lvp::Font{"Helvetica", 200, true, true};
        a.foregroundColor = lvp::Color::gray(0);
        a.strokeWidth = 6;
        a.strokeColor = lvp::Color::gray(1);
        text = {"2024:07:14 18:32 \u00a9 Lumivorant", a};
        // 300° in radians; the shadow is offset 8 pixels along it, cos = 0.5 and sin ≈ −0.866,
        // giving about (4, −6.93), with blur 6 and 75 % black.
        const double angle = 300 * 3.14159265358979 / 180;
        shadow = {{std::cos(angle) * 8, std::sin(angle) * 8}, 6, lvp::Color::gray(0, 0.75)};
    }
};

void BM_TiledTextWithShadow(benchmark::State& state) {
    auto bitmap = photo(state.range(0) != 0);
    const Watermark w;
    for (auto _ : state) {
        bool ok =
            bitmap->drawText(w.text, 0.5, &w.shadow, 0, {0, 0}, 30, true, {120, 120}, false, 1);
        benchmark::DoNotOptimize(ok);
    }
    // Pixels of the photo per iteration, so the reported rate reads as pixels per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
// Wall time together with the CPU time of every thread, since drawing may spread over several
// cores.
BENCHMARK(BM_TiledTextWithShadow)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_SingleTextWithShadow(benchmark::State& state) {
    auto bitmap = photo(state.range(0) != 0);
    const Watermark w;
    for (auto _ : state) {
        bool ok =
            bitmap->drawText(w.text, 1.0, &w.shadow, 2 | 8, {120, 80}, 0, false, {0, 0}, false, 6);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SingleTextWithShadow)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_ContextOpenClose(benchmark::State& state) {
    auto bitmap = photo(state.range(0) != 0);
    for (auto _ : state) {
        // Opening and closing with nothing drawn between them isolates the fixed cost that each
        // drawText call also pays.
        auto ctx = bitmap->beginContext(1);
        benchmark::DoNotOptimize(bitmap->endContext(std::move(ctx)));
    }
}
BENCHMARK(BM_ContextOpenClose)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
