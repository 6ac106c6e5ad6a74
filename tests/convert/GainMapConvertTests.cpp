// HDR gain maps through conversions: an Ultra HDR JPEG made here (ImageMagick pictures, an MPF
// index and hdrgm XMP put together by this test, read back by exiftool) keeps its gain map through
// JPEG to JPEG, the map turned, flipped, scaled, cropped and bordered with the photo at its own
// resolution; tone actions and other formats leave it out with a note and without a stale claim.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/ScratchDir.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVConvertAddBorder.hpp"
#include "convert/stages/LVConvertCrop.hpp"
#include "convert/stages/LVConvertExposure.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "platform/imageio/GainMap.hpp"
#include "platform/imageio/ImageSource.hpp"

namespace fs = std::filesystem;

namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        ::pclose(pipe);
    }
    return out;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void le16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
void le32(std::string& s, unsigned v) {
    le16(s, v & 0xFFFF);
    le16(s, v >> 16);
}
std::string segment(unsigned char marker, const std::string& payload) {
    std::string s = "\xFF";
    s += char(marker);
    s += char((payload.size() + 2) >> 8);
    s += char((payload.size() + 2) & 0xFF);
    return s + payload;
}
const std::string kXmpId("http://ns.adobe.com/xap/1.0/\0", 29);
const std::string kIsoId("urn:iso:std:iso:ts:21496:-1\0", 28);

// An Ultra HDR JPEG as phones write it, put together independently of the program's writer: the
// primary (with its APP segments), its XMP with hdrgm:Version, a GContainer directory and a
// keyword, its ISO version block and a little-endian MPF index, then the gain map (its hdrgm XMP
// and ISO block first). The map is 160 × 120, white in its top-left quarter, black elsewhere.
void makeUltraHdr(const fs::path& dir, const fs::path& out, int orientation) {
    const fs::path primary = dir / "primary.jpg", gain = dir / "gain.jpg";
    ASSERT_EQ(std::system(
                  ("convert -size 640x480 gradient:red-blue -quality 90 '" + primary.string() + "'")
                      .c_str()),
              0);
    if (orientation != 1)
        ASSERT_EQ(std::system(("exiftool -q -overwrite_original -n -Orientation=" +
                               std::to_string(orientation) + " '" + primary.string() + "'")
                                  .c_str()),
                  0);
    ASSERT_EQ(std::system(("convert -size 160x120 xc:black -fill white -draw 'rectangle 0,0 79,59' "
                           "-colorspace Gray -quality 95 '" +
                           gain.string() + "'")
                              .c_str()),
              0);
    const std::string p = slurp(primary), g = slurp(gain);
    const std::string gainXmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" "
        "hdrgm:Version=\"1.0\" hdrgm:GainMapMin=\"0\" hdrgm:GainMapMax=\"2.5\" hdrgm:Gamma=\"1\" "
        "hdrgm:OffsetSDR=\"0.015625\" hdrgm:OffsetHDR=\"0.015625\" hdrgm:HDRCapacityMin=\"0\" "
        "hdrgm:HDRCapacityMax=\"2.5\" hdrgm:BaseRenditionIsHDR=\"False\"/></rdf:RDF></x:xmpmeta>";
    const std::string gainIso = std::string("\0\0\0\0GAINMAP-ISO-BLOCK", 21);
    // An editor's packet after the parameters' one does not hide them.
    const std::string gainMap =
        g.substr(0, 2) + segment(0xE1, kXmpId + gainXmp) + segment(0xE2, kIsoId + gainIso) +
        segment(0xE1, kXmpId + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>") + g.substr(2);
    const std::string primaryXmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" "
        "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
        "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" hdrgm:Version=\"1.0\"><dc:subject><rdf:Bag>"
        "<rdf:li>sea</rdf:li></rdf:Bag></dc:subject><Container:Directory><rdf:Seq><rdf:li "
        "rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"Primary\" "
        "Item:Mime=\"image/jpeg\"/></rdf:li><rdf:li rdf:parseType=\"Resource\"><Container:Item "
        "Item:Semantic=\"GainMap\" Item:Mime=\"image/jpeg\" Item:Length=\"" +
        std::to_string(gainMap.size()) +
        "\"/></rdf:li></rdf:Seq></Container:Directory></rdf:Description></rdf:RDF></x:xmpmeta>";
    // The primary's own APP segments stay first.
    std::size_t end = 2;
    while (static_cast<unsigned char>(p[end + 1]) >= 0xE0 &&
           static_cast<unsigned char>(p[end + 1]) <= 0xEF)
        end += 2 + (std::size_t(static_cast<unsigned char>(p[end + 2])) << 8 |
                    static_cast<unsigned char>(p[end + 3]));
    std::string head = p.substr(0, end) + segment(0xE1, kXmpId + primaryXmp) +
                       segment(0xE2, kIsoId + std::string("\0\0\0\0", 4));
    auto mpf = [&](unsigned primarySize, unsigned gainOffset) {
        std::string t = "II*";
        t += '\0';
        le32(t, 8);
        le16(t, 3);
        le16(t, 0xB000), le16(t, 7), le32(t, 4), t += "0100";
        le16(t, 0xB001), le16(t, 4), le32(t, 1), le32(t, 2);
        le16(t, 0xB002), le16(t, 7), le32(t, 32), le32(t, 8 + 2 + 36 + 4);
        le32(t, 0);
        le32(t, 0x030000), le32(t, primarySize), le32(t, 0), le32(t, 0);
        le32(t, 0), le32(t, unsigned(gainMap.size())), le32(t, gainOffset), le32(t, 0);
        return segment(0xE2, std::string("MPF\0", 4) + t);
    };
    const std::size_t mpfAt = head.size();
    const std::size_t primarySize = head.size() + mpf(0, 0).size() + p.size() - end;
    head += mpf(unsigned(primarySize), unsigned(primarySize - (mpfAt + 8)));
    std::ofstream(out, std::ios::binary) << head << p.substr(end) << gainMap;
}

struct Picture {
    std::uint64_t width = 0, height = 0;
    std::vector<std::uint8_t> grey;
    // Mean of a corner square (a tenth of the shorter side): 0 top left, 1 top right,
    // 2 bottom left, 3 bottom right.
    double corner(int which) const {
        const std::uint64_t n = std::max<std::uint64_t>(1, std::min(width, height) / 10);
        const std::uint64_t x0 = which & 1 ? width - n : 0, y0 = which & 2 ? height - n : 0;
        double sum = 0;
        for (std::uint64_t y = y0; y < y0 + n; ++y)
            for (std::uint64_t x = x0; x < x0 + n; ++x) sum += grey[y * width + x];
        return sum / double(n * n);
    }
};

// Decoded by ImageMagick, an independent decoder.
Picture decode(const fs::path& file) {
    Picture d;
    const std::string size = output("identify -format '%w %h' '" + file.string() + "'");
    if (std::sscanf(size.c_str(), "%lu %lu", &d.width, &d.height) != 2) return d;
    const std::string raw =
        output("convert '" + file.string() + "' -colorspace Gray -depth 8 gray:-");
    d.grey.assign(raw.begin(), raw.end());
    return d;
}

}  // namespace

TEST(GainMapConversion, TheMapFollowsThePhotoIntoJpegOrIsLeftOutWithANote) {
    if (!have("convert") || !have("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool is missing";
    const fs::path dir = lv::test::scratchDir("gain-map-conversion");
    const fs::path upright = dir / "upright.jpg", sideways = dir / "sideways.jpg";
    makeUltraHdr(dir, upright, 1);
    makeUltraHdr(dir, sideways, 6);
    // Cut inside its gain map: the index leads nowhere.
    const fs::path cut = dir / "cut.jpg";
    fs::copy_file(upright, cut);
    fs::resize_file(cut, fs::file_size(upright) - 300);
    // The fixture is what phones write, by exiftool's reading.
    const std::string fixture =
        output("exiftool -s -s -s -NumberOfImages -Version '" + upright.string() + "'");
    ASSERT_EQ(fixture, "2\n1.0\n") << fixture;

    auto scale = std::make_shared<LVConvertScale>();  // 50 %
    auto turn = std::make_shared<LVConvertRotate>();
    turn->setRotate(3);  // 90° right
    auto mirror = std::make_shared<LVConvertRotate>();
    mirror->setFlip(1);
    auto crop = std::make_shared<LVConvertCrop>();
    crop->setCropSide1(1);
    crop->setCropSide2(1);
    crop->setAnchor(2);  // keeps the right part
    auto border = std::make_shared<LVConvertAddBorder>();
    border->setBorderPosition(1);  // 20 pixels around
    auto exposure = std::make_shared<LVConvertExposure>();
    struct Case {
        const char* name;
        fs::path source;
        LVStageArray stages;
        std::int32_t format;
        std::uint64_t width, height;        // the photo
        std::uint64_t mapWidth, mapHeight;  // its gain map; 0: none
        int whiteCorner;                    // where the map's white quarter went
        const char* note;
    } cases[] = {
        // clang-format off
        {"plain", upright, {}, LVImageFormatJPEG, 640, 480, 160, 120, 0, nullptr},
        {"turned", upright, {turn}, LVImageFormatJPEG, 480, 640, 120, 160, 1, nullptr},
        {"mirrored", upright, {mirror}, LVImageFormatJPEG, 640, 480, 160, 120, 1, nullptr},
        {"halved", upright, {scale}, LVImageFormatJPEG, 320, 240, 80, 60, 0, nullptr},
        {"square", upright, {crop}, LVImageFormatJPEG, 480, 480, 120, 120, 0, nullptr},
        {"bordered", upright, {border}, LVImageFormatJPEG, 680, 520, 170, 130, -1, nullptr},
        {"autorotated", sideways, {}, LVImageFormatJPEG, 480, 640, 120, 160, 1, nullptr},
        {"exposed", upright, {exposure}, LVImageFormatJPEG, 640, 480, 0, 0, -1,
         "HDR gain map not kept: “Exposure” changes the photo’s tones."},
        {"png", upright, {}, LVImageFormatPNG, 640, 480, 0, 0, -1,
         "HDR gain map not kept: PNG cannot carry it here."},
        {"webp", upright, {scale}, LVImageFormatWebP, 320, 240, 0, 0, -1,
         "HDR gain map not kept: WebP cannot carry it here."},
        {"damaged", cut, {}, LVImageFormatJPEG, 640, 480, 0, 0, -1,
         "HDR gain map not kept: the photo’s index does not lead to it."},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LVBitmapConverter converter;
        converter.chooseImageFormat(c.format);
        converter.setStagesFromArray(c.stages);
        const fs::path out =
            dir / (std::string(c.name) + "." + converter.outputSettings().fileExtension());
        LVError error;
        std::vector<std::string> notes;
        ASSERT_TRUE(converter.convertFile(LVConvertFileItem(c.source), out, &error, {}, nullptr, {},
                                          &notes))
            << error.description << " " << error.failureReason;
        const Picture photo = decode(out);
        EXPECT_EQ(photo.width, c.width);
        EXPECT_EQ(photo.height, c.height);
        const std::string said = output(
            "exiftool -s -s -s -NumberOfImages -MPImageLength -Version -DirectoryItemLength "
            "-Subject '" +
            out.string() + "'");
        if (!c.mapWidth) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0], c.note);
            // Nothing claims a map that is not there; the rest of the XMP stays.
            EXPECT_EQ(said, "sea\n");
            continue;
        }
        EXPECT_TRUE(notes.empty()) << notes[0];
        const fs::path map = dir / (std::string(c.name) + "-map.jpg");
        ASSERT_EQ(
            std::system(
                ("exiftool -b -MPImage2 '" + out.string() + "' > '" + map.string() + "'").c_str()),
            0);
        const std::string length = std::to_string(fs::file_size(map));
        // Two images, the map's length in the index, hdrgm:Version, the same length in the
        // directory, and the photo's own XMP.
        EXPECT_EQ(said, "2\n" + length + "\n1.0\n" + length + "\nsea\n");
        const Picture gain = decode(map);
        EXPECT_EQ(gain.width, c.mapWidth);
        EXPECT_EQ(gain.height, c.mapHeight);
        if (c.whiteCorner >= 0)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(gain.corner(k) > 128, k == c.whiteCorner) << k << ": " << gain.corner(k);
        // The map's parameters and both ISO blocks as stored.
        EXPECT_EQ(output("exiftool -s -s -s -GainMapMax '" + map.string() + "'"), "2.5\n");
        const std::string bytes = slurp(map), whole = slurp(out);
        EXPECT_NE(bytes.find("GAINMAP-ISO-BLOCK"), std::string::npos);
        EXPECT_NE(whole.substr(0, whole.size() - bytes.size()).find(kIsoId), std::string::npos);
    }
}
