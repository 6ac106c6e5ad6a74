// The Photoshop composite reader on files written here byte by byte (every colour mode, depth and
// coding it reads, the matted transparency, the image resources, and what it refuses), and the
// JPEG XL reader's frames, floats and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

// ---- A small Photoshop writer, after the file format's description ----

void be(std::string& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// PackBits: runs of three or more equal bytes repeated, the rest literal.
std::string packBits(const std::string& row) {
    std::string out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            out.push_back(char(1 - int(run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t start = i, n = 0;
        while (i < row.size() && n < 128) {
            if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
            ++i, ++n;
        }
        out.push_back(char(n - 1));
        out.append(row, start, n);
    }
    return out;
}

struct Psd {
    int version = 1;
    int mode = 3;  // RGB
    int depth = 8;
    int width = 5, height = 3;
    std::vector<std::string> planes;  // each: rows of big-endian samples (bits packed for 1-bit)
    bool rle = false;
    int layerCount = 0;  // negative: the first extra channel is the composite's transparency
    std::string palette;
    std::vector<std::pair<int, std::string>> resources;

    std::string bytes() const {
        std::string out = "8BPS";
        be(out, std::uint64_t(version), 2);
        out.append(6, '\0');
        be(out, planes.size(), 2);
        be(out, std::uint64_t(height), 4);
        be(out, std::uint64_t(width), 4);
        be(out, std::uint64_t(depth), 2);
        be(out, std::uint64_t(mode), 2);
        be(out, palette.size(), 4);
        out += palette;
        std::string res;
        for (const auto& [id, data] : resources) {
            res += "8BIM";
            be(res, std::uint64_t(id), 2);
            res.append(2, '\0');  // empty name, padded
            be(res, data.size(), 4);
            res += data;
            if (data.size() % 2) res.push_back('\0');
        }
        be(out, res.size(), 4);
        out += res;
        const int lengthBytes = version == 2 ? 8 : 4;
        if (layerCount != 0) {
            std::string layers;
            be(layers, 2, lengthBytes);
            be(layers, std::uint64_t(std::uint16_t(std::int16_t(layerCount))), 2);
            be(out, layers.size(), lengthBytes);
            out += layers;
        } else {
            be(out, 0, lengthBytes);
        }
        be(out, rle ? 1 : 0, 2);
        const std::size_t rowBytes = planes.empty() ? 0 : planes[0].size() / std::size_t(height);
        if (!rle) {
            for (const std::string& p : planes) out += p;
            return out;
        }
        std::string counts, data;
        for (const std::string& p : planes)
            for (int y = 0; y < height; ++y) {
                const std::string coded = packBits(p.substr(std::size_t(y) * rowBytes, rowBytes));
                be(counts, coded.size(), version == 2 ? 4 : 2);
                data += coded;
            }
        return out + counts + data;
    }
};

std::string plane8(int w, int h, int seed) {
    std::string p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.push_back(char((x * 40 + y * 70 + seed * 13) & 0xFF));
    return p;
}

std::uint8_t at8(const std::string& plane, int w, int x, int y) {
    return std::uint8_t(plane[std::size_t(y * w + x)]);
}

DecodedImage decode(const fs::path& file, lvp::Dictionary* props = nullptr) {
    DecodedImage image;
    LVError error;
    auto source = ImageSource::createWithPath(file, &error);
    EXPECT_TRUE(source) << error.failureReason;
    if (!source) return image;
    EXPECT_EQ(source->status(), ImageSource::Status::Complete) << source->statusMessage();
    EXPECT_EQ(source->type(), lvp::UTType::kPSD);
    if (props) *props = source->properties(0).value_or(lvp::Dictionary{});
    EXPECT_TRUE(source->createImage(0, image, &error)) << error.failureReason;
    return image;
}

fs::path save(const fs::path& dir, const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// Every colour mode the reader takes, raw and run-length coded, gives the samples written (CMYK
// as ink amounts, Lab through its decode array, indexed through the palette, 1-bit with 1 black).
TEST(PsdReader, EveryModeAndCodingGivesTheSamplesWritten) {
    const fs::path dir = scratchDir();
    const int w = 5, h = 3;
    for (bool rle : {false, true}) {
        SCOPED_TRACE(rle ? "PackBits" : "raw");
        {  // RGB 8-bit
            Psd psd;
            psd.rle = rle;
            psd.planes = {plane8(w, h, 1), plane8(w, h, 2), plane8(w, h, 3)};
            const DecodedImage img = decode(save(dir, "rgb.psd", psd.bytes()));
            ASSERT_EQ(img.format.bitsPerPixel, 24u);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(img.buffer.row(2)[3 * 3 + c], at8(psd.planes[std::size_t(c)], w, 3, 2));
        }
        {  // CMYK 8-bit: Photoshop stores 255 − ink
            Psd psd;
            psd.rle = rle;
            psd.mode = 4;
            psd.planes = {plane8(w, h, 1), plane8(w, h, 2), plane8(w, h, 3), plane8(w, h, 4)};
            const DecodedImage img = decode(save(dir, "cmyk.psd", psd.bytes()));
            ASSERT_EQ(img.format.colorSpace->model(), ColorModel::CMYK);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(img.buffer.row(1)[4 * 4 + c],
                          255 - at8(psd.planes[std::size_t(c)], w, 4, 1));
        }
        {  // Lab 8-bit
            Psd psd;
            psd.rle = rle;
            psd.mode = 9;
            psd.planes = {plane8(w, h, 1), plane8(w, h, 2), plane8(w, h, 3)};
            const DecodedImage img = decode(save(dir, "lab.psd", psd.bytes()));
            ASSERT_EQ(img.format.colorSpace->model(), ColorModel::Lab);
            EXPECT_EQ(img.format.decode, (std::vector<double>{0, 100, -128, 127, -128, 127}));
            EXPECT_EQ(img.buffer.row(0)[0], at8(psd.planes[0], w, 0, 0));
        }
        {  // Gray 16-bit
            Psd psd;
            psd.rle = rle;
            psd.mode = 1;
            psd.depth = 16;
            std::string p;
            for (int i = 0; i < w * h; ++i) be(p, std::uint64_t(i * 4099 + 7), 2);
            psd.planes = {p};
            const DecodedImage img = decode(save(dir, "gray16.psd", psd.bytes()));
            ASSERT_EQ(img.format.bitsPerComponent, 16u);
            EXPECT_EQ(img.buffer.row<std::uint16_t>(2)[4], std::uint16_t(14 * 4099 + 7));
        }
        {  // Indexed
            Psd psd;
            psd.rle = rle;
            psd.mode = 2;
            psd.palette.assign(768, '\0');
            for (int i = 0; i < 256; ++i) {
                psd.palette[std::size_t(i)] = char(i);
                psd.palette[std::size_t(256 + i)] = char(255 - i);
                psd.palette[std::size_t(512 + i)] = char(i / 2);
            }
            psd.planes = {plane8(w, h, 5)};
            const DecodedImage img = decode(save(dir, "indexed.psd", psd.bytes()));
            ASSERT_EQ(img.format.bitsPerPixel, 24u);
            const std::uint8_t index = at8(psd.planes[0], w, 1, 1);
            EXPECT_EQ(img.buffer.row(1)[3], index);
            EXPECT_EQ(img.buffer.row(1)[4], 255 - index);
            EXPECT_EQ(img.buffer.row(1)[5], index / 2);
        }
        {  // Bitmap, 1 bit: 1 is black
            Psd psd;
            psd.rle = rle;
            psd.mode = 0;
            psd.depth = 1;
            psd.planes = {std::string("\xA0\x40\xE0", 3)};  // rows of 5 pixels in one byte
            const DecodedImage img = decode(save(dir, "bitmap.psd", psd.bytes()));
            EXPECT_EQ(img.buffer.row(0)[0], 0);
            EXPECT_EQ(img.buffer.row(0)[1], 255);
            EXPECT_EQ(img.buffer.row(0)[2], 0);
            EXPECT_EQ(img.buffer.row(1)[1], 0);
            EXPECT_EQ(img.buffer.row(2)[3], 255);
        }
    }
}

// The composite of a transparent document is matted against white; its transparency is the
// first extra channel only when the layer count says so (otherwise extra channels are spot
// channels or selections, and the photo is opaque).
TEST(PsdReader, TransparencyIsUnmattedAndOnlyTakenWhenTheLayersSaySo) {
    const fs::path dir = scratchDir();
    Psd psd;
    psd.width = 3;
    psd.height = 1;
    psd.layerCount = -1;
    // Colour (200, 100, 0) at alpha 0, 51 (20 %), 255: stored c·a + 255·(1 − a).
    auto matted = [](int c, int a) { return char((c * a + 255 * (255 - a) + 127) / 255); };
    std::string r, g, b, alpha;
    for (int a : {0, 51, 255}) {
        r.push_back(matted(200, a));
        g.push_back(matted(100, a));
        b.push_back(matted(0, a));
        alpha.push_back(char(a));
    }
    psd.planes = {r, g, b, alpha};
    lvp::Dictionary props;
    const DecodedImage img = decode(save(dir, "alpha.psd", psd.bytes()), &props);
    EXPECT_TRUE(props.find(prop::kHasAlpha)->boolOr(false));
    ASSERT_EQ(img.format.bitsPerPixel, 32u);
    const std::uint8_t* px = img.buffer.row(0);
    EXPECT_EQ(px[4 + 3], 51);
    EXPECT_NEAR(px[4 + 0], 200, 3);
    EXPECT_NEAR(px[4 + 1], 100, 3);
    EXPECT_NEAR(px[4 + 2], 0, 3);
    EXPECT_EQ((std::vector<int>{px[8], px[9], px[10], px[11]}),
              (std::vector<int>{200, 100, 0, 255}));

    psd.layerCount = 1;  // an alpha channel that is no transparency
    lvp::Dictionary opaque;
    const DecodedImage spot = decode(save(dir, "spot.psd", psd.bytes()), &opaque);
    EXPECT_FALSE(opaque.find(prop::kHasAlpha)->boolOr(true));
    EXPECT_EQ(spot.format.bitsPerPixel, 24u);
}

// Resolution and the ICC profile come from the image resources; a large document (PSB) reads
// like a PSD.
TEST(PsdReader, ResourcesGiveResolutionAndProfileAndLargeDocumentsRead) {
    const fs::path dir = scratchDir();
    const fs::path adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    if (!fs::exists(adobe)) GTEST_SKIP() << adobe << " is not installed";
    std::ifstream in(adobe, std::ios::binary);
    const std::string icc{std::istreambuf_iterator<char>(in), {}};
    std::string resolution;
    be(resolution, 300u << 16, 4);  // 300 pixels per inch
    be(resolution, 1, 2);
    be(resolution, 1, 2);
    be(resolution, 240u << 16, 4);
    be(resolution, 1, 2);
    be(resolution, 1, 2);
    for (int version : {1, 2}) {
        Psd psd;
        psd.version = version;
        psd.rle = true;
        psd.planes = {plane8(5, 3, 1), plane8(5, 3, 2), plane8(5, 3, 3)};
        psd.resources = {{1005, resolution}, {1039, icc}};
        lvp::Dictionary props;
        const DecodedImage img = decode(save(dir, "res.psd", psd.bytes()), &props);
        EXPECT_EQ(props.find(prop::kDPIWidth)->realOr(0), 300.0) << version;
        EXPECT_EQ(props.find(prop::kDPIHeight)->realOr(0), 240.0) << version;
        ASSERT_TRUE(img.format.colorSpace);
        EXPECT_EQ(img.format.colorSpace->iccData(), lvp::Data(icc.begin(), icc.end()));
    }
}

// What the reader cannot read truthfully is refused with a reason, never decoded into a picture
// it did not read: no merged image, damaged run-length data, a file cut short, a multichannel
// document.
TEST(PsdReader, WhatCannotBeReadIsRefusedWithAReason) {
    const fs::path dir = scratchDir();
    Psd good;
    good.rle = true;
    good.planes = {plane8(5, 3, 1), plane8(5, 3, 2), plane8(5, 3, 3)};

    Psd noMerged = good;
    noMerged.resources = {{1057, std::string("\0\0\0\1\0", 5)}};
    std::string damaged = good.bytes();
    damaged[damaged.size() - 6] = char(0x7F);  // a literal run longer than its row
    Psd multichannel = good;
    multichannel.mode = 7;
    const std::pair<const char*, std::string> cases[] = {
        {"no merged image", noMerged.bytes()},
        {"damaged run", damaged},
        {"cut short", good.bytes().substr(0, good.bytes().size() - 10)},
        {"multichannel", multichannel.bytes()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path file = save(dir, "bad.psd", bytes);
        auto source = ImageSource::createWithPath(file);
        ASSERT_TRUE(source);
        DecodedImage image;
        LVError error;
        const bool read = source->status() == ImageSource::Status::Complete &&
                          source->createImage(0, image, &error);
        EXPECT_FALSE(read);
        const std::string why = source->status() == ImageSource::Status::Complete
                                    ? error.failureReason
                                    : source->statusMessage();
        EXPECT_NE(why.find("Photoshop"), std::string::npos) << why;
    }
}

// ---- JPEG XL ----

// An animation is one image to us; its frames are counted so that a conversion can say it took
// the first. A file cut short fails with a reason.
TEST(JxlReader, AnimationsCountTheirFramesAndCutFilesFail) {
    const fs::path dir = scratchDir();
    writePnm(dir / "a.ppm", 20, 10, [](int x, int) { return Pixel{x * 12, 0, 0, 255}; });
    writePnm(dir / "b.ppm", 20, 10, [](int, int y) { return Pixel{0, y * 25, 0, 255}; });
    ASSERT_TRUE(run("convert -delay 10 " + q(dir / "a.ppm") + " " + q(dir / "b.ppm") + " " +
                    q(dir / "anim.gif") + " && cjxl " + q(dir / "anim.gif") + " " +
                    q(dir / "anim.jxl")));
    auto source = ImageSource::createWithPath(dir / "anim.jxl");
    ASSERT_TRUE(source);
    ASSERT_EQ(source->status(), ImageSource::Status::Complete) << source->statusMessage();
    EXPECT_EQ(source->count(), 1u);
    EXPECT_EQ(source->pageCount(), 2u);
    DecodedImage first;
    ASSERT_TRUE(source->createImage(0, first));
    EXPECT_EQ(first.buffer.width(), 20u);

    std::ifstream in(dir / "anim.jxl", std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    std::ofstream(dir / "cut.jxl", std::ios::binary) << whole.substr(0, whole.size() / 2);
    auto cut = ImageSource::createWithPath(dir / "cut.jxl");
    ASSERT_TRUE(cut);
    DecodedImage image;
    LVError error;
    const bool read =
        cut->status() == ImageSource::Status::Complete && cut->createImage(0, image, &error);
    EXPECT_FALSE(read);
}

}  // namespace
