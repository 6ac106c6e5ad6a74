// The 1/8-scale JPEG decode from block means beside libjpeg's own scaled decode, for every
// sampling layout and with restart markers; damaged scans are refused so that libjpeg decodes
// them and says what is wrong.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ImageTestSupport.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/JpegDcScan.hpp"

namespace {

using namespace lvtest;
using lvp::DecodedImage;
using lvp::ImageSource;
using lvp::PixelBuffer;

lvp::Data readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return lvp::Data(std::istreambuf_iterator<char>(in), {});
}

// A JPEG's header read by libjpeg, its source left at the scan data. The fixtures are valid up to
// their scan, so libjpeg's default error handling (exit) never runs.
struct Header {
    jpeg_decompress_struct c{};
    jpeg_error_mgr e{};
    explicit Header(const lvp::Data& jpeg) {
        c.err = jpeg_std_error(&e);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, jpeg.data(), jpeg.size());
        jpeg_read_header(&c, TRUE);
    }
    ~Header() { jpeg_destroy_decompress(&c); }
};

// Rows of samples, without the buffer's padding.
std::vector<std::uint8_t> samplesOf(const PixelBuffer& b, int samplesPerPixel) {
    std::vector<std::uint8_t> out;
    for (std::uint64_t y = 0; y < b.height(); ++y)
        out.insert(out.end(), b.row(y), b.row(y) + b.width() * samplesPerPixel);
    return out;
}

std::vector<std::uint8_t> blockMeans(const lvp::Data& jpeg, int samplesPerPixel) {
    Header h(jpeg);
    const PixelBuffer b = lvp::imageio::jpegBlockMeans(h.c, jpeg, samplesPerPixel);
    return b.empty() ? std::vector<std::uint8_t>{} : samplesOf(b, samplesPerPixel);
}

// libjpeg's 1/8-scale decode as thumbnails asked for it before: fast DCT, plain upsampling.
std::vector<std::uint8_t> libjpegEighth(const lvp::Data& jpeg, bool gray) {
    Header h(jpeg);
    h.c.scale_num = 1;
    h.c.scale_denom = 8;
    h.c.dct_method = JDCT_IFAST;
    h.c.do_fancy_upsampling = FALSE;
    h.c.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&h.c);
    const std::size_t row = std::size_t(h.c.output_width) * h.c.output_components;
    std::vector<std::uint8_t> out(row * h.c.output_height);
    while (h.c.output_scanline < h.c.output_height) {
        JSAMPROW r = out.data() + h.c.output_scanline * row;
        jpeg_read_scanlines(&h.c, &r, 1);
    }
    jpeg_finish_decompress(&h.c);
    return out;
}

int clamp8(double v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}
int noise(int x, int y) {
    return int((unsigned(x) * 73856093u ^ unsigned(y) * 19349663u) >> 7) % 41 - 20;
}
// Smooth shading, hard edges that clip at 0 and 255, and noise: codes of every length.
Pixel photo(int x, int y) {
    return {clamp8(128 + 110 * std::sin(x * 0.05) * std::cos(y * 0.03) + noise(x, y)),
            (x + 2 * y) % 256, ((x / 23 + y / 17) % 2) * 255 - noise(y, x) / 2, 255};
}
constexpr int kWidth = 1203, kHeight = 917;  // no multiple of any MCU

// A 4:2:0 JPEG whose chroma is coded with the luma's Huffman tables (optimised for all three),
// written with libjpeg directly: the command-line encoders give chroma tables of its own.
lvp::Data sharedTablesJpeg(const Pattern& pattern) {
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &bytes, &size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    c.optimize_coding = TRUE;
    for (int i = 1; i < 3; ++i) c.comp_info[i].dc_tbl_no = c.comp_info[i].ac_tbl_no = 0;
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(kWidth * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = pattern(x, int(c.next_scanline));
            for (int k = 0; k < 3; ++k) row[x * 3 + k] = std::uint8_t(p[k]);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    lvp::Data out(bytes, bytes + size);
    std::free(bytes);
    return out;
}

// A JPEG of `pattern` written by ImageMagick with `options`, or by cjpeg when they start with
// "cjpeg" (ImageMagick writes no restart markers; cjpeg's standard Huffman tables have the long
// codes).
lvp::Data makeJpeg(const fs::path& dir, const std::string& name, const Pattern& pattern,
                   const std::string& options) {
    if (options == "shared tables") return sharedTablesJpeg(pattern);
    const fs::path in = dir / (name + ".ppm"), out = dir / (name + ".jpg");
    writePnm(in, kWidth, kHeight, pattern);
    if (options.starts_with("cjpeg"))
        run(options + " -outfile " + q(out) + " " + q(in));
    else
        run("convert " + q(in) + " " + options + " " + q(out));
    return readBytes(out);
}

TEST(JpegBlockMeans, MatchLibjpegsEighthScaleForEverySamplingLayout) {
    const fs::path dir = scratchDir();
    const struct {
        const char* name;
        Pattern pattern;
        const char* options;
    } cases[] = {
        {"444", photo, "-sampling-factor 1x1 -quality 92"},
        {"422", photo, "-sampling-factor 2x1 -quality 90"},
        {"440", photo, "-sampling-factor 1x2 -quality 95"},
        {"411", photo, "-sampling-factor 4x1 -quality 100"},
        {"gray", photo, "-colorspace gray -quality 85"},
        // Intervals that end inside an MCU row, standard tables.
        {"444-restarts", photo, "cjpeg -sample 1x1 -quality 90 -restart 7B"},
        {"422-restarts", photo, "cjpeg -sample 2x1 -quality 60 -restart 1B"},
        // 4:2:0 chroma is made at 2 × 2 a block from its AC values.
        {"420", photo, "-sampling-factor 2x2 -quality 92"},
        {"420-restarts", photo, "cjpeg -sample 2x2 -quality 75 -restart 1"},
        {"420-shared-tables", photo, "shared tables"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const lvp::Data jpeg = makeJpeg(dir, c.name, c.pattern, c.options);
        const bool gray = std::string(c.name) == "gray";
        const auto ours = blockMeans(jpeg, gray ? 1 : 3);
        const auto theirs = libjpegEighth(jpeg, gray);
        ASSERT_FALSE(ours.empty()) << "the block means refused a valid baseline JPEG";
        ASSERT_EQ(ours.size(), theirs.size());
        std::size_t differing = 0, first = ours.size();
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (ours[i] != theirs[i] && !differing++) first = i;
        EXPECT_EQ(differing, 0u) << "first at sample " << first << ": " << int(ours[first])
                                 << " against " << int(theirs[first]);
    }
    // RGBA: the same colours with alpha 255.
    const lvp::Data jpeg = makeJpeg(dir, "rgba", photo, "-sampling-factor 2x1");
    const auto rgb = blockMeans(jpeg, 3), rgba = blockMeans(jpeg, 4);
    ASSERT_EQ(rgba.size(), rgb.size() / 3 * 4);
    for (std::size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4)
        ASSERT_TRUE(rgba[j] == rgb[i] && rgba[j + 1] == rgb[i + 1] && rgba[j + 2] == rgb[i + 2] &&
                    rgba[j + 3] == 255)
            << "pixel " << i / 3;
}

// A thumbnail at exactly 1/8 of the photo is made by the block means, with libjpeg's pixels.
TEST(JpegBlockMeans, ThumbnailsAreMadeFromThem) {
    const fs::path dir = scratchDir();
    const lvp::Data jpeg = makeJpeg(dir, "p", photo, "-sampling-factor 2x2 -quality 92");
    const std::uint64_t before = lvp::imageio::jpegBlockMeansMade();
    auto source = ImageSource::createWithPath(dir / "p.jpg");
    ASSERT_TRUE(source);
    DecodedImage t;
    ASSERT_TRUE(source->createThumbnail(0, (kWidth + 7) / 8, t));
    EXPECT_EQ(lvp::imageio::jpegBlockMeansMade(), before + 1);
    ASSERT_EQ(t.buffer.width(), std::uint64_t{(kWidth + 7) / 8});
    ASSERT_EQ(t.buffer.height(), std::uint64_t{(kHeight + 7) / 8});
    const auto thumb = samplesOf(t.buffer, 4);
    const auto libjpeg = libjpegEighth(jpeg, false);
    std::size_t differing = 0;
    for (std::size_t i = 0, j = 0; i < thumb.size(); i += 4, j += 3)
        differing += !std::equal(&thumb[i], &thumb[i] + 3, &libjpeg[j]);
    EXPECT_EQ(differing, 0u);
}

// Damage the block means can see is refused, and the thumbnail then fails with libjpeg's reason
// like any other damaged JPEG. Files this path does not handle are refused too (libjpeg decodes
// them).
TEST(JpegBlockMeans, RefuseDamagedScansAndOtherCodings) {
    const fs::path dir = scratchDir();
    const lvp::Data good = makeJpeg(dir, "r", photo, "cjpeg -sample 2x2 -quality 90 -restart 4B");
    ASSERT_FALSE(blockMeans(good, 3).empty());
    // The scan runs from the SOS segment to EOI; restart markers are FF D0 … FF D7 in it.
    std::size_t sos = 0;
    for (std::size_t i = 2; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    ASSERT_GT(sos, 0u);
    std::vector<std::size_t> restarts;
    for (std::size_t i = sos; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] >= 0xD0 && good[i + 1] <= 0xD7) restarts.push_back(i);
    ASSERT_GT(restarts.size(), 10u);
    const std::size_t scanLength = good.size() - sos;

    const auto cut = [&](double at) {
        return lvp::Data(good.begin(), good.begin() + std::ptrdiff_t(sos + scanLength * at));
    };
    const auto swapRestarts = [&] {
        lvp::Data d = good;
        std::swap(d[restarts[5] + 1], d[restarts[6] + 1]);
        return d;
    };
    const auto badCodes = [&] {
        // All-ones bits: JPEG never gives a code of sixteen ones.
        lvp::Data d = good;
        for (std::size_t i = 0; i < 8; i += 2) {
            d[restarts[3] + 2 + i] = 0xFF;
            d[restarts[3] + 3 + i] = 0x00;
        }
        return d;
    };
    const auto noEnd = [&] { return lvp::Data(good.begin(), good.end() - 2); };
    // Table numbers past libjpeg's tables (found by fuzzing: read before libjpeg checks them).
    const auto tableNumber = [&](std::uint8_t marker, std::size_t offset, std::uint8_t value) {
        lvp::Data d = good;
        for (std::size_t i = 2; i + offset < d.size(); ++i)
            if (d[i] == 0xFF && d[i + 1] == marker) {
                d[i + offset] = value;
                break;
            }
        return d;
    };
    const struct {
        const char* name;
        lvp::Data jpeg;
    } damaged[] = {
        {"cut at a tenth", cut(0.1)},
        {"cut halfway", cut(0.5)},
        {"cut before the last bytes", cut(0.999)},
        {"restart markers out of order", swapRestarts()},
        {"a code that is no code", badCodes()},
        {"no EOI", noEnd()},
        {"quantisation table 200", tableNumber(0xC0, 12, 200)},  // SOF0, first component's Tq
        {"Huffman tables 7", tableNumber(0xDA, 6, 0x77)},        // SOS, first component's Td, Ta
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(blockMeans(c.jpeg, 3).empty());
        auto source = ImageSource::createWithData(c.jpeg, "d.jpg");
        ASSERT_TRUE(source);
        DecodedImage t;
        LVError error;
        EXPECT_FALSE(source->createThumbnail(0, 100, t, &error));
        EXPECT_NE(error.failureReason.find("damaged"), std::string::npos) << error.failureReason;
    }

    for (const char* options : {"-interlace JPEG", "-colorspace CMYK"}) {
        SCOPED_TRACE(options);
        const lvp::Data other = makeJpeg(dir, "o", photo, options);
        EXPECT_TRUE(blockMeans(other, 3).empty());
    }
}

}  // namespace
