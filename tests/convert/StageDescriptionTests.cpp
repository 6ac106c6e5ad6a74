// Tests of what the registry and the parameter tables say about each kind besides archiving:
// menu groups and traits, labels, modes and the fields they use, editor hints; and of Scale's
// "enlarges" and Watermark Image's edits, which the faces drive through that description.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "../bitmap/KernelBitmaps.hpp"
#include "../support/ScratchDir.hpp"
#include "bitmap/LVBitmap.hpp"
#include "convert/LVConvertPreset.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertWatermarkImage.hpp"
#include "convert/stages/LVConvertWatermarkText.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/value/PropertyList.hpp"

namespace {

using lvp::Value;
namespace kb = kernel_bitmaps;

bool isValueName(const std::string& name) {
    if (name.empty() || name.front() == '-' || name.back() == '-') return false;
    for (char c : name)
        if (!(std::islower(static_cast<unsigned char>(c)) ||
              std::isdigit(static_cast<unsigned char>(c)) || c == '-'))
            return false;
    return name.find("--") == std::string::npos;
}

std::vector<std::string> shownFields(const LVConvertStage& stage) {
    std::vector<std::string> out;
    for (const LVStageParameter& p : stage.parameters())
        if (p.editorHint != LVEditorHint::Hidden && stage.isParameterInUse(p.index))
            out.emplace_back(p.name);
    return out;
}

}  // namespace

// Every kind says what the faces need: a menu group, a label for every setting, names for every
// mode (lower-case words with hyphens), limits for every other number, and an editor for every
// value no plain field can take.
TEST(StageDescription, EveryKindAndParameterIsDescribed) {
    std::set<LVStageGroup> groups(stageMenuGroups().begin(), stageMenuGroups().end());
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        SCOPED_TRACE(std::string(kind.stageName));
        if (kind.stageID == -1) {
            EXPECT_EQ(kind.group, LVStageGroup::None);
            continue;
        }
        EXPECT_TRUE(groups.count(kind.group)) << "no menu group";
        EXPECT_FALSE(stageGroupTitle(kind.group).empty());
        EXPECT_EQ(kind.stageOrder() == 1, kind.has(LVStageTrait::kRunsLast));
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        ASSERT_NE(stage, nullptr);
        for (const LVStageParameter& p : stage->parameters()) {
            SCOPED_TRACE(std::string(p.name));
            EXPECT_FALSE(p.labelText.empty()) << "no label";
            for (const LVParameterMode& m : p.modeList) {
                EXPECT_TRUE(isValueName(m.name)) << m.name;
                if (p.type != LVParameterType::Boolean) {
                    EXPECT_FALSE(m.title.empty()) << m.name;
                }
            }
            if (p.isInteger() && p.modeList.empty()) {
                EXPECT_TRUE(p.minimum && p.maximum) << "an integer that is neither a mode nor "
                                                       "a bounded number";
            }
            switch (p.type) {
                case LVParameterType::FilePath:
                    EXPECT_TRUE(
                        p.editorHint == LVEditorHint::Profile ||
                        (p.editorHint == LVEditorHint::Picture && !p.pictureFolder.empty()));
                    break;
                case LVParameterType::Array:
                    EXPECT_EQ(p.editorHint, LVEditorHint::WatermarkText);
                    break;
                case LVParameterType::PointArray:
                    EXPECT_EQ(p.editorHint, LVEditorHint::Curve);
                    break;
                default:
                    break;
            }
            // Editor state only (folded groups) is hidden, and only that.
            EXPECT_EQ(
                p.editorHint == LVEditorHint::Hidden,
                !p.has(LVParameterFlag::kAffectsOutput) && p.has(LVParameterFlag::kResizesEditor));
        }
    }
}

// A kind marked metadata-only lets a conversion read the photo reduced before it, so it must
// neither change the pixels nor the size; each one is run on a small photo to hold it to that.
TEST(StageDescription, MetadataOnlyKindsLeaveThePixelsAlone) {
    int checked = 0;
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        if (!kind.has(LVStageTrait::kMetadataOnly)) continue;
        SCOPED_TRACE(std::string(kind.stageName));
        ++checked;
        std::vector<kb::Px8> pixels;
        for (int i = 0; i < 12 * 8; ++i)
            pixels.push_back({std::uint8_t(i * 2), std::uint8_t(255 - i), 40, 255});
        auto bitmap = kb::makeRGBA<std::uint8_t>(12, 8, pixels);
        auto before = kb::makeRGBA<std::uint8_t>(12, 8, pixels);
        lvp::Dictionary metadata{
            {"Orientation", 1}, {"{TIFF}", lvp::Dictionary{}}, {"{Exif}", lvp::Dictionary{}}};
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        ASSERT_TRUE(stage->convertBitmap(*bitmap, metadata, nullptr, nullptr));
        EXPECT_EQ(bitmap->size(), before->size());
        const auto after = kb::samples<std::uint8_t>(*bitmap);
        EXPECT_FALSE(after.empty());
        EXPECT_EQ(after, kb::samples<std::uint8_t>(*before));
    }
    EXPECT_GT(checked, 0);
}

// Which fields each Scale mode uses, and the labels the edges take in it.
TEST(StageDescription, ScaleModesShowTheirFieldsWithTheirLabels) {
    struct Case {
        std::int32_t mode;
        std::vector<std::string> fields;
        std::string edgeLabel;
    };
    const std::vector<Case> cases = {
        {0, {"scaleMode", "scaleInPercentage", "enlarges"}, "Edge"},
        {1, {"scaleMode", "scaleToEdge", "enlarges"}, "Long edge"},
        {2, {"scaleMode", "scaleToEdge", "enlarges"}, "Short edge"},
        {3, {"scaleMode", "scaleToMegapixels", "enlarges"}, "Edge"},
        {4, {"scaleMode", "scaleToEdge", "scaleToEdge2", "enlarges"}, "Long edge"},
        {5, {"scaleMode", "scaleToEdge", "scaleToEdge2", "enlarges"}, "Width"},
        {9, {"scaleMode", "enlarges"}, "Edge"},  // a mode from a damaged archive uses nothing
    };
    LVConvertScale scale;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        scale.setScaleMode(c.mode);
        EXPECT_EQ(shownFields(scale), c.fields);
        EXPECT_EQ(scale.parameterLabel(LVConvertScale::kScaleToEdge), c.edgeLabel);
    }
    scale.setScaleMode(5);
    EXPECT_EQ(scale.parameterLabel(LVConvertScale::kScaleToEdge2), "Height");
    // The mode resizes the editor.
    const auto keys = scale.resizeKeyPathsForObserver();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "scaleMode"), keys.end());
}

// Fields behind two switches: a tile spacing in pixels shows only while tiling is on and the
// spacing is in pixels; the text colour only without an outline (outlined letters are hollow).
TEST(StageDescription, NestedSwitchesDecideTogether) {
    using W = LVConvertWatermarkText;
    W text;
    auto shown = [&](W::Parameter p) { return text.isParameterInUse(p); };
    EXPECT_FALSE(shown(W::kTileOffsetXCalculatesInPercent));
    EXPECT_FALSE(shown(W::kTileOffsetXInPixels));
    EXPECT_FALSE(shown(W::kTileOffsetXInPercent));
    text.setParameter(W::kTiles, Value(true));
    EXPECT_TRUE(shown(W::kTileOffsetXCalculatesInPercent));
    EXPECT_TRUE(shown(W::kTileOffsetXInPercent));  // percent by default
    EXPECT_FALSE(shown(W::kTileOffsetXInPixels));
    text.setParameter(W::kTileOffsetXCalculatesInPercent, Value(false));
    EXPECT_TRUE(shown(W::kTileOffsetXInPixels));
    EXPECT_FALSE(shown(W::kTileOffsetXInPercent));
    text.setParameter(W::kTiles, Value(false));
    EXPECT_FALSE(shown(W::kTileOffsetXInPixels));

    EXPECT_FALSE(shown(W::kColor));
    EXPECT_TRUE(shown(W::kOutlineColor));
    text.setParameter(W::kHasOutline, Value(false));
    EXPECT_TRUE(shown(W::kColor));
    EXPECT_FALSE(shown(W::kOutlineColor));
}

// Tables that would mislead every face are refused when they are built.
TEST(StageDescriptionDeathTest, MalformedModesAbort) {
    using P = LVStageParameter;
    EXPECT_DEATH(LVParameterTable({P::int32(0, "mode", 0).modes({{0, "A", {{5}}}})}),
                 "not in the table");
    EXPECT_DEATH(LVParameterTable({P::int32(0, "mode", 0).modes({{0, "Same"}, {1, "Same"}})}),
                 "one value or name");
    EXPECT_DEATH(LVParameterTable({P::int32(0, "mode", 7).modes({{0, "A"}})}), "none of the modes");
    EXPECT_DEATH(LVParameterTable({P::boolean(0, "a", true).whenOn({{1}}),
                                   P::boolean(1, "b", true).whenOn({{0}})}),
                 "cycle");
}

// Scale's "enlarges" (our addition): with no, a photo already inside the target keeps its size
// and its pixels; with yes, or in an archive without the key, it is enlarged as before.
TEST(ScaleEnlarges, NoKeepsSmallerPhotosYesAndMissingEnlarge) {
    struct Case {
        const char* name;
        std::optional<bool> enlarges;  // nullopt: the key is missing from the archive
        std::int32_t mode;
        double value;
        lvp::Size photo, expected;
    };
    const std::vector<Case> cases = {
        {"long edge, no", false, 1, 2048, {640, 480}, {640, 480}},
        {"long edge, yes", true, 1, 2048, {640, 480}, {2048, 1536}},
        {"long edge, missing", std::nullopt, 1, 2048, {640, 480}, {2048, 1536}},
        {"larger photo, no", false, 1, 2048, {4000, 3000}, {2048, 1536}},
        {"percent above 100, no", false, 0, 150, {64, 48}, {64, 48}},
        {"percent below 100, no", false, 0, 50, {64, 48}, {32, 24}},
        {"box, no", false, 5, 1000, {300, 200}, {300, 200}},
        {"megapixels, no", false, 3, 5, {640, 480}, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LVConvertScale made;
        made.setScaleMode(c.mode);
        made.setScaleInPercentage(c.value);
        made.setScaleToEdge(c.value);
        made.setScaleToEdge2(c.value);
        made.setScaleToMegapixels(c.value);
        lvp::Dictionary archive = made.dictionaryRepresentation();
        if (c.enlarges)
            archive.set("enlarges", Value(*c.enlarges));
        else
            archive.erase("enlarges");
        auto stage = LVConvertStage::stageWithDictionary(archive);
        ASSERT_NE(stage, nullptr);
        std::uint32_t orientation = 1;
        EXPECT_EQ(stage->imageSizeForSize(c.photo, &orientation), c.expected);

        if (c.photo.width * c.photo.height > 1e6) continue;  // the forecast says enough
        std::vector<kb::Px8> pixels;
        for (std::uint64_t i = 0; i < std::uint64_t(c.photo.width * c.photo.height); ++i)
            pixels.push_back({std::uint8_t(i * 7), std::uint8_t(i * 3), std::uint8_t(i), 255});
        auto bitmap = kb::makeRGBA<std::uint8_t>(std::uint64_t(c.photo.width),
                                                 std::uint64_t(c.photo.height), pixels);
        lvp::Dictionary metadata;
        ASSERT_TRUE(stage->convertBitmap(*bitmap, metadata, nullptr, nullptr));
        EXPECT_EQ(bitmap->size(), c.expected);
        EXPECT_EQ(metadata.find("PixelWidth")->integerOr(0), std::int64_t(c.expected.width));
        if (c.expected == c.photo) {  // left as it is, not resampled
            auto original = kb::makeRGBA<std::uint8_t>(std::uint64_t(c.photo.width),
                                                       std::uint64_t(c.photo.height), pixels);
            EXPECT_EQ(kb::samples<std::uint8_t>(*bitmap), kb::samples<std::uint8_t>(*original));
        }
    }
}

// The shipped web and thumbnail presets never enlarge; the others keep the Scale as it was.
TEST(ScaleEnlarges, ShippedWebAndThumbnailPresetsDoNotEnlarge) {
    const std::filesystem::path folder =
        LVStageSupport::resourcesFolder() / "DefaultPresets" / "Convert";
    int scales = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::optional<Value> file = lvp::PropertyList::readFile(entry.path());
        ASSERT_TRUE(file && file->dictionary()) << entry.path();
        const LVConvertPreset preset = LVConvertPreset::presetFromDictionary(*file->dictionary());
        for (const auto& stage : preset.stages()) {
            auto* scale = dynamic_cast<LVConvertScale*>(stage.get());
            if (!scale) continue;
            ++scales;
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            const bool webOrThumbnails = name.find("Web") != std::string::npos ||
                                         name.find("Thumbnail") != std::string::npos;
            EXPECT_EQ(scale->enlarges(), !webOrThumbnails);
        }
    }
    EXPECT_GE(scales, 2);
}

// A person's edit of the watermark picture keeps its proportions: choosing a picture takes its
// size, a new width sets the height (and the other way round), each as one undo step.
TEST(WatermarkImageEdits, KeepThePicturesProportions) {
    const auto dir = lv::test::scratchDir("stage-description");
    const auto logo = dir / "logo.png";
    auto picture = kb::makeRGBA<std::uint8_t>(
        300, 100, std::vector<kb::Px8>(300 * 100, kb::Px8{0, 0, 255, 255}));
    ASSERT_TRUE(picture->saveToFile(logo, "public.png", {}));

    using W = LVConvertWatermarkImage;
    auto stage = std::make_shared<W>();
    lvp::UndoManager undo;
    stage->setUndoManager(&undo);
    stage->setParameter(W::kImageSizeMethod, Value(0));
    undo.removeAllActions();
    ASSERT_TRUE(stage->editParameter(W::kImageURL, Value(logo.string())));
    EXPECT_EQ(stage->parameter(W::kImageWidth).integerOr(0), 300);
    EXPECT_EQ(stage->parameter(W::kImageHeight).integerOr(0), 100);
    EXPECT_DOUBLE_EQ(stage->parameter(W::kImageHeightInPercent).realOr(0),
                     stage->parameter(W::kImageWidthInPercent).realOr(0) / 3);

    stage->editParameter(W::kImageWidth, Value(150));
    EXPECT_EQ(stage->parameter(W::kImageHeight).integerOr(0), 50);
    stage->editParameter(W::kImageHeight, Value(41));
    EXPECT_EQ(stage->parameter(W::kImageWidth).integerOr(0), 123);
    stage->editParameter(W::kImageWidthInPercent, Value(30.0));
    EXPECT_DOUBLE_EQ(stage->parameter(W::kImageHeightInPercent).realOr(0), 10.0);

    // The drawn size is the picture's own, undistorted.
    EXPECT_EQ(stage->watermarkSize({4000, 3000}, {300, 100}), (lvp::Size{123, 41}));

    undo.undo();  // the percentage pair
    undo.undo();  // the height and its width
    EXPECT_EQ(stage->parameter(W::kImageWidth).integerOr(0), 150);
    EXPECT_EQ(stage->parameter(W::kImageHeight).integerOr(0), 50);
    undo.undo();
    undo.undo();  // the picture and its size
    EXPECT_EQ(stage->parameter(W::kImageWidth).integerOr(0), 400);
    EXPECT_NE(stage->parameter(W::kImageURL).stringOr(""), logo.string());
    // Setting values as a program does (presets, undo) leaves the partners alone.
    stage->setParameter(W::kImageWidth, Value(10));
    EXPECT_EQ(stage->parameter(W::kImageHeight).integerOr(0), 200);
}
