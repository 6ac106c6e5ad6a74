// End-to-end tests on real files: a camera-style JPEG with orientation 6 decoded by ImageSource,
// read upright into both editing layouts, and saved in every output format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "../support/ScratchDir.hpp"
#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

namespace BI = lvp::BitmapInfo;

// One folder per file name: a test that makes several files keeps them all.
std::filesystem::path scratch(const char* name) {
    // The file sits in a folder of its own name, e.g. scratch("sideways.jpg") gives
    // bitmap-files/sideways.jpg/sideways.jpg under the scratch root, so two calls with the same
    // name give the same path.
    return lv::test::scratchDir(std::string("bitmap-files/") + name) / name;
}

// A 400 × 300 photo stored sideways: red left half, blue right half, a green top band.
std::filesystem::path makeSidewaysJPEG() {
    const std::filesystem::path path = scratch("sideways.jpg");
    // Four bytes per pixel; the fourth byte is filled but the format below marks it as skipped, so
    // the file has no alpha.
    lvp::PixelBuffer b = lvp::PixelBuffer::allocate(400, 300, 32);
    for (std::uint64_t y = 0; y < 300; ++y)
        for (std::uint64_t x = 0; x < 400; ++x) {
            // Byte offset of pixel x in row y at 4 bytes per pixel.
            std::uint8_t* p = b.row(y) + 4 * x;
            // Rows 0 to 59 form the green band, so the band takes the top fifth of the 300 rows.
            const bool top = y < 60;
            // Red only below the band and in columns 0 to 199; the band's pixels have no red or
            // blue.
            p[0] = !top && x < 200 ? 255 : 0;
            p[1] = top ? 255 : 0;
            // Blue only below the band and in columns 200 to 399.
            p[2] = !top && x >= 200 ? 255 : 0;
            p[3] = 255;
        }
    lvp::ImageFormat f{
        8, 32, lvp::ColorSpace::device(lvp::ColorModel::RGB), BI::kAlphaNoneSkipLast, 0, {}, {}};
    lvp::Dictionary props;
    // Orientation 6 stores the frame sideways, so a reader must turn it to show it upright.
    props.set(lvp::prop::kOrientation, 6);
    LVError error;
    // The write uses EXPECT rather than ASSERT because a gtest ASSERT returns from the function,
    // which only works in a void function, and this one returns a path.
    EXPECT_TRUE(
        lvp::ImageDestination::write(path, lvp::ImageType::kJPEG, b.view(), f, props, &error))
        << error.description << " " << error.failureReason;
    // The path is returned even when the write failed; the later decode then returns null and the
    // caller's ASSERT stops the test.
    return path;
}

// Decodes frame 0 of a file, or returns null when the file can't be opened or decoded. When
// orientation is given, it gets the frame's orientation property, or 1 when the properties or the
// key are missing.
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
    // The decoded pixels move into the image, so decoded is not used after this.
    return LVImage::fromDecodedImage(std::move(decoded));
}

TEST(LVBitmapFiles, SidewaysJPEGReadsUprightAndSavesInEveryFormat) {
    const auto path = makeSidewaysJPEG();
    int orientation = 0;
    auto image = decode(path, &orientation);
    ASSERT_TRUE(image);
    // The orientation written by makeSidewaysJPEG comes back from the file.
    ASSERT_EQ(orientation, 6);
    // Decoding keeps the stored 400 × 300 size; only the read into a bitmap applies the
    // orientation.
    ASSERT_EQ(image->size(), (lvp::Size{400, 300}));

    // Each layout pairs a bitmap info with bits per component and bits per pixel: 8-bit is 4 × 8 =
    // 32, float is 4 × 32 = 128.
    struct Layout {
        std::uint32_t info, bpc, bpp;
    } layouts[] = {{LVBitmap::kEditingBitmapInfo8, 8, 32},
                   {LVBitmap::kEditingBitmapInfoFloat, 32, 128}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.bpc);
        // An empty box reads at full size; the rotation angle comes from the orientation, with no
        // flips, because orientation 6 has none.
        auto b = LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(), l.info, l.bpc, l.bpp, {},
                                     LVBitmap::rotationAngleInRadiansFromOrientation(orientation));
        ASSERT_TRUE(b);
        // Width and height swap: 400 × 300 stored becomes 300 × 400 upright.
        ASSERT_EQ(b->size(), (lvp::Size{300, 400}));
        // Upright: the green band is now on the right, red on top, blue at the bottom.
        auto green = b->colorAtPoint({280, 200});
        // Orientation 6 puts stored (x, y) at displayed (299 − y, x). Displayed (100, 50) is
        // stored (50, 199), below the band and left of column 200, so red. Displayed (280, 200) is
        // stored row 19, inside the band. Displayed (100, 350) is stored column 350, so blue.
        auto red = b->colorAtPoint({100, 50});
        auto blue = b->colorAtPoint({100, 350});
        ASSERT_TRUE(green && red && blue);
        EXPECT_GT(green->components[1], 0.9);
        EXPECT_GT(red->components[0], 0.9);
        EXPECT_GT(blue->components[2], 0.9);
        // JPEG is lossy, so the checks use 0.9 and 0.1 rather than exact values; this one checks
        // that blue did not take on red.
        EXPECT_LT(blue->components[0], 0.1);

        for (const std::string& type : lvp::ImageDestination::typeIdentifiers()) {
            SCOPED_TRACE(type);
            // Each format works on its own copy, because the conversion below changes the bitmap
            // in place and the float layout must reach every format unchanged.
            auto copy = b->copy();
            ASSERT_TRUE(copy);
            // Saving needs an output layout the encoders take; the converter picks 8-bit here.
            ASSERT_TRUE(copy->convertToFinalColorSpace(lvp::ColorSpace::sRGB(),
                                                       LVBitmap::kEditingBitmapInfo8, 8));
            // One file per layout and type, e.g. upright-32 with the type's preferred extension,
            // each in its own folder.
            const auto out = scratch(("upright-" + std::to_string(l.bpc) + "." +
                                      lvp::ImageDestination::preferredExtension(type))
                                         .c_str());
            lvp::Dictionary metadata;
            // The pixels are already upright, so the saved file declares orientation 1; the read
            // back below expects that value.
            metadata.set(lvp::prop::kOrientation, 1);
            LVError error;
            ASSERT_TRUE(copy->saveToFile(out, type, metadata, &error))
                << error.description << " " << error.failureReason;
            // The PDF output is only checked to be non-empty; it is not decoded back.
            if (type == lvp::ImageType::kPDF) {
                EXPECT_GT(std::filesystem::file_size(out), 0u);
                continue;
            }
            int o = 0;
            auto back = decode(out, &o);
            ASSERT_TRUE(back);
            // Every format keeps the upright 300 × 400 size.
            EXPECT_EQ(back->size(), (lvp::Size{300, 400}));
            EXPECT_EQ(o, 1);
        }
    }
}

// A preview read fitted into a box and a photo read full size and then scaled by the Scale
// action go through the same resampler: they agree within one 8-bit level everywhere, borders
// included, in every orientation.
TEST(LVBitmapFiles, FittedReadEqualsFullReadScaledToTheBox) {
    const auto path = scratch("plasma.jpg");
    // A fixed seed makes the plasma the same on every run; the path is quoted and stderr is
    // dropped.
    const std::string make = "convert -seed 7 -size 600x400 plasma:fractal -quality 92 '" +
                             path.string() + "' 2>/dev/null";
    // The test is skipped, not failed, when the command can't run.
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ImageMagick convert is missing";
    auto image = decode(path);
    ASSERT_TRUE(image);

    // Each case pairs an orientation and an editing layout with the box the fitted read must fit
    // into.
    struct Case {
        int orientation;
        std::uint32_t info, bpc, bpp;
        lvp::Size box;
    } cases[] = {
        {1, LVBitmap::kEditingBitmapInfo8, 8, 32, {257, 257}},
        {3, LVBitmap::kEditingBitmapInfo8, 8, 32, {300, 120}},
        {6, LVBitmap::kEditingBitmapInfo8, 8, 32, {173, 500}},
        {5, LVBitmap::kEditingBitmapInfo8, 8, 32, {99, 99}},
        {2, LVBitmap::kEditingBitmapInfoFloat, 32, 128, {257, 257}},
        {8, LVBitmap::kEditingBitmapInfoFloat, 32, 128, {64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", " + std::to_string(c.bpc) +
                     " bits");
        // Passes the rotation and both flips, so mirrored orientations such as 2 and 5 are read
        // the same way the tests expect.
        auto read = [&](lvp::Size box) {
            return LVBitmap::fromImage(
                *image, lvp::ColorSpace::sRGB(), c.info, c.bpc, c.bpp, box,
                LVBitmap::rotationAngleInRadiansFromOrientation(c.orientation),
                LVBitmap::flipsHorizontallyFromOrientation(c.orientation),
                LVBitmap::flipsVerticallyFromOrientation(c.orientation));
        };
        auto fitted = read(c.box);
        // An empty box reads at full size, which is then scaled to the fitted result's size below.
        auto full = read({});
        ASSERT_TRUE(fitted && full);
        // Scaling to the fitted size makes both bitmaps the same width and height, so they can be
        // compared pixel for pixel.
        ASSERT_TRUE(full->scaleToSize(fitted->size()));
        ASSERT_TRUE(full->useImageBuffer());
        ASSERT_EQ(full->size(), fitted->size());
        // The largest absolute difference over all four components, alpha included, over every
        // pixel.
        double worst = 0;
        for (std::uint64_t y = 0; y < fitted->height(); ++y) {
            for (std::uint64_t x = 0; x < fitted->width(); ++x) {
                const lvp::Point at{static_cast<double>(x), static_cast<double>(y)};
                const auto a = fitted->colorAtPoint(at), b = full->colorAtPoint(at);
                ASSERT_TRUE(a && b);
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst, std::abs(a->components[k] - b->components[k]));
            }
        }
        // One 8-bit level is 1/255; the 0.0001 margin lets float rounding at exactly one level
        // pass. For example, 0.5 against 0.5039 gives 1.0 and passes.
        EXPECT_LE(worst * 255.0, 1.0001);
    }
}

// Files in the decoders' other layouts (grey, 16-bit, CMYK, Lab, float, palette) read into both
// editing layouts with the colours matched into sRGB.
TEST(LVBitmapFiles, EveryDecodedLayoutReadsIntoTheEditingLayouts) {
    struct Case {
        const char* file;
        std::string_view type;
        lvp::ImageFormat format;
        std::vector<double> value;  // one pixel's samples, 0..1 (8-bit Lab: L × 255/100, a/b + 128)
        // Expected sRGB values on a 0 to 255 scale, each allowed to be off by tolerance.
        int r, g, b, tolerance;
    };
    const std::vector<Case> cases = {
        {"gray16.png",
         lvp::ImageType::kPNG,
         {16, 16, lvp::ColorSpace::genericGray(), BI::kByteOrder16Little, 0, {}, {}},
         {1.0},
         255,
         255,
         255,
         2},
        {"rgba16.png",
         lvp::ImageType::kPNG,
         {16, 64, lvp::ColorSpace::sRGB(), BI::kAlphaLast | BI::kByteOrder16Little, 0, {}, {}},
         {1.0, 0.0, 0.0, 1.0},
         255,
         0,
         0,
         2},
        {"cmyk.jpg",
         lvp::ImageType::kJPEG,
         {8, 32, lvp::ColorSpace::genericCMYK(), BI::kAlphaNone, 0, {}, {}},
         {0, 0, 0, 0},
         255,
         255,
         255,
         6},
        {"cmyk.tiff",
         lvp::ImageType::kTIFF,
         {8, 32, lvp::ColorSpace::genericCMYK(), BI::kAlphaNone, 0, {}, {}},
         {0, 0, 0, 1},
         30,
         30,
         30,
         30},
        {"lab.tiff",
         lvp::ImageType::kTIFF,
         {8, 24, lvp::ColorSpace::genericLab(), BI::kAlphaNone, 0, {}, {}},
         {136 / 255.0, 128 / 255.0, 128 / 255.0},
         128,
         128,
         128,
         4},
        {"float.tiff",
         lvp::ImageType::kTIFF,
         {32,
          96,
          lvp::ColorSpace::sRGB(),
          BI::kFloatComponents | BI::kByteOrder32Little,
          0,
          {},
          {}},
         {0.0, 0.5, 1.0},
         0,
         128,
         255,
         1},
        {"palette.gif",
         lvp::ImageType::kGIF,
         {8, 24, lvp::ColorSpace::sRGB(), BI::kAlphaNone, 0, {}, {}},
         {0.0, 0.0, 1.0},
         0,
         0,
         255,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // GTEST_SKIP returns from the whole test, so a missing CMYK profile also skips the cases
        // after it.
        if (!c.format.colorSpace) GTEST_SKIP() << "no CMYK profile installed";
        const std::uint64_t w = 24, h = 16;
        // Bytes per sample: 1, 2 or 4.
        const std::uint32_t bytes = c.format.bitsPerComponent / 8;
        // Samples per pixel, e.g. 64 / 16 = 4 for rgba16 and 24 / 8 = 3 for the Lab TIFF.
        const std::size_t samples = c.format.bitsPerPixel / c.format.bitsPerComponent;
        lvp::PixelBuffer px = lvp::PixelBuffer::allocate(w, h, c.format.bitsPerPixel);
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x)
                for (std::size_t k = 0; k < samples; ++k) {
                    // Byte address of sample k of pixel x in row y.
                    std::uint8_t* p = px.row(y) + (x * samples + k) * bytes;
                    // An 8-bit sample is value × 255 rounded, e.g. the Lab L sample 136/255 is
                    // written back as 136.
                    if (bytes == 1) *p = static_cast<std::uint8_t>(std::lround(c.value[k] * 255));
                    if (bytes == 2) {
                        // A 16-bit sample is copied in host byte order; the little-endian flag in
                        // the format declares that order to the writer.
                        auto v = static_cast<std::uint16_t>(std::lround(c.value[k] * 65535));
                        std::memcpy(p, &v, 2);
                    }
                    if (bytes == 4) {
                        float v = static_cast<float>(c.value[k]);
                        std::memcpy(p, &v, 4);
                    }
                }
        const auto path = scratch(c.file);
        LVError error;
        ASSERT_TRUE(lvp::ImageDestination::write(path, c.type, px.view(), c.format, {}, &error))
            << error.description << " " << error.failureReason;
        // Each file is decoded fresh, so the reader's handling of that layout is what is tested.
        auto image = decode(path);
        ASSERT_TRUE(image);
        // Each file is read into the 8-bit and the float editing layouts.
        for (bool isFloat : {false, true}) {
            auto b = LVBitmap::fromImage(
                *image, lvp::ColorSpace::sRGB(),
                isFloat ? LVBitmap::kEditingBitmapInfoFloat : LVBitmap::kEditingBitmapInfo8,
                isFloat ? 32 : 8, isFloat ? 128 : 32);
            ASSERT_TRUE(b) << "float " << isFloat;
            // Every pixel holds the same value, so any point inside the 24 × 16 image will do.
            auto color = b->colorAtPoint({5, 5});
            ASSERT_TRUE(color);
            EXPECT_NEAR(color->components[0] * 255, c.r, c.tolerance);
            EXPECT_NEAR(color->components[1] * 255, c.g, c.tolerance);
            EXPECT_NEAR(color->components[2] * 255, c.b, c.tolerance);
            // None of the files holds a clear pixel, so alpha reads as opaque in both layouts.
            EXPECT_NEAR(color->components[3], 1.0, 1e-6);
        }
    }
}

}  // namespace

// The converter's last step in the bitmap and the writer's conversion to a requested output layout
// are one path: the same layout and rendering intent give the same pixels, whichever converts.
// TIFF stores every layout here as it is, so the file read back shows the writer's pixels.
TEST(LVBitmapFiles, BitmapAndWriterConvertToTheOutputLayoutAlike) {
    using lvp::RenderingIntent;
    // The sizes are odd numbers, so rows don't line up on round byte counts.
    constexpr std::uint64_t kW = 61, kH = 37;
    // A CMYK profile whose header asks for absolute colorimetric (paper white simulated): the
    // default intent must mean that, not perceptual.
    lvp::Data icc = lvp::ColorSpace::genericCMYK()->iccData();
    // The data must hold at least a full 128-byte ICC header.
    ASSERT_GT(icc.size(), 128u);
    // Bytes 64 to 67 of an ICC header hold the rendering intent as a big-endian number; this sets
    // them to 3, the absolute colorimetric intent the comment above describes.
    icc[64] = icc[65] = icc[66] = 0;
    icc[67] = 3;
    const lvp::ColorSpaceRef cmykAbsolute = lvp::ColorSpace::fromICCData(icc);
    ASSERT_TRUE(cmykAbsolute);
    const lvp::ColorSpaceRef cmyk = lvp::ColorSpace::genericCMYK(),
                             gray = lvp::ColorSpace::genericGray(),
                             lab = lvp::ColorSpace::genericLab();
    // Output byte orders: 16-bit little-endian samples, and 32-bit little-endian float samples.
    constexpr std::uint32_t k16 = BI::kByteOrder16Little,
                            kF = BI::kFloatComponents | BI::kByteOrder32Little;
    // Each case picks the 8-bit or the float photo, sets an output space and layout, and lists the
    // rendering intents to try with it.
    struct Case {
        bool floatSource;
        lvp::ColorSpaceRef space;
        std::uint32_t bpc, info;
        std::vector<RenderingIntent> intents;
    } cases[] = {
        {false,
         cmykAbsolute,
         8,
         BI::kAlphaNone,
         {RenderingIntent::Default, RenderingIntent::Perceptual,
          RenderingIntent::AbsoluteColorimetric}},
        {false, cmyk, 8, BI::kAlphaNone, {RenderingIntent::Default, RenderingIntent::Saturation}},
        {true,
         cmyk,
         16,
         BI::kAlphaNone | k16,
         {RenderingIntent::Default, RenderingIntent::RelativeColorimetric}},
        {true, cmyk, 32, BI::kAlphaNone | kF, {RenderingIntent::Default}},
        {false,
         gray,
         8,
         BI::kAlphaNone,
         {RenderingIntent::Default, RenderingIntent::RelativeColorimetric}},
        {false, gray, 8, BI::kAlphaLast, {RenderingIntent::Default}},
        {true, gray, 16, BI::kAlphaLast | k16, {RenderingIntent::Default}},
        {true, gray, 32, BI::kAlphaNone | kF, {RenderingIntent::Default}},
        {false,
         lab,
         8,
         BI::kAlphaNone,
         {RenderingIntent::Default, RenderingIntent::AbsoluteColorimetric}},
        {true, lab, 8, BI::kAlphaNone, {RenderingIntent::Default}},
    };
    // The flattening colour for outputs without alpha; the writer is given the same 0.2, 0.4, 0.6
    // below, so both sides flatten alike.
    const lvp::Color background = lvp::Color::rgb(0.2, 0.4, 0.6);

    // The editing layouts: saturated and muted colours over the whole range, alpha from clear to
    // opaque.
    auto makePhoto = [&](bool isFloat) {
        const std::uint32_t bpc = isFloat ? 32 : 8;
        lvp::ImageFormat format{
            bpc,
            4 * bpc,
            lvp::ColorSpace::genericRGB(),
            isFloat ? LVBitmap::kEditingBitmapInfoFloat : LVBitmap::kEditingBitmapInfo8,
            0,
            {},
            {}};
        lvp::DecodedImage photo{lvp::PixelBuffer::allocate(kW, kH, format.bitsPerPixel), format};
        for (std::uint64_t y = 0; y < kH; ++y)
            for (std::uint64_t x = 0; x < kW; ++x) {
                // Red rises across the columns and green down the rows. Blue mixes both, e.g. x =
                // 3, y = 4 gives (21 + 52) % 64 = 9, so 9/63. Every fifth column is fully clear,
                // and elsewhere alpha steps in eighths of (x + y) % 9.
                const double v[4] = {double(x) / (kW - 1), double(y) / (kH - 1),
                                     double((x * 7 + y * 13) % 64) / 63.0,
                                     x % 5 == 0 ? 0.0 : double((x + y) % 9) / 8.0};
                // Writes the four components one after another, as floats or as bytes rounded from
                // value × 255.
                for (int c = 0; c < 4; ++c) {
                    if (isFloat)
                        photo.buffer.row<float>(y)[x * 4 + c] = static_cast<float>(v[c]);
                    else
                        photo.buffer.row(y)[x * 4 + c] =
                            static_cast<std::uint8_t>(std::lround(v[c] * 255));
                }
            }
        return photo;
    };
    const lvp::DecodedImage photos[] = {makePhoto(false), makePhoto(true)};

    for (const Case& c : cases) {
        const lvp::DecodedImage& photo = photos[c.floatSource ? 1 : 0];
        // The output bits per pixel is bpc × (colour components + 1 if the layout has an alpha
        // slot), e.g. 8-bit CMYK is 32, 16-bit grey with alpha is 32 and 8-bit Lab is 24.
        lvp::ImageFormat output{c.bpc, 0, c.space, c.info, 0, {}, {}};
        output.bitsPerPixel = static_cast<std::uint32_t>(
            c.bpc * (c.space->numberOfComponents() + (BI::hasAlphaSlot(c.info) ? 1 : 0)));
        for (RenderingIntent intent : c.intents) {
            SCOPED_TRACE(c.space->description() + " " + std::to_string(c.bpc) + " bits, alpha " +
                         std::to_string(c.info & BI::kAlphaInfoMask) + ", from " +
                         (c.floatSource ? "float" : "8-bit") + ", intent " +
                         std::to_string(static_cast<int>(intent)));
            // The intent travels in the source format, so the bitmap and the writer convert with
            // the same intent.
            lvp::ImageFormat format = photo.format;
            format.renderingIntent = intent;
            // The bitmap gets a clone, so the photo the writer reads below stays unconverted.
            auto bitmap = LVBitmap::fromDecodedImage({photo.buffer.clone(), format});
            ASSERT_TRUE(bitmap);
            ASSERT_TRUE(bitmap->convertToFinalColorSpace(c.space, c.info, c.bpc, &background));

            const auto file = scratch("alike.tiff");
            LVError error;
            auto destination =
                lvp::ImageDestination::create(file, lvp::ImageType::kTIFF, 1, &error);
            ASSERT_TRUE(destination);
            // The writer gets the same unconverted pixels and the same format as the bitmap, and
            // converts them itself.
            ASSERT_TRUE(destination->addImage(photo.buffer.view(), format, {}, &error));
            ASSERT_TRUE(destination->setOutputFormat(output, {0.2, 0.4, 0.6}, &error));
            ASSERT_TRUE(destination->finalize(&error))
                << error.description << " " << error.failureReason;

            auto source = lvp::ImageSource::createWithPath(file);
            ASSERT_TRUE(source);
            lvp::DecodedImage written;
            ASSERT_TRUE(source->createImage(0, written));
            // The bitmap's converted layout and the file's must have the same bits per pixel
            // before their bytes are compared.
            ASSERT_EQ(written.format.bitsPerPixel, bitmap->bitsPerPixel());
            ASSERT_EQ(written.buffer.width(), kW);
            ASSERT_EQ(written.buffer.height(), kH);
            // Bytes per row, e.g. 61 × 24 / 8 = 183 for 8-bit Lab.
            const std::size_t rowBytes = kW * bitmap->bitsPerPixel() / 8;
            int differing = 0;
            // Rows are compared byte for byte, so even one level of difference counts.
            for (std::uint64_t y = 0; y < kH; ++y)
                differing +=
                    std::memcmp(written.buffer.row(y), bitmap->imageBuffer().row(y), rowBytes) != 0;
            EXPECT_EQ(differing, 0) << "rows differ";
        }
    }
    // The default is the profile's own intent, which here is not perceptual.
    auto toCMYK = [&](RenderingIntent intent) {
        lvp::ImageFormat format = photos[0].format;
        format.renderingIntent = intent;
        auto b = LVBitmap::fromDecodedImage({photos[0].buffer.clone(), format});
        // EXPECT is used because the lambda returns a value; a null result then fails the ASSERT
        // below.
        EXPECT_TRUE(b && b->convertToFinalColorSpace(cmykAbsolute, BI::kAlphaNone, 8, &background));
        return b;
    };
    // Compares 4 bytes per pixel, which is the 8-bit CMYK layout with no alpha that toCMYK
    // produces.
    auto equal = [&](const LVBitmap& a, const LVBitmap& b) {
        for (std::uint64_t y = 0; y < kH; ++y)
            if (std::memcmp(a.imageBuffer().row(y), b.imageBuffer().row(y), kW * 4) != 0)
                return false;
        return true;
    };
    auto byDefault = toCMYK(RenderingIntent::Default);
    auto perceptual = toCMYK(RenderingIntent::Perceptual);
    auto absolute = toCMYK(RenderingIntent::AbsoluteColorimetric);
    ASSERT_TRUE(byDefault && perceptual && absolute);
    // With the edited header, Default must give what absolute colorimetric gives and something
    // other than perceptual.
    EXPECT_TRUE(equal(*byDefault, *absolute));
    EXPECT_FALSE(equal(*byDefault, *perceptual));
}
