// Decoding every supported format and layout to the right pixels: fixtures are made here from
// known pixel patterns with ImageMagick, libtiff and the codecs' own tools.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ImageTestSupport.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

using namespace lvtest;
using lvp::ColorModel;
using lvp::DecodedImage;
using lvp::ImageSource;
namespace prop = lvp::prop;

// The patterns below read W and H as well: busy gives alpha 0 in column 0 and alpha 255 in column
// W - 1 = 36, and smooth stretches 0..255 across W - 1 and H - 1.
constexpr int W = 37, H = 23;  // odd sizes catch stride and subsampling slips

// Many colours (so no tool turns it into a palette), every alpha level from 0 to 255.
Pixel busy(int x, int y) {
    // Each channel is masked to 0..255. For example, (1, 2) gives red 37 + 22 = 59, green 5 + 142
    // = 147, blue 6 and alpha 7 + 26 = 33. The alpha of column 0 is 0, so the test never checks
    // the colour of that column when the source has alpha.
    return {(x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (x * y * 3) & 255,
            x == 0       ? 0
            : x == W - 1 ? 255
                         : (x * 7 + y * 13) & 255};
}
// Six colours, for palette formats; alpha only 0 or 255.
Pixel few(int x, int y) {
    // The colour is chosen by (x / 4 + y / 3) % 6, which makes blocks 4 wide and 3 tall that shift
    // along the diagonal. For example, (9, 7) gives 2 + 2 = 4, which is {10, 20, 30, 255}.
    static const Pixel colours[] = {{255, 0, 0, 255},   {0, 255, 0, 255},  {0, 0, 255, 255},
                                    {255, 255, 0, 255}, {10, 20, 30, 255}, {200, 100, 50, 255}};
    Pixel p = colours[(x / 4 + y / 3) % 6];
    // Pixels on every seventh anti-diagonal, such as (0, 0) and (3, 4), become fully transparent.
    // The test reads this alpha only for cases whose source has alpha.
    if ((x + y) % 7 == 0) p[3] = 0;
    return p;
}
// Red, green and blue are equal, so greyscale writers keep every value. For example, (10, 5) gives
// 70 + 15 = 85.
Pixel gray(int x, int y) {
    // This value is masked to 0..255 like the busy channels.
    const int v = (x * 7 + y * 3) & 255;
    return {v, v, v, 255};
}
// Smooth, for lossy codecs.
Pixel smooth(int x, int y) {
    // Integer division truncates each ramp. Column 36 gives 255 and column 18 gives 4590 / 36 =
    // 127. Blue stays at 128 everywhere.
    return {x * 255 / (W - 1), y * 255 / (H - 1), 128, 255};
}
// 16-bit samples whose low bytes matter.
Pixel deep(int x, int y) {
    // Red and green stay below 65535 without masking: at most 36 * 1771 + 22 * 3 = 63822 and 22 *
    // 2843 + 17 = 62563. Blue is masked to 16 bits. A tolerance of 0.00001 is about 0.66 of one
    // step out of 65535, so each of these values must come back exactly.
    return {x * 1771 + y * 3, y * 2843 + 17, (x * y * 61) & 0xFFFF, 65535};
}

// Each case describes one fixture and what its decode must report. The pattern both writes the
// source and gives the expected pixels, and the command turns the source into the format under
// test.
struct FormatCase {
    const char* name;
    const char* command;  // {in} and {out} are replaced; the source is PPM/PAM
    const char* ext;
    // This is called once per pixel when writing the source and again when checking the decode.
    Pattern pattern;
    bool alpha;  // source has alpha (PAM)
    // Expected components are divided by this value, so a 255 source and a 65535 source both
    // compare on the 0..1 scale.
    int maxval;  // 255 or 65535
    // Compared with the type the ImageSource reports for the written file.
    std::string_view type;
    unsigned bpc;  // expected bits per component of the decoded image
    ColorModel model;
    // Checked against both the kHasAlpha property and the alpha flag of the decoded bitmap.
    bool expectAlpha;
    // Compared with the absolute difference of normalised components. 0.002 is about half of one
    // 8-bit step (0.51 / 255), so lossless 8-bit cases must match exactly. The lossy cases allow
    // more.
    double tolerance;  // per component, 0..1
};

// Each entry becomes one parameterised test named after its first field. The palette sources that
// carry transparency (png_palette_trns, gif_transparent) expect an RGB model with alpha rather
// than Indexed. In the chained heic and jxl commands, "{in}.png" is filled too, so an intermediate
// PNG is written beside the source.
const FormatCase kCases[] = {
    {"png_rgb8", "convert {in} PNG24:{out}", "png", busy, false, 255, lvp::UTType::kPNG, 8,
     ColorModel::RGB, false, 0.002},
    {"png_rgba8", "convert {in} PNG32:{out}", "png", busy, true, 255, lvp::UTType::kPNG, 8,
     ColorModel::RGB, true, 0.002},
    {"png_rgb16", "convert {in} PNG48:{out}", "png", deep, false, 65535, lvp::UTType::kPNG, 16,
     ColorModel::RGB, false, 0.00001},
    {"png_gray8", "convert {in} -define png:color-type=0 -define png:bit-depth=8 PNG:{out}", "png",
     gray, false, 255, lvp::UTType::kPNG, 8, ColorModel::Monochrome, false, 0.002},
    {"png_palette", "convert {in} PNG8:{out}", "png", few, false, 255, lvp::UTType::kPNG, 8,
     ColorModel::Indexed, false, 0.002},
    {"png_palette_trns", "convert {in} PNG8:{out}", "png", few, true, 255, lvp::UTType::kPNG, 8,
     ColorModel::RGB, true, 0.002},
    {"tiff_none", "convert {in} -compress None TIFF:{out}", "tif", busy, false, 255,
     lvp::UTType::kTIFF, 8, ColorModel::RGB, false, 0.002},
    {"tiff_lzw_alpha", "convert {in} -compress LZW TIFF:{out}", "tif", busy, true, 255,
     lvp::UTType::kTIFF, 8, ColorModel::RGB, true, 0.002},
    {"tiff_zip16", "convert {in} -compress Zip -depth 16 TIFF:{out}", "tif", deep, false, 65535,
     lvp::UTType::kTIFF, 16, ColorModel::RGB, false, 0.00001},
    {"tiff_packbits_gray", "convert {in} -compress RLE -type Grayscale TIFF:{out}", "tif", gray,
     false, 255, lvp::UTType::kTIFF, 8, ColorModel::Monochrome, false, 0.002},
    {"tiff_planar", "convert {in} -interlace Plane TIFF:{out}", "tif", busy, false, 255,
     lvp::UTType::kTIFF, 8, ColorModel::RGB, false, 0.002},
    {"tiff_tiled", "convert {in} -define tiff:tile-geometry=16x16 TIFF:{out}", "tif", busy, true,
     255, lvp::UTType::kTIFF, 8, ColorModel::RGB, true, 0.002},
    {"tiff_palette", "convert {in} -type Palette TIFF:{out}", "tif", few, false, 255,
     lvp::UTType::kTIFF, 8, ColorModel::Indexed, false, 0.002},
    {"tiff_jpeg", "convert {in} -compress JPEG -quality 95 TIFF:{out}", "tif", smooth, false, 255,
     lvp::UTType::kTIFF, 8, ColorModel::RGB, false, 0.05},
    {"gif", "convert {in} GIF:{out}", "gif", few, false, 255, lvp::UTType::kGIF, 8,
     ColorModel::Indexed, false, 0.002},
    {"gif_transparent", "convert {in} GIF:{out}", "gif", few, true, 255, lvp::UTType::kGIF, 8,
     ColorModel::RGB, true, 0.002},
    {"bmp24", "convert {in} BMP3:{out}", "bmp", busy, false, 255, lvp::UTType::kBMP, 8,
     ColorModel::RGB, false, 0.002},
    {"bmp32_alpha", "convert {in} BMP:{out}", "bmp", busy, true, 255, lvp::UTType::kBMP, 8,
     ColorModel::RGB, true, 0.002},
    {"bmp_palette", "convert {in} -type Palette BMP3:{out}", "bmp", few, false, 255,
     lvp::UTType::kBMP, 8, ColorModel::Indexed, false, 0.002},
    {"bmp_rle8", "convert {in} -type Palette -compress RLE BMP3:{out}", "bmp", few, false, 255,
     lvp::UTType::kBMP, 8, ColorModel::Indexed, false, 0.002},
    {"webp_lossless", "convert {in} -define webp:lossless=true -define webp:exact=true WEBP:{out}",
     "webp", busy, true, 255, lvp::UTType::kWebP, 8, ColorModel::RGB, true, 0.002},
    {"webp_lossy", "convert {in} -quality 95 WEBP:{out}", "webp", smooth, false, 255,
     lvp::UTType::kWebP, 8, ColorModel::RGB, false, 0.06},
    {"jp2", "opj_compress -n 3 -i {in} -o {out}", "jp2", busy, false, 255, lvp::UTType::kJPEG2000,
     8, ColorModel::RGB, false, 0.002},
    {"j2k16", "opj_compress -n 3 -i {in} -o {out}", "j2k", deep, false, 65535,
     lvp::UTType::kJPEG2000, 16, ColorModel::RGB, false, 0.00001},
    {"jpeg", "convert {in} -quality 95 JPEG:{out}", "jpg", smooth, false, 255, lvp::UTType::kJPEG,
     8, ColorModel::RGB, false, 0.04},
    {"jpeg_progressive_gray", "convert {in} -quality 95 -type Grayscale -interlace JPEG JPEG:{out}",
     "jpg", gray, false, 255, lvp::UTType::kJPEG, 8, ColorModel::Monochrome, false, 0.04},
    {"heic", "convert {in} {in}.png && heif-enc -q 95 {in}.png -o {out}", "heic", smooth, false,
     255, lvp::UTType::kHEIC, 8, ColorModel::RGB, false, 0.08},
    {"jxl_lossless", "convert {in} {in}.png && cjxl -d 0 {in}.png {out}", "jxl", busy, false, 255,
     lvp::UTType::kJPEGXL, 8, ColorModel::RGB, false, 0.002},
    {"jxl_alpha", "convert {in} PNG32:{in}.png && cjxl -d 0 {in}.png {out}", "jxl", busy, true, 255,
     lvp::UTType::kJPEGXL, 8, ColorModel::RGB, true, 0.002},
    {"jxl16", "convert {in} {in}.png && cjxl -d 0 {in}.png {out}", "jxl", deep, false, 65535,
     lvp::UTType::kJPEGXL, 16, ColorModel::RGB, false, 0.00001},
    {"jxl_lossy", "convert {in} {in}.png && cjxl -d 1 {in}.png {out}", "jxl", smooth, false, 255,
     lvp::UTType::kJPEGXL, 8, ColorModel::RGB, false, 0.12},
    {"psd_rgb", "convert {in} PSD:{out}", "psd", busy, false, 255, lvp::UTType::kPSD, 8,
     ColorModel::RGB, false, 0.002},
    {"psd_gray", "convert {in} -type Grayscale PSD:{out}", "psd", gray, false, 255,
     lvp::UTType::kPSD, 8, ColorModel::Monochrome, false, 0.002},
    {"psd16", "convert {in} PSD:{out}", "psd", deep, false, 65535, lvp::UTType::kPSD, 16,
     ColorModel::RGB, false, 0.00001},
};

// {in} is replaced first, then {out}. Each inner loop searches from the start again until no
// placeholder is left. For example, "convert {in} PNG24:{out}" becomes "convert ", q(in), "
// PNG24:" and q(out) joined together.
std::string fill(std::string cmd, const fs::path& in, const fs::path& out) {
    // The key is a C string, so std::string_view gives its length for the replace below.
    for (auto [key, value] : {std::pair{"{in}", in}, std::pair{"{out}", out}})
        for (std::size_t at; (at = cmd.find(key)) != std::string::npos;)
            cmd.replace(at, std::string_view(key).size(), q(value));
    // The command is taken by value and returned, so the table entry itself never changes.
    return cmd;
}

// This fixture holds no state; GetParam supplies the table row for each instance.
class FormatTest : public ::testing::TestWithParam<FormatCase> {};

// The order is: write the source, run the external tool, open the result, check the metadata,
// decode, then compare every pixel with the pattern.
TEST_P(FormatTest, DecodesKnownPixels) {
    const FormatCase& c = GetParam();
    const fs::path dir = scratchDir();
    // PPM has no alpha channel, so sources with alpha are written as PAM.
    const fs::path in = dir / (c.alpha ? "source.pam" : "source.ppm");
    writePnm(in, W, H, c.pattern, c.alpha, c.maxval);
    const fs::path out = dir / (std::string("image.") + c.ext);
    // This is an ASSERT, so a failed or missing tool stops this case before the missing file is
    // opened.
    ASSERT_TRUE(run(fill(c.command, in, out)));

    LVError error;
    // On failure, the reason is read from error.failureReason in the message below.
    auto source = ImageSource::createWithPath(out, &error);
    ASSERT_TRUE(source) << error.failureReason;
    // The status must be Complete; any other status means the file was not fully usable, and the
    // message explains why.
    ASSERT_EQ(source->status(), ImageSource::Status::Complete) << source->statusMessage();
    EXPECT_EQ(source->type(), c.type);
    EXPECT_EQ(source->count(), 1u);

    // Index 0 is the only image, as the count check above requires.
    auto props = source->properties(0, &error);
    ASSERT_TRUE(props) << error.failureReason;
    EXPECT_EQ(props->find(prop::kPixelWidth)->integerOr(0), W);
    EXPECT_EQ(props->find(prop::kPixelHeight)->integerOr(0), H);
    // Compared with expectAlpha, not with the source's alpha flag, so the case states what the
    // decoder must report.
    EXPECT_EQ(props->find(prop::kHasAlpha)->boolOr(false), c.expectAlpha);

    DecodedImage image;
    ASSERT_TRUE(source->createImage(0, image, &error)) << error.failureReason;
    // These are ASSERTs because the comparison loop below reads every pixel in W x H and must not
    // run past a smaller buffer.
    ASSERT_EQ(image.buffer.width(), std::uint64_t(W));
    ASSERT_EQ(image.buffer.height(), std::uint64_t(H));
    EXPECT_EQ(image.format.bitsPerComponent, c.bpc);
    ASSERT_TRUE(image.format.colorSpace);
    EXPECT_EQ(image.format.colorSpace->model(), c.model);
    EXPECT_EQ(lvp::BitmapInfo::hasAlpha(image.format.bitmapInfo), c.expectAlpha);
    // 16-bit decodes must state little-endian component order in bitmapInfo.
    if (c.bpc == 16) {
        EXPECT_TRUE(image.format.bitmapInfo & lvp::BitmapInfo::kByteOrder16Little);
    }
    if (c.bpc == 32) {
        EXPECT_TRUE(lvp::BitmapInfo::isFloat(image.format.bitmapInfo));
    }

    // All mismatches are counted, but only the first three are reported one by one, which keeps a
    // broken decode from flooding the log.
    int mismatches = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Pixel want = c.pattern(x, y);
            // sampleAt gives four normalised components per pixel, and the loop compares all four.
            const auto got = sampleAt(image, x, y);
            // Without a source alpha, every pixel is expected opaque. For busy with alpha, column
            // 0 gives 0 / 255 = 0, so its colour channels are skipped below.
            const double alpha = c.alpha ? want[3] / double(c.maxval) : 1.0;
            const bool gifLike = c.expectAlpha && c.model == ColorModel::RGB && alpha == 0;
            for (int ch = 0; ch < 4; ++ch) {
                // For example, a wanted 59 with maxval 255 is expected as about 0.2314, and
                // channel 3 is compared with the alpha from above.
                const double expected = ch == 3 ? alpha : want[ch] / double(c.maxval);
                // Fully transparent pixels may carry any colour.
                if (ch < 3 && (alpha == 0 || gifLike)) continue;
                // Because of the &&, mismatches grows only for an out-of-tolerance channel, and
                // only counts 1 to 3 print a failure.
                if (std::abs(got[ch] - expected) > c.tolerance && ++mismatches <= 3)
                    ADD_FAILURE() << c.name << " pixel (" << x << ", " << y << ") channel " << ch
                                  << ": " << got[ch] << " != " << expected;
            }
        }
    // This reports the total, so a case with many bad channels shows how many there were, not just
    // the first three.
    EXPECT_EQ(mismatches, 0);
}

// The generator uses the case name as the test name suffix, so names in the table must be valid
// gtest names of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Layouts only libtiff writes precisely: CMYK, Lab, min-is-white, 1-bit, pages ----

struct TiffWriter {
    // Opened for writing in the constructor and closed in the destructor. TIFFClose writes the
    // directory, so each test scopes the writer in a block and the file is complete before it is
    // read.
    TIFF* tif;
    explicit TiffWriter(const fs::path& p) : tif(TIFFOpen(p.c_str(), "w")) {}
    ~TiffWriter() {
        if (tif) TIFFClose(tif);
    }
    // This must run before rows, because libtiff needs the image fields set before the first
    // scanline. The samples are contiguous with 5 rows per strip, so H = 23 is written as five
    // strips, the last holding 3 rows.
    void header(int w, int h, int spp, int bps, int photometric) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 5);
    }
    // data must hold h * rowBytes bytes. Each row is written as sample plane 0, which is the only
    // plane in the contiguous layout. The const_cast is there only because TIFFWriteScanline takes
    // a non-const buffer.
    void rows(const std::vector<std::uint8_t>& data, std::size_t rowBytes, int h) {
        for (int y = 0; y < h; ++y)
            TIFFWriteScanline(tif, const_cast<std::uint8_t*>(&data[y * rowBytes]), y, 0);
    }
};

// The samples are stored raw and must come back byte for byte, with no inversion or conversion.
TEST(TiffLayouts, CmykSamplesAreKeptAsTheyAre) {
    const fs::path file = scratchDir() / "cmyk.tif";
    std::vector<std::uint8_t> data(W * H * 4);
    // The cast wraps the values modulo 256. For example, i = 40 gives 280, which is stored as 24.
    for (int i = 0; i < W * H * 4; ++i) data[i] = std::uint8_t(i * 7);
    {
        TiffWriter t(file);
        t.header(W, H, 4, 8, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t.tif, TIFFTAG_INKSET, INKSET_CMYK);
        t.rows(data, W * 4, H);
    }
    auto source = ImageSource::createWithPath(file);
    ASSERT_TRUE(source);
    auto props = source->properties(0);
    ASSERT_TRUE(props);
    // The property names the model as a string, while the decode below reports it as a ColorModel.
    EXPECT_EQ(*props->find(prop::kColorModel)->string(), "CMYK");
    DecodedImage image;
    ASSERT_TRUE(source->createImage(0, image));
    EXPECT_EQ(image.format.colorSpace->model(), ColorModel::CMYK);
    EXPECT_EQ(image.format.bitsPerPixel, 32u);
    // An empty decode array means the stored sample values are used as they are.
    EXPECT_TRUE(image.format.decode.empty());
    // Only W * 4 bytes of each row are compared, so any row padding in the buffer is ignored.
    for (int y = 0; y < H; ++y)
        ASSERT_EQ(std::memcmp(image.buffer.row(y), &data[y * W * 4], W * 4), 0) << "row " << y;
}

TEST(TiffLayouts, FloatSamplesStayFloat) {
    const fs::path file = scratchDir() / "float.tif";
    std::vector<float> data(W * H * 3);
    // The values are i % 97 / 96 in 0..1, plus 0.5 on every fifth sample, so some exceed 1.0. The
    // byte check below shows these are not clamped.
    for (int i = 0; i < W * H * 3; ++i)
        data[i] = float(i % 97) / 96.0f + (i % 5 == 0 ? 0.5f : 0.0f);
    {
        TiffWriter t(file);
        t.header(W, H, 3, 32, PHOTOMETRIC_RGB);
        TIFFSetField(t.tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
        // Deflate with the floating-point predictor makes the decoder undo that predictor before
        // the bytes can match.
        TIFFSetField(t.tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t.tif, TIFFTAG_PREDICTOR, PREDICTOR_FLOATINGPOINT);
        // The floats are copied into bytes in host order. Each row is W * 12 bytes: three samples
        // of four bytes.
        std::vector<std::uint8_t> bytes(data.size() * 4);
        std::memcpy(bytes.data(), data.data(), bytes.size());
        t.rows(bytes, W * 12, H);
    }
    auto source = ImageSource::createWithPath(file);
    ASSERT_TRUE(source);
    auto props = source->properties(0);
    ASSERT_TRUE(props);
    EXPECT_TRUE(props->find(prop::kIsFloat)->boolOr(false));
    EXPECT_EQ(props->find(prop::kDepth)->integerOr(0), 32);
    DecodedImage image;
    ASSERT_TRUE(source->createImage(0, image));
    // The bitmapInfo must match exactly: float, 32-bit little-endian, and no alpha flag.
    EXPECT_EQ(image.format.bitmapInfo,
              lvp::BitmapInfo::kFloatComponents | lvp::BitmapInfo::kByteOrder32Little);
    for (int y = 0; y < H; ++y)
        ASSERT_EQ(std::memcmp(image.buffer.row(y), &data[y * W * 3], W * 12), 0) << "row " << y;
}

TEST(TiffLayouts, CieLabGetsUnsignedChromaAndADecodeArray) {
    const fs::path file = scratchDir() / "lab.tif";
    // L = 50 (128), a = -20, b = +40 as signed bytes.
    std::vector<std::uint8_t> data(W * H * 3);
    for (int i = 0; i < W * H; ++i) {
        // 128 of 255 in L's 0..100 range is 128 * 100 / 255, about 50.2, which is the value
        // expected below.
        data[i * 3] = 128;
        // A signed byte of -20 is stored as 236.
        data[i * 3 + 1] = std::uint8_t(std::int8_t(-20));
        data[i * 3 + 2] = 40;
    }
    {
        TiffWriter t(file);
        t.header(W, H, 3, 8, PHOTOMETRIC_CIELAB);
        t.rows(data, W * 3, H);
    }
    auto source = ImageSource::createWithPath(file);
    ASSERT_TRUE(source);
    DecodedImage image;
    ASSERT_TRUE(source->createImage(0, image));
    EXPECT_EQ(image.format.colorSpace->model(), ColorModel::Lab);
    // Every pixel is the same, so any position will do.
    const auto lab = sampleAt(image, 3, 4);
    EXPECT_NEAR(lab[0], 50.2, 0.1);
    EXPECT_NEAR(lab[1], -20.0, 0.6);
    EXPECT_NEAR(lab[2], 40.0, 0.6);
    // The thumbnail converts Lab to sRGB: a = -20, b = 40 is a yellowish green.
    DecodedImage thumb;
    // The size limit of 64 exceeds the 37 x 23 image, so the thumbnail has the full size, and
    // pixel (1, 1) is inside it.
    ASSERT_TRUE(source->createThumbnail(0, 64, thumb));
    const auto rgb = sampleAt(thumb, 1, 1);
    // For a yellowish green, both green and red must exceed blue.
    EXPECT_GT(rgb[1], rgb[2]);
    EXPECT_GT(rgb[0], rgb[2]);
}

TEST(TiffLayouts, BilevelMinIsWhiteIsExpandedAndInverted) {
    const fs::path file = scratchDir() / "fax.tif";
    // 19 one-bit pixels need (19 + 7) / 8 = 3 bytes per row.
    const int w = 19, h = 5, rowBytes = (w + 7) / 8;
    std::vector<std::uint8_t> data(rowBytes * h, 0);
    // Bits fill from the most significant end. Row 0 sets x = 0, 3 and 6, so its first byte is
    // 0x80 | 0x10 | 0x02 = 0x92.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) % 3 == 0) data[y * rowBytes + x / 8] |= std::uint8_t(0x80 >> (x % 8));
    {
        TiffWriter t(file);
        // With min-is-white photometric, a set bit is black, so the set positions must decode to 0
        // and all others to 255.
        t.header(w, h, 1, 1, PHOTOMETRIC_MINISWHITE);
        // Group 4 fax compression takes one bit per sample, which the header above gives.
        TIFFSetField(t.tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        t.rows(data, rowBytes, h);
    }
    auto source = ImageSource::createWithPath(file);
    ASSERT_TRUE(source);
    // The file reports depth 1, while the decode below expands each pixel to a byte.
    EXPECT_EQ(source->properties(0)->find(prop::kDepth)->integerOr(0), 1);
    DecodedImage image;
    ASSERT_TRUE(source->createImage(0, image)) << source->statusMessage();
    ASSERT_EQ(image.format.bitsPerPixel, 8u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(image.buffer.row(y)[x], (x + y) % 3 == 0 ? 0 : 255) << x << "," << y;
}

TEST(TiffLayouts, PagesAreCountedAndEachDecodes) {
    const fs::path dir = scratchDir();
    // Each page has its own size and pattern, so a page read from the wrong directory shows up as
    // a wrong width.
    writePnm(dir / "a.ppm", 10, 8, busy);
    writePnm(dir / "b.ppm", 12, 9, gray);
    writePnm(dir / "c.ppm", 14, 7, few);
    // Given several inputs, convert writes one TIFF page for each, in order.
    ASSERT_TRUE(run("convert " + q(dir / "a.ppm") + " " + q(dir / "b.ppm") + " " +
                    q(dir / "c.ppm") + " TIFF:" + q(dir / "pages.tif")));
    auto source = ImageSource::createWithPath(dir / "pages.tif");
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 3u);
    // Both counts must agree on this file.
    EXPECT_EQ(source->pageCount(), 3u);
    const int widths[] = {10, 12, 14};
    for (std::size_t i = 0; i < 3; ++i) {
        DecodedImage image;
        ASSERT_TRUE(source->createImage(i, image));
        EXPECT_EQ(image.buffer.width(), std::uint64_t(widths[i]));
        EXPECT_EQ(source->properties(i)->find(prop::kPixelWidth)->integerOr(0), widths[i]);
    }
    DecodedImage none;
    LVError error;
    // Index 3 is one past the last page. It must fail, and it must fill error.description.
    EXPECT_FALSE(source->createImage(3, none, &error));
    EXPECT_FALSE(error.description.empty());
}

// ---- CMYK JPEG, as Adobe applications write it (inverted, said so by an APP14 marker) ----

TEST(JpegLayouts, AdobeCmykIsDecodedWithAnInvertingDecodeArray) {
    // A uniform CMYK TIFF is written with libtiff, and ImageMagick then turns it into the JPEG
    // under test.
    const fs::path dir = scratchDir();
    const std::uint8_t ink[4] = {20, 140, 200, 60};
    std::vector<std::uint8_t> data(W * H * 4);
    for (int i = 0; i < W * H; ++i) std::memcpy(&data[i * 4], ink, 4);
    {
        TiffWriter t(dir / "cmyk.tif");
        t.header(W, H, 4, 8, PHOTOMETRIC_SEPARATED);
        t.rows(data, W * 4, H);
    }
    // Quality 98 on a flat colour keeps the samples close to the inks, which the tolerance of 3
    // below relies on.
    ASSERT_TRUE(run("convert " + q(dir / "cmyk.tif") + " -quality 98 JPEG:" + q(dir / "cmyk.jpg")));
    auto source = ImageSource::createWithPath(dir / "cmyk.jpg");
    ASSERT_TRUE(source);
    EXPECT_EQ(*source->properties(0)->find(prop::kColorModel)->string(), "CMYK");
    DecodedImage image;
    ASSERT_TRUE(source->createImage(0, image));
    EXPECT_EQ(image.format.colorSpace->model(), ColorModel::CMYK);
    // The decode array has eight values: a pair for each of the four components.
    ASSERT_EQ(image.format.decode.size(), 8u);
    const auto cmyk = sampleAt(image, 5, 5);
    // Once the decode array is applied, each component, scaled back to 0..255, must be within 3 of
    // the ink it was written with.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(cmyk[c] * 255, ink[c], 3) << "ink " << c;
}

// ---- Thumbnails ----

TEST(Thumbnails, AreScaledToTheLongerSideAndNeverEnlarged) {
    // A 400 x 300 source with a limit of 100 on the longer side gives 100 x 75, a factor of 1/4.
    const fs::path dir = scratchDir();
    writePnm(dir / "big.ppm", 400, 300, [](int x, int y) {
        return Pixel{x % 256, y % 256, 90, 255};
    });
    ASSERT_TRUE(run("convert " + q(dir / "big.ppm") + " -quality 90 " + q(dir / "big.jpg")));
    ASSERT_TRUE(run("convert " + q(dir / "big.ppm") + " PNG24:" + q(dir / "big.png")));
    ASSERT_TRUE(run("convert " + q(dir / "big.ppm") + " -quality 90 " + q(dir / "big.webp")));
    ASSERT_TRUE(run("opj_compress -i " + q(dir / "big.ppm") + " -o " + q(dir / "big.jp2")));
    // heif-enc is given the PNG made above.
    ASSERT_TRUE(run("heif-enc -q 90 " + q(dir / "big.png") + " -o " + q(dir / "big.heic")));
    // Each takes its own reduced path: DCT scaling, none, WebP scaling, a JPEG 2000 level, HEIF.
    for (const char* name : {"big.jpg", "big.png", "big.webp", "big.jp2", "big.heic"}) {
        auto source = ImageSource::createWithPath(dir / name);
        ASSERT_TRUE(source);
        DecodedImage t;
        ASSERT_TRUE(source->createThumbnail(0, 100, t));
        EXPECT_EQ(t.buffer.width(), 100u) << name;
        EXPECT_EQ(t.buffer.height(), 75u) << name;
        // Whatever the source format, thumbnails are 32 bits per pixel in an RGB model.
        EXPECT_EQ(t.format.bitsPerPixel, 32u);
        EXPECT_EQ(t.format.colorSpace->model(), ColorModel::RGB);
        // The average of a box: column 0..3 of row 0..3 → red ≈ 1.5, blue exactly 90.
        EXPECT_NEAR(sampleAt(t, 0, 0)[2] * 255, 90, 6) << name;
        // The same DecodedImage is reused. A limit of 1000 is above 400, so the thumbnail keeps
        // the full width.
        ASSERT_TRUE(source->createThumbnail(0, 1000, t));
        EXPECT_EQ(t.buffer.width(), 400u) << name;
    }
}

// Every EXIF orientation, compared with ImageMagick's own auto-orient.
TEST(Thumbnails, ApplyEveryExifOrientation) {
    const fs::path dir = scratchDir();
    // A 40 x 20 image with four single-colour quadrants makes each rotation and mirror visible.
    writePnm(dir / "quad.ppm", 40, 20, [](int x, int y) {
        return x < 20 ? (y < 10 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255})
                      : (y < 10 ? Pixel{0, 255, 0, 255} : Pixel{255, 255, 255, 255});
    });
    ASSERT_TRUE(run("convert " + q(dir / "quad.ppm") + " -quality 95 " + q(dir / "quad.jpg")));
    // Each orientation gets its own copy of the same JPEG with only the EXIF tag changed, and the
    // ImageMagick auto-orient output is the reference.
    for (int o = 1; o <= 8; ++o) {
        // "o" + std::string trips a false -Wrestrict at -O3 (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const fs::path jpg = dir / ("o" + std::to_string(o) + ".jpg");
#pragma GCC diagnostic pop
        fs::copy_file(dir / "quad.jpg", jpg, fs::copy_options::overwrite_existing);
        // With "#=", exiftool writes the numeric Orientation value.
        ASSERT_TRUE(run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(o) + " " +
                        q(jpg)));
        ASSERT_TRUE(run("convert " + q(jpg) + " -auto-orient ppm:" + q(dir / "ref.ppm")));
        int rw = 0, rh = 0;
        // readPpm returns the reference pixels row by row and sets its size. For orientations that
        // swap the sides, the size is 20 x 40.
        const auto ref = readPpm(dir / "ref.ppm", rw, rh);

        auto source = ImageSource::createWithPath(jpg);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties(0)->find(prop::kOrientation)->integerOr(0), o);
        DecodedImage t;
        // The limit of 64 exceeds both sides, so the thumbnail is not scaled and its size must
        // equal the reference.
        ASSERT_TRUE(source->createThumbnail(0, 64, t));
        ASSERT_EQ(int(t.buffer.width()), rw) << "orientation " << o;
        ASSERT_EQ(int(t.buffer.height()), rh) << "orientation " << o;
        // Sample the centre of each quadrant, away from the JPEG's blurred edges.
        for (auto [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
            // For a 20 x 40 reference, the four points are (5, 10), (15, 10), (5, 30) and (15,
            // 30).
            const int x = int(fx * rw), y = int(fy * rh);
            const auto got = sampleAt(t, x, y);
            // A tolerance of 24 out of 255 leaves room for JPEG error around the quadrant colours.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c] * 255, ref[std::size_t(y) * rw + x][c], 24)
                    << "orientation " << o << " at " << x << "," << y;
        }
        DecodedImage stored;
        // The last argument is false, and the width stays 40 for every orientation, so this
        // thumbnail ignores the tag.
        ASSERT_TRUE(source->createThumbnail(0, 64, stored, nullptr, false));
        EXPECT_EQ(stored.buffer.width(), 40u);
    }
}

// Small thumbnails of a camera JPEG come from its EXIF thumbnail (green here, unlike the photo)
// when that is large enough and shows the whole picture; otherwise from the photo itself.
TEST(Thumbnails, SmallJpegThumbnailsUseTheExifThumbnailWhenItFits) {
    const fs::path dir = scratchDir();
    // The photo is a red-to-blue gradient with almost no green, so a lime centre in a thumbnail
    // can only come from the embedded EXIF thumbnail.
    ASSERT_TRUE(run("convert -size 1200x900 gradient:red-blue -quality 90 " + q(dir / "p.jpg")));
    const struct {
        const char* name;
        const char* thumbSize;
        std::uint32_t request;
        bool fromThumbnail;
    } cases[] = {
        {"fits.jpg", "160x120", 100, true},
        {"too-small.jpg", "160x120", 300, false},
        {"letterboxed.jpg", "160x160", 100, false},
    };
    // Each case makes its own lime thumbnail and embeds it in a fresh copy of the photo.
    for (const auto& c : cases) {
        ASSERT_TRUE(
            run(std::string("convert -size ") + c.thumbSize + " xc:lime " + q(dir / "t.jpg")));
        fs::copy_file(dir / "p.jpg", dir / c.name, fs::copy_options::overwrite_existing);
        // With "<=", exiftool reads the ThumbnailImage value from the named file.
        ASSERT_TRUE(run("exiftool -q -overwrite_original '-ThumbnailImage<=" +
                        (dir / "t.jpg").string() + "' " + q(dir / c.name)));
        auto source = ImageSource::createWithPath(dir / c.name);
        ASSERT_TRUE(source);
        DecodedImage t;
        ASSERT_TRUE(source->createThumbnail(0, c.request, t)) << c.name;
        EXPECT_EQ(t.buffer.width(), c.request) << c.name;
        // The photo is 4:3, so a request of 100 gives 75 rows and a request of 300 gives 225.
        EXPECT_EQ(t.buffer.height(), c.request * 3 / 4) << c.name;
        const auto centre = sampleAt(t, t.buffer.width() / 2, t.buffer.height() / 2);
        // Green above 0.8 at the centre means the lime EXIF thumbnail was used.
        EXPECT_EQ(centre[1] > 0.8, c.fromThumbnail) << c.name;
    }
}

TEST(Thumbnails, LargeJpegThumbnailMatchesAFullDecode) {
    const fs::path dir = scratchDir();
    // This file has no EXIF thumbnail, so the 160 x 120 result must come from the photo itself.
    ASSERT_TRUE(run("convert -size 1600x1200 gradient:red-blue -quality 90 " + q(dir / "g.jpg")));
    auto source = ImageSource::createWithPath(dir / "g.jpg");
    ASSERT_TRUE(source);
    DecodedImage t;
    ASSERT_TRUE(source->createThumbnail(0, 160, t));
    EXPECT_EQ(t.buffer.width(), 160u);
    EXPECT_EQ(t.buffer.height(), 120u);
    // The gradient runs from red at the top to blue at the bottom. Its first and last rows show
    // whether the whole picture was kept.
    const auto top = sampleAt(t, 80, 0), bottom = sampleAt(t, 80, 119);
    EXPECT_GT(top[0], 0.9);
    EXPECT_LT(top[2], 0.1);
    EXPECT_GT(bottom[2], 0.9);
    EXPECT_LT(bottom[0], 0.1);
}

// A reduced read is the smallest reduction the codec offers (JPEG DCT scaling, JPEG 2000
// resolution levels, WebP scaling) that still covers the minimum on both sides (JPEG 2000: twice
// the minimum), never the EXIF thumbnail; formats without reduced decoding give the full size.
TEST(ReducedDecoding, TakesTheSmallestReductionCoveringBothSides) {
    const fs::path dir = scratchDir();
    ASSERT_TRUE(run("convert -size 1200x900 gradient:red-blue -quality 90 " + q(dir / "p.jpg")));
    // The lime EXIF thumbnail embedded in p.jpg lets the colour check below show that reduced
    // reads never use it.
    ASSERT_TRUE(run("convert -size 160x120 xc:lime " + q(dir / "t.jpg")));
    ASSERT_TRUE(run("exiftool -q -overwrite_original '-ThumbnailImage<=" +
                    (dir / "t.jpg").string() + "' " + q(dir / "p.jpg")));
    ASSERT_TRUE(run("convert -size 1200x900 gradient:red-blue " + q(dir / "p.png")));
    // Five resolution levels below the full one: 600, 300, 150, 75 and 38 pixels wide.
    ASSERT_TRUE(run("convert " + q(dir / "p.png") + " " + q(dir / "p.jp2")));
    ASSERT_TRUE(run("convert " + q(dir / "p.png") + " -quality 90 " + q(dir / "p.webp")));
    const struct {
        const char* file;
        std::uint64_t minWidth, minHeight, width, height;
    } cases[] = {
        {"p.jpg", 0, 0, 1200, 900},     // no minimum: full size
        {"p.jpg", 100, 10, 150, 113},   // 1/8, sides rounded up
        {"p.jpg", 151, 10, 300, 225},   // the width needs 2/8
        {"p.jpg", 10, 226, 450, 338},   // the height needs 3/8
        {"p.jpg", 500, 375, 600, 450},  // 4/8
        {"p.jpg", 1051, 1, 1200, 900},  // only the full size covers it
        {"p.jpg", 5000, 5000, 1200, 900},
        {"p.png", 100, 100, 1200, 900},  // no reduced decoding
        // JPEG 2000: the smallest resolution level covering twice the minimum on both sides
        // (sides rounded up).
        {"p.jp2", 0, 0, 1200, 900},
        {"p.jp2", 75, 10, 150, 113},
        {"p.jp2", 76, 10, 300, 225},
        {"p.jp2", 10, 113, 600, 450},
        {"p.jp2", 301, 1, 1200, 900},
        // WebP scales to any size: one factor, the smallest covering both sides.
        {"p.webp", 0, 0, 1200, 900},
        {"p.webp", 500, 10, 500, 375},
        {"p.webp", 100, 300, 400, 300},
        {"p.webp", 1199, 900, 1200, 900},
    };
    // Each case opens the file again and decodes it with only the minimum size set.
    for (const auto& c : cases) {
        auto source = ImageSource::createWithPath(dir / c.file);
        ASSERT_TRUE(source);
        DecodedImage image;
        ImageSource::DecodeOptions options;
        options.minimumWidth = c.minWidth;
        options.minimumHeight = c.minHeight;
        // Both minimums are set for every case; a minimum of 0 means no minimum.
        ASSERT_TRUE(source->createImage(0, options, image)) << c.file << " " << c.minWidth;
        EXPECT_EQ(image.buffer.width(), c.width) << c.file << " " << c.minWidth;
        EXPECT_EQ(image.buffer.height(), c.height) << c.file << " " << c.minWidth;
        // The picture, not the lime thumbnail.
        const auto top = sampleAt(image, image.buffer.width() / 2, 0);
        EXPECT_GT(top[0], 0.9) << c.file << " " << c.minWidth;
        EXPECT_LT(top[1], 0.1) << c.file << " " << c.minWidth;
    }
}

// A colour JPEG of `size` as c.jpg, and from it `variants`: file name → the convert options that
// make it (a format prefix such as "PNG48:" ends with a colon and goes before the name).
void writeVariants(const fs::path& dir, const std::string& size, int seed,
                   const std::vector<std::pair<std::string, std::string>>& variants) {
    // The same seed gives the same plasma picture, and every variant is converted from this one
    // JPEG, so the variants share their pixels apart from format losses.
    ASSERT_TRUE(run("convert -seed " + std::to_string(seed) + " -size " + size +
                    " plasma:fractal -quality 90 " + q(dir / "c.jpg")));
    for (const auto& [file, options] : variants) {
        // For example, "PNG48:" runs "convert c.jpg PNG48:c16.png", while "-depth 16" runs
        // "convert c.jpg -depth 16 c16.tif". Empty options add only a space.
        const bool prefix = !options.empty() && options.back() == ':';
        ASSERT_TRUE(run("convert " + q(dir / "c.jpg") + " " + (prefix ? "" : options + " ") +
                        (prefix ? options : "") + q(dir / file)))
            << file;
    }
}

// A conversion may ask for the editing layout: colour JPEGs and 8-bit RGB PNGs and TIFFs then come
// back RGBA with alpha 255 and the very colours of the RGB decode; other models, depths and formats
// ignore the request.
TEST(ReducedDecoding, OpaqueAlphaSlotGivesTheSameColoursInRGBA) {
    const fs::path dir = scratchDir();
    writeVariants(dir, "300x200", 3,
                  {{"g.jpg", "-colorspace gray"},
                   {"c.png", ""},
                   {"c16.png", "PNG48:"},
                   {"c.tif", ""},
                   {"c16.tif", "-depth 16"},
                   {"c.bmp", ""}});
    // A failed ASSERT inside writeVariants only leaves that helper, so this check stops the test
    // when a variant is missing.
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* file;
        // Cases the request does not apply to keep their plain size: 8 for the grey JPEG, 48 for
        // the 16-bit files and 24 for the BMP.
        std::uint32_t bitsPerPixel;  // with the request
    } cases[] = {{"c.jpg", 32}, {"g.jpg", 8},    {"c.png", 32}, {"c16.png", 48},
                 {"c.tif", 32}, {"c16.tif", 48}, {"c.bmp", 24}};
    for (const auto& c : cases) {
        auto source = ImageSource::createWithPath(dir / c.file);
        ASSERT_TRUE(source);
        DecodedImage plain, slotted;
        ImageSource::DecodeOptions options;
        options.opaqueAlphaSlot = true;
        ASSERT_TRUE(source->createImage(0, plain)) << c.file;
        ASSERT_TRUE(source->createImage(0, options, slotted)) << c.file;
        EXPECT_EQ(slotted.format.bitsPerPixel, c.bitsPerPixel) << c.file;
        ASSERT_EQ(slotted.buffer.width(), plain.buffer.width()) << c.file;
        // Only the first `in` bytes of each slotted pixel are compared with the plain pixel, so
        // the colours must come first and any alpha byte last. Where the request is ignored, in
        // equals out and the whole pixel is compared.
        const std::uint32_t in = plain.format.bitsPerPixel / 8, out = c.bitsPerPixel / 8;
        if (out == 4) {
            // A 4-byte pixel must be flagged exactly as alpha last.
            EXPECT_EQ(slotted.format.bitmapInfo, lvp::BitmapInfo::kAlphaLast) << c.file;
        }
        std::uint64_t differing = 0, translucent = 0;
        for (std::uint64_t y = 0; y < plain.buffer.height(); ++y)
            for (std::uint64_t x = 0; x < plain.buffer.width(); ++x) {
                const std::uint8_t* a = plain.buffer.row(y) + x * in;
                const std::uint8_t* b = slotted.buffer.row(y) + x * out;
                differing += std::memcmp(a, b, in) != 0;
                // Only 4-byte layouts have an alpha byte, and it must be 255 everywhere.
                translucent += out == 4 && b[3] != 255;
            }
        EXPECT_EQ(differing, 0u) << c.file;
        EXPECT_EQ(translucent, 0u) << c.file;
    }
}

// Rows decoded one by one are the pixels of the whole-image decode, for the layouts and
// reductions a conversion asks for; skipped rows are passed over. Formats decoded whole give no
// rows, and damage shows as a failed row with the reason, never as grey rows.
TEST(DecodedRows, GiveTheWholeImageDecodeRowByRow) {
    const fs::path dir = scratchDir();
    writeVariants(dir, "301x203", 5,
                  {{"p.jpg", "-interlace JPEG"},
                   {"g.jpg", "-colorspace gray"},
                   {"c.png", ""},
                   {"c.tif", "-compress LZW"},
                   {"t.tif", "-define tiff:tile-geometry=64x32"},
                   {"s.tif", "-interlace Plane -define tiff:rows-per-strip=7"},
                   {"a.png", "-alpha set -channel A -evaluate set 50%"},
                   {"i.png", "-interlace PNG"}});
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* file;
        bool alphaSlot;
        std::uint64_t minWidth, minHeight;
    } cases[] = {
        {"c.jpg", true, 0, 0},  {"c.jpg", false, 0, 0}, {"c.jpg", true, 100, 60},
        {"p.jpg", true, 0, 0},  {"g.jpg", true, 0, 0},  {"c.png", true, 0, 0},
        {"c.png", false, 0, 0}, {"a.png", true, 0, 0},  {"c.tif", true, 0, 0},
        {"c.tif", false, 0, 0}, {"t.tif", true, 0, 0},  {"s.tif", true, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string name =
            std::string(c.file) + (c.alphaSlot ? " RGBA " : " ") + std::to_string(c.minWidth);
        auto source = ImageSource::createWithPath(dir / c.file);
        ASSERT_TRUE(source) << name;
        ImageSource::DecodeOptions options;
        options.opaqueAlphaSlot = c.alphaSlot;
        options.minimumWidth = c.minWidth;
        options.minimumHeight = c.minHeight;
        DecodedImage whole;
        ASSERT_TRUE(source->createImage(0, options, whole)) << name;
        // Made with the same options as the whole decode, so the layout and any reduction must
        // match.
        auto rows = source->createRows(0, options);
        ASSERT_TRUE(rows) << name;
        EXPECT_EQ(rows->format().bitsPerPixel, whole.format.bitsPerPixel) << name;
        EXPECT_EQ(rows->format().bitmapInfo, whole.format.bitmapInfo) << name;
        ASSERT_EQ(rows->width(), whole.buffer.width()) << name;
        ASSERT_EQ(rows->height(), whole.buffer.height()) << name;
        // For example, 301 pixels at 32 bits per pixel give 1204 bytes per row.
        const std::size_t bytes = rows->width() * rows->format().bitsPerPixel / 8;
        std::vector<std::uint8_t> row(bytes);
        std::uint64_t differing = 0;
        // Rows are read in increasing order 0, 1, 3, 4, 6, 7, 9 and so on, so every third row from
        // row 2 is skipped.
        for (std::uint64_t y = 0; y < rows->height(); y += 1 + y % 3) {  // some rows skipped
            ASSERT_TRUE(rows->readRow(y, row.data())) << name << " row " << y;
            differing += std::memcmp(row.data(), whole.buffer.row(y), bytes) != 0;
        }
        EXPECT_EQ(differing, 0u) << name;
        LVError error;
        // The reader only moves forward, so asking for row 0 after later rows must fail.
        EXPECT_FALSE(rows->readRow(0, row.data(), &error)) << name << ": a row read twice";
    }
    auto interlaced = ImageSource::createWithPath(dir / "i.png");
    ASSERT_TRUE(interlaced);
    // Interlaced PNG gives no row reader at all; only the whole decode reads it.
    EXPECT_FALSE(interlaced->createRows(0, {}));

    // The file cut off after a third: rows fail with the reason, or there are none and the whole
    // decode fails too.
    for (const char* file : {"c.jpg", "c.png", "c.tif"}) {
        const fs::path cutPath = dir / (std::string("cut-") + file);
        fs::copy_file(dir / file, cutPath);
        fs::resize_file(cutPath, fs::file_size(dir / file) / 3);
        auto cut = ImageSource::createWithPath(cutPath);
        if (!cut) continue;  // nothing readable is left (a TIFF's directory follows its pixels)
        auto rows = cut->createRows(0, {});
        if (!rows) {
            DecodedImage whole;
            EXPECT_FALSE(cut->createImage(0, whole)) << file << ": no rows, but a whole image";
            continue;
        }
        std::vector<std::uint8_t> row(rows->width() * rows->format().bitsPerPixel / 8);
        LVError error;
        bool failed = false;
        // Rows are read from the top until the first failure, and that failure's reason is checked
        // below.
        for (std::uint64_t y = 0; y < rows->height() && !failed; ++y)
            failed = !rows->readRow(y, row.data(), &error);
        EXPECT_TRUE(failed) << file;
        EXPECT_NE(error.failureReason.find("damaged"), std::string::npos)
            << file << ": " << error.failureReason;
    }
}

}  // namespace
