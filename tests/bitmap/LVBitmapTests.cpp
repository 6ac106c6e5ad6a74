// Tests of the bitmap core: orientation table, reading with orientation and fitting,
// representations, drawing, compositing context, layout conversion and saving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "BitmapFixtures.hpp"
#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/ErrorCodes.hpp"

namespace {

namespace BI = lvp::BitmapInfo;

// One row of expected orientation results. Degrees and quarterTurns give the rotation, and
// swapsSides tells whether the upright size exchanges width and height.
struct OrientationRow {
    int orientation;
    bool flipH, flipV;
    double degrees;
    int quarterTurns;
    bool swapsSides;
};

TEST(LVBitmapOrientation, TableOfAllOrientations) {
    // Orientations 0 and 9 fall outside 1 to 8 and are expected to act like 1; quarter turns are
    // degrees / 90, e.g. 270 gives 3.
    const OrientationRow rows[] = {
        {1, false, false, 0, 0, false},   {2, true, false, 0, 0, false},
        {3, false, false, 180, 2, false}, {4, false, true, 0, 0, false},
        {5, false, true, 270, 3, true},   {6, false, false, 270, 3, true},
        {7, false, true, 90, 1, true},    {8, false, false, 90, 1, true},
        {0, false, false, 0, 0, false},   {9, false, false, 0, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.orientation);
        EXPECT_EQ(LVBitmap::flipsHorizontallyFromOrientation(r.orientation), r.flipH);
        EXPECT_EQ(LVBitmap::flipsVerticallyFromOrientation(r.orientation), r.flipV);
        EXPECT_EQ(LVBitmap::rotationAngleInDegreesFromOrientation(r.orientation), r.degrees);
        // Radians must equal degrees × π / 180, e.g. 90 gives π/2.
        EXPECT_DOUBLE_EQ(LVBitmap::rotationAngleInRadiansFromOrientation(r.orientation),
                         r.degrees * std::numbers::pi / 180);
        EXPECT_EQ(LVBitmap::bitmapRotationFromOrientation(r.orientation), r.quarterTurns);
        lvp::Size s = LVBitmap::rotatedSize({40, 30}, r.orientation);
        EXPECT_EQ(s, (r.swapsSides ? lvp::Size{30, 40} : lvp::Size{40, 30}));
    }
}

// Reads into the 8-bit editing layout in sRGB, applying the orientation's rotation and flips; an
// empty fit reads at full size.
std::unique_ptr<LVBitmap> readOriented(const LVImage& image, int orientation, lvp::Size fit = {}) {
    return LVBitmap::fromImage(image, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 8, 32,
                               fit, LVBitmap::rotationAngleInRadiansFromOrientation(orientation),
                               LVBitmap::flipsHorizontallyFromOrientation(orientation),
                               LVBitmap::flipsVerticallyFromOrientation(orientation));
}

// Reads the 4 bytes of pixel x in row y as one 32-bit value in host order, for comparison with the
// fixture's expected value.
std::uint32_t pixel(const LVBitmap& b, std::uint64_t x, std::uint64_t y) {
    std::uint32_t v;
    std::memcpy(&v, b.imageBuffer().row(y) + 4 * x, 4);
    return v;
}

// The large source is made once: 4000 × 3000, as a 12 MP camera frame.
class LargeSource : public ::testing::Test {
  protected:
    // Runs once for the suite, so the tests share one 12-megapixel image; TearDownTestSuite
    // releases it.
    static void SetUpTestSuite() {
        image_ = LVImage::fromDecodedImage(fixtures::positionsRGB(4000, 3000));
    }
    static void TearDownTestSuite() { image_.reset(); }
    static std::shared_ptr<LVImage> image_;
};
// The static member needs this definition outside the class.
std::shared_ptr<LVImage> LargeSource::image_;

TEST_F(LargeSource, Orientation6ReadsUprightPixelForPixel) {
    ASSERT_TRUE(image_);
    auto b = readOriented(*image_, 6);
    ASSERT_TRUE(b);
    // Orientation 6 swaps the sides: 4000 × 3000 stored becomes 3000 wide and 4000 high.
    ASSERT_EQ(b->width(), 3000u);
    ASSERT_EQ(b->height(), 4000u);
    // With no fit box the read is not scaled.
    EXPECT_EQ(b->scaleX(), 1.0);
    EXPECT_EQ(b->scaleY(), 1.0);
    EXPECT_EQ(b->bitmapInfo(), LVBitmap::kEditingBitmapInfo8);
    EXPECT_EQ(b->originalColorSpace(), lvp::ColorSpace::sRGB());
    // The top row is the source's left column read from bottom to top; and so on for every row.
    for (std::uint64_t y = 0; y < 4000; ++y)
        for (std::uint64_t x = 0; x < 3000; ++x)
            ASSERT_EQ(pixel(*b, x, y), fixtures::expectedRGBA(y, 2999 - x)) << x << "," << y;
}

TEST_F(LargeSource, FittingNeverEnlarges) {
    struct Case {
        int orientation;
        lvp::Size fit;
        std::uint64_t w, h;
        double scale;
    } cases[] = {
        {1, {1000, 1000}, 1000, 750, 0.25},
        {1, {8000, 8000}, 4000, 3000, 1.0},
        {6, {1000, 1000}, 750, 1000, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fit.width);
        auto b = readOriented(*image_, c.orientation, c.fit);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->width(), c.w);
        EXPECT_EQ(b->height(), c.h);
        EXPECT_DOUBLE_EQ(b->scaleX(), c.scale);
        EXPECT_DOUBLE_EQ(b->scaleY(), c.scale);
    }
}

// Each EXIF orientation shows the stored pixel (x, y) of a w × h image at this displayed place.
TEST(LVBitmapReading, EveryOrientationUprightsTheImage) {
    // A non-square image, so a wrong side swap or mirror shows.
    const std::uint64_t w = 7, h = 4;
    auto image = LVImage::fromDecodedImage(fixtures::positionsRGB(w, h));
    ASSERT_TRUE(image);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        auto b = readOriented(*image, o);
        ASSERT_TRUE(b);
        const bool swap = o >= 5;
        ASSERT_EQ(b->width(), swap ? h : w);
        ASSERT_EQ(b->height(), swap ? w : h);
        for (std::uint64_t y = 0; y < h; ++y) {
            for (std::uint64_t x = 0; x < w; ++x) {
                // X and Y are where stored (x, y) is expected on the upright bitmap. For
                // orientation 6, stored (0, 0) lands at (3, 0), the top right; orientation 1
                // leaves them as they are.
                std::uint64_t X = x, Y = y;
                switch (o) {
                    case 2:
                        X = w - 1 - x;
                        break;
                    case 3:
                        X = w - 1 - x, Y = h - 1 - y;
                        break;
                    case 4:
                        Y = h - 1 - y;
                        break;
                    case 5:
                        X = y, Y = x;
                        break;
                    case 6:
                        X = h - 1 - y, Y = x;
                        break;
                    case 7:
                        X = h - 1 - y, Y = w - 1 - x;
                        break;
                    case 8:
                        X = y, Y = w - 1 - x;
                        break;
                }
                ASSERT_EQ(pixel(*b, X, Y), fixtures::expectedRGBA(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(LVBitmapReading, FailsWithoutAPixelToDrawOrWithARefusedLayout) {
    auto image = LVImage::fromDecodedImage(fixtures::positionsRGB(40, 30));
    ASSERT_TRUE(image);
    // A box too small for one pixel on a side.
    EXPECT_FALSE(readOriented(*image, 1, {0.4, 100}));
    // Alpha first is not drawable: the read fails and leaves no bitmap.
    EXPECT_FALSE(LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(), BI::kAlphaFirst, 8, 32));
    // 16-bit RGBA is a valid target.
    auto wide = LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(), BI::kAlphaLast, 16, 64);
    ASSERT_TRUE(wide);
    // An image without pixel data reads nothing.
    lvp::Dictionary archive = image->archive();
    archive.erase(LVImageArchiveKey::kBufferData);
    auto empty = LVImage::fromArchive(archive);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(readOriented(*empty, 1));
}

// A 300 × 200 bitmap in the 8-bit editing layout when bpc is 8, and in the float layout for any
// other value.
std::unique_ptr<LVBitmap> rgbaBitmap(std::uint32_t bpc) {
    auto image = LVImage::fromDecodedImage(fixtures::positionsRGB(300, 200));
    if (bpc == 8)
        return LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8,
                                   8, 32);
    return LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfoFloat,
                               32, 128);
}

TEST(LVBitmapRepresentations, PlanesRoundTripAndAreReused) {
    for (std::uint32_t bpc : {8u, 32u}) {
        SCOPED_TRACE(bpc);
        auto b = rgbaBitmap(bpc);
        ASSERT_TRUE(b);
        lvp::PixelBuffer before = b->imageBuffer().clone();
        // Splits the pixels into separate planes; plane 2's address is kept to check later that
        // planes are reused.
        ASSERT_TRUE(b->useImageChannels());
        EXPECT_EQ(b->editMode(), LVBitmap::kEditModeChannels);
        EXPECT_EQ(b->size(), (lvp::Size{300, 200}));
        const void* plane2 = b->imageChannels()[2].data();
        ASSERT_TRUE(b->useImageBuffer());
        EXPECT_EQ(b->editMode(), LVBitmap::kEditModeBuffer);
        for (std::uint64_t y = 0; y < 200; ++y)
            ASSERT_EQ(std::memcmp(before.row(y), b->imageBuffer().row(y), 300 * bpc / 2), 0);
        ASSERT_TRUE(b->useImageChannels());
        EXPECT_EQ(b->imageChannels()[2].data(), plane2);  // no new allocation
    }
}

TEST(LVBitmapRepresentations, SixteenBitRefusesToSplitAndStaysIntact) {
    auto image = LVImage::fromDecodedImage(fixtures::positionsRGB(30, 20));
    auto b = LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(), BI::kAlphaLast, 16, 64);
    ASSERT_TRUE(b);
    lvp::PixelBuffer before = b->imageBuffer().clone();
    // 16-bit refuses to split and reports false, yet the bytes and the buffer mode stay as before.
    EXPECT_FALSE(b->useImageChannels());
    // The buffer stays current, so nothing reads stale planes afterwards.
    EXPECT_EQ(b->editMode(), LVBitmap::kEditModeBuffer);
    EXPECT_TRUE(b->useImageBuffer());
    EXPECT_EQ(std::memcmp(before.data(), b->imageBuffer().data(), before.byteCount()), 0);
}

TEST(LVBitmapRepresentations, SingleChannelSwapsTheBufferWithPlaneZero) {
    lvp::DecodedImage gray;
    gray.buffer = lvp::PixelBuffer::allocate(5, 5, 8, true);
    // 51 / 255 = 0.2, the value read back below.
    gray.buffer.row(2)[3] = 51;
    gray.format = {8, 8, lvp::ColorSpace::genericGray(), BI::kAlphaNone, 0, {}, {}};
    auto b = LVBitmap::fromDecodedImage(std::move(gray));
    ASSERT_TRUE(b);
    const void* data = b->imageBuffer().data();
    ASSERT_TRUE(b->useImageChannels());
    // With a single channel, plane 0 takes over the buffer's memory rather than copying it, and
    // the buffer gets it back afterwards.
    EXPECT_EQ(b->imageChannels()[0].data(), data);
    // A fractional point selects the pixel it falls in, here (3, 2). The components are grey 0.2
    // plus alpha 1.0, because a layout without alpha reads as opaque.
    auto c = b->colorAtPoint({3.7, 2.2});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->components, (std::vector<double>{0.2, 1.0}));
    ASSERT_TRUE(b->useImageBuffer());
    EXPECT_EQ(b->imageBuffer().data(), data);
}

TEST(LVBitmapProperties, ColorAtPointInBothModesAndOutside) {
    for (std::uint32_t bpc : {8u, 32u}) {
        SCOPED_TRACE(bpc);
        auto b = rgbaBitmap(bpc);
        for (bool planes : {false, true}) {
            if (planes) {
                ASSERT_TRUE(b->useImageChannels());
            }
            // Column 255.9 falls in pixel 255, whose expected red is 1.0 and green 7/255 in both
            // modes and both depths.
            auto c = b->colorAtPoint({255.9, 7});
            ASSERT_TRUE(c);
            EXPECT_EQ(c->colorSpace, lvp::ColorSpace::sRGB());
            ASSERT_EQ(c->components.size(), 4u);
            EXPECT_NEAR(c->components[0], 1.0, 1e-6);
            EXPECT_NEAR(c->components[1], 7 / 255.0, 1e-6);
            EXPECT_NEAR(c->components[3], 1.0, 1e-6);
            // Column 300 is one past the last of 300 columns, and −1 lies before the first, so
            // neither gives a colour.
            EXPECT_FALSE(b->colorAtPoint({300, 0}));
            EXPECT_FALSE(b->colorAtPoint({-1, 0}));
        }
    }
}

TEST(LVBitmapProperties, ProfileGamma) {
    auto b = rgbaBitmap(8);
    EXPECT_NEAR(b->profileGamma(), 2.2, 0.1);  // sRGB's curve
    lvp::DecodedImage device;
    device.buffer = lvp::PixelBuffer::allocate(2, 2, 32, true);
    device.format = {8,  32, lvp::ColorSpace::device(lvp::ColorModel::RGB), BI::kAlphaLast, 0,
                     {}, {}};
    auto noProfile = LVBitmap::fromDecodedImage(std::move(device));
    ASSERT_TRUE(noProfile);
    // A device space has no profile curve, and exactly 2.2 is expected for it.
    EXPECT_EQ(noProfile->profileGamma(), 2.2);
    auto linear =
        LVBitmap::fromImage(*LVImage::fromDecodedImage(fixtures::positionsRGB(4, 4)),
                            lvp::ColorSpace::linearSRGB(), LVBitmap::kEditingBitmapInfo8, 8, 32);
    ASSERT_TRUE(linear);
    EXPECT_NEAR(linear->profileGamma(), 1.0, 0.01);
}

TEST(LVBitmapCopy, DeepCopyOfTheCurrentRepresentation) {
    auto b = rgbaBitmap(8);
    b->setScaleX(0.5);
    b->setAssignedColorSpace(lvp::ColorSpace::genericGray());
    auto c = b->copy();
    ASSERT_TRUE(c);
    // A deep copy: its own pixel memory with the same bytes, plus the scale and assigned space.
    EXPECT_NE(c->imageBuffer().data(), b->imageBuffer().data());
    EXPECT_EQ(
        std::memcmp(c->imageBuffer().data(), b->imageBuffer().data(), b->imageBuffer().byteCount()),
        0);
    EXPECT_EQ(c->scaleX(), 0.5);
    EXPECT_EQ(c->assignedColorSpace(), lvp::ColorSpace::genericGray());
    ASSERT_TRUE(b->useImageChannels());
    // Copying in planes mode gives planes with their own memory.
    auto p = b->copy();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->editMode(), LVBitmap::kEditModeChannels);
    EXPECT_NE(p->imageChannels()[3].data(), b->imageChannels()[3].data());
    ASSERT_TRUE(p->useImageBuffer());
    // After the planes copy returns to the buffer, its first row must match the buffer copy's, 300
    // × 4 bytes.
    EXPECT_EQ(std::memcmp(c->imageBuffer().data(), p->imageBuffer().data(), 300 * 4), 0);
}

TEST(LVBitmapDrawing, DrawsFromPlanesAndIntoItsOwnLayout) {
    auto b = rgbaBitmap(8);
    ASSERT_TRUE(b->useImageChannels());
    auto again = LVBitmap::fromImage(*b, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 8,
                                     32, {}, std::numbers::pi);  // half turn
    ASSERT_TRUE(again);
    EXPECT_EQ(b->editMode(), LVBitmap::kEditModeChannels);
    EXPECT_EQ(pixel(*again, 0, 0), fixtures::expectedRGBA(299, 199));
    // Null arguments return an error code rather than drawing.
    EXPECT_EQ(b->drawInBuffer(nullptr, nullptr, nullptr), lvp::ImageError::kNullPointerArgument);
}

TEST(LVBitmapContext, PremultipliedWhileOpenStraightAfter) {
    auto b = rgbaBitmap(8);
    std::uint8_t* p = b->imageBuffer().row(0);
    // One translucent pixel, to check the round trip through premultiplied alpha.
    p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 128;
    {
        auto ctx = b->beginContext(6);
        ASSERT_TRUE(ctx);
        EXPECT_EQ(BI::alphaInfo(b->bitmapInfo()), BI::kAlphaPremultipliedLast);
        // Orientation 6 turns the drawing space a quarter turn about the bitmap's centre.
        lvp::Point origin = ctx->transform().apply(lvp::Point{0, 0});
        // Orientation 6 moves the origin to (150 + 100, 100 − 150) = (250, −50).
        EXPECT_NEAR(origin.x, 300 / 2.0 + 200 / 2.0, 1e-9);
        EXPECT_NEAR(origin.y, 200 / 2.0 - 300 / 2.0, 1e-9);
        EXPECT_TRUE(b->endContext(std::move(ctx)));
    }
    EXPECT_EQ(b->bitmapInfo(), LVBitmap::kEditingBitmapInfo8);
    // Premultiplying and then undoing it can lose one level, e.g. 200 × 128 / 255 ≈ 100.4 stores
    // 100, and 100 × 255 / 128 ≈ 199.2 reads back 199.
    EXPECT_NEAR(p[0], 200, 1);
    EXPECT_NEAR(p[1], 100, 1);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(pixel(*b, 5, 5), fixtures::expectedRGBA(5, 5));  // opaque pixels exact
}

TEST(LVBitmapLayout, ConvertsDepthAndFlattensAlpha) {
    auto b = rgbaBitmap(8);
    std::uint8_t* p = b->imageBuffer().row(0);
    p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 0;
    const lvp::Color white = lvp::Color::gray(1.0);
    // Dropping alpha flattens onto white and leaves 3 bytes, so 24 bits per pixel.
    ASSERT_TRUE(b->convertToBitmapInfo(BI::kAlphaNone, 8, &white));
    EXPECT_EQ(b->bitsPerPixel(), 24u);
    EXPECT_EQ(b->imageBuffer().row(0)[0], 255);
    EXPECT_EQ(b->imageBuffer().row(0)[1], 255);  // transparent red flattened to white
    ASSERT_TRUE(b->convertToBitmapInfo(BI::kAlphaLast | BI::kByteOrder16Little, 16));
    EXPECT_EQ(b->bitsPerPixel(), 64u);
    // The alpha slot comes back as opaque 65535, and 8-bit values scale by 257, so row 1's green
    // of 1 becomes 257.
    EXPECT_EQ(b->imageBuffer().row<std::uint16_t>(1)[3], 65535);
    EXPECT_EQ(b->imageBuffer().row<std::uint16_t>(1)[1], 257);  // y = 1
    // A layout outside the space's component count is refused and nothing changes.
    EXPECT_FALSE(b->convertToBitmapInfo(BI::kAlphaOnly, 8));
    // The refused conversion leaves the 64-bit layout in place.
    EXPECT_EQ(b->bitsPerPixel(), 64u);
}

// A copy converted while copying holds the bytes of a copy converted afterwards, from planes and
// from the buffer, and leaves the original as it was.
TEST(LVBitmapLayout, CopyConvertedEqualsCopyThenConvert) {
    const lvp::Color white = lvp::Color::gray(1.0);
    const struct {
        const char* name;
        std::uint32_t bpc, toInfo, toBpc;
        bool planes;
    } cases[] = {
        {"float planes to 8-bit", 32, LVBitmap::kEditingBitmapInfo8, 8, true},
        {"float buffer to 8-bit", 32, LVBitmap::kEditingBitmapInfo8, 8, false},
        {"8-bit planes flattened", 8, BI::kAlphaNone, 8, true},
        {"8-bit planes to float", 8, LVBitmap::kEditingBitmapInfoFloat, 32, true},
    };
    for (const auto& c : cases) {
        auto b = rgbaBitmap(c.bpc);
        ASSERT_TRUE(b) << c.name;
        // One translucent pixel to flatten.
        if (c.bpc == 8)
            b->imageBuffer().row(0)[3] = 64;
        else
            b->imageBuffer().row<float>(0)[3] = 0.25f;
        if (c.planes) {
            ASSERT_TRUE(b->useImageChannels()) << c.name;
        }
        // The copy converted while copying is compared with a plain copy converted afterwards.
        auto converted = b->copyConverted(c.toInfo, c.toBpc, &white);
        auto expected = b->copy();
        ASSERT_TRUE(converted && expected) << c.name;
        ASSERT_TRUE(expected->convertToBitmapInfo(c.toInfo, c.toBpc, &white)) << c.name;
        // Converting while copying leaves the source's depth as it was.
        EXPECT_EQ(b->bitsPerComponent(), c.bpc) << c.name;
        ASSERT_TRUE(converted->useImageBuffer() && expected->useImageBuffer()) << c.name;
        EXPECT_EQ(converted->bitsPerPixel(), expected->bitsPerPixel()) << c.name;
        EXPECT_EQ(converted->bitmapInfo(), expected->bitmapInfo()) << c.name;
        // Bytes per row, e.g. 300 × 32 / 8 = 1200 for the 8-bit result.
        const std::size_t bytes = 300 * expected->bitsPerPixel() / 8;
        std::uint64_t differing = 0;
        for (std::uint64_t y = 0; y < 200; ++y)
            differing += std::memcmp(converted->imageBuffer().row(y),
                                     expected->imageBuffer().row(y), bytes) != 0;
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

TEST(LVBitmapLayout, FinalColorSpaceSameSpaceAndIdentity) {
    auto b = rgbaBitmap(32);
    ASSERT_TRUE(
        b->convertToFinalColorSpace(lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 8));
    // Same space, so only the depth changes; 8-bit pixels then match the fixture exactly.
    EXPECT_EQ(b->bitsPerPixel(), 32u);
    EXPECT_EQ(pixel(*b, 9, 4), fixtures::expectedRGBA(9, 4));
    // Converting again to the layout the bitmap already has must still succeed.
    ASSERT_TRUE(
        b->convertToFinalColorSpace(lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 8));
}

TEST(LVBitmapSaving, ErrorsNameTheFile) {
    auto b = rgbaBitmap(8);
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "lv_bitmap_save";
    std::filesystem::create_directories(dir);
    struct Case {
        std::filesystem::path path;
        const char* type;
    } cases[] = {
        {dir / "out.xyz", "public.unknown-type"},
        {dir / "missing-folder" / "out.jpg", "public.jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        LVError error;
        EXPECT_FALSE(b->saveToFile(c.path, c.type, {}, &error));
        EXPECT_EQ(error.domain, LVErrorDomain);
        EXPECT_EQ(error.code, LVErrorCode::kFileNotWritten);
        // The message names only the file, in curly quotes, not the folder.
        EXPECT_EQ(error.description,
                  "“" + c.path.filename().string() + "” could not be converted.");
        EXPECT_EQ(error.recoverySuggestion, "Make sure that the convert settings are proper.");
        // A failed save leaves no file behind.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

}  // namespace
