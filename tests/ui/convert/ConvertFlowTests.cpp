// The convert page in the main window: the folder panel, the conversion of real photos, the
// end-of-conversion report with its settings and statistics, and the completion actions.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <cstdio>
#include <fstream>

#include "ShellTestSupport.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "library/LVFileContainer.hpp"
#include "operations/LVDefaults.hpp"
#include "operations/LVStatisticsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/MetadataPolicy.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "ui/convert/LVActionList.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/convert/LVImagePicker.hpp"
#include "ui/convert/LVMetadataControls.hpp"
#include "ui/convert/LVOutputNames.hpp"
#include "ui/convert/LVRenamePatternField.hpp"
#include "ui/convert/LVRenameTokenPalette.hpp"
#include "ui/convert/LVStageEditor.hpp"
#include "ui/convert/LVStageRow.hpp"
#include "ui/shell/LVConvertViewController.hpp"
#include "ui/shell/LVHelpWindow.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVProgressSheet.hpp"
#include "ui/shell/LVRenameDialog.hpp"
#include "util/LVProductManager.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

LVOpenPanelAnswer chose(const fs::path& folder) {
    LVOpenPanelAnswer a;
    a.confirmed = true;
    a.paths = {folder};
    a.currentFolder = folder.parent_path();
    return a;
}

struct ConvertFlow {
    LVMainWindowController window;
    LVConvertViewController* page = nullptr;
    fs::path source;

    ConvertFlow(const std::string& name, int count) : ConvertFlow(name, sizes(count)) {}
    // One photo of each width × height, named IMG_200.jpg, IMG_201.jpg, …
    ConvertFlow(const std::string& name, const std::vector<std::pair<int, int>>& photoSizes) {
        const int count = int(photoSizes.size());
        lvtest::resetSharedState();
        lvp::UserDefaults& d = lvp::UserDefaults::standard();
        for (std::string_view key :
             {LVDefaultsKey::kCompletionAction, LVDefaultsKey::kShowMessageAfterConverting,
              LVDefaultsKey::kUseNotificationCenter})
            d.remove(key);
        // No desktop notification server in the tests; no rating invitation unless a test
        // makes it due.
        d.set(LVDefaultsKey::kUseNotificationCenter, lvp::Value(false));
        LVStatisticsManager::sharedInstance().setAppRateIgnored(true);
        LVBitmapConverter::defaultConvertSettings().setRenameSettings(lvp::Value());
        source = lvtest::freshFolder(name + "-in");
        for (int i = 0; i < count; ++i)
            lvtest::makePhoto(source / ("IMG_" + std::to_string(200 + i) + ".jpg"),
                              photoSizes[std::size_t(i)].first, photoSizes[std::size_t(i)].second,
                              i);
        window.show();
        window.importFilesAndFolders({source});
        LVPhotoListViewController* list = window.photoListViewController();
        EXPECT_TRUE(lvtest::waitFor([&] {
            return LVFileContainer::sharedContainer().numberOfFiles() == std::size_t(count) &&
                   !list->isLoading();
        }));
        window.showConvertOptionsForItems(list->shownFiles());
        page = qobject_cast<LVConvertViewController*>(
            window.navigationController()->topViewController());
        EXPECT_NE(page, nullptr);
    }

    static std::vector<std::pair<int, int>> sizes(int count) {
        std::vector<std::pair<int, int>> s;
        for (int i = 0; i < count; ++i) s.emplace_back(60 + i, 40);
        return s;
    }

    bool convertOnTop() const {
        return qobject_cast<LVConvertViewController*>(
                   window.navigationController()->topViewController()) != nullptr;
    }
};

struct ReportCase {
    const char* name;
    std::int64_t completionAction;
    bool selectedOnly;
    bool showMessage;
    int photos;
    // Expected:
    std::size_t converted;
    bool stays;        // the convert view stays on top
    bool listCleared;  // the photo list was emptied
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ConvertReport, ConvertsReportsAndRunsTheCompletionAction) {
    const ReportCase& c = GetParam();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f(c.name, c.photos);
    ASSERT_NE(f.page, nullptr);
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    d.set(LVDefaultsKey::kCompletionAction, lvp::Value(c.completionAction));
    d.set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(c.showMessage));
    const fs::path out = lvtest::freshFolder(std::string(c.name) + "-out");
    presenter.panelAnswers.push_back(chose(out));
    // "OK" with "Don't show again" ticked.
    presenter.alertAnswers.push_back({0, true});

    LVStatisticsManager& statistics = LVStatisticsManager::sharedInstance();
    const std::uint64_t before = statistics.totalConvertedCount();
    lv::ui::LVConvertView* view = f.page->convertView();
    if (c.selectedOnly) {
        view->outputNames()->table()->selectRow(1);
        f.page->convertSelectedItems();
    } else {
        view->convertButton()->click();
    }
    // The report notes the conversion with the statistics.
    ASSERT_TRUE(lvtest::waitFor(
        [&] { return statistics.totalConvertedCount() == before + c.converted; }, 60000));
    EXPECT_EQ(statistics.lastConvertedCount(), c.converted);
    EXPECT_EQ(namesIn(out).size(), c.converted);
    // The progress sheet has gone from the window.
    EXPECT_TRUE(lvtest::waitFor([&] {
        for (const LVProgressSheet* sheet : f.window.findChildren<LVProgressSheet*>())
            if (sheet->isVisible()) return false;
        return true;
    }));
    // The alert's answer and the completion action come from the event loop.
    lvtest::waitFor(
        [&] {
            // The ticked box turns the message off once the alert is answered.
            return f.convertOnTop() == c.stays &&
                   (LVFileContainer::sharedContainer().numberOfFiles() == 0) == c.listCleared &&
                   !LVDefaults().showMessageAfterConverting();
        },
        5000);

    ASSERT_EQ(presenter.panels.size(), 1u);
    EXPECT_EQ(presenter.panels[0].message,
              "Choose a folder where the photos will be converted to.");
    EXPECT_EQ(presenter.panels[0].prompt, "Choose");
    // The folder chosen, so that the next panel opens in it.
    EXPECT_EQ(LVDefaults().lastFolderExported(), out.string());

    if (c.showMessage) {
        ASSERT_EQ(presenter.alerts.size(), 1u);
        const LVAlert& alert = presenter.alerts[0];
        EXPECT_EQ(alert.style, LVAlert::Style::Informational);
        const std::string folder = out.filename().string();
        if (c.converted == 1) {
            EXPECT_EQ(alert.messageText, "1 photo was converted.");
            EXPECT_EQ(alert.informativeText,
                      "The photo was successfully converted to “" + folder + "” folder.");
        } else {
            EXPECT_EQ(alert.messageText, std::to_string(c.converted) + " photos were converted.");
            EXPECT_EQ(alert.informativeText,
                      "The photos were successfully converted to “" + folder + "” folder.");
        }
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"OK", "Show in Folder"}));
        EXPECT_EQ(alert.suppressionText, "Don’t show again");
    } else {
        EXPECT_TRUE(presenter.alerts.empty());
    }
    EXPECT_EQ(f.convertOnTop(), c.stays);
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles() == 0, c.listCleared);
    // The originals are untouched.
    EXPECT_EQ(namesIn(f.source).size(), std::size_t(c.photos));
}

INSTANTIATE_TEST_SUITE_P(
    Flows, ConvertReport,
    ::testing::Values(ReportCase{"all-clear", 2, false, true, 2, 2, false, true},
                      ReportCase{"all-back", 1, false, false, 3, 3, false, false},
                      ReportCase{"all-stay", 0, false, true, 1, 1, true, false},
                      // The selection never runs the completion action.
                      ReportCase{"selected", 2, true, true, 3, 1, true, false}),
    [](const auto& info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST(ConvertFolderPanel, AnUnreachableFolderOrACancelConvertsNothing) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("unreachable", 1);
    ASSERT_NE(f.page, nullptr);
    const fs::path missing = lvtest::freshFolder("unreachable-out") / "gone";
    presenter.panelAnswers.push_back(chose(missing));
    const std::uint64_t before = LVStatisticsManager::sharedInstance().totalConvertedCount();

    f.page->convertAllItems();
    ASSERT_TRUE(lvtest::waitFor([&] { return presenter.alerts.size() == 1; }));
    EXPECT_EQ(presenter.alerts[0].messageText, "The selected folder couldn't be accessed.");
    EXPECT_EQ(presenter.alerts[0].style, LVAlert::Style::Critical);

    f.page->convertAllItems();  // no answer left: the panel is cancelled
    ASSERT_TRUE(lvtest::waitFor([&] { return presenter.panels.size() == 2; }));
    QTest::qWait(100);
    EXPECT_EQ(presenter.alerts.size(), 1u);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(LVStatisticsManager::sharedInstance().totalConvertedCount(), before);
    EXPECT_TRUE(f.convertOnTop());
}

// "Edit…" of the names: the rename sheet edits the converter's pattern, and the files get the
// names the table shows.
TEST(ConvertRename, TheSheetsPatternNamesTheConvertedFiles) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("rename", 2);
    ASSERT_NE(f.page, nullptr);
    lvp::UserDefaults::standard().set(LVDefaultsKey::kShowMessageAfterConverting,
                                      lvp::Value(false));
    lv::ui::LVOutputNames* names = f.page->convertView()->outputNames();
    emit names->editRenameRequested();
    LVRenameDialog* dialog = f.page->renameDialog();
    ASSERT_NE(dialog, nullptr);
    // The text form and the chips edit the same pattern.
    dialog->patternField()->setText("trip-{counter}");
    EXPECT_EQ(dialog->chipField()->chipCount(), 1);
    emit dialog->tokenPalette()->tokenChosen(
        LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenOriginalName));
    EXPECT_EQ(dialog->chipField()->chipCount(), 2);
    EXPECT_EQ(
        dialog->patternField()->text().toStdString(),
        LVBatchRenamePatternText::format(LVBatchRenameSettings(
            {std::string("trip-"), LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenIndex),
             LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenOriginalName)})));
    ASSERT_TRUE(lvtest::waitFor([&] { return dialog->isPreviewCurrent(); }));
    dialog->accept();
    ASSERT_FALSE(LVBitmapConverter::defaultConvertSettings().renameSettings().isNull());
    ASSERT_TRUE(lvtest::waitFor([&] {
        return names->check() && !names->check()->names.empty() &&
               names->check()->names[0].rfind("trip", 0) == 0;
    }));
    std::vector<std::string> expected = names->check()->names;
    std::sort(expected.begin(), expected.end());

    const fs::path out = lvtest::freshFolder("rename-out");
    presenter.panelAnswers.push_back(chose(out));
    LVStatisticsManager& statistics = LVStatisticsManager::sharedInstance();
    const std::uint64_t before = statistics.totalConvertedCount();
    f.page->convertAllItems();
    ASSERT_TRUE(
        lvtest::waitFor([&] { return statistics.totalConvertedCount() == before + 2; }, 60000));
    EXPECT_EQ(namesIn(out), expected);
    LVBitmapConverter::defaultConvertSettings().setRenameSettings(lvp::Value());
}

}  // namespace

namespace {

// The table's row commands: "Remove from List" takes photos out of the view only (the title
// follows), "Convert…" converts the rows it acts on without the completion action; leaving the
// page stores the converter's chain for the next launch.
TEST(ConvertRows, RemoveAndConvertActOnTheRowsAndTheChainIsStoredOnLeaving) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("rows", 4);
    ASSERT_NE(f.page, nullptr);
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    d.set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(false));
    d.set(LVDefaultsKey::kCompletionAction, lvp::Value(std::int64_t(1)));
    lv::ui::LVConvertView* view = f.page->convertView();
    lv::ui::LVOutputNames* names = view->outputNames();
    ASSERT_TRUE(lvtest::waitFor([&] { return names->check().has_value(); }));
    const std::vector<std::string> titles = [&] {
        std::vector<std::string> t;
        for (const auto& file : view->items()) t.push_back(fs::path(file->filePath()).filename());
        return t;
    }();

    // Rows 1 and 2 selected; the command on row 2 acts on both.
    names->selectRows({1, 2});
    EXPECT_EQ(names->rowsForCommandAt(2), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(names->rowsForCommandAt(3), (std::vector<std::size_t>{3}));
    emit names->removeRowsRequested(names->rowsForCommandAt(2));
    ASSERT_EQ(view->items().size(), 2u);
    EXPECT_EQ(fs::path(view->items()[0]->filePath()).filename(), titles[0]);
    EXPECT_EQ(fs::path(view->items()[1]->filePath()).filename(), titles[3]);
    EXPECT_EQ(names->table()->rowCount(), 2);
    EXPECT_EQ(names->selectedRows(), (std::vector<std::size_t>{1}));
    EXPECT_EQ(f.window.windowTitle(), "Convert (2 photos) — Lumivorant");
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 4u);  // the list keeps them
    ASSERT_TRUE(
        lvtest::waitFor([&] { return names->check() && names->check()->names.size() == 2; }));

    // "Convert…" on row 0: that photo alone, and the page stays.
    const fs::path out = lvtest::freshFolder("rows-out");
    presenter.panelAnswers.push_back(chose(out));
    LVStatisticsManager& statistics = LVStatisticsManager::sharedInstance();
    const std::uint64_t before = statistics.totalConvertedCount();
    emit names->convertRowsRequested(names->rowsForCommandAt(0));
    ASSERT_TRUE(
        lvtest::waitFor([&] { return statistics.totalConvertedCount() == before + 1; }, 60000));
    QTest::qWait(50);
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{titles[0]}));
    EXPECT_TRUE(f.convertOnTop());

    // An action added here is in the settings after the page is left.
    view->actionList()->addStageOfKind(22);  // Grayscale
    f.page->convertView()->backButton()->click();
    ASSERT_TRUE(lvtest::waitFor([&] { return !f.convertOnTop(); }));
    LVBitmapConverter stored;
    stored.loadFromUserDefaults(d);
    ASSERT_EQ(stored.numberOfStages(),
              LVBitmapConverter::defaultConvertSettings().numberOfStages());
    EXPECT_EQ(stored.stageAtIndex(stored.numberOfStages() - 1)->stageID(), 22);
}

}  // namespace

namespace {

// "Choose…" of a watermark picture asks through the alert presenter; the file chosen becomes the
// stage's picture and its folder is remembered.
TEST(ConvertImageChoice, TheFilePanelGoesThroughThePresenter) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("picture", 1);
    ASSERT_NE(f.page, nullptr);
    lv::ui::LVConvertView* view = f.page->convertView();
    view->actionList()->addStageOfKind(15);  // Watermark Image
    LVBitmapConverter& converter = view->converter();
    auto stage = converter.stageAtIndex(converter.numberOfStages() - 1);
    ASSERT_EQ(stage->stageID(), 15);
    auto* picker = view->actionList()->rows().back()->editor()->findChild<lv::ui::LVImagePicker*>();
    ASSERT_NE(picker, nullptr);

    const fs::path folder = lvtest::freshFolder("picture-logo");
    const fs::path logo = folder / "logo.jpg";
    lvtest::makePhoto(logo, 80, 40, 5);
    LVOpenPanelAnswer answer = chose(logo);
    answer.currentFolder = folder;
    presenter.panelAnswers.push_back(answer);
    picker->chooseFile();
    ASSERT_TRUE(lvtest::waitFor(
        [&] { return stage->valueForKey("imageURL").stringOr("") == logo.string(); }));
    ASSERT_EQ(presenter.panels.size(), 1u);
    EXPECT_TRUE(presenter.panels[0].chooseFiles);
    EXPECT_FALSE(presenter.panels[0].chooseFolders);
    EXPECT_EQ(lvp::UserDefaults::standard().string(LVDefaultsKey::kLastFolderWatermarkImage),
              folder.string());

    // A cancelled panel changes nothing; the next one starts in the remembered folder.
    picker->chooseFile();
    ASSERT_TRUE(lvtest::waitFor([&] { return presenter.panels.size() == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(presenter.panels[1].startFolder, folder);
    EXPECT_EQ(stage->valueForKey("imageURL").stringOr(""), logo.string());
    converter.removeStageAtIndex(converter.numberOfStages() - 1);
}

}  // namespace

namespace {

// When the rating invitation is due the report shows even with the message turned off, offers
// the project's page, and "OK" with the box ticked declines the invitation for good.
TEST(ConvertReportInvitation, OKWithTheBoxTickedDeclinesTheInvitation) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("invite", 1);
    ASSERT_NE(f.page, nullptr);
    LVStatisticsManager& statistics = LVStatisticsManager::sharedInstance();
    statistics.setAppRateIgnored(false);
    statistics.setAppRateClicked(false);
    // Enough use to make the invitation due: a thousand photos converted before.
    LVFileArray earlier;
    for (std::uint64_t i = 0; i < 1000; ++i)
        earlier.push_back(LVFile::fileWithID(100000 + i, "/nonexistent/earlier.jpg"));
    statistics.noteItemsWereConverted(earlier);
    ASSERT_TRUE(statistics.shouldAskToRateApp());
    lvp::UserDefaults::standard().set(LVDefaultsKey::kShowMessageAfterConverting,
                                      lvp::Value(false));
    const fs::path out = lvtest::freshFolder("invite-out");
    presenter.panelAnswers.push_back(chose(out));
    presenter.alertAnswers.push_back({0, true});

    f.page->convertAllItems();
    ASSERT_TRUE(lvtest::waitFor([&] { return statistics.appRateIgnored(); }, 60000));
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].messageText, "1 photo was converted.");
    EXPECT_EQ(presenter.alerts[0].buttons,
              (std::vector<std::string>{"OK", "Visit the Project’s Page", "Show in Folder"}));
    EXPECT_FALSE(statistics.appRateClicked());
    EXPECT_FALSE(statistics.shouldAskToRateApp());
}

}  // namespace

namespace {

std::string exifTag(const fs::path& file, const std::string& tag) {
    const std::string command = "exiftool -s -s -s -" + tag + " '" + file.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The metadata choice of the page reaches the written files: the location is left out, the
// camera kept.
TEST(ConvertMetadata, TheChosenGroupsAreLeftOutOfTheFiles) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("metadata", 1);
    ASSERT_NE(f.page, nullptr);
    const fs::path photo = fs::path(f.page->convertView()->items()[0]->filePath());
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Make=Tester -GPSLatitude=48.2 "
                           "-GPSLatitudeRef=N '" +
                           photo.string() + "'")
                              .c_str()),
              0);
    ASSERT_EQ(exifTag(photo, "Make"), "Tester");
    ASSERT_FALSE(exifTag(photo, "GPSLatitude").empty());
    lvp::UserDefaults::standard().set(LVDefaultsKey::kShowMessageAfterConverting,
                                      lvp::Value(false));
    LVBitmapConverter& converter = f.page->convertView()->converter();
    auto* popup = f.page->convertView()->metadataControls()->modePopup();
    const int row = popup->findData(int(lv::ui::LVMetadataControls::KeepWithExceptions));
    popup->setCurrentIndex(row);
    emit popup->activated(row);
    for (QCheckBox* box : f.page->convertView()->metadataControls()->groupBoxes())
        if (box->objectName() == "gps") box->click();
    ASSERT_TRUE(converter.metadataPolicy().removes(lvp::MetadataGroup::Location));

    const fs::path out = lvtest::freshFolder("metadata-out");
    presenter.panelAnswers.push_back(chose(out));
    LVStatisticsManager& statistics = LVStatisticsManager::sharedInstance();
    const std::uint64_t before = statistics.totalConvertedCount();
    f.page->convertAllItems();
    ASSERT_TRUE(
        lvtest::waitFor([&] { return statistics.totalConvertedCount() == before + 1; }, 60000));
    const fs::path written = out / photo.filename();
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(exifTag(written, "Make"), "Tester");
    EXPECT_EQ(exifTag(written, "GPSLatitude"), "");
    converter.setMetadataPolicy(lvp::MetadataPolicy::keepAll());
}

}  // namespace

namespace {

// Turned JPEGs written as JPEG are rearranged, not decoded, where their size allows it: the report
// counts them. "Show in Folder" goes to the desktop, and a failure there is reported on the
// window even after the page has gone (the completion action returns to the list).
TEST(ConvertLossless, TheReportCountsLosslessPhotosAndShowInFolderReportsFailures) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    // Whole 16-pixel blocks turn losslessly; the last photo's partial blocks need decoding.
    ConvertFlow f("lossless", {{64, 48}, {128, 64}, {60, 40}});
    ASSERT_NE(f.page, nullptr);
    LVBitmapConverter& converter = LVBitmapConverter::defaultConvertSettings();
    LVStageArray before;
    for (std::size_t i = 0; i < converter.numberOfStages(); ++i)
        before.push_back(converter.stageAtIndex(i));
    const std::int32_t format = converter.imageFormat();
    auto rotate = std::make_shared<LVConvertRotate>();
    rotate->setRotate(1);
    ASSERT_TRUE(converter.setStagesFromArray({rotate}));
    converter.setImageFormat(LVImageFormatJPEG);
    lvp::UserDefaults::standard().set(LVDefaultsKey::kCompletionAction,
                                      lvp::Value(std::int64_t(1)));

    const fs::path out = lvtest::freshFolder("lossless-out");
    presenter.panelAnswers.push_back(chose(out));
    presenter.alertAnswers.push_back({1, false});  // "Show in Folder"
    // No program to open the folder with: the hand-off fails.
    const QByteArray path = qgetenv("PATH");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("PATH", QByteArray::fromStdString(lvtest::freshFolder("lossless-no-programs")));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    f.page->convertAllItems();
    const bool reported = lvtest::waitFor([&] { return presenter.alerts.size() == 2; }, 60000);
    qputenv("PATH", path);
    if (!bus.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    converter.setStagesFromArray(before);
    converter.setImageFormat(format);

    ASSERT_TRUE(reported);
    EXPECT_EQ(presenter.alerts[0].messageText, "3 photos were converted (2 lossless).");
    EXPECT_EQ(presenter.alerts[0].buttons, (std::vector<std::string>{"OK", "Show in Folder"}));
    EXPECT_EQ(presenter.alerts[1].messageText,
              "The folder “" + out.string() + "” couldn't be opened.");
    EXPECT_EQ(namesIn(out),
              (std::vector<std::string>{"IMG_200.jpg", "IMG_201.jpg", "IMG_202.jpg"}));
    EXPECT_FALSE(f.convertOnTop());
}

}  // namespace

namespace {

// A stand-in for a desktop program on PATH that writes its arguments, one a line, to `log`.
struct FakeProgram {
    FakeProgram(const std::string& name, const fs::path& folder) : log(folder / (name + ".log")) {
        const fs::path program = folder / name;
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log.string() << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        path = qgetenv("PATH");
        bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("PATH", QByteArray::fromStdString(folder.string()) + ":" + path);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // no portal: the program itself
    }
    ~FakeProgram() {
        qputenv("PATH", path);
        if (!bus.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    }
    std::vector<std::string> arguments() const {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    fs::path log;
    QByteArray path, bus;
};

// "Send To…" converts into a folder of its own, names made unique, and attaches the files to a
// new e-mail: no report, no completion action, nothing left from an earlier sending.
TEST(ConvertSend, ConvertsIntoItsOwnFolderAndAttachesTheFiles) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("send", 2);
    ASSERT_NE(f.page, nullptr);
    // Two photos named alike: the rename pattern gives both "trip.jpg".
    LVBitmapConverter& converter = LVBitmapConverter::defaultConvertSettings();
    converter.setRenameSettings(
        lvp::Value(LVBatchRenamePatternText::parse("trip")->dictionaryRepresentation()));
    lvp::UserDefaults::standard().set(LVDefaultsKey::kCompletionAction,
                                      lvp::Value(std::int64_t(2)));
    const fs::path sending = LVConvertViewController::sendingFolder();
    fs::create_directories(sending);
    std::ofstream(sending / "old.jpg") << "from before";
    ASSERT_TRUE(lvtest::waitFor([&] {
        const auto& check = f.page->convertView()->outputNames()->check();
        return check && check->names == std::vector<std::string>{"trip.jpg", "trip.jpg"};
    }));

    FakeProgram mail("xdg-email", lvtest::freshFolder("send-programs"));
    QTest::mouseClick(f.page->convertView()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(lvtest::waitFor([&] { return mail.arguments().size() == 4; }, 60000));
    EXPECT_EQ(mail.arguments(),
              (std::vector<std::string>{"--attach", (sending / "trip.jpg").string(), "--attach",
                                        (sending / "trip 2.jpg").string()}));
    EXPECT_EQ(namesIn(sending), (std::vector<std::string>{"trip 2.jpg", "trip.jpg"}));
    EXPECT_TRUE(presenter.alerts.empty());
    EXPECT_TRUE(presenter.panels.empty());
    EXPECT_TRUE(f.convertOnTop());
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 2u);
    converter.setRenameSettings(lvp::Value());
}

// The report's invitation opens the project's page (the README installed with the program) in
// the help window and only then counts as followed; the next folder panel opens in the folder
// chosen, even when it was typed rather than browsed to.
TEST(ConvertReportInvitation, TheProjectsPageOpensAndTheNextPanelStartsInTheChosenFolder) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("visit", 1);
    ASSERT_NE(f.page, nullptr);
    LVStatisticsManager& statistics = LVStatisticsManager::sharedInstance();
    statistics.setAppRateIgnored(false);
    statistics.setAppRateClicked(false);
    LVFileArray earlier;
    for (std::uint64_t i = 0; i < 1000; ++i)
        earlier.push_back(LVFile::fileWithID(200000 + i, "/nonexistent/earlier.jpg"));
    statistics.noteItemsWereConverted(earlier);
    ASSERT_TRUE(statistics.shouldAskToRateApp());

    const fs::path out = lvtest::freshFolder("visit-out");
    LVOpenPanelAnswer typed = chose(out);
    typed.currentFolder = lvtest::freshFolder("visit-shown");  // where the panel was
    presenter.panelAnswers.push_back(typed);
    presenter.alertAnswers.push_back({1, false});  // "Visit the Project’s Page"
    f.page->convertAllItems();
    ASSERT_TRUE(lvtest::waitFor([&] { return statistics.appRateClicked(); }, 60000));
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].buttons[1], "Visit the Project’s Page");
    auto* help = f.window.findChild<LVHelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->currentPage(), LVProductManager::defaultManager().projectPage());
    EXPECT_TRUE(help->browser()->toPlainText().startsWith("Lumivorant"));
    // Staying is the default: the same photos may be converted again.
    EXPECT_TRUE(f.convertOnTop());
    help->close();

    presenter.panelAnswers.push_back({});  // cancelled
    f.page->convertAllItems();
    ASSERT_EQ(presenter.panels.size(), 2u);
    EXPECT_EQ(presenter.panels[1].startFolder, out);
}

}  // namespace

// A folder of good and bad files converted in the window under each failure policy: every
// photo not converted is named in the report with why, and only "Ask" asks.
struct AccountingCase {
    const char* name;
    std::int64_t policy;  // "FailurePolicy"
    std::size_t questions;
    std::vector<std::string> converted;
    std::vector<std::string> named;  // "empty.jpg: failed", … in the report
};

void PrintTo(const AccountingCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertAccounting : public ::testing::TestWithParam<AccountingCase> {};

TEST_P(ConvertAccounting, EveryPhotoNotConvertedIsNamedInTheReport) {
    const AccountingCase& c = GetParam();
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    d.set(LVDefaultsKey::kUseNotificationCenter, lvp::Value(false));
    d.set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(false));  // still shown: failures
    d.set(LVDefaultsKey::kCompletionAction, lvp::Value(std::int64_t(0)));
    d.set(LVDefaultsKey::kFailurePolicy, lvp::Value(c.policy));
    LVStatisticsManager::sharedInstance().setAppRateIgnored(true);
    LVBitmapConverter::defaultConvertSettings().setRenameSettings(lvp::Value());
    LVBitmapConverter::defaultConvertSettings().chooseImageFormat(LVImageFormatJPEG);

    const fs::path source = lvtest::freshFolder(std::string("accounting-") + c.name);
    lvtest::makePhoto(source / "IMG_good.jpg", 40, 30, 1);
    lvtest::makePhoto(source / "noext.jpg", 40, 30, 2);
    fs::rename(source / "noext.jpg", source / "noext");  // a JPEG without an extension
    std::ofstream(source / "empty.jpg");
    {
        std::ifstream in(source / "IMG_good.jpg", std::ios::binary);
        std::string head(300, '\0');
        in.read(head.data(), 300);
        std::ofstream(source / "truncated.jpg", std::ios::binary) << head;
    }
    fs::copy_file(source / "IMG_good.jpg", source / ".hidden.jpg");

    LVMainWindowController window;
    window.show();
    window.importFilesAndFolders({source});
    LVPhotoListViewController* list = window.photoListViewController();
    ASSERT_TRUE(lvtest::waitFor([&] {
        return list && LVFileContainer::sharedContainer().numberOfFiles() == 4 &&
               !list->isLoading();
    }));
    window.showConvertOptionsForItems(list->shownFiles());
    auto* page =
        qobject_cast<LVConvertViewController*>(window.navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->items().size(), 4u);

    const fs::path out = lvtest::freshFolder(std::string("accounting-out-") + c.name);
    presenter.panelAnswers.push_back(chose(out));
    for (std::size_t i = 0; i < c.questions; ++i) presenter.alertAnswers.push_back({0, false});
    presenter.alertAnswers.push_back({0, false});  // the report's OK
    page->convertAllItems();
    ASSERT_TRUE(lvtest::waitFor([&] { return presenter.alerts.size() == c.questions + 1; }, 60000));
    QTest::qWait(50);
    ASSERT_EQ(presenter.alerts.size(), c.questions + 1);
    for (std::size_t i = 0; i < c.questions; ++i)
        EXPECT_EQ(presenter.alerts[i].suppressionText, "Apply to All");  // the question
    const LVAlert& report = presenter.alerts.back();
    const std::string notConverted = std::to_string(c.named.size()) + " photos were not converted:";
    EXPECT_NE(report.informativeText.find(notConverted), std::string::npos)
        << report.informativeText;
    for (const std::string& line : c.named)
        EXPECT_NE(report.informativeText.find(line), std::string::npos)
            << line << " in " << report.informativeText;
    EXPECT_EQ(namesIn(out), c.converted);
    // The hidden file was never taken; the originals are as they were.
    EXPECT_EQ(namesIn(source).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, ConvertAccounting,
    ::testing::Values(
        // By default nothing is asked: the two files that cannot be read are named.
        AccountingCase{"skip",
                       1,
                       0,
                       {"IMG_good.jpg", "noext.jpg"},
                       {"empty.jpg: failed — ", "truncated.jpg: failed — "}},
        // Asked about each, skipped by hand: the same report.
        AccountingCase{"ask",
                       0,
                       2,
                       {"IMG_good.jpg", "noext.jpg"},
                       {"empty.jpg: failed — ", "truncated.jpg: failed — "}},
        // Stopped at the first that fails (the two that cannot be read come last in the
        // list): the photo after it is named as not done.
        AccountingCase{
            "stop",
            2,
            0,
            {"IMG_good.jpg", "noext.jpg"},
            {"empty.jpg: failed — ", "truncated.jpg: not done, the batch stopped first"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertFolderPanel, AFolderThatTakesNoFilesOrTheOriginalsOwnAreRefused) {
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    ConvertFlow f("refused", 2);
    ASSERT_NE(f.page, nullptr);
    lvp::UserDefaults::standard().set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(true));
    LVBitmapConverter::defaultConvertSettings().chooseImageFormat(LVImageFormatJPEG);
    const std::uint64_t before = LVStatisticsManager::sharedInstance().totalConvertedCount();

    // A folder where no file can be made (for root too): said when chosen, nothing starts.
    presenter.panelAnswers.push_back(chose("/proc"));
    f.page->convertAllItems();
    ASSERT_TRUE(lvtest::waitFor([&] { return presenter.alerts.size() == 1; }));
    EXPECT_EQ(presenter.alerts[0].messageText, "The folder “/proc” cannot be written to.");
    EXPECT_NE(presenter.alerts[0].informativeText.find("Choose another folder."),
              std::string::npos);

    // The photos' own folder under their own names: refused whole, nothing written over.
    std::string sums;
    for (const std::string& name : namesIn(f.source))
        sums += std::to_string(fs::file_size(f.source / name));
    const auto modified = fs::last_write_time(f.source / "IMG_200.jpg");
    presenter.panelAnswers.push_back(chose(f.source));
    presenter.alertAnswers.push_back({0, false});
    f.page->convertAllItems();
    ASSERT_TRUE(lvtest::waitFor([&] { return presenter.alerts.size() == 2; }, 60000));
    const LVAlert& report = presenter.alerts[1];
    EXPECT_EQ(report.messageText, "No photos were converted");
    EXPECT_NE(report.informativeText.find("IMG_200.jpg: failed — “IMG_200.jpg” is one of the "
                                          "originals of this batch."),
              std::string::npos)
        << report.informativeText;
    EXPECT_EQ(namesIn(f.source), (std::vector<std::string>{"IMG_200.jpg", "IMG_201.jpg"}));
    EXPECT_EQ(fs::last_write_time(f.source / "IMG_200.jpg"), modified);
    EXPECT_EQ(LVStatisticsManager::sharedInstance().totalConvertedCount(), before);
}
