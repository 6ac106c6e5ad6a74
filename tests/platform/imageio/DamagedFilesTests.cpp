// Damaged files of every format we read, made here by cutting real ones: each decode fails with
// a reason instead of returning a picture it did not decode (a grey lower half, an all-black
// RAW). Files that lose only what follows their pixels are not part of the table: every pixel of
// them was decoded.
#include <gtest/gtest.h>

#include "../../support/DngWriter.hpp"
#include "ImageTestSupport.hpp"
#include "platform/imageio/ImageSource.hpp"

namespace {

using namespace lvtest;
using lvp::DecodedImage;
using lvp::ImageSource;

lvp::Data readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return lvp::Data(std::istreambuf_iterator<char>(in), {});
}
void writeBytes(const fs::path& p, const lvp::Data& d) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

// What a decode of `file` gave: "" when it failed with a one-line reason, else what went wrong.
std::string decodeOutcome(const fs::path& file, bool thumbnail) {
    LVError error;
    auto source = ImageSource::createWithPath(file, &error);
    if (!source) return error.failureReason.empty() ? "refused without a reason" : "";
    DecodedImage image;
    const bool ok = thumbnail ? source->createThumbnail(0, 64, image, &error)
                              : source->createImage(0, image, &error);
    if (ok)
        return "decoded " + std::to_string(image.buffer.width()) + "×" +
               std::to_string(image.buffer.height());
    if (error.failureReason.empty()) return "failed without a reason";
    // A library's message inside ours keeps the sentence on one line.
    if (error.failureReason.find('\n') != std::string::npos)
        return "a reason broken over lines: " + error.failureReason;
    return "";
}

lvp::Data cutAt(const lvp::Data& whole, double fraction) {
    return lvp::Data(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * fraction));
}

TEST(DamagedFiles, CutFilesFailWithTheReasonInEveryFormat) {
    const fs::path dir = scratchDir();
    writePnm(dir / "src.ppm", 640, 480, [](int x, int y) {
        return Pixel{(x * 7 + y * 3) & 255, (x * y) & 255, (x ^ y) & 255, 255};
    });
    // The end of the format, put back after a cut (a file recovered or badly joined): the
    // picture data stops early but the file ends properly.
    const lvp::Data jpegEnd = {0xFF, 0xD9};
    const lvp::Data pngEnd = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    const lvp::Data gifEnd = {0x00, 0x3B};
    const struct {
        const char* name;
        std::string command;
        lvp::Data end;
    } fixtures[] = {
        {"d.jpg", "convert {in} -quality 90 {out}", jpegEnd},
        {"p.jpg", "convert {in} -quality 90 -interlace JPEG {out}", jpegEnd},
        {"d.png", "convert {in} PNG24:{out}", pngEnd},
        {"i.png", "convert {in} -interlace PNG PNG24:{out}", pngEnd},
        {"d.tif", "convert {in} -compress LZW {out}", {}},
        {"u.tif", "convert {in} -compress None {out}", {}},
        {"d.gif", "convert {in} {out}", gifEnd},
        {"d.webp", "convert {in} {out}", {}},
        {"d.jp2", "opj_compress -i {in} -o {out}", {}},
        {"d.bmp", "convert {in} BMP3:{out}", {}},
        {"d.heic", "convert {in} {in}.png && heif-enc -q 80 {in}.png -o {out}", {}},
    };
    for (const auto& f : fixtures) {
        std::string cmd = f.command;
        for (auto [key, value] :
             {std::pair{"{in}", dir / "src.ppm"}, std::pair{"{out}", dir / f.name}})
            for (std::size_t at; (at = cmd.find(key)) != std::string::npos;)
                cmd.replace(at, std::string_view(key).size(), q(value));
        ASSERT_TRUE(run(cmd));
        ASSERT_EQ(decodeOutcome(dir / f.name, false), "decoded 640×480") << f.name;
        const lvp::Data whole = readBytes(dir / f.name);
        std::vector<std::pair<std::string, lvp::Data>> damaged = {
            {"cut at 90%", cutAt(whole, 0.9)}, {"cut at 50%", cutAt(whole, 0.5)}};
        if (!f.end.empty()) {
            lvp::Data ended = cutAt(whole, 0.6);
            ended.insert(ended.end(), f.end.begin(), f.end.end());
            damaged.emplace_back("cut at 60% and ended", std::move(ended));
        }
        for (const auto& [damage, bytes] : damaged) {
            const fs::path file = dir / (damage + " " + f.name);
            writeBytes(file, bytes);
            EXPECT_EQ(decodeOutcome(file, false), "") << f.name << ", " << damage;
            EXPECT_EQ(decodeOutcome(file, true), "") << f.name << ", " << damage << " (thumbnail)";
        }
    }
}

// A DNG whose directories are whole but whose mosaic or preview lies (partly) past the end, its
// mosaic stored plain or as lossless JPEG (whose reader in LibRaw goes on past the end without a
// word: the fault of an all-black picture).
class DamagedRaw : public ::testing::TestWithParam<bool> {};

TEST_P(DamagedRaw, CutShortFailsSayingSo) {
    const fs::path dir = scratchDir();
    lv::test::DngContent content;
    content.losslessJpeg = GetParam();
    const lv::test::DngLayout layout = lv::test::writeDng(dir / "whole.dng", content);
    ASSERT_EQ(decodeOutcome(dir / "whole.dng", false), "decoded 256×192");
    const lvp::Data whole = readBytes(dir / "whole.dng");
    const struct {
        const char* name;
        std::uint64_t size;
        bool thumbnailFails;  // the preview is cut too
    } cases[] = {
        {"mosaic cut in half", layout.rawOffset + layout.rawBytes / 2, false},
        {"mosaic missing its last rows", layout.fileSize - 256, false},
        {"mosaic past the end", layout.rawOffset, false},
        {"preview cut", layout.previewOffset + layout.previewBytes / 2, true},
        {"preview past the end", layout.previewOffset, true},
    };
    for (const auto& c : cases) {
        const fs::path cut = dir / (std::string(c.name) + ".dng");
        writeBytes(cut, lvp::Data(whole.begin(), whole.begin() + std::ptrdiff_t(c.size)));
        LVError error;
        auto source = ImageSource::createWithPath(cut, &error);
        ASSERT_TRUE(source) << c.name;
        DecodedImage image;
        EXPECT_FALSE(source->createImage(0, image, &error)) << c.name;
        EXPECT_NE(error.failureReason.find("cut short"), std::string::npos)
            << c.name << ": " << error.failureReason;
        // The thumbnail comes from the preview while it is whole, and fails with it.
        const bool thumbnail = source->createThumbnail(0, 64, image, &error);
        EXPECT_EQ(thumbnail, !c.thumbnailFails) << c.name;
        if (!thumbnail) {
            EXPECT_NE(error.failureReason.find("cut short"), std::string::npos)
                << c.name << ": " << error.failureReason;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndLosslessJpeg, DamagedRaw, ::testing::Bool());

}  // namespace
