/*
 * Tests for the convert view. Each fixture test builds its own folder tree, settings file and
 * preset store, and makes two photos: one 800 × 600 and one 600 × 800. It then opens a view over
 * them that is bound to the fixture's converter. The tests drive the view's action list, preset
 * menu, preview renderer, output names and format controls, and wait for its asynchronous work by
 * pumping the Qt event loop in waitFor. Two end-to-end tests save a preset file, convert through
 * the view and through the command-line binary, and compare the files byte for byte.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "TestApplication.hpp"
#include "TestPhotos.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertOutput.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "convert/stages/LVConvertCurves.hpp"
#include "convert/stages/LVConvertExposure.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "operations/LVConvertOperation.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchRenamePresetStore.hpp"
#include "ui/convert/LVActionList.hpp"
#include "ui/convert/LVConvertPresetMenu.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/convert/LVFormatControls.hpp"
#include "ui/convert/LVOutputNames.hpp"
#include "ui/convert/LVPreviewRenderer.hpp"
#include "ui/convert/LVStageRow.hpp"
#include "ui/convert/LVWatermarkTextField.hpp"
#include "util/LVPathManager.hpp"

namespace {

namespace fs = std::filesystem;

// Processes events in rounds of up to 10 ms until done holds or ms milliseconds pass (30 s by
// default), then asks done once more, so a condition met in the last round still counts.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// If the file cannot be opened the iterator starts at end and the result is empty, which is why
// the callers check fs::exists before comparing contents.
std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct ConvertView : ::testing::Test {
    void SetUp() override {
        lv::ui::test::ensureApplication();
        // The third argument 1 overwrites any value already in the environment.
        setenv("LUMIVORANT_IMAGESERVICE", LV_IMAGESERVICE, 1);
        // Each test gets a folder named after itself, so data, config, cache and presets are never
        // shared between tests.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = lv::ui::test::freshFolder("view-" + test);
        fs::create_directories(root / "resources");
        paths.emplace(root / "data", root / "config", root / "cache", root / "resources");
        defaults = std::make_unique<lvp::UserDefaults>(root / "config" / "settings.plist");
        // The converter's defaults are registered before the store loads presets from these same
        // defaults.
        defaults->registerDefaults(LVBitmapConverter::userDefaultsDictionary());
        presets = std::make_unique<LVConvertPresetStore>(*paths, *defaults);
        presets->loadPresetsFromUserDefaults();
        // One landscape and one portrait photo, so orientation differences show in previews and
        // names.
        photos = {lv::ui::test::makePhoto("view-a.jpg", 800, 600),
                  lv::ui::test::makePhoto("view-b.jpg", 600, 800)};
        LVFileArray items;
        std::uint64_t id = 1;
        // IDs run 1, 2, … in photo order.
        for (const auto& p : photos) items.push_back(LVFile::fileWithID(id++, p.string()));
        // The view works on the fixture's converter and preset store, so tests change the
        // converter directly and expect the menu and controls to follow.
        view = std::make_unique<lv::ui::LVConvertView>(items, converter, *presets, nullptr);
        view->resize(1200, 800);
        view->show();
    }
    // The view goes first and pending events are handled while the converter and presets it refers
    // to still exist.
    void TearDown() override {
        view.reset();
        QApplication::processEvents();
    }

    fs::path root;
    std::optional<LVPathManager> paths;
    std::unique_ptr<lvp::UserDefaults> defaults;
    std::unique_ptr<LVConvertPresetStore> presets;
    std::vector<fs::path> photos;
    LVBitmapConverter converter;
    std::unique_ptr<lv::ui::LVConvertView> view;
};

TEST_F(ConvertView, ShowsTheSelectedPhotoDecodedByTheImageService) {
    EXPECT_EQ(view->titleForWindow(), QStringLiteral("Convert (2 photos)"));
    auto* renderer = view->previewRenderer();
    // The first preview is requested once the view is shown; the test waits for it to be delivered
    // and for the renderer to be idle.
    ASSERT_TRUE(waitFor([&] { return renderer->deliveredCount() >= 1 && !renderer->isBusy(); }));
    // Adding an action renders again.
    const int before = renderer->deliveredCount();
    view->actionList()->addStageOfKind(22);  // Grayscale
    ASSERT_TRUE(
        waitFor([&] { return renderer->deliveredCount() > before && !renderer->isBusy(); }));
    // The names table has the photos with the converter's extension.
    ASSERT_TRUE(waitFor([&] { return view->outputNames()->check().has_value(); }));
    EXPECT_EQ(view->outputNames()->check()->names,
              (std::vector<std::string>{"view-a.jpg", "view-b.jpg"}));
}

TEST_F(ConvertView, APresetSavedAndAppliedRoundTrips) {
    lv::ui::LVConvertPresetMenu* menu = view->presetMenu();
    view->actionList()->addStageOfKind(10);
    // The stage just added is the only one, so it sits at index 0.
    converter.stageAtIndex(0)->setParameter(LVConvertExposure::kExposure, lvp::Value(1.25));
    converter.setImageFormat(LVImageFormatPNG);
    ASSERT_TRUE(menu->saveAsNewPreset("Bright PNG"));
    ASSERT_TRUE(menu->currentPreset());
    // Saving makes the new preset current and matches the setup exactly.
    EXPECT_FALSE(menu->isEdited());
    EXPECT_EQ(menu->currentText(), QStringLiteral("Bright PNG"));

    // An edit makes it "edited"; applying it again restores it in one undo step.
    view->actionList()->addStageOfKind(38);
    EXPECT_TRUE(menu->isEdited());
    EXPECT_TRUE(menu->currentText().contains(QStringLiteral("Edited")));
    converter.setImageFormat(LVImageFormatTIFF);
    // Applying the preset takes the chain back to one stage and PNG; the single undo after it
    // brings back both the second stage and TIFF.
    menu->applyPreset(*menu->currentPreset());
    EXPECT_FALSE(menu->isEdited());
    EXPECT_EQ(converter.numberOfStages(), 1u);
    EXPECT_EQ(converter.imageFormat(), LVImageFormatPNG);
    converter.undoManager().undo();
    EXPECT_EQ(converter.numberOfStages(), 2u);
    EXPECT_EQ(converter.imageFormat(), LVImageFormatTIFF);

    // The preset file reads back as the same setup.
    LVConvertPresetStore reread(*paths, *defaults);
    reread.loadPresetsFromUserDefaults();
    ASSERT_EQ(reread.userPresets().size(), 1u);
    EXPECT_EQ(reread.userPresets()[0].dictionaryRepresentation(),
              presets->userPresets()[0].dictionaryRepresentation());

    ASSERT_TRUE(menu->renameCurrentPreset("Bright"));
    // An empty name is refused and the earlier rename stays.
    EXPECT_FALSE(menu->renameCurrentPreset(""));  // refused, shown, nothing changes
    EXPECT_EQ(presets->userPresets()[0].name(), "Bright");
    ASSERT_TRUE(menu->deleteCurrentPreset());
    EXPECT_TRUE(presets->userPresets().empty());
    // After deletion no preset is current.
    EXPECT_FALSE(menu->currentPreset());
}

// The files written from the view equal what the command line writes for the same preset.
TEST_F(ConvertView, ConvertsLikeTheCommandLineWithTheSamePreset) {
    // Four stages (exposure 1.3, scale 50 %, a three-point curve and stage ID 13) with PNG output,
    // so both sides write .png files.
    auto exposure = std::make_shared<LVConvertExposure>();
    exposure->setParameter(LVConvertExposure::kExposure, lvp::Value(1.3));
    auto scale = std::make_shared<LVConvertScale>();
    scale->setParameter(LVConvertScale::kScaleInPercentage, lvp::Value(50.0));
    auto curves = std::make_shared<LVConvertCurves>();
    curves->setPoints(LVConvertCurves::kPointsA, {{0, 20}, {128, 150}, {255, 240}});
    converter.addStage(exposure);
    converter.addStage(scale);
    converter.addStage(curves);
    converter.addStage(LVConvertStage::convertStageWithID(13));  // Sharpness
    converter.setImageFormat(LVImageFormatPNG);
    ASSERT_TRUE(view->presetMenu()->saveAsNewPreset("End to end"));
    // Only one preset is saved in this fresh folder, so the one .convertpreset file found is it.
    fs::path presetFile;
    for (const auto& e : fs::directory_iterator(paths->convertPresetsFolder()))
        if (e.path().extension() == ".convertpreset") presetFile = e.path();
    ASSERT_FALSE(presetFile.empty());

    const fs::path fromView = lv::ui::test::freshFolder("e2e-view");
    const fs::path fromCli = lv::ui::test::freshFolder("e2e-cli");
    ASSERT_TRUE(waitFor([&] { return view->outputNames()->check().has_value(); }));
    bool finished = false;
    // Starts at -1, so a cancelled or unfinished run fails the count of 2.
    int converted = -1;
    QObject::connect(view.get(), &lv::ui::LVConvertView::conversionFinished, view.get(),
                     [&](std::shared_ptr<LVConvertOperation>, bool cancelled,
                         const LVFileArray& done, const fs::path& folder) {
                         finished = true;
                         converted = cancelled ? -1 : int(done.size());
                         EXPECT_EQ(folder, fromView);
                     });
    ASSERT_TRUE(view->convertItems(fromView));
    // Conversion gets 60 s rather than the default 30 s.
    ASSERT_TRUE(waitFor([&] { return finished; }, 60000));
    EXPECT_EQ(converted, 2);

    // Every path is put in single quotes for the shell, and all output is discarded; only the exit
    // status is checked.
    const std::string command = std::string("'") + LV_LUMIVORANT + "' convert --preset '" +
                                presetFile.string() + "' '" + photos[0].string() + "' '" +
                                photos[1].string() + "' --output '" + fromCli.string() +
                                "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"view-a.png", "view-b.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(fromView / name));
        ASSERT_TRUE(fs::exists(fromCli / name));
        // Same preset and same photos must give identical bytes from both paths.
        EXPECT_EQ(bytes(fromView / name), bytes(fromCli / name));
    }
    // The originals are untouched.
    EXPECT_TRUE(fs::exists(photos[0]));
}

}  // namespace

namespace {

// A chain of every kind the add pop-up offers, built through the pop-up, previews and converts
// to the same files as the command line with the same preset.
TEST_F(ConvertView, AChainOfEveryKindPreviewsAndConvertsLikeTheCommandLine) {
    auto* renderer = view->previewRenderer();
    // Holds the failed flag of the latest preview; it stays empty until one arrives.
    std::optional<bool> lastFailed;
    QObject::connect(renderer, &lv::ui::LVPreviewRenderer::previewReady, view.get(),
                     [&](const QImage&, const QImage&, bool failed) { lastFailed = failed; });
    std::size_t offered = 0;
    // Each top-level entry of the add menu is a group whose submenu lists kinds. Triggering each
    // item adds one stage, so the stage count must equal the number of items.
    for (QAction* group : view->actionList()->addMenu()->actions())
        for (QAction* item : group->menu()->actions()) {
            item->trigger();
            ++offered;
        }
    ASSERT_EQ(converter.numberOfStages(), offered);
    // A preview of the whole chain arrives.
    const int before = renderer->deliveredCount();
    ASSERT_TRUE(
        waitFor([&] { return renderer->deliveredCount() > before && !renderer->isBusy(); }));
    // At least one preview arrived, and the latest one did not fail.
    ASSERT_TRUE(lastFailed.has_value());
    EXPECT_FALSE(*lastFailed);

    ASSERT_TRUE(view->presetMenu()->saveAsNewPreset("Every action"));
    fs::path presetFile;
    for (const auto& e : fs::directory_iterator(paths->convertPresetsFolder()))
        if (e.path().extension() == ".convertpreset") presetFile = e.path();
    ASSERT_FALSE(presetFile.empty());
    const fs::path fromView = lv::ui::test::freshFolder("every-view");
    const fs::path fromCli = lv::ui::test::freshFolder("every-cli");
    ASSERT_TRUE(waitFor([&] { return view->outputNames()->check().has_value(); }));
    std::optional<int> converted;
    QObject::connect(
        view.get(), &lv::ui::LVConvertView::conversionFinished, view.get(),
        [&](std::shared_ptr<LVConvertOperation>, bool cancelled, const LVFileArray& done,
            const fs::path&) { converted = cancelled ? -1 : int(done.size()); });
    ASSERT_TRUE(view->convertItems(fromView));
    // The whole chain may take longer, so the wait allows 120 s.
    ASSERT_TRUE(waitFor([&] { return converted.has_value(); }, 120000));
    EXPECT_EQ(*converted, 2);

    const std::string command = std::string("'") + LV_LUMIVORANT + "' convert --preset '" +
                                presetFile.string() + "' '" + photos[0].string() + "' '" +
                                photos[1].string() + "' --output '" + fromCli.string() +
                                "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> names;
    // Names are read from the view's output folder, whatever extension the chain gives, and there
    // must be exactly one file per photo.
    for (const auto& e : fs::directory_iterator(fromView)) names.push_back(e.path().filename());
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(fromCli / name));
        EXPECT_EQ(bytes(fromView / name), bytes(fromCli / name));
    }
}

}  // namespace

namespace {

// The preview follows "ShouldAutorotate" when it changes: a photo stored sideways (EXIF
// orientation 6) is shown upright with it on and as stored with it off.
TEST_F(ConvertView, ThePreviewFollowsTheAutorotateSetting) {
    const fs::path rotated = lv::ui::test::freshFolder("rotated") / "sideways.jpg";
    // The copy keeps the stored 800 × 600 pixels; only its orientation tag changes.
    fs::copy_file(photos[0], rotated);  // 800 × 600 as stored
    // The # after the tag name makes exiftool write 6 as a raw number.
    ASSERT_EQ(
        std::system(
            ("exiftool -q -overwrite_original -Orientation#=6 '" + rotated.string() + "'").c_str()),
        0);
    // The preview follows the standard settings, not the fixture's defaults, so the key is removed
    // at the end to keep later tests unaffected.
    lvp::UserDefaults& settings = lvp::UserDefaults::standard();
    settings.set(LVDefaultsKey::kShouldAutorotate, lvp::Value(true));
    LVFileArray items{LVFile::fileWithID(10, rotated.string())};
    // The view is rebuilt over the rotated photo alone, after the setting is on, so the very first
    // preview already follows it.
    view.reset();
    view = std::make_unique<lv::ui::LVConvertView>(items, converter, *presets, nullptr);
    view->resize(1200, 800);
    view->show();
    QSize shown;
    QObject::connect(view->previewRenderer(), &lv::ui::LVPreviewRenderer::previewReady, view.get(),
                     [&](const QImage& original, const QImage&, bool) { shown = original.size(); });
    ASSERT_TRUE(waitFor([&] { return shown.isValid() && !view->previewRenderer()->isBusy(); }));
    EXPECT_LT(shown.width(), shown.height()) << "upright";

    // Clearing the size lets the next wait see only a preview made after the setting changes; the
    // change alone must trigger it.
    shown = QSize();
    settings.set(LVDefaultsKey::kShouldAutorotate, lvp::Value(false));
    ASSERT_TRUE(waitFor([&] { return shown.isValid() && !view->previewRenderer()->isBusy(); }));
    EXPECT_GT(shown.width(), shown.height()) << "as stored";
    settings.remove(LVDefaultsKey::kShouldAutorotate);
}

}  // namespace

namespace {

// A preset's further outputs show as read-only lines under the format pop-up and as a names
// column, and go when a setup without them is applied.
TEST_F(ConvertView, APresetsFurtherOutputsShowUnderTheFormatAndInTheNames) {
    lv::ui::LVConvertPresetMenu* menu = view->presetMenu();
    QLabel* lines = view->formatControls()->extraOutputsLabel();
    QTableWidget* table = view->outputNames()->table();
    // The names table shows further outputs in column 3, which stays hidden while there are none.
    constexpr int kExtraColumn = 3;
    EXPECT_TRUE(lines->isHidden());
    EXPECT_TRUE(table->isColumnHidden(kExtraColumn));
    // Saved first, so this no-extras preset sits at index 0 and "Three files" at index 1.
    ASSERT_TRUE(menu->saveAsNewPreset("Plain"));

    // A 16-bit TIFF into the "print" subfolder, and a grayscale JPEG with a "-web" suffix after
    // the base name.
    LVConvertOutput print;
    print.settings.format = LVImageFormatTIFF;
    print.settings.colorDepth = LVColorDepth16;
    print.subfolder = "print";
    LVConvertOutput web;
    web.settings.format = LVImageFormatJPEG;
    web.settings.colorModel = LVColorModelGray;
    web.suffix = "-web";
    converter.setAdditionalOutputs({print, web});
    ASSERT_TRUE(menu->saveAsNewPreset("Three files"));
    // Clearing the outputs on the converter keeps the label hidden; the extras live only in the
    // saved preset.
    converter.setAdditionalOutputs({});
    EXPECT_TRUE(lines->isHidden());

    menu->applyPreset(1);
    EXPECT_FALSE(lines->isHidden());
    // One line per extra output: format, depth or model, then the name pattern with * for the
    // photo's base name.
    EXPECT_EQ(lines->text(), QStringLiteral("Also writes: TIFF 16-bit as “print/*.tiff”\n"
                                            "Also writes: JPEG Grayscale as “*-web.jpg”"));
    // The table fills asynchronously, so the test waits on the second photo's row and then checks
    // the first.
    ASSERT_TRUE(waitFor([&] {
        const QTableWidgetItem* item = table->item(1, kExtraColumn);
        return !table->isColumnHidden(kExtraColumn) && item &&
               item->text() == QStringLiteral("print/view-b.tiff, view-b-web.jpg");
    }));
    ASSERT_NE(table->item(0, kExtraColumn), nullptr);
    EXPECT_EQ(table->item(0, kExtraColumn)->text(),
              QStringLiteral("print/view-a.tiff, view-a-web.jpg"));

    // Applying the plain preset hides both the label and the column.
    menu->applyPreset(0);
    EXPECT_TRUE(lines->isHidden());
    EXPECT_TRUE(waitFor([&] { return table->isColumnHidden(kExtraColumn); }));
}

// The Edit menu's Undo in the middle of typing the watermark text (the field still has the focus,
// so the run of typing is still open) takes the typing back; Redo brings it again.
TEST_F(ConvertView, UndoWhileTypingTakesTheTypingBack) {
    view->actionList()->addStageOfKind(14);  // Watermark Text
    QApplication::processEvents();
    ASSERT_FALSE(converter.allStages().empty());
    // The newly added watermark stage is the last in the chain.
    const std::shared_ptr<LVConvertStage> stage = converter.allStages().back();
    const lvp::Value before = stage->valueForKey("tokens");
    auto* field = view->findChild<lv::ui::LVWatermarkTextField*>();
    ASSERT_NE(field, nullptr);
    view->activateWindow();
    field->lineEdit()->setFocus();
    // Moves the cursor to the end without selecting, so the typed text is appended.
    field->lineEdit()->end(false);
    QTest::keyClicks(field->lineEdit(), QStringLiteral(" 2024"));
    ASSERT_NE(stage->valueForKey("tokens"), before);
    const lvp::Value typed = stage->valueForKey("tokens");

    // undo() returns true when there was a step to take back.
    EXPECT_TRUE(view->undo());
    EXPECT_EQ(stage->valueForKey("tokens"), before);
    EXPECT_EQ(field->lineEdit()->text(), lv::ui::LVWatermarkTextField::textForValue(before));
    EXPECT_TRUE(view->redo());
    EXPECT_EQ(stage->valueForKey("tokens"), typed);
    // Typing again starts a new step of its own.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("!"));
    EXPECT_TRUE(view->undo());
    EXPECT_EQ(stage->valueForKey("tokens"), typed);
}

}  // namespace

namespace {

// Photos gathered into one folder get names that never meet, and a name already taken by a
// later photo is not given twice.
TEST(ConvertViewNames, RepeatedNamesAreNumberedBeforeTheExtension) {
    using V = std::vector<std::string>;
    // In the fourth case "a 2.jpg" is already taken by a later photo, so the second "a.jpg" skips
    // to "a 3.jpg" and the last to "a 4.jpg". A name with no extension gets its number at the end.
    struct Case {
        V names, unique;
    } cases[] = {
        {{}, {}},
        {{"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}},
        {{"a.jpg", "a.jpg", "a.jpg"}, {"a.jpg", "a 2.jpg", "a 3.jpg"}},
        {{"a.jpg", "a.jpg", "a 2.jpg", "a.jpg"}, {"a.jpg", "a 3.jpg", "a 2.jpg", "a 4.jpg"}},
        {{"notes", "notes"}, {"notes", "notes 2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lv::ui::LVConvertView::uniqueNames(c.names), c.unique);
}

}  // namespace
