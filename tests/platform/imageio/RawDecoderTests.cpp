// Camera RAW through LibRaw on a DNG written here with libtiff: a flat grey Bayer mosaic with a red
// embedded preview, so a full decode and a preview-based thumbnail are told apart by colour.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "ImageTestSupport.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

using namespace lvtest;
using lvp::DecodedImage;
using lvp::ImageSource;
namespace prop = lvp::prop;

constexpr int kRawW = 256, kRawH = 192, kPreviewW = 128, kPreviewH = 96;

void writeDng(const fs::path& path, int orientation) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tif);
    // IFD0: the preview, as cameras store it.
    std::uint64_t subIfd = 0;
    const std::uint8_t version[4] = {1, 4, 0, 0}, backward[4] = {1, 1, 0, 0};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kPreviewW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kPreviewH);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_MAKE, "Lumivorant");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Body");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backward);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Lumivorant Test Body");
    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    const float neutral[3] = {1, 1, 1};
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &subIfd);
    std::vector<std::uint8_t> red(kPreviewW * 3);
    for (int x = 0; x < kPreviewW; ++x) red[x * 3] = 230, red[x * 3 + 1] = 10, red[x * 3 + 2] = 10;
    for (int y = 0; y < kPreviewH; ++y) TIFFWriteScanline(tif, red.data(), y, 0);
    ASSERT_TRUE(TIFFWriteDirectory(tif));
    // The raw mosaic: an even grey.
    const std::uint16_t dim[2] = {2, 2};
    const std::uint8_t pattern[4] = {0, 1, 1, 2};
    const std::uint32_t white = 65535;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kRawW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kRawH);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    std::vector<std::uint16_t> row(kRawW, 12000);
    for (int y = 0; y < kRawH; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
    ASSERT_TRUE(TIFFWriteDirectory(tif));
    TIFFClose(tif);
}

TEST(RawDecoding, DngFullDecodePreviewThumbnailAndOrientation) {
    const fs::path file = scratchDir() / "IMG_0001.DNG";
    writeDng(file, 6);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(lvp::typeForFile(file), lvp::UTType::kDNG);

    LVError error;
    auto source = ImageSource::createWithPath(file, &error);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->status(), ImageSource::Status::Complete) << source->statusMessage();
    EXPECT_TRUE(lvp::isRawImageType(source->type()));
    auto p = source->properties(0, &error);
    ASSERT_TRUE(p) << error.failureReason;
    EXPECT_EQ(p->find(prop::kPixelWidth)->integerOr(0), kRawW);
    EXPECT_EQ(p->find(prop::kPixelHeight)->integerOr(0), kRawH);
    EXPECT_EQ(p->find(prop::kDepth)->integerOr(0), 16);
    EXPECT_EQ(p->find(prop::kOrientation)->integerOr(0), 6);
    const lvp::Value* tiff = p->find(prop::kTIFFDictionary);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(tiff->find(prop::tiff::kMake)->stringOr(""), "Lumivorant");

    // Full decode: 16-bit RGB, a neutral grey in stored orientation.
    DecodedImage image;
    ASSERT_TRUE(source->createImage(0, image, &error)) << error.failureReason;
    EXPECT_EQ(image.format.bitsPerComponent, 16u);
    EXPECT_EQ(image.format.bitsPerPixel, 48u);
    EXPECT_EQ(image.buffer.width(), std::uint64_t(kRawW));
    const auto grey = sampleAt(image, kRawW / 2, kRawH / 2);
    EXPECT_GT(grey[1], 0.1);
    EXPECT_NEAR(grey[0], grey[1], 0.1);
    EXPECT_NEAR(grey[2], grey[1], 0.1);

    // A small thumbnail comes from the red preview, turned upright (orientation 6 swaps sides).
    DecodedImage thumb;
    ASSERT_TRUE(source->createThumbnail(0, 64, thumb, &error)) << error.failureReason;
    EXPECT_EQ(thumb.buffer.width(), 48u);
    EXPECT_EQ(thumb.buffer.height(), 64u);
    const auto red = sampleAt(thumb, 20, 30);
    EXPECT_GT(red[0], 0.8);
    EXPECT_LT(red[1], 0.15);

    // Larger than the preview: decoded from the mosaic, so grey.
    ASSERT_TRUE(source->createThumbnail(0, 200, thumb, &error)) << error.failureReason;
    EXPECT_EQ(thumb.buffer.height(), 200u);
    const auto g = sampleAt(thumb, 50, 100);
    EXPECT_NEAR(g[0], g[1], 0.1);
}

// A conversion's reduced read bins the mosaic at half size when both sides stay at least the
// minimum; never the embedded preview.
TEST(RawDecoding, DngReducedReadIsHalfSizeWhenItCoversTheMinimum) {
    const fs::path file = scratchDir() / "IMG_0002.DNG";
    writeDng(file, 1);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const struct {
        std::uint64_t minWidth, minHeight, width, height;
    } cases[] = {
        {kPreviewW, kPreviewH, kRawW / 2, kRawH / 2},
        {10, 10, kRawW / 2, kRawH / 2},
        {kRawW / 2 + 1, 1, kRawW, kRawH},
        {1, kRawH / 2 + 1, kRawW, kRawH},
    };
    for (const auto& c : cases) {
        auto source = ImageSource::createWithPath(file);
        ASSERT_TRUE(source);
        ImageSource::DecodeOptions options;
        options.minimumWidth = c.minWidth;
        options.minimumHeight = c.minHeight;
        DecodedImage image;
        LVError error;
        ASSERT_TRUE(source->createImage(0, options, image, &error)) << error.failureReason;
        EXPECT_EQ(image.buffer.width(), c.width) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(image.buffer.height(), c.height) << c.minWidth << "x" << c.minHeight;
        const auto grey = sampleAt(image, image.buffer.width() / 2, image.buffer.height() / 2);
        EXPECT_NEAR(grey[0], grey[1], 0.1) << "the red preview was used";
        EXPECT_NEAR(grey[2], grey[1], 0.1);
    }
}

}  // namespace
