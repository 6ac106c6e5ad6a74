// Tests of the watermark operations, measured on the pixels of the result: placement by mask,
// offset, rotation, orientation and read scale; shadow and outline growth; tiling; font fitting;
// rounded rectangles; 8-bit and float bitmaps.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorSpace.hpp"

namespace {

using RGBA = std::array<float, 4>;

// An opaque bitmap of one colour in the 8-bit or float editing layout.
std::unique_ptr<LVBitmap> solid(std::uint64_t w, std::uint64_t h, bool isFloat, RGBA c) {
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(w, h, isFloat ? 128 : 32);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x)
            for (int i = 0; i < 4; ++i) {
                if (isFloat)
                    img.buffer.row<float>(y)[4 * x + i] = c[i];
                else
                    img.buffer.row(y)[4 * x + i] =
                        static_cast<std::uint8_t>(std::lround(c[i] * 255));
            }
    img.format = {isFloat ? 32u : 8u,
                  isFloat ? 128u : 32u,
                  lvp::ColorSpace::sRGB(),
                  isFloat ? LVBitmap::kEditingBitmapInfoFloat : LVBitmap::kEditingBitmapInfo8,
                  0,
                  {},
                  lvp::RenderingIntent::Default};
    return LVBitmap::fromDecodedImage(std::move(img));
}

RGBA at(const LVBitmap& b, std::uint64_t x, std::uint64_t y) {
    RGBA c{};
    if (b.bitsPerComponent() == 32) {
        std::memcpy(c.data(), b.imageBuffer().row<float>(y) + 4 * x, 16);
    } else {
        for (int i = 0; i < 4; ++i) c[i] = b.imageBuffer().row(y)[4 * x + i] / 255.0f;
    }
    return c;
}

struct Box {
    long minX = std::numeric_limits<long>::max(), minY = minX, maxX = -1, maxY = -1;
    bool empty() const { return maxX < 0; }
    long width() const { return maxX - minX + 1; }
    long height() const { return maxY - minY + 1; }
};

// Bounding box (rows from the top) of the pixels for which `pred` holds.
template <typename Pred>
Box boxOf(const LVBitmap& b, Pred pred) {
    Box r;
    for (std::uint64_t y = 0; y < b.height(); ++y)
        for (std::uint64_t x = 0; x < b.width(); ++x)
            if (pred(at(b, x, y))) {
                r.minX = std::min(r.minX, long(x));
                r.maxX = std::max(r.maxX, long(x));
                r.minY = std::min(r.minY, long(y));
                r.maxY = std::max(r.maxY, long(y));
            }
    return r;
}

bool notWhite(const RGBA& c) {
    return c[0] < 0.9f || c[1] < 0.9f || c[2] < 0.9f;
}
bool reddish(const RGBA& c) {
    return c[0] > 0.6f && c[1] < 0.4f && c[2] < 0.4f;
}
bool greenish(const RGBA& c) {
    return c[1] > 0.6f && c[0] < 0.4f && c[2] < 0.4f;
}

// A 200 × 50 red logo with a 10 × 10 green block in its top-left corner, so that both its place
// and its turn can be seen.
std::unique_ptr<LVBitmap> logo() {
    auto b = solid(200, 50, false, {1, 0, 0, 1});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint8_t* p = b->imageBuffer().row(y) + 4 * x;
            p[0] = 0, p[1] = 255, p[2] = 0;
        }
    return b;
}

// The bitmap as displayed with `orientation`, as the converter uprights it.
std::unique_ptr<LVBitmap> displayed(const LVBitmap& b, int o) {
    return LVBitmap::fromImage(
        b, lvp::ColorSpace::sRGB(), b.bitmapInfo(), b.bitsPerComponent(), b.bitsPerPixel(), {},
        LVBitmap::rotationAngleInRadiansFromOrientation(o),
        LVBitmap::flipsHorizontallyFromOrientation(o), LVBitmap::flipsVerticallyFromOrientation(o));
}

lvp::AttributedString redText(const std::string& s, double size, double stroke = 0) {
    lvp::TextAttributes a;
    a.font = lvp::Font{"Helvetica", size, false, false};
    a.foregroundColor = lvp::Color::rgb(1, 0, 0);
    if (stroke > 0) {
        a.strokeWidth = stroke;
        a.strokeColor = lvp::Color::rgb(1, 0, 0);
    }
    return {s, a};
}

// --- Image watermark placement ---

class ImagePlacement : public ::testing::TestWithParam<bool> {};  // float bitmap?

TEST_P(ImagePlacement, CentredImageLiesInTheMiddle) {
    auto photo = solid(600, 400, GetParam(), {1, 1, 1, 1});
    auto mark = logo();
    ASSERT_TRUE(photo->drawImage(*mark, {200, 50}, 1.0, 0, {0, 0}, 0, false, {0, 0}, 1));
    const Box b = boxOf(*photo, notWhite);
    EXPECT_EQ(b.minX, 200);
    EXPECT_EQ(b.maxX, 399);
    EXPECT_EQ(b.minY, 175);
    EXPECT_EQ(b.maxY, 224);
    EXPECT_TRUE(greenish(at(*photo, 205, 180)));  // upright: the green block stays top-left
    EXPECT_TRUE(reddish(at(*photo, 390, 220)));
    EXPECT_EQ(photo->bitmapInfo(),
              GetParam() ? LVBitmap::kEditingBitmapInfoFloat : LVBitmap::kEditingBitmapInfo8);
}

TEST_P(ImagePlacement, LeftBottomRotatedQuarterTurnTouchesTheOffsets) {
    auto photo = solid(600, 400, GetParam(), {1, 1, 1, 1});
    auto mark = logo();
    ASSERT_TRUE(photo->drawImage(*mark, {200, 50}, 1.0, 1 | 8, {10, 10}, 90, false, {0, 0}, 1));
    const Box b = boxOf(*photo, notWhite);
    EXPECT_EQ(b.minX, 10);
    EXPECT_EQ(b.width(), 50);
    EXPECT_EQ(b.maxY, 400 - 1 - 10);
    EXPECT_EQ(b.height(), 200);
    // Counter-clockwise: the logo's top edge is now its left edge, its top-left corner bottom-left.
    EXPECT_TRUE(greenish(at(*photo, b.minX + 3, b.maxY - 3)));
}

TEST_P(ImagePlacement, BothBitsOnAnAxisActAsLeftAndAsBottom) {
    const std::pair<std::uint64_t, std::uint64_t> same[] = {{3, 1}, {12, 8}, {15, 9}};
    auto mark = logo();
    for (auto [mask, expected] : same) {
        SCOPED_TRACE(mask);
        auto a = solid(300, 200, GetParam(), {1, 1, 1, 1});
        auto b = solid(300, 200, GetParam(), {1, 1, 1, 1});
        ASSERT_TRUE(a->drawImage(*mark, {100, 25}, 1.0, mask, {7, 9}, 30, false, {0, 0}, 1));
        ASSERT_TRUE(b->drawImage(*mark, {100, 25}, 1.0, expected, {7, 9}, 30, false, {0, 0}, 1));
        const lvp::PixelBuffer& pa = a->imageBuffer();
        const lvp::PixelBuffer& pb = b->imageBuffer();
        for (std::uint64_t y = 0; y < pa.height(); ++y)
            ASSERT_EQ(std::memcmp(pa.row(y), pb.row(y), pa.width() * (GetParam() ? 16 : 4)), 0);
        EXPECT_FALSE(boxOf(*a, notWhite).empty());
    }
}

TEST_P(ImagePlacement, OffsetsPointInwardsFromEveryEdge) {
    struct Case {
        std::uint64_t mask;
        long minX, minY;  // expected top-left of the 100 × 24 logo on 300 × 200
    };
    const Case cases[] = {
        {1 | 4, 7, 9},                            // left, top
        {2 | 4, 300 - 7 - 100, 9},                // right, top
        {2 | 8, 300 - 7 - 100, 200 - 9 - 24},     // right, bottom
        {0, 150 - 50 + 7, 200 - (100 + 9 + 12)},  // centre: offset moves right and up
    };
    auto mark = logo();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        auto photo = solid(300, 200, GetParam(), {1, 1, 1, 1});
        ASSERT_TRUE(photo->drawImage(*mark, {100, 24}, 1.0, c.mask, {7, 9}, 0, false, {0, 0}, 1));
        const Box b = boxOf(*photo, notWhite);
        EXPECT_EQ(b.minX, c.minX);
        EXPECT_EQ(b.minY, c.minY);
        EXPECT_EQ(b.width(), 100);
        EXPECT_EQ(b.height(), 24);
    }
}

TEST_P(ImagePlacement, HalfScaleBitmapHalvesOffsetAndSize) {
    auto photo = solid(300, 200, GetParam(), {1, 1, 1, 1});
    photo->setScaleX(0.5);
    photo->setScaleY(0.5);
    auto mark = logo();
    ASSERT_TRUE(photo->drawImage(*mark, {200, 50}, 1.0, 1 | 8, {100, 100}, 0, false, {0, 0}, 1));
    const Box b = boxOf(*photo, notWhite);
    EXPECT_EQ(b.minX, 50);
    EXPECT_EQ(b.maxY, 200 - 1 - 50);
    EXPECT_EQ(b.width(), 100);
    EXPECT_EQ(b.height(), 25);
}

TEST_P(ImagePlacement, EveryOrientationPlacesOnThePhotoAsDisplayed) {
    auto mark = logo();
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        auto photo = solid(320, 240, GetParam(), {1, 1, 1, 1});
        ASSERT_TRUE(photo->drawImage(*mark, {100, 25}, 1.0, 1 | 8, {10, 20}, 0, false, {0, 0}, o));
        auto shown = displayed(*photo, o);
        ASSERT_TRUE(shown);
        const long H = static_cast<long>(shown->height());
        const Box b = boxOf(*shown, notWhite);
        EXPECT_EQ(b.minX, 10);
        EXPECT_EQ(b.maxY, H - 1 - 20);
        EXPECT_EQ(b.width(), 100);
        EXPECT_EQ(b.height(), 25);
        EXPECT_TRUE(greenish(at(*shown, b.minX + 2, b.minY + 2)));  // upright as displayed
        EXPECT_TRUE(reddish(at(*shown, b.maxX - 2, b.maxY - 2)));
    }
}

TEST_P(ImagePlacement, OpacityBlendsAndUntouchedPixelsKeepTheirValues) {
    const RGBA grey{0.123f, 0.456f, 0.789f, 1.0f};
    auto photo = solid(100, 100, GetParam(), grey);
    auto mark = solid(20, 20, false, {0, 0, 0, 1});
    ASSERT_TRUE(photo->drawImage(*mark, {20, 20}, 0.5, 1 | 4, {0, 0}, 0, false, {0, 0}, 1));
    const RGBA inside = at(*photo, 5, 5), outside = at(*photo, 50, 50);
    EXPECT_NEAR(inside[1], 0.456f / 2, 0.01f);
    EXPECT_NEAR(inside[3], 1.0f, 1e-6f);
    if (GetParam()) {
        EXPECT_EQ(outside, grey);  // full float precision where nothing was drawn
    } else {
        EXPECT_EQ(std::lround(outside[2] * 255), std::lround(0.789 * 255));
    }
}

TEST_P(ImagePlacement, TilesRepeatWithTheSpacingRightAndAbove) {
    // Tall enough to be painted in bands of rows.
    auto photo = solid(300, 600, GetParam(), {1, 1, 1, 1});
    auto mark = solid(20, 10, false, {0, 0, 0, 1});
    ASSERT_TRUE(photo->drawImage(*mark, {20, 10}, 1.0, 1 | 8, {0, 0}, 0, true, {10, 5}, 1));
    // Period 30 × 15 from the bottom-left corner: dark at x mod 30 < 20, rows from the bottom
    // mod 15 < 10.
    for (std::uint64_t y = 0; y < 600; y += 3)
        for (std::uint64_t x = 0; x < 300; x += 3) {
            const long up = 599 - long(y);
            const bool dark = x % 30 < 20 && up % 15 < 10;
            ASSERT_EQ(at(*photo, x, y)[0] < 0.5f, dark) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Depths, ImagePlacement, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Float" : "Bytes"; });

// Translucent 8-bit pixels are premultiplied for drawing and made straight again, which loses
// precision (colour 201 at alpha 3 comes back as 170): only the watermark's own place may take
// that trip; every pixel away from it keeps its bytes.
TEST(Watermarks, TranslucentPixelsAwayFromTheWatermarkKeepTheirBytes) {
    auto translucent = [] {
        auto b = solid(300, 200, false, {0, 0, 0, 0});
        for (std::uint64_t y = 0; y < 200; ++y)
            for (std::uint64_t x = 0; x < 300; ++x) {
                std::uint8_t* p = b->imageBuffer().row(y) + 4 * x;
                p[0] = static_cast<std::uint8_t>(x * 7 + y),
                p[1] = static_cast<std::uint8_t>(y * 3);
                p[2] = 201, p[3] = static_cast<std::uint8_t>(1 + (x + y) % 254);
            }
        return b;
    };
    const auto mark = solid(40, 20, false, {0, 0, 0, 1});
    const lvp::Shadow shadow{{4, -4}, 3, lvp::Color::gray(0, 0.75)};
    // Each draws within 80 × 80 pixels at the bottom-left corner (rows 120…199 from the top).
    const std::vector<std::pair<const char*, std::function<bool(LVBitmap&)>>> cases{
        {"text",
         [&](LVBitmap& b) {
             return b.drawText(redText("Hi", 30), 1.0, &shadow, 1 | 8, {5, 5}, 0.3, false, {0, 0},
                               true, 1);
         }},
        {"image",
         [&](LVBitmap& b) {
             return b.drawImage(*mark, {40, 20}, 0.8, 1 | 8, {5, 5}, 0.4, false, {0, 0}, 1);
         }},
        {"rectangle",
         [&](LVBitmap& b) {
             const lvp::Color stroke = lvp::Color::rgb(0, 0, 1);
             return b.drawRectWithSize({50, 30}, lvp::Color::rgb(1, 0, 0), 1.0, 1 | 8, {5, 5}, 0.3,
                                       8, &stroke, 4, 1);
         }},
    };
    for (const auto& [name, draw] : cases) {
        SCOPED_TRACE(name);
        const auto before = translucent();
        auto photo = translucent();
        ASSERT_TRUE(draw(*photo));
        bool drew = false;
        for (std::uint64_t y = 0; y < 200; ++y) {
            const std::uint8_t* p = photo->imageBuffer().row(y);
            const std::uint8_t* q = before->imageBuffer().row(y);
            for (std::uint64_t x = 0; x < 300; ++x) {
                const bool same = std::memcmp(p + 4 * x, q + 4 * x, 4) == 0;
                if (x >= 80 || y < 120)
                    ASSERT_TRUE(same) << x << "," << y;
                else
                    drew = drew || !same;
            }
        }
        EXPECT_TRUE(drew);
    }
}

// --- Rectangles ---

TEST(RectWatermark, RadiiAreCappedAtHalfTheSides) {
    // 40 × 20 with radius 30: radii 20 and 10, i.e. an ellipse filling the rectangle.
    auto photo = solid(100, 100, false, {1, 1, 1, 1});
    ASSERT_TRUE(photo->drawRectWithSize({40, 20}, lvp::Color::gray(0, 1), 1.0, 0, {0, 0}, 0, 30,
                                        nullptr, 0, 1));
    // Centred: x 30..70, y 40..60 (y from the top). Pixel centres clearly in or out of the ellipse.
    int checked = 0;
    for (int y = 35; y < 65; ++y)
        for (int x = 25; x < 75; ++x) {
            const double u = (x + 0.5 - 50) / 20, v = (y + 0.5 - 50) / 10;
            const double r = std::sqrt(u * u + v * v);
            if (std::abs(r - 1) < 0.12) continue;
            ++checked;
            ASSERT_EQ(at(*photo, x, y)[0] < 0.5f, r < 1) << x << "," << y;
        }
    EXPECT_GT(checked, 600);
    // Radius 10 on a 40 × 20 rectangle is a stadium: straight top edge between the corners.
    auto stadium = solid(100, 100, false, {1, 1, 1, 1});
    ASSERT_TRUE(stadium->drawRectWithSize({40, 20}, lvp::Color::gray(0, 1), 1.0, 0, {0, 0}, 0, 10,
                                          nullptr, 0, 1));
    EXPECT_LT(at(*stadium, 45, 40)[0], 0.1f);
    EXPECT_LT(at(*stadium, 55, 40)[0], 0.1f);
    EXPECT_GT(at(*stadium, 30, 40)[0], 0.9f);  // the corners are cut
    EXPECT_GT(at(*stadium, 69, 59)[0], 0.9f);
}

TEST(RectWatermark, StrokeStaysInsideTheSizeAndThePhoto) {
    for (bool isFloat : {false, true}) {
        for (int o : {1, 6}) {
            SCOPED_TRACE(testing::Message() << isFloat << " " << o);
            auto photo = solid(200, 150, isFloat, {1, 1, 1, 1});
            const lvp::Color white = lvp::Color::rgb(0, 0, 1);
            ASSERT_TRUE(photo->drawRectWithSize({100, 60}, lvp::Color::rgb(1, 0, 0), 1.0, 1 | 8,
                                                {0, 0}, 0, 0, &white, 10, o));
            auto shown = displayed(*photo, o);
            const long H = static_cast<long>(shown->height());
            const Box b = boxOf(*shown, notWhite);
            EXPECT_EQ(b.minX, 0);
            EXPECT_EQ(b.maxY, H - 1);
            EXPECT_EQ(b.width(), 100);
            EXPECT_EQ(b.height(), 60);
            const RGBA edge = at(*shown, 2, H - 30), middle = at(*shown, 50, H - 30);
            EXPECT_GT(edge[2], 0.9f);  // stroke colour on the outer 10 pixels
            EXPECT_TRUE(reddish(middle));
        }
    }
}

// --- Text ---

TEST(TextWatermark, TextSitsWhereTheBoundsSay) {
    const auto text = redText("H", 60);
    const lvp::Rect bounds = LVBitmap::boundsOfText(text, true);
    ASSERT_GT(bounds.height(), 30);
    for (bool isFloat : {false, true}) {
        SCOPED_TRACE(isFloat);
        auto photo = solid(300, 200, isFloat, {1, 1, 1, 1});
        ASSERT_TRUE(
            photo->drawText(text, 1.0, nullptr, 1 | 8, {10, 10}, 0, false, {0, 0}, true, 1));
        const Box b = boxOf(*photo, notWhite);
        EXPECT_NEAR(b.minX, 10, 1);
        EXPECT_NEAR(b.maxY, 200 - 1 - 10, 1);
        EXPECT_NEAR(b.width(), bounds.width(), 2);
        EXPECT_NEAR(b.height(), bounds.height(), 2);
    }
}

TEST(TextWatermark, OutlineGrowsTheWatermarkByItsWidthAndIsNotFilled) {
    auto plain = solid(300, 200, false, {1, 1, 1, 1});
    auto outlined = solid(300, 200, false, {1, 1, 1, 1});
    ASSERT_TRUE(plain->drawText(redText("H", 100), 1.0, nullptr, 1 | 8, {10, 10}, 0, false, {0, 0},
                                true, 1));
    ASSERT_TRUE(outlined->drawText(redText("H", 100, 2), 1.0, nullptr, 1 | 8, {10, 10}, 0, false,
                                   {0, 0}, true, 1));
    const Box p = boxOf(*plain, notWhite), q = boxOf(*outlined, notWhite);
    EXPECT_NEAR(q.minX, 10, 1);  // the outline's outer edge is what touches the offset
    EXPECT_NEAR(q.maxY, 189, 1);
    EXPECT_NEAR(q.width() - p.width(), 2, 1);
    EXPECT_NEAR(q.height() - p.height(), 2, 1);
    // The middle of the left stem (above the bar) is red in the plain H, empty in the outline
    // (which sits 1 pixel further right and up).
    const long y = p.minY + p.height() / 4;
    long stemEnd = p.minX;
    while (reddish(at(*plain, stemEnd + 1, y))) ++stemEnd;
    const long mid = (p.minX + stemEnd) / 2;
    ASSERT_GE(stemEnd - p.minX, 6);
    EXPECT_TRUE(reddish(at(*plain, mid, y)));
    EXPECT_FALSE(notWhite(at(*outlined, mid + 1, y - 1)));
    EXPECT_TRUE(reddish(at(*outlined, q.minX + 1, y - 1)));
}

// The horizontal period of red glyph columns on row `y`.
long columnPeriod(const LVBitmap& b, std::uint64_t y) {
    std::vector<long> starts;
    bool inside = false;
    for (std::uint64_t x = 0; x < b.width(); ++x) {
        const bool red = reddish(at(b, x, y));
        if (red && !inside) starts.push_back(long(x));
        inside = red;
    }
    return starts.size() >= 3 ? starts[2] - starts[1] : -1;
}

TEST(TextWatermark, ShadowGrowsTheImageByTwiceTheBlurPlusTheOffsetAndKeepsTheText) {
    const auto text = redText("I", 40);
    const lvp::Shadow shadow{{-5, -5}, 3, lvp::Color::gray(0, 1)};
    auto plain = solid(400, 300, false, {1, 1, 1, 1});
    auto shaded = solid(400, 300, false, {1, 1, 1, 1});
    ASSERT_TRUE(plain->drawText(text, 1.0, nullptr, 0, {0, 0}, 0, false, {0, 0}, true, 1));
    ASSERT_TRUE(shaded->drawText(text, 1.0, &shadow, 0, {0, 0}, 0, false, {0, 0}, true, 1));
    const Box p = boxOf(*plain, reddish), s = boxOf(*shaded, reddish);
    EXPECT_EQ(p.minX, s.minX);
    EXPECT_EQ(p.maxX, s.maxX);
    EXPECT_EQ(p.minY, s.minY);
    EXPECT_EQ(p.maxY, s.maxY);
    // The shadow lies below and to the left, within offset + blur.
    const Box all = boxOf(*shaded, notWhite);
    EXPECT_GE(all.minX, p.minX - 5 - 3);
    EXPECT_LT(all.minX, p.minX - 3);
    EXPECT_LE(all.maxY, p.maxY + 5 + 3);
    EXPECT_GT(all.maxY, p.maxY + 3);
    EXPECT_LE(all.maxX, p.maxX + 3);
    // Tiled, the period is the text image's width plus the spacing: 11 more with the shadow.
    auto tiledPlain = solid(400, 300, false, {1, 1, 1, 1});
    auto tiledShaded = solid(400, 300, false, {1, 1, 1, 1});
    ASSERT_TRUE(tiledPlain->drawText(text, 1.0, nullptr, 0, {0, 0}, 0, true, {20, 0}, true, 1));
    ASSERT_TRUE(tiledShaded->drawText(text, 1.0, &shadow, 0, {0, 0}, 0, true, {20, 0}, true, 1));
    const std::uint64_t row = std::uint64_t(p.minY + p.maxY) / 2;
    const long a = columnPeriod(*tiledPlain, row), b = columnPeriod(*tiledShaded, row);
    ASSERT_GT(a, 0);
    EXPECT_NEAR(b - a, 11, 1);
}

TEST(TextWatermark, ShadowDoesNotShowThroughTranslucentText) {
    lvp::TextAttributes a;
    a.font = lvp::Font{"Helvetica", 80, true, false};
    a.foregroundColor = lvp::Color::rgb(1, 0, 0, 0.3);
    const lvp::AttributedString text("I", a);
    const lvp::Shadow shadow{{0, 0}, 6, lvp::Color::gray(0, 1)};
    auto photo = solid(200, 200, false, {1, 1, 1, 1});
    ASSERT_TRUE(photo->drawText(text, 1.0, &shadow, 0, {0, 0}, 0, false, {0, 0}, true, 1));
    const Box glyph = boxOf(*photo, [](const RGBA& c) { return c[0] > 0.9f && c[1] < 0.85f; });
    ASSERT_FALSE(glyph.empty());
    // Inside the stem: white behind 30 % red, no black shadow mixed in.
    const RGBA mid = at(*photo, (glyph.minX + glyph.maxX) / 2, (glyph.minY + glyph.maxY) / 2);
    EXPECT_GT(mid[0], 0.95f);
    EXPECT_NEAR(mid[1], 0.7f, 0.03f);
    // Around it the shadow darkens the photo.
    EXPECT_LT(at(*photo, glyph.minX - 2, (glyph.minY + glyph.maxY) / 2)[1], 0.8f);
}

TEST(TextWatermark, EveryOrientationAndScale) {
    const auto text = redText("L", 50);
    const lvp::Rect bounds = LVBitmap::boundsOfText(text, true);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        auto photo = solid(240, 320, o % 2 == 0, {1, 1, 1, 1});
        photo->setScaleX(0.5);
        photo->setScaleY(0.5);
        ASSERT_TRUE(
            photo->drawText(text, 1.0, nullptr, 2 | 4, {20, 40}, 0, false, {0, 0}, true, o));
        auto shown = displayed(*photo, o);
        const long W = static_cast<long>(shown->width());
        const Box b = boxOf(*shown, notWhite);
        EXPECT_NEAR(b.maxX, W - 1 - 10, 1);  // right, top, offsets halved
        EXPECT_NEAR(b.minY, 20, 1);
        EXPECT_NEAR(b.width(), bounds.width() / 2, 2);
        // Upright: an L has more ink in its left half and in its bottom half.
        long left = 0, right = 0, top = 0, bottom = 0;
        for (long y = b.minY; y <= b.maxY; ++y)
            for (long x = b.minX; x <= b.maxX; ++x)
                if (notWhite(at(*shown, x, y))) {
                    (x < (b.minX + b.maxX) / 2 ? left : right)++;
                    (y < (b.minY + b.maxY) / 2 ? top : bottom)++;
                }
        EXPECT_GT(left, right);
        EXPECT_GT(bottom, top);
    }
}

// --- Font fitting ---

TEST(FontFitting, LargestSizeThatFitsTheHeight) {
    lvp::TextAttributes a;
    a.font = lvp::Font{"Helvetica", 96, true, true};
    a.foregroundColor = lvp::Color::rgb(1, 0, 0);
    const double size = LVBitmap::fontSizeWithString("Summer 2024", a, {1e308, 200}, false, 3);
    ASSERT_GT(size, 8);
    EXPECT_EQ(size, std::trunc(size));
    auto measure = [&](double s) {
        lvp::TextAttributes t = a;
        t.font = a.font->withSize(s);
        return LVBitmap::boundsOfText({"Summer 2024", t}, false).height();
    };
    EXPECT_LE(measure(size), 200);
    EXPECT_GT(measure(size + 1), 200);
    // Drawn at that size, the glyphs stay within the height on the pixels.
    a.font = a.font->withSize(size);
    auto photo = solid(1200, 400, false, {1, 1, 1, 1});
    ASSERT_TRUE(
        photo->drawText({"Summer 2024", a}, 1.0, nullptr, 0, {0, 0}, 0, false, {0, 0}, false, 1));
    EXPECT_LE(boxOf(*photo, notWhite).height(), 201);
}

TEST(FontFitting, StopsAtEightAndKeepsSmallEstimates) {
    lvp::TextAttributes a;
    a.font = lvp::Font{"Helvetica", 96, false, false};
    const lvp::Rect b96 = LVBitmap::boundsOfText({"Tiny", a}, false);
    // Estimates: trunc(96 × T / h96). A target of 8.5 / 96 of the height gives 8 (kept even though
    // it may not fit), one of 3 / 96 gives 3 (below the floor, returned as it is).
    const double h96 = b96.height();
    EXPECT_EQ(LVBitmap::fontSizeWithString("Tiny", a, {1e308, h96 * 8.5 / 96}, false, 0), 8);
    EXPECT_EQ(LVBitmap::fontSizeWithString("Tiny", a, {1e308, h96 * 3.5 / 96}, false, 0), 3);
    // A 0-pixel target gives an estimate of 0, also returned as it is.
    EXPECT_EQ(LVBitmap::fontSizeWithString("Tiny", a, {1e308, 0}, false, 0), 0);
    // Text without glyphs keeps its size instead of dividing by a zero height.
    EXPECT_EQ(LVBitmap::fontSizeWithString(" ", a, {1e308, 50}, true, 0), 96);
}

TEST(TextImages, ShapesAndFailures) {
    const auto text = redText("A", 40);
    const lvp::Rect b = LVBitmap::boundsOfText(text, true);
    auto mask =
        LVBitmap::newImageMaskWithSize({b.width() + 0.5, b.height()}, text, {-b.minX(), -b.minY()});
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width(), static_cast<std::uint64_t>(std::ceil(b.width() + 0.5)));
    EXPECT_EQ(mask->grayAt(0, 0), 255);  // white around the glyph
    EXPECT_LT(mask->grayAt(mask->width() / 2, mask->height() / 2 + 6), 255);  // black in the A
    EXPECT_FALSE(LVBitmap::newImageWithSize({0, 10}, text, nullptr, {0, 0}));
    EXPECT_FALSE(LVBitmap::newImageWithSize({40000, 10}, text, nullptr, {0, 0}));
    // Intermediates are bounded: a canvas of 20000 × 20000 (huge tile spacing) is refused, and
    // the watermark then draws nothing but succeeds.
    auto small = solid(4, 4, false, {0, 0, 0, 1});
    auto target = solid(64, 64, false, {1, 1, 1, 1});
    EXPECT_FALSE(target->newImageWithSize({20000, 20000}, *small, {{0, 0}, {4, 4}}));
    EXPECT_TRUE(target->drawImage(*small, {4, 4}, 1.0, 0, {0, 0}, 0, true, {19996, 19996}, 1));
    EXPECT_TRUE(boxOf(*target, notWhite).empty());
    // Empty text draws nothing and still closes the context.
    auto photo = solid(50, 50, false, {1, 1, 1, 1});
    EXPECT_TRUE(
        photo->drawText(redText("", 20), 1.0, nullptr, 0, {0, 0}, 0, false, {0, 0}, true, 1));
    EXPECT_TRUE(boxOf(*photo, notWhite).empty());
    EXPECT_EQ(LVBitmap::boundsOfText(redText("", 20), false), lvp::Rect{});
}

}  // namespace
