// Tests of ICC transforms through real profiles: round trips, component-count changes with alpha
// carried over, layouts, intents, step lists and soft proofs.
#include "platform/color/ColorTransform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using lvp::ColorSpace;
using lvp::ColorSpaceRef;
using lvp::ColorTransform;
using lvp::PixelBuffer;
using lvp::PixelLayout;
using lvp::RenderingIntent;
using lvp::TransformTag;
namespace BI = lvp::BitmapInfo;

// If the file cannot be read, the empty data makes fromICCData return null, and callers assert
// against that.
ColorSpaceRef adobeCompatible() {
    std::ifstream in("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", std::ios::binary);
    return ColorSpace::fromICCData(lvp::Data(std::istreambuf_iterator<char>(in), {}));
}

// Every 8-bit RGBA colour on a coarse grid (steps of 17), alpha varying along the row.
PixelBuffer rgbaGrid() {
    // 256 pixels wide and 16 high at 32 bits per pixel, that is four 8-bit samples each.
    PixelBuffer b = PixelBuffer::allocate(16 * 16, 16, 32);
    for (std::uint64_t y = 0; y < 16; ++y) {
        for (std::uint64_t x = 0; x < 256; ++x) {
            std::uint8_t* p = b.row(y) + x * 4;
            // 15 × 17 = 255, so each channel's 16 steps reach both 0 and 255 exactly. Red follows
            // x % 16, green x / 16 and blue the row, giving each of the 16³ = 4096 colours once.
            p[0] = static_cast<std::uint8_t>((x % 16) * 17);
            p[1] = static_cast<std::uint8_t>((x / 16) * 17);
            p[2] = static_cast<std::uint8_t>(y * 17);
            // Alpha equals x, so it runs 0..255 along every row independently of the colour.
            p[3] = static_cast<std::uint8_t>(x);
        }
    }
    return b;
}

TEST(ColorTransform, IntentMapping) {
    using lvp::ManagementIntent;
    // Default defers to the intent stored in the profile header rather than choosing one here.
    EXPECT_EQ(lvp::managementIntent(RenderingIntent::Default), ManagementIntent::UseProfileHeader);
    EXPECT_EQ(lvp::managementIntent(RenderingIntent::AbsoluteColorimetric),
              ManagementIntent::Absolute);
    EXPECT_EQ(lvp::managementIntent(RenderingIntent::RelativeColorimetric),
              ManagementIntent::Relative);
    EXPECT_EQ(lvp::managementIntent(RenderingIntent::Perceptual), ManagementIntent::Perceptual);
    EXPECT_EQ(lvp::managementIntent(RenderingIntent::Saturation), ManagementIntent::Saturation);
    // A value outside the enum maps to None, and between() refuses to build a transform for it.
    EXPECT_EQ(lvp::managementIntent(static_cast<RenderingIntent>(7)), ManagementIntent::None);
    EXPECT_EQ(ColorTransform::between(ColorSpace::sRGB(), ColorSpace::genericGray(),
                                      static_cast<RenderingIntent>(7), false),
              nullptr);
}

// Converts the same grid at 8, 16 and float depths into Adobe RGB and back. Per case it bounds the
// worst and mean error, requires alpha to pass unchanged, and requires the middle buffer to differ
// from the source.
TEST(ColorTransform, SRGBThroughAdobeRGBAndBack) {
    auto adobe = adobeCompatible();
    ASSERT_NE(adobe, nullptr);
    auto there = ColorTransform::between(ColorSpace::sRGB(), adobe,
                                         RenderingIntent::RelativeColorimetric, false);
    auto back = ColorTransform::between(adobe, ColorSpace::sRGB(),
                                        RenderingIntent::RelativeColorimetric, false);
    ASSERT_NE(there, nullptr);
    ASSERT_NE(back, nullptr);

    struct Case {
        // bits is per sample and bitsPerPixel is four times that for RGBA: 8 → 32, 16 → 64, 32 →
        // 128.
        std::uint32_t bits, info, bitsPerPixel;
        double worst, mean;  // in 8-bit levels
    };
    // sRGB lies inside Adobe RGB, so only quantisation separates the round trip from identity;
    // at 8 bits saturated colours share fewer codes in the wider space.
    const Case cases[] = {{8, BI::kAlphaLast, 32, 6.0, 0.6},
                          {16, BI::kAlphaLast, 64, 0.1, 0.02},
                          {32, BI::kAlphaLast | BI::kFloatComponents, 128, 0.1, 0.02}};
    PixelBuffer grid = rgbaGrid();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        PixelBuffer src = PixelBuffer::allocate(grid.width(), grid.height(), c.bitsPerPixel);
        for (std::uint64_t y = 0; y < grid.height(); ++y) {
            for (std::uint64_t i = 0; i < grid.width() * 4; ++i) {
                const std::uint8_t v = grid.row(y)[i];
                if (c.bits == 8) src.row(y)[i] = v;
                if (c.bits == 16)
                    src.row<std::uint16_t>(y)[i] = static_cast<std::uint16_t>(v * 257);
                if (c.bits == 32) src.row<float>(y)[i] = v / 255.0f;
            }
        }
        PixelBuffer mid = PixelBuffer::allocate(src.width(), src.height(), c.bitsPerPixel);
        PixelBuffer out = PixelBuffer::allocate(src.width(), src.height(), c.bitsPerPixel);
        // Source and destination share one layout, so only the colour space changes between
        // buffers.
        const PixelLayout layout{c.bits, c.info};
        ASSERT_EQ(there->convert(src.view(), layout, mid.view(), layout),
                  lvp::ImageError::kNoError);
        ASSERT_EQ(back->convert(mid.view(), layout, out.view(), layout), lvp::ImageError::kNoError);
        double worst = 0, moved = 0, sum = 0;
        for (std::uint64_t y = 0; y < src.height(); ++y) {
            for (std::uint64_t i = 0; i < src.width() * 4; ++i) {
                // Maps any depth back to 8-bit levels so one set of tolerances fits all cases. For
                // example, a 16-bit 32896 / 257 gives 128.
                auto level = [&](const PixelBuffer& b) {
                    if (c.bits == 8) return double(b.row(y)[i]);
                    if (c.bits == 16) return b.row<std::uint16_t>(y)[i] / 257.0;
                    return b.row<float>(y)[i] * 255.0;
                };
                worst = std::max(worst, std::fabs(level(out) - level(src)));
                sum += std::fabs(level(out) - level(src));
                moved = std::max(moved, std::fabs(level(mid) - level(src)));
                // Every fourth sample is alpha. It must equal the source exactly in the middle
                // buffer, with no rounding at any depth.
                if (i % 4 == 3) {
                    ASSERT_EQ(level(mid), level(src)) << "alpha must pass through";
                }
            }
        }
        EXPECT_LE(worst, c.worst);
        // The mean divides by every sample, alpha included.
        EXPECT_LE(sum / double(src.width() * src.height() * 4), c.mean);
        EXPECT_GT(moved, 10.0);  // the middle really was another space
    }
}

// One 8-bit RGBA pixel becomes five samples: four inks and alpha.
TEST(ColorTransform, RGBAToCMYKKeepsAlphaInFiveSamples) {
    auto t = ColorTransform::between(ColorSpace::sRGB(), ColorSpace::genericCMYK(),
                                     RenderingIntent::Perceptual, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->inputComponents(), 3u);
    EXPECT_EQ(t->outputComponents(), 4u);
    PixelBuffer src = PixelBuffer::allocate(3, 1, 32);
    // White at alpha 10, black at 200 and mid gray fully opaque. Distinct alphas show which pixel
    // each came from.
    const std::uint8_t px[] = {255, 255, 255, 10, 0, 0, 0, 200, 128, 128, 128, 255};
    std::memcpy(src.row(0), px, sizeof px);
    // 40 bits is five 8-bit samples. The same layout flags on both sides are read against each
    // side's own component count.
    PixelBuffer dst = PixelBuffer::allocate(3, 1, 40);
    ASSERT_EQ(t->convert(src.view(), {8, BI::kAlphaLast}, dst.view(), {8, BI::kAlphaLast}),
              lvp::ImageError::kNoError);
    const std::uint8_t* white = dst.row(0);
    // Destination pixels are five bytes apart.
    const std::uint8_t* black = white + 5;
    const std::uint8_t* gray = black + 5;
    EXPECT_EQ(white[4], 10);
    EXPECT_EQ(black[4], 200);
    EXPECT_EQ(gray[4], 255);
    // Ink sums run 0..1020. White may total at most 8, and black must exceed 600 with K alone
    // above 200.
    EXPECT_LE(white[0] + white[1] + white[2] + white[3], 8);    // paper white: no ink
    EXPECT_GT(black[3], 200);                                   // black: mostly K
    EXPECT_GT(black[0] + black[1] + black[2] + black[3], 600);  // rich black
    EXPECT_GT(gray[3], 20);

    // Floats are inks 0..1, whatever lcms uses inside; and back to RGB lands near the start.
    PixelBuffer fsrc = PixelBuffer::allocate(3, 1, 128);
    // The 12 source bytes become floats in 0..1.
    for (int i = 0; i < 12; ++i) fsrc.row<float>(0)[i] = px[i] / 255.0f;
    // 160 bits is five 32-bit floats per pixel.
    PixelBuffer fcmyk = PixelBuffer::allocate(3, 1, 160);
    const PixelLayout rgbaF{32, BI::kAlphaLast | BI::kFloatComponents};
    ASSERT_EQ(t->convert(fsrc.view(), rgbaF, fcmyk.view(), rgbaF), lvp::ImageError::kNoError);
    // The small slack outside 0..1 allows float rounding. Each pixel's four inks (i % 5 < 4) must
    // match the 8-bit result within 0.02, about 5 levels, while alpha is skipped.
    for (int i = 0; i < 15; ++i) {
        float v = fcmyk.row<float>(0)[i];
        EXPECT_GE(v, -1e-4f);
        EXPECT_LE(v, 1.0001f);
        if (i % 5 < 4) {
            EXPECT_NEAR(v, dst.row(0)[i] / 255.0f, 0.02f) << i;
        }
    }
    auto back = ColorTransform::between(ColorSpace::genericCMYK(), ColorSpace::sRGB(),
                                        RenderingIntent::Perceptual, false);
    ASSERT_NE(back, nullptr);
    PixelBuffer frgb = PixelBuffer::allocate(3, 1, 128);
    ASSERT_EQ(back->convert(fcmyk.view(), rgbaF, frgb.view(), rgbaF), lvp::ImageError::kNoError);
    // The gray pixel is the third, starting at float sample 2 × 4 = 8.
    const float* g = frgb.row<float>(0) + 8;
    EXPECT_NEAR(g[0], g[1], 0.03f);  // gray stays neutral
    EXPECT_NEAR(g[1], g[2], 0.03f);
    // It began at 128 / 255 ≈ 0.502. The 0.08 band allows for the round trip through the press
    // profile.
    EXPECT_NEAR(g[1], 0.5f, 0.08f);
}

// sRGB to gray with four 8-bit layouts. Each four-sample pixel becomes a two-sample gray pixel (16
// bits), and the fourth sample, whether alpha or padding, must be copied.
TEST(ColorTransform, AlphaFirstPremultipliedAndPaddingLayouts) {
    auto t = ColorTransform::between(ColorSpace::sRGB(), ColorSpace::genericGray(),
                                     RenderingIntent::RelativeColorimetric, false);
    ASSERT_NE(t, nullptr);
    // Mid gray at half alpha, stored four ways.
    struct Case {
        std::uint32_t info;
        std::uint8_t px[4];
        int alphaIndex;
    };
    // The premultiplied case stores 128 × 128 / 255 ≈ 64. In the skip-last case 77 is padding that
    // still has to come through.
    const Case cases[] = {{BI::kAlphaLast, {128, 128, 128, 128}, 3},
                          {BI::kAlphaFirst, {128, 128, 128, 128}, 0},
                          {BI::kAlphaPremultipliedLast, {64, 64, 64, 128}, 3},
                          {BI::kAlphaNoneSkipLast, {128, 128, 128, 77}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        PixelBuffer src = PixelBuffer::allocate(1, 1, 32);
        std::memcpy(src.row(0), c.px, 4);
        PixelBuffer dst = PixelBuffer::allocate(1, 1, 16);
        ASSERT_EQ(t->convert(src.view(), {8, c.info}, dst.view(), {8, c.info}),
                  lvp::ImageError::kNoError);
        const std::uint8_t* g = dst.row(0);
        // gi is the gray sample's index: 1 when alpha comes first, else 0. The other sample sits
        // at 1 - gi.
        const int gi = c.alphaIndex == 0 ? 1 : 0;
        EXPECT_EQ(g[1 - gi], c.px[c.alphaIndex]);  // alpha or padding copied
        // sRGB 128 and gamma-2.2 gray 128 are nearly the same lightness.
        const int expected = c.info == BI::kAlphaPremultipliedLast ? 64 : 128;
        // Premultiplied input stays premultiplied, so gray 64 at alpha 128 should come out near
        // 64, not 128.
        EXPECT_NEAR(g[gi], expected, 4);
    }
    PixelBuffer src = PixelBuffer::allocate(1, 1, 32);
    PixelBuffer dst = PixelBuffer::allocate(1, 1, 16);
    // An alpha-only layout has no colour samples to convert.
    EXPECT_EQ(t->convert(src.view(), {8, BI::kAlphaOnly}, dst.view(), {8, BI::kAlphaOnly}),
              lvp::ImageError::kInvalidImageFormat);
    // The same buffer on both sides is refused here, where four samples go in and two come out.
    // The float case below, four samples on each side, runs in place.
    EXPECT_EQ(t->convert(src.view(), {8, BI::kAlphaLast}, src.view(), {8, BI::kAlphaLast}),
              lvp::ImageError::kOutOfPlaceOperationRequired);
}

// Relative colorimetric maps sRGB white onto the white point, which in Lab is L 100 with a and b
// at 0.
TEST(ColorTransform, InPlaceAndToLab) {
    auto toLab = ColorTransform::between(ColorSpace::sRGB(), ColorSpace::genericLab(),
                                         RenderingIntent::RelativeColorimetric, false);
    ASSERT_NE(toLab, nullptr);
    // convertColor takes RGB components in 0..1 and writes Lab in its own units, with L running
    // 0..100.
    double white[3] = {1, 1, 1}, lab[3];
    ASSERT_TRUE(toLab->convertColor(white, lab));
    EXPECT_NEAR(lab[0], 100.0, 0.1);
    EXPECT_NEAR(lab[1], 0.0, 0.1);
    EXPECT_NEAR(lab[2], 0.0, 0.1);

    // The same buffer on both sides: float RGBA sRGB → linear sRGB, in place.
    auto lin = ColorTransform::between(ColorSpace::sRGB(), ColorSpace::linearSRGB(),
                                       RenderingIntent::RelativeColorimetric, false);
    ASSERT_NE(lin, nullptr);
    PixelBuffer b = PixelBuffer::allocate(1, 1, 128);
    float px[4] = {0.5f, 0.0f, 1.0f, 0.25f};
    std::memcpy(b.row(0), px, 16);
    const PixelLayout rgbaF{32, BI::kAlphaLast | BI::kFloatComponents};
    // The input and output views are the same buffer, so the converted values overwrite the
    // source.
    ASSERT_EQ(lin->convert(b.view(), rgbaF, b.view(), rgbaF), lvp::ImageError::kNoError);
    const float* r = b.row<float>(0);
    // Decoding 0.5: ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
    EXPECT_NEAR(r[0], 0.214f, 0.002f);  // the sRGB curve at 0.5
    EXPECT_NEAR(r[1], 0.0f, 1e-4f);
    EXPECT_NEAR(r[2], 1.0f, 1e-3f);
    // Exact equality: alpha is passed through untouched.
    EXPECT_EQ(r[3], 0.25f);
}

// create() takes explicit steps and refuses lists whose directions do not alternate, a step with
// no profile or no space, and a single step. between() instead fills in a missing profile.
TEST(ColorTransform, StepListsAndFallbacks) {
    const auto srgb = ColorSpace::sRGB();
    const auto gray = ColorSpace::genericGray();
    const auto device = ColorSpace::device(lvp::ColorModel::RGB);
    using S = lvp::TransformStep;
    // Directions that do not chain, a space without a profile, too few steps.
    EXPECT_EQ(ColorTransform::create({S{srgb, {}, TransformTag::PCSToDevice, false},
                                      S{gray, {}, TransformTag::DeviceToPCS, false}}),
              nullptr);
    // Device RGB has no profile, so create() fails even though the directions chain.
    EXPECT_EQ(ColorTransform::create({S{device, {}, TransformTag::DeviceToPCS, false},
                                      S{gray, {}, TransformTag::PCSToDevice, false}}),
              nullptr);
    // One step cannot make a transform.
    EXPECT_EQ(ColorTransform::create({S{srgb, {}, TransformTag::DeviceToPCS, false}}), nullptr);
    EXPECT_EQ(ColorTransform::create({S{nullptr, {}, TransformTag::DeviceToPCS, false},
                                      S{gray, {}, TransformTag::PCSToDevice, false}}),
              nullptr);
    // Four steps through two device spaces chain fine: sRGB → gray → gray → sRGB.
    auto chain = ColorTransform::create({S{srgb, {}, TransformTag::DeviceToPCS, true},
                                         S{gray, {}, TransformTag::PCSToDevice, true},
                                         S{gray, {}, TransformTag::DeviceToPCS, true},
                                         S{srgb, {}, TransformTag::PCSToDevice, true}});
    // Directions alternate DeviceToPCS, PCSToDevice, DeviceToPCS, PCSToDevice, so every hand-over
    // passes through a space.
    ASSERT_NE(chain, nullptr);
    double red[3] = {1, 0, 0}, out[3];
    ASSERT_TRUE(chain->convertColor(red, out));
    // The gray space holds no chroma, so pure red comes back with three equal components.
    EXPECT_NEAR(out[0], out[1], 1e-3);  // the colour went through gray
    EXPECT_NEAR(out[1], out[2], 1e-3);

    // A space without a profile stands for the generic space of its model.
    auto fromDevice = ColorTransform::between(device, srgb, RenderingIntent::Default, false);
    // between() accepts profile-less device RGB and matches generic RGB to within
    // EXPECT_DOUBLE_EQ's four units in the last place, showing the substitution.
    ASSERT_NE(fromDevice, nullptr);
    auto fromGeneric =
        ColorTransform::between(ColorSpace::genericRGB(), srgb, RenderingIntent::Default, false);
    double mid[3] = {0.3, 0.5, 0.7}, a[3], b[3];
    ASSERT_TRUE(fromDevice->convertColor(mid, a));
    ASSERT_TRUE(fromGeneric->convertColor(mid, b));
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(a[i], b[i]);
}

TEST(ColorTransform, SoftProofClipsToThePrintersGamut) {
    // A device CMYK space has no profile to simulate, so proof() refuses it.
    EXPECT_EQ(ColorTransform::proof(ColorSpace::sRGB(), ColorSpace::device(lvp::ColorModel::CMYK),
                                    RenderingIntent::Perceptual, false),
              nullptr);
    auto proof = ColorTransform::proof(ColorSpace::sRGB(), ColorSpace::genericCMYK(),
                                       RenderingIntent::RelativeColorimetric, true);
    ASSERT_NE(proof, nullptr);
    // The proof goes from sRGB through the printer and back to sRGB, so it has three components on
    // both ends.
    EXPECT_EQ(proof->inputComponents(), 3u);
    EXPECT_EQ(proof->outputComponents(), 3u);
    double blue[3] = {0, 0, 1}, grey[3] = {0.5, 0.5, 0.5}, pb[3], pg[3];
    ASSERT_TRUE(proof->convertColor(blue, pb));
    ASSERT_TRUE(proof->convertColor(grey, pg));
    // The L1 distance from pure blue must exceed 0.15, showing the colour was clipped. Mid grey
    // lies inside the gamut and must stay within 0.06 of 0.5 per component.
    EXPECT_GT(std::fabs(pb[0] - 0) + std::fabs(pb[1] - 0) + std::fabs(pb[2] - 1), 0.15)
        << "screen blue is outside a press gamut";
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pg[i], 0.5, 0.06);
}

}  // namespace
