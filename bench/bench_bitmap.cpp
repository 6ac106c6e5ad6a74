// Benchmarks of reading a 12 MP JPEG into the editing layout: decoding alone, the full read with
// and without orientation 6, the drawing step alone (identity, quarter turn, preview box) and one
// plain memory pass for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"

namespace {

constexpr std::uint64_t kWidth = 4000, kHeight = 3000;

// A 4000 × 3000 JPEG with photo-like detail (gradients and fine texture), written once.
const std::filesystem::path& photo() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / "lv_bench_bitmap_12mp.jpg";
        if (std::filesystem::exists(p)) return p;
        lvp::PixelBuffer b = lvp::PixelBuffer::allocate(kWidth, kHeight, 24);
        for (std::uint64_t y = 0; y < kHeight; ++y) {
            std::uint8_t* r = b.row(y);
            for (std::uint64_t x = 0; x < kWidth; ++x, r += 3) {
                std::uint32_t h = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
                r[0] = static_cast<std::uint8_t>(x * 255 / kWidth + (h & 15));
                r[1] = static_cast<std::uint8_t>(y * 255 / kHeight + ((h >> 4) & 15));
                r[2] = static_cast<std::uint8_t>(((x ^ y) & 127) + ((h >> 8) & 31));
            }
        }
        lvp::ImageFormat f{
            8,  24, lvp::ColorSpace::device(lvp::ColorModel::RGB), lvp::BitmapInfo::kAlphaNone, 0,
            {}, {}};
        lvp::Dictionary props;
        props.set("LossyCompressionQuality", 0.9);
        if (!lvp::ImageDestination::write(p, lvp::ImageType::kJPEG, b.view(), f, props))
            return std::filesystem::path();
        return p;
    }();
    return path;
}

std::shared_ptr<LVImage> decode() {
    auto source = lvp::ImageSource::createWithPath(photo());
    lvp::DecodedImage d;
    if (!source || !source->createImage(0, d)) return nullptr;
    return LVImage::fromDecodedImage(std::move(d));
}

std::unique_ptr<LVBitmap> read(const LVImage& image, bool isFloat, int orientation,
                               lvp::Size fit = {}) {
    return LVBitmap::fromImage(
        image, lvp::ColorSpace::sRGB(),
        isFloat ? LVBitmap::kEditingBitmapInfoFloat : LVBitmap::kEditingBitmapInfo8,
        isFloat ? 32 : 8, isFloat ? 128 : 32, fit,
        LVBitmap::rotationAngleInRadiansFromOrientation(orientation));
}

void BM_DecodeOnly(benchmark::State& state) {
    if (photo().empty()) return state.SkipWithError("no JPEG encoder");
    for (auto _ : state) benchmark::DoNotOptimize(decode());
}

// Full read: file → ImageSource → LVImage → LVBitmap. Args: float?, orientation.
void BM_ReadJPEG(benchmark::State& state) {
    if (photo().empty()) return state.SkipWithError("no JPEG encoder");
    for (auto _ : state) {
        auto image = decode();
        auto b = read(*image, state.range(0) != 0, static_cast<int>(state.range(1)));
        if (!b) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(b->imageBuffer().data());
    }
}

// The drawing step alone (the part outside the decoder). Args: float?, orientation.
void BM_DrawDecoded(benchmark::State& state) {
    if (photo().empty()) return state.SkipWithError("no JPEG encoder");
    auto image = decode();
    for (auto _ : state) {
        auto b = read(*image, state.range(0) != 0, static_cast<int>(state.range(1)));
        if (!b) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(b->imageBuffer().data());
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * (state.range(0) ? 16 : 4));
}

// The preview: the same photo read into a 1000 × 1000 box (Lanczos reduction).
void BM_DrawPreviewBox(benchmark::State& state) {
    if (photo().empty()) return state.SkipWithError("no JPEG encoder");
    auto image = decode();
    for (auto _ : state) benchmark::DoNotOptimize(read(*image, false, 6, {1000, 1000}));
}

// Reference: allocating and writing one 8-bit RGBA 12 MP buffer from the decoded RGB pixels.
void BM_OneMemoryPass(benchmark::State& state) {
    lvp::PixelBuffer src = lvp::PixelBuffer::allocate(kWidth, kHeight, 32, true);
    for (auto _ : state) {
        lvp::PixelBuffer dst = lvp::PixelBuffer::allocate(kWidth, kHeight, 32, true);
        std::memcpy(dst.data(), src.data(), src.byteCount());
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJPEG)
    ->ArgsProduct({{0, 1}, {1, 6}})
    ->ArgNames({"float", "orientation"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDecoded)
    ->ArgsProduct({{0, 1}, {1, 3, 6}})
    ->ArgNames({"float", "orientation"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPreviewBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMemoryPass)->Unit(benchmark::kMillisecond);

}  // namespace

// One thread by default: CPU time per image is then exact and steady on a busy machine (the
// drawing step spreads over all cores otherwise). LV_BENCH_THREADS=n changes it.
int main(int argc, char** argv) {
    const char* threads = std::getenv("LV_BENCH_THREADS");
    lvp::setConcurrentApplyThreadLimit(threads ? std::atoi(threads) : 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
