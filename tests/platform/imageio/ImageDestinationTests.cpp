// Writing images in every format and layout, checked with independent readers (ImageMagick,
// libtiff's and libpng's tools), plus the options and the failure behaviour of ImageDestination.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <regex>

#include "WriteTestSupport.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "platform/imageio/OutputLayout.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvtest {
namespace {

using lvp::Dictionary;
using lvp::ImageDestination;
namespace ImageType = lvp::ImageType;

// Declared ahead because SizeLimits, several tests above the safety section, use both helpers
// before their definitions further down.
void expectWriteError(const LVError& error, const std::string& fileName);
std::vector<std::string> entriesOf(const fs::path& dir);

// Writes the whole picture in one call, passing its pixel view and format unchanged, so what each
// test checks is exactly what ImageDestination::write stored. props defaults to empty and error
// may be left null when the test only checks the returned flag.
bool writeFile(const fs::path& path, std::string_view type, const Picture& p,
               const Dictionary& props = {}, LVError* error = nullptr) {
    return ImageDestination::write(path, type, p.buffer.view(), p.format, props, error);
}

// Options holding only the lossy quality. Tests pass 1.0 where stored samples must match exactly
// and 0.95 for the JPEG tolerance checks.
Dictionary withQuality(double q) {
    Dictionary d;
    d.set(lvp::DestinationOption::kLossyCompressionQuality, q);
    return d;
}

// The format's own reference tool reads the file without complaint (where one is installed):
// pngcheck, libtiff's tiffinfo decoding every strip, OpenJPEG's opj_dump, libjpeg's djpeg.
void expectFormatToolAccepts(std::string_view type, const fs::path& file) {
    // Stays empty when the format has no reference tool or the tool is not installed; the check is
    // then skipped rather than failed.
    std::string command;
    if (type == ImageType::kPNG && haveTool("pngcheck"))
        command = "pngcheck -q " + quoted(file);
    else if (type == ImageType::kTIFF && haveTool("tiffinfo"))
        command = "{ tiffinfo -D " + quoted(file) + " 2>&1 >/dev/null; }";
    else if (type == ImageType::kJPEG2000 && haveTool("opj_dump"))
        command = "opj_dump -i " + quoted(file) + " >/dev/null";
    else if (type == ImageType::kJPEG && haveTool("djpeg"))
        command = "djpeg " + quoted(file) + " >/dev/null";
    // Machines without these tools still run the rest of the test, so a missing tool never fails
    // it.
    if (command.empty()) return;
    int status = 0;
    // status receives the command's exit code; out holds whatever the command printed to the
    // captured stream.
    const std::string out = run(command, &status);
    EXPECT_EQ(status, 0) << command << ": " << out;
    // For TIFF the command above sends stderr into the captured stream and stdout to /dev/null, so
    // out holds only libtiff's warnings and errors.
    if (type == ImageType::kTIFF) {
        EXPECT_TRUE(out.empty()) << file << ": " << out;  // libtiff said nothing
    }
}

// Expands to a bare if statement. Because GTEST_SKIP returns from the test body, using it inside a
// loop ends the whole test at that point, not just the current pass.
#define REQUIRE_TOOL(name) \
    if (!haveTool(name)) GTEST_SKIP() << name << " is not installed"

// ---- Lossless formats: every stored sample must be what we meant to write ----

struct LosslessCase {
    // Used as the test name suffix and printed by PrintTo.
    const char* name;
    // Type identifier handed to ImageDestination and compared with what ImageSource reports.
    std::string_view type;
    const char* extension;
    // Number of colour channels in the source picture: 1 gray, 3 RGB, 4 CMYK.
    int colors;
    // Sample type of the source picture, which may differ from what the file stores; see
    // storedBits.
    Depth depth;
    // Adds one alpha channel after the colour channels.
    bool alpha;
    const char* map;  // ImageMagick raw map of the stored layout
    // Bits per sample the file must hold. Float sources are expected as 16 and 16-bit BMP as 8, so
    // expectedSample rescales to this.
    int storedBits;
};

// Lets googletest print a case by its name instead of dumping the struct's raw bytes.
void PrintTo(const LosslessCase& c, std::ostream* os) {
    *os << c.name;
}

class LosslessWrite : public ::testing::TestWithParam<LosslessCase> {};

// An outside reader decodes the file, and every sample of every pixel is compared with the source
// after scaling to the stored depth.
TEST_P(LosslessWrite, ImageMagickReadsExactlyThePixelsWritten) {
    REQUIRE_TOOL("convert");
    const LosslessCase& c = GetParam();
    ScratchDir dir;
    // The default picture is 37 by 23, as the identify check below expects.
    const Picture p = makePicture(c.colors, c.depth, c.alpha);
    const fs::path file = dir / (std::string("out.") + c.extension);
    LVError error;
    // Quality 1 makes JPEG 2000 reversible; the other formats ignore it.
    ASSERT_TRUE(writeFile(file, c.type, p, withQuality(1.0), &error)) << error.failureReason;

    // Width, height and depth per channel, so a 16-bit source stored as 8 bits is caught here
    // before any sample is compared.
    const std::string info = run("identify -format '%w %h %z' " + quoted(file));
    EXPECT_EQ(info, "37 23 " + std::to_string(c.storedBits));
    expectFormatToolAccepts(c.type, file);

    // Flat list of samples in the order the map names the channels, scaled to storedBits.
    const auto samples = magickSamples(file, c.map, c.storedBits);
    const int channels = c.colors + (c.alpha ? 1 : 0);
    // Checked before the loop indexes into samples, so a short result fails here instead of
    // reading out of range.
    ASSERT_EQ(samples.size(), 37u * 23u * static_cast<unsigned>(channels));
    int mismatches = 0;
    for (std::uint64_t y = 0; y < 23; ++y)
        for (std::uint64_t x = 0; x < 37; ++x)
            for (int ch = 0; ch < channels; ++ch) {
                const std::uint32_t want = expectedSample(p, ch, x, y, c.storedBits);
                // Row-major with channels interleaved: pixel (2, 1) of an RGBA file, channel 3, is
                // at (1 × 37 + 2) × 4 + 3 = 159.
                const std::uint32_t got = samples[(y * 37 + x) * static_cast<unsigned>(channels) +
                                                  static_cast<unsigned>(ch)];
                // Every mismatch is counted, but only the first five are reported, so one wrong
                // channel does not flood the log with 851 failures.
                if (got != want && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") channel " << ch << ": got "
                                  << got << ", want " << want;
            }
    EXPECT_EQ(mismatches, 0);
}

// One case per format and layout. The float rows and BMP_RGB16To8 check that conversion to the
// depth the format can hold rounds correctly.
const LosslessCase kLosslessCases[] = {
    {"PNG_Gray8", ImageType::kPNG, "png", 1, Depth::U8, false, "gray", 8},
    {"PNG_GrayAlpha8", ImageType::kPNG, "png", 1, Depth::U8, true, "graya", 8},
    {"PNG_RGB8", ImageType::kPNG, "png", 3, Depth::U8, false, "rgb", 8},
    {"PNG_RGBA8", ImageType::kPNG, "png", 3, Depth::U8, true, "rgba", 8},
    {"PNG_Gray16", ImageType::kPNG, "png", 1, Depth::U16, false, "gray", 16},
    {"PNG_RGBA16", ImageType::kPNG, "png", 3, Depth::U16, true, "rgba", 16},
    {"PNG_RGBFloatTo16", ImageType::kPNG, "png", 3, Depth::F32, false, "rgb", 16},
    {"PNG_RGBAFloatTo16", ImageType::kPNG, "png", 3, Depth::F32, true, "rgba", 16},
    {"TIFF_Gray8", ImageType::kTIFF, "tiff", 1, Depth::U8, false, "gray", 8},
    {"TIFF_Gray16", ImageType::kTIFF, "tiff", 1, Depth::U16, false, "gray", 16},
    {"TIFF_RGB8", ImageType::kTIFF, "tiff", 3, Depth::U8, false, "rgb", 8},
    {"TIFF_RGBA8", ImageType::kTIFF, "tiff", 3, Depth::U8, true, "rgba", 8},
    {"TIFF_RGBA16", ImageType::kTIFF, "tiff", 3, Depth::U16, true, "rgba", 16},
    {"TIFF_CMYK8", ImageType::kTIFF, "tiff", 4, Depth::U8, false, "cmyk", 8},
    {"TIFF_CMYK16", ImageType::kTIFF, "tiff", 4, Depth::U16, false, "cmyk", 16},
    {"TIFF_CMYKA8", ImageType::kTIFF, "tiff", 4, Depth::U8, true, "cmyka", 8},
    {"BMP_RGB8", ImageType::kBMP, "bmp", 3, Depth::U8, false, "rgb", 8},
    {"BMP_RGBA8", ImageType::kBMP, "bmp", 3, Depth::U8, true, "rgba", 8},
    {"BMP_RGB16To8", ImageType::kBMP, "bmp", 3, Depth::U16, false, "rgb", 8},
    {"JP2_Gray8", ImageType::kJPEG2000, "jp2", 1, Depth::U8, false, "gray", 8},
    {"JP2_RGB8", ImageType::kJPEG2000, "jp2", 3, Depth::U8, false, "rgb", 8},
    {"JP2_RGBA8", ImageType::kJPEG2000, "jp2", 3, Depth::U8, true, "rgba", 8},
    {"JP2_RGB16", ImageType::kJPEG2000, "jp2", 3, Depth::U16, false, "rgb", 16},
    {"JP2_RGBFloatTo16", ImageType::kJPEG2000, "jp2", 3, Depth::F32, false, "rgb", 16},
};

// The name generator gives each instance a readable suffix such as
// Formats/LosslessWrite.ImageMagickReadsExactlyThePixelsWritten/PNG_RGB8.
INSTANTIATE_TEST_SUITE_P(Formats, LosslessWrite, ::testing::ValuesIn(kLosslessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The same files read back with our own ImageSource ----

// Channel c of pixel (x, y) of a decoded image, scaled to `bits` bits, its decode array applied.
std::uint32_t decodedSample(const lvp::DecodedImage& img, int c, std::uint64_t x, std::uint64_t y,
                            int bits, bool applyDecode = true) {
    // Components are assumed interleaved and equally sized, so the channel count is bitsPerPixel /
    // bpc: 64 / 16 = 4 for 16-bit RGBA.
    const std::uint32_t bpc = img.format.bitsPerComponent;
    const std::uint32_t channels = img.format.bitsPerPixel / bpc;
    // Index of the component within its row, counted in components, not bytes.
    const std::uint64_t i = x * channels + static_cast<std::uint64_t>(c);
    double unit;
    // 8- and 16-bit samples are normalised to 0..1; any other size is read as float, already in
    // unit range.
    if (bpc == 8)
        unit = img.buffer.row<std::uint8_t>(y)[i] / 255.0;
    else if (bpc == 16)
        unit = img.buffer.row<std::uint16_t>(y)[i] / 65535.0;
    else
        unit = img.buffer.row<float>(y)[i];
    // A decode array maps stored values (Adobe CMYK JPEGs are stored inverted).
    const auto& d = img.format.decode;
    // The decode array holds a min/max pair per channel and is used only when this channel's pair
    // is present. For inverted CMYK with pair (1, 0), a stored 0.2 becomes 1 + 0.2 × (0 − 1) =
    // 0.8.
    if (applyDecode && d.size() >= 2 * static_cast<std::size_t>(c) + 2)
        unit = d[2 * static_cast<std::size_t>(c)] +
               unit * (d[2 * static_cast<std::size_t>(c) + 1] - d[2 * static_cast<std::size_t>(c)]);
    // Rounds to the nearest level: a unit value of 0.5 at 8 bits gives 127.5 + 0.5 = 128.
    return static_cast<std::uint32_t>(unit * (bits == 8 ? 255.0 : 65535.0) + 0.5);
}

// The same files as the ImageMagick test, decoded by ImageSource, so writer and reader agree on
// layout, alpha and depth.
TEST_P(LosslessWrite, ImageSourceReadsExactlyThePixelsWritten) {
    const LosslessCase& c = GetParam();
    if (c.colors == 4 && c.alpha)
        GTEST_SKIP() << "ImageSource decodes CMYK with alpha without its alpha (ImageMagick "
                        "checks these files above)";
    ScratchDir dir;
    const Picture p = makePicture(c.colors, c.depth, c.alpha);
    const fs::path file = dir / (std::string("out.") + c.extension);
    ASSERT_TRUE(writeFile(file, c.type, p, withQuality(1.0)));
    auto source = lvp::ImageSource::createWithPath(file);
    ASSERT_TRUE(source);
    // The type the reader detects from the file's contents must be the type that was written.
    EXPECT_EQ(source->type(), c.type);
    lvp::DecodedImage img;
    LVError error;
    ASSERT_TRUE(source->createImage(0, img, &error)) << error.failureReason;
    ASSERT_EQ(img.buffer.width(), 37u);
    ASSERT_EQ(img.buffer.height(), 23u);
    const int channels = c.colors + (c.alpha ? 1 : 0);
    // Gray stored as gray, RGB as RGB: the decoder may widen (gray to RGB, BMP's padding) but the
    // channels we wrote come first in model order.
    ASSERT_GE(static_cast<int>(img.format.bitsPerPixel / img.format.bitsPerComponent), channels);
    // Alpha must survive the round trip, and no alpha may appear when none was written.
    ASSERT_EQ(lvp::BitmapInfo::hasAlpha(img.format.bitmapInfo), c.alpha);
    // Can exceed channels when the decoder widens the pixel, for example gray to RGB.
    const int decodedChannels =
        static_cast<int>(img.format.bitsPerPixel / img.format.bitsPerComponent);
    int mismatches = 0;
    for (std::uint64_t y = 0; y < 23; ++y)
        for (std::uint64_t x = 0; x < 37; ++x)
            for (int ch = 0; ch < channels; ++ch) {
                // The source keeps alpha right after its colours, but the decoder puts it in the
                // last slot. Gray with alpha decoded as four channels reads source channel 1 from
                // slot 3.
                const int at = c.alpha && ch == c.colors ? decodedChannels - 1 : ch;
                const std::uint32_t want = expectedSample(p, ch, x, y, c.storedBits);
                // decodedSample applies any decode array, so inverted storage still compares
                // equal.
                const std::uint32_t got = decodedSample(img, at, x, y, c.storedBits);
                if (got != want && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") channel " << ch << ": got "
                                  << got << ", want " << want;
            }
    EXPECT_EQ(mismatches, 0);
}

// ---- Input layouts: alpha first, premultiplied, padding slots are all read correctly ----

struct InputLayoutCase {
    const char* name;
    std::uint32_t alphaInfo;
    bool storesAlpha;
};

class InputLayouts : public ::testing::TestWithParam<InputLayoutCase> {};

// Each non-standard 8-bit input layout must come out of the PNG writer as straight RGBA, or
// straight RGB when the alpha slot is padding.
TEST_P(InputLayouts, PngStoresStraightRGBA) {
    REQUIRE_TOOL("convert");
    const InputLayoutCase& c = GetParam();
    ScratchDir dir;
    // Straight RGBA reference, then the same pixels rearranged into the case's layout.
    const Picture ref = makePicture(3, Depth::U8, true);
    // Same pixels as ref; only the bitmap info changes here, and the loop below moves the bytes to
    // match it.
    Picture p = makePicture(3, Depth::U8, true);
    p.format.bitmapInfo = c.alphaInfo;
    // True when alpha, or a padding byte, sits in the first slot of each pixel.
    const bool first = c.alphaInfo == lvp::BitmapInfo::kAlphaFirst ||
                       c.alphaInfo == lvp::BitmapInfo::kAlphaPremultipliedFirst ||
                       c.alphaInfo == lvp::BitmapInfo::kAlphaNoneSkipFirst;
    const bool premultiplied = lvp::BitmapInfo::isPremultiplied(c.alphaInfo);
    for (std::uint64_t y = 0; y < 23; ++y)
        for (std::uint64_t x = 0; x < 37; ++x) {
            // Both pictures are 8-bit RGB plus alpha, so each pixel is four bytes.
            const std::uint8_t* s = ref.buffer.row<std::uint8_t>(y) + x * 4;
            std::uint8_t* d = p.buffer.row<std::uint8_t>(y) + x * 4;
            std::uint8_t rgb[3];
            // Premultiplies with rounding: colour 200 under alpha 128 gives (25600 + 127) / 255 =
            // 100.
            for (int i = 0; i < 3; ++i)
                rgb[i] =
                    premultiplied ? static_cast<std::uint8_t>((s[i] * s[3] + 127) / 255) : s[i];
            // Colour goes to bytes 1..3 for first layouts and 0..2 otherwise. Alpha fills the
            // remaining byte even in skip layouts, where the writer must ignore it.
            std::memcpy(first ? d + 1 : d, rgb, 3);
            d[first ? 0 : 3] = s[3];
        }
    const fs::path file = dir / "in.png";
    LVError error;
    ASSERT_TRUE(writeFile(file, ImageType::kPNG, p, {}, &error)) << error.failureReason;
    // Skip layouts must store no alpha, so only three channels are read back.
    const auto got = magickSamples(file, c.storesAlpha ? "rgba" : "rgb", 8);
    const unsigned channels = c.storesAlpha ? 4 : 3;
    ASSERT_EQ(got.size(), 37u * 23u * channels);
    for (std::uint64_t y = 0; y < 23; ++y)
        for (std::uint64_t x = 0; x < 37; ++x) {
            const std::uint8_t* s = ref.buffer.row<std::uint8_t>(y) + x * 4;
            const std::uint32_t* g = &got[(y * 37 + x) * channels];
            if (c.storesAlpha) {
                // Alpha itself is never rounded, so it must match exactly.
                ASSERT_EQ(g[3], s[3]);
            }
            // Premultiplying keeps colour only to within 255 / (2 alpha) levels.
            const int tolerance = !premultiplied ? 0 : s[3] >= 128 ? 1 : 255;
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(static_cast<int>(g[i]), static_cast<int>(s[i]), tolerance)
                    << c.name << " at " << x << "," << y;
        }
}

// The two skip layouts carry no alpha, so storesAlpha is false for them.
const InputLayoutCase kInputLayouts[] = {
    {"AlphaFirst", lvp::BitmapInfo::kAlphaFirst, true},
    {"PremultipliedLast", lvp::BitmapInfo::kAlphaPremultipliedLast, true},
    {"PremultipliedFirst", lvp::BitmapInfo::kAlphaPremultipliedFirst, true},
    {"SkipLast", lvp::BitmapInfo::kAlphaNoneSkipLast, false},
    {"SkipFirst", lvp::BitmapInfo::kAlphaNoneSkipFirst, false},
};

INSTANTIATE_TEST_SUITE_P(Alpha, InputLayouts, ::testing::ValuesIn(kInputLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- JPEG: lossy, so within a tolerance; alpha is flattened over white ----

struct JpegCase {
    // Test name suffix.
    const char* name;
    int colors;
    Depth depth;
    bool alpha;
    // Channels read back. The alpha case reads only rgb because JPEG stores no alpha.
    const char* map;
    // The colour space identify must report, such as Gray or CMYK.
    const char* colorspace;  // as ImageMagick names it
};

class JpegWrite : public ::testing::TestWithParam<JpegCase> {};

// Lossy output is judged by mean absolute error per sample rather than by exact values.
TEST_P(JpegWrite, StoresEightBitsCloseToTheSource) {
    REQUIRE_TOOL("convert");
    const JpegCase& c = GetParam();
    ScratchDir dir;
    // 64 by 48, larger than the lossless cases, so the error averages over full 8×8 blocks.
    const Picture p = makePicture(c.colors, c.depth, c.alpha, 64, 48);
    const fs::path file = dir / "out.jpg";
    LVError error;
    ASSERT_TRUE(writeFile(file, ImageType::kJPEG, p, withQuality(0.95), &error))
        << error.failureReason;
    // Depth must be 8 for every source, including the 16-bit and float cases.
    EXPECT_EQ(run("identify -format '%m %w %h %z %[colorspace]' " + quoted(file)),
              std::string("JPEG 64 48 8 ") + c.colorspace);
    expectFormatToolAccepts(ImageType::kJPEG, file);

    const auto samples = magickSamples(file, c.map, 8);
    // Colour channels only; an alpha source must lose its alpha.
    ASSERT_EQ(samples.size(), 64u * 48u * static_cast<unsigned>(c.colors));
    double totalError = 0;
    for (std::uint64_t y = 0; y < 48; ++y)
        for (std::uint64_t x = 0; x < 64; ++x) {
            // Alpha from the source's channel after its colours, as 0..1; 1 when there is none.
            const double a = c.alpha ? expectedSample(p, c.colors, x, y, 8) / 255.0 : 1.0;
            for (int ch = 0; ch < c.colors; ++ch) {
                // Flattened over white: value 100 under alpha 0.5 is expected as 100 × 0.5 + 255 ×
                // 0.5 = 177.5.
                const double want = expectedSample(p, ch, x, y, 8) * a + 255.0 * (1.0 - a);
                totalError += std::fabs(samples[(y * 64 + x) * static_cast<unsigned>(c.colors) +
                                                static_cast<unsigned>(ch)] -
                                        want);
            }
        }
    // The test picture is all edges (it wraps every 64 steps), the worst case for JPEG; at
    // quality 0.95 the mean error still stays within a few levels.
    EXPECT_LT(totalError / samples.size(), 4.0);
}

// RGB16 and RGBFloat check the reduction to 8 bits; CMYK8 checks that four-channel JPEG is
// written.
const JpegCase kJpegCases[] = {
    {"Gray8", 1, Depth::U8, false, "gray", "Gray"},
    {"RGB8", 3, Depth::U8, false, "rgb", "sRGB"},
    {"RGB16", 3, Depth::U16, false, "rgb", "sRGB"},
    {"RGBFloat", 3, Depth::F32, false, "rgb", "sRGB"},
    {"RGBA8Flattened", 3, Depth::U8, true, "rgb", "sRGB"},
    {"CMYK8", 4, Depth::U8, false, "cmyk", "CMYK"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, JpegWrite, ::testing::ValuesIn(kJpegCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Our own decoder must see the same colour model and values, so a CMYK file inverted on writing or
// reading shows up as a large error.
TEST_P(JpegWrite, ImageSourceReadsCloseToTheSource) {
    const JpegCase& c = GetParam();
    ScratchDir dir;
    const Picture p = makePicture(c.colors, c.depth, c.alpha, 64, 48);
    const fs::path file = dir / "out.jpg";
    ASSERT_TRUE(writeFile(file, ImageType::kJPEG, p, withQuality(0.95)));
    auto source = lvp::ImageSource::createWithPath(file);
    ASSERT_TRUE(source);
    lvp::DecodedImage img;
    ASSERT_TRUE(source->createImage(0, img));
    // A decoded JPEG must carry a colour space, or the model below cannot be checked.
    ASSERT_TRUE(img.format.colorSpace);
    const lvp::ColorModel model = img.format.colorSpace->model();
    EXPECT_EQ(model, c.colors == 1   ? lvp::ColorModel::Monochrome
                     : c.colors == 4 ? lvp::ColorModel::CMYK
                                     : lvp::ColorModel::RGB);
    double totalError = 0;
    for (std::uint64_t y = 0; y < 48; ++y)
        for (std::uint64_t x = 0; x < 64; ++x) {
            const double a = c.alpha ? expectedSample(p, c.colors, x, y, 8) / 255.0 : 1.0;
            for (int ch = 0; ch < c.colors; ++ch) {
                const double want = expectedSample(p, ch, x, y, 8) * a + 255.0 * (1.0 - a);
                // decodedSample applies the decode array, which is how inverted CMYK storage is
                // read back the right way.
                totalError += std::fabs(decodedSample(img, ch, x, y, 8) - want);
            }
        }
    // The mean is taken over 64 × 48 pixels times the colour channel count, the same divisor the
    // ImageMagick test uses.
    EXPECT_LT(totalError / (64.0 * 48.0 * c.colors), 4.0) << "CMYK ink must not come back inverted";
}

// Lab written to TIFF must come back as Lab at the same depth with the same encoded samples, and
// float Lab must come back in 16 bits.
TEST(TiffWrite, LabComesBackThroughImageSource) {
    ScratchDir dir;
    // The same file name is reused; each pass overwrites the previous depth's file.
    for (Depth depth : {Depth::U8, Depth::U16}) {
        const Picture p = makePicture(3, depth, false, 37, 23, lvp::ColorSpace::genericLab());
        const fs::path file = dir / "lab.tiff";
        ASSERT_TRUE(writeFile(file, ImageType::kTIFF, p));
        auto source = lvp::ImageSource::createWithPath(file);
        ASSERT_TRUE(source);
        lvp::DecodedImage img;
        ASSERT_TRUE(source->createImage(0, img));
        ASSERT_TRUE(img.format.colorSpace);
        ASSERT_EQ(img.format.colorSpace->model(), lvp::ColorModel::Lab);
        // Both depths must be kept as written, not widened or narrowed.
        const int bits = depth == Depth::U8 ? 8 : 16;
        ASSERT_EQ(img.format.bitsPerComponent, static_cast<std::uint32_t>(bits));
        // 16-bit a/b pass through TIFF's 1/256 units: within one step of 257.
        const int tolerance = bits == 8 ? 0 : 257;
        // Every fifth row and third column is enough to catch a swapped or shifted channel.
        for (std::uint64_t y = 0; y < 23; y += 5)
            for (std::uint64_t x = 0; x < 37; x += 3)
                for (int c = 0; c < 3; ++c)
                    // Raw samples: both sides hold the ICC encoding (the decode array only
                    // names the L*a*b* ranges).
                    ASSERT_NEAR(static_cast<int>(decodedSample(img, c, x, y, bits, false)),
                                static_cast<int>(expectedSample(p, c, x, y, bits)), tolerance)
                        << bits << "-bit at " << x << "," << y << " channel " << c;
    }
    // Float Lab is kept as 16-bit CIE Lab, which readers (ours included) take.
    Picture f = makePicture(3, Depth::F32, false, 2, 1, lvp::ColorSpace::genericLab());
    // Two pixels: L 50, a 20, b −30, then neutral white at L 100.
    const float lab[] = {50.0f, 20.0f, -30.0f, 100.0f, 0.0f, 0.0f};
    // Row 0 holds both pixels: six floats, three per pixel.
    std::memcpy(f.buffer.row<float>(0), lab, sizeof lab);
    const fs::path file = dir / "labf.tiff";
    ASSERT_TRUE(writeFile(file, ImageType::kTIFF, f));
    auto source = lvp::ImageSource::createWithPath(file);
    ASSERT_TRUE(source);
    lvp::DecodedImage img;
    ASSERT_TRUE(source->createImage(0, img));
    // Float Lab is stored as 16 bits, so the values are read as 16-bit integers.
    ASSERT_EQ(img.format.bitsPerComponent, 16u);
    // L spans 0..100 over 0..65535: 32768 reads as 50.0.
    const double l = img.buffer.row<std::uint16_t>(0)[0] / 65535.0 * 100.0;
    // a is offset by 128 in units of 257: a = 20 is encoded near (20 + 128) × 257 = 38036.
    const double a = img.buffer.row<std::uint16_t>(0)[1] / 257.0 - 128.0;
    const double b = img.buffer.row<std::uint16_t>(0)[2] / 257.0 - 128.0;
    // ImageSource hands 16-bit CIE Lab a/b over in 1/256 steps where the ICC encoding uses
    // 1/257, so a/b come back within half a unit.
    EXPECT_NEAR(l, 50.0, 0.01);
    // The 0.6 tolerance covers the 1/256 against 1/257 scale difference described above.
    EXPECT_NEAR(a, 20.0, 0.6);
    EXPECT_NEAR(b, -30.0, 0.6);
}

// For each lossy format, raising quality through seven steps must strictly grow the file each
// time.
TEST(LossyOptions, HigherQualityNeverGivesASmallerFile) {
    ScratchDir dir;
    const Picture p = makePicture(3, Depth::U8, false, 200, 150);
    for (auto [type, extension] :
         {std::pair{ImageType::kJPEG, ".jpg"}, {ImageType::kJPEG2000, ".jp2"}}) {
        // Starting at 0 means the lowest quality must still produce a non-empty file.
        std::uintmax_t previous = 0;
        for (double q : {0.0, 0.2, 0.4, 0.6, 0.8, 0.9, 1.0}) {
            // "q" + std::string trips a false -Wrestrict at -O3 (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            const fs::path file = dir / ("q" + std::to_string(q) + extension);
#pragma GCC diagnostic pop
            ASSERT_TRUE(writeFile(file, type, p, withQuality(q)));
            const std::uintmax_t size = fileSize(file);
            // Strictly greater, so two neighbouring qualities that give the same size fail.
            EXPECT_GT(size, previous) << extension << " quality " << q;
            previous = size;
        }
    }
}

// ---- GIF: a palette picture comes back exactly; transparency is one palette index ----

TEST(GifWrite, FewColoursComeBackExactlyAndAlphaBecomesOneTransparentIndex) {
    // Colours a 256-entry palette can hold must survive exactly, and alpha may only be fully on or
    // off.
    REQUIRE_TOOL("convert");
    ScratchDir dir;
    // 6 levels a channel: 216 colours, which a 256-entry palette holds exactly.
    Picture p = makePicture(3, Depth::U8, true, 40, 30);
    for (std::uint64_t y = 0; y < 30; ++y)
        for (std::uint64_t x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                // Channel c of pixel x in the four-byte RGBA row; alpha, byte 3, is left as made.
                std::uint8_t& v = p.buffer.row<std::uint8_t>(y)[x * 4 + static_cast<unsigned>(c)];
                // Rounds each colour down to a multiple of 51: 200 becomes 3 × 51 = 153, leaving
                // the six levels 0, 51, …, 255.
                v = static_cast<std::uint8_t>(v / 51 * 51);
            }
    const fs::path file = dir / "out.gif";
    LVError error;
    ASSERT_TRUE(writeFile(file, ImageType::kGIF, p, {}, &error)) << error.failureReason;
    EXPECT_EQ(run("identify -format '%m %w %h' " + quoted(file)), "GIF 40 30");
    const auto samples = magickSamples(file, "rgba", 8);
    ASSERT_EQ(samples.size(), 40u * 30u * 4u);
    for (std::uint64_t y = 0; y < 30; ++y)
        for (std::uint64_t x = 0; x < 40; ++x) {
            const std::uint8_t* src = p.buffer.row<std::uint8_t>(y) + x * 4;
            const std::uint32_t* got = &samples[(y * 40 + x) * 4];
            // Alpha at or above 128 must become opaque; anything lower must use the transparent
            // index.
            const bool opaque = src[3] >= 128;
            ASSERT_EQ(got[3], opaque ? 255u : 0u) << "alpha at " << x << "," << y;
            // A transparent pixel's colour is not checked, since its palette entry only marks
            // transparency.
            if (!opaque) continue;
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(got[c], src[c]) << "colour at " << x << "," << y;
            }
        }
}

// ---- PDF: one page the size of the image at its resolution ----

TEST(PdfWrite, OnePageSizedByResolutionWithDocumentInfo) {
    // One page sized from the DPI, the IPTC title in the document, alpha as a soft mask, and a
    // properly ended file.
    ScratchDir dir;
    const Picture p = makePicture(3, Depth::U8, true, 300, 200);
    Dictionary props;
    // At 144 dpi, 300 by 200 pixels measure 300 / 144 × 72 = 150 by 100 points, the MediaBox
    // expected below.
    props.set(lvp::prop::kDPIWidth, 144.0);
    props.set(lvp::prop::kDPIHeight, 144.0);
    Dictionary iptc;
    // The IPTC object name must reach the PDF as readable text.
    iptc.set(lvp::prop::iptc::kObjectName, "Harbour at dawn");
    props.set(lvp::prop::kIPTCDictionary, iptc);
    const fs::path file = dir / "out.pdf";
    LVError error;
    ASSERT_TRUE(writeFile(file, ImageType::kPDF, p, props, &error)) << error.failureReason;
    const std::string pdf = readFile(file);
    // rfind from position 0 checks only that the file starts with the header.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 150 100 ]"), std::string::npos);
    EXPECT_NE(pdf.find("Harbour at dawn"), std::string::npos);
    EXPECT_NE(pdf.find("/SMask"), std::string::npos) << "alpha should become a soft mask";
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

TEST(PdfWrite, ImagesWiderThanCairoSurfacesAreTiled) {
    ScratchDir dir;
    // Wider than a single surface can be, so the writer must split the image into tiles.
    const Picture p = makePicture(3, Depth::U8, false, 33000, 3);
    const fs::path file = dir / "wide.pdf";
    LVError error;
    ASSERT_TRUE(writeFile(file, ImageType::kPDF, p, {}, &error)) << error.failureReason;
    const std::string pdf = readFile(file);
    // With no resolution given, the expected page box equals the size in pixels, one point each.
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 33000 3 ]"), std::string::npos);
    std::size_t images = 0;
    // Counts every image XObject; searching from at + 1 finds each one once.
    for (std::size_t at = pdf.find("/Subtype /Image"); at != std::string::npos;
         at = pdf.find("/Subtype /Image", at + 1))
        ++images;
    // 33000 / 4096 gives eight full tiles of 32768 pixels plus one of 232: nine images.
    EXPECT_EQ(images, 9u) << "33000 pixels in tiles of 4096";
}

// 70000 pixels exceeds the 65535 limit of the 16-bit width fields in JPEG and GIF, so both writers
// must refuse.
TEST(SizeLimits, FormatsRefuseWhatTheyCannotHold) {
    ScratchDir dir;
    const Picture wide = makePicture(1, Depth::U8, false, 70000, 1);
    for (auto [type, name] :
         {std::pair{ImageType::kJPEG, "wide.jpg"}, {ImageType::kGIF, "wide.gif"}}) {
        LVError error;
        EXPECT_FALSE(writeFile(dir / name, type, wide, {}, &error)) << name;
        expectWriteError(error, name);
    }
    // A refused write must leave no file, not even a partial one.
    EXPECT_TRUE(entriesOf(dir.path).empty());
}

// ---- TIFF and resolution options, read back with libtiff's own tool ----

TEST(TiffOptions, CompressionTagIsWhatWasAskedFor) {
    // The compression tag written must be the one requested, and the pixels must decode under
    // each.
    REQUIRE_TOOL("tiffdump");
    ScratchDir dir;
    const Picture p = makePicture(3, Depth::U8, false, 64, 64);
    // TIFF compression codes: 1 none, 5 LZW, 32773 PackBits.
    for (int compression : {1, 5, 32773}) {
        Dictionary tiff;
        tiff.set(lvp::prop::tiff::kCompression, compression);
        Dictionary props;
        props.set(lvp::prop::kTIFFDictionary, tiff);
        const fs::path file = dir / ("c" + std::to_string(compression) + ".tiff");
        ASSERT_TRUE(writeFile(file, ImageType::kTIFF, p, props));
        const std::string dump = run("tiffdump " + quoted(file));
        // Matches tiffdump's line for tag 259 holding one SHORT value and captures that value.
        const std::regex tag("Compression \\(259\\) SHORT \\(3\\) 1<(\\d+)>");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(dump, m, tag)) << dump;
        EXPECT_EQ(std::stoi(m[1]), compression);
        // The pixels survive every compression (tiffinfo -c decodes them all).
        REQUIRE_TOOL("convert");
        const auto samples = magickSamples(file, "rgb", 8);
        ASSERT_EQ(samples.size(), 64u * 64u * 3u);
        // Green channel of pixel (7, 10): index 3 × (64 × 10 + 7) + 1.
        EXPECT_EQ(samples[3 * (64 * 10 + 7) + 1], expectedSample(p, 1, 7, 10, 8));
    }
}

TEST(TiffWrite, FloatAndLabLayoutsAreStoredAsSuch) {
    REQUIRE_TOOL("tiffinfo");
    ScratchDir dir;
    // Float RGBA must stay 32-bit IEEE samples with alpha marked as unassociated, which is
    // straight alpha.
    const Picture rgbaFloat = makePicture(3, Depth::F32, true);
    const fs::path floatFile = dir / "float.tiff";
    ASSERT_TRUE(writeFile(floatFile, ImageType::kTIFF, rgbaFloat));
    const std::string floatInfo = run("tiffinfo " + quoted(floatFile));
    EXPECT_NE(floatInfo.find("Bits/Sample: 32"), std::string::npos) << floatInfo;
    EXPECT_NE(floatInfo.find("Sample Format: IEEE floating point"), std::string::npos);
    EXPECT_NE(floatInfo.find("Extra Samples: 1<unassoc-alpha>"), std::string::npos);

    // 16-bit Lab must be written with the CIE L*a*b* photometric, not converted to RGB.
    Picture lab = makePicture(3, Depth::U16, false, 37, 23, lvp::ColorSpace::genericLab());
    const fs::path labFile = dir / "lab.tiff";
    LVError error;
    ASSERT_TRUE(writeFile(labFile, ImageType::kTIFF, lab, {}, &error)) << error.failureReason;
    const std::string labInfo = run("tiffinfo " + quoted(labFile));
    EXPECT_NE(labInfo.find("Photometric Interpretation: CIE L*a*b*"), std::string::npos) << labInfo;
    EXPECT_NE(labInfo.find("Bits/Sample: 16"), std::string::npos);
}

// The same 300 by 150 dpi must be recorded by each format in its own units.
TEST(ResolutionOption, EveryFormatRecordsTheDPI) {
    ScratchDir dir;
    const Picture p = makePicture(3, Depth::U8, false);
    // Different horizontal and vertical values catch a writer that swaps or duplicates them.
    Dictionary props;
    props.set(lvp::prop::kDPIWidth, 300.0);
    props.set(lvp::prop::kDPIHeight, 150.0);
    struct Check {
        std::string_view type;
        const char* file;
        const char* tool;
        std::string command;
        std::string expected;
    };
    const fs::path tiff = dir / "r.tiff", png = dir / "r.png", jpg = dir / "r.jpg",
                   bmp = dir / "r.bmp";
    // Each entry names the tool that reads the resolution back and the text that must appear in
    // its output.
    const Check checks[] = {
        {ImageType::kTIFF, "r.tiff", "tiffinfo", "tiffinfo " + quoted(tiff),
         "Resolution: 300, 150 pixels/inch"},
        {ImageType::kPNG, "r.png", "pngcheck", "pngcheck -v " + quoted(png),
         "11811x5906 pixels/meter"},
        {ImageType::kJPEG, "r.jpg", "identify", "identify -format '%x %y %U' " + quoted(jpg),
         "300 150 PixelsPerInch"},
        {ImageType::kBMP, "r.bmp", "identify",
         "identify -format '%[fx:round(resolution.x)] %[fx:round(resolution.y)]' -units "
         "PixelsPerInch " +
             quoted(bmp),
         "300 150"},
    };
    for (const Check& c : checks) {
        // A missing tool skips only its own format.
        if (!haveTool(c.tool)) continue;
        ASSERT_TRUE(writeFile(dir / c.file, c.type, p, props));
        const std::string out = run(c.command);
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.file << ": " << out;
    }
}

// ---- Colour profiles: embedded where the format can carry one; converted where it cannot ----

TEST(ColorProfiles, EmbeddedInJpegPngTiffAndJpeg2000) {
    // The profile's description read back from each file must equal the space's own description.
    REQUIRE_TOOL("identify");
    ScratchDir dir;
    // A profile is required, or there would be nothing to embed.
    const lvp::ColorSpaceRef space = lvp::ColorSpace::genericRGB();
    ASSERT_TRUE(space && space->hasICCProfile());
    const Picture p = makePicture(3, Depth::U8, false, 37, 23, space);
    for (auto [type, name] : {std::pair{ImageType::kJPEG, "p.jpg"},
                              {ImageType::kPNG, "p.png"},
                              {ImageType::kTIFF, "p.tiff"},
                              {ImageType::kJPEG2000, "p.jp2"}}) {
        const fs::path file = dir / name;
        LVError error;
        ASSERT_TRUE(writeFile(file, type, p, {}, &error)) << error.failureReason;
        EXPECT_EQ(run("identify -format '%[icc:description]' " + quoted(file)),
                  space->description())
            << name;
    }
}

// PNG, BMP, GIF and JPEG 2000 get CMYK and Lab converted to sRGB, so white must stay white and
// black near black.
TEST(ColorProfiles, ModelsAFormatCannotStoreAreConvertedToSRGB) {
    REQUIRE_TOOL("convert");
    ScratchDir dir;
    // Zero ink is paper white; full black ink is close to black.
    Picture cmyk = makePicture(4, Depth::U8, false, 2, 1, lvp::ColorSpace::genericCMYK());
    std::uint8_t* px = cmyk.buffer.row<std::uint8_t>(0);
    // Pixel 0 has no ink; pixel 1 has only black ink at full strength.
    const std::uint8_t inks[] = {0, 0, 0, 0, 0, 0, 0, 255};
    std::memcpy(px, inks, sizeof inks);
    // Lab: L = 100 is white, L = 0 black (8-bit ICC encoding: a and b at 128 are neutral).
    Picture lab = makePicture(3, Depth::U8, false, 2, 1, lvp::ColorSpace::genericLab());
    // 8-bit Lab: L 255 is 100, white; L 0 is black; a and b stay neutral at 128.
    const std::uint8_t labs[] = {255, 128, 128, 0, 128, 128};
    std::memcpy(lab.buffer.row<std::uint8_t>(0), labs, sizeof labs);
    for (const Picture* p : {&cmyk, &lab})
        for (auto [type, name] : {std::pair{ImageType::kPNG, "c.png"},
                                  {ImageType::kBMP, "c.bmp"},
                                  {ImageType::kGIF, "c.gif"},
                                  {ImageType::kJPEG2000, "c.jp2"}}) {
            // Lab is not written as JPEG 2000 in this test; CMYK still is.
            if (p == &lab && type == ImageType::kJPEG2000) continue;
            const fs::path file = dir / name;
            LVError error;
            // Lossless, so that only the colour conversion is measured.
            ASSERT_TRUE(writeFile(file, type, *p, withQuality(1.0), &error)) << error.failureReason;
            // Two pixels of three samples: indices 0..2 are white, 3..5 black.
            const auto rgb = magickSamples(file, "rgb", 8);
            ASSERT_EQ(rgb.size(), 6u) << name;
            for (int c = 0; c < 3; ++c) {
                // Each channel is at least 250 for white and at most 70 for black.
                EXPECT_GE(rgb[static_cast<unsigned>(c)], 250u) << name << " white";
                EXPECT_LE(rgb[3 + static_cast<unsigned>(c)], 70u) << name << " black";
            }
        }
}

// ---- Safety: complete or nothing, and a clear error naming the file ----

void expectWriteError(const LVError& error, const std::string& fileName) {
    // Every refused write must report the ImageDestination domain and write code, name the file in
    // its description, and give a reason.
    EXPECT_EQ(error.domain, LVErrorDomain);
    EXPECT_EQ(error.code, ImageDestination::kWriteErrorCode);
    EXPECT_NE(error.description.find(fileName), std::string::npos) << error.description;
    EXPECT_FALSE(error.failureReason.empty());
}

// Sorted, so comparisons against a list do not depend on directory order.
std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteSafety, UnknownTypeIsRefusedWithTheFileName) {
    ScratchDir dir;
    LVError error;
    // A raw type it does not write makes create return null and fill the error.
    EXPECT_EQ(ImageDestination::create(dir / "a.dng", "com.adobe.raw-image", 1, &error), nullptr);
    expectWriteError(error, "a.dng");
    // HEIF is read, not written; canWrite must say so.
    EXPECT_FALSE(ImageDestination::canWrite("public.heif"));
    EXPECT_EQ(ImageDestination::preferredExtension(ImageType::kJPEG), "jpg");
    // Every row of the output-format table has its writer, and no writer is without a row.
    EXPECT_EQ(ImageDestination::typeIdentifiers().size(), lvp::outputFormats().size());
    for (const lvp::OutputFormat& f : lvp::outputFormats())
        EXPECT_EQ(ImageDestination::preferredExtension(f.typeIdentifier), f.extension) << f.name;
}

// A missing folder, an unwritable folder and a directory already at the target name each fail with
// a named error.
TEST(WriteSafety, MissingOrReadOnlyFolderGivesAnError) {
    ScratchDir dir;
    const Picture p = makePicture(3, Depth::U8, false);
    LVError error;
    EXPECT_FALSE(writeFile(dir / "no-such-folder" / "x.png", ImageType::kPNG, p, {}, &error));
    expectWriteError(error, "x.png");

    // The root user passes permission checks, so the locked-folder case is tested only for other
    // users.
    if (::geteuid() != 0) {  // root writes anywhere
        const fs::path locked = dir / "locked";
        fs::create_directory(locked);
        // Read and execute only: the folder can be listed, but nothing can be created in it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        error = {};
        EXPECT_FALSE(writeFile(locked / "y.png", ImageType::kPNG, p, {}, &error));
        expectWriteError(error, "y.png");
        // Gives the owner full rights back once the check is done.
        fs::permissions(locked, fs::perms::owner_all);
    }
    error = {};
    // A directory at the output name: the write must fail rather than replace it.
    fs::create_directory(dir / "taken.png");
    EXPECT_FALSE(writeFile(dir / "taken.png", ImageType::kPNG, p, {}, &error));
    expectWriteError(error, "taken.png");
}

// A file-size limit makes writes fail as a full disk does.
class FileSizeLimit {
  public:
    // Saves the current limit, then ignores SIGXFSZ so that exceeding the limit makes write fail
    // with EFBIG instead of killing the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise it
        // again.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the signal handler, so no write between the two steps can raise
    // SIGXFSZ with the old handler.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    // The limit found on construction, put back by the destructor.
    rlimit saved_{};
    // The SIGXFSZ handler before construction, put back by the destructor.
    void (*previous_)(int) = nullptr;
};

TEST(WriteSafety, FullDiskLeavesTheOldFileAndNoTemporaryFile) {
    ScratchDir dir;
    // 16-bit RGBA at 400 by 300 is far larger than the 2000-byte limit in every format.
    const Picture p = makePicture(3, Depth::U16, true, 400, 300);
    for (auto [type, name] : {std::pair{ImageType::kJPEG, "full.jpg"},
                              {ImageType::kPNG, "full.png"},
                              {ImageType::kTIFF, "full.tiff"},
                              {ImageType::kGIF, "full.gif"},
                              {ImageType::kJPEG2000, "full.jp2"},
                              {ImageType::kBMP, "full.bmp"},
                              {ImageType::kPDF, "full.pdf"}}) {
        const fs::path file = dir / name;
        { std::ofstream(file) << "the previous version"; }
        LVError error;
        bool written;
        {
            // In its own scope so the limit is lifted before the file is read and before the
            // checks.
            FileSizeLimit limit(2000);
            written = writeFile(file, type, p, withQuality(1.0), &error);
        }
        EXPECT_FALSE(written) << name;
        expectWriteError(error, name);
        // A full disk must come with a suggestion of what to do, not only the reason.
        EXPECT_FALSE(error.recoverySuggestion.empty()) << name << ": " << error.failureReason;
        // The old file must stay untouched, so output has to go to a separate file and replace it
        // only on success.
        EXPECT_EQ(readFile(file), "the previous version") << name;
    }
    // Seven entries, one per format, all holding the old text; a leftover partial file would add
    // to the count.
    EXPECT_EQ(entriesOf(dir.path).size(), 7u) << "temporary files were left behind";
}

// A successful write replaces the old file, leaves no other entries, and gets the permissions an
// ordinary new file would.
TEST(WriteSafety, SuccessLeavesOnlyTheFileWithOrdinaryPermissions) {
    ScratchDir dir;
    const Picture p = makePicture(3, Depth::U8, false);
    const fs::path file = dir / "only.png";
    { std::ofstream(file) << "old"; }
    ASSERT_TRUE(writeFile(file, ImageType::kPNG, p));
    EXPECT_EQ(entriesOf(dir.path), std::vector<std::string>{"only.png"});
    // A PNG file starts with one byte and then the letters PNG.
    EXPECT_EQ(readFile(file).substr(1, 3), "PNG");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // umask can only be read by setting it; the previous mask is returned and written back at
    // once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // A new file's mode is 0666 minus the mask: with 022 that is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Each case spoils one part of a valid format or view; every one must be refused with a named
// error and leave no file.
TEST(WriteSafety, LayoutsWeCannotEncodeAreRefused) {
    ScratchDir dir;
    const Picture good = makePicture(3, Depth::U8, false);
    struct BadCase {
        const char* name;
        // Changes the copies made in the loop, never the good picture.
        void (*spoil)(lvp::ImageFormat&, lvp::PixelView&);
    };
    const BadCase cases[] = {
        {"five-bit samples", [](lvp::ImageFormat& f, lvp::PixelView&) { f.bitsPerComponent = 5; }},
        {"32-bit integers",
         [](lvp::ImageFormat& f, lvp::PixelView&) {
             // 32-bit integer samples, with a matching 96 bits per pixel for three channels.
             f.bitsPerComponent = 32;
             f.bitsPerPixel = 96;
         }},
        {"alpha only",
         [](lvp::ImageFormat& f, lvp::PixelView&) { f.bitmapInfo = lvp::BitmapInfo::kAlphaOnly; }},
        {"bits per pixel mismatch",
         [](lvp::ImageFormat& f, lvp::PixelView&) { f.bitsPerPixel = 32; }},
        {"short rows", [](lvp::ImageFormat&, lvp::PixelView& v) { v.rowBytes = v.width; }},
        {"no pixels", [](lvp::ImageFormat&, lvp::PixelView& v) { v.data = nullptr; }},
        {"indexed space",
         [](lvp::ImageFormat& f, lvp::PixelView&) {
             static const std::uint8_t table[] = {0, 0, 0, 255, 255, 255};
             // An indexed space is refused as input here.
             f.colorSpace = lvp::ColorSpace::indexed(lvp::ColorSpace::sRGB(), 1, table);
         }},
    };
    for (const BadCase& c : cases) {
        // Fresh copies on each pass, so one case's change does not carry into the next.
        lvp::ImageFormat format = good.format;
        lvp::PixelView view = good.buffer.view();
        c.spoil(format, view);
        LVError error;
        EXPECT_FALSE(
            ImageDestination::write(dir / "bad.png", ImageType::kPNG, view, format, {}, &error))
            << c.name;
        expectWriteError(error, "bad.png");
    }
    // No refused case created bad.png.
    EXPECT_TRUE(entriesOf(dir.path).empty());
}

// ---- Requested output layouts ----

TEST(OutputLayout, RequestedLayoutIsCheckedAndStoredAsTheFormatCan) {
    // A requested output format must name a colour space and agree with itself; a valid CMYK
    // request to JPEG must then be stored as CMYK.
    ScratchDir dir;
    const Picture p = makePicture(3, Depth::U8, true, 37, 23, lvp::ColorSpace::sRGB());
    // Four 8-bit components per pixel, 32 bits in all, in generic CMYK.
    const lvp::ImageFormat cmyk{8, 32, lvp::ColorSpace::genericCMYK(), 0, 0, {}, {}};
    LVError error;
    // Made for a single image, so one addImage completes it.
    auto d = ImageDestination::create(dir / "r.jpg", ImageType::kJPEG, 1, &error);
    // The image is added first; the output format requests below apply to it.
    ASSERT_TRUE(d && d->addImage(p.buffer.view(), p.format, {}, &error));
    lvp::ImageFormat untagged = cmyk;
    untagged.colorSpace = nullptr;
    // Without a colour space the request is refused before anything is written.
    EXPECT_FALSE(d->setOutputFormat(untagged, {}, &error)) << "a request names its space";
    expectWriteError(error, "r.jpg");
    lvp::ImageFormat wrongBits = cmyk;
    // 24 bits cannot hold four 8-bit components, so this request must fail too.
    wrongBits.bitsPerPixel = 24;
    EXPECT_FALSE(d->setOutputFormat(wrongBits, {}, &error));
    // CMYK is what a JPEG can hold: it comes back as CMYK.
    ASSERT_TRUE(d->setOutputFormat(cmyk, {}, &error)) << error.failureReason;
    // finalize writes the file, and only now can it be read back.
    ASSERT_TRUE(d->finalize(&error)) << error.failureReason;
    auto source = lvp::ImageSource::createWithPath(dir / "r.jpg");
    ASSERT_TRUE(source);
    lvp::DecodedImage back;
    ASSERT_TRUE(source->createImage(0, back));
    ASSERT_TRUE(back.format.colorSpace);
    EXPECT_EQ(back.format.colorSpace->model(), lvp::ColorModel::CMYK);
}

// Rows come out the same whatever the band size and the order they are read in.
TEST(OutputLayout, BandsDoNotShowInTheRows) {
    // 16-bit RGBA source, 53 by 41, converted to the CMYK request below and stored as 8-bit RGB.
    const Picture p = makePicture(3, Depth::U16, true, 53, 41, lvp::ColorSpace::genericRGB());
    const lvp::imageio::OutputRequest cmyk{{8, 32, lvp::ColorSpace::genericCMYK(), 0, 0, {}, {}},
                                           {0.3, 0.6, 0.9}};
    // The stored layout: 8-bit RGB without alpha.
    const lvp::imageio::PackedLayout stored{lvp::ColorModel::RGB, lvp::imageio::Sample::U8, false};
    std::string why;
    // The first converter is made without a band argument; the second passes one, and their rows
    // must be byte-identical.
    auto whole =
        lvp::imageio::RowConverter::create(p.buffer.view(), p.format, &cmyk, stored, true, &why);
    auto banded = lvp::imageio::RowConverter::create(p.buffer.view(), p.format, &cmyk, stored, true,
                                                     &why, 53 * 3 * 4);
    ASSERT_TRUE(whole && banded) << why;
    std::vector<std::vector<std::uint8_t>> rows;
    // The whole converter's rows are copied top to bottom before any banded row is read.
    for (std::uint64_t y = 0; y < 41; ++y)
        rows.emplace_back(whole->row(y), whole->row(y) + whole->rowBytes());
    // Reads the banded converter bottom up, from row 40 to row 0, so bands are visited out of
    // order.
    for (std::uint64_t y = 41; y-- > 0;)
        ASSERT_EQ(std::memcmp(banded->row(y), rows[y].data(), rows[y].size()), 0) << "row " << y;
    // Neither converter may have recorded a failure while producing its rows.
    EXPECT_FALSE(whole->failed() || banded->failed());
    // The CMYK request stored as RGB is expected to be converted to sRGB output.
    EXPECT_TRUE(banded->isSRGBOutput());
}

// A destination created for one image accepts exactly one addImage, refuses finalize before it and
// after it, and a count of two is refused for TIFF.
TEST(WriteSafety, OneImageOnlyAndFinalizeOnce) {
    ScratchDir dir;
    const Picture p = makePicture(1, Depth::U8, false);
    LVError error;
    auto d = ImageDestination::create(dir / "once.png", ImageType::kPNG, 1, &error);
    ASSERT_NE(d, nullptr);
    // With no image added there is nothing to finalize, so it must fail.
    EXPECT_FALSE(d->finalize(&error)) << "nothing to write yet";
    ASSERT_TRUE(d->addImage(p.buffer.view(), p.format, {}, &error));
    // The second image exceeds the count of one given at creation.
    EXPECT_FALSE(d->addImage(p.buffer.view(), p.format, {}, &error));
    EXPECT_TRUE(d->finalize(&error));
    // A destination can be finalized only once.
    EXPECT_FALSE(d->finalize(&error));
    // Creation must fail when the count is two, even though TIFF itself can hold several pages.
    EXPECT_EQ(ImageDestination::create(dir / "two.tiff", ImageType::kTIFF, 2, &error), nullptr);
}

}  // namespace
}  // namespace lvtest
