// Throughput of LVBitmap's pixel kernels on a 24-megapixel bitmap (8-bit and float RGBA in
// planes, and 8-bit RGBA interleaved as a photo is read; one thread and all threads), in
// megapixels per second, beside a plain copy of the same planes.
//
// Every iteration starts from the same pixels (restored outside the timed region), so kernels
// whose output drifts when repeated (sepia on floats, gamma) are timed on photo-like values.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/kernels/PlaneKernels.hpp"

namespace {

constexpr std::uint64_t kWidth = 6000, kHeight = 4000;  // 24 megapixels
// 6000 × 4000 / 1e6 gives 24.0, the megapixels credited to each iteration.
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// A photo-like pattern: smooth gradients with a little deterministic texture, alpha varying.
template <class T>
std::unique_ptr<LVBitmap> makeBitmap(bool planar = true) {
    // Only std::uint8_t and float are instantiated, so a 4-byte T means float.
    const bool isFloat = sizeof(T) == 4;
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(kWidth, kHeight, isFloat ? 128 : 32);
    for (std::uint64_t y = 0; y < kHeight; ++y) {
        T* p = img.buffer.row<T>(y);
        for (std::uint64_t x = 0; x < kWidth; ++x, p += 4) {
            // A cheap positional hash keeps 5 bits, so texture is 0..31. At x = 1, y = 0: 7919 >>
            // 3 = 989, and 989 & 31 = 29.
            const unsigned texture = static_cast<unsigned>((x * 7919u + y * 104729u) >> 3) & 31u;
            // Red ramps 0..199 across x and green 0..199 down y, each plus texture, so at most
            // 230. Blue runs 60..159 along the diagonal, and alpha is 255 − texture, giving
            // 224..255.
            const unsigned v[4] = {static_cast<unsigned>(x * 200 / kWidth) + texture,
                                   static_cast<unsigned>(y * 200 / kHeight) + texture,
                                   static_cast<unsigned>((x + y) * 100 / (kWidth + kHeight)) + 60,
                                   255u - texture};
            for (int c = 0; c < 4; ++c) {
                if constexpr (sizeof(T) == 4) {
                    // Float samples are divided by 255, so they fall in 0..1 with the same pattern
                    // as the byte samples.
                    p[c] = static_cast<T>(v[c] / 255.0);
                } else {
                    p[c] = static_cast<T>(v[c]);
                }
            }
        }
    }
    img.format.bitsPerComponent = isFloat ? 32 : 8;
    img.format.bitsPerPixel = isFloat ? 128 : 32;
    img.format.bitmapInfo =
        isFloat ? LVBitmap::kEditingBitmapInfoFloat : LVBitmap::kEditingBitmapInfo8;
    img.format.colorSpace = lvp::ColorSpace::sRGB();
    auto bitmap = LVBitmap::fromDecodedImage(std::move(img));
    // useImageChannels switches the bitmap to separate planes. The interleaved fixture keeps the
    // decoded buffer.
    if (planar) bitmap->useImageChannels();
    return bitmap;
}

// One pristine and one working bitmap per depth and representation, made once.
template <class T, bool planar = true>
struct Fixture {
    // Both bitmaps come from the same deterministic pattern. pristine is only read; work is edited
    // by the kernels and copied back from pristine.
    std::unique_ptr<LVBitmap> pristine = makeBitmap<T>(planar);
    std::unique_ptr<LVBitmap> work = makeBitmap<T>(planar);

    // There is one static per template instantiation, so each depth and representation is built on
    // first use. Every caller calls get before its timed loop.
    static Fixture& get() {
        static Fixture f;
        return f;
    }
    void restore() {
        if (!planar) {
            // The interleaved representation is selected again before copying, whatever the
            // previous kernel left. The copy then goes into the single buffer.
            work->useImageBuffer();
            const lvp::PixelBuffer& from = pristine->imageBuffer();
            std::memcpy(work->imageBuffer().data(), from.data(), from.byteCount());
            return;
        }
        work->useImageChannels();
        // All four planes are restored, alpha included, because kernels such as colorToAlpha and
        // alphaMask rewrite it.
        for (int i = 0; i < 4; ++i) {
            const lvp::PixelBuffer& from = pristine->imageChannels()[i];
            const lvp::PixelBuffer& to = work->imageChannels()[i];
            std::memcpy(to.data(), from.data(), from.byteCount());
        }
    }
};

std::shared_ptr<LVImage> makeMask() {
    lvp::DecodedImage img;
    // The mask is 1500 × 1000, a quarter of the bitmap's width and height. Its grey level is (x +
    // y) & 255, a diagonal ramp that repeats every 256 pixels.
    img.buffer = lvp::PixelBuffer::allocate(1500, 1000, 32);
    for (std::uint64_t y = 0; y < 1000; ++y)
        for (std::uint64_t x = 0; x < 1500; ++x) {
            std::uint8_t* p = img.buffer.row(y) + 4 * x;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>((x + y) & 255);
            p[3] = 255;
        }
    // kAlphaNoneSkipLast marks the fourth byte as unused, so the 255 written there carries no
    // alpha.
    img.format = {8, 32, lvp::ColorSpace::sRGB(),      lvp::BitmapInfo::kAlphaNoneSkipLast,
                  0, {}, lvp::RenderingIntent::Default};
    return LVImage::fromDecodedImage(std::move(img));
}

using Op = std::function<bool(LVBitmap&)>;

template <class T, bool planar = true>
void runKernel(benchmark::State& state, const Op& op) {
    Fixture<T, planar>& f = Fixture<T, planar>::get();
    std::unique_ptr<lvp::ConcurrentApplyThreadLimit> limit;
    // An argument of 1 installs a one-thread limit that lives until the function returns, when the
    // unique_ptr releases it. An argument of 0 leaves the thread count unlimited.
    if (state.range(0) == 1) limit = std::make_unique<lvp::ConcurrentApplyThreadLimit>(1);
    for (auto _ : state) {
        // Restoring 24 MP is excluded from timing, and every iteration starts from the same
        // pixels.
        state.PauseTiming();
        f.restore();
        state.ResumeTiming();
        if (!op(*f.work)) state.SkipWithError("kernel failed");
    }
    // kIsRate divides by the measured time. For example, 5 iterations over 0.5 s report 24 × 5 /
    // 0.5 = 240 MP/s.
    state.counters["MP/s"] = benchmark::Counter(
        kMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The memory floor: copying the three colour planes into three other planes of the same size.
template <class T>
void runCopy(benchmark::State& state) {
    Fixture<T>& f = Fixture<T>::get();
    // The copy baseline always uses the planar fixture, so the work bitmap is switched to planes
    // first.
    f.work->useImageChannels();
    std::unique_ptr<lvp::ConcurrentApplyThreadLimit> limit;
    if (state.range(0) == 1) limit = std::make_unique<lvp::ConcurrentApplyThreadLimit>(1);
    for (auto _ : state) {
        // Only the three colour planes are copied, with the sample size passed as bytes per
        // sample.
        for (int i = 0; i < 3; ++i)
            lvp::copyPlane(f.pristine->imageChannels()[i].view(), f.work->imageChannels()[i].view(),
                           sizeof(T));
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(
        kMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    // Two endpoints mapping 0 to 0 and 255 to 255 give an unchanged curve, used for the last two
    // lists passed to applyCurves.
    const std::vector<lvp::Point> identity = {{0, 0}, {255, 255}};
    const std::vector<std::pair<std::string, Op>> ops = {
        {"contrast", [](LVBitmap& b) { return b.adjustContrast(1.2f, 0.5f); }},
        {"exposure", [](LVBitmap& b) { return b.adjustExposure(1.1f); }},
        {"gamma", [](LVBitmap& b) { return b.adjustGamma(1.2f); }},
        {"hsl", [](LVBitmap& b) { return b.adjustHSL(0.1f, 1.2f, 1.1f); }},
        {"hsv", [](LVBitmap& b) { return b.adjustHSV(0.1f, 1.2f, 1.1f); }},
        {"rgb", [](LVBitmap& b) { return b.adjustRGB(1.1f, 1.0f, 0.9f); }},
        {"sepia", [](LVBitmap& b) { return b.adjustSepia(0.8f); }},
        {"colorize", [](LVBitmap& b) { return b.colorize(0.6f, 0.5f, 1.0f); }},
        {"temperature", [](LVBitmap& b) { return b.adjustTemperature(4000); }},
        {"autoContrast", [](LVBitmap& b) { return b.autoContrast(0.01f); }},
        {"autoWhiteBalance", [](LVBitmap& b) { return b.autoWhiteBalance(0.01f); }},
        {"grayAverage", [](LVBitmap& b) { return b.grayscaleAverage(); }},
        {"grayMinimum", [](LVBitmap& b) { return b.grayscaleMinimum(); }},
        {"grayMaximum", [](LVBitmap& b) { return b.grayscaleMaximum(); }},
        {"grayLightness", [](LVBitmap& b) { return b.grayscaleLightness(); }},
        {"grayChannelG", [](LVBitmap& b) { return b.grayscaleChannelG(); }},
        {"grayWeighted",
         [](LVBitmap& b) {
             // These are the Rec. 601 luma weights, with a second argument of 1. The next entry
             // uses the Rec. 709 weights with 2.2.
             return b.grayscaleWeighted({0.299f, 0.587f, 0.114f}, 1);
         }},
        {"grayWeightedGamma",
         [](LVBitmap& b) {
             return b.grayscaleWeighted({0.2126f, 0.7152f, 0.0722f}, 2.2f);
         }},
        {"alphaToColor", [](LVBitmap& b) { return b.alphaToColor(lvp::Color::rgb(1, 1, 1, 1)); }},
        {"colorToAlpha", [](LVBitmap& b) { return b.colorToAlpha(lvp::Color::rgb(1, 1, 1)); }},
        {"alphaMask", [mask = makeMask()](LVBitmap& b) { return b.applyAlphaMask(*mask); }},
        {"blur/r1", [](LVBitmap& b) { return b.blurWithRadius(1); }},
        {"blur/r5", [](LVBitmap& b) { return b.blurWithRadius(5); }},
        {"blur/r25", [](LVBitmap& b) { return b.blurWithRadius(25); }},
        {"blur/r100", [](LVBitmap& b) { return b.blurWithRadius(100); }},
        {"sharpen", [](LVBitmap& b) { return b.adjustSharpness(1.0f); }},
        {"curves",
         [identity](LVBitmap& b) {
             // Four point lists are passed. The first bends 64 down to 50 and 192 up to 210, the
             // second moves 128 to 140, and the last two are the identity.
             return b.applyCurves({{{0, 0}, {64, 50}, {192, 210}, {255, 255}},
                                   {{0, 0}, {128, 140}, {255, 255}},
                                   identity,
                                   identity});
         }},
    };
    // "8bitInterleaved": the layout a photo is read in, which the kernels edit band by band.
    for (const char* depth : {"8bit", "float", "8bitInterleaved"}) {
        // The depth name picks both the sample type and the representation: "float" gives float
        // planes, "8bit" gives byte planes, and "8bitInterleaved" gives one interleaved byte
        // buffer.
        const bool isFloat = std::string(depth) == "float";
        const bool planar = std::string(depth) != "8bitInterleaved";
        if (planar) {
            // The copy baseline is registered only for planar depths, since runCopy works on
            // planes.
            auto* copy =
                benchmark::RegisterBenchmark((std::string("copy3planes/") + depth).c_str(),
                                             isFloat ? runCopy<float> : runCopy<std::uint8_t>);
            // Arg(1) then Arg(0) runs each benchmark once with one thread and once with all
            // threads. ArgName labels the value oneThread.
            copy->Arg(1)
                ->Arg(0)
                ->ArgName("oneThread")
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        for (const auto& [name, op] : ops) {
            auto* b = benchmark::RegisterBenchmark((name + "/" + depth).c_str(),
                                                   [op = op, isFloat, planar](benchmark::State& s) {
                                                       if (isFloat)
                                                           runKernel<float>(s, op);
                                                       else if (planar)
                                                           runKernel<std::uint8_t>(s, op);
                                                       else
                                                           runKernel<std::uint8_t, false>(s, op);
                                                   });
            b->Arg(1)->Arg(0)->ArgName("oneThread")->UseRealTime()->Unit(benchmark::kMillisecond);
            // The iteration counts are fixed because each iteration also pays an untimed restore
            // of 24 MP. Floats, with four times the bytes, get 3 iterations and bytes get 5.
            b->Iterations(isFloat ? 3 : 5);
        }
    }
    // Initialize reads the library's command-line flags. RunSpecifiedBenchmarks then runs the
    // registered benchmarks those flags select, and Shutdown releases the library's state.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
