// The output settings read against the format table: what choosing a format resets, what a
// format cannot hold of the settings (said once per run), and the note that only the first page
// of a many-page photo was converted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../support/ScratchDir.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "platform/foundation/UndoManager.hpp"

namespace fs = std::filesystem;

namespace {

LVConvertOutputSettings settings(std::int32_t format, std::int32_t model, std::int32_t depth,
                                 bool alpha = false, bool lossless = false) {
    LVConvertOutputSettings s;
    s.format = format;
    s.colorModel = model;
    s.colorDepth = depth;
    s.hasAlpha = alpha;
    s.lossless = lossless;
    return s;
}

// Each note names the format, what was asked and what is written instead; a setting the format
// holds gives none.
TEST(OutputSettingsNotes, SayWhatAFormatCannotHoldAndWhatIsWritten) {
    struct Case {
        LVConvertOutputSettings s;
        std::vector<std::string> words;  // in the one note; empty: no note
    };
    const Case cases[] = {
        {settings(LVImageFormatJPEG, LVColorModelRGB, LVColorDepth16), {"JPEG", "16-bit", "8-bit"}},
        {settings(LVImageFormatPNG, LVColorModelCMYK, LVColorDepth8), {"PNG", "CMYK", "RGB"}},
        {settings(LVImageFormatTIFF, LVColorModelLab, LVColorDepth32),
         {"TIFF", "32-bit float", "16-bit"}},
        {settings(LVImageFormatHEIC, LVColorModelRGB, LVColorDepth16),
         {"HEIC", "16-bit", "10-bit"}},
        {settings(LVImageFormatAVIF, LVColorModelRGB, LVColorDepth16), {"AVIF", "16-bit", "8-bit"}},
        {settings(LVImageFormatWebP, LVColorModelGray, LVColorDepth8),
         {"WebP", "grayscale", "RGB"}},
        // Transparency depends on the photo: said per photo (notesFor), not per run.
        {settings(LVImageFormatJPEG, LVColorModelRGB, LVColorDepth8, true), {}},
        {settings(LVImageFormatJPEG, LVColorModelRGB, LVColorDepth8, false, true),
         {"exactly", "quality 80"}},
        {settings(LVImageFormatTIFF, LVColorModelRGB, LVColorDepth32, true), {}},
        {settings(LVImageFormatJPEGXL, LVColorModelGray, LVColorDepth16, true, true), {}},
        {settings(LVImageFormatPNG, LVColorModelRGB, LVColorDepth8, true, true), {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> notes = c.s.notes();
        SCOPED_TRACE(c.s.fileExtension() + " " + (notes.empty() ? "" : notes[0]));
        if (c.words.empty()) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        for (const std::string& word : c.words)
            EXPECT_NE(notes[0].find(word), std::string::npos) << word;
    }
}

// Choosing a format is one undoable edit that resets the options from the format's row: the
// photo's own model and depth, transparency kept where the format has it, default quality, lossy,
// no compression; the metadata policy stays.
TEST(ChoosingAFormat, ResetsTheOptionsAsOneUndoableEdit) {
    LVBitmapConverter c;
    c.setImageFormat(LVImageFormatTIFF);
    c.setImageColorDepth(LVColorDepth16);
    c.setImageQuality(0.3);
    c.setImageTIFFCompression(LVTIFFCompressionLZW);
    c.setImageLossless(true);
    const lvp::MetadataPolicy policy = lvp::MetadataPolicy::stripAll();
    c.setMetadataPolicy(policy);
    const LVConvertOutputSettings before = c.outputSettings();
    c.chooseImageFormat(LVImageFormatPNG);
    c.undoManager().undo();  // the whole choice at once
    EXPECT_EQ(c.outputSettings(), before);

    struct Case {
        std::int32_t format;
        bool alpha;
    };
    for (const Case& k : {Case{LVImageFormatPNG, true}, Case{LVImageFormatWebP, true},
                          Case{LVImageFormatJPEGXL, true}, Case{LVImageFormatTIFF, true},
                          Case{LVImageFormatJPEG, false}, Case{LVImageFormatGIF, true}}) {
        // From elsewhere each time.
        c.setImageFormat(k.format == LVImageFormatTIFF ? LVImageFormatJPEG : LVImageFormatTIFF);
        c.setImageColorModel(LVColorModelCMYK);
        c.setImageColorDepth(LVColorDepth32);
        c.chooseImageFormat(k.format);
        EXPECT_EQ(c.imageFormat(), k.format);
        EXPECT_EQ(c.imageHasAlpha(), k.alpha) << k.format;
        EXPECT_EQ(c.imageColorModel(), LVColorModelOriginal);
        EXPECT_EQ(c.imageColorDepth(), LVColorDepthOriginal);
        EXPECT_EQ(c.imageQuality(), lvp::kDefaultQuality);
        EXPECT_FALSE(c.imageLossless());
        EXPECT_EQ(c.imageTIFFCompression(), LVTIFFCompressionNone);
        EXPECT_EQ(c.metadataPolicy(), policy);
    }
}

// A photo with several pages or frames converts its first and says so, naming the file; a
// photo of one page says nothing.
TEST(ManyPagePhotos, ConvertTheFirstPageAndSaySo) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is missing";
    const fs::path dir = lv::test::scratchDir("convert");
    ASSERT_EQ(std::system(("convert -size 20x10 xc:red -size 30x15 xc:blue -size 40x20 xc:lime '" +
                           (dir / "pages.tif").string() +
                           "' && convert -delay 10 -size 16x8 "
                           "xc:red xc:blue '" +
                           (dir / "anim.gif").string() + "' && convert -size 8x8 xc:red '" +
                           (dir / "one.tif").string() + "'")
                              .c_str()),
              0);
    LVBitmapConverter c;
    c.chooseImageFormat(LVImageFormatPNG);
    struct Case {
        const char* name;
        std::size_t pages;
        std::uint64_t width;
    };
    for (const Case& k :
         {Case{"pages.tif", 3, 20}, Case{"anim.gif", 2, 16}, Case{"one.tif", 1, 8}}) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> notes;
        LVError error;
        const fs::path out = dir / (std::string(k.name) + ".png");
        ASSERT_TRUE(
            c.convertFile(LVConvertFileItem(dir / k.name), out, &error, {}, nullptr, {}, &notes))
            << error.failureReason;
        if (k.pages == 1) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(k.name), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find(std::to_string(k.pages)), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find("first"), std::string::npos) << notes[0];
    }
}

}  // namespace
