// Tests of the geometry stages: scale modes and factors, crop ratio and anchor, margins mapped by
// orientation, percent sides, borders, rotate and flip, colour trims, the size metadata, and
// forecasts that equal the sizes a real conversion writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "../bitmap/KernelBitmaps.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertAddBorder.hpp"
#include "convert/stages/LVConvertCrop.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertTrim.hpp"
#include "convert/stages/LVConvertTrimColor.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/value/PropertyList.hpp"

namespace {

using lvp::Size;
using lvp::Value;
namespace fs = std::filesystem;
namespace kb = kernel_bitmaps;
namespace prop = lvp::prop;

// w × h 8-bit RGBA whose red is the column (x), green the row (y), so positions can be read back.
std::unique_ptr<LVBitmap> positions(std::uint64_t w, std::uint64_t h) {
    std::vector<kb::Px8> px;
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x)
            px.push_back({std::uint8_t(x), std::uint8_t(y), 100, 255});
    return kb::makeRGBA<std::uint8_t>(w, h, px);
}

kb::Px8 pixelAt(LVBitmap& b, std::uint64_t x, std::uint64_t y) {
    return kb::pixels<std::uint8_t>(b)[y * b.width() + x];
}

Size sizeOf(const LVBitmap& b) {
    return {double(b.width()), double(b.height())};
}

}  // namespace

TEST(ScaleStage, ModesOnLandscapeAndPortraitPhotos) {
    struct Case {
        int mode;
        double e1, e2;
        Size photo, expected;
    } cases[] = {
        {1, 2048, 2048, {4000, 3000}, {2048, 1536}}, {2, 2048, 2048, {4000, 3000}, {2731, 2048}},
        {1, 2048, 2048, {3000, 4000}, {1536, 2048}}, {2, 2048, 2048, {3000, 4000}, {2048, 2731}},
        {4, 2000, 1000, {3000, 4000}, {1000, 1333}},  // the box turns with the photo
        {5, 2000, 1000, {3000, 4000}, {750, 1000}},   // the box does not
        {4, 2000, 1000, {4000, 3000}, {1333, 1000}}, {5, 2000, 1000, {4000, 3000}, {1333, 1000}},
        {1, 8000, 8000, {4000, 3000}, {8000, 6000}},  // enlarges too
    };
    for (const Case& c : cases) {
        LVConvertScale s;
        s.setScaleMode(c.mode);
        s.setScaleToEdge(c.e1);
        s.setScaleToEdge2(c.e2);
        EXPECT_EQ(s.scaledImageSizeForBitmapSize(c.photo, 1, 1), c.expected)
            << "mode " << c.mode << " on " << c.photo.width << "x" << c.photo.height;
        EXPECT_EQ(s.imageSizeForSize(c.photo, nullptr), c.expected);
    }
    LVConvertScale mp;
    mp.setScaleMode(3);
    EXPECT_EQ(mp.scaledImageSizeForBitmapSize({4000, 3000}, 1, 1), (Size{2582, 1936}));
    mp.setScaleMode(0);
    EXPECT_EQ(mp.scaledImageSizeForBitmapSize({4000, 3000}, 1, 1), (Size{2000, 1500}));
    mp.setScaleMode(6);
    EXPECT_EQ(mp.scaleFactorForBitmapSize({4000, 3000}, 1, 1), 0.0);
    mp.setActive(false);
    EXPECT_EQ(mp.imageSizeForSize({4000, 3000}, nullptr), (Size{4000, 3000}));

    // A 1000 × 750 preview of a 4000 × 3000 photo at a quarter: the factor of the full size.
    LVConvertScale preview;
    preview.setScaleMode(1);
    EXPECT_EQ(preview.scaledImageSizeForBitmapSize({1000, 750}, 0.25, 0.25), (Size{512, 384}));
}

TEST(ScaleStage, ResamplesUpdatesSizeMetadataAndFailsBelowOnePixel) {
    auto bitmap = positions(40, 30);
    auto stage = LVConvertStage::stageWithDictionary(
        {{"stageID", 5}, {"stageIsActive", true}, {"scaleMode", 1}, {"scaleToEdge", 20.0}});
    lvp::Dictionary m{{std::string(prop::kExifDictionary), lvp::Dictionary{}}};
    ASSERT_TRUE(stage->convertBitmap(*bitmap, m, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*bitmap), (Size{20, 15}));
    EXPECT_EQ(m.find(prop::kPixelWidth)->integerOr(0), 20);
    EXPECT_EQ(m.find(prop::kExifDictionary)->find(prop::exif::kPixelYDimension)->integerOr(0), 15);

    // Unknown mode (factor 0) and a size that rounds to nothing fail without touching anything.
    for (lvp::Dictionary d : {lvp::Dictionary{{"scaleMode", 9}},
                              lvp::Dictionary{{"scaleMode", 0}, {"scaleInPercentage", 1.0}}}) {
        d.set("stageID", Value(5));
        d.set("stageIsActive", Value(true));
        auto failing = LVConvertStage::stageWithDictionary(d);
        lvp::Dictionary kept{{"PixelWidth", 20}};
        EXPECT_FALSE(failing->convertBitmap(*bitmap, kept, nullptr, nullptr));
        EXPECT_EQ(sizeOf(*bitmap), (Size{20, 15}));
        EXPECT_EQ(kept, (lvp::Dictionary{{"PixelWidth", 20}}));
    }
    // The mode is observed for the result and for the editor's height.
    const auto keys = stage->keyPathsForObserver();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "scaleMode"), keys.end());
    EXPECT_EQ(stage->resizeKeyPathsForObserver(),
              (std::vector<std::string>{"expanded", "scaleMode"}));
}

TEST(CropStage, RatioTurnsWithThePortraitOnlyForMethodZero) {
    LVConvertCrop crop;  // 3 : 2, centred
    // 2 : 3 of 4000 rows is 2666.67 columns: 2667 kept, the 333 cut split 166 and 167.
    auto m = crop.cropInsetsForOriginalSize({3000, 4000}, 1);
    EXPECT_EQ(m.left, 166);
    EXPECT_EQ(m.right, 167);
    EXPECT_EQ(m.top + m.bottom, 0);
    EXPECT_EQ(crop.imageSizeForSize({3000, 4000}, nullptr), (Size{2667, 4000}));
    crop.setCropMethod(1);
    m = crop.cropInsetsForOriginalSize({3000, 4000}, 1);
    EXPECT_EQ(m.top, 1000);
    EXPECT_EQ(m.bottom, 1000);
    EXPECT_EQ(crop.imageSizeForSize({3000, 4000}, nullptr), (Size{3000, 2000}));

    // Stored 4000 × 3000 shown sideways (orientation 6) is a portrait: method 0 cuts 166 and
    // 167 from the displayed left and right, which are the stored bottom and top.
    crop.setCropMethod(0);
    std::uint32_t o = 6;
    m = crop.cropInsetsForOriginalSize({4000, 3000}, 6);
    EXPECT_EQ(m.top, 167);
    EXPECT_EQ(m.bottom, 166);
    EXPECT_EQ(m.left + m.right, 0);
    EXPECT_EQ(crop.imageSizeForSize({4000, 3000}, &o), (Size{4000, 2667}));
    // Unknown orientations act as 1 for a crop.
    EXPECT_EQ(crop.imageSizeForSize({3000, 4000}, &(o = 42)), (Size{2667, 4000}));
}

// A crop by ratio gives the ratio exactly, rounded once from the size it meets: after a Scale
// too, whose sizes are rounded already (6000 × 3992 to a long edge of 2048 is 2048 × 1363).
TEST(CropStage, KeepsTheRatioRoundedOnceAfterAScale) {
    struct Case {
        Size photo;
        std::uint64_t side1, side2, anchor;
        Size expected;
    } cases[] = {
        {{2048, 1363}, 1, 1, 0, {1363, 1363}},  {{2048, 1365}, 1, 1, 0, {1365, 1365}},
        {{2048, 1363}, 16, 9, 0, {2048, 1152}}, {{2048, 1363}, 4, 3, 0, {1817, 1363}},
        {{1363, 2048}, 1, 1, 0, {1363, 1363}},  {{1365, 2048}, 3, 2, 0, {1365, 2048}},
        {{2048, 1363}, 1, 1, 1, {1363, 1363}},  {{2048, 1363}, 1, 1, 2, {1363, 1363}},
        {{1363, 2047}, 1, 1, 4, {1363, 1363}},  {{1363, 2047}, 1, 1, 8, {1363, 1363}},
        {{3, 1}, 1, 30000, 0, {1, 1}},  // never less than one pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo.width << "x" << c.photo.height << " " << c.side1
                                        << ":" << c.side2 << " anchor " << c.anchor);
        LVConvertCrop crop;
        crop.setCropSide1(c.side1);
        crop.setCropSide2(c.side2);
        crop.setAnchor(c.anchor);
        EXPECT_EQ(crop.imageSizeForSize(c.photo, nullptr), c.expected);
        // The pixels agree with the forecast.
        auto bitmap = positions(std::uint64_t(c.photo.width), std::uint64_t(c.photo.height));
        lvp::Dictionary meta{{std::string(prop::kOrientation), 1}};
        ASSERT_TRUE(crop.convertBitmap(*bitmap, meta, nullptr, nullptr));
        EXPECT_EQ(sizeOf(*bitmap), c.expected);
    }
    // Through a whole chain: Scale to a long edge, then 1 : 1.
    auto scale = std::make_shared<LVConvertScale>();
    scale->setScaleMode(1);
    scale->setScaleToEdge(2048);
    auto crop = std::make_shared<LVConvertCrop>();
    crop->setCropSide1(1);
    crop->setCropSide2(1);
    LVBitmapConverter converter;
    converter.setStagesFromArray({scale, crop});
    EXPECT_EQ(converter.sizeForOriginalSize({6000, 3992}, 1), (Size{1363, 1363}));
    EXPECT_EQ(converter.sizeForOriginalSize({6000, 4000}, 1), (Size{1365, 1365}));
}

TEST(CropStage, AnchorKeepsTheChosenSide) {
    struct Case {
        std::uint64_t anchor;
        double left, right, top, bottom;
    } cases[] = {
        {0, 3, 3, 0, 0}, {1, 0, 6, 0, 0}, {2, 6, 0, 0, 0}, {3, 0, 6, 0, 0},  // left wins over right
        {4, 3, 3, 0, 0},  // no vertical excess to move
    };
    for (const Case& c : cases) {
        LVConvertCrop crop;
        crop.setCropSide1(1);
        crop.setCropSide2(1);
        crop.setAnchor(c.anchor);
        auto m = crop.cropInsetsForOriginalSize({16, 10}, 1);
        EXPECT_EQ(m.left, c.left) << c.anchor;
        EXPECT_EQ(m.right, c.right) << c.anchor;
        EXPECT_EQ(m.top, c.top) << c.anchor;
        EXPECT_EQ(m.bottom, c.bottom) << c.anchor;
    }
    // On pixels: anchor 1 removes the whole excess from the right; anchor 8 keeps the bottom.
    auto bitmap = positions(16, 10);
    auto stage = LVConvertStage::stageWithDictionary({{"stageID", 1},
                                                      {"stageIsActive", true},
                                                      {"cropSide1", 1},
                                                      {"cropSide2", 1},
                                                      {"anchor", 1}});
    lvp::Dictionary meta{{std::string(prop::kOrientation), 1}};
    ASSERT_TRUE(stage->convertBitmap(*bitmap, meta, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*bitmap), (Size{10, 10}));
    EXPECT_EQ(pixelAt(*bitmap, 0, 0)[0], 0);
    EXPECT_EQ(pixelAt(*bitmap, 9, 0)[0], 9);
    EXPECT_EQ(meta.find(prop::kPixelWidth)->integerOr(0), 10);
    auto tall = positions(6, 12);
    static_cast<LVConvertCrop&>(*stage).setAnchor(8);
    ASSERT_TRUE(stage->convertBitmap(*tall, meta, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*tall), (Size{6, 6}));
    EXPECT_EQ(pixelAt(*tall, 0, 0)[1], 6);

    // Zero sides (hand-written archive) give no ratio: nothing is cut.
    auto zero = LVConvertStage::stageWithDictionary({{"stageID", 1}, {"stageIsActive", true}});
    auto kept = positions(16, 10);
    ASSERT_TRUE(zero->convertBitmap(*kept, meta, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*kept), (Size{16, 10}));
}

TEST(TrimStage, PercentSidesFollowTheOrientation) {
    // 10 % on the displayed left of a photo stored sideways (orientation 6): the displayed left
    // is the stored bottom, and 10 % counts against the stored height.
    auto bitmap = positions(100, 50);
    LVConvertTrim trim;
    trim.setTrimsInPercent(true);
    trim.setPercent(LVConvertTrim::kTrimLeftInPercent, 10);
    lvp::Dictionary meta{{std::string(prop::kOrientation), 6}};
    ASSERT_TRUE(trim.convertBitmap(*bitmap, meta, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*bitmap), (Size{100, 45}));
    EXPECT_EQ(pixelAt(*bitmap, 0, 44)[1], 44);  // the top rows stay
    EXPECT_EQ(meta.find(prop::kPixelHeight)->integerOr(0), 45);
    std::uint32_t o = 6;
    EXPECT_EQ(trim.imageSizeForSize({100, 50}, &o), (Size{100, 45}));

    // Each orientation sends the displayed left side to its stored side.
    struct Row {
        std::uint32_t o;
        double top, left, bottom, right;
    } rows[] = {{0, 0, 7, 0, 0}, {1, 0, 7, 0, 0}, {2, 0, 0, 0, 7}, {3, 0, 0, 0, 7},
                {4, 0, 7, 0, 0}, {5, 7, 0, 0, 0}, {6, 0, 0, 7, 0}, {7, 0, 0, 7, 0},
                {8, 7, 0, 0, 0}, {9, 0, 0, 0, 0}};
    LVConvertTrim px;
    px.setPixels(LVConvertTrim::kTrimLeftInPixels, 7);
    for (const Row& r : rows) {
        auto m = px.trimInsetsForOrientation(r.o, {100, 50});
        EXPECT_EQ(m.top, r.top) << r.o;
        EXPECT_EQ(m.left, r.left) << r.o;
        EXPECT_EQ(m.bottom, r.bottom) << r.o;
        EXPECT_EQ(m.right, r.right) << r.o;
    }

    // A fractional percentage cuts whole pixels, and the forecast says so.
    LVConvertTrim third;
    third.setTrimsInPercent(true);
    third.setPercent(LVConvertTrim::kTrimRightInPercent, 10);
    auto odd = positions(33, 4);
    lvp::Dictionary m1, m2, m3;
    ASSERT_TRUE(third.convertBitmap(*odd, m1, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*odd), third.imageSizeForSize({33, 4}, &(o = 1)));

    // In a preview at half size the pixel sides shrink with it.
    auto preview = positions(50, 25);
    preview->setScaleX(0.5);
    preview->setScaleY(0.5);
    px.setPixels(LVConvertTrim::kTrimTopInPixels, 10);
    ASSERT_TRUE(px.convertBitmap(*preview, m2, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*preview), (Size{47, 20}));  // 7 → 3.5 → 3 columns, 10 → 5 rows

    // Margins that would leave nothing fail and keep the photo.
    LVConvertTrim all;
    all.setPixels(LVConvertTrim::kTrimLeftInPixels, 60);
    all.setPixels(LVConvertTrim::kTrimRightInPixels, 60);
    auto small = positions(100, 50);
    EXPECT_FALSE(all.convertBitmap(*small, m3, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*small), (Size{100, 50}));
}

TEST(AddBorderStage, InsideKeepsSizeAndMetadataAroundGrowsBoth) {
    lvp::Dictionary meta{{"stageID", 36}, {"stageIsActive", true}};
    auto inside = LVConvertStage::stageWithDictionary(meta);  // pixel sides 0: nothing
    auto bitmap = positions(100, 100);
    lvp::Dictionary m;
    ASSERT_TRUE(inside->convertBitmap(*bitmap, m, nullptr, nullptr));

    LVConvertAddBorder border;  // defaults: 20 pixels, inside, white
    ASSERT_TRUE(border.convertBitmap(*bitmap, m, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*bitmap), (Size{100, 100}));
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(pixelAt(*bitmap, 19, 50), (kb::Px8{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(*bitmap, 20, 50)[0], 20);
    EXPECT_EQ(border.imageSizeForSize({100, 100}, nullptr), (Size{100, 100}));

    // Around the photo in an archived red; the metadata gets the new size.
    border.setBorderPosition(1);
    border.setBorderColor(LVStageArchive::makeColor("sRGB", {1, 0, 0, 1}));
    auto red = LVConvertStage::stageWithDictionary(border.dictionaryRepresentation());
    EXPECT_EQ(red->dictionaryRepresentation().find("borderPosition")->type(), Value::Type::Bool);
    auto around = positions(100, 100);
    lvp::Dictionary grown{{std::string(prop::kExifDictionary), lvp::Dictionary{}}};
    ASSERT_TRUE(red->convertBitmap(*around, grown, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*around), (Size{140, 140}));
    EXPECT_EQ(grown.find(prop::kPixelWidth)->integerOr(0), 140);
    EXPECT_EQ(grown.find(prop::kPixelHeight)->integerOr(0), 140);
    EXPECT_EQ(grown.find(prop::kExifDictionary)->find(prop::exif::kPixelXDimension)->integerOr(0),
              140);
    EXPECT_EQ(pixelAt(*around, 0, 0), (kb::Px8{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*around, 20, 20)[0], 0);  // the photo's own top-left pixel
    EXPECT_EQ(red->imageSizeForSize({100, 100}, nullptr), (Size{140, 140}));

    // Unreadable colour data keeps white; percent sides count against the stored sides.
    lvp::Dictionary archive = border.dictionaryRepresentation();
    archive.set("borderColor", Value(lvp::Data{0, 1, 2}));
    archive.set("addsInPercent", Value(true));
    archive.set("borderLeftInPercent", Value(10.0));
    auto percent = LVConvertStage::stageWithDictionary(archive);
    auto p = positions(50, 40);
    ASSERT_TRUE(percent->convertBitmap(*p, m, nullptr, nullptr));
    // Left 10 % and right 2 % of 50: 5 + 1; top and bottom 2 % of 40: round(0.8 + 0.8) = 2.
    EXPECT_EQ(sizeOf(*p), (Size{56, 42}));
    EXPECT_EQ(pixelAt(*p, 0, 0), (kb::Px8{255, 255, 255, 255}));
    std::uint32_t o = 1;
    EXPECT_EQ(percent->imageSizeForSize({50, 40}, &o), sizeOf(*p));
}

TEST(RotateStage, FlipThenTurnWithExifDimensions) {
    auto bitmap = positions(40, 30);
    auto stage = LVConvertStage::stageWithDictionary(
        {{"stageID", 33}, {"stageIsActive", true}, {"rotate", 1}, {"flip", 1}});
    lvp::Dictionary m{{std::string(prop::kExifDictionary), lvp::Dictionary{}}};
    ASSERT_TRUE(stage->convertBitmap(*bitmap, m, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*bitmap), (Size{30, 40}));
    const Value* exif = m.find(prop::kExifDictionary);
    EXPECT_EQ(exif->find(prop::exif::kPixelXDimension)->integerOr(0), 30);
    EXPECT_EQ(exif->find(prop::exif::kPixelYDimension)->integerOr(0), 40);
    // Mirrored, the stored top-left goes to the top right; a quarter turn counter-clockwise
    // brings the top right to the top left.
    EXPECT_EQ(pixelAt(*bitmap, 0, 0)[0], 0);
    EXPECT_EQ(pixelAt(*bitmap, 0, 0)[1], 0);
    EXPECT_EQ(pixelAt(*bitmap, 0, 39)[0], 39);
    EXPECT_EQ(stage->imageSizeForSize({40, 30}, nullptr), (Size{30, 40}));

    LVConvertRotate r;
    for (int turns : {0, 2, 4, -2}) {
        r.setRotate(turns);
        EXPECT_EQ(r.imageSizeForSize({40, 30}, nullptr), (Size{40, 30})) << turns;
    }
    for (int turns : {3, 5, -1}) {
        r.setRotate(turns);
        EXPECT_EQ(r.imageSizeForSize({40, 30}, nullptr), (Size{30, 40})) << turns;
        auto b = positions(40, 30);
        ASSERT_TRUE(r.convertBitmap(*b, m, nullptr, nullptr));
        EXPECT_EQ(sizeOf(*b), (Size{30, 40})) << turns;
    }
    r.setActive(false);
    EXPECT_EQ(r.imageSizeForSize({40, 30}, nullptr), (Size{40, 30}));
}

TEST(TrimColorStage, CornerColoursAndTransparency) {
    // A 20 × 10 photo inside a 2-pixel frame of `frame`, with a differently coloured bottom-right
    // inner corner, so that only the frame is uniform.
    auto framed = [](kb::Px8 frame) {
        std::vector<kb::Px8> px;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                if (x < 2 || y < 2 || x >= 18 || y >= 8)
                    px.push_back(frame);
                else
                    px.push_back({200, 40, std::uint8_t(x * 9), 255});
            }
        return kb::makeRGBA<std::uint8_t>(20, 10, px);
    };
    struct Case {
        std::uint64_t mode;
        kb::Px8 frame;
    } cases[] = {
        {1, {255, 255, 255, 255}}, {2, {0, 0, 0, 255}}, {7, {0, 0, 0, 255}}, {0, {90, 90, 90, 0}}};
    for (const Case& c : cases) {
        auto b = framed(c.frame);
        auto stage = LVConvertStage::stageWithDictionary({{"stageID", 27},
                                                          {"stageIsActive", true},
                                                          {"trimMode", c.mode},
                                                          {"shouldTrimLeft", true},
                                                          {"shouldTrimRight", true},
                                                          {"shouldTrimTop", true},
                                                          {"shouldTrimBottom", true}});
        lvp::Dictionary m;
        ASSERT_TRUE(stage->convertBitmap(*b, m, nullptr, nullptr)) << c.mode;
        EXPECT_EQ(sizeOf(*b), (Size{16, 6})) << c.mode;
        EXPECT_EQ(m.find(prop::kPixelWidth)->integerOr(0), 16);
        // It cannot forecast: the size passes through.
        EXPECT_EQ(stage->imageSizeForSize({20, 10}, nullptr), (Size{20, 10}));
    }
    // Only the enabled sides go, whichever corner gives the colour.
    auto white = framed({255, 255, 255, 255});
    auto bottomRight = LVConvertStage::stageWithDictionary(
        {{"stageID", 27}, {"stageIsActive", true}, {"trimMode", 2}, {"shouldTrimTop", true}});
    lvp::Dictionary m0;
    ASSERT_TRUE(bottomRight->convertBitmap(*white, m0, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*white), (Size{20, 8}));
    // Only the enabled sides go.
    auto b = framed({255, 255, 255, 255});
    LVConvertTrimColor onlyLeft;
    onlyLeft.setTrimMode(1);
    for (auto side : {LVConvertTrimColor::kShouldTrimRight, LVConvertTrimColor::kShouldTrimTop,
                      LVConvertTrimColor::kShouldTrimBottom})
        onlyLeft.setShouldTrim(side, false);
    lvp::Dictionary m;
    ASSERT_TRUE(onlyLeft.convertBitmap(*b, m, nullptr, nullptr));
    EXPECT_EQ(sizeOf(*b), (Size{18, 10}));  // only the left frame
    // A bitmap without pixels is left alone rather than read outside its buffer.
    LVBitmap empty;
    EXPECT_TRUE(onlyLeft.convertBitmap(empty, m, nullptr, nullptr));
}

// A chain archived as a preset's stage array, written to a property-list file, read back equal
// stage by stage; its forecast equals the size the real conversion writes, for an upright and a
// sideways photo, in 8-bit and float.
TEST(GeometryStages, ArchivedChainForecastsTheSizesItWrites) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("lv-geometry-stages-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    LVBitmapConverter converter;
    auto crop = std::make_shared<LVConvertCrop>();  // 3 : 2, turns with the photo
    auto trim = std::make_shared<LVConvertTrim>();
    trim->setTrimsInPercent(true);
    trim->setPercent(LVConvertTrim::kTrimLeftInPercent, 7.5);
    trim->setPercent(LVConvertTrim::kTrimTopInPercent, 3.3);
    auto rotate = std::make_shared<LVConvertRotate>();
    rotate->setRotate(3);
    rotate->setFlip(2);
    auto border = std::make_shared<LVConvertAddBorder>();
    border->setBorderPosition(1);
    border->setPixels(LVConvertAddBorder::kBorderRightInPixels, 13);
    auto scale = std::make_shared<LVConvertScale>();
    scale->setScaleMode(4);
    scale->setScaleToEdge(300);
    scale->setScaleToEdge2(170);
    auto resolution = LVConvertStage::convertStageWithID(7);
    resolution->setValueForKey("resolutionDPI", Value(240));
    const LVStageArray chain{crop, trim, rotate, border, scale, resolution};

    lvp::Array archived;
    for (const auto& s : chain) archived.emplace_back(s->dictionaryRepresentation());
    const fs::path presetFile = dir / "chain.plist";
    {
        auto bytes = lvp::PropertyList::serialize(Value(lvp::Dictionary{{"stages", archived}}),
                                                  lvp::PropertyListFormat::Xml);
        ASSERT_TRUE(bytes);
        std::ofstream(presetFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }
    std::ifstream in(presetFile, std::ios::binary);
    const lvp::Data bytes((std::istreambuf_iterator<char>(in)), {});
    std::optional<Value> preset = lvp::PropertyList::parse(bytes);
    ASSERT_TRUE(preset);
    LVStageArray readBack;
    for (const Value& d : *preset->find("stages")->array())
        readBack.push_back(LVConvertStage::stageWithDictionary(*d.dictionary()));
    ASSERT_EQ(readBack.size(), chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        EXPECT_TRUE(readBack[i]->isEqual(*chain[i])) << i;
        EXPECT_EQ(readBack[i]->hash(), chain[i]->hash()) << i;
    }
    converter.setStagesFromArray(readBack);
    converter.setImageFormat(LVImageFormatTIFF);
    converter.setShouldAutorotate(true);

    for (std::uint32_t orientation : {1u, 6u}) {
        for (std::int32_t depth : {LVColorDepth8, LVColorDepth32}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + " depth " +
                         std::to_string(depth));
            converter.setImageColorDepth(depth);
            const fs::path photo = dir / ("photo" + std::to_string(orientation) + ".jpg");
            lvp::PixelBuffer buffer = lvp::PixelBuffer::allocate(457, 311, 32);
            for (std::uint64_t y = 0; y < 311; ++y)
                for (std::uint64_t x = 0; x < 457; ++x) {
                    std::uint8_t* p = buffer.row(y) + 4 * x;
                    p[0] = std::uint8_t(x / 2), p[1] = std::uint8_t(y), p[2] = 90, p[3] = 255;
                }
            lvp::ImageFormat format;
            format.bitsPerComponent = 8;
            format.bitsPerPixel = 32;
            format.colorSpace = lvp::ColorSpace::sRGB();
            format.bitmapInfo = lvp::BitmapInfo::kAlphaNoneSkipLast;
            LVError error;
            ASSERT_TRUE(lvp::ImageDestination::write(
                photo, lvp::ImageType::kJPEG, buffer.view(), format,
                {{std::string(prop::kOrientation), int(orientation)}}, &error));
            const fs::path out =
                dir / ("out" + std::to_string(orientation) + "-" + std::to_string(depth) + ".tiff");
            ASSERT_TRUE(converter.convertFile(LVConvertFileItem(photo), out, &error))
                << error.description;
            auto source = lvp::ImageSource::createWithPath(out, &error);
            ASSERT_TRUE(source);
            lvp::Dictionary props = source->properties(0, &error).value_or(lvp::Dictionary{});
            const Size written{double(props.find(prop::kPixelWidth)->integerOr(0)),
                               double(props.find(prop::kPixelHeight)->integerOr(0))};
            EXPECT_EQ(converter.sizeForOriginalSize({457, 311}, orientation), written);
            EXPECT_EQ(converter.resolutionForOriginalResolution(72), 240u);
            EXPECT_GT(written.width, 100);
        }
    }
    fs::remove_all(dir);
}
