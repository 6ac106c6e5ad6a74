// End-to-end tests on real files: a camera-style JPEG with orientation 6 decoded by ImageSource,
// read upright into both editing layouts, and saved in every output format.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

namespace BI = lvp::BitmapInfo;

std::filesystem::path scratch(const char* name) {
    auto dir = std::filesystem::path(::testing::TempDir()) / "lv_bitmap_files";
    std::filesystem::create_directories(dir);
    return dir / name;
}

// A 400 × 300 photo stored sideways: red left half, blue right half, a green top band.
std::filesystem::path makeSidewaysJPEG() {
    const std::filesystem::path path = scratch("sideways.jpg");
    lvp::PixelBuffer b = lvp::PixelBuffer::allocate(400, 300, 32);
    for (std::uint64_t y = 0; y < 300; ++y)
        for (std::uint64_t x = 0; x < 400; ++x) {
            std::uint8_t* p = b.row(y) + 4 * x;
            const bool top = y < 60;
            p[0] = !top && x < 200 ? 255 : 0;
            p[1] = top ? 255 : 0;
            p[2] = !top && x >= 200 ? 255 : 0;
            p[3] = 255;
        }
    lvp::ImageFormat f{
        8, 32, lvp::ColorSpace::device(lvp::ColorModel::RGB), BI::kAlphaNoneSkipLast, 0, {}, {}};
    lvp::Dictionary props;
    props.set(lvp::prop::kOrientation, 6);
    LVError error;
    EXPECT_TRUE(
        lvp::ImageDestination::write(path, lvp::ImageType::kJPEG, b.view(), f, props, &error))
        << error.description << " " << error.failureReason;
    return path;
}

std::shared_ptr<LVImage> decode(const std::filesystem::path& path, int* orientation = nullptr) {
    auto source = lvp::ImageSource::createWithPath(path);
    if (!source) return nullptr;
    lvp::DecodedImage decoded;
    if (!source->createImage(0, decoded)) return nullptr;
    if (orientation) {
        auto props = source->properties(0);
        *orientation = props && props->find(lvp::prop::kOrientation)
                           ? static_cast<int>(props->find(lvp::prop::kOrientation)->integerOr(1))
                           : 1;
    }
    return LVImage::fromDecodedImage(std::move(decoded));
}

TEST(LVBitmapFiles, SidewaysJPEGReadsUprightAndSavesInEveryFormat) {
    const auto path = makeSidewaysJPEG();
    int orientation = 0;
    auto image = decode(path, &orientation);
    ASSERT_TRUE(image);
    ASSERT_EQ(orientation, 6);
    ASSERT_EQ(image->size(), (lvp::Size{400, 300}));

    struct Layout {
        std::uint32_t info, bpc, bpp;
    } layouts[] = {{LVBitmap::kEditingBitmapInfo8, 8, 32},
                   {LVBitmap::kEditingBitmapInfoFloat, 32, 128}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.bpc);
        auto b = LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(), l.info, l.bpc, l.bpp, {},
                                     LVBitmap::rotationAngleInRadiansFromOrientation(orientation));
        ASSERT_TRUE(b);
        ASSERT_EQ(b->size(), (lvp::Size{300, 400}));
        // Upright: the green band is now on the right, red on top, blue at the bottom.
        auto green = b->colorAtPoint({280, 200});
        auto red = b->colorAtPoint({100, 50});
        auto blue = b->colorAtPoint({100, 350});
        ASSERT_TRUE(green && red && blue);
        EXPECT_GT(green->components[1], 0.9);
        EXPECT_GT(red->components[0], 0.9);
        EXPECT_GT(blue->components[2], 0.9);
        EXPECT_LT(blue->components[0], 0.1);

        for (const std::string& type : lvp::ImageDestination::typeIdentifiers()) {
            SCOPED_TRACE(type);
            auto copy = b->copy();
            ASSERT_TRUE(copy);
            // Saving needs an output layout the encoders take; the converter picks 8-bit here.
            ASSERT_TRUE(copy->convertToFinalColorSpace(lvp::ColorSpace::sRGB(),
                                                       LVBitmap::kEditingBitmapInfo8, 8));
            const auto out = scratch(("upright-" + std::to_string(l.bpc) + "." +
                                      lvp::ImageDestination::preferredExtension(type))
                                         .c_str());
            lvp::Dictionary metadata;
            metadata.set(lvp::prop::kOrientation, 1);
            LVError error;
            ASSERT_TRUE(copy->saveAtURL(out, type, metadata, &error))
                << error.description << " " << error.failureReason;
            if (type == lvp::ImageType::kPDF) {
                EXPECT_GT(std::filesystem::file_size(out), 0u);
                continue;
            }
            int o = 0;
            auto back = decode(out, &o);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->size(), (lvp::Size{300, 400}));
            EXPECT_EQ(o, 1);
        }
    }
}

}  // namespace
