// Tests of the watermark stages: the compound text and its tokens, the sizes each size method
// gives, and drawing where the position mask says on the photo as displayed, at full size and in
// a preview.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../support/ScratchDir.hpp"

#include "../bitmap/KernelBitmaps.hpp"
#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVConvertWatermarkImage.hpp"
#include "convert/stages/LVConvertWatermarkRect.hpp"
#include "convert/stages/LVConvertWatermarkText.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

using lvp::Value;
namespace kb = kernel_bitmaps;
namespace prop = lvp::prop;
using Token = LVWatermarkTextToken;

// A uniform opaque mid-grey (128) picture; anything a watermark draws in white or red stands out
// against it.
std::unique_ptr<LVBitmap> grey(std::uint64_t w, std::uint64_t h) {
    return kb::makeRGBA<std::uint8_t>(w, h,
                                      std::vector<kb::Px8>(w * h, kb::Px8{128, 128, 128, 255}));
}

}  // namespace

TEST(WatermarkTextStage, CompoundTextFromTokens) {
    auto bitmap = grey(8, 4);
    const lvp::Dictionary none;
    // The tagged metadata gives tokens an IPTC keyword list and title, a stored file name and an
    // Exif capture date.
    const lvp::Dictionary tagged{
        {std::string(prop::kIPTCDictionary),
         lvp::Dictionary{{std::string(prop::iptc::kKeywords), lvp::Array{"sea", "sun"}},
                         {std::string(prop::iptc::kObjectName), "Bay"}}},
        {std::string(kLVMetadataDictionaryKey),
         lvp::Dictionary{{std::string(kLVMetadataFilenameKey), "IMG_0012.jpg"}}},
        {std::string(prop::kExifDictionary),
         lvp::Dictionary{{std::string(prop::exif::kDateTimeOriginal), "2021:06:15 10:20:30"}}}};
    // The original-name token drops the extension (DSC_0042) and the original-folder token takes
    // the last folder of the path, which may contain spaces.
    LVConvertFileItem file("/photos/Holiday 2021/DSC_0042.NEF");
    struct Case {
        std::vector<LVConvertWatermarkText::Piece> pieces;
        const lvp::Dictionary* metadata;
        std::string expected;
    };
    // Empty tokens add nothing while literal pieces always stay; keywords join with ", "; CaseKind
    // 1 upper-cases and 2 lower-cases; trimming the index drops the trailing digits of IMG_0012;
    // width, height and DPI come from the bitmap, with 72 when nothing gives a resolution; unknown
    // token 99 gives nothing.
    const std::vector<Case> cases = {
        {{Token(Token::kCameraMaker, {}), Token(Token::kCameraModel, {})}, &none, ""},
        {{Token(Token::kCameraMaker, {}), std::string(" "), Token(Token::kCameraModel, {})},
         &none,
         " "},
        {{Token(Token::kKeywords, {{"CaseKind", Value(1)}})}, &tagged, "SEA, SUN"},
        {{Token(Token::kFileName, {{"FilenameTrimsIndex", Value(true)}})}, &tagged, "IMG_"},
        {{Token(Token::kFileName, {})}, &tagged, "IMG_0012"},
        {{Token(Token::kOriginalName, {}), std::string(" in "), Token(Token::kOriginalFolder, {})},
         &none,
         "DSC_0042 in Holiday 2021"},
        {{std::string("Size "), Token(Token::kImageWidth, {}), std::string("×"),
          Token(Token::kImageHeight, {}), std::string(" @"), Token(Token::kImageDPI, {})},
         &none,
         "Size 8×4 @72"},
        {{Token(Token::kIPTCTitle, {{"CaseKind", Value(2)}})}, &tagged, "bay"},
        // Date format 0 and time format 0 select no part: nothing.
        {{Token(Token::kCaptureDate, {{"DateFormatID", Value(0)}, {"TimeFormatID", Value(0)}})},
         &tagged,
         ""},
        {{Token(99, {}), std::string("x")}, &tagged, "x"},
    };
    for (const Case& c : cases) {
        // A new stage per case keeps one case's tokens out of the next.
        LVConvertWatermarkText stage;
        stage.setTokens(c.pieces);
        EXPECT_EQ(stage.compoundTextForBitmap(*bitmap, *c.metadata, &file), c.expected);
    }
    // The capture date token formats the date.
    LVConvertWatermarkText date;
    // A fresh stage keeps its default tokens, which render the Exif capture date, so the year 2021
    // must appear.
    const std::string text = date.compoundTextForBitmap(*bitmap, tagged, nullptr);
    EXPECT_NE(text.find("2021"), std::string::npos) << text;
    // Image width and height are those of the full-size photo behind a preview.
    bitmap->setScaleX(0.25);
    bitmap->setScaleY(0.25);
    LVConvertWatermarkText size;
    size.setTokens({Token(Token::kImageWidth, {})});
    // The bitmap is 8 pixels wide at scale 0.25, so the token reports 8 / 0.25 = 32.
    EXPECT_EQ(size.compoundTextForBitmap(*bitmap, none, nullptr), "32");
}

TEST(WatermarkTextStage, EmptyTextDrawsNothingAndDrawnTextLandsWhereTheMaskSays) {
    LVConvertWatermarkText stage;
    stage.setTokens({Token(Token::kCameraMaker, {})});
    auto bitmap = grey(200, 100);
    const auto before = kb::pixels<std::uint8_t>(*bitmap);
    lvp::Dictionary m;
    // The camera-maker token is empty without metadata, so the text is empty and no pixel changes.
    ASSERT_TRUE(stage.convertBitmap(*bitmap, m, nullptr, nullptr));
    EXPECT_EQ(kb::pixels<std::uint8_t>(*bitmap), before);

    // White text, 30 px, at the bottom right of the photo as displayed, also when it is stored
    // with orientation 6.
    stage.setTokens({std::string("WW")});
    stage.setParameter(LVConvertWatermarkText::kFontSizeMethod, Value(0));
    stage.setParameter(LVConvertWatermarkText::kFontSizeFixed, Value(30.0));
    stage.setParameter(LVConvertWatermarkText::kHasOutline, Value(false));
    stage.setParameter(LVConvertWatermarkText::kHasShadow, Value(false));
    stage.setParameter(LVConvertWatermarkText::kColor,
                       LVStageArchive::makeColor("sRGB", {1, 1, 1, 1}));
    for (int orientation : {1, 6}) {
        SCOPED_TRACE(orientation);
        // Stored 400 × 200; orientation 6 turns it a quarter turn, so the displayed picture is 200
        // × 400.
        auto b = grey(400, 200);
        lvp::Dictionary meta{{std::string(prop::kOrientation), orientation}};
        ASSERT_TRUE(stage.convertBitmap(*b, meta, nullptr, nullptr));
        // Where white landed, in displayed coordinates.
        auto shown =
            LVBitmap::fromImage(*b, b->colorSpace(), LVBitmap::kEditingBitmapInfo8, 8, 32, {},
                                LVBitmap::rotationAngleInRadiansFromOrientation(orientation),
                                LVBitmap::flipsHorizontallyFromOrientation(orientation),
                                LVBitmap::flipsVerticallyFromOrientation(orientation));
        const auto px = kb::pixels<std::uint8_t>(*shown);
        const std::uint64_t w = shown->width(), h = shown->height();
        std::uint64_t inCorner = 0, elsewhere = 0;
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x)
                if (px[y * w + x][0] > 200) (x > w / 2 && y > h / 2 ? inCorner : elsewhere)++;
        // More than 50 white pixels in the displayed corner and none elsewhere means the stage
        // placed the text in displayed coordinates in both orientations.
        EXPECT_GT(inCorner, 50u);
        EXPECT_EQ(elsewhere, 0u);
    }
}

// A text asked larger than the photo holds is drawn smaller, inside it, with the margin of its
// offset at the far edge too, and a note says so; a text that fits keeps its size, no note.
TEST(WatermarkTextStage, ALongTextIsFittedInsideThePhotoWithANote) {
    // The 90° case makes the long text run vertically, so it must fit the 200-pixel height rather
    // than the 300-pixel width.
    struct Case {
        const char* text;
        double rotation;
        bool shrinks;
    } cases[] = {
        {"A rather long watermark text for a small photo", 0, true},
        {"A rather long watermark text for a small photo", 90, true},
        {"Short", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.rotation);
        LVConvertWatermarkText stage;
        stage.setTokens({std::string(c.text)});
        // Method 4 with 10 % on a 300 × 200 photo asks for 10 % of 200, a 20-pixel letter box.
        stage.setParameter(LVConvertWatermarkText::kFontSizeMethod, Value(4));  // shorter side
        stage.setParameter(LVConvertWatermarkText::kFontSizeInPercent, Value(10.0));
        stage.setParameter(LVConvertWatermarkText::kTextPositionMask, Value(10));  // bottom right
        stage.setParameter(LVConvertWatermarkText::kTextOffsetXCalculatesInPercent, Value(false));
        stage.setParameter(LVConvertWatermarkText::kTextOffsetYCalculatesInPercent, Value(false));
        // Offsets of 6 pixels put the text 6 pixels from the right and bottom edges, and fitting
        // must keep the same margin at the left and top.
        stage.setParameter(LVConvertWatermarkText::kTextOffsetXInPixels, Value(6.0));
        stage.setParameter(LVConvertWatermarkText::kTextOffsetYInPixels, Value(6.0));
        stage.setParameter(LVConvertWatermarkText::kTextRotation, Value(c.rotation));
        stage.setParameter(LVConvertWatermarkText::kHasOutline, Value(false));
        stage.setParameter(LVConvertWatermarkText::kHasShadow, Value(false));
        stage.setParameter(LVConvertWatermarkText::kOpacity, Value(1.0));
        stage.setParameter(LVConvertWatermarkText::kColor,
                           LVStageArchive::makeColor("sRGB", {1, 1, 1, 1}));
        auto b = grey(300, 200);
        lvp::Dictionary meta{{std::string(prop::kOrientation), 1}};
        lvp::ImageWriteWarnings notes;
        ASSERT_TRUE(stage.convertBitmap(*b, meta, nullptr, nullptr));
        const auto px = kb::pixels<std::uint8_t>(*b);
        std::uint64_t white = 0, nearEdge = 0;
        // White pixels within 5 pixels of the left or top edge would mean the text was not fitted
        // inside the 6-pixel margin at the far side.
        for (std::uint64_t y = 0; y < 200; ++y)
            for (std::uint64_t x = 0; x < 300; ++x)
                if (px[y * 300 + x][0] > 160) {
                    ++white;
                    if (x < 5 || y < 5) ++nearEdge;
                }
        // More than 100 white pixels shows that a shrunk text is still drawn, not dropped.
        EXPECT_GT(white, 100u);
        EXPECT_EQ(nearEdge, 0u) << "the text runs past the far edges";
        const std::vector<std::string> said = notes.take();
        if (c.shrinks) {
            ASSERT_EQ(said.size(), 1u);
            // 10 % of the 200-pixel side is a font size of 17 (the box of its letters is 20 high).
            EXPECT_NE(said[0].find("The watermark text was drawn at font size "),
                      std::string::npos);
            EXPECT_NE(said[0].find(" instead of 17 to fit inside the photo."), std::string::npos)
                << said[0];
        } else {
            EXPECT_TRUE(said.empty());
        }
    }
}

TEST(WatermarkImageStage, SizesFollowTheSizeMethod) {
    LVConvertWatermarkImage stage;
    const lvp::Size photo{4000, 3000}, logo{500, 250};
    // Method 1 takes a tenth of the 4000-pixel width, 400, and the logo's 2:1 ratio gives the
    // height 200.
    stage.setParameter(LVConvertWatermarkImage::kImageSizeMethod, Value(1));
    EXPECT_EQ(stage.watermarkSize(photo, logo), (lvp::Size{400, 200}));
    // Method 4 takes a tenth of the shorter side, 3000, so 300 × 150.
    stage.setParameter(LVConvertWatermarkImage::kImageSizeMethod, Value(4));
    EXPECT_EQ(stage.watermarkSize(photo, logo), (lvp::Size{300, 150}));
    stage.setParameter(LVConvertWatermarkImage::kImageSizeMethod, Value(3));
    stage.setParameter(LVConvertWatermarkImage::kImageWidthInPercent, Value(0.5));
    // Method 3 at 0.5 % of 4001 gives 20.005, truncated to 20, and the 2:1 ratio gives 10.
    EXPECT_EQ(stage.watermarkSize({4001, 3000}, logo), (lvp::Size{20, 10}));  // trunc(20.005)
    stage.setParameter(LVConvertWatermarkImage::kImageSizeMethod, Value(0));
    stage.setParameter(LVConvertWatermarkImage::kImageWidth, Value(123));
    stage.setParameter(LVConvertWatermarkImage::kImageHeight, Value(45));
    // Method 0 uses the fixed width and height as given; 123 × 45 is not forced to the logo's
    // ratio.
    EXPECT_EQ(stage.watermarkSize(photo, logo), (lvp::Size{123, 45}));
    stage.setParameter(LVConvertWatermarkImage::kImageSizeMethod, Value(7));
    // An unknown method 7 gives an empty size.
    EXPECT_EQ(stage.watermarkSize(photo, logo), (lvp::Size{}));

    // The shipped default picture loads; resetting the size takes its pixel size.
    LVConvertWatermarkImage fresh;
    auto picture = fresh.image();
    ASSERT_NE(picture, nullptr);
    fresh.setParameter(LVConvertWatermarkImage::kImageWidth, Value(1));
    // The reset takes the picture's pixel width and sets the height percentage to 10 times its
    // height-to-width ratio.
    fresh.resetSizeToImageSize();
    EXPECT_EQ(fresh.valueForKey("imageWidth").integerOr(0), std::int64_t(picture->width()));
    EXPECT_DOUBLE_EQ(fresh.valueForKey("imageHeightInPercent").realOr(0),
                     10.0 * double(picture->height()) / double(picture->width()));

    // A picture that cannot be read draws nothing and succeeds.
    fresh.setImageURL(std::string("/nonexistent/logo.png"));
    auto bitmap = grey(20, 10);
    const auto before = kb::pixels<std::uint8_t>(*bitmap);
    lvp::Dictionary m;
    // An unreadable picture leaves the pixels unchanged and still reports success, so a missing
    // logo does not fail the whole conversion.
    EXPECT_TRUE(fresh.convertBitmap(*bitmap, m, nullptr, nullptr));
    EXPECT_EQ(kb::pixels<std::uint8_t>(*bitmap), before);
}

// Choosing a picture in the editor takes its size from the file's header, decoding nothing (a
// large photo chosen as the picture must not stall the window): a JPEG cut right after its header
// still gives its size, though its pixels cannot be decoded.
TEST(WatermarkImageStage, ChoosingAPictureReadsOnlyItsHeader) {
    // The scratch folder holds a whole JPEG and a copy cut off just after its headers.
    const std::filesystem::path dir = lv::test::scratchDir("watermark-header");
    const std::filesystem::path whole = dir / "logo.jpg", cut = dir / "logo-cut.jpg";
    auto logo = grey(300, 100);
    ASSERT_TRUE(logo->saveToFile(whole, lvp::ImageType::kJPEG, {}));
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The start-of-scan marker with its 12-byte length field ends the headers; what follows is
    // compressed pixel data.
    const std::size_t scan =
        bytes.find(std::string("\xFF\xDA\x00\x0C", 4));  // start of scan: pixels follow
    ASSERT_NE(scan, std::string::npos);
    // The cut keeps everything up to the marker, its 14-byte segment and 2 bytes of pixel data,
    // enough for the size but not for decoding.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, scan + 16);

    for (const auto& [path, decodes] : {std::pair{whole, true}, std::pair{cut, false}}) {
        SCOPED_TRACE(path.filename().string());
        LVConvertWatermarkImage stage;
        stage.setParameter(LVConvertWatermarkImage::kImageSizeMethod, Value(0));
        // Editing the URL fills width and height from the header, 300 × 100, for both files.
        ASSERT_TRUE(stage.editParameter(LVConvertWatermarkImage::kImageURL, Value(path.string())));
        EXPECT_EQ(stage.valueForKey("imageWidth"), Value(300));
        EXPECT_EQ(stage.valueForKey("imageHeight"), Value(100));
        // Editing the width through the editor keeps the 3:1 ratio, so 150 gives height 50.
        ASSERT_TRUE(stage.editParameter(LVConvertWatermarkImage::kImageWidth, Value(150)));
        EXPECT_EQ(stage.valueForKey("imageHeight"), Value(50));
        // Only image() decodes, so only the whole file yields a picture.
        EXPECT_EQ(stage.image() != nullptr, decodes);
    }
}

TEST(WatermarkRectStage, SizesAndPlacementAtFullSizeAndInAPreview) {
    LVConvertWatermarkRect stage;
    stage.setParameter(LVConvertWatermarkRect::kRectLengthValue, Value(1));
    stage.setParameter(LVConvertWatermarkRect::kRectLengthInPercent, Value(100.0));
    stage.setParameter(LVConvertWatermarkRect::kRectThicknessValue, Value(4));
    stage.setParameter(LVConvertWatermarkRect::kRectThicknessInPercent, Value(10.0));
    // Length method 1 at 100 % spans the 4000-pixel width; thickness method 4 at 10 % gives 300, a
    // tenth of the 3000-pixel shorter side.
    EXPECT_EQ(stage.rectangleSize({4000, 3000}), (lvp::Size{4000, 300}));
    stage.setParameter(LVConvertWatermarkRect::kRectThicknessValue, Value(9));
    // An unknown thickness method 9 gives height 0.
    EXPECT_EQ(stage.rectangleSize({4000, 3000}).height, 0);
    stage.setParameter(LVConvertWatermarkRect::kIsRounded, Value(true));
    stage.setParameter(LVConvertWatermarkRect::kRectRadiusValue, Value(7));
    EXPECT_EQ(stage.radius({4000, 3000}), 50);  // other methods take the fixed radius

    // A red bar along the displayed bottom, 20 % of the displayed height: on a 100 × 50 photo
    // stored with orientation 8 (shown as 50 × 100), and on its quarter-size preview.
    LVConvertWatermarkRect bar;
    // Thickness method 2 at 20 % takes a fifth of the displayed height.
    bar.setParameter(LVConvertWatermarkRect::kRectThicknessValue, Value(2));
    bar.setParameter(LVConvertWatermarkRect::kRectThicknessInPercent, Value(20.0));
    bar.setParameter(LVConvertWatermarkRect::kFillColor,
                     LVStageArchive::makeColor("sRGB", {1, 0, 0, 1}));
    for (double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        // Stored 100 × 50 at full scale and 50 × 25 at half; orientation 8 shows them as 50 × 100
        // and 25 × 50.
        auto b = grey(std::uint64_t(100 * scale), std::uint64_t(50 * scale));
        b->setScaleX(scale);
        b->setScaleY(scale);
        lvp::Dictionary meta{{std::string(prop::kOrientation), 8}};
        ASSERT_TRUE(bar.convertBitmap(*b, meta, nullptr, nullptr));
        // Orientation 8 only rotates, so no flips are passed when the displayed picture is
        // rebuilt.
        auto shown = LVBitmap::fromImage(*b, b->colorSpace(), LVBitmap::kEditingBitmapInfo8, 8, 32,
                                         {}, LVBitmap::rotationAngleInRadiansFromOrientation(8));
        ASSERT_EQ(shown->width(), std::uint64_t(50 * scale));
        const auto px = kb::pixels<std::uint8_t>(*shown);
        const std::uint64_t w = shown->width(), h = shown->height();
        // A fifth of the displayed height: 20 rows at full scale, 10 in the preview.
        const std::uint64_t barRows = std::uint64_t(20 * scale);
        for (std::uint64_t y = 0; y < h; ++y) {
            // Only the middle column is checked, away from the bar's ends.
            const auto& p = px[y * w + w / 2];
            // At full scale rows 81 to 99 must be pure red and rows 0 to 78 pure grey; rows 79 and
            // 80 on the bar's edge are not checked, since they may blend.
            if (y >= h - barRows + 1) {
                EXPECT_EQ(p, (kb::Px8{255, 0, 0, 255})) << y;
            } else if (y + 1 < h - barRows) {
                EXPECT_EQ(p, (kb::Px8{128, 128, 128, 255})) << y;
            }
        }
    }
}
