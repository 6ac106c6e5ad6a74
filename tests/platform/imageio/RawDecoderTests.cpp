// Camera RAW through LibRaw on a DNG written here: a flat grey Bayer mosaic with a red embedded
// preview, so a full decode and a preview-based thumbnail are told apart by colour.
#include <gtest/gtest.h>

#include "../../support/DngWriter.hpp"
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
    lv::test::DngContent content;
    content.rawWidth = kRawW;
    content.rawHeight = kRawH;
    content.previewWidth = kPreviewW;
    content.previewHeight = kPreviewH;
    content.orientation = orientation;
    lv::test::writeDng(path, content);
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
