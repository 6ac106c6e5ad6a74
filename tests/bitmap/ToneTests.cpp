// LVBitmap's tone and colour operations on the kernel layouts, against values worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "KernelBitmaps.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/kernels/PlaneKernels.hpp"

using namespace kernel_bitmaps;

namespace {

// Every pixel operation of the bitmap, for the layout tests.
const std::vector<std::pair<const char*, std::function<bool(LVBitmap&)>>>& allOperations() {
    static const std::vector<std::pair<const char*, std::function<bool(LVBitmap&)>>> ops = {
        {"contrast", [](LVBitmap& b) { return b.adjustContrast(2, 0.3f); }},
        {"exposure", [](LVBitmap& b) { return b.adjustExposure(2); }},
        {"gamma", [](LVBitmap& b) { return b.adjustGamma(2); }},
        {"hsl", [](LVBitmap& b) { return b.adjustHSL(0.3f, 0.5f, 1.5f); }},
        {"hsv", [](LVBitmap& b) { return b.adjustHSV(0.3f, 0.5f, 1.5f); }},
        {"rgb", [](LVBitmap& b) { return b.adjustRGB(0.5f, 1, 2); }},
        {"sepia", [](LVBitmap& b) { return b.adjustSepia(1); }},
        {"colorize", [](LVBitmap& b) { return b.colorize(0.2f, 0.5f, 1.2f); }},
        {"temperature", [](LVBitmap& b) { return b.adjustTemperature(3000); }},
        {"autoContrast", [](LVBitmap& b) { return b.autoContrast(0.1f); }},
        {"autoWhiteBalance", [](LVBitmap& b) { return b.autoWhiteBalance(0.1f); }},
        {"average", [](LVBitmap& b) { return b.grayscaleAverage(); }},
        {"minimum", [](LVBitmap& b) { return b.grayscaleMinimum(); }},
        {"maximum", [](LVBitmap& b) { return b.grayscaleMaximum(); }},
        {"lightness", [](LVBitmap& b) { return b.grayscaleLightness(); }},
        {"channelR", [](LVBitmap& b) { return b.grayscaleChannelR(); }},
        {"channelG", [](LVBitmap& b) { return b.grayscaleChannelG(); }},
        {"channelB", [](LVBitmap& b) { return b.grayscaleChannelB(); }},
        {"weighted",
         [](LVBitmap& b) {
             return b.grayscaleWeighted({0.299f, 0.587f, 0.114f}, 2.2f);
         }},
        {"alphaToColor", [](LVBitmap& b) { return b.alphaToColor(lvp::Color::rgb(1, 0, 0, 1)); }},
        {"colorToAlpha", [](LVBitmap& b) { return b.colorToAlpha(lvp::Color::rgb(1, 1, 1)); }},
        {"blur", [](LVBitmap& b) { return b.blurWithRadius(1); }},
        {"sharpen", [](LVBitmap& b) { return b.adjustSharpness(1); }},
        {"curves",
         [](LVBitmap& b) {
             return b.applyCurves({{{0, 255}, {255, 0}}});
         }},
    };
    return ops;
}

}  // namespace

TEST(KernelLayouts, OtherLayoutsPassThroughUnchangedWithSuccess) {
    // 8-bit RGB splits into planes but is not a kernel layout; 16-bit RGBA cannot be split.
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 4 * 3 * 3; ++i) rgb.push_back(static_cast<std::uint8_t>(i * 7));
    std::vector<std::uint16_t> rgba16;
    for (int i = 0; i < 4 * 3 * 4; ++i) rgba16.push_back(static_cast<std::uint16_t>(i * 1111));
    for (const auto& [name, op] : allOperations()) {
        auto a = make<std::uint8_t>(kRGB8, 4, 3, rgb);
        auto b = make<std::uint16_t>(kRGBA16, 4, 3, rgba16);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(op(*a)) << name;
        EXPECT_TRUE(op(*b)) << name;
        EXPECT_EQ(samples<std::uint8_t>(*a), rgb) << name;
        EXPECT_EQ(samples<std::uint16_t>(*b), rgba16) << name;
    }
}

TEST(KernelLayouts, ColourOperationsNeverTouchAlpha) {
    const std::vector<Px8> in = {
        {200, 60, 30, 17}, {0, 0, 0, 0}, {255, 255, 255, 99}, {90, 128, 7, 255}};
    for (const auto& [name, op] : allOperations()) {
        const std::string n = name;
        if (n == "alphaToColor" || n == "colorToAlpha") continue;
        auto b = makeRGBA<std::uint8_t>(2, 2, in);
        ASSERT_TRUE(op(*b)) << n;
        const auto out = pixels<std::uint8_t>(*b);
        for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i][3], in[i][3]) << n;
    }
}

TEST(KernelLayouts, RGBAOnlyOperationsLeaveSingleChannelsAlone) {
    const std::vector<std::uint8_t> grey = {10, 100, 200, 255};
    const std::function<bool(LVBitmap&)> ops[] = {
        [](LVBitmap& b) { return b.adjustSepia(1); },
        [](LVBitmap& b) { return b.adjustTemperature(3000); },
        [](LVBitmap& b) { return b.grayscaleChannelG(); },
        [](LVBitmap& b) { return b.colorToAlpha(lvp::Color::rgb(1, 1, 1)); },
    };
    for (const auto& op : ops) {
        auto b = make<std::uint8_t>(kGray8, 2, 2, grey);
        EXPECT_TRUE(op(*b));
        EXPECT_EQ(samples<std::uint8_t>(*b), grey);
    }
}

TEST(Contrast, IdentityBlackAndSingleChannelTables) {
    const std::vector<Px8> in = {{200, 60, 30, 255}, {0, 0, 0, 255}, {17, 180, 240, 255}};
    auto b = makeRGBA<std::uint8_t>(3, 1, in);
    ASSERT_TRUE(b->adjustContrast(1, 0.5f));
    const auto out = pixels<std::uint8_t>(*b);
    for (std::size_t i = 0; i < in.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[i][c], in[i][c], 1) << i;

    auto black = makeRGBA<std::uint8_t>(1, 1, {{0, 0, 0, 255}});
    ASSERT_TRUE(black->adjustContrast(5, 0.9f));
    EXPECT_EQ(pixels<std::uint8_t>(*black)[0], (Px8{0, 0, 0, 255}));

    // (100 − 127.5) × 2 + 127.5 = 72.5 rounds away from zero; 200 clamps.
    auto g = make<std::uint8_t>(kGray8, 3, 1, {100, 200, 0});
    ASSERT_TRUE(g->adjustContrast(2, 0.5f));
    EXPECT_EQ(samples<std::uint8_t>(*g), (std::vector<std::uint8_t>{73, 255, 0}));

    auto f = make<float>(kGrayFloat, 2, 1, {0.4f, 0.9f});
    ASSERT_TRUE(f->adjustContrast(2, 0.5f));
    const auto fo = samples<float>(*f);
    EXPECT_NEAR(fo[0], 0.3f, 1e-5f);
    EXPECT_EQ(fo[1], 1.0f);
}

TEST(GainsAndGamma, ExposureRGBAndGamma) {
    auto b = makeRGBA<std::uint8_t>(2, 1, {{200, 100, 0, 5}, {100, 100, 100, 6}});
    ASSERT_TRUE(b->adjustExposure(2));
    EXPECT_EQ(pixels<std::uint8_t>(*b)[0], (Px8{255, 200, 0, 5}));
    ASSERT_TRUE(b->adjustRGB(0.5f, 1, 1.25f));
    EXPECT_EQ(pixels<std::uint8_t>(*b)[1], (Px8{100, 200, 250, 6}));

    auto f = makeRGBA<float>(1, 1, {{0.7f, 0.2f, 0.0f, 0.5f}});
    ASSERT_TRUE(f->adjustExposure(2));
    EXPECT_EQ(pixels<float>(*f)[0], (PxF{1.0f, 0.4f, 0.0f, 0.5f}));

    // Single channel: the mean of the three gains, (0.5 + 1 + 2) / 3 × 100 = 116.7.
    auto g = make<std::uint8_t>(kGray8, 1, 1, {100});
    ASSERT_TRUE(g->adjustRGB(0.5f, 1, 2));
    EXPECT_EQ(samples<std::uint8_t>(*g), (std::vector<std::uint8_t>{117}));

    const std::vector<Px8> in = {{0, 128, 200, 9}, {255, 1, 254, 10}};
    for (float bad : {0.05f, 12.0f}) {
        auto x = makeRGBA<std::uint8_t>(2, 1, in);
        EXPECT_FALSE(x->adjustGamma(bad));
        EXPECT_EQ(pixels<std::uint8_t>(*x), in);
    }
    auto same = makeRGBA<std::uint8_t>(2, 1, in);
    ASSERT_TRUE(same->adjustGamma(1.0f));
    EXPECT_EQ(pixels<std::uint8_t>(*same), in);
    ASSERT_TRUE(same->adjustGamma(2.0f));
    EXPECT_EQ(pixels<std::uint8_t>(*same)[0], (Px8{0, 64, 157, 9}));
}

TEST(HueSaturation, HSLAndHSVThroughTheBitmap) {
    auto red = makeRGBA<std::uint8_t>(2, 1, {{255, 0, 0, 40}, {128, 128, 128, 41}});
    ASSERT_TRUE(red->adjustHSL(0.5f, 1, 1));
    EXPECT_EQ(pixels<std::uint8_t>(*red)[0], (Px8{0, 255, 255, 40}));
    ASSERT_TRUE(red->adjustHSL(0, 1, 0));
    EXPECT_EQ(pixels<std::uint8_t>(*red)[1], (Px8{64, 64, 64, 41}));  // lightness 0.5 → 0.25

    auto v = makeRGBA<std::uint8_t>(2, 1, {{200, 100, 50, 1}, {100, 50, 25, 2}});
    ASSERT_TRUE(v->adjustHSV(0, 1, 2));
    const auto vo = pixels<std::uint8_t>(*v);
    EXPECT_EQ(vo[0][0], 255);  // V capped at 1
    EXPECT_EQ(vo[1], (Px8{200, 100, 50, 2}));
    ASSERT_TRUE(v->adjustHSV(0, 0, 1));
    EXPECT_EQ(pixels<std::uint8_t>(*v)[1], (Px8{200, 200, 200, 2}));

    // Single channels get the lightness or value factor as a gain.
    auto g = make<std::uint8_t>(kGray8, 1, 1, {100});
    ASSERT_TRUE(g->adjustHSL(0.5f, 0, 1.5f));
    EXPECT_EQ(samples<std::uint8_t>(*g), (std::vector<std::uint8_t>{150}));
    ASSERT_TRUE(g->adjustHSV(0.5f, 0, 0.5f));
    EXPECT_EQ(samples<std::uint8_t>(*g), (std::vector<std::uint8_t>{75}));
}

TEST(Sepia, IdentityAndWhite) {
    const std::vector<Px8> in = {{200, 60, 30, 3}, {255, 255, 255, 4}};
    auto b = makeRGBA<std::uint8_t>(2, 1, in);
    ASSERT_TRUE(b->adjustSepia(0));
    EXPECT_EQ(pixels<std::uint8_t>(*b), in);
    ASSERT_TRUE(b->adjustSepia(1));
    // White: rows sum to 1.351 and 1.203 (clamped) and 0.937 × 255 = 238.9.
    EXPECT_EQ(pixels<std::uint8_t>(*b)[1], (Px8{255, 255, 239, 4}));
    // (200, 60, 30): 0.393 × 200 + 0.769 × 60 + 0.189 × 30 = 130.41, likewise 116.12, 90.43.
    EXPECT_EQ(pixels<std::uint8_t>(*b)[0], (Px8{130, 116, 90, 3}));

    auto f = makeRGBA<float>(1, 1, {{1, 1, 1, 1}});
    ASSERT_TRUE(f->adjustSepia(1));
    const auto fo = pixels<float>(*f)[0];
    EXPECT_NEAR(fo[0], 1.351f, 1e-5f);  // not clamped
    EXPECT_NEAR(fo[1], 1.203f, 1e-5f);
    EXPECT_NEAR(fo[2], 0.937f, 1e-5f);
}

TEST(Colorize, GreyWithoutSaturationAndAHue) {
    auto b = makeRGBA<std::uint8_t>(1, 1, {{200, 100, 51, 7}});
    ASSERT_TRUE(b->colorize(0.7f, 0, 1));
    EXPECT_EQ(pixels<std::uint8_t>(*b)[0], (Px8{125, 125, 125, 7}));  // trunc(125.5)
    auto f = makeRGBA<float>(1, 1, {{0.5f, 0.5f, 0.5f, 1}});
    ASSERT_TRUE(f->colorize(0.5f, 1, 1));  // cyan at lightness 0.5
    const auto fo = pixels<float>(*f)[0];
    EXPECT_NEAR(fo[0], 0, 1e-6f);
    EXPECT_NEAR(fo[1], 1, 1e-6f);
    EXPECT_NEAR(fo[2], 1, 1e-6f);
}

TEST(Temperature, DaylightIsNeutralAndTungstenWarms) {
    const auto day = LVBitmap::temperatureGains(6500);
    ASSERT_TRUE(day);
    for (float g : *day) EXPECT_NEAR(g, 1.0f, 0.05f);
    const auto warm = LVBitmap::temperatureGains(3000.9);  // truncated to 3000 K
    ASSERT_TRUE(warm);
    EXPECT_GT((*warm)[0], 1.2f);
    EXPECT_LT((*warm)[2], 0.8f);
    EXPECT_EQ(*warm, *LVBitmap::temperatureGains(3000));
    EXPECT_FALSE(LVBitmap::temperatureGains(0));
    EXPECT_FALSE(LVBitmap::temperatureGains(-100));

    auto b = makeRGBA<std::uint8_t>(1, 1, {{128, 128, 128, 200}});
    ASSERT_TRUE(b->adjustTemperature(3000));
    const auto p = pixels<std::uint8_t>(*b)[0];
    EXPECT_GT(p[0], 128);
    EXPECT_LT(p[2], 128);
    EXPECT_EQ(p[3], 200);
    auto same = makeRGBA<std::uint8_t>(1, 1, {{128, 128, 128, 200}});
    ASSERT_TRUE(same->adjustTemperature(0));  // no colour: nothing to do
    EXPECT_EQ(pixels<std::uint8_t>(*same)[0], (Px8{128, 128, 128, 200}));
}

TEST(AutoStretch, CutsAndStretches) {
    // Values exactly 50..200: the cuts are 49 and 201, so 50 → 1 and 200 → 253.
    std::vector<std::uint8_t> span;
    for (int v = 50; v <= 200; ++v) span.push_back(static_cast<std::uint8_t>(v));
    auto g = make<std::uint8_t>(kGray8, span.size(), 1, span);
    ASSERT_TRUE(g->autoContrast(0));
    const auto out = samples<std::uint8_t>(*g);
    EXPECT_EQ(out.front(), 1);
    EXPECT_EQ(out.back(), 253);
    EXPECT_EQ(out[100 - 50], (100 - 49) * 255 / 152);

    std::vector<std::uint8_t> all;
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<std::uint8_t>(v));
    auto full = make<std::uint8_t>(kGray8, 256, 1, all);
    ASSERT_TRUE(full->autoContrast(0));
    EXPECT_EQ(samples<std::uint8_t>(*full), all);

    // One stretch for all three: the largest low and the smallest high.
    std::vector<Px8> px;
    for (int v = 0; v < 256; ++v)
        px.push_back({static_cast<std::uint8_t>(std::clamp(v, 50, 200)),
                      static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), 255});
    auto rgba = makeRGBA<std::uint8_t>(256, 1, px);
    ASSERT_TRUE(rgba->autoContrast(0));
    const auto ro = pixels<std::uint8_t>(*rgba);
    // Red's cuts (49, 201) narrow all planes: green 49 → 0, 201 → 255.
    EXPECT_EQ(ro[49][1], 0);
    EXPECT_EQ(ro[201][1], 255);
    EXPECT_EQ(ro[125][2], (125 - 49) * 255 / 152);

    // White balance: per plane, so green and blue (already full) stay.
    auto wb = makeRGBA<std::uint8_t>(256, 1, px);
    ASSERT_TRUE(wb->autoWhiteBalance(0));
    const auto wo = pixels<std::uint8_t>(*wb);
    EXPECT_EQ(wo[0][0], 1);  // 50 → 1
    EXPECT_EQ(wo[125][1], 125);
    EXPECT_EQ(wo[125][2], 125);

    // Float: the cuts divided by 255, a linear stretch between them.
    std::vector<float> fspan;
    for (int v = 50; v <= 200; ++v) fspan.push_back(v / 255.0f);  // bins 50..200
    auto f = make<float>(kGrayFloat, fspan.size(), 1, fspan);
    ASSERT_TRUE(f->autoContrast(0));
    const auto fo = samples<float>(*f);
    EXPECT_NEAR(fo.front(), (fspan.front() - 49 / 255.0f) / (152 / 255.0f), 1e-5f);
    EXPECT_NEAR(fo.back(), (fspan.back() - 49 / 255.0f) / (152 / 255.0f), 1e-5f);
}

TEST(AutoStretch, CutSearchByHand) {
    std::uint64_t hist[256] = {};
    hist[0] = 5;  // 5 %
    hist[1] = 5;
    hist[128] = 80;
    hist[254] = 4;
    hist[255] = 6;
    // Low: 0.05 then 0.10 is nearer 0.1 than 0.05, then 0.10 to 0.10 stays, then adding 0.80
    // moves away: low = 127. High: 0.06, then 0.10, then further: high = 129 at 128.
    EXPECT_EQ(LVBitmap::histogramCuts(hist, 100, 0.1f), (std::array<int, 2>{127, 129}));
    // p = 0: the first non-empty bins stop both searches at once.
    EXPECT_EQ(LVBitmap::histogramCuts(hist, 100, 0.0f), (std::array<int, 2>{0, 255}));
}

TEST(KernelLayouts, SingleChannelBuffersOfAnyRowLengthAreProcessedToTheLastPixel) {
    // A decoder's grey buffer becomes plane 0 as it is: 7 × 5 bytes, not a multiple of 16.
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocateWithRowBytes(7, 5, 7);
    std::memset(img.buffer.data(), 100, img.buffer.byteCount());
    img.format.bitsPerComponent = 8;
    img.format.bitsPerPixel = 8;
    img.format.colorSpace = lvp::ColorSpace::genericGray();
    auto b = LVBitmap::fromDecodedImage(std::move(img));
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->adjustExposure(2));
    EXPECT_EQ(samples<std::uint8_t>(*b), std::vector<std::uint8_t>(35, 200));
}

namespace {

// Two workers for the sweeps while it lives, whatever the machine.
struct TwoThreads {
    TwoThreads() { lvp::setConcurrentApplyThreadLimit(2); }
    ~TwoThreads() { lvp::setConcurrentApplyThreadLimit(0); }
};

// A photo-like RGBA bitmap: ramps with a deterministic texture, alpha varying, in samples of T.
template <class T>
std::unique_ptr<LVBitmap> photoLike(std::uint64_t w, std::uint64_t h) {
    std::vector<T> s;
    s.reserve(w * h * 4);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            const unsigned texture = static_cast<unsigned>((x * 7919u + y * 104729u) >> 3) & 63u;
            const unsigned v[4] = {static_cast<unsigned>(x * 190 / w) + texture,
                                   static_cast<unsigned>(y * 190 / h) + texture / 2,
                                   static_cast<unsigned>((x + y) * 120 / (w + h)) + 60,
                                   255u - texture * static_cast<unsigned>(x % 3)};
            for (unsigned c : v) {
                if constexpr (sizeof(T) == 1)
                    s.push_back(static_cast<T>(c));
                else
                    s.push_back(static_cast<T>(c / 255.0));
            }
        }
    return make<T>(sizeof(T) == 1 ? kRGBA8 : kRGBAFloat, w, h, s);
}

template <class T>
void expectSameOnPlanesAndInterleaved(const char* name, const std::function<bool(LVBitmap&)>& op) {
    // 301 × 1400 pixels: several bands of rows, cut between two workers.
    auto interleaved = photoLike<T>(301, 1400), planar = photoLike<T>(301, 1400);
    ASSERT_TRUE(planar->useImageChannels());
    ASSERT_TRUE(op(*interleaved)) << name;
    ASSERT_TRUE(op(*planar)) << name;
    // No operation switches the representation a photo is read in.
    EXPECT_EQ(interleaved->editMode(), LVBitmap::kEditModeBuffer) << name;
    const std::vector<T> a = samples<T>(*interleaved), b = samples<T>(*planar);
    ASSERT_EQ(a.size(), b.size()) << name;
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(T)), 0) << name;
}

}  // namespace

TEST(KernelRepresentations, EveryOperationGivesTheSamePixelsOnPlanesAndInterleaved) {
    TwoThreads threads;
    auto ops = allOperations();
    ops.push_back({"blur 7", [](LVBitmap& b) { return b.blurWithRadius(7); }});
    ops.push_back({"blur 120", [](LVBitmap& b) { return b.blurWithRadius(120); }});
    for (const auto& [name, op] : ops) {
        expectSameOnPlanesAndInterleaved<std::uint8_t>(name, op);
        expectSameOnPlanesAndInterleaved<float>(name, op);
    }
}

// Blur and sharpening work in place, strip by strip, each strip reading rows of context either
// side: the result is the kernel's on the whole planes.
TEST(KernelRepresentations, FiltersInStripsEqualTheKernelOnWholePlanes) {
    TwoThreads threads;
    const std::int16_t sharpen[9] = {-25, -25, -25, -25, 300, -25, -25, -25, -25};
    const struct {
        const char* name;
        std::function<bool(LVBitmap&)> op;
        std::function<lvp::ImageError(const lvp::PixelView&, const lvp::PixelView&)> kernel;
    } cases[] = {
        {"blur 1", [](LVBitmap& b) { return b.blurWithRadius(1); },
         [](const lvp::PixelView& s, const lvp::PixelView& d) { return lvp::boxBlur8(s, d, 1); }},
        {"blur 9", [](LVBitmap& b) { return b.blurWithRadius(9); },
         [](const lvp::PixelView& s, const lvp::PixelView& d) { return lvp::boxBlur8(s, d, 9); }},
        {"blur 120", [](LVBitmap& b) { return b.blurWithRadius(120); },
         [](const lvp::PixelView& s, const lvp::PixelView& d) { return lvp::boxBlur8(s, d, 120); }},
        {"sharpen", [](LVBitmap& b) { return b.adjustSharpness(0.25f); },
         [&](const lvp::PixelView& s, const lvp::PixelView& d) {
             return lvp::convolve3x3_8(s, d, sharpen, 100);
         }},
    };
    for (const auto& c : cases) {
        for (bool planar : {false, true}) {
            auto bitmap = photoLike<std::uint8_t>(301, 1400);
            auto whole = photoLike<std::uint8_t>(301, 1400);
            ASSERT_TRUE(whole->useImageChannels());
            std::array<lvp::PixelBuffer, 4> want;
            for (int i = 0; i < 4; ++i) {
                const lvp::PixelBuffer& from = whole->imageChannels()[i];
                want[i] = lvp::PixelBuffer::allocate(from.width(), from.height(), 8);
                const lvp::ImageError err = i == 3 ? lvp::copyPlane(from.view(), want[i].view(), 1)
                                                   : c.kernel(from.view(), want[i].view());
                ASSERT_EQ(err, lvp::ImageError::kNoError);
            }
            if (planar) {
                ASSERT_TRUE(bitmap->useImageChannels());
            }
            ASSERT_TRUE(c.op(*bitmap)) << c.name;
            ASSERT_TRUE(bitmap->useImageChannels());
            for (int i = 0; i < 4; ++i) {
                const lvp::PixelBuffer& got = bitmap->imageChannels()[i];
                for (std::uint64_t y = 0; y < got.height(); ++y)
                    ASSERT_EQ(std::memcmp(got.row(y), want[i].row(y), got.width()), 0)
                        << c.name << (planar ? " planar" : " interleaved") << " plane " << i
                        << " row " << y;
            }
        }
    }
}
