// Tests of LVBitmap's geometry and colour-management operations: result sizes, pixel placement,
// trims, borders, and conversions through real ICC profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <unistd.h>

#include "bitmap/LVBitmap.hpp"

namespace {

namespace BI = lvp::BitmapInfo;
using lvp::ColorSpace;

// The four pixel layouts the geometry tests repeat over: 8-bit and float samples, each in RGBA and
// in single-channel grey.
enum class Kind { RGBA8, RGBAF, Gray8, GrayF };

// Bits per component, bits per pixel, bitmap-info flags and channel count; bpp is bpc times
// channels, e.g. 32 × 4 = 128 for float RGBA.
struct KindInfo {
    std::uint32_t bpc, bpp, info;
    int channels;
};

// RGBAF takes the bitmap's own float editing flags, while GrayF spells out float, little-endian
// components directly; neither grey kind carries alpha.
KindInfo info(Kind k) {
    switch (k) {
        case Kind::RGBA8:
            return {8, 32, BI::kAlphaLast, 4};
        case Kind::RGBAF:
            return {32, 128, LVBitmap::kEditingBitmapInfoFloat, 4};
        case Kind::Gray8:
            return {8, 8, BI::kAlphaNone, 1};
        case Kind::GrayF:
            return {32, 32, BI::kFloatComponents | BI::kByteOrder32Little, 1};
    }
    return {};
}

using Fill = std::function<double(std::uint64_t x, std::uint64_t y, int c)>;  // 0..1

// Builds a bitmap through the decoded-image path, asking f for every sample in 0..1; 8-bit kinds
// store lround(v × 255), so 0.5 becomes 128, and float kinds store v unchanged.
std::unique_ptr<LVBitmap> make(Kind k, std::uint64_t w, std::uint64_t h, const Fill& f) {
    const KindInfo ki = info(k);
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(w, h, ki.bpp);
    for (std::uint64_t y = 0; y < h; ++y) {
        for (std::uint64_t x = 0; x < w; ++x) {
            for (int c = 0; c < ki.channels; ++c) {
                const double v = f(x, y, c);
                // Samples are interleaved per pixel, so channel c of pixel x sits at x × channels
                // + c in its row, e.g. index 14 for x = 3, c = 2 in RGBA.
                const std::uint64_t i = x * ki.channels + c;
                if (ki.bpc == 8)
                    img.buffer.row(y)[i] = static_cast<std::uint8_t>(std::lround(v * 255));
                else
                    img.buffer.row<float>(y)[i] = static_cast<float>(v);
            }
        }
    }
    // Grey kinds are labelled generic grey and the rest sRGB; the remaining fields are zero, empty
    // and the Default intent.
    img.format = {
        ki.bpc,
        ki.bpp,
        k == Kind::Gray8 || k == Kind::GrayF ? ColorSpace::genericGray() : ColorSpace::sRGB(),
        ki.info,
        0,
        {},
        lvp::RenderingIntent::Default};
    return LVBitmap::fromDecodedImage(std::move(img));
}

// Sample c of pixel (x, y) as 0..1 (the bitmap is switched to its buffer).
double at(LVBitmap& b, std::uint64_t x, std::uint64_t y, int c) {
    // EXPECT rather than ASSERT, so a failed switch is recorded while the read still goes on;
    // reading therefore leaves every bitmap it touches in buffer mode.
    EXPECT_TRUE(b.useImageBuffer());
    // The count includes alpha and follows the current layout, e.g. 8-bit CMYK with alpha gives 40
    // / 8 = 5; the 16-bit branch below serves wide layouts.
    const int channels = static_cast<int>(b.bitsPerPixel() / b.bitsPerComponent());
    const std::uint64_t i = x * channels + c;
    if (b.bitsPerComponent() == 8) return b.imageBuffer().row(y)[i] / 255.0;
    if (b.bitsPerComponent() == 16) return b.imageBuffer().row<std::uint16_t>(y)[i] / 65535.0;
    return b.imageBuffer().row<float>(y)[i];
}

// Distinct values per pixel and channel, exact in 8 bits.
double numbered(std::uint64_t x, std::uint64_t y, int c) {
    // Each value is k / 255 with k an integer, so it survives the 8-bit round trip exactly; pixel
    // (3, 2) channel 1 gives (21 + 26 + 61) % 256 = 108.
    return double((x * 7 + y * 13 + c * 61) % 256) / 255.0;
}

// Exact comparison of every sample after the sizes; the channel count comes from a alone, and both
// bitmaps end in buffer mode.
bool samePixels(LVBitmap& a, LVBitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    const int channels = static_cast<int>(a.bitsPerPixel() / a.bitsPerComponent());
    for (std::uint64_t y = 0; y < a.height(); ++y) {
        for (std::uint64_t x = 0; x < a.width(); ++x) {
            for (int c = 0; c < channels; ++c) {
                if (at(a, x, y, c) != at(b, x, y, c)) return false;
            }
        }
    }
    return true;
}

const Kind kKinds[] = {Kind::RGBA8, Kind::RGBAF, Kind::Gray8, Kind::GrayF};

// After one quarter turn old pixel (x, 0) lands at (0, 39 − x), and the size swaps from 40 × 30 to
// 30 × 40.
TEST(BitmapGeometry, QuarterTurnOf40x30) {
    for (Kind k : kKinds) {
        auto b = make(k, 40, 30, numbered);
        auto src = make(k, 40, 30, numbered);
        ASSERT_TRUE(b->rotate(1));
        ASSERT_EQ(b->width(), 30u);
        ASSERT_EQ(b->height(), 40u);
        for (std::uint64_t x = 0; x < 40; ++x) {
            // The old top row is the new left column, read from the bottom up.
            EXPECT_EQ(at(*b, 0, 39 - x, 0), at(*src, x, 0, 0));
        }
        // A half turn keeps the 40 × 30 size; flipping both ways must give the same pixels.
        auto half = make(k, 40, 30, numbered);
        ASSERT_TRUE(half->rotate(2));
        EXPECT_EQ(half->width(), 40u);
        // Flipping both ways equals a half turn; a full turn and -1 vs 3 agree.
        auto flipped = make(k, 40, 30, numbered);
        ASSERT_TRUE(flipped->flipHorizontally(true, true));
        EXPECT_TRUE(samePixels(*flipped, *half));
        // rotate(−1) is checked against b, which by then holds 1 + 2 = 3 quarter turns.
        auto minus = make(k, 40, 30, numbered);
        ASSERT_TRUE(minus->rotate(-1));
        ASSERT_TRUE(b->rotate(2));
        EXPECT_TRUE(samePixels(*minus, *b));
        // Five more quarter turns bring b to 8 in all, two full turns, so it must match the
        // untouched source.
        ASSERT_TRUE(b->rotate(5));
        EXPECT_EQ(b->width(), 40u);
        EXPECT_TRUE(samePixels(*b, *src));
    }
}

// Target sizes are rounded: 99.5 becomes 100 and 10.4 becomes 10; a width of 0.4 rounds to 0, so
// that scale fails and the 100 × 10 bitmap stays.
TEST(BitmapGeometry, ScaleRoundsTheSizeAndKeepsTheBitmapOnFailure) {
    for (Kind k : kKinds) {
        auto b = make(k, 40, 30, numbered);
        ASSERT_TRUE(b->scaleToSize({99.5, 10.4}));
        EXPECT_EQ(b->width(), 100u);
        EXPECT_EQ(b->height(), 10u);
        EXPECT_FALSE(b->scaleToSize({0.4, 10}));
        EXPECT_EQ(b->width(), 100u);
    }
    // Opaque red beside transparent green: the transparent side lends no colour.
    auto b = make(Kind::RGBA8, 40, 10, [](std::uint64_t x, std::uint64_t, int c) {
        // Left half opaque red; right half green with alpha 0, the last clause making every
        // channel except red and green 0 there.
        const bool red = x < 20;
        return c == 0 ? (red ? 1.0 : 0.0) : c == 1 ? (red ? 0.0 : 1.0) : c == 3 && red ? 1.0 : 0.0;
    });
    ASSERT_TRUE(b->scaleToSize({13, 4}));
    // Row 2 must have no green at all, even in columns that straddle x = 20, because resampling
    // weights each colour by its alpha.
    for (std::uint64_t x = 0; x < 13; ++x) EXPECT_EQ(at(*b, x, 2, 1), 0.0) << x;
}

// A bitmap just read (interleaved) is resampled straight into planes; the result must be what
// resampling its planes gives, alpha weighting included.
TEST(BitmapGeometry, ScaleFromTheBufferEqualsScaleFromThePlanes) {
    // Alpha varies from 0 to 1 with a period of 11, the colours with a period of 17, so the
    // weighting shows in most output pixels; grey kinds only ever ask for c = 0.
    const Fill texture = [](std::uint64_t x, std::uint64_t y, int c) {
        return c == 3 ? (x * 7 + y) % 11 / 10.0 : ((x * 13 + y * 7 + c * 5) % 17) / 16.0;
    };
    for (Kind k : kKinds) {
        // One size shrinks the 40 × 30 picture and one enlarges it, so both resampling directions
        // are compared.
        for (const lvp::Size size : {lvp::Size{23, 9}, lvp::Size{61, 45}}) {
            auto fromBuffer = make(k, 40, 30, texture);
            auto fromPlanes = make(k, 40, 30, texture);
            // A freshly made bitmap is still in buffer mode, so fromBuffer takes the direct path
            // while fromPlanes is split into planes first.
            ASSERT_EQ(fromBuffer->editMode(), LVBitmap::kEditModeBuffer);
            ASSERT_TRUE(fromPlanes->useImageChannels());
            ASSERT_TRUE(fromBuffer->scaleToSize(size));
            ASSERT_TRUE(fromPlanes->scaleToSize(size));
            EXPECT_EQ(fromBuffer->width(), std::uint64_t(size.width));
            EXPECT_EQ(fromBuffer->height(), std::uint64_t(size.height));
            EXPECT_TRUE(samePixels(*fromBuffer, *fromPlanes)) << int(k) << " " << size.width;
        }
    }
}

// Lowers the pixel-buffer allocation limit while it lives.
struct AllocationLimit {
    // RAII guard: the limit holds from construction until the destructor writes 0 back.
    explicit AllocationLimit(std::uint64_t bytes) {
        lvp::PixelBuffer::setAllocationLimitForTesting(bytes);
    }
    ~AllocationLimit() { lvp::PixelBuffer::setAllocationLimitForTesting(0); }
};

// Every operation must return false under a 1 KB limit and leave size, colour space and pixels as
// they were.
TEST(BitmapGeometry, AllocationFailuresFailAndKeepTheBitmap) {
    // 64 × 64 planes need 4 KB each; with a 1 KB limit none can be made.
    const std::pair<const char*, std::function<bool(LVBitmap&)>> ops[] = {
        {"scale",
         [](LVBitmap& b) {
             return b.scaleToSize({32, 32});
         }},
        {"rotate", [](LVBitmap& b) { return b.rotate(1); }},
        {"flip both", [](LVBitmap& b) { return b.flipHorizontally(true, true); }},
        {"HSL", [](LVBitmap& b) { return b.adjustHSL(0.1f, 1.2f, 1.0f); }},
        {"blur", [](LVBitmap& b) { return b.blurWithRadius(2); }},
        {"grey", [](LVBitmap& b) { return b.grayscaleAverage(); }},
        {"to grey space",
         [](LVBitmap& b) {
             // From the planes: the converted pixels need a new buffer.
             return b.useImageChannels() &&
                    b.convertToColorSpace(ColorSpace::genericGray(),
                                          lvp::RenderingIntent::Perceptual, false);
         }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        // A fresh bitmap for each operation, so one failure cannot spoil the next check.
        auto b = make(Kind::RGBA8, 64, 64, numbered);
        bool result = true;
        {
            // The grey-space case needs its planes before the limit holds.
            if (std::string(name) == "to grey space") {
                // Splitting into planes needs memory, so it must happen before the limit is set,
                // or the op would fail on the wrong step.
                ASSERT_TRUE(b->useImageChannels());
            }
            // The inner block lifts the limit before the reference bitmap is made below; under 1
            // KB that make would fail as well.
            AllocationLimit limit(1024);
            result = op(*b);
        }
        EXPECT_FALSE(result);
        auto ref = make(Kind::RGBA8, 64, 64, numbered);
        // Mostly for the grey-space case: a failed conversion must keep the sRGB label.
        EXPECT_EQ(b->colorSpace(), ColorSpace::sRGB());
        EXPECT_TRUE(samePixels(*b, *ref));
    }

    // A layout without planes is still left alone with success, limit or not.
    lvp::DecodedImage wide;
    // 16-bit RGBA, 64 bits per pixel, a layout these operations do not split into planes.
    wide.buffer = lvp::PixelBuffer::allocate(64, 64, 64, true);
    wide.format = {16, 64, ColorSpace::sRGB(), BI::kAlphaLast, 0, {}, {}};
    auto b = LVBitmap::fromDecodedImage(std::move(wide));
    ASSERT_TRUE(b);
    AllocationLimit limit(1024);
    // The scale reports success yet leaves the size at 64, showing the operation skipped this
    // layout rather than failing on memory.
    EXPECT_TRUE(b->scaleToSize({32, 32}));
    EXPECT_EQ(b->width(), 64u);
}

// Margins run top, left, bottom, right, as the 2, 3, 4, 5 trim below shows: the width loses 3 + 5
// and the height 2 + 4.
TEST(BitmapGeometry, TrimByMargins) {
    auto b = make(Kind::RGBA8, 40, 30, numbered);
    // 0.9 truncates to 0, so the trim succeeds with nothing removed.
    ASSERT_TRUE(b->trim({0.9, 0, 0, 0}));  // truncated to nothing
    EXPECT_EQ(b->height(), 30u);
    // Top 10 plus bottom 20 equals the full 30 rows, so the trim fails and the size stays.
    EXPECT_FALSE(b->trim({10, 0, 20, 0}));  // nothing would be left
    EXPECT_EQ(b->height(), 30u);
    // Negative margins are accepted and remove nothing.
    EXPECT_TRUE(b->trim({-3, -1, 0, 0}));
    EXPECT_EQ(b->width(), 40u);
    ASSERT_TRUE(b->trim({2, 3, 4, 5}));
    EXPECT_EQ(b->width(), 32u);
    EXPECT_EQ(b->height(), 24u);
    // The new origin is old pixel (3, 2): left margin 3, top margin 2.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(at(*b, 0, 0, c), numbered(3, 2, c));
}

// Each case enables some sides and gives the size left afterwards; with top off the 5 rows above
// stay, 10 + 5 = 15, and with no side enabled the full size remains.
TEST(BitmapGeometry, TrimTransparentFrame) {
    struct Case {
        bool left, right, top, bottom;
        std::uint64_t w, h;
    };
    const Case cases[] = {{true, true, true, true, 20, 10},
                          {true, true, false, true, 20, 15},
                          {false, false, false, false, 30, 20}};
    for (Kind k : {Kind::RGBA8, Kind::RGBAF}) {
        for (const auto& c : cases) {
            // A 5-pixel transparent frame around an opaque 20 × 10 picture.
            auto b = make(k, 30, 20, [](std::uint64_t x, std::uint64_t y, int ch) {
                // Colour is 0.5 everywhere, so only alpha marks the frame.
                const bool inside = x >= 5 && x < 25 && y >= 5 && y < 15;
                return ch == 3 ? (inside ? 1.0 : 0.0) : 0.5;
            });
            ASSERT_TRUE(b->trimTransparentPixels(0.0f, c.left, c.right, c.top, c.bottom));
            EXPECT_EQ(b->width(), c.w);
            EXPECT_EQ(b->height(), c.h);
        }
        // A tolerance of 1.0 still keeps opaque pixels; a picture with nothing to keep fails.
        auto b = make(k, 30, 20, [](std::uint64_t x, std::uint64_t, int ch) {
            // Columns below 10 are fully opaque and the rest 0.9; tolerance 1.0 drops the 0.9
            // columns but not the opaque ones, leaving a width of 10.
            return ch == 3 ? (x < 10 ? 1.0 : 0.9) : 0.5;
        });
        ASSERT_TRUE(b->trimTransparentPixels(1.0f, true, true, true, true));
        EXPECT_EQ(b->width(), 10u);
        // All samples zero: nothing to keep, so the trim fails and the size stays 30.
        auto clear = make(k, 30, 20, [](std::uint64_t, std::uint64_t, int) { return 0.0; });
        EXPECT_FALSE(clear->trimTransparentPixels(0.0f, true, true, true, true));
        EXPECT_EQ(clear->width(), 30u);
    }
}

TEST(BitmapGeometry, TrimColorAroundOnePixel) {
    // White everywhere except one pixel in the top row.
    auto white = [](std::uint64_t x, std::uint64_t y, int c) {
        // Only the green channel of pixel (7, 0) differs, at 0.2; red, blue and alpha are 1
        // everywhere.
        return x == 7 && y == 0 && c == 1 ? 0.2 : 1.0;
    };
    auto b = make(Kind::RGBA8, 30, 20, white);
    ASSERT_TRUE(b->useImageChannels());
    // The scan returns per-side margins: 7 columns clear on the left, 29 − 7 = 22 on the right, 0
    // rows on top and 19 below.
    const LVBitmap::EdgeScan s = LVBitmap::scanEdges(b->imageChannels()[1], false, 255, 0);
    EXPECT_EQ(s.top, 0u);
    EXPECT_EQ(s.bottom, 19u);
    EXPECT_EQ(s.left, 7u);
    EXPECT_EQ(s.right, 22u);
    // The red plane has no differing sample, and the scan then gives top 19 and left 29, one less
    // than height and width.
    const LVBitmap::EdgeScan none = LVBitmap::scanEdges(b->imageChannels()[0], false, 255, 0);
    EXPECT_EQ(none.top, 19u);
    EXPECT_EQ(none.left, 29u);
    ASSERT_TRUE(b->trimColor(lvp::Color::rgb(1, 1, 1), 0.0f, true, true, true, true));
    EXPECT_EQ(b->width(), 1u);
    EXPECT_EQ(b->height(), 1u);
    // 0.2 × 255 = 51 exactly, so the 8-bit pixel keeps its value; the tolerance allows one step.
    EXPECT_NEAR(at(*b, 0, 0, 1), 0.2, 0.003);

    // Only the left side enabled; a wide tolerance accepts the odd pixel as white.
    auto c = make(Kind::RGBAF, 30, 20, white);
    // Only the left side is enabled: 7 columns go and 30 − 7 = 23 remain.
    ASSERT_TRUE(c->trimColor(lvp::Color::rgb(1, 1, 1), 0.0f, true, false, false, false));
    EXPECT_EQ(c->width(), 23u);
    auto d = make(Kind::RGBA8, 30, 20, white);
    // A 0.9 tolerance counts the odd pixel as white, which would leave nothing, so the trim fails.
    EXPECT_FALSE(d->trimColor(lvp::Color::rgb(1, 1, 1), 0.9f, true, true, true, true));
    EXPECT_EQ(d->width(), 30u);
}

TEST(BitmapGeometry, Borders) {
    const lvp::Color red = lvp::Color::rgb(1, 0, 0, 0.5);
    auto inner = make(Kind::RGBA8, 15, 15, numbered);
    // A 10-pixel border on a 15 × 15 picture covers every pixel.
    ASSERT_TRUE(inner->addInnerBorder({10, 10, 10, 10}, red));
    for (std::uint64_t y = 0; y < 15; ++y) {
        for (std::uint64_t x = 0; x < 15; ++x) {
            // Border pixels are set to the colour, not blended: red 1 and alpha 127 / 255
            // regardless of what was underneath.
            ASSERT_EQ(at(*inner, x, y, 0), 1.0);
            ASSERT_EQ(at(*inner, x, y, 3), 127 / 255.0);  // trunc(0.5 × 255)
        }
    }
    auto frame = make(Kind::RGBA8, 20, 20, numbered);
    ASSERT_TRUE(frame->addInnerBorder({1, 2, 3, 4}, red));
    for (std::uint64_t y = 0; y < 20; ++y) {
        for (std::uint64_t x = 0; x < 20; ++x) {
            // Margins 1, 2, 3, 4 as top, left, bottom, right keep columns 2..15 and rows 1..16 of
            // the 20 × 20 picture.
            const bool kept = x >= 2 && x < 16 && y >= 1 && y < 17;
            ASSERT_EQ(at(*frame, x, y, 1), kept ? numbered(x, y, 1) : 0.0) << x << "," << y;
        }
    }

    for (Kind k : kKinds) {
        auto b = make(k, 40, 30, numbered);
        // 1.4 per side puts the picture at (1, 1), while the totals round to 3, leaving two border
        // columns and rows on the far sides.
        ASSERT_TRUE(b->addOuterBorder({1.4, 1.4, 1.4, 1.4}, lvp::Color::gray(1.0)));
        ASSERT_EQ(b->width(), 43u);  // round(2.8) = 3
        ASSERT_EQ(b->height(), 33u);
        // The tolerance absorbs float storage; 8-bit kinds match exactly.
        EXPECT_NEAR(at(*b, 1, 1, 0), numbered(0, 0, 0), 1e-7);
        EXPECT_NEAR(at(*b, 40, 30, 0), numbered(39, 29, 0), 1e-7);
        EXPECT_EQ(at(*b, 0, 0, 0), 1.0);
        EXPECT_EQ(at(*b, 42, 32, 0), 1.0);
    }
}

// Reads the whole file as bytes; a file that cannot be opened gives empty data.
lvp::Data readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return lvp::Data(std::istreambuf_iterator<char>(in), {});
}

// Alpha depends only on the column; colour channels are offset by 90 from one another, so no pixel
// is grey.
double colorful(std::uint64_t x, std::uint64_t y, int c) {
    if (c == 3) return double(x * 17 % 256) / 255.0;
    return double((x * 37 + y * 11 + c * 90) % 256) / 255.0;
}

TEST(BitmapColor, FinalSpaceChecksIdentityFirst) {
    auto b = make(Kind::RGBA8, 16, 8, colorful);
    const void* before = b->imageBuffer().data();
    // Target equals the current sRGB object, so no transform runs and the buffer keeps the same
    // storage.
    ASSERT_TRUE(b->convertToFinalColorSpace(ColorSpace::sRGB(), BI::kAlphaLast, 8));
    EXPECT_EQ(b->imageBuffer().data(), before);
    EXPECT_EQ(b->colorSpace(), ColorSpace::sRGB());

    // An equal but distinct sRGB runs a transform, which changes (almost) nothing.
    auto other = ColorSpace::fromICCData(ColorSpace::sRGB()->iccData());
    auto ref = make(Kind::RGBA8, 16, 8, colorful);
    ASSERT_TRUE(b->convertToFinalColorSpace(other, BI::kAlphaLast, 8));
    EXPECT_EQ(b->colorSpace(), other);
    for (std::uint64_t y = 0; y < 8; ++y) {
        for (std::uint64_t x = 0; x < 16; ++x) {
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(at(*b, x, y, c), at(*ref, x, y, c), 1.5 / 255);
        }
    }
}

TEST(BitmapColor, ConversionsChangeTheComponentCountAndKeepAlpha) {
    struct Case {
        lvp::ColorSpaceRef space;
        Kind kind;
        std::uint32_t bpp;
    };
    // Expected bits per pixel include alpha: CMYK 5 × 8 = 40 or 5 × 32 = 160, grey 2 × 8 = 16, Lab
    // 4 × 32 = 128.
    const Case cases[] = {{ColorSpace::genericCMYK(), Kind::RGBA8, 40},
                          {ColorSpace::genericCMYK(), Kind::RGBAF, 160},
                          {ColorSpace::genericGray(), Kind::RGBA8, 16},
                          {ColorSpace::genericLab(), Kind::RGBAF, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space->description());
        auto b = make(c.kind, 16, 8, colorful);
        const std::uint32_t infoBefore = b->bitmapInfo();
        ASSERT_TRUE(b->convertToColorSpace(c.space, lvp::RenderingIntent::Perceptual, true));
        EXPECT_EQ(b->colorSpace(), c.space);
        EXPECT_EQ(b->bitsPerPixel(), c.bpp);
        EXPECT_EQ(b->bitmapInfo(), infoBefore);
        // Alpha is last, so its index equals the target space's component count, e.g. 4 after
        // CMYK.
        const int alpha = static_cast<int>(c.space->numberOfComponents());
        for (std::uint64_t x = 0; x < 16; ++x) {
            EXPECT_NEAR(at(*b, x, 3, alpha), colorful(x, 3, 3), 1e-6);
        }
    }
}

TEST(BitmapColor, FailuresKeepTheBitmap) {
    auto b = make(Kind::RGBA8, 8, 4, colorful);
    // 7 is not one of the rendering intents, so the conversion fails and the layout stays 32-bit
    // sRGB.
    EXPECT_FALSE(b->convertToColorSpace(ColorSpace::genericGray(),
                                        static_cast<lvp::RenderingIntent>(7), false));
    EXPECT_EQ(b->colorSpace(), ColorSpace::sRGB());
    EXPECT_EQ(b->bitsPerPixel(), 32u);
    // Assigning a grey space to an RGB bitmap is refused: the component counts differ.
    EXPECT_FALSE(b->assignColorSpace(ColorSpace::genericGray()));
    EXPECT_EQ(b->colorSpace(), ColorSpace::sRGB());
    auto ref = make(Kind::RGBA8, 8, 4, colorful);
    EXPECT_TRUE(samePixels(*b, *ref));

    // Assigning another RGB space only relabels.
    auto adobe =
        ColorSpace::fromICCData(readFile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"));
    ASSERT_NE(adobe, nullptr);
    // Both spaces are RGB, so the label changes while the samples stay byte for byte.
    EXPECT_TRUE(b->assignColorSpace(adobe));
    EXPECT_EQ(b->colorSpace(), adobe);
    EXPECT_TRUE(samePixels(*b, *ref));
}

// A failing operation says why, and leaves the pixels as they were: memory, a value out of
// range, a profile that cannot be used, a layout the converter cannot make. A soft proof lcms
// refuses (here for an intent it does not know) fails instead of passing the photo on unchanged.
TEST(BitmapErrors, FailuresSayWhy) {
    const struct {
        const char* name;
        std::int64_t code;
        std::function<bool(LVBitmap&, LVError*)> op;
        // Zero, the value the guard's destructor also restores, for cases that are not about
        // memory.
        std::uint64_t allocationLimit = 0;
    } cases[] = {
        {"HSL without memory", LVBitmapErrorCode::kOutOfMemory,
         [](LVBitmap& b, LVError* e) { return b.adjustHSL(0.1f, 1.2f, 1.0f, e); }, 1024},
        {"sharpen without memory", LVBitmapErrorCode::kOutOfMemory,
         [](LVBitmap& b, LVError* e) { return b.adjustSharpness(0.5f, e); }, 1024},
        {"rotate without memory", LVBitmapErrorCode::kOutOfMemory,
         [](LVBitmap& b, LVError* e) { return b.rotate(1, e); }, 1024},
        {"gamma out of range", LVBitmapErrorCode::kInvalidValue,
         [](LVBitmap& b, LVError* e) { return b.adjustGamma(12, e); }},
        {"scale to nothing", LVBitmapErrorCode::kInvalidValue,
         [](LVBitmap& b, LVError* e) {
             return b.scaleToSize({0.2, 5}, e);
         }},
        {"trim everything", LVBitmapErrorCode::kInvalidValue,
         [](LVBitmap& b, LVError* e) {
             // Left and right margins of 40 each exceed the 64-pixel width.
             return b.trim({0, 40, 0, 40}, e);
         }},
        {"grey space on RGB", LVBitmapErrorCode::kProfileRefused,
         [](LVBitmap& b, LVError* e) { return b.assignColorSpace(ColorSpace::genericGray(), e); }},
        {"conversion with an unknown intent", LVBitmapErrorCode::kInvalidValue,
         [](LVBitmap& b, LVError* e) {
             return b.convertToColorSpace(ColorSpace::genericGray(),
                                          static_cast<lvp::RenderingIntent>(7), false, e);
         }},
        {"proof with an unknown intent", LVBitmapErrorCode::kInvalidValue,
         [](LVBitmap& b, LVError* e) {
             return b.proofWithColorSpace(ColorSpace::genericCMYK(),
                                          static_cast<lvp::RenderingIntent>(7), false, e);
         }},
        {"layout the converter cannot make", LVBitmapErrorCode::kLayoutNotHandled,
         [](LVBitmap& b, LVError* e) {
             // 5 bits per component, a layout the conversion cannot produce.
             return b.convertToBitmapInfo(BI::kAlphaLast, 5, nullptr, e);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = make(Kind::RGBA8, 64, 64, numbered);
        LVError error;
        bool result = true;
        {
            AllocationLimit limit(c.allocationLimit);
            result = c.op(*b, &error);
        }
        EXPECT_FALSE(result);
        // Each failure must carry the library's domain, the expected code and a non-empty reason.
        EXPECT_EQ(error.domain, LVErrorDomain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(error.failureReason.empty());
        auto ref = make(Kind::RGBA8, 64, 64, numbered);
        EXPECT_TRUE(samePixels(*b, *ref));
    }
}

TEST(BitmapColor, ASpaceWithoutProfileConvertsAsItsGenericSpace) {
    auto fromDevice = make(Kind::RGBA8, 16, 8, colorful);
    // A device RGB space has no profile; it must convert exactly as generic RGB does.
    ASSERT_TRUE(fromDevice->assignColorSpace(ColorSpace::device(lvp::ColorModel::RGB)));
    auto fromGeneric = make(Kind::RGBA8, 16, 8, colorful);
    ASSERT_TRUE(fromGeneric->assignColorSpace(ColorSpace::genericRGB()));
    for (auto* b : {fromDevice.get(), fromGeneric.get()}) {
        ASSERT_TRUE(
            b->convertToColorSpace(ColorSpace::sRGB(), lvp::RenderingIntent::Default, false));
    }
    EXPECT_TRUE(samePixels(*fromDevice, *fromGeneric));
    auto untouched = make(Kind::RGBA8, 16, 8, colorful);
    // The conversion really changed the values, so the equality above is not trivial.
    EXPECT_FALSE(samePixels(*fromGeneric, *untouched));  // gamma 2.2 → sRGB moves the values
}

TEST(BitmapColor, SoftProof) {
    auto blue = [](std::uint64_t, std::uint64_t, int c) { return c >= 2 ? 1.0 : 0.0; };
    auto b = make(Kind::RGBA8, 4, 4, blue);
    auto ref = make(Kind::RGBA8, 4, 4, blue);
    // Proofing against profileless device CMYK leaves the blue pixels exactly unchanged.
    ASSERT_TRUE(b->proofWithColorSpace(ColorSpace::device(lvp::ColorModel::CMYK),
                                       lvp::RenderingIntent::Perceptual, false));
    EXPECT_TRUE(samePixels(*b, *ref));
    for (Kind k : {Kind::RGBA8, Kind::RGBAF}) {
        auto p = make(k, 4, 4, blue);
        // A real CMYK proof keeps the sRGB label and the layout, but changes the pixels.
        ASSERT_TRUE(p->proofWithColorSpace(ColorSpace::genericCMYK(),
                                           lvp::RenderingIntent::RelativeColorimetric, true));
        EXPECT_EQ(p->colorSpace(), ColorSpace::sRGB());
        EXPECT_EQ(p->bitsPerPixel(), info(k).bpp);
        // Screen blue is outside a press gamut: the proof shows a duller blue.
        EXPECT_GT(at(*p, 1, 1, 0) + at(*p, 1, 1, 1) + (1 - at(*p, 1, 1, 2)), 0.15);
        EXPECT_EQ(at(*p, 1, 1, 3), 1.0);
    }
}

// The converter's last two steps for CMYK output: another program must see a CMYK TIFF carrying
// the profile it was converted to.
TEST(BitmapColor, CMYKTiffOpensElsewhereWithItsProfile) {
    // std::system returns non-zero when the shell cannot find the tool, so the test is skipped
    // rather than failed.
    if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tiffinfo";
    auto b = make(Kind::RGBA8, 64, 48, colorful);
    ASSERT_TRUE(b->convertToFinalColorSpace(ColorSpace::genericCMYK(), BI::kAlphaLast, 8));
    // The process id keeps concurrent runs from writing the same file.
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("lv-cmyk-" + std::to_string(::getpid()) + ".tiff");
    LVError error;
    ASSERT_TRUE(b->saveToFile(path, "public.tiff", {}, &error)) << error.description;
    std::string report;
    // Collects everything tiffinfo prints, including errors, into report for the checks and
    // failure messages.
    if (FILE* p = ::popen(("tiffinfo '" + path.string() + "' 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) report += buf;
        ::pclose(p);
    }
    // Removed before the checks, so a failing expectation still cleans up the file.
    std::filesystem::remove(path);
    EXPECT_NE(report.find("Photometric Interpretation: separated"), std::string::npos) << report;
    // Five samples per pixel: four CMYK inks plus alpha.
    EXPECT_NE(report.find("Samples/Pixel: 5"), std::string::npos) << report;
    // The embedded profile must have exactly the byte size of the generic CMYK profile converted
    // to.
    const std::string icc = "ICC Profile: <present>, " +
                            std::to_string(ColorSpace::genericCMYK()->iccData().size()) + " bytes";
    EXPECT_NE(report.find(icc), std::string::npos) << report;
}

}  // namespace
