/*
 * Drives the copy commands from start to finish on real folders. A fixture imports generated JPEGs
 * into a main window and records the copy controller's final outcome. A scripted presenter answers
 * the folder panel and each alert from queues filled before the step that shows them. The tests
 * then check the destination's names and bytes, the alerts' texts and buttons, what the renamer
 * and the defaults remember, and what Undo removes. With askOnFailure a taken name is put to the
 * user as an alert; without it the last test expects the name to be skipped and reported after the
 * run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "operations/LVCopyJournal.hpp"
#include "operations/LVFileRenameItems.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchRenameFileItem.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVCopyController.hpp"
#include "ui/shell/LVCopyUndoController.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVRenameDialog.hpp"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened yields an empty range, so a missing copy makes the comparison fail
// instead of throwing.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sorted so that comparisons don't depend on the unspecified order of directory_iterator. Byte
// order puts "trip-02-IMG_101 2.jpg" before "trip-02-IMG_101.jpg", since a space sorts before '.'.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// One imported source folder of generated photos, plus the outcome of the copy run, which the
// tests poll to know the run has ended.
struct CopyFixture {
    LVMainWindowController window;
    LVPhotoListViewController* list = nullptr;
    fs::path source;
    std::optional<LVCopyOutcome> report;

    CopyFixture(const std::string& name, int count) {
        source = lvtest::freshFolder(name + "-in");
        // Names run IMG_100, IMG_101 and so on. Each photo is one pixel wider than the last, so no
        // two sources have the same bytes, and the contents checks can tell which source landed
        // where.
        for (int i = 0; i < count; ++i)
            lvtest::makePhoto(source / ("IMG_" + std::to_string(100 + i) + ".jpg"), 40 + i, 30, i);
        window.show();
        window.importFilesAndFolders({source});
        list = window.photoListViewController();
        // A fatal assertion can't return out of a constructor, so a failed import is only recorded
        // here. The wait ends only when the container holds all count files and the list has
        // stopped loading.
        EXPECT_TRUE(lvtest::waitFor([&] {
            return LVFileContainer::sharedContainer().numberOfFiles() == std::size_t(count) &&
                   !list->isLoading();
        }));
        // The lambda captures this, so the fixture must outlive the copy run; each test keeps it
        // alive to its end.
        window.copyController()->onFinished = [this](const LVCopyOutcome& r) { report = r; };
    }
};

// A confirmed panel answer that picks folder and also leaves it as the panel's current folder.
LVOpenPanelAnswer chose(const fs::path& folder) {
    LVOpenPanelAnswer a;
    a.confirmed = true;
    a.paths = {folder};
    a.currentFolder = folder;
    return a;
}

TEST(CopyFlow, ListedPhotosGiveTheRenamerWhatTheirFilesSay) {
    // The rename sheet reads the photo list's records; the command line reads the files. Both
    // must give a pattern the same values.
    lvtest::resetSharedState();
    lvtest::script();
    const fs::path photo = lvtest::freshFolder("rename-values") / "IMG_100.jpg";
    lvtest::makePhoto(photo, 40, 30);
    // Writes the metadata the pattern fields read. In exiftool the "#" suffix writes Orientation
    // as the raw number 6, not as a text description.
    ASSERT_EQ(std::system(("exiftool -q -m -overwrite_original '-DateTimeOriginal=2024:05:06 "
                           "07:08:09' -Make=Maker -Model='Model 7' -LensModel='Lens 50' "
                           "-Copyright='(c) Someone' -Artist=Owner -Keywords=one -Keywords=two "
                           "-Orientation#=6 '" +
                           photo.string() + "'")
                              .c_str()),
              0);
    LVMainWindowController window;
    window.importFilesAndFolders({photo});
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 1 &&
               !window.photoListViewController()->isLoading();
    }));
    // at(0) throws if the import produced no rename item, rather than reading past the end.
    const auto fromList =
        LVFileRenameItems::items(LVFileContainer::sharedContainer().allFiles()).at(0);
    const LVBatchRenameFileItem fromFile(photo);
    EXPECT_EQ(fromList->filePath(), fromFile.filePath());
    // Asserted first so that the equality below can't pass on two empty dates.
    ASSERT_TRUE(fromFile.browserItemDate());
    EXPECT_EQ(fromList->browserItemDate(), fromFile.browserItemDate());
    // Checked against the written value as well, so both readers can't agree on a wrong
    // orientation.
    EXPECT_EQ(fromList->browserItemImageOrientation(), 6u);
    EXPECT_EQ(fromList->browserItemImageOrientation(), fromFile.browserItemImageOrientation());
    EXPECT_EQ(fromList->browserItemImageWidth(), fromFile.browserItemImageWidth());
    EXPECT_EQ(fromList->browserItemImageHeight(), fromFile.browserItemImageHeight());
    EXPECT_EQ(fromList->browserItemImageResolution(), fromFile.browserItemImageResolution());
    EXPECT_EQ(fromList->browserItemImageColorModel(), fromFile.browserItemImageColorModel());
    EXPECT_EQ(fromList->filteredCameraMaker(), "Maker");
    EXPECT_EQ(fromList->filteredCameraModel(), "Model 7");
    EXPECT_EQ(fromList->filteredCameraLensModel(), fromFile.filteredCameraLensModel());
    EXPECT_EQ(fromList->filteredKeywords(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(fromList->filteredCopyright(), "(c) Someone");
    EXPECT_EQ(fromList->filteredOwner(), "Owner");
}

TEST(CopyFlow, CopyWithRenamingWritesThePreviewedNamesAndAsksAboutAnExistingOne) {
    lvtest::resetSharedState();
    lvtest::askOnFailure();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    CopyFixture f("rename", 3);
    fs::path out = lvtest::freshFolder("rename-out");
    // The conflict alert gets button 1, "Keep Both Files", with "Apply to All" left off.
    presenter.panelAnswers.push_back(chose(out));
    // The second photo's new name is taken: the user keeps both files.
    presenter.alertAnswers.push_back({1, false});

    f.list->selectFiles(f.list->shownFiles());
    LVCopyController* copy = f.window.copyController();
    copy->copySelectedItemsToFolderAndRename(f.list->selectedFiles());
    LVRenameDialog* dialog = copy->renameDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Rename Settings");

    // Duplicate names are flagged while typing…
    dialog->patternField()->setText("trip");
    // The preview lags behind setText, so the test polls until it matches the pattern. "trip"
    // gives every photo the same name, hence the warning.
    ASSERT_TRUE(lvtest::waitFor([&] { return dialog->isPreviewCurrent(); }));
    EXPECT_EQ(dialog->warningText(), "Not unique file names");
    // … and a pattern that is not one disables OK without losing the last good one.
    dialog->patternField()->setText("{nonsense");
    // An unparsable pattern marks the preview out of date right away, with no wait, which is what
    // disables OK.
    EXPECT_FALSE(dialog->isPreviewCurrent());
    dialog->patternField()->setText("trip-{counter:2}-{name}");
    ASSERT_TRUE(lvtest::waitFor([&] { return dialog->isPreviewCurrent(); }));
    EXPECT_EQ(dialog->warningText(), "");
    std::vector<std::string> previewed = dialog->previewNames();
    // {counter:2} pads to two digits and {name} keeps the original name with its extension. The
    // third photo gives 3 → "03" and IMG_102.jpg → "trip-03-IMG_102.jpg".
    ASSERT_EQ(previewed, (std::vector<std::string>{"trip-01-IMG_100.jpg", "trip-02-IMG_101.jpg",
                                                   "trip-03-IMG_102.jpg"}));
    { std::ofstream(out / previewed[1]) << "already here"; }

    dialog->accept();
    ASSERT_TRUE(lvtest::waitFor([&] { return f.report.has_value(); }));
    EXPECT_FALSE(f.report->cancelled);
    ASSERT_EQ(presenter.panels.size(), 1u);
    EXPECT_EQ(presenter.panels[0].message, "Choose a folder where the photos will be copied to.");
    EXPECT_EQ(presenter.panels[0].prompt, "Choose");
    ASSERT_EQ(presenter.alerts.size(), 1u);
    // The alert names the source's original name, not its new one, and only the last component of
    // the destination folder.
    EXPECT_EQ(presenter.alerts[0].messageText, "“IMG_101.jpg” couldn’t be copied to “rename-out”.");
    EXPECT_EQ(presenter.alerts[0].buttons,
              (std::vector<std::string>{"Skip", "Keep Both Files", "Replace", "Stop"}));
    EXPECT_EQ(presenter.alerts[0].suppressionText, "Apply to All");

    // Keep Both puts " 2" before the extension, so the taken "trip-02-IMG_101.jpg" yields
    // "trip-02-IMG_101 2.jpg" next to it.
    EXPECT_EQ(namesIn(out),
              (std::vector<std::string>{"trip-01-IMG_100.jpg", "trip-02-IMG_101 2.jpg",
                                        "trip-02-IMG_101.jpg", "trip-03-IMG_102.jpg"}));
    // The file that was already there keeps its bytes.
    EXPECT_EQ(contents(out / "trip-02-IMG_101.jpg"), "already here");
    EXPECT_EQ(contents(out / "trip-02-IMG_101 2.jpg"), contents(f.source / "IMG_101.jpg"));
    EXPECT_EQ(contents(out / "trip-03-IMG_102.jpg"), contents(f.source / "IMG_102.jpg"));
    // The pattern is remembered for the next copy, and so is the folder.
    EXPECT_EQ(LVBatchRenamePatternText::format(
                  LVBatchRenamer::defaultBatchRenamer().renameSettingsForCopying()),
              "trip-{counter:2}-{name}");
    EXPECT_EQ(lvp::UserDefaults::standard().string(LVDefaultsKey::kLastFolderExported),
              out.string());
}

TEST(CopyFlow, ReplaceForAllAnswersEveryLaterConflictOfTheRun) {
    lvtest::resetSharedState();
    lvtest::askOnFailure();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    CopyFixture f("replace", 3);
    fs::path out = lvtest::freshFolder("replace-out");
    // Only IMG_100 and IMG_102 conflict; IMG_101 copies without a question.
    for (const char* name : {"IMG_100.jpg", "IMG_102.jpg"}) std::ofstream(out / name) << "old";
    presenter.panelAnswers.push_back(chose(out));
    // A single answer must cover both conflicts: with the suppression box ticked, the second one
    // is replaced without a second alert.
    presenter.alertAnswers.push_back({2, true});  // "Replace", "Apply to All"

    f.list->selectFiles(f.list->shownFiles());
    f.window.copyController()->copySelectedItemsToFolder(f.list->selectedFiles());
    ASSERT_TRUE(lvtest::waitFor([&] { return f.report.has_value(); }));
    EXPECT_EQ(presenter.alerts.size(), 1u);
    for (const char* name : {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg"})
        EXPECT_EQ(contents(out / name), contents(f.source / name)) << name;
    // Replacing makes no extra names, so the folder holds just the three copies.
    EXPECT_EQ(namesIn(out).size(), 3u);
}

TEST(CopyFlow, StopEndsTheRunWithWhatWasCopied) {
    lvtest::resetSharedState();
    lvtest::askOnFailure();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    CopyFixture f("stop", 3);
    fs::path out = lvtest::freshFolder("stop-out");
    std::ofstream(out / "IMG_101.jpg") << "old";
    presenter.panelAnswers.push_back(chose(out));
    // Button 3 is "Stop". IMG_100 is copied, the run stops at IMG_101, and IMG_102 is never
    // reached; the outcome is marked cancelled.
    presenter.alertAnswers.push_back({3, false});  // "Stop"

    f.list->selectFiles(f.list->shownFiles());
    f.window.copyController()->copySelectedItemsToFolder(f.list->selectedFiles());
    ASSERT_TRUE(lvtest::waitFor([&] { return f.report.has_value(); }));
    EXPECT_TRUE(f.report->cancelled);
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"IMG_100.jpg", "IMG_101.jpg"}));
    EXPECT_EQ(contents(out / "IMG_101.jpg"), "old");
}

TEST(CopyFlow, AFolderThatCannotBeReachedIsSaidAndNothingIsCopied) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    CopyFixture f("nofolder", 1);
    // A path inside a fresh folder that was never created, so the destination can't be reached.
    presenter.panelAnswers.push_back(chose(lvtest::freshFolder("gone") / "missing"));
    presenter.alertAnswers.push_back({0, false});
    f.list->selectFiles(f.list->shownFiles());
    f.window.copyController()->copySelectedItemsToFolder(f.list->selectedFiles());
    ASSERT_TRUE(lvtest::waitFor([&] { return !presenter.alerts.empty(); }));
    EXPECT_EQ(presenter.alerts[0].messageText, "The selected folder couldn't be accessed.");
    // Gives any queued work a moment to post an outcome, so that the check below proves none came.
    QTest::qWait(50);
    EXPECT_FALSE(f.report.has_value());
    EXPECT_FALSE(f.window.copyController()->isRunning());
}

TEST(CopyFlow, EditUndoRemovesTheLastCopyButKeepsACopyChangedSince) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    CopyFixture f("undo", 3);
    fs::path out = lvtest::freshFolder("undo-out");
    { std::ofstream(out / "notes.txt") << "mine"; }
    presenter.panelAnswers.push_back(chose(out));
    f.list->selectFiles(f.list->shownFiles());
    f.window.copyController()->copySelectedItemsToFolder(f.list->selectedFiles());
    ASSERT_TRUE(lvtest::waitFor([&] { return f.report.has_value(); }));
    // The three copies plus notes.txt.
    ASSERT_EQ(namesIn(out).size(), 4u);

    LVCopyUndoController* undo = f.window.copyUndoController();
    ASSERT_TRUE(lvtest::waitFor([&] { return undo->canUndo(); }));
    EXPECT_EQ(undo->undoTitle(), "Undo Copy");
    { std::ofstream(out / "IMG_101.jpg", std::ios::app) << "edited"; }
    // Two answers: the confirmation alert first, then the summary after the removal.
    presenter.alertAnswers.push_back({0, false});  // "Undo Copy"
    presenter.alertAnswers.push_back({0, false});  // the report's OK
    bool finished = false;
    undo->undo([&] { finished = true; });
    ASSERT_TRUE(lvtest::waitFor([&] { return finished; }));

    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"IMG_101.jpg", "notes.txt"}));
    ASSERT_EQ(presenter.alerts.size(), 2u);
    EXPECT_EQ(presenter.alerts[0].messageText, "Remove the 3 files copied to “undo-out”?");
    EXPECT_EQ(presenter.alerts[1].messageText, "1 of the copied files was kept.");
    EXPECT_NE(presenter.alerts[1].informativeText.find("IMG_101.jpg"), std::string::npos);
    // That copy is marked undone: the next undo would take an older one, never this again.
    std::optional<LVCopyJournalOperation> next = LVCopyJournal::sharedJournal().lastOperation();
    // The next operation, if there is one, must be for another folder.
    EXPECT_TRUE(!next || next->folder != out);
}

}  // namespace

TEST(CopyFlow, ByDefaultATakenNameIsSkippedWithoutAskingAndNamedAtTheEnd) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    CopyFixture f("skip-report", 3);
    fs::path out = lvtest::freshFolder("skip-report-out");
    std::ofstream(out / "IMG_101.jpg") << "old";
    presenter.panelAnswers.push_back(chose(out));
    // Without askOnFailure no conflict alert appears, so the only answer queued is the OK of the
    // summary.
    presenter.alertAnswers.push_back({0, false});  // the report's OK

    f.list->selectFiles(f.list->shownFiles());
    f.window.copyController()->copySelectedItemsToFolder(f.list->selectedFiles());
    ASSERT_TRUE(lvtest::waitFor([&] { return f.report.has_value(); }));
    ASSERT_TRUE(lvtest::waitFor([&] { return presenter.alerts.size() == 1; }));
    const LVAlert& alert = presenter.alerts[0];
    EXPECT_EQ(alert.messageText, "2 photos were copied.");
    EXPECT_EQ(alert.informativeText,
              "1 photo was not copied:\nIMG_101.jpg: skipped — “IMG_101.jpg” already exists. A "
              "file named “IMG_101.jpg” is already in the folder “skip-report-out”.");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    // The skipped name keeps its old bytes, and no " 2" copy is made.
    EXPECT_EQ(contents(out / "IMG_101.jpg"), "old");
    EXPECT_EQ(namesIn(out).size(), 3u);
}
