// LVBitmap's grey, alpha, blur, sharpen and curve operations, against values worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "KernelBitmaps.hpp"
#include "bitmap/LVAlphaMask.hpp"
#include "bitmap/LVImage.hpp"

using namespace kernel_bitmaps;

// Each case calls one grey method through a member pointer on a single 8-bit pixel and expects R,
// G and B set to the case's level while the alpha of 9 passes through. Average is (10 + 20 + 31) /
// 3 = 20.33, which gives 20, and lightness is the midpoint of minimum 10 and maximum 31.
TEST(Grayscale, MethodsByHand) {
    struct Case {
        const char* name;
        // Every grey method has this signature with an optional error out-parameter; the loop
        // passes nullptr, so no error is collected.
        bool (LVBitmap::*op)(LVError*);
        Px8 in;
        std::uint8_t grey;
    };
    const Case cases[] = {
        {"average", &LVBitmap::grayscaleAverage, {10, 20, 31, 9}, 20},  // 20.33
        {"minimum", &LVBitmap::grayscaleMinimum, {10, 20, 31, 9}, 10},
        {"maximum", &LVBitmap::grayscaleMaximum, {10, 20, 31, 9}, 31},
        {"lightness", &LVBitmap::grayscaleLightness, {10, 20, 31, 9}, 21},  // ceil(20.5)
        {"channel R", &LVBitmap::grayscaleChannelR, {10, 20, 30, 9}, 10},
        {"channel G", &LVBitmap::grayscaleChannelG, {10, 20, 30, 9}, 20},
        {"channel B", &LVBitmap::grayscaleChannelB, {10, 20, 30, 9}, 30},
    };
    for (const Case& c : cases) {
        auto b = makeRGBA<std::uint8_t>(1, 1, {c.in});
        // The case name is streamed into the failure message so a failing case can be told apart
        // inside the loop.
        ASSERT_TRUE(((*b).*c.op)(nullptr)) << c.name;
        EXPECT_EQ(pixels<std::uint8_t>(*b)[0], (Px8{c.grey, c.grey, c.grey, 9})) << c.name;
    }
    // The float path is checked once, with channel B: 0.6 is copied to R and G unrounded, and the
    // error argument is left out.
    auto f = makeRGBA<float>(1, 1, {{0.1f, 0.2f, 0.6f, 0.5f}});
    ASSERT_TRUE(f->grayscaleChannelB());
    EXPECT_EQ(pixels<float>(*f)[0], (PxF{0.6f, 0.6f, 0.6f, 0.5f}));
}

TEST(Grayscale, WeightedWithGamma) {
    auto red = makeRGBA<std::uint8_t>(2, 1, {{255, 0, 0, 255}, {128, 128, 128, 3}});
    // With gamma 1 the weights apply to the stored values directly: 0.299 × 255 = 76.2, which
    // gives 76.
    ASSERT_TRUE(red->grayscaleWeighted({0.299f, 0.587f, 0.114f}, 1.0f));
    EXPECT_EQ(pixels<std::uint8_t>(*red)[0], (Px8{76, 76, 76, 255}));  // 76.2

    const std::vector<Px8> in = {{255, 0, 0, 255}, {128, 128, 128, 3}};
    auto bad = makeRGBA<std::uint8_t>(2, 1, in);
    // A gamma of 12 makes the call fail, and the next check requires the pixels exactly as they
    // were, so the gamma must be rejected before any pixel is written.
    EXPECT_FALSE(bad->grayscaleWeighted({0.299f, 0.587f, 0.114f}, 12.0f));
    EXPECT_EQ(pixels<std::uint8_t>(*bad), in);

    // Through gamma 2.2 and back: red is (0.299)^(1/2.2) × 255 = 147; grey survives the two
    // quantised tables within one step.
    auto lin = makeRGBA<std::uint8_t>(2, 1, in);
    ASSERT_TRUE(lin->grayscaleWeighted({0.299f, 0.587f, 0.114f}, 2.2f));
    const auto out = pixels<std::uint8_t>(*lin);
    EXPECT_NEAR(out[0][0], 147, 1);
    EXPECT_NEAR(out[1][0], 128, 1);
    // Alpha 3 is left as it was; only the colour goes through the gamma tables.
    EXPECT_EQ(out[1][3], 3);
}

// The colour is laid under each pixel: a fully transparent 8-bit pixel takes the colour outright,
// and an opaque one keeps its own. Under opaque red the float pixel becomes opaque, with each
// channel c × a + red × (1 − a): 0.2 × 0.25 + 0.75 = 0.8, 0.4 × 0.25 = 0.1 and 0.6 × 0.25 = 0.15.
TEST(Alpha, AlphaToColor) {
    auto b = makeRGBA<std::uint8_t>(2, 1, {{10, 20, 30, 0}, {10, 20, 30, 255}});
    ASSERT_TRUE(b->alphaToColor(lvp::Color::rgb(1, 1, 1, 0.6)));
    const auto out = pixels<std::uint8_t>(*b);
    EXPECT_EQ(out[0], (Px8{255, 255, 255, 153}));  // the colour with its alpha (0.6 × 255)
    EXPECT_EQ(out[1], (Px8{10, 20, 30, 255}));
    auto f = makeRGBA<float>(1, 1, {{0.2f, 0.4f, 0.6f, 0.25f}});
    ASSERT_TRUE(f->alphaToColor(lvp::Color::rgb(1, 0, 0, 1)));
    const auto fo = pixels<float>(*f)[0];
    EXPECT_FLOAT_EQ(fo[0], 0.8f);
    EXPECT_FLOAT_EQ(fo[1], 0.1f);
    EXPECT_FLOAT_EQ(fo[2], 0.15f);
    EXPECT_FLOAT_EQ(fo[3], 1.0f);
}

// Removing white from these grey pixels turns each one black, with its alpha set by its distance
// from white. Pure white becomes fully transparent and black is unchanged. 128 lies 127 steps
// below 255, so it becomes black at alpha 127. The float 0.5 likewise becomes black at alpha 0.5.
TEST(Alpha, ColorToAlpha) {
    auto b =
        makeRGBA<std::uint8_t>(3, 1, {{255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}});
    ASSERT_TRUE(b->colorToAlpha(lvp::Color::rgb(1, 1, 1)));
    const auto out = pixels<std::uint8_t>(*b);
    EXPECT_EQ(out[0][3], 0);
    EXPECT_EQ(out[1], (Px8{0, 0, 0, 255}));
    EXPECT_EQ(out[2], (Px8{0, 0, 0, 127}));
    auto f = makeRGBA<float>(1, 1, {{0.5f, 0.5f, 0.5f, 1}});
    ASSERT_TRUE(f->colorToAlpha(lvp::Color::rgb(1, 1, 1)));
    EXPECT_EQ(pixels<float>(*f)[0], (PxF{0, 0, 0, 0.5f}));
}

namespace {

// An sRGB mask whose rows are given grey levels (R = G = B), opaque.
std::shared_ptr<LVImage> greyMask(
    std::uint64_t w, std::uint64_t h,
    const std::function<std::uint8_t(std::uint64_t, std::uint64_t)>& level) {
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(w, h, 32);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            std::uint8_t* p = img.buffer.row(y) + 4 * x;
            p[0] = p[1] = p[2] = level(x, y);
            p[3] = 255;
        }
    // The format marks the fourth byte as skipped rather than as alpha, so the mask's coverage has
    // to come from the grey level written into R, G and B.
    img.format = {8, 32, lvp::ColorSpace::sRGB(),      lvp::BitmapInfo::kAlphaNoneSkipLast,
                  0, {}, lvp::RenderingIntent::Default};
    return LVImage::fromDecodedImage(std::move(img));
}

// Colour 90 at full alpha lets the mask tests tell any alpha change from the starting value and
// check that colour is not touched.
std::vector<Px8> opaqueGrey(std::uint64_t n) {
    return std::vector<Px8>(n, Px8{90, 90, 90, 255});
}

}  // namespace

// Each row has its own levels, such as x = 2, y = 299 giving (2093 + 100) % 256 = 145. A strip
// drawn at the wrong row offset would therefore show as a wrong alpha. The mask matches the
// bitmap's size, so each level must come out exactly.
TEST(Alpha, MaskOfTheSameSizeBecomesAlphaExactlyAcrossStrips) {
    // 300 rows: drawn in more than one strip.
    const std::uint64_t w = 3, h = 300;
    auto mask = greyMask(w, h, [](std::uint64_t x, std::uint64_t y) {
        return static_cast<std::uint8_t>((y * 7 + x * 50) % 256);
    });
    ASSERT_TRUE(mask);
    auto b = makeRGBA<std::uint8_t>(w, h, opaqueGrey(w * h));
    ASSERT_TRUE(b->applyAlphaMask(*mask));
    const auto out = pixels<std::uint8_t>(*b);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            ASSERT_EQ(out[y * w + x][3], (y * 7 + x * 50) % 256) << x << "," << y;
            ASSERT_EQ(out[y * w + x][0], 90);
        }
}

TEST(Alpha, PortraitMaskTurnsOnLandscapeBitmapsSquareMaskStretches) {
    const std::uint64_t w = 40, h = 20;
    // White for the upper half of a mask mh rows high: with mh = 20, rows 0 to 9 are white and
    // rows 10 to 19 black.
    auto topWhite = [](std::uint64_t, std::uint64_t y, std::uint64_t mh) {
        return static_cast<std::uint8_t>(y < mh / 2 ? 255 : 0);
    };
    // Square, top half white: stretched, so the bitmap's top rows become opaque.
    auto square =
        greyMask(20, 20, [&](std::uint64_t x, std::uint64_t y) { return topWhite(x, y, 20); });
    auto a = makeRGBA<std::uint8_t>(w, h, opaqueGrey(w * h));
    // The square mask is stretched over the 40 × 20 bitmap. Row 2 is opaque at both ends, and row
    // 17 becomes transparent.
    ASSERT_TRUE(a->applyAlphaMask(*square));
    auto pa = pixels<std::uint8_t>(*a);
    EXPECT_EQ(pa[2 * w + 2][3], 255);
    EXPECT_EQ(pa[2 * w + 37][3], 255);
    EXPECT_EQ(pa[17 * w + 2][3], 0);

    // Portrait, top half white: turned a quarter turn counter-clockwise, its top goes left.
    auto portrait =
        greyMask(10, 20, [&](std::uint64_t x, std::uint64_t y) { return topWhite(x, y, 20); });
    auto b = makeRGBA<std::uint8_t>(w, h, opaqueGrey(w * h));
    // For the portrait mask the white half ends up on the left. Column 2 is opaque in both row 2
    // and row 17, and column 37 is transparent in both.
    ASSERT_TRUE(b->applyAlphaMask(*portrait));
    auto pb = pixels<std::uint8_t>(*b);
    EXPECT_EQ(pb[2 * w + 2][3], 255);
    EXPECT_EQ(pb[17 * w + 2][3], 255);
    EXPECT_EQ(pb[2 * w + 37][3], 0);
    EXPECT_EQ(pb[17 * w + 37][3], 0);
    EXPECT_EQ(pb[10 * w + 30][0], 90);  // colour untouched

    // The same square mask on a float bitmap must give alpha 1 and 0 to within 1e-4.
    auto f = makeRGBA<float>(w, h, std::vector<PxF>(w * h, PxF{0.5f, 0.5f, 0.5f, 1}));
    ASSERT_TRUE(f->applyAlphaMask(*square));
    auto pf = pixels<float>(*f);
    EXPECT_NEAR(pf[2 * w + 2][3], 1.0f, 1e-4f);
    EXPECT_NEAR(pf[17 * w + 2][3], 0.0f, 1e-4f);
}

// A mask laid out once serves every bitmap of its size, depth and space with the pixels the
// direct call gives, and refuses others; a translucent mask lies over the old alpha.
TEST(Alpha, MaskLaidOutOnceServesBitmapsOfItsSize) {
    // The 30 × 20 mask is laid out once for a 90 × 50 bitmap. A second bitmap gets the image mask
    // directly as the reference. A third is switched to image channels to show that the laid-out
    // mask also works on that storage.
    auto mask = greyMask(30, 20, [](std::uint64_t x, std::uint64_t y) {
        return static_cast<std::uint8_t>((x * 9 + y * 5) % 256);
    });
    ASSERT_TRUE(mask);
    auto first = makeRGBA<std::uint8_t>(90, 50, opaqueGrey(90 * 50));
    const std::shared_ptr<const LVAlphaMask> laidOut = LVAlphaMask::make(*mask, *first);
    ASSERT_TRUE(laidOut);
    auto direct = makeRGBA<std::uint8_t>(90, 50, opaqueGrey(90 * 50));
    ASSERT_TRUE(direct->applyAlphaMask(*mask));
    auto planar = makeRGBA<std::uint8_t>(90, 50, opaqueGrey(90 * 50));
    ASSERT_TRUE(planar->useImageChannels());
    // pixels() calls useImageBuffer, so the planar bitmap is read back in the interleaved layout
    // before it is compared.
    for (LVBitmap* b : {first.get(), planar.get()}) {
        ASSERT_TRUE(laidOut->fits(*b));
        ASSERT_TRUE(b->applyAlphaMask(*laidOut));
        EXPECT_EQ(pixels<std::uint8_t>(*b), pixels<std::uint8_t>(*direct));
    }
    auto other = makeRGBA<std::uint8_t>(91, 50, opaqueGrey(91 * 50));
    LVError error;
    // A bitmap one column wider is refused through the error path and must be left unchanged. A
    // float bitmap of the same size fails fits, so depth counts as well as size.
    EXPECT_FALSE(other->applyAlphaMask(*laidOut, &error));
    EXPECT_EQ(pixels<std::uint8_t>(*other), opaqueGrey(91 * 50));
    auto f = makeRGBA<float>(90, 50, std::vector<PxF>(90 * 50, PxF{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_FALSE(laidOut->fits(*f));

    // A white mask, transparent on its left half, half covering on its right: alpha 200 stays
    // on the left and becomes (255 + 200) / 2 on the right.
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(2, 1, 32);
    const std::uint8_t px[8] = {255, 255, 255, 0, 255, 255, 255, 128};
    std::memcpy(img.buffer.row(0), px, 8);
    // Unlike greyMask, this format is kAlphaLast, so the fourth byte is read as the mask's own
    // alpha.
    img.format = {8, 32, lvp::ColorSpace::sRGB(), lvp::BitmapInfo::kAlphaLast, 0, {}, {}};
    auto translucent = LVImage::fromDecodedImage(std::move(img));
    ASSERT_TRUE(translucent);
    auto b = makeRGBA<std::uint8_t>(2, 1, {{90, 90, 90, 200}, {90, 90, 90, 200}});
    ASSERT_TRUE(b->applyAlphaMask(*translucent));
    EXPECT_EQ(pixels<std::uint8_t>(*b)[0][3], 200);
    // (255 + 200) / 2 = 227.5, so either neighbouring integer is accepted.
    EXPECT_NEAR(pixels<std::uint8_t>(*b)[1][3], 228, 1);
}

TEST(Blur, RadiusZeroAndOne) {
    std::vector<Px8> in;
    const std::uint8_t v[9] = {0, 10, 20, 30, 40, 50, 60, 70, 81};
    for (int i = 0; i < 9; ++i)
        in.push_back({v[i], v[i], static_cast<std::uint8_t>(255 - v[i]), 7});
    auto b = makeRGBA<std::uint8_t>(3, 3, in);
    // Radius zero must leave the buffer unchanged.
    ASSERT_TRUE(b->blurWithRadius(0));
    EXPECT_EQ(pixels<std::uint8_t>(*b), in);
    ASSERT_TRUE(b->blurWithRadius(1));
    const auto out = pixels<std::uint8_t>(*b);
    // Centre: 361 / 9 = 40.1; corners: the 2 × 2 blocks inside, 20 and 60.25.
    EXPECT_EQ(out[4], (Px8{40, 40, 215, 7}));
    EXPECT_EQ(out[0], (Px8{20, 20, 235, 7}));
    EXPECT_EQ(out[8], (Px8{60, 60, 195, 7}));

    std::vector<PxF> fin;
    for (int i = 0; i < 9; ++i) fin.push_back({v[i] / 100.0f, 0, 0, 1});
    auto f = makeRGBA<float>(3, 3, fin);
    // Float samples keep the fraction: the centre is 3.61 / 9, and the corner is (0.4 + 0.5 + 0.7
    // + 0.81) / 4 = 2.41 / 4.
    ASSERT_TRUE(f->blurWithRadius(1));
    const auto fo = pixels<float>(*f);
    EXPECT_NEAR(fo[4][0], 3.61f / 9, 1e-6f);
    EXPECT_NEAR(fo[8][0], 2.41f / 4, 1e-6f);

    auto g = make<std::uint8_t>(kGray8, 2, 1, {1, 2});
    // A radius larger than the bitmap is clipped to its two pixels, so both take their mean.
    ASSERT_TRUE(g->blurWithRadius(5));
    EXPECT_EQ(samples<std::uint8_t>(*g), (std::vector<std::uint8_t>{2, 2}));  // 1.5 rounds up
}

TEST(Sharpen, FlatAreasStayEdgesGrow) {
    // Columns 50, 50, 200, 200, 200 over five rows.
    std::vector<Px8> in;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t c = x < 2 ? 50 : 200;
            in.push_back({c, c, c, 255});
        }
    auto zero = makeRGBA<std::uint8_t>(5, 5, in);
    // Amount zero must leave every pixel as it was.
    ASSERT_TRUE(zero->adjustSharpness(0));
    EXPECT_EQ(pixels<std::uint8_t>(*zero), in);

    auto b = makeRGBA<std::uint8_t>(5, 5, in);
    // With amount 1, in hundredths, each inner pixel becomes 900 × c less 100 × the sum of its
    // eight neighbours, then +50 for rounding, then clamped to 0..255. Column 1's sum of 850 is 3
    // × 50 + 2 × 50 + 3 × 200, and column 2's 1150 is 3 × 50 + 2 × 200 + 3 × 200.
    ASSERT_TRUE(b->adjustSharpness(1));
    const auto out = pixels<std::uint8_t>(*b);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(out[y * 5 + 0][0], 50);   // edge column copied
        EXPECT_EQ(out[y * 5 + 4][0], 200);  // edge column copied
        // Rows 0 and 4 are checked only at their edge columns.
        if (y == 0 || y == 4) continue;
        EXPECT_EQ(out[y * 5 + 1][0], 0);    // 900 × 50 − 100 × 850 < 0
        EXPECT_EQ(out[y * 5 + 2][0], 255);  // (900 × 200 − 100 × 1150 + 50) / 100 = 650
        EXPECT_EQ(out[y * 5 + 3][0], 200);  // flat
    }

    // In a flat area 9 × c less eight equal neighbours is c again, so any amount, here 2.5, leaves
    // a uniform float image within 1e-6.
    auto f = makeRGBA<float>(3, 3, std::vector<PxF>(9, PxF{0.25f, 0.5f, 0.75f, 1}));
    ASSERT_TRUE(f->adjustSharpness(2.5f));
    for (const auto& p : pixels<float>(*f)) {
        EXPECT_NEAR(p[0], 0.25f, 1e-6f);
        EXPECT_NEAR(p[2], 0.75f, 1e-6f);
    }
}

// The curve is sampled once for each x from 0 to 255, so it gives 256 points with distinct x, and
// every y must lie inside the rectangle.
TEST(Spline, PassesThroughItsPointsAndHoldsTheEnds) {
    const auto pts =
        LVBitmap::splinePointsInRect({{0, 0}, {255, 255}}, {{0, 0}, {128, 200}, {255, 255}});
    ASSERT_EQ(pts.size(), 256u);
    std::set<double> xs;
    for (int x = 0; x < 256; ++x) {
        EXPECT_DOUBLE_EQ(pts[x].x, x);
        xs.insert(pts[x].x);
        EXPECT_GE(pts[x].y, 0);
        EXPECT_LE(pts[x].y, 255);
    }
    EXPECT_EQ(xs.size(), 256u);
    EXPECT_DOUBLE_EQ(pts[0].y, 0);
    EXPECT_DOUBLE_EQ(pts[128].y, 200);
    EXPECT_DOUBLE_EQ(pts[255].y, 255);
    EXPECT_GT(pts[64].y, 64);  // bowed up towards the middle point

    // Outside its first and last points the curve is held flat: y is 30 up to x = 20 and 180 from
    // x = 200. Between them the straight line gives 30 + 90 × 150 / 180 = 105 at x = 110.
    const auto held = LVBitmap::splinePointsInRect({{0, 0}, {255, 255}}, {{20, 30}, {200, 180}});
    for (int x = 0; x <= 20; ++x) EXPECT_DOUBLE_EQ(held[x].y, 30);
    for (int x = 200; x < 256; ++x) EXPECT_DOUBLE_EQ(held[x].y, 180);
    EXPECT_NEAR(held[110].y, 105, 1e-9);  // two points: a straight line

    // Mapped into a rectangle: x by width / 255, y by height / 255, from the origin.
    const auto mapped =
        LVBitmap::splinePointsInRect({{10, 20}, {510, 127.5}}, {{0, 0}, {255, 255}});
    // x = 10 + 100 × 510 / 255 = 210, and the identity curve's y of 100 becomes 20 + 100 × 127.5 /
    // 255 = 70.
    EXPECT_DOUBLE_EQ(mapped[100].x, 210);
    EXPECT_DOUBLE_EQ(mapped[100].y, 70);

    // A single point gives no curve at all, only an empty list.
    EXPECT_TRUE(LVBitmap::splinePointsInRect({{0, 0}, {255, 255}}, {{3, 4}}).empty());
    // A repeated x would divide by zero; the repeat is dropped.
    const auto dup =
        LVBitmap::splinePointsInRect({{0, 0}, {255, 255}}, {{0, 0}, {0, 90}, {255, 255}});
    ASSERT_EQ(dup.size(), 256u);
    // The value at 51 lies on the line through (0, 0) and (255, 255), so the later (0, 90) is the
    // one dropped; keeping it instead would give 90 + 51 × 165 / 255 = 123.
    EXPECT_DOUBLE_EQ(dup[51].y, 51);
}

// applyCurves takes the master curve first and then the red, green and blue curves, as the red
// case below shows.
TEST(Curves, TablesFromTheFourCurves) {
    const std::vector<lvp::Point> identity = {{0, 0}, {255, 255}};
    std::vector<Px8> in;
    // Steps of 15 give 18 pixels, from 0 to 255 inclusive; alpha v / 2 varies, so any change to
    // alpha would show.
    for (int v = 0; v < 256; v += 15)
        in.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), 128,
                      static_cast<std::uint8_t>(v / 2)});
    const std::uint64_t n = in.size();

    auto same = makeRGBA<std::uint8_t>(n, 1, in);
    ASSERT_TRUE(same->applyCurves({identity, identity, identity, identity}));
    EXPECT_EQ(pixels<std::uint8_t>(*same), in);

    auto inv = makeRGBA<std::uint8_t>(n, 1, in);
    // Only the master is inverted, yet R, G and B all invert: blue 128 becomes 127, and alpha is
    // kept.
    ASSERT_TRUE(inv->applyCurves({{{0, 255}, {255, 0}}, identity, identity, identity}));
    const auto io = pixels<std::uint8_t>(*inv);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(io[i], (Px8{static_cast<std::uint8_t>(255 - in[i][0]),
                              static_cast<std::uint8_t>(255 - in[i][1]), 127, in[i][3]}));

    // A lifted master with identity colour curves lifts all three channels alike.
    auto lift = makeRGBA<std::uint8_t>(1, 1, {{128, 128, 128, 1}});
    ASSERT_TRUE(
        lift->applyCurves({{{0, 0}, {128, 160}, {255, 255}}, identity, identity, identity}));
    EXPECT_EQ(pixels<std::uint8_t>(*lift)[0], (Px8{160, 160, 160, 1}));

    // A colour curve adds its offset from the identity to the master: red +40 at 128.
    auto red = makeRGBA<std::uint8_t>(1, 1, {{128, 128, 128, 1}});
    ASSERT_TRUE(red->applyCurves(
        {{{0, 0}, {128, 160}, {255, 255}}, {{0, 0}, {128, 168}, {255, 255}}, identity, identity}));
    EXPECT_EQ(pixels<std::uint8_t>(*red)[0], (Px8{200, 160, 160, 1}));

    // The float 128/255 lands on the master's point at 160/255, while 0 and 1 stay at the ends.
    auto f = makeRGBA<float>(1, 1, {{128 / 255.0f, 0, 1, 1}});
    ASSERT_TRUE(f->applyCurves({{{0, 0}, {128, 160}, {255, 255}}, identity, identity, identity}));
    const auto fo = pixels<float>(*f)[0];
    EXPECT_NEAR(fo[0], 160 / 255.0f, 1e-6f);
    EXPECT_EQ(fo[1], 0.0f);
    EXPECT_NEAR(fo[2], 1.0f, 1e-6f);

    // A single channel takes the master curve alone (the colour curves may be left out).
    auto g = make<float>(kGrayFloat, 1, 1, {0.2f});
    // A one-curve list is accepted for a grey bitmap: 0.2 on the inverted master gives 0.8.
    ASSERT_TRUE(g->applyCurves({{{0, 255}, {255, 0}}}));
    EXPECT_NEAR(samples<float>(*g)[0], 0.8f, 1e-6f);
}
