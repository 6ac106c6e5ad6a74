// Lossless JPEG conversions: turning and flipping on the coefficients (equal to jpegtran's),
// the same picture as the decoding path for every orientation and Rotate & Flip setting,
// metadata-only chains that keep the coded data byte for byte, the metadata and profile of the
// output, and the fallback to re-encoding when partial blocks would move.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "convert/stages/LVConvertSetRating.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/JpegTransform.hpp"
#include "platform/imageio/MetadataPolicy.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;
using lvp::JpegTransformOp;

namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int sh(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

// The coded data: everything from the first start-of-scan marker.
std::string scanData(const std::string& jpeg) {
    const std::size_t sos = jpeg.find("\xFF\xDA");
    return sos == std::string::npos ? std::string() : jpeg.substr(sos);
}

struct Decoded {
    std::uint64_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// Decoded by ImageMagick, an independent decoder.
Decoded decode(const fs::path& file) {
    Decoded d;
    const std::string size = output("identify -format '%w %h' '" + file.string() + "'");
    if (std::sscanf(size.c_str(), "%lu %lu", &d.width, &d.height) != 2) return d;
    const std::string raw = output("convert '" + file.string() + "' -depth 8 rgb:-");
    d.rgb.assign(raw.begin(), raw.end());
    return d;
}

class LosslessJpeg : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have("convert") || !have("exiftool") || !have("jpegtran"))
            GTEST_SKIP() << "ImageMagick, exiftool or jpegtran is missing";
        dir_ = fs::path(::testing::TempDir()) /
               ("lv-lossless-" + std::to_string(::getpid()) + "-" + info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static const ::testing::TestInfo* info() {
        return ::testing::UnitTest::GetInstance()->current_test_info();
    }

    // A photo whose three channels run in different directions, so that every turn and flip
    // shows; `sampling` 1x1 (4:4:4) or 2x2 (4:2:0).
    fs::path photo(const std::string& name, int w, int h, const char* sampling = "2x2",
                   int orientation = 1) {
        const fs::path file = dir_ / name;
        const std::string command =
            "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
            " gradient:black-red \\( -size " + std::to_string(h) + "x" + std::to_string(w) +
            " gradient:black-lime -rotate 90 \\) -compose plus -composite"
            " -fill blue -draw 'rectangle 0,0 7,3' -sampling-factor " +
            sampling + " -quality 92 -profile /usr/share/color/icc/colord/AdobeRGB1998.icc '" +
            file.string() + "'";
        EXPECT_EQ(sh(command), 0) << command;
        EXPECT_EQ(sh("exiftool -q -overwrite_original -EXIF:Make=Nikon -EXIF:GPSLatitude=48.8"
                     " -EXIF:GPSLatitudeRef=N -XMP:Subject=Paris -EXIF:Orientation#=" +
                     std::to_string(orientation) + " '" + file.string() + "'"),
                  0);
        return file;
    }

    static std::shared_ptr<LVConvertRotate> rotate(int turns, int flip) {
        auto stage = std::make_shared<LVConvertRotate>();
        stage->setRotate(turns);
        stage->setFlip(flip);
        return stage;
    }

    bool convert(LVBitmapConverter& c, const fs::path& in, const fs::path& out,
                 bool* lossless = nullptr) {
        LVError error;
        const bool ok = c.convertFile(LVConvertFileItem(in), out, &error, {}, lossless);
        EXPECT_TRUE(ok) << error.description << " " << error.failureReason;
        return ok;
    }

    fs::path dir_;
};

TEST_F(LosslessJpeg, QuarterTurnEqualsJpegtranPixelForPixel) {
    const fs::path in = photo("in.jpg", 64, 48);
    LVBitmapConverter c;
    c.setShouldAutorotate(true);
    c.addStage(rotate(3, 0));  // three quarter turns counter-clockwise: 90° clockwise
    bool lossless = false;
    ASSERT_TRUE(convert(c, in, dir_ / "out.jpg", &lossless));
    EXPECT_TRUE(lossless);
    ASSERT_EQ(sh("jpegtran -rotate 90 -outfile '" + (dir_ / "ref.jpg").string() + "' '" +
                 in.string() + "'"),
              0);
    const Decoded ours = decode(dir_ / "out.jpg"), theirs = decode(dir_ / "ref.jpg");
    EXPECT_EQ(ours.width, 48u);
    EXPECT_EQ(ours.height, 64u);
    ASSERT_FALSE(ours.rgb.empty());
    EXPECT_TRUE(ours.rgb == theirs.rgb);
    // The same coded data as jpegtran's: nothing was decoded and re-encoded.
    EXPECT_EQ(scanData(slurp(dir_ / "out.jpg")), scanData(slurp(dir_ / "ref.jpg")));
}

// Every orientation combined with a turn and a flip gives the picture the decoding path gives
// (4:4:4, so that chroma upsampling cannot differ; the IDCT's rounding may by one or two).
TEST_F(LosslessJpeg, EveryOrientationAndStageMatchesTheDecodingPath) {
    struct Case {
        int orientation, turns, flip;
    };
    const Case cases[] = {{1, 1, 0}, {2, 0, 2}, {3, 2, 1}, {4, 1, 1},
                          {5, 3, 0}, {6, 1, 2}, {7, 0, 1}, {8, 2, 0}};
    const fs::path base = photo("base.jpg", 48, 32, "1x1");
    std::string command = "exiftool -q";
    for (const Case& k : cases) {
        const std::string o = std::to_string(k.orientation);
        command += " -EXIF:Orientation#=" + o + " -o '" + (dir_ / ("o" + o + ".jpg")).string() +
                   "' '" + base.string() + "' -execute";
    }
    ASSERT_EQ(sh(command), 0);
    for (const Case& k : cases) {
        const std::string o = std::to_string(k.orientation);
        SCOPED_TRACE("orientation " + o + " turns " + std::to_string(k.turns) + " flip " +
                     std::to_string(k.flip));
        const fs::path in = dir_ / ("o" + o + ".jpg");
        LVBitmapConverter lossless;
        lossless.setShouldAutorotate(true);
        lossless.addStage(rotate(k.turns, k.flip));
        LVBitmapConverter decoding;  // PNG output: the decoded, turned pixels as they are
        decoding.setShouldAutorotate(true);
        decoding.setImageFormat(LVImageFormatPNG);
        decoding.setImageHasAlpha(false);
        decoding.addStage(rotate(k.turns, k.flip));
        const fs::path a = dir_ / ("a" + o + ".jpg"), b = dir_ / ("b" + o + ".png");
        bool wasLossless = false;
        ASSERT_TRUE(convert(lossless, in, a, &wasLossless));
        EXPECT_TRUE(wasLossless);
        ASSERT_TRUE(convert(decoding, in, b));
        auto source = lvp::ImageSource::createWithPath(a);
        ASSERT_TRUE(source);
        const lvp::Dictionary props = source->properties(0).value_or(lvp::Dictionary{});
        EXPECT_EQ(props.find(prop::kOrientation)->integerOr(0), 1);
        const bool swapped = (k.orientation >= 5) != (k.turns % 2 == 1);
        EXPECT_EQ(props.find(prop::kPixelWidth)->integerOr(0), swapped ? 32 : 48);
        // Both decoded by one ImageMagick run, one after the other.
        const std::string raw =
            output("convert '" + a.string() + "' '" + b.string() + "' -depth 8 rgb:-");
        ASSERT_EQ(raw.size(), 2u * 48 * 32 * 3);
        int worst = 0;
        for (std::size_t i = 0; i < raw.size() / 2; ++i)
            worst = std::max(worst, std::abs(int(std::uint8_t(raw[i])) -
                                             int(std::uint8_t(raw[i + raw.size() / 2]))));
        EXPECT_LE(worst, 3);
    }
}

TEST_F(LosslessJpeg, MetadataOnlyChainKeepsTheCodedDataAndWritesTheMetadata) {
    const fs::path in = photo("in.jpg", 40, 30);  // not whole blocks: nothing moves, so fine
    LVBitmapConverter c;
    c.setShouldAutorotate(true);
    auto rating = std::make_shared<LVConvertSetRating>();
    c.addStage(rating);
    c.setMetadataPolicy(
        lvp::MetadataPolicy{static_cast<std::uint32_t>(lvp::MetadataGroup::Location)});
    bool lossless = false;
    const fs::path out = dir_ / "out.jpg";
    ASSERT_TRUE(convert(c, in, out, &lossless));
    EXPECT_TRUE(lossless);
    EXPECT_EQ(scanData(slurp(out)), scanData(slurp(in)));
    const std::string tags = output(
        "exiftool -s -s -s -Make -GPSLatitude -Subject -Software "
        "-ProfileDescription '" +
        out.string() + "'");
    EXPECT_NE(tags.find("Nikon"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Paris"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Lumivorant"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Adobe RGB"), std::string::npos) << "the profile was lost: " << tags;
    EXPECT_EQ(tags.find("48"), std::string::npos) << "GPS survived: " << tags;
}

TEST_F(LosslessJpeg, PartialBlocksThatWouldMoveAreReencodedInstead) {
    const fs::path in = photo("in.jpg", 65, 49);  // 4:2:0 blocks are 16 × 16
    LVBitmapConverter c;
    c.setShouldAutorotate(true);
    c.addStage(rotate(3, 0));
    bool lossless = true;
    ASSERT_TRUE(convert(c, in, dir_ / "out.jpg", &lossless));
    EXPECT_FALSE(lossless);
    const Decoded d = decode(dir_ / "out.jpg");
    EXPECT_EQ(d.width, 49u);  // every pixel kept, nothing trimmed
    EXPECT_EQ(d.height, 65u);

    // A transposition never meets a partial block.
    const fs::path oriented = photo("o5.jpg", 65, 49, "2x2", 5);
    LVBitmapConverter t;
    t.setShouldAutorotate(true);
    t.addStage(rotate(0, 0));
    ASSERT_TRUE(convert(t, oriented, dir_ / "t.jpg", &lossless));
    EXPECT_TRUE(lossless);
}

TEST_F(LosslessJpeg, OtherActionsOrFormatsDecodeAsBefore) {
    const fs::path in = photo("in.jpg", 64, 48);
    bool lossless = true;
    LVBitmapConverter none;  // no actions: a recompression
    ASSERT_TRUE(convert(none, in, dir_ / "a.jpg", &lossless));
    EXPECT_FALSE(lossless);
    LVBitmapConverter png;
    png.addStage(rotate(1, 0));
    png.setImageFormat(LVImageFormatPNG);
    ASSERT_TRUE(convert(png, in, dir_ / "b.png", &lossless));
    EXPECT_FALSE(lossless);
    LVBitmapConverter gray;
    gray.addStage(rotate(1, 0));
    gray.setImageColorModel(LVColorModelGray);
    ASSERT_TRUE(convert(gray, in, dir_ / "c.jpg", &lossless));
    EXPECT_FALSE(lossless);
}

// ---- Written as lossless JPEG XL: the JPEG's coded data recompressed ----

// The JPEG that djxl restores from `jxl`.
std::string restoredJpeg(const fs::path& jxl, const fs::path& dir) {
    const fs::path back = dir / (jxl.stem().string() + "-restored.jpg");
    EXPECT_EQ(sh("djxl '" + jxl.string() + "' '" + back.string() + "'"), 0);
    return slurp(back);
}

// Without actions and with every metadata group kept, the file itself is recompressed: djxl
// gives it back byte for byte, and the orientation stays in the JPEG XL header, so decoders show
// it upright. Quality and the other pixel settings do not apply.
TEST_F(LosslessJpeg, JpegXlWithoutActionsGivesTheOriginalBack) {
    if (!have("djxl")) GTEST_SKIP() << "djxl is missing";
    const fs::path in = photo("in.jpg", 64, 48, "2x2", 6);
    LVBitmapConverter c;
    c.setShouldAutorotate(true);
    c.chooseImageFormat(LVImageFormatJPEGXL);
    c.setImageLossless(true);
    bool lossless = false;
    const fs::path out = dir_ / "out.jxl";
    ASSERT_TRUE(convert(c, in, out, &lossless));
    EXPECT_TRUE(lossless);
    EXPECT_EQ(restoredJpeg(out, dir_), slurp(in));
    EXPECT_LT(fs::file_size(out), fs::file_size(in));
    auto source = lvp::ImageSource::createWithPath(out);
    ASSERT_TRUE(source);
    const auto props = source->properties(0);
    ASSERT_TRUE(props);
    EXPECT_EQ(props->find(prop::kPixelWidth)->integerOr(0), 48);  // upright
    EXPECT_EQ(props->find(prop::kPixelHeight)->integerOr(0), 64);
}

// The metadata policy and metadata actions apply as for JPEG: the JPEG that comes back is the
// one the conversion to JPEG writes, with the same coded data. A Rotate & Flip turns the
// coefficients first; without actions a lossy JPEG XL re-encodes.
TEST_F(LosslessJpeg, JpegXlFollowsThePolicyActionsAndTurns) {
    if (!have("djxl")) GTEST_SKIP() << "djxl is missing";
    const fs::path in = photo("in.jpg", 64, 48, "2x2", 6);
    const lvp::MetadataPolicy noGps{static_cast<std::uint32_t>(lvp::MetadataGroup::Location)};
    LVBitmapConverter jxl;
    jxl.setShouldAutorotate(true);
    jxl.chooseImageFormat(LVImageFormatJPEGXL);
    jxl.setImageLossless(true);
    jxl.setMetadataPolicy(noGps);
    bool lossless = false;
    ASSERT_TRUE(convert(jxl, in, dir_ / "stripped.jxl", &lossless));
    EXPECT_TRUE(lossless);
    const fs::path restored = dir_ / "stripped.jpg";
    std::ofstream(restored, std::ios::binary) << restoredJpeg(dir_ / "stripped.jxl", dir_);
    EXPECT_EQ(scanData(slurp(restored)), scanData(slurp(in)));
    const std::string tags =
        output("exiftool -s -s -s -Make -GPSLatitude -Orientation# '" + restored.string() + "'");
    EXPECT_EQ(tags, "Nikon\n6\n");

    jxl.addStage(rotate(1, 0));
    ASSERT_TRUE(convert(jxl, in, dir_ / "turned.jxl", &lossless));
    EXPECT_TRUE(lossless);
    LVBitmapConverter jpeg;
    jpeg.setShouldAutorotate(true);
    jpeg.setMetadataPolicy(noGps);
    jpeg.addStage(rotate(1, 0));
    ASSERT_TRUE(convert(jpeg, in, dir_ / "turned.jpg", &lossless));
    EXPECT_TRUE(lossless);
    EXPECT_EQ(scanData(restoredJpeg(dir_ / "turned.jxl", dir_)),
              scanData(slurp(dir_ / "turned.jpg")));

    LVBitmapConverter lossy;
    lossy.chooseImageFormat(LVImageFormatJPEGXL);
    ASSERT_TRUE(convert(lossy, in, dir_ / "lossy.jxl", &lossless));
    EXPECT_FALSE(lossless);
}

TEST(JpegTransformOps, OrientationsComposeAsTheGroupDoes) {
    // Each orientation's transform undone by its inverse; four quarter turns are none.
    const JpegTransformOp inverse[] = {
        JpegTransformOp::None,      JpegTransformOp::FlipHorizontal, JpegTransformOp::FlipVertical,
        JpegTransformOp::Transpose, JpegTransformOp::Transverse,     JpegTransformOp::Rotate270,
        JpegTransformOp::Rotate180, JpegTransformOp::Rotate90};
    for (int i = 0; i < 8; ++i) {
        const auto op = static_cast<JpegTransformOp>(i);
        EXPECT_EQ(lvp::composeJpegTransforms(op, inverse[i]), JpegTransformOp::None) << i;
    }
    JpegTransformOp op = JpegTransformOp::None;
    for (int i = 0; i < 4; ++i) op = lvp::composeJpegTransforms(op, JpegTransformOp::Rotate90);
    EXPECT_EQ(op, JpegTransformOp::None);
    EXPECT_EQ(
        lvp::composeJpegTransforms(JpegTransformOp::FlipHorizontal, JpegTransformOp::Rotate90),
        JpegTransformOp::Transverse);
    EXPECT_EQ(lvp::jpegTransformForOrientation(6), JpegTransformOp::Rotate90);
    EXPECT_EQ(lvp::jpegTransformForOrientation(0), JpegTransformOp::None);
}

TEST(JpegTransformOps, DamagedHeadersAreRefusedNotCrashedOn) {
    const std::uint8_t notJpeg[] = {'P', 'N', 'G', 0};
    EXPECT_EQ(lvp::transformJpeg(notJpeg, JpegTransformOp::Rotate90).status,
              lvp::JpegTransformResult::Status::Unsupported);
    // A segment length that runs past the end, and one that stops before a scan.
    const std::uint8_t overlong[] = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 'E', 'x'};
    EXPECT_EQ(lvp::transformJpeg(overlong, JpegTransformOp::None).status,
              lvp::JpegTransformResult::Status::Unsupported);
    const std::uint8_t noScan[] = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x03, 'x', 0xFF, 0xD9};
    EXPECT_EQ(lvp::transformJpeg(noScan, JpegTransformOp::Transpose).status,
              lvp::JpegTransformResult::Status::Unsupported);
}

}  // namespace
