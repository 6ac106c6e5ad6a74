// Tests of LVBitmapConverter: chain edits with undo and notifications, output settings, sorting,
// forecasts, layout decisions, persistence, and conversions of real files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/ScratchDir.hpp"
#include "bitmap/LVBitmap.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVConvertResolution.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;
using lvp::Value;

namespace {

// A stage that records its runs into a shared log and can fail, under the identity of any kind
// (so that its order and name come from the registry row).
class ProbeStage final : public LVConvertStage {
  public:
    // The ID only borrows a registry kind's identity; the parameter table is empty, so the probe
    // has no settings of its own.
    ProbeStage(std::int32_t id, std::vector<std::string>* log, bool fails = false)
        : LVConvertStage(id, LVParameterTable::none()), log_(log), fails_(fails) {}
    // Logs only when active and returns success when inactive. When active it marks the metadata
    // with "probe.<name>", fills the error only if fillsError is set, and reports failure when
    // constructed with fails.
    bool convertBitmap(LVBitmap&, lvp::Dictionary& metadata, const LVConvertItem*,
                       LVError* error) override {
        if (!isActive()) return true;
        log_->push_back(stageName());
        metadata.set("probe." + stageName(), Value(true));
        if (fillsError) LVError::fill(error, "probe", 7, "own error");
        return !fails_;
    }
    // Set by a test after construction, so a failing probe can either leave the error slot to the
    // converter or fill it itself.
    bool fillsError = false;

  private:
    // Not owned: the vector must outlive every run of the probe.
    std::vector<std::string>* log_;
    bool fails_;
};

std::shared_ptr<LVConvertStage> stage(int id) {
    return LVConvertStage::convertStageWithID(id);
}

// Records the converter's notifications as "Will+:ids", "Will-:ids", "Did".
struct NotificationLog {
    std::vector<std::string> entries;
    lvp::ObserverToken token;
    // Observes every notification whose object is this converter. The lambda captures this, so the
    // log must stay at the address where it was constructed while it observes.
    explicit NotificationLog(const LVBitmapConverter& c) {
        token = lvp::NotificationCenter::defaultCenter().addObserver(
            "", &c, [this](const lvp::Notification& n) {
                std::string e = n.name == kLVBitmapConverterWillAddStages      ? "Will+"
                                : n.name == kLVBitmapConverterWillRemoveStages ? "Will-"
                                : n.name == kLVBitmapConverterDidChangeStages  ? "Did"
                                                                               : n.name;
                // Appends ":<id>" for each stage the notification carries; for example, adding
                // stages 6 and 9 together records "Will+:6:9".
                for (const auto& s : LVBitmapConverter::stagesForNotification(n))
                    (e += ':') += std::to_string(s->stageID());
                entries.push_back(e);
            });
    }
    // Returns what was recorded and empties the list, so each check sees only the notifications
    // posted since the previous take.
    std::vector<std::string> take() { return std::exchange(entries, {}); }
};

std::vector<int> ids(const LVBitmapConverter& c) {
    std::vector<int> out;
    for (const auto& s : c.allStages()) out.push_back(s->stageID());
    return out;
}

fs::path scratch(const std::string& name) {
    return lv::test::scratchDir("converter/" + name);
}

// A w × h 8-bit RGB photo, blue with a red top-left 4 × 4 corner, written as JPEG (or another
// type) with the given properties.
void writePhoto(const fs::path& path, int w, int h, lvp::Dictionary properties = {},
                std::string_view type = lvp::ImageType::kJPEG) {
    // Rows are addressed through rowBytes rather than w × 3, since the buffer's rows may be wider
    // than the pixels they hold.
    lvp::PixelBuffer buffer = lvp::PixelBuffer::allocate(std::uint64_t(w), std::uint64_t(h), 24);
    for (int y = 0; y < h; ++y) {
        auto* row =
            static_cast<std::uint8_t*>(buffer.data()) + std::uint64_t(y) * buffer.rowBytes();
        for (int x = 0; x < w; ++x) {
            // Pixels in the 4 × 4 corner get red 250 and blue 0; all others get red 0 and blue
            // 250. The red channel alone then tells the corner apart after any rotation.
            bool corner = x < 4 && y < 4;
            row[3 * x + 0] = corner ? 250 : 0;
            row[3 * x + 1] = 0;
            row[3 * x + 2] = corner ? 0 : 250;
        }
    }
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    format.bitmapInfo = lvp::BitmapInfo::kAlphaNone;
    LVError error;
    // An ASSERT in a void helper returns only from the helper, so a failed write lets the calling
    // test run on with no file on disk.
    ASSERT_TRUE(lvp::ImageDestination::write(path, type, buffer.view(), format, properties, &error))
        << error.description << " " << error.failureReason;
}

struct ReadBack {
    lvp::Dictionary properties;
    lvp::DecodedImage image;
};

// Reads image 0 and its properties. When the file cannot be opened it records a failure and
// returns an empty result, so callers never get a null source.
ReadBack readBack(const fs::path& path) {
    ReadBack r;
    auto source = lvp::ImageSource::createWithPath(path);
    EXPECT_NE(source, nullptr);
    if (!source) return r;
    r.properties = source->properties(0).value_or(lvp::Dictionary{});
    EXPECT_TRUE(source->createImage(0, r.image));
    return r;
}

// Red channel of pixel (x, y) of an 8-bit RGB(A) decoded image.
int red(const lvp::DecodedImage& image, int x, int y) {
    // Takes the first byte of the pixel as red. This assumes 8-bit components with red first, as
    // the photos written here have.
    std::uint32_t bytesPerPixel = image.format.bitsPerPixel / 8;
    return static_cast<const std::uint8_t*>(
        image.buffer
            .data())[std::uint64_t(y) * image.buffer.rowBytes() + std::uint64_t(x) * bytesPerPixel];
}

// Autorotation is on and the background is opaque white, so the tests start from the same output
// settings.
class ConverterFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        converter.setShouldAutorotate(true);
        converter.setAlphaColor(lvp::Color::rgb(1, 1, 1, 1));
    }
    LVBitmapConverter converter;
};

}  // namespace

// --- Chain editing ---

TEST_F(ConverterFixture, ChainEditsPostNotificationsAndUndo) {
    // Created before the first edit, so every notification below is recorded.
    NotificationLog log(converter);
    lvp::UndoManager& undo = converter.undoManager();

    // Each edit posts a Will+ naming the added stages and then one Did. Inserting at index 0 puts
    // stage 5 ahead of stage 1, giving 5, 1, 6, 9.
    converter.addStage(stage(1));
    converter.insertStage(stage(5), 0);
    converter.addStagesFromArray({stage(6), stage(9)});
    EXPECT_EQ(ids(converter), (std::vector<int>{5, 1, 6, 9}));
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"Will+:1", "Did", "Will+:5", "Did", "Will+:6:9", "Did"}));

    // The second set gives where the moved stages end up. From 5, 1, 6, 9, stages 5 and 9 land at
    // indexes 2 and 3, leaving 1 and 6 in front. A move posts only Did.
    converter.moveStagesAtIndexes(lv::IndexSet{0, 3}, lv::IndexSet{2, 3});  // 5 and 9 to the end
    EXPECT_EQ(ids(converter), (std::vector<int>{1, 6, 5, 9}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Did"}));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(ids(converter), (std::vector<int>{5, 1, 6, 9}));
    // Clears the notifications that the undo posted, so the removal below is checked on its own.
    log.take();

    // Removes indexes 1 and 3, which hold stages 1 and 9, in one Will-. Its undo puts both back in
    // their old places with a single Will+.
    converter.removeStagesAtIndexes(lv::IndexSet{1, 3});
    EXPECT_EQ(ids(converter), (std::vector<int>{5, 6}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Will-:1:9", "Did"}));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(ids(converter), (std::vector<int>{5, 1, 6, 9}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Will+:1:9", "Did"}));

    // Removing stage 5 at index 0 is undone and then redone, checking that redo repeats the
    // removal.
    converter.removeStageAtIndex(0);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(ids(converter), (std::vector<int>{5, 1, 6, 9}));
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(ids(converter), (std::vector<int>{1, 6, 9}));

    // Refused edits change nothing and record nothing.
    log.take();
    // With three stages, index 3 is past the end for removal and index 4 is past the end for
    // insertion. A null stage is refused too, and none of the three posts anything.
    EXPECT_FALSE(converter.removeStageAtIndex(3));
    EXPECT_FALSE(converter.insertStage(stage(1), 4));
    EXPECT_FALSE(converter.addStage(nullptr));
    EXPECT_TRUE(log.take().empty());
}

// Replacing the whole chain posts Will- for the old stages, Will+ for the new ones and a single
// Did. Undo does the same in reverse and restores the original objects rather than copies.
TEST_F(ConverterFixture, SetStagesFromArrayUndoRestoresTheChainAndNotifiesAgain) {
    auto a = stage(1), b = stage(5);
    converter.setStagesFromArray({a, b});
    // Created after the first set, so only the replacement and its undo are logged.
    NotificationLog log(converter);
    converter.setStagesFromArray({stage(9)});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Will-:1:5", "Will+:9", "Did"}));
    ASSERT_TRUE(converter.undoManager().undo());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Will-:9", "Will+:1:5", "Did"}));
    ASSERT_EQ(converter.numberOfStages(), 2u);
    EXPECT_EQ(converter.stageAtIndex(0), a);  // the very same objects
    EXPECT_EQ(converter.stageAtIndex(1), b);
}

// A stage added to the chain takes the converter's undo manager and its current output settings.
// Later changes to those settings reach the stage. Stage edits and converter settings share one
// undo stack, so undo walks back through them in reverse order.
TEST_F(ConverterFixture, StagesInTheChainRecordTheirChangesAndFollowTheOutputSettings) {
    auto resolution = std::make_shared<LVConvertResolution>();
    converter.setImageFormat(LVImageFormatTIFF);
    converter.addStage(resolution);
    EXPECT_EQ(resolution->undoManager(), &converter.undoManager());
    EXPECT_EQ(resolution->targetFormat(), LVImageFormatTIFF);

    converter.setImageColorModel(LVColorModelCMYK);
    converter.setImageColorDepth(LVColorDepth16);
    converter.setImageHasAlpha(false);  // transparency is kept by default
    EXPECT_EQ(resolution->targetColorModel(), LVColorModelCMYK);
    EXPECT_EQ(resolution->targetColorDepth(), LVColorDepth16);
    EXPECT_FALSE(resolution->targetHasAlpha());

    resolution->setResolutionDPI(300);
    // Setting the same value again records no step. The undos below therefore meet setActive, then
    // the DPI change, then the alpha change.
    resolution->setResolutionDPI(300);  // no second step
    resolution->setActive(false);
    lvp::UndoManager& undo = converter.undoManager();
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(resolution->isActive());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(resolution->resolutionDPI(), 72u);
    // Undoing the converter's alpha setting restores it on both the converter and the stage.
    ASSERT_TRUE(undo.undo());  // alpha
    EXPECT_TRUE(resolution->targetHasAlpha());
    EXPECT_TRUE(converter.imageHasAlpha());

    // Reset goes through the setters, so it is undoable too.
    resolution->setResolutionDPI(150);
    resolution->resetToDefaults();
    EXPECT_EQ(resolution->resolutionDPI(), 72u);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(resolution->resolutionDPI(), 150u);

    // Removing the stage detaches it from the converter's undo manager.
    converter.removeStageAtIndex(0);
    EXPECT_EQ(resolution->undoManager(), nullptr);
}

// Each changed setting adds one undo step, and an unchanged one adds none. Three undos restore the
// defaults of quality 0.8 and no compression, and canUndo then shows no step remains from the
// fixture's setup.
TEST_F(ConverterFixture, OutputSettingsAreUndoable) {
    converter.setImageQuality(0.5);
    converter.setImageTIFFCompression(LVTIFFCompressionLZW);
    converter.setImageQuality(0.5);  // unchanged: no step
    converter.setRenameSettings(Value(lvp::Dictionary{{"Tokens", lvp::Array{"x"}}}));
    lvp::UndoManager& undo = converter.undoManager();
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(converter.renameSettings().isNull());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(converter.imageTIFFCompression(), LVTIFFCompressionNone);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(converter.imageQuality(), 0.8);
    EXPECT_FALSE(undo.canUndo());
}

// Probes under IDs 8, 20, 34 and 1 are sorted by their registry kinds, not by insertion order.
// Running the chain visits the stages in that sorted order, as the log of names shows.
TEST_F(ConverterFixture, SortedStagesPutProfileStagesLastAndKeepListOrder) {
    std::vector<std::string> log;
    converter.setStagesFromArray(
        {std::make_shared<ProbeStage>(8, &log), std::make_shared<ProbeStage>(20, &log),
         std::make_shared<ProbeStage>(34, &log), std::make_shared<ProbeStage>(1, &log)});
    std::vector<int> sorted;
    for (const auto& s : converter.sortedStages()) sorted.push_back(s->stageID());
    EXPECT_EQ(sorted, (std::vector<int>{20, 1, 8, 34}));

    LVBitmap bitmap;  // the probes never touch it; the final layout step then fails on it
    // The result is ignored: only the order in which the probes ran is checked.
    converter.convertBitmap(bitmap, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"Contrast", "Crop", "Convert to Profile",
                                             "Assign Profile"}));
}

// Kind 7 may appear only once in a chain, while kind 1 may be inserted again. A null stage can
// never be inserted.
TEST_F(ConverterFixture, UniqueKindsCanBeInsertedOnce) {
    EXPECT_FALSE(converter.canInsertStage(nullptr));
    auto resolution = stage(7);
    EXPECT_TRUE(converter.canInsertStage(resolution.get()));
    converter.addStage(resolution);
    EXPECT_FALSE(converter.canInsertStage(stage(7).get()));
    converter.addStage(stage(1));
    EXPECT_TRUE(converter.canInsertStage(stage(1).get()));
    // indexOfStagePointer matches by identity, so a fresh stage of kind 7 is not found.
    // indexOfStage matches by equality, so a fresh stage of kind 1 is found at index 1.
    EXPECT_EQ(converter.indexOfStagePointer(resolution.get()), 0);
    EXPECT_EQ(converter.indexOfStagePointer(stage(7).get()), LVNotFound);
    EXPECT_EQ(converter.indexOfStage(*stage(1)), 1);  // by equality
}

// --- Forecasts and layouts ---

TEST_F(ConverterFixture, Forecasts) {
    // With autorotation on, orientation 8 swaps the sides, 4000 × 3000 becoming 3000 × 4000.
    // Orientation 3 keeps them.
    EXPECT_EQ(converter.sizeForOriginalSize({4000, 3000}, 8), (lvp::Size{3000, 4000}));
    EXPECT_EQ(converter.sizeForOriginalSize({4000, 3000}, 3), (lvp::Size{4000, 3000}));

    auto resolution = std::make_shared<LVConvertResolution>();
    resolution->setResolutionDPI(300);
    converter.addStage(resolution);
    // The forecast takes the DPI of an active resolution stage. Once the stage is inactive the
    // original 72 passes through.
    EXPECT_EQ(converter.resolutionForOriginalResolution(72), 300u);
    resolution->setActive(false);
    EXPECT_EQ(converter.resolutionForOriginalResolution(72), 72u);

    EXPECT_EQ(converter.colorProfileNameForOriginalName("Display P3", "RGB"), "Display P3");
    // By default the output keeps the photo's model, and so its profile.
    EXPECT_EQ(converter.colorProfileNameForOriginalName("Dot Gain 20%", "Gray"), "Dot Gain 20%");
    converter.setImageColorModel(LVColorModelRGB);
    const std::string srgb = lvp::ColorSpace::sRGB()->description();
    // Once the output model is set and differs from the photo's, the forecast names sRGB's
    // description. An empty original name also gives sRGB.
    EXPECT_EQ(converter.colorProfileNameForOriginalName("Dot Gain 20%", "Gray"), srgb);
    EXPECT_EQ(converter.colorProfileNameForOriginalName("", "RGB"), srgb);
    converter.setImageColorModel(LVColorModelGray);
    EXPECT_EQ(converter.colorProfileNameForOriginalName("Dot Gain 20%", "Gray"), "Dot Gain 20%");
}

// Each case sets model, depth, alpha and preview on a fresh converter and checks the bitmap
// layouts used while editing and for the written file. Final pixel bits are the component bits
// times a component count, for example 24 = 3 × 8, 64 = 4 × 16 and 16 = 2 × 8. The last case gives
// 0.
TEST(ConverterLayout, EditingAndOutputLayouts) {
    struct Case {
        int model, depth;
        bool alpha, preview;
        std::uint32_t editBits, editInfo, finalBits, finalInfo, finalPixelBits;
    };
    const Case cases[] = {
        {1, 0, false, false, 8, 3, 8, 0, 24},
        {1, 1, true, false, 32, 0x2103, 16, 0x1003, 64},
        {2, 2, false, false, 32, 0x2103, 32, 0x2100, 128},
        {0, 1, true, true, 8, 3, 8, 3, 16},
        {3, 0, false, false, 8, 3, 8, 0, 24},
        {7, 0, true, false, 8, 3, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.depth));
        LVBitmapConverter k;
        k.setImageColorModel(c.model);
        k.setImageColorDepth(c.depth);
        k.setImageHasAlpha(c.alpha);
        EXPECT_EQ(k.editingBitsPerComponent(c.preview), c.editBits);
        EXPECT_EQ(k.editingBitmapInfo(c.preview), c.editInfo);
        // The editing layout always holds four components, so its pixel size is four times the
        // component size in every case.
        EXPECT_EQ(k.editingBitsPerPixel(c.preview), 4 * c.editBits);
        EXPECT_EQ(k.finalBitsPerComponent(c.preview), c.finalBits);
        EXPECT_EQ(k.finalBitmapInfo(c.preview), c.finalInfo);
        EXPECT_EQ(k.finalBitsPerPixel(c.preview), c.finalPixelBits);
    }
    LVBitmapConverter k;
    auto gray = lvp::ColorSpace::genericGray();
    // Editing a gray photo happens in sRGB, while an RGB photo keeps its own space. The final
    // space is the photo's own until a different model is chosen.
    EXPECT_EQ(k.editingColorSpace(false, gray), lvp::ColorSpace::sRGB());
    auto rgb = lvp::ColorSpace::genericRGB();
    EXPECT_EQ(k.editingColorSpace(false, rgb), rgb);
    EXPECT_EQ(k.finalColorSpace(false, rgb), rgb);  // same model: the photo's own
    k.setImageColorModel(LVColorModelGray);
    EXPECT_EQ(k.finalColorSpace(false, rgb), gray);
    EXPECT_EQ(k.imageFileExtension(), "jpg");
    // Format 99 is not a known format, so both the extension and the file type come back empty.
    k.setImageFormat(99);
    EXPECT_EQ(k.imageFileExtension(), "");
    EXPECT_EQ(k.imageFileType(), "");
}

// --- Persistence and copying ---

TEST(ConverterDefaults, SaveAndLoadRoundTripAndUnknownStagesAreDropped) {
    // With only the registered defaults, a converter loads JPEG at quality 0.8 and no stages.
    fs::path dir = scratch("defaults");
    lvp::UserDefaults defaults(dir / "settings.plist");
    defaults.registerDefaults(LVBitmapConverter::userDefaultsDictionary());

    LVBitmapConverter fresh;
    fresh.loadFromUserDefaults(defaults);
    EXPECT_EQ(fresh.imageFormat(), LVImageFormatJPEG);
    EXPECT_EQ(fresh.imageQuality(), 0.8);
    EXPECT_EQ(fresh.numberOfStages(), 0u);

    // The stored list holds a resolution stage, stage ID 4, a plain string and stage 5. Loading
    // keeps only 7 and 5, so ID 4 and the string are dropped, as the test name says.
    defaults.set(
        LVConvertDefaultsKey::kStages,
        Value(lvp::Array{
            lvp::Dictionary{{"stageID", 7}, {"stageIsActive", true}, {"resolutionDPI", 240}},
            lvp::Dictionary{{"stageID", 4}}, Value("junk"),
            lvp::Dictionary{{"stageID", 5}, {"scaleMode", 1}}}));
    defaults.set(LVConvertDefaultsKey::kImageFormat, Value(LVImageFormatPNG));
    LVBitmapConverter loaded;
    loaded.loadFromUserDefaults(defaults);
    EXPECT_EQ(ids(loaded), (std::vector<int>{7, 5}));
    EXPECT_EQ(loaded.imageFormat(), LVImageFormatPNG);
    // Loaded stages pick up the loaded output format and the converter's undo manager. Loading
    // itself records no undo step.
    EXPECT_EQ(loaded.stageAtIndex(0)->targetFormat(), LVImageFormatPNG);
    EXPECT_EQ(loaded.stageAtIndex(0)->undoManager(), &loaded.undoManager());
    EXPECT_FALSE(loaded.undoManager().canUndo());

    loaded.saveToUserDefaults(defaults);
    lvp::Array saved = defaults.array(LVConvertDefaultsKey::kStages);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].find("resolutionDPI")->integerOr(0), 240);
    EXPECT_EQ(saved[1].find("stageID")->integerOr(0), 5);
    // Stage 5 was stored without stageIsActive and is saved back as inactive, while its scaleMode
    // of 1 survives.
    EXPECT_EQ(saved[1].find("stageIsActive")->boolOr(true), false);
    EXPECT_EQ(saved[1].find("scaleMode")->integerOr(0), 1);

    // Saving an empty chain removes the stored stage list instead of writing an empty one. A null
    // rename setting leaves its key unstored as well.
    loaded.setStagesFromArray({});
    loaded.saveToUserDefaults(defaults);
    EXPECT_FALSE(defaults.hasStoredValue(LVConvertDefaultsKey::kStages));
    EXPECT_FALSE(defaults.hasStoredValue(LVConvertDefaultsKey::kRenameSettings));
}

// Further outputs survive a restart as the rest of the settings do, so that a preset with them is
// not shown as edited; a list a preset would refuse reads as none.
TEST(ConverterDefaults, FurtherOutputsRoundTripAndAMalformedListReadsAsNone) {
    fs::path dir = scratch("outputs");
    lvp::UserDefaults defaults(dir / "settings.plist");
    defaults.registerDefaults(LVBitmapConverter::userDefaultsDictionary());

    // Another output with PNG format, a subfolder, a suffix and a stage. Stage 5 is created here,
    // so the load below must give it the output's format.
    LVConvertOutput web;
    web.settings.format = LVImageFormatPNG;
    web.subfolder = "web";
    web.suffix = "-small";
    web.stages.push_back(LVConvertStage::convertStageWithID(5));
    LVBitmapConverter saved;
    saved.setAdditionalOutputs({web});
    saved.saveToUserDefaults(defaults);
    EXPECT_TRUE(defaults.hasStoredValue(LVConvertDefaultsKey::kOutputs));

    LVBitmapConverter loaded;
    loaded.loadFromUserDefaults(defaults);
    ASSERT_EQ(loaded.additionalOutputs().size(), 1u);
    EXPECT_TRUE(loaded.additionalOutputs()[0].isEqual(web));
    EXPECT_EQ(loaded.additionalOutputs()[0].stages[0]->targetFormat(), LVImageFormatPNG);

    // The stored list has an output whose subfolder is "../away". The whole list is read as none,
    // and saving afterwards leaves no outputs key at all.
    defaults.set(LVConvertDefaultsKey::kOutputs,
                 Value(lvp::Array{lvp::Dictionary{{"format", 4}, {"subfolder", "../away"}}}));
    LVBitmapConverter refused;
    refused.loadFromUserDefaults(defaults);
    EXPECT_TRUE(refused.additionalOutputs().empty());
    refused.saveToUserDefaults(defaults);
    EXPECT_FALSE(defaults.hasStoredValue(LVConvertDefaultsKey::kOutputs));
}

TEST(ConverterDefaults, AutorotateAndBackgroundComeFromTheDefaults) {
    fs::path dir = scratch("general");
    lvp::UserDefaults defaults(dir / "settings.plist");
    // Autorotation reads as on when nothing is stored, and a stored false turns it off.
    EXPECT_TRUE(LVConvertSettingsStore::shouldAutorotate(defaults));  // on when absent
    defaults.set(LVConvertDefaultsKey::kShouldAutorotate, Value(false));
    EXPECT_FALSE(LVConvertSettingsStore::shouldAutorotate(defaults));

    struct Case {
        const char* what;
        Value stored;
        std::vector<double> components;
    };
    // Gray data gives two components and RGB gives four. Nothing stored, data that cannot be
    // decoded, and a value that is not data all fall back to opaque white.
    const Case cases[] = {
        {"absent", Value(), {1, 1, 1, 1}},
        {"gray",
         Value(LVStageArchive::colorData(Value(lvp::Dictionary{
             {"colorSpace", "calibratedWhite"}, {"components", lvp::Array{0.5, 1.0}}}))),
         {0.5, 1}},
        {"rgb",
         Value(LVStageArchive::colorData(Value(lvp::Dictionary{
             {"colorSpace", "sRGB"}, {"components", lvp::Array{0.0, 0.25, 1.0, 0.5}}}))),
         {0, 0.25, 1, 0.5}},
        {"unreadable", Value(lvp::Data{1, 2, 3}), {1, 1, 1, 1}},
        {"not data", Value("white"), {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null case removes the stored colour, so the "absent" row really reads a missing key.
        if (c.stored.isNull())
            defaults.remove(LVConvertDefaultsKey::kAlphaColor);
        else
            defaults.set(LVConvertDefaultsKey::kAlphaColor, c.stored);
        EXPECT_EQ(LVConvertSettingsStore::alphaColor(defaults).components, c.components);
    }
    // The output gets the background in the bitmap's (RGB) space, a gray one spread over RGB.
    LVConvertLayout layout(LVConvertOutputSettings{}, false);
    lvp::Color background =
        layout.finalBackgroundColor(lvp::Color::gray(0.5, 1), lvp::ColorSpace::sRGB());
    EXPECT_EQ(background.components, (std::vector<double>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(background.colorSpace, lvp::ColorSpace::sRGB());
}

// A copy shares the same stage objects and the settings. It gets an undo manager of its own with
// nothing to undo.
TEST_F(ConverterFixture, CopySharesStagesButNotTheUndoManager) {
    converter.addStage(stage(7));
    converter.setImageQuality(0.3);
    auto copy = converter.copy();
    EXPECT_EQ(copy->stageAtIndex(0), converter.stageAtIndex(0));
    EXPECT_EQ(copy->imageQuality(), 0.3);
    EXPECT_NE(&copy->undoManager(), &converter.undoManager());
    EXPECT_FALSE(copy->undoManager().canUndo());
}

// --- Running the chain ---

TEST_F(ConverterFixture, FailingStageStopsTheChainWithItsNameInTheError) {
    // Contrast fails and Crop follows it in sorted order. Only Contrast is logged, so the failure
    // stops the chain there.
    std::vector<std::string> log;
    converter.setStagesFromArray(
        {std::make_shared<ProbeStage>(20, &log, true), std::make_shared<ProbeStage>(1, &log)});
    LVBitmap bitmap;
    LVConvertFileItem file("/photos/IMG_0001.JPG");
    lvp::Dictionary metadata{{"in", 1}};
    LVError error;
    EXPECT_FALSE(converter.convertBitmap(bitmap, &metadata, &file, &error));
    EXPECT_EQ(log, (std::vector<std::string>{"Contrast"}));
    EXPECT_EQ(error.domain, LVErrorDomain);
    EXPECT_EQ(error.code, LVErrorCode::kStageFailed);
    // The message names the failing action and the last path component of the item, not the full
    // path.
    EXPECT_EQ(error.description, "Action “Contrast” failed on image “IMG_0001.JPG”.");
    EXPECT_EQ(error.recoverySuggestion,
              "Action “Contrast” failed on image “IMG_0001.JPG”. Please correct settings in the "
              "action, and then try again.");
    // The stages wrote probe keys during the run, yet the caller's metadata keeps only "in". A
    // failed conversion therefore leaves the caller's dictionary as it was.
    EXPECT_EQ(metadata, (lvp::Dictionary{{"in", 1}}));  // untouched on failure

    // A stage's own error is kept; the preview makes none.
    auto own = std::make_shared<ProbeStage>(9, &log, true);
    // When a failing stage fills the error itself, that error reaches the caller unchanged instead
    // of the converter's own message.
    own->fillsError = true;
    converter.setStagesFromArray({own});
    LVError ownError;
    EXPECT_FALSE(converter.convertBitmap(bitmap, nullptr, &file, &ownError));
    EXPECT_EQ(ownError.description, "own error");
    converter.setStagesFromArray({std::make_shared<ProbeStage>(9, &log, true)});
    LVError previewError;
    // A failed preview leaves the error slot empty.
    EXPECT_FALSE(converter.previewBitmap(bitmap, nullptr, &file, &previewError));
    EXPECT_TRUE(previewError.domain.empty());
}

// An action that fails for want of memory says so: the reason comes from the pixel operation,
// not "correct the settings of the action".
TEST_F(ConverterFixture, AnActionWithoutMemoryReportsTheReasonNotTheSettings) {
    // The 64 × 64 × 4 = 16384-byte bitmap is allocated before the limit is set. Only the
    // allocations that sharpening makes run under the 1024-byte limit.
    converter.setStagesFromArray({stage(13)});  // Sharpness: strips of planes to allocate
    auto bitmap = LVBitmap::fromDecodedImage([] {
        lvp::DecodedImage d;
        d.buffer = lvp::PixelBuffer::allocate(64, 64, 32, true);
        d.format.bitsPerComponent = 8;
        d.format.bitsPerPixel = 32;
        d.format.bitmapInfo = lvp::BitmapInfo::kAlphaLast;
        d.format.colorSpace = lvp::ColorSpace::sRGB();
        return d;
    }());
    ASSERT_NE(bitmap, nullptr);
    LVConvertFileItem file("/photos/IMG_0002.JPG");
    LVError error;
    lvp::PixelBuffer::setAllocationLimitForTesting(1024);
    const bool converted = converter.convertBitmap(*bitmap, nullptr, &file, &error);
    // The limit is lifted straight after the call, so none of the assertions or later tests
    // allocate under it.
    lvp::PixelBuffer::setAllocationLimitForTesting(0);
    EXPECT_FALSE(converted);
    EXPECT_EQ(error.domain, LVErrorDomain);
    EXPECT_EQ(error.code, 2);
    EXPECT_EQ(error.description, "Action “Sharpness” failed on image “IMG_0002.JPG”.");
    EXPECT_EQ(error.failureReason, "There is not enough memory to edit the image.");
    // The memory reason is given as the failure reason, and the recovery suggestion does not tell
    // the user to correct the action's settings.
    EXPECT_EQ(error.recoverySuggestion.find("correct settings"), std::string::npos);
}

TEST_F(ConverterFixture, ARunKeepsTheSetupItWasMadeWith) {
    std::vector<std::string> log;
    converter.setStagesFromArray({std::make_shared<ProbeStage>(20, &log)});
    converter.setImageFormat(LVImageFormatTIFF);
    // The run keeps the chain and settings of the moment it was taken. The later switch to a Crop
    // probe and JPEG does not affect it: only Contrast runs, and the metadata still carries a TIFF
    // compression.
    LVConversionRun run = converter.conversionRun();
    converter.setStagesFromArray({std::make_shared<ProbeStage>(1, &log)});
    converter.setImageFormat(LVImageFormatJPEG);

    auto bitmap = LVBitmap::fromDecodedImage([] {
        lvp::DecodedImage d;
        d.buffer = lvp::PixelBuffer::allocate(2, 2, 32, true);
        d.format.bitsPerComponent = 8;
        d.format.bitsPerPixel = 32;
        d.format.bitmapInfo = lvp::BitmapInfo::kAlphaLast;
        d.format.colorSpace = lvp::ColorSpace::sRGB();
        return d;
    }());
    ASSERT_NE(bitmap, nullptr);
    lvp::Dictionary metadata;
    ASSERT_TRUE(run.convertBitmap(*bitmap, &metadata, nullptr, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"Contrast"}));
    EXPECT_NE(metadata.find("{TIFF}")->find("Compression"), nullptr);  // still a TIFF run
}

TEST_F(ConverterFixture, EmptyChainReencodesUprightWithOrientationOne) {
    fs::path dir = scratch("upright");
    // Orientation 6 and a TIFF Make entry check that the rotation happens, the orientation tag is
    // reset and the other metadata passes through.
    lvp::Dictionary props{{std::string(prop::kOrientation), 6},
                          {std::string(prop::kTIFFDictionary),
                           lvp::Dictionary{{std::string(prop::tiff::kMake), "TestCam"}}}};
    writePhoto(dir / "IMG_1.jpg", 40, 30, props);
    LVConvertFileItem file(dir / "IMG_1.jpg");
    LVError error;

    // An empty chain still re-encodes the file, turning the 40 × 30 pixels to 30 × 40.
    ASSERT_TRUE(converter.convertFile(file, dir / "up.jpg", &error)) << error.description;
    ReadBack up = readBack(dir / "up.jpg");
    EXPECT_EQ(up.image.buffer.width(), 30u);  // turned upright
    EXPECT_EQ(up.image.buffer.height(), 40u);
    EXPECT_EQ(up.properties.find(prop::kOrientation)->integerOr(0), 1);
    const Value* tiff = up.properties.find(prop::kTIFFDictionary);
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(tiff->find(prop::tiff::kMake)->stringOr(""), "TestCam");
    // The Software tag is set to the product name and its version string.
    EXPECT_EQ(tiff->find(prop::tiff::kSoftware)->stringOr(""),
              std::string("Lumivorant ") + LV_VERSION_STRING);
    // Orientation 6: the stored left column is the displayed top row, so the red corner (stored
    // top-left) shows at the top right.
    EXPECT_GT(red(up.image, 27, 1), 180);
    EXPECT_LT(red(up.image, 1, 1), 60);

    // With autorotation off, the pixels keep their stored 40-pixel width and the red corner stays
    // at the top left.
    converter.setShouldAutorotate(false);
    ASSERT_TRUE(converter.convertFile(file, dir / "asis.png", &error)) << error.description;
    // The type follows the format, not the extension: still a JPEG.
    ReadBack asis = readBack(dir / "asis.png");
    EXPECT_EQ(asis.image.buffer.width(), 40u);
    // Not turned: the tag that shows the stored pixels upright stays with them.
    EXPECT_EQ(asis.properties.find(prop::kOrientation)->integerOr(0), 6);
    EXPECT_GT(red(asis.image, 1, 1), 180);
}

TEST_F(ConverterFixture, ChainMetadataHasOptionsOfItsFormatOnlyAndNoOldLayout) {
    struct Case {
        std::int32_t format, compression;
        const Value* (*expectCompression)(const lvp::Dictionary&);
    };
    // The input metadata holds old layout keys and orientation 6 at the top level and in IPTC.
    // This checks which of them survive a run of the chain for each format.
    lvp::Dictionary source{{std::string(prop::kColorModel), "RGB"},
                           {std::string(prop::kDepth), 8},
                           {std::string(prop::kHasAlpha), false},
                           {std::string(prop::kProfileName), "sRGB"},
                           {std::string(prop::kOrientation), 6},
                           {std::string(prop::kIPTCDictionary),
                            lvp::Dictionary{{std::string(prop::iptc::kImageOrientation), 6}}}};
    // Each call uses a fresh converter and a copy of source, so the runs do not affect one
    // another. Source is captured by reference, so the change to its orientation below reaches the
    // later runs.
    auto run = [&](std::int32_t format, std::int32_t compression) {
        LVBitmapConverter k;
        k.setImageFormat(format);
        k.setImageTIFFCompression(compression);
        k.setImageQuality(0.6);
        auto bitmap = LVBitmap::fromDecodedImage([] {
            lvp::DecodedImage d;
            d.buffer = lvp::PixelBuffer::allocate(2, 2, 32, true);
            d.format.bitsPerComponent = 8;
            d.format.bitsPerPixel = 32;
            d.format.bitmapInfo = lvp::BitmapInfo::kAlphaLast;
            d.format.colorSpace = lvp::ColorSpace::sRGB();
            return d;
        }());
        bitmap->setOriginalColorSpace(lvp::ColorSpace::sRGB());
        lvp::Dictionary m = source;
        EXPECT_TRUE(k.convertBitmap(*bitmap, &m, nullptr, nullptr));
        return m;
    };
    lvp::Dictionary tiff = run(LVImageFormatTIFF, LVTIFFCompressionPackBits);
    // PackBits is written as TIFF compression tag 32773 and LZW as 5. An unknown compression value
    // of 7 falls back to 1, and a TIFF output carries no lossy quality option.
    EXPECT_EQ(tiff.find("{TIFF}")->find("Compression")->integerOr(0), 32773);
    EXPECT_FALSE(tiff.contains(lvp::DestinationOption::kLossyCompressionQuality));
    EXPECT_EQ(run(LVImageFormatTIFF, LVTIFFCompressionLZW)
                  .find("{TIFF}")
                  ->find("Compression")
                  ->integerOr(0),
              5);
    EXPECT_EQ(run(LVImageFormatTIFF, 7).find("{TIFF}")->find("Compression")->integerOr(0), 1);

    // PNG gets neither a TIFF compression nor a quality, even though a TIFF compression was set.
    // The old layout keys are removed from its metadata.
    lvp::Dictionary png = run(LVImageFormatPNG, LVTIFFCompressionPackBits);
    EXPECT_EQ(png.find("{TIFF}")->find("Compression"), nullptr);
    EXPECT_FALSE(png.contains(lvp::DestinationOption::kLossyCompressionQuality));
    for (std::string_view gone :
         {prop::kColorModel, prop::kDepth, prop::kHasAlpha, prop::kProfileName})
        EXPECT_FALSE(png.contains(gone)) << gone;
    // The orientation given with the bitmap describes it and is what the file says (a file's
    // conversion gives 1 once it turned the pixels upright).
    EXPECT_EQ(png.find(prop::kOrientation)->integerOr(0), 6);
    EXPECT_EQ(png.find("{TIFF}")->find("Orientation")->integerOr(0), 6);
    source.set(prop::kOrientation, 1);
    png = run(LVImageFormatPNG, LVTIFFCompressionPackBits);
    EXPECT_EQ(png.find(prop::kOrientation)->integerOr(0), 1);
    // With orientation 1 given, the IPTC copy that held 6 follows the top-level value, and the
    // TIFF entry follows it too.
    EXPECT_EQ(png.find("{IPTC}")->find("ImageOrientation")->integerOr(0), 1);
    EXPECT_EQ(png.find("{TIFF}")->find("Orientation")->integerOr(0), 1);

    // Only JPEG carries the lossy quality, here the 0.6 set in run.
    lvp::Dictionary jpeg = run(LVImageFormatJPEG, 0);
    EXPECT_EQ(jpeg.find(lvp::DestinationOption::kLossyCompressionQuality)->realOr(0), 0.6);
}

TEST_F(ConverterFixture, TIFFOutputCarriesTheCompressionTag) {
    fs::path dir = scratch("tiff");
    // The photo has no orientation, so the written TIFF keeps the source width of 24.
    writePhoto(dir / "a.jpg", 24, 16);
    converter.setImageFormat(LVImageFormatTIFF);
    converter.setImageTIFFCompression(LVTIFFCompressionPackBits);
    LVError error;
    ASSERT_TRUE(converter.convertFile(LVConvertFileItem(dir / "a.jpg"), dir / "a.tiff", &error))
        << error.description;
    ReadBack r = readBack(dir / "a.tiff");
    EXPECT_EQ(r.properties.find("{TIFF}")->find("Compression")->integerOr(0), 32773);
    EXPECT_EQ(r.image.buffer.width(), 24u);
}

// A file that is not an image and a file that does not exist both give the unreadable-image code
// and messages that quote the name. Each also gives a non-empty failure reason.
TEST(ConverterReading, UnreadableFilesGiveTheReadError) {
    fs::path dir = scratch("unreadable");
    { std::ofstream(dir / "text.jpg") << "not a photo at all"; }
    for (const char* name : {"text.jpg", "missing.jpg"}) {
        LVError error;
        lvp::Dictionary metadata;
        EXPECT_EQ(LVBitmapConverter::newImageFromFile(dir / name, &metadata, &error), nullptr);
        EXPECT_EQ(error.code, LVErrorCode::kUnreadableImage);
        EXPECT_EQ(error.description, std::string("Could not load an image from “") + name + "”.");
        EXPECT_EQ(error.recoverySuggestion,
                  "It may be damaged or use a file format that Lumivorant doesn’t recognize as "
                  "an image. Try opening it in another image viewer.");
        EXPECT_FALSE(error.failureReason.empty()) << "the reason names what went wrong";
    }
    // An error already in the slot is kept; no path gives no image and no error.
    LVError kept;
    kept.domain = "earlier";
    // An error slot already filled is left as it was. An empty path gives no image and leaves the
    // slot empty.
    EXPECT_EQ(LVBitmapConverter::newImageFromFile(dir / "text.jpg", nullptr, &kept), nullptr);
    EXPECT_EQ(kept.domain, "earlier");
    LVError none;
    EXPECT_EQ(LVBitmapConverter::newImageFromFile({}, nullptr, &none), nullptr);
    EXPECT_TRUE(none.domain.empty());
}
