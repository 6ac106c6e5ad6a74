// Tests of text layout (fonts, lines, bounds, alignment) and the shadow blur.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/Compositing.hpp"
#include "platform/text/TextLayout.hpp"

namespace {

lvp::AttributedString text(const std::string& s, lvp::Font font,
                           lvp::TextAlignment align = lvp::TextAlignment::Left) {
    lvp::TextAttributes a;
    a.font = std::move(font);
    a.alignment = align;
    return {s, a};
}

TEST(Fonts, HelveticaResolvesToAMetricCompatibleFontAndMissingFamiliesFallBack) {
    EXPECT_EQ(lvp::resolvedFontFamily({"Helvetica", 20, false, false}), "Nimbus Sans");
    EXPECT_EQ(lvp::resolvedFontFamily({"Helvetica", 20, true, true}), "Nimbus Sans");
    const std::string fallback = lvp::resolvedFontFamily({"No Such Family Anywhere", 20});
    EXPECT_FALSE(fallback.empty());
    auto layout = lvp::TextLayout::create(text("Fallback", {"No Such Family Anywhere", 20}));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->lines().size(), 1u);
    EXPECT_EQ(layout->lines()[0].glyphCount, 8u);
    EXPECT_GT(layout->lines()[0].glyphBounds.width(), 40);
}

TEST(Fonts, BoldIsWiderThanRegular) {
    auto regular = lvp::TextLayout::create(text("Watermark", {"Helvetica", 50}));
    auto bold = lvp::TextLayout::create(text("Watermark", {"Helvetica", 50, true, false}));
    ASSERT_TRUE(regular && bold);
    // Bold must make the same word at least 3 % wider: if regular measures 300, bold must exceed
    // 309.
    EXPECT_GT(bold->suggestedSize().width, regular->suggestedSize().width * 1.03);
}

TEST(Layout, LinesOriginsAndBoundsInAYUpFrame) {
    // "Hx" and "HHHH" give two lines of the same height, the second the wider, at a size that
    // keeps the expected values in round pixels.
    auto layout = lvp::TextLayout::create(text("Hx\nHHHH", {"Helvetica", 100}));
    ASSERT_TRUE(layout);
    const auto& lines = layout->lines();
    ASSERT_EQ(lines.size(), 2u);
    const lvp::Size frame = layout->suggestedSize();
    // The first line is above the second; both start at the left edge.
    EXPECT_GT(lines[0].origin.y, lines[1].origin.y);
    EXPECT_NEAR(lines[0].origin.x, 0, 1e-9);
    // Two equal lines share the frame height, so their origins lie half the height apart, within a
    // pixel.
    EXPECT_NEAR(lines[0].origin.y - lines[1].origin.y, frame.height / 2, 1.0);
    // An H of 100 pixels: cap height about 72 % of the size, standing on the baseline.
    const lvp::Rect ink = lines[1].glyphBounds;
    // Glyph bounds are relative to the line origin on the baseline, so the flat foot of the H sits
    // at y = 0.
    EXPECT_NEAR(ink.minY(), 0, 0.5);
    EXPECT_NEAR(ink.maxY(), 71.8, 2.0);
    // Typographic bounds hold ascent and descent: below the baseline, up to at least the caps.
    EXPECT_LT(lines[1].typographicBounds.minY(), -15);
    EXPECT_GE(lines[1].typographicBounds.maxY(), ink.maxY() - 0.01);
    // The frame is as wide as the widest line, "HHHH", measured by its typographic bounds.
    EXPECT_NEAR(frame.width, lines[1].typographicBounds.width(), 0.01);
}

TEST(Layout, AlignmentMovesShortLinesAgainstTheWidest) {
    const std::string s = "I\nWWWW";
    auto left = lvp::TextLayout::create(text(s, {"Helvetica", 40}, lvp::TextAlignment::Left));
    auto centre = lvp::TextLayout::create(text(s, {"Helvetica", 40}, lvp::TextAlignment::Center));
    auto right = lvp::TextLayout::create(text(s, {"Helvetica", 40}, lvp::TextAlignment::Right));
    ASSERT_TRUE(left && centre && right);
    // W is the frame width, set by "WWWW"; w is the width of "I", the short first line. Left keeps
    // it at 0, centre moves it by half the slack and right by all of it: with W = 120 and w = 10,
    // the origins are 0, 55 and 110.
    const double W = left->suggestedSize().width;
    const double w = left->lines()[0].typographicBounds.width();
    EXPECT_NEAR(left->lines()[0].origin.x, 0, 0.01);
    EXPECT_NEAR(centre->lines()[0].origin.x, (W - w) / 2, 0.6);
    EXPECT_NEAR(right->lines()[0].origin.x, W - w, 0.6);
}

TEST(Layout, MeasuresScaleWithTheSize) {
    auto small = lvp::TextLayout::create(text("Proportional", {"Helvetica", 37}));
    auto large = lvp::TextLayout::create(text("Proportional", {"Helvetica", 370}));
    ASSERT_TRUE(small && large);
    const lvp::Rect a = small->lines()[0].glyphBounds, b = large->lines()[0].glyphBounds;
    // Both ratios must be 10 within 0.02, so the ink grows in proportion to the size in both
    // directions.
    EXPECT_NEAR(b.width() / a.width(), 10, 0.02);
    EXPECT_NEAR(b.height() / a.height(), 10, 0.02);
}

TEST(Layout, EmptyAndInvalidText) {
    auto empty = lvp::TextLayout::create(text("", {"Helvetica", 40}));
    ASSERT_TRUE(empty);
    for (const auto& l : empty->lines()) EXPECT_EQ(l.glyphCount, 0u);
    // The bytes 0xFF and 0xFE never occur in UTF-8, so creation fails and yields an empty result.
    EXPECT_FALSE(lvp::TextLayout::create(text("bad \xff\xfe utf8", {"Helvetica", 40})));
    // A final line break adds a line without glyphs.
    auto trailing = lvp::TextLayout::create(text("Line\n", {"Helvetica", 40}));
    ASSERT_TRUE(trailing);
    ASSERT_EQ(trailing->lines().size(), 2u);
    EXPECT_EQ(trailing->lines()[1].glyphCount, 0u);
}

TEST(ShadowBlur, SpreadsAPointSymmetricallyAndKeepsItsMass) {
    // A 41 by 41 plane with a lit 2 by 2 block at columns and rows 20 and 21, its centre.
    auto img = lvp::RasterImage::create(lvp::RasterImage::Kind::Gray, 41, 41);
    ASSERT_TRUE(img);
    const lvp::PixelView v = img->pixels().view();
    v.row(20)[20] = 255;
    v.row(20)[21] = 255;
    v.row(21)[20] = 255;
    v.row(21)[21] = 255;
    ASSERT_TRUE(lvp::blurCoverage(v, 6.0));  // box radius 3, three passes: reach 9
    long sum = 0;
    for (std::uint64_t y = 0; y < 41; ++y)
        for (std::uint64_t x = 0; x < 41; ++x) {
            sum += v.row(y)[x];
            // dx and dy measure the distance from the nearest lit column and row, so any pixel
            // more than 9 away on either axis lies beyond the reach of the three passes and must
            // stay 0.
            const long dx = std::max(long(x) - 21, 20 - long(x));
            const long dy = std::max(long(y) - 21, 20 - long(y));
            if (std::max(dx, dy) > 9) {
                EXPECT_EQ(v.row(y)[x], 0) << x << "," << y;
            }
        }
    // The total must stay within 10 % of the 1020 the block started with.
    EXPECT_NEAR(sum, 4 * 255, 4 * 255 * 0.1);
    // Column 14 lies six pixels left of column 20 and column 27 six right of column 21, so a
    // symmetric blur gives them equal values; rows likewise.
    EXPECT_EQ(v.row(20)[14], v.row(20)[27]);
    EXPECT_EQ(v.row(14)[20], v.row(27)[20]);
    EXPECT_GT(v.row(20)[20], v.row(20)[17]);
    // A radius too small for a box leaves the plane as it is.
    auto same = lvp::RasterImage::create(lvp::RasterImage::Kind::Gray, 5, 5);
    same->pixels().row(2)[2] = 200;
    // A radius of 0.5 still reports success while leaving the written 200 as it was.
    ASSERT_TRUE(lvp::blurCoverage(same->pixels().view(), 0.5));
    EXPECT_EQ(same->grayAt(2, 2), 200);
}

TEST(TextImages, StrokedTextIsAnOutlineInTheMask) {
    lvp::TextAttributes a;
    a.font = lvp::Font{"Helvetica", 120, true, false};
    a.strokeWidth = 2;
    auto layout = lvp::TextLayout::create({"I", a});
    ASSERT_TRUE(layout);
    const lvp::Rect ink = layout->lines()[0].glyphBounds;
    // at places the ink's lower-left corner 4 pixels in from the mask's corner; since glyph bounds
    // are relative to the line origin, both are subtracted. With ink.minX 8 and origin.x 0, at.x
    // is -4 and the ink starts at -4 + 0 + 8 = 4.
    const lvp::Point at{4 - ink.minX() - layout->lines()[0].origin.x,
                        4 - ink.minY() - layout->lines()[0].origin.y};
    // The mask is 8 pixels larger than the ink, a 4-pixel margin on each side.
    auto mask = lvp::makeTextMask({ink.width() + 8, ink.height() + 8}, *layout, at);
    ASSERT_TRUE(mask);
    const std::uint64_t midY = mask->height() / 2;
    EXPECT_EQ(mask->grayAt(mask->width() / 2, midY), 255);  // inside the outline: white
    // Column 4 is where the ink starts, so it falls on the stroke of the I's left edge.
    EXPECT_LT(mask->grayAt(4, midY), 128);                  // on the outline: black
    // The corner lies in the margin, where nothing is drawn.
    EXPECT_EQ(mask->grayAt(0, 0), 255);
}

}  // namespace
