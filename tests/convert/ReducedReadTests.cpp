// Converting with a reduced read: when a reducing Scale comes before anything that reads pixels or
// sizes, the photo is decoded at a reduced size and resampled from there. The output must have the
// size of the full-size path and pixels within 45 dB PSNR of it. A photo to be turned is scaled
// as stored and turned after the Scale, within 45 dB of turning first. Any other chain must give
// the full-size path's pixels exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/ScratchDir.hpp"
#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/LVConvertLayout.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertSharpness.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;

namespace {

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A 1200 × 900 JPEG (4:2:0, quality 92) as soft at full size as a camera's picture: a fractal
// texture enlarged, grain, a slight blur. (Pixel-sharp content, such as a photo already reduced,
// differs more between the two paths: 38 to 44 dB measured.) `texture` and `size` give other
// sizes; `blur` the camera's softness in pixels.
void writePhoto(const fs::path& path, int orientation, const std::string& texture = "300x225",
                const std::string& size = "1200x900", const std::string& blur = "1") {
    std::string command = "convert -seed 7 -size " + texture + " plasma:fractal -resize " + size +
                          "! -attenuate 0.3 +noise Gaussian -blur 0x" + blur +
                          " -sampling-factor 2x2 -quality 92 ";
    command += path.string();
    ASSERT_TRUE(run(command));
    command = "exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) + " ";
    command += path.string();
    ASSERT_TRUE(run(command));
}

lvp::DecodedImage decode(const fs::path& path) {
    lvp::DecodedImage image;
    auto source = lvp::ImageSource::createWithPath(path);
    EXPECT_TRUE(source && source->createImage(0, image)) << path;
    return image;
}

// The full-size path, step by step as a conversion without reduced reading takes it.
bool convertFullSize(const LVBitmapConverter& converter, const fs::path& in, const fs::path& out) {
    lvp::Dictionary properties;
    std::shared_ptr<LVImage> image = LVBitmapConverter::newImageFromFile(in, &properties, nullptr);
    if (!image) return false;
    const lvp::Value* o = properties.find(prop::kOrientation);
    const int orientation = o ? static_cast<int>(o->integerOr(1)) : 1;
    const LVConvertLayout layout(converter.outputSettings(), false);
    std::unique_ptr<LVBitmap> bitmap = LVBitmap::fromImage(
        *image, layout.editingColorSpace(image->colorSpace()), layout.editingBitmapInfo(),
        layout.editingBitsPerComponent(), layout.editingBitsPerPixel(), lvp::Size{},
        LVBitmap::rotationAngleInRadiansFromOrientation(orientation),
        LVBitmap::flipsHorizontallyFromOrientation(orientation),
        LVBitmap::flipsVerticallyFromOrientation(orientation));
    if (!bitmap) return false;
    properties.set(prop::kOrientation, lvp::Value(1));
    if (!converter.convertBitmap(*bitmap, &properties, nullptr)) return false;
    return bitmap->saveToFile(out, converter.outputSettings().fileType(), properties, nullptr);
}

// PSNR over every 8-bit or 16-bit (host order) sample; infinity when equal, 0 when the layouts
// differ.
double psnr(const lvp::DecodedImage& a, const lvp::DecodedImage& b) {
    const std::uint32_t bpc = a.format.bitsPerComponent;
    if (a.buffer.width() != b.buffer.width() || a.buffer.height() != b.buffer.height() ||
        a.format.bitsPerPixel != b.format.bitsPerPixel || bpc != b.format.bitsPerComponent ||
        (bpc != 8 && bpc != 16))
        return 0;
    const std::uint64_t rowSamples = a.buffer.width() * a.format.bitsPerPixel / bpc;
    double sum = 0;
    for (std::uint64_t y = 0; y < a.buffer.height(); ++y) {
        for (std::uint64_t i = 0; i < rowSamples; ++i) {
            const auto sample = [&](const lvp::DecodedImage& image) -> double {
                const auto* row = reinterpret_cast<const std::uint8_t*>(image.buffer.row(y));
                return bpc == 8 ? row[i] : reinterpret_cast<const std::uint16_t*>(row)[i];
            };
            const double d = sample(a) - sample(b);
            sum += d * d;
        }
    }
    if (sum == 0) return INFINITY;
    const double peak = bpc == 8 ? 255.0 : 65535.0;
    return 10 * std::log10(peak * peak / (sum / double(rowSamples * a.buffer.height())));
}

std::shared_ptr<LVConvertStage> scaleToLongEdge(double edge) {
    auto scale = LVConvertStage::convertStageWithID(LVConvertScale::kStageID);
    auto* s = static_cast<LVConvertScale*>(scale.get());
    s->setScaleMode(1);
    s->setScaleToEdge(edge);
    return scale;
}

// The stages `before`, a Scale to long edge `edge`, and a Sharpness after it when `sharpness` > 0.
void addChain(LVBitmapConverter& converter, const std::vector<int>& before, double edge,
              double sharpness) {
    for (int id : before) converter.addStage(LVConvertStage::convertStageWithID(id));
    converter.addStage(scaleToLongEdge(edge));
    if (sharpness > 0) {
        auto sharpen = LVConvertStage::convertStageWithID(LVConvertSharpness::kStageID);
        static_cast<LVConvertSharpness*>(sharpen.get())->setSharpness(sharpness);
        converter.addStage(sharpen);
    }
}

TEST(ReducedRead, MatchesTheFullSizePathWhereTheChainAllowsIt) {
    const struct {
        const char* name;
        int orientation;
        std::vector<int> before;  // stage kinds before the Scale
        double edge;
        bool reduced;          // false: the full-size path's pixels exactly
        double width, height;  // 0: whatever the full-size path gives
    } cases[] = {
        {"scale", 1, {}, 500, true, 500, 375},
        {"turned upright", 6, {}, 500, true, 375, 500},
        {"after metadata edits", 1, {32, 7}, 500, true, 500, 375},
        {"after a tone stage", 1, {10}, 500, false, 500, 375},
        {"after a crop", 1, {1}, 500, false, 0, 0},
        {"enlarging", 1, {}, 1300, false, 1300, 975},
    };
    const fs::path dir = lv::test::scratchDir("convert");
    writePhoto(dir / "upright.jpg", 1);
    writePhoto(dir / "turned.jpg", 6);
    for (const auto& c : cases) {
        LVBitmapConverter converter;
        converter.setShouldAutorotate(true);
        converter.setImageFormat(LVImageFormatPNG);
        addChain(converter, c.before, c.edge, 0);
        const fs::path in = dir / (c.orientation == 1 ? "upright.jpg" : "turned.jpg");

        LVError error;
        ASSERT_TRUE(converter.convertFile(LVConvertFileItem(in), dir / "out.png", &error))
            << c.name << ": " << error.description;
        ASSERT_TRUE(convertFullSize(converter, in, dir / "full.png")) << c.name;
        const lvp::DecodedImage out = decode(dir / "out.png"), full = decode(dir / "full.png");
        EXPECT_EQ(out.buffer.width(), full.buffer.width()) << c.name;
        EXPECT_EQ(out.buffer.height(), full.buffer.height()) << c.name;
        if (c.width > 0) {
            EXPECT_EQ(out.buffer.width(), c.width) << c.name;
            EXPECT_EQ(out.buffer.height(), c.height) << c.name;
        }
        const double db = psnr(out, full);
        RecordProperty(c.name, std::to_string(db));
        if (c.reduced) {
            EXPECT_GE(db, 45.0) << c.name;
            EXPECT_FALSE(std::isinf(db)) << c.name << ": the photo was read at full size";
        } else {
            EXPECT_TRUE(std::isinf(db)) << c.name << ": " << db << " dB";
        }
    }
}

// Other codecs read reduced as JPEG does, within 45 dB of the full-size path and at its size.
// Sharpening after the Scale would bring out what any reduction changes, so that chain reads the
// photo at full size, whatever the codec.
TEST(ReducedRead, OtherCodecsAndSharpeningAfterTheScale) {
    const fs::path dir = lv::test::scratchDir("convert");
    // A detailed 3000 × 2000 photo, sharper than a camera's at its pixel level.
    writePhoto(dir / "photo.jpg", 1, "1000x667", "3000x2000", "0.7");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(
        run("convert " + (dir / "photo.jpg").string() + " " + (dir / "photo.jp2").string()));
    ASSERT_TRUE(run("convert " + (dir / "photo.jpg").string() + " -quality 95 " +
                    (dir / "photo.webp").string()));
    ASSERT_TRUE(
        run("convert " + (dir / "photo.jpg").string() + " " + (dir / "photo.png").string()));
    ASSERT_TRUE(run("convert " + (dir / "photo.jpg").string() + " -compress LZW " +
                    (dir / "photo.tif").string()));
    const struct {
        const char* file;
        double edge;
        double sharpness;  // 0: no Sharpness stage
        bool reduced;      // false: the full-size path's pixels exactly
        double width, height;
    } cases[] = {
        {"photo.jpg", 1024, 0, true, 1024, 683},
        {"photo.jpg", 1024, 0.25, false, 1024, 683},
        {"photo.jp2", 700, 0, true, 700, 467},  // read at 1500 × 1000, not 750 × 500
        {"photo.jp2", 700, 0.25, false, 700, 467},
        {"photo.webp", 1024, 0, true, 1024, 683},
        {"photo.webp", 1024, 0.25, false, 1024, 683},
        // No reduced decoding: the rows go into the Scale at full size, the same pixels.
        {"photo.png", 1024, 0, false, 1024, 683},
        {"photo.png", 1024, 0.25, false, 1024, 683},
        {"photo.tif", 1024, 0.25, false, 1024, 683},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.file) + " → " + std::to_string(int(c.edge)) +
                                 " sharpness " + std::to_string(c.sharpness);
        LVBitmapConverter converter;
        converter.setShouldAutorotate(true);
        converter.setImageFormat(LVImageFormatPNG);
        addChain(converter, {}, c.edge, c.sharpness);
        const fs::path in = dir / c.file;
        LVError error;
        ASSERT_TRUE(converter.convertFile(LVConvertFileItem(in), dir / "out.png", &error))
            << name << ": " << error.description;
        ASSERT_TRUE(convertFullSize(converter, in, dir / "full.png")) << name;
        const lvp::DecodedImage out = decode(dir / "out.png"), full = decode(dir / "full.png");
        EXPECT_EQ(out.buffer.width(), c.width) << name;
        EXPECT_EQ(out.buffer.height(), c.height) << name;
        const double db = psnr(out, full);
        RecordProperty(name, std::to_string(db));
        if (c.reduced) {
            EXPECT_GE(db, 45.0) << name;
            EXPECT_FALSE(std::isinf(db)) << name << ": the photo was read at full size";
        } else {
            EXPECT_TRUE(std::isinf(db)) << name << ": " << db << " dB";
        }
    }
}

// A photo to be turned or flipped is scaled as stored to the turned size and the small result
// turned, sharpened after or not; the output has the turn-first path's size and orientation and
// stays within 45 dB of it. A stage before the Scale that reads pixels keeps the turn first.
TEST(ReducedRead, ScalesAsStoredThenTurns) {
    const fs::path dir = lv::test::scratchDir("convert");
    // Landscape as stored, with a bright corner at the stored top left so that any wrong turn or
    // flip shows far below 45 dB.
    const struct {
        const char* name;
        int orientation;
        double sharpness;  // 0: no Sharpness stage
        std::vector<int> before;
        bool exact;
        double width, height;
        bool deep = false;  // edited in float, written in 16 bits
    } cases[] = {
        {"6, sharpened", 6, 0.25, {}, false, 375, 500},
        {"6 in float, sharpened", 6, 0.25, {}, false, 375, 500, true},
        {"7 in float", 7, 0, {}, false, 375, 500, true},
        {"8, sharpened", 8, 0.25, {}, false, 375, 500},
        {"5, sharpened", 5, 0.25, {}, false, 375, 500},
        {"7", 7, 0, {}, false, 375, 500},
        {"2, sharpened", 2, 0.25, {}, false, 500, 375},
        {"3, sharpened", 3, 0.25, {}, false, 500, 375},
        {"4", 4, 0, {}, false, 500, 375},
        {"6 after metadata edits, sharpened", 6, 0.25, {32, 7}, false, 375, 500},
        {"6 after a tone stage, sharpened", 6, 0.25, {10}, true, 375, 500},
    };
    for (const auto& c : cases) {
        fs::path in = dir / "o";
        in += std::to_string(c.orientation) + ".jpg";
        if (!fs::exists(in)) {
            writePhoto(in, c.orientation);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            ASSERT_TRUE(run("mogrify -fill white -draw 'rectangle 0,0 200,120' -quality 92 " +
                            in.string()));
        }
        LVBitmapConverter converter;
        converter.setShouldAutorotate(true);
        converter.setImageFormat(LVImageFormatPNG);
        if (c.deep) converter.setImageColorDepth(LVColorDepth16);
        addChain(converter, c.before, 500, c.sharpness);
        LVError error;
        ASSERT_TRUE(converter.convertFile(LVConvertFileItem(in), dir / "out.png", &error))
            << c.name << ": " << error.description;
        ASSERT_TRUE(convertFullSize(converter, in, dir / "full.png")) << c.name;
        const lvp::DecodedImage out = decode(dir / "out.png"), full = decode(dir / "full.png");
        EXPECT_EQ(out.buffer.width(), c.width) << c.name;
        EXPECT_EQ(out.buffer.height(), c.height) << c.name;
        const double db = psnr(out, full);
        RecordProperty(c.name, std::to_string(db));
        if (c.exact)
            EXPECT_TRUE(std::isinf(db)) << c.name << ": " << db << " dB";
        else
            EXPECT_GE(db, 45.0) << c.name;
    }
}

// A photo damaged part way through its scan fails with the file named and writes nothing,
// whether its rows go straight into the Scale or it is read whole.
TEST(ReducedRead, DamagedPhotoFailsAndWritesNothing) {
    const fs::path dir = lv::test::scratchDir("convert");
    writePhoto(dir / "photo.jpg", 1);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(
        run("convert " + (dir / "photo.jpg").string() + " " + (dir / "photo.png").string()));
    for (const char* format : {"jpg", "png"}) {
        const std::string cut = std::string("cut.") + format;
        const fs::path whole = dir / (std::string("photo.") + format);
        fs::copy_file(whole, dir / cut);
        fs::resize_file(dir / cut, fs::file_size(whole) / 2);
    }
    const struct {
        const char* name;
        const char* file;
        std::vector<int> before;
        double sharpness;
    } cases[] = {{"scale", "cut.jpg", {}, 0},
                 {"scale, sharpness", "cut.jpg", {}, 0.25},
                 {"tone, scale", "cut.jpg", {10}, 0},
                 {"PNG, scale", "cut.png", {}, 0}};
    for (const auto& c : cases) {
        LVBitmapConverter converter;
        converter.setShouldAutorotate(true);
        converter.setImageFormat(LVImageFormatJPEG);
        addChain(converter, c.before, 500, c.sharpness);
        LVError error;
        EXPECT_FALSE(
            converter.convertFile(LVConvertFileItem(dir / c.file), dir / "out.jpg", &error))
            << c.name;
        EXPECT_EQ(error.description, std::string("Could not load an image from “") + c.file + "”.")
            << c.name;
        EXPECT_NE(error.failureReason.find("damaged"), std::string::npos)
            << c.name << ": " << error.failureReason;
        EXPECT_FALSE(fs::exists(dir / "out.jpg")) << c.name;
    }
}

}  // namespace
