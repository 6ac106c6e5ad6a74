// Tests of the graphics layer: transforms, drawing any layout into RGBA, exact pixel moves,
// resampling, premultiplication, planes, layout conversion and drawing contexts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/DrawingContext.hpp"
#include "platform/graphics/ImageDrawing.hpp"
#include "platform/graphics/PixelConversion.hpp"

#include <cairo.h>

namespace {

using namespace lvp;
namespace BI = BitmapInfo;

// Builds the 8-bit RGBA layout most tests use: four 8-bit samples in a 32-bit pixel in sRGB. The
// alpha argument chooses straight, premultiplied or padding-last, and the other fields stay empty
// or default.
ImageFormat rgba8(std::uint32_t alpha = BI::kAlphaLast) {
    return {8, 32, ColorSpace::sRGB(), alpha, 0, {}, RenderingIntent::Default};
}
// 128 bits per pixel at 32 bits per component, flagged as floats in little-endian order. This is
// the float RGBA layout the tests read results from.
ImageFormat rgbaF() {
    return {32,
            128,
            ColorSpace::sRGB(),
            BI::kAlphaLast | BI::kFloatComponents | BI::kByteOrder32Little,
            0,
            {},
            RenderingIntent::Default};
}

// A w × h 8-bit RGBA buffer whose pixel (x, y) encodes its position.
PixelBuffer positions(std::uint64_t w, std::uint64_t h) {
    // R holds x and G holds y, so in images below 256 pixels a side every pixel is distinct and
    // its origin can be read back. B changes along both axes. Alpha is 255 so premultiplied and
    // straight forms hold the same bytes.
    PixelBuffer b = PixelBuffer::allocate(w, h, 32);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            std::uint8_t* p = b.row(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x * 7 + y * 13);
            p[3] = 255;
        }
    return b;
}

// Reads all four bytes of pixel (x, y) as one word through memcpy, so one comparison checks every
// channel and no unaligned pointer is dereferenced.
std::uint32_t px(const PixelBuffer& b, std::uint64_t x, std::uint64_t y) {
    std::uint32_t v;
    std::memcpy(&v, b.row(y) + 4 * x, 4);
    return v;
}

TEST(AffineTransform, OperationsApplyBeforeTheExistingTransform) {
    // Each call applies before the transform it is called on. Point (1, 1) is first shifted to
    // (11, 1) and then scaled to (22, 3).
    AffineTransform t = AffineTransform::identity().scaled(2, 3).translated(10, 0);
    Point p = t.apply(Point{1, 1});  // shift first, then scale
    EXPECT_DOUBLE_EQ(p.x, 22);
    EXPECT_DOUBLE_EQ(p.y, 3);
    AffineTransform r = AffineTransform::identity().rotated(std::numbers::pi / 2);
    Point q = r.apply(Point{1, 0});  // counter-clockwise, exact
    // EXPECT_EQ rather than NEAR: the quarter turn must yield exact 0 and 1, not the tiny residue
    // of cos(π/2) in doubles.
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 1);
    // The inverse undoes the combined scale and shift to within 1e-12.
    Point back = t.inverted().apply(t.apply(Point{5, -7}));
    EXPECT_NEAR(back.x, 5, 1e-12);
    EXPECT_NEAR(back.y, -7, 1e-12);
}

TEST(DrawImage, RefusesTargetsWithTheirCodes) {
    PixelBuffer src = positions(4, 4);
    // The target holds 128 bits per pixel, so its 64-byte rows are wide enough for every layout
    // tried. The format passed with each case, not the buffer, decides how the target is read.
    PixelBuffer dst = PixelBuffer::allocate(4, 4, 128);
    PixelView v = dst.view();
    PixelView noData = v;
    noData.data = nullptr;
    PixelView shortRows = v;
    // 15 bytes is one short of the 4 × 4 bytes a row of four 8-bit RGBA pixels needs.
    shortRows.rowBytes = 15;
    ImageFormat gray{8, 32, ColorSpace::genericGray(), BI::kAlphaLast, 0, {}, {}};
    ImageFormat bpc12 = rgba8();
    bpc12.bitsPerComponent = 12;
    bpc12.bitsPerPixel = 48;
    ImageFormat bpp24 = rgba8();
    bpp24.bitsPerPixel = 24;
    ImageFormat int32 = rgbaF();
    // Keeps 32 bits per component and 128 bits per pixel but drops the float flag, so the layout
    // describes 32-bit integers.
    int32.bitmapInfo = BI::kAlphaLast;
    // The format is held by value, so a separate flag stands for a null format pointer.
    struct Case {
        const char* name;
        const PixelView* target;
        ImageFormat format;
        bool nullFormat;
        ImageError code;
    } cases[] = {
        {"null buffer", nullptr, rgba8(), false, ImageError::kNullPointerArgument},
        {"null format", &v, rgba8(), true, ImageError::kNullPointerArgument},
        {"no data", &noData, rgba8(), false, ImageError::kInvalidParameter},
        {"short rows", &shortRows, rgba8(), false, ImageError::kInvalidRowBytes},
        {"12-bit", &v, bpc12, false, ImageError::kInvalidImageFormat},
        {"24 bpp", &v, bpp24, false, ImageError::kInvalidImageFormat},
        {"grey space", &v, gray, false, ImageError::kInvalidImageFormat},
        {"32-bit integers", &v, int32, false, ImageError::kInvalidImageFormat},
        {"alpha first", &v, rgba8(BI::kAlphaFirst), false, ImageError::kInvalidImageFormat},
        {"premultiplied first", &v, rgba8(BI::kAlphaPremultipliedFirst), false,
         ImageError::kInvalidImageFormat},
        {"alpha last", &v, rgba8(BI::kAlphaLast), false, ImageError::kNoError},
        {"premultiplied last", &v, rgba8(BI::kAlphaPremultipliedLast), false, ImageError::kNoError},
        {"skip last", &v, rgba8(BI::kAlphaNoneSkipLast), false, ImageError::kNoError},
    };
    // Only layouts with 8-bit RGB and alpha or padding in the last byte are accepted as targets.
    // Alpha-first layouts, other depths, other pixel sizes and grey are refused with the codes
    // listed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            drawImage(src.view(), rgba8(), c.target, c.nullFormat ? nullptr : &c.format, nullptr),
            c.code);
    }
}

// Quarter turns and flips are pure pixel moves: compare every pixel with where it must land.
TEST(DrawImage, QuarterTurnsAndFlipsMovePixelsExactly) {
    // A 37 × 23 image has odd sizes in both directions.
    const std::uint64_t w = 37, h = 23;  // odd sizes catch off-by-one centres
    PixelBuffer src = positions(w, h);
    struct Case {
        int quarterTurns;
        bool flip;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {0, true}, {1, true}};
    for (const Case& c : cases) {
        // The trace encodes a case as turns × 10 + flip, so 11 means one quarter turn with a flip.
        SCOPED_TRACE(c.quarterTurns * 10 + c.flip);
        const bool swap = c.quarterTurns % 2 == 1;
        // Odd turns swap the sides: 37 × 23 becomes a 23 × 37 target.
        const std::uint64_t W = swap ? h : w, H = swap ? w : h;
        // Flip horizontally, rotate counter-clockwise, then shift back onto the target.
        AffineTransform t = AffineTransform::identity()
                                .rotated(c.quarterTurns * std::numbers::pi / 2)
                                .scaled(c.flip ? -1 : 1, 1);
        // The bounding box of the moved image tells how far it left the origin. One
        // counter-clockwise quarter turn maps (37, 0) to (0, 37) and (0, 23) to (−23, 0), so the
        // box starts at x = −23. Shifting by its negated minimum, here +23, brings the image back
        // to start at 0.
        Rect box = t.apply(Rect{{0, 0}, {double(w), double(h)}});
        t = AffineTransform::concat(t, AffineTransform::translation(-box.minX(), -box.minY()));
        PixelBuffer dst = PixelBuffer::allocate(W, H, 32, true);
        PixelView v = dst.view();
        ImageFormat f = rgba8();
        ASSERT_EQ(drawImage(src.view(), rgba8(), &v, &f, &t), ImageError::kNoError);
        for (std::uint64_t y = 0; y < h; ++y) {
            for (std::uint64_t x = 0; x < w; ++x) {
                // The expected landing place is worked out independently of the transform. For one
                // turn, source (0, 0) lands at X = 0, Y = 36, the bottom-left corner of the 23 ×
                // 37 target.
                std::uint64_t fx = c.flip ? w - 1 - x : x;  // y-down pixel space, flip first
                std::uint64_t X = fx, Y = y;
                switch (c.quarterTurns) {  // counter-clockwise on screen
                    case 1:
                        X = y, Y = w - 1 - fx;
                        break;
                    case 2:
                        X = w - 1 - fx, Y = h - 1 - y;
                        break;
                    case 3:
                        X = h - 1 - y, Y = fx;
                        break;
                }
                // ASSERT stops at the first wrong pixel instead of reporting thousands.
                ASSERT_EQ(px(dst, X, Y), px(src, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(DrawImage, ScalingDownFiltersInsteadOfPickingPixels) {
    // One-pixel black and white stripes reduced 4× must come out mid-grey everywhere.
    const std::uint64_t w = 400, h = 200;
    PixelBuffer src = PixelBuffer::allocate(w, h, 32);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            // Columns alternate black and white, so every run of four columns averages 127.5.
            std::uint8_t v = (x % 2) ? 255 : 0;
            std::uint8_t* p = src.row(y) + 4 * x;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    PixelBuffer dst = PixelBuffer::allocate(100, 50, 32, true);
    PixelView v = dst.view();
    ImageFormat f = rgba8();
    // With no transform the source is stretched over the whole target, here a reduction of 4 in
    // both directions from 400 × 200 to 100 × 50.
    ASSERT_EQ(drawImage(src.view(), rgba8(), &v, &f, nullptr), ImageError::kNoError);
    for (std::uint64_t y = 0; y < 50; ++y)
        for (std::uint64_t x = 0; x < 100; ++x) {
            const std::uint8_t* p = dst.row(y) + 4 * x;
            // The edge pixels repeat beyond the borders (black on the left, white on the right),
            // so the columns the widened window reaches past an edge (three) lean towards them.
            const bool border = x < 3 || x >= 97;
            // Inside, the average of equal numbers of black and white columns must be within 3 of
            // 128. Any output that picks single source pixels would give 0 or 255 and fail.
            ASSERT_NEAR(p[0], 128, border ? 24 : 3) << x << "," << y;
            ASSERT_EQ(p[3], 255);
        }
}

TEST(DrawImage, ExtremeReductionsStayBounded) {
    // 3000 alternating columns into one pixel is a 3000:1 reduction. Its filter window spans the
    // whole row, and the result must still average to about 128.
    PixelBuffer src = PixelBuffer::allocate(3000, 2, 32);
    for (std::uint64_t x = 0; x < 3000; ++x)
        for (std::uint64_t y = 0; y < 2; ++y) {
            std::uint8_t* p = src.row(y) + 4 * x;
            p[0] = p[1] = p[2] = (x % 2) ? 255 : 0;
            p[3] = 255;
        }
    PixelBuffer dst = PixelBuffer::allocate(1, 1, 32, true);
    PixelView v = dst.view();
    ImageFormat f = rgba8();
    ASSERT_EQ(drawImage(src.view(), rgba8(), &v, &f, nullptr), ImageError::kNoError);
    EXPECT_NEAR(dst.row(0)[0], 128, 2);
    // Shrunk below half a pixel: nothing is covered, nothing drawn, nothing allocated.
    AffineTransform tiny = AffineTransform::scaling(1e-9, 1e-9);
    ASSERT_EQ(drawImage(src.view(), rgba8(), &v, &f, &tiny), ImageError::kNoError);
}

TEST(DrawImage, AlphaRepresentationsOfTheTarget) {
    // Straight (200, 100, 50, 128) drawn exactly and through resampling.
    PixelBuffer src = PixelBuffer::allocate(8, 8, 32);
    for (std::uint64_t y = 0; y < 8; ++y)
        for (std::uint64_t x = 0; x < 8; ++x) {
            std::uint8_t* p = src.row(y) + 4 * x;
            // Every source pixel is the same, so a resampled pixel must equal an exact one and
            // only the alpha form of the target changes the bytes.
            p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 128;
        }
    struct Case {
        std::uint32_t alpha;
        std::uint64_t size;  // 8: exact move, 4: resampled
        int r, g, b, a;
    } cases[] = {
        {BI::kAlphaLast, 8, 200, 100, 50, 128},
        {BI::kAlphaLast, 4, 200, 100, 50, 128},
        {BI::kAlphaPremultipliedLast, 8, 100, 50, 25, 128},
        {BI::kAlphaPremultipliedLast, 4, 100, 50, 25, 128},
        {BI::kAlphaNoneSkipLast, 8, 100, 50, 25, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha * 100 + c.size);
        PixelBuffer dst = PixelBuffer::allocate(c.size, c.size, 32, true);
        PixelView v = dst.view();
        ImageFormat f = rgba8(c.alpha);
        ASSERT_EQ(drawImage(src.view(), rgba8(), &v, &f, nullptr), ImageError::kNoError);
        // Reads pixel (1, 1), which both the 8 × 8 and the 4 × 4 targets have.
        const std::uint8_t* p = dst.row(1) + 4;
        EXPECT_NEAR(p[0], c.r, 1);
        EXPECT_NEAR(p[1], c.g, 1);
        EXPECT_NEAR(p[2], c.b, 1);
        EXPECT_NEAR(p[3], c.a, 1);
    }
}

// Every source layout the decoders produce, read into float RGBA: one known pixel each.
TEST(DrawImage, ReadsEveryDecodedLayout) {
    struct Case {
        const char* name;
        ImageFormat format;
        std::vector<std::uint8_t> pixel;  // one pixel's bytes
        float r, g, b, a;
        float tolerance;
    };
    // Returns the four bytes of a float in host order, to build a float pixel's bytes.
    auto f32 = [](float v) {
        std::vector<std::uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    // Concatenates byte vectors so a multi-sample float pixel can be written as one list.
    auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::uint8_t table[] = {10, 20, 30, 250, 128, 0};
    // The expected colours of the indexed case come from the table's second triple, the entry for
    // index 1.
    ColorSpaceRef palette = ColorSpace::indexed(ColorSpace::sRGB(), 1, table);
    const float K = 1.0f / 255;
    // Each case gives one pixel's raw bytes and the straight float RGBA expected from it. Alpha is
    // 1 wherever the layout has no alpha.
    std::vector<Case> cases = {
        {"rgb8",
         {8, 24, ColorSpace::sRGB(), BI::kAlphaNone, 0, {}, {}},
         {255, 128, 0},
         1,
         128 * K,
         0,
         1,
         1e-6f},
        {"rgbx8",
         {8, 32, ColorSpace::sRGB(), BI::kAlphaNoneSkipLast, 0, {}, {}},
         {1, 2, 3, 0},
         K,
         2 * K,
         3 * K,
         1,
         1e-6f},
        {"argb8",
         {8, 32, ColorSpace::sRGB(), BI::kAlphaFirst, 0, {}, {}},
         {51, 255, 0, 0},
         1,
         0,
         0,
         0.2f,
         1e-6f},
        {"bgra8 premultiplied",
         {8,
          32,
          ColorSpace::sRGB(),
          BI::kAlphaPremultipliedFirst | BI::kByteOrder32Little,
          0,
          {},
          {}},
         {0, 0, 100, 200},
         0.5f,
         0,
         0,
         200 * K,
         1e-6f},
        {"gray16 little",
         {16,
          16,
          ColorSpace::device(ColorModel::Monochrome),
          BI::kAlphaNone | BI::kByteOrder16Little,
          0,
          {},
          {}},
         {0xff, 0x7f},
         0x7fff / 65535.0f,
         0x7fff / 65535.0f,
         0x7fff / 65535.0f,
         1,
         1e-5f},
        {"rgba16 big",
         {16, 64, ColorSpace::sRGB(), BI::kAlphaLast, 0, {}, {}},
         {0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff},
         1,
         0,
         0,
         1,
         1e-6f},
        {"rgb float",
         {32, 96, ColorSpace::sRGB(), BI::kFloatComponents | BI::kByteOrder32Little, 0, {}, {}},
         join({f32(0.25f), f32(0.5f), f32(0.75f)}),
         0.25f,
         0.5f,
         0.75f,
         1,
         1e-6f},
        {"gray 1-bit",
         {1, 1, ColorSpace::device(ColorModel::Monochrome), BI::kAlphaNone, 0, {}, {}},
         {0x80},
         1,
         1,
         1,
         1,
         1e-6f},
        {"indexed 4-bit",
         {4, 4, palette, BI::kAlphaNone, 0, {}, {}},
         {0x10},
         250 * K,
         128 * K,
         0,
         1,
         1e-6f},
        {"inverted cmyk (white)",
         {8, 32, ColorSpace::genericCMYK(), BI::kAlphaNone, 0, {1, 0, 1, 0, 1, 0, 1, 0}, {}},
         {255, 255, 255, 255},
         1,
         1,
         1,
         1,
         0.03f},
        {"lab white",
         {8, 24, ColorSpace::genericLab(), BI::kAlphaNone, 0, {}, {}},
         {255, 128, 128},
         1,
         1,
         1,
         1,
         0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Generic colour spaces can come back null, and the check stops the test before such a
        // format is used.
        if (!c.format.colorSpace) GTEST_SKIP() << "colour space missing on this system";
        // Each layout must be accepted as a source before it is drawn.
        ASSERT_TRUE(isReadableSourceFormat(c.format));
        // Only the first row's leading bytes are filled with the case's pixel.
        PixelBuffer src = PixelBuffer::allocate(1, 1, c.format.bitsPerPixel, true);
        std::memcpy(src.data(), c.pixel.data(), c.pixel.size());
        PixelBuffer dst = PixelBuffer::allocate(1, 1, 128, true);
        PixelView v = dst.view();
        ImageFormat f = rgbaF();
        ASSERT_EQ(drawImage(src.view(), c.format, &v, &f, nullptr), ImageError::kNoError);
        const float* p = dst.row<float>(0);
        EXPECT_NEAR(p[0], c.r, c.tolerance);
        EXPECT_NEAR(p[1], c.g, c.tolerance);
        EXPECT_NEAR(p[2], c.b, c.tolerance);
        EXPECT_NEAR(p[3], c.a, c.tolerance);
    }
}

// Grey with a profile is matched into sRGB through the 8-bit path: neutral stays neutral, black
// and white stay at the ends, mid grey lands near its sRGB value (gamma 2.2 vs the sRGB curve).
TEST(DrawImage, ProfiledGreyIntoEightBitRGBA) {
    PixelBuffer src = PixelBuffer::allocate(3, 1, 8);
    // Samples of 0, 128 and 255 test the two ends and the middle of the grey curve.
    src.row(0)[0] = 0, src.row(0)[1] = 128, src.row(0)[2] = 255;
    ImageFormat gray{8, 8, ColorSpace::genericGray(), BI::kAlphaNone, 0, {}, {}};
    PixelBuffer dst = PixelBuffer::allocate(3, 1, 32, true);
    PixelView v = dst.view();
    ImageFormat f = rgba8();
    ASSERT_EQ(drawImage(src.view(), gray, &v, &f, nullptr), ImageError::kNoError);
    const std::uint8_t* p = dst.row(0);
    // Black stays within two levels of 0 and white within two of 255. The mid grey must have R = G
    // = B, and the missing alpha becomes 255.
    EXPECT_LE(p[0], 2);
    EXPECT_NEAR(p[4], 128, 6);
    EXPECT_EQ(p[4], p[5]);
    EXPECT_EQ(p[5], p[6]);
    EXPECT_GE(p[8], 253);
    EXPECT_EQ(p[11], 255);
}

TEST(DrawImage, RefusesInconsistentSources) {
    PixelBuffer src = PixelBuffer::allocate(4, 4, 32);
    PixelBuffer dst = PixelBuffer::allocate(4, 4, 32);
    PixelView v = dst.view();
    ImageFormat f = rgba8();
    ImageFormat badDecode = rgba8();
    // One decode range pair is fewer than the three colour components of an RGB layout.
    badDecode.decode = {0, 1};
    // 32 bits at 8 per component is four samples, but RGB without alpha accounts for only three.
    ImageFormat cmykIn32 = {8,  32, ColorSpace::sRGB(), BI::kAlphaNone, 0,
                            {}, {}};  // 4 samples, RGB
    EXPECT_EQ(drawImage(src.view(), badDecode, &v, &f, nullptr), ImageError::kInvalidImageFormat);
    EXPECT_EQ(drawImage(src.view(), cmykIn32, &v, &f, nullptr), ImageError::kInvalidImageFormat);
    PixelView shortRows = src.view();
    // 8 bytes cannot hold four 4-byte pixels.
    shortRows.rowBytes = 8;
    EXPECT_EQ(drawImage(shortRows, rgba8(), &v, &f, nullptr), ImageError::kInvalidRowBytes);
}

TEST(PixelConversion, PremultiplyRoundTripsAndZeroAlpha) {
    PixelBuffer b = PixelBuffer::allocate(256, 1, 32);
    // One pixel for every alpha from 0 to 255 with the same colour, so pixel a has alpha a.
    for (int a = 0; a < 256; ++a) {
        std::uint8_t* p = b.row(0) + 4 * a;
        p[0] = 255, p[1] = 128, p[2] = 7, p[3] = static_cast<std::uint8_t>(a);
    }
    PixelBuffer copy = b.clone();
    // The same view is passed as source and destination, so the conversion runs in place.
    ASSERT_EQ(premultiplyRGBA8888(b.view(), b.view()), lvp::ImageError::kNoError);
    EXPECT_EQ(b.row(0)[4 * 128], 128);  // 255 × 128 / 255
    ASSERT_EQ(unpremultiplyRGBA8888(b.view(), b.view()), lvp::ImageError::kNoError);
    EXPECT_EQ(std::memcmp(b.row(0) + 4 * 255, copy.row(0) + 4 * 255, 4), 0);  // opaque: exact
    EXPECT_EQ(b.row(0)[0], 0);                                                // alpha 0: no colour
    // Pixel 200: green 128 premultiplies to 128 × 200 / 255 = 100.4 → 100, and 100 × 255 / 200 =
    // 127.5 comes back as 127 or 128.
    EXPECT_NEAR(b.row(0)[4 * 200 + 1], 128, 1);
}

// The passes into and out of cairo's order do the premultiplication and the exchange of R and B
// in one go: the same bytes as the two steps, opaque runs (moved as words) and translucent
// pixels alike.
TEST(PixelConversion, PremultiplyToCairoOrderEqualsTheTwoSteps) {
    constexpr std::uint64_t kW = 300;
    PixelBuffer pixels = PixelBuffer::allocate(kW, 2, 32);
    for (std::uint64_t x = 0; x < kW; ++x)
        for (std::uint64_t y = 0; y < 2; ++y) {
            std::uint8_t* p = pixels.row(y) + 4 * x;
            // The byte casts wrap, so channels cover varied values across 300 columns.
            p[0] = static_cast<std::uint8_t>(x * 7), p[1] = static_cast<std::uint8_t>(x * 3 + y);
            p[2] = static_cast<std::uint8_t>(255 - x);
            // Long opaque runs, and translucent pixels scattered in the second row.
            p[3] = y == 1 && x % 37 == 5 ? static_cast<std::uint8_t>(x % 256) : 255;
        }
    // Exchanges bytes 0 and 2 of each pixel, turning RGBA into BGRA and back.
    auto swapped = [](PixelBuffer& b) {
        for (std::uint64_t y = 0; y < b.height(); ++y)
            for (std::uint64_t x = 0; x < b.width(); ++x)
                std::swap(b.row(y)[4 * x], b.row(y)[4 * x + 2]);
    };
    PixelBuffer fused = pixels.clone(), steps = pixels.clone();
    ASSERT_EQ(premultiplyRGBA8888ToBGRA(fused.view(), fused.view()), ImageError::kNoError);
    ASSERT_EQ(premultiplyRGBA8888(steps.view(), steps.view()), ImageError::kNoError);
    swapped(steps);
    // The fused pass must produce byte for byte what premultiplying and then swapping produces.
    EXPECT_EQ(std::memcmp(fused.data(), steps.data(), fused.byteCount()), 0);
    ASSERT_EQ(unpremultiplyBGRA8888ToRGBA(fused.view(), fused.view()), ImageError::kNoError);
    // Swapping first puts the two-step copy back in RGBA before un-premultiplying, matching the
    // fused pass's output order.
    swapped(steps);
    ASSERT_EQ(unpremultiplyRGBA8888(steps.view(), steps.view()), ImageError::kNoError);
    EXPECT_EQ(std::memcmp(fused.data(), steps.data(), fused.byteCount()), 0);
    // Opaque pixels come back exactly.
    EXPECT_EQ(std::memcmp(fused.row(0), pixels.row(0), 4 * kW), 0);
}

// One premultiplication: the layout converter un-premultiplies rows as the whole-buffer routines
// do, at every depth (rows go through floats, so integers may round the other way by one level).
TEST(PixelConversion, LayoutConverterUnpremultipliesLikeTheBufferRoutines) {
    struct Case {
        std::uint32_t bpc, order;
        // The whole-buffer routine that serves as reference at this depth.
        ImageError (*unpremultiply)(const PixelView&, const PixelView&);
    } cases[] = {
        {8, 0, unpremultiplyRGBA8888},
        {16, BitmapInfo::kByteOrder16Little, unpremultiplyRGBA16U},
        {32, BitmapInfo::kFloatComponents | BitmapInfo::kByteOrder32Little, unpremultiplyRGBAFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpc);
        constexpr std::uint64_t kW = 257, kH = 3;
        PixelBuffer b = PixelBuffer::allocate(kW, kH, 4 * c.bpc);
        // Every alpha step with colours at and below it (valid premultiplied values).
        for (std::uint64_t y = 0; y < kH; ++y)
            for (std::uint64_t x = 0; x < kW; ++x) {
                // a runs from 0 to 1 in 257 steps, so the 8-bit case hits every alpha level. G is
                // 0, a/2 or a by row and B is a/3, all at or below a as premultiplied values
                // require.
                const double a = double(x) / (kW - 1), v[4] = {a, a * y / 2.0, a / 3.0, a};
                for (int i = 0; i < 4; ++i) {
                    if (c.bpc == 8)
                        b.row(y)[4 * x + i] = static_cast<std::uint8_t>(std::lround(v[i] * 255));
                    else if (c.bpc == 16)
                        b.row<std::uint16_t>(y)[4 * x + i] =
                            static_cast<std::uint16_t>(std::lround(v[i] * 65535));
                    else
                        b.row<float>(y)[4 * x + i] = static_cast<float>(v[i]);
                }
            }
        ImageFormat premultiplied{
            c.bpc, 4 * c.bpc, ColorSpace::sRGB(), BitmapInfo::kAlphaPremultipliedLast | c.order, 0,
            {},    {}};
        ImageFormat straight = premultiplied;
        straight.bitmapInfo = BitmapInfo::kAlphaLast | c.order;
        PixelBuffer rows = PixelBuffer::allocate(kW, kH, 4 * c.bpc);
        // Converts into a separate buffer from premultiplied to straight, leaving b as input for
        // the reference routine.
        ASSERT_EQ(LayoutConverter::convert(b.view(), premultiplied, rows.view(), straight),
                  lvp::ImageError::kNoError);
        ASSERT_EQ(c.unpremultiply(b.view(), b.view()), ImageError::kNoError);
        for (std::uint64_t y = 0; y < kH; ++y)
            for (std::uint64_t i = 0; i < 4 * kW; ++i) {
                const double got = c.bpc == 8    ? rows.row(y)[i]
                                   : c.bpc == 16 ? rows.row<std::uint16_t>(y)[i]
                                                 : rows.row<float>(y)[i];
                const double want = c.bpc == 8    ? b.row(y)[i]
                                    : c.bpc == 16 ? b.row<std::uint16_t>(y)[i]
                                                  : b.row<float>(y)[i];
                // Float results must match exactly; 8- and 16-bit results may differ by one level.
                ASSERT_NEAR(got, want, c.bpc == 32 ? 0.0 : 1.0) << "row " << y << " sample " << i;
            }
    }
}

TEST(PixelConversion, PlanesRoundTrip) {
    PixelBuffer src = positions(33, 7);
    std::array<PixelBuffer, 4> planes;
    std::array<PixelView, 4> views;
    for (int i = 0; i < 4; ++i) {
        planes[i] = PixelBuffer::allocate(33, 7, 8);
        views[i] = planes[i].view();
    }
    // Four components of one byte each go into four separate 8-bit planes.
    ASSERT_EQ(splitPlanes(src.view(), 4, 1, views), lvp::ImageError::kNoError);
    // Plane 1 is G, which positions() set to y, so row 5 holds 5.
    EXPECT_EQ(planes[1].row(5)[3], 5);  // G holds y
    PixelBuffer back = PixelBuffer::allocate(33, 7, 32, true);
    ASSERT_EQ(mergePlanes(views, 4, 1, back.view()), lvp::ImageError::kNoError);
    for (std::uint64_t y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(back.row(y), src.row(y), 33 * 4), 0);
    // One plane without data makes the whole split fail with a null-pointer code.
    views[2].data = nullptr;
    EXPECT_EQ(splitPlanes(src.view(), 4, 1, views), ImageError::kNullPointerArgument);
}

TEST(LayoutConverter, FlattensWidensAndRefusesGrowingInPlace) {
    PixelBuffer b = PixelBuffer::allocate(2, 1, 32);
    // Pixel 0 is red at alpha 128 and pixel 1 is opaque blue.
    std::uint8_t init[8] = {255, 0, 0, 128, 0, 0, 255, 255};
    std::memcpy(b.data(), init, 8);
    ImageFormat rgb = {8, 24, ColorSpace::sRGB(), BI::kAlphaNone, 0, {}, {}};
    const double white[3] = {1, 1, 1};
    // In place, 32 → 24 bits per pixel: half-transparent red over white.
    ASSERT_EQ(LayoutConverter::convert(b.view(), rgba8(), b.view(), rgb, white),
              lvp::ImageError::kNoError);
    // Over white, red stays 255 × 128/255 + 255 × 127/255 = 255, and green becomes 255 × 127/255 =
    // 127. Byte 5 is the blue of the second 3-byte pixel.
    EXPECT_EQ(b.row(0)[0], 255);
    EXPECT_NEAR(b.row(0)[1], 127, 1);
    EXPECT_EQ(b.row(0)[5], 255);  // the opaque blue pixel keeps its colour
    ImageFormat rgba16 = {16, 64, ColorSpace::sRGB(), BI::kAlphaLast | BI::kByteOrder16Little, 0,
                          {}, {}};
    // Going from 24 to 64 bits per pixel would make output rows longer than input rows, so it
    // cannot run in place.
    EXPECT_EQ(LayoutConverter::convert(b.view(), rgb, b.view(), rgba16, nullptr),
              ImageError::kOutOfPlaceOperationRequired);
    PixelBuffer wide = PixelBuffer::allocate(2, 1, 64);
    ASSERT_EQ(LayoutConverter::convert(b.view(), rgb, wide.view(), rgba16, nullptr),
              lvp::ImageError::kNoError);
    // 8-bit 255 widens to 65535, and the missing alpha becomes opaque 65535 in sample 3.
    EXPECT_EQ(wide.row<std::uint16_t>(0)[0], 65535);
    EXPECT_EQ(wide.row<std::uint16_t>(0)[3], 65535);
    ImageFormat gray = {8, 8, ColorSpace::genericGray(), BI::kAlphaNone, 0, {}, {}};
    // validate() refuses a grey target for an RGBA source.
    EXPECT_EQ(LayoutConverter::validate(rgba8(), gray), ImageError::kInvalidImageFormat);
}

TEST(LayoutConverter, ByteImagesGiveTheSameBytesWholeRowByRowAndFromPlanes) {
    // Large 8-bit images take a table-driven path, from interleaved pixels or from planes; single
    // rows take the general one.
    const std::uint64_t w = 1024, h = 1024;
    // A background that is not neutral, so mistakes in channel order show when alpha is flattened.
    const double grey[3] = {0.25, 0.5, 1.0};
    struct Case {
        ImageFormat target;
        const double* background;
    };
    const Case cases[] = {
        {{8, 24, ColorSpace::sRGB(), BI::kAlphaNone, 0, {}, {}}, grey},
        {{8, 32, ColorSpace::sRGB(), BI::kAlphaNoneSkipLast, 0, {}, {}}, nullptr},
        {{8, 32, ColorSpace::sRGB(), BI::kAlphaLast, 0, {}, {}}, nullptr},
    };
    for (const Case& c : cases) {
        PixelBuffer whole = PixelBuffer::allocate(w, h, 32);
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w * 4; ++x)
                whole.row(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) % 256);
        // Three copies are converted by three routes: whole buffer, one row at a time, and from
        // planes.
        PixelBuffer rows = whole.clone();
        std::array<PixelBuffer, 4> planes;
        std::array<PixelView, 4> views;
        for (int k = 0; k < 4; ++k) {
            planes[k] = PixelBuffer::allocate(w, h, 8);
            views[k] = planes[k].view();
        }
        ASSERT_EQ(splitPlanes(whole.view(), 4, 1, views), lvp::ImageError::kNoError);
        PixelBuffer packed = PixelBuffer::allocate(w, h, c.target.bitsPerPixel);
        ASSERT_EQ(
            LayoutConverter::convertPlanes(views, rgba8(), packed.view(), c.target, c.background),
            lvp::ImageError::kNoError);
        // Converts the whole buffer in place. The shorter 24-bit output rows are written over the
        // longer source rows.
        ASSERT_EQ(
            LayoutConverter::convert(whole.view(), rgba8(), whole.view(), c.target, c.background),
            lvp::ImageError::kNoError);
        for (std::uint64_t y = 0; y < h; ++y) {
            // A view of height one over row y of the copy, converted in place by itself.
            PixelView row{rows.row(y), 1, w, rows.rowBytes()};
            ASSERT_EQ(LayoutConverter::convert(row, rgba8(), row, c.target, c.background),
                      lvp::ImageError::kNoError);
        }
        for (std::uint64_t y = 0; y < h; ++y) {
            // Compares only the converted bytes: for 24-bit targets that is 3 × 1024 bytes of each
            // 4 × 1024-byte row.
            ASSERT_EQ(std::memcmp(whole.row(y), rows.row(y), w * c.target.bitsPerPixel / 8), 0)
                << "bits per pixel " << c.target.bitsPerPixel << ", row " << y;
            ASSERT_EQ(std::memcmp(whole.row(y), packed.row(y), w * c.target.bitsPerPixel / 8), 0)
                << "from planes, bits per pixel " << c.target.bitsPerPixel << ", row " << y;
        }
    }
    // Small and float images go row by row through the general path: the bytes of merging the
    // planes first.
    const struct {
        const char* name;
        ImageFormat source, target;
    } rowCases[] = {
        {"small 8-bit", rgba8(), cases[0].target},
        {"float to 8-bit", rgbaF(), cases[2].target},
        {"float flattened", rgbaF(), cases[0].target},
    };
    for (const auto& c : rowCases) {
        // Bytes per component, 1 for 8-bit and 4 for float sources, which is also each plane's
        // sample size.
        const std::uint32_t bytes = c.source.bitsPerComponent / 8;
        PixelBuffer merged = PixelBuffer::allocate(97, 31, c.source.bitsPerPixel);
        std::array<PixelBuffer, 4> planes;
        std::array<PixelView, 4> views;
        for (int k = 0; k < 4; ++k) {
            planes[k] = PixelBuffer::allocate(97, 31, 8 * bytes);
            views[k] = planes[k].view();
        }
        for (std::uint64_t y = 0; y < 31; ++y)
            for (std::uint64_t x = 0; x < 97; ++x)
                for (int k = 0; k < 4; ++k) {
                    const double v = double((x * 7 + y * 13 + k * 61 + x * y) % 256) / 255;
                    if (bytes == 1)
                        merged.row(y)[x * 4 + k] = static_cast<std::uint8_t>(v * 255);
                    else
                        merged.row<float>(y)[x * 4 + k] = static_cast<float>(v * 1.1 - 0.05);
                }
        ASSERT_EQ(splitPlanes(merged.view(), 4, static_cast<int>(bytes), views),
                  lvp::ImageError::kNoError);
        PixelBuffer expected = PixelBuffer::allocate(97, 31, c.target.bitsPerPixel);
        PixelBuffer packed = PixelBuffer::allocate(97, 31, c.target.bitsPerPixel);
        // The interleaved buffer converted directly is the reference for the plane route.
        ASSERT_EQ(
            LayoutConverter::convert(merged.view(), c.source, expected.view(), c.target, grey),
            lvp::ImageError::kNoError)
            << c.name;
        ASSERT_EQ(LayoutConverter::convertPlanes(views, c.source, packed.view(), c.target, grey),
                  lvp::ImageError::kNoError)
            << c.name;
        for (std::uint64_t y = 0; y < 31; ++y)
            ASSERT_EQ(std::memcmp(expected.row(y), packed.row(y), 97 * c.target.bitsPerPixel / 8),
                      0)
                << c.name << ", row " << y;
    }
}

TEST(DrawingContext, YUpSpaceAndComponentOrder) {
    // Fill the bottom-left 2 × 1 pixels red: they are in the last row of the buffer.
    PixelBuffer b = PixelBuffer::allocate(4, 3, 32, true);
    // Premultiplied alpha last is the 8-bit layout the drawing context is asked to draw into.
    ImageFormat f = rgba8(BI::kAlphaPremultipliedLast);
    {
        auto ctx = DrawingContext::create(b.view(), f);
        ASSERT_TRUE(ctx);
        auto* cr = static_cast<cairo_t*>(ctx->cairo());
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        // The rectangle from y = 0 to 1 in the context's y-up space is the bottom row, which is
        // row 2 of the buffer.
        cairo_rectangle(cr, 0, 0, 2, 1);
        cairo_fill(cr);
    }
    const std::uint8_t* p = b.row(2);
    // Red lands in byte 0, so the bytes come back in R, G, B, A order.
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    // A pixel in the top row and the third pixel of the bottom row stay transparent, outside the
    // rectangle.
    EXPECT_EQ(b.row(0)[3], 0);
    EXPECT_EQ(b.row(2)[4 * 2 + 3], 0);
}

TEST(DrawingContext, FloatPixelsGetTheLayerCompositedOver) {
    PixelBuffer b = PixelBuffer::allocate(2, 1, 128);
    // Premultiplied float pixels. The second holds 0.123456, which has no exact 8-bit level.
    float init[8] = {0.2f, 0.4f, 0.6f, 1.0f, 0.123456f, 0.5f, 0.5f, 1.0f};
    std::memcpy(b.data(), init, sizeof init);
    ImageFormat f = rgbaF();
    f.bitmapInfo = BI::kAlphaPremultipliedLast | BI::kFloatComponents | BI::kByteOrder32Little;
    {
        auto ctx = DrawingContext::create(b.view(), f);
        ASSERT_TRUE(ctx);
        auto* cr = static_cast<cairo_t*>(ctx->cairo());
        cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
        cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_fill(cr);
    }
    const float* p = b.row<float>(0);
    // Blue at half alpha over (0.2, 0.4, 0.6, 1): red becomes 0.2 × 0.5 = 0.1 and blue 0.5 + 0.6 ×
    // 0.5 = 0.8.
    EXPECT_NEAR(p[0], 0.1f, 0.01f);
    EXPECT_NEAR(p[2], 0.8f, 0.01f);
    // EXPECT_EQ, not NEAR: a pixel outside the filled rectangle must keep its exact float value.
    EXPECT_EQ(p[4], 0.123456f);  // untouched pixels keep full precision
}

}  // namespace
