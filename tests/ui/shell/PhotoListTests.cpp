/*
 * Tests of the photo list window: removing and clearing photos behind confirmation alerts, going
 * back to the start view once the list is empty, moving between the list and the convert page,
 * panel settings, how the group tree, grid, info panel and count text follow one another, sorting,
 * watched folders, and files the import could not read or did not add. Most tests begin with
 * lvtest::resetSharedState and lvtest::script. The ScriptedPresenter that script returns records
 * each alert or panel the code asks for and answers it from the answers queued beforehand. The
 * shared LVFileContainer is the single place where the tests read how many photos the list holds.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVGroup.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/panels/LVGroupTreePanel.hpp"
#include "ui/panels/LVInfoPanel.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVConvertViewController.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoCountText.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVPhotoSorting.hpp"
#include "ui/shell/LVStartViewController.hpp"

namespace fs = std::filesystem;

namespace {

using lvtest::ListFixture;

TEST(PhotoList, RemovingAsksFirstAsTheSettingSays) {
    // Each case sets the question's setting, removes the first of three photos, and then checks
    // the count, the alert's wording and the setting afterwards.
    struct Case {
        const char* name;
        bool ask;  // "ShowMessageBeforeRemovingPhotosFromList" before
        // Button index, then whether "Don't show again" is ticked: {1, true} clicks Cancel with
        // the box ticked, so all 3 photos stay while the setting still turns off.
        LVAlertAnswer answer;
        std::size_t left;  // photos left after removing one
        bool askAfter;     // the setting afterwards
    } cases[] = {
        {"remove", true, {0, false}, 2, true},
        {"cancel-dont-show", true, {1, true}, 3, false},
        {"remove-dont-show", true, {0, true}, 2, false},
        {"no-question", false, {}, 2, false},
    };
    // Every case starts from fresh shared state, so the previous case's setting and photos do not
    // leak into it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::resetSharedState();
        lvtest::ScriptedPresenter& presenter = lvtest::script();
        lvp::UserDefaults::standard().set(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList,
                                          c.ask);
        // An answer is queued only when the question is expected; in "no-question" nothing is
        // queued and no alert may be recorded.
        if (c.ask) presenter.alertAnswers.push_back(c.answer);
        // ListFixture with no count gives a list of three photos, which the "1 of 3 selected"
        // check below depends on.
        ListFixture f(std::string("remove-") + c.name);
        LVFileArray first = {f.list->shownFiles().front()};
        f.list->selectFiles(first);
        EXPECT_EQ(f.list->photoCountText(), "1 of 3 selected");
        f.list->removePhotosFromList();
        // Lets pending events run, so a removal that follows the alert's answer has finished
        // before the count is read.
        QTest::qWait(20);
        EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), c.left);
        EXPECT_EQ(presenter.alerts.size(), c.ask ? 1u : 0u);
        if (c.ask) {
            const LVAlert& a = presenter.alerts.front();
            EXPECT_EQ(a.messageText,
                      "Would you like to remove the selected photos from the Photo List?");
            EXPECT_EQ(a.informativeText,
                      "The photos will be removed from the Photo List, but "
                      "they will stay on your hard drive.");
            EXPECT_EQ(a.buttons, (std::vector<std::string>{"Remove", "Cancel"}));
            EXPECT_EQ(a.suppressionText, "Don't show again");
        }
        // With the suppression box ticked the setting turns off whether Remove or Cancel was
        // clicked; with it unticked the setting keeps its earlier value.
        EXPECT_EQ(lvp::UserDefaults::standard().boolValue(
                      LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList),
                  c.askAfter);
        // The files themselves stay.
        EXPECT_TRUE(fs::exists(first.front()->filePath()));
        // The selection stays near the removed photo.
        if (c.left == 2) {
            // After one of three photos is removed, one neighbouring photo is selected instead of
            // none.
            EXPECT_EQ(f.list->selectedFiles().size(), 1u);
        }
    }
}

// With the question turned off, removing every photo needs no queued answer.
TEST(PhotoList, RemovingEveryPhotoGoesBackToTheStartView) {
    lvtest::resetSharedState();
    lvtest::script();
    lvp::UserDefaults::standard().set(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList,
                                      false);
    ListFixture f("remove-all", 2);
    f.list->selectFiles(f.list->shownFiles());
    f.list->removePhotosFromList();
    // The switch back to the start view is polled, because it does not happen within the removal
    // call itself.
    ASSERT_TRUE(lvtest::waitFor([&] {
        return f.window.navigationController()->topViewController() ==
               f.window.startViewController();
    }));
    // The start view brings its own window title.
    EXPECT_EQ(f.window.windowTitle(), "Welcome to Lumivorant");
}

TEST(PhotoList, ClearingAsksAndEmptiesTheListOnlyWhenConfirmed) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    presenter.alertAnswers = {{1, false}, {0, false}};  // "Cancel", then "Clear"
    ListFixture f("clear");
    // The first answer is Cancel, so the list keeps all 3 photos and only one alert has been
    // shown.
    f.window.clearPhotosList();
    QTest::qWait(20);
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 3u);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].messageText, "Are you sure you want to clear the photo list?");
    EXPECT_EQ(presenter.alerts[0].informativeText,
              "Click Clear button if you want to clear the photo list and start from scratch.");
    EXPECT_EQ(presenter.alerts[0].buttons, (std::vector<std::string>{"Clear", "Cancel"}));

    // The second call receives the queued "Clear" answer, which empties the list and brings back
    // the start view.
    f.window.clearPhotosList();
    ASSERT_TRUE(lvtest::waitFor([&] {
        return f.window.navigationController()->topViewController() ==
               f.window.startViewController();
    }));
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 0u);
}

TEST(PhotoList, ImportingWhileTheConvertViewIsShownReturnsToTheList) {
    lvtest::resetSharedState();
    lvtest::script();
    ListFixture f("convert-then-import", 1);
    // Showing the convert options for the fixture's single photo puts the convert page on top,
    // with the count in the title.
    f.window.showConvertOptionsForItems(f.list->shownFiles());
    EXPECT_EQ(f.window.windowTitle(), "Convert (1 photo) — Lumivorant");
    fs::path more = lvtest::freshFolder("more");
    lvtest::makePhoto(more / "m.jpg");
    // Importing pops back to the list at once. The new photo is counted only later, which is why
    // the count is polled.
    f.window.importFilesAndFolders({more});
    EXPECT_EQ(f.window.navigationController()->topViewController(), f.list);
    ASSERT_TRUE(
        lvtest::waitFor([] { return LVFileContainer::sharedContainer().numberOfFiles() == 2; }));
}

TEST(PhotoList, TheConvertPageEditsTheChosenPhotosAndBackReturnsToTheList) {
    lvtest::resetSharedState();
    lvtest::script();
    ListFixture f("convert-page", 2);
    // Only the last shown photo is handed over, so the page has to keep exactly that one item.
    LVFileArray chosen = {f.list->shownFiles().back()};
    f.window.showConvertOptionsForItems(chosen);
    auto* page = qobject_cast<LVConvertViewController*>(
        f.window.navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->convertView()->items(), chosen);
    EXPECT_EQ(f.window.windowTitle(), "Convert (1 photo) — Lumivorant");
    QTest::mouseClick(page->convertView()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(lvtest::waitFor(
        [&] { return f.window.navigationController()->topViewController() == f.list; }));
    // Back on the list, the title goes back to the fixture's name followed by the program's name.
    EXPECT_EQ(f.window.windowTitle(), "convert-page — Lumivorant");
}

TEST(PhotoList, PanelsFollowTheirSettings) {
    lvtest::resetSharedState();
    lvtest::script();
    ListFixture f("panels", 1);
    // The info panel waits to be asked for, so that the grid has the room.
    EXPECT_FALSE(f.list->isInfoPanelVisible());
    // isVisibleTo(f.list) checks the panel against its list, so the result does not depend on
    // whether the window itself is shown.
    EXPECT_FALSE(f.list->infoPanel()->isVisibleTo(f.list));
    f.list->toggleImageInfo();
    // Toggling the panel stores its visibility at once.
    EXPECT_TRUE(lvp::UserDefaults::standard().boolValue(LVDefaultsKey::kInfoPanelIsVisible));
    EXPECT_TRUE(f.list->infoPanel()->isVisibleTo(f.list));
    f.list->toggleGroupsPanel();
    // The groups panel starts out visible here, so one toggle stores false.
    EXPECT_FALSE(lvp::UserDefaults::standard().boolValue(LVDefaultsKey::kTreePanelIsVisible));
    f.list->toggleImageInfo();
    EXPECT_FALSE(f.list->isInfoPanelVisible());
}

TEST(PhotoList, GridShowsTheTreeSelectionAndTheInfoPanelFollowsTheGrid) {
    lvtest::resetSharedState();
    lvtest::script();
    LVMainWindowController window;
    // The window is shown so that the grid lays out real cells.
    window.show();
    fs::path folder = lvtest::freshFolder("grid");
    lvtest::makePhoto(folder / "a.jpg", 40, 30, 1);
    lvtest::makePhoto(folder / "b.jpg", 41, 30, 2);
    lvtest::makePhoto(folder / "c.png", 42, 30, 3);
    window.importFilesAndFolders({folder});
    LVPhotoListViewController* list = window.photoListViewController();
    // Both conditions are needed: the count reaches 3 before loading ends, and the grid and tree
    // are filled only once loading is done.
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 3 && !list->isLoading();
    }));
    LVBrowserView* grid = list->browserView();
    LVGroupTreePanel* tree = list->groupTreePanel();
    EXPECT_EQ(grid->numberOfItems(), 3u);
    EXPECT_EQ(list->shownFiles().size(), 3u);

    // The tree's group holding only the PNG: the grid shows just it.
    std::size_t pngRow = lv::kIndexNotFound;
    // Row 0 is the row for every photo (selecting it below shows all three again), so the search
    // starts at row 1 and keeps the group whose only item is c.png.
    for (std::size_t row = 1; row < tree->numberOfRows(); ++row) {
        LVGroupRef g = tree->groupAtRow(row);
        if (g->numberOfItems() == 1 && g->itemAtIndex(0)->fileName() == "c.png") pngRow = row;
    }
    ASSERT_NE(pngRow, lv::kIndexNotFound);
    tree->selectRows(lv::IndexSet(pngRow));
    ASSERT_EQ(grid->numberOfItems(), 1u);
    ASSERT_EQ(list->shownFiles().size(), 1u);
    LVFileRef png = list->shownFiles().front();
    EXPECT_EQ(png->fileName(), "c.png");
    EXPECT_EQ(list->photoCountText(), "1 photo");

    // Selecting in the grid drives the info panel and the count.
    grid->selectIndex(0, false, false);
    EXPECT_EQ(list->selectedFiles(), LVFileArray{png});
    EXPECT_EQ(list->infoPanel()->previewItem(), png);
    EXPECT_EQ(list->photoCountText(), "1 of 1 selected");

    // Back to every photo: the selected photo stays selected; sorting keeps it too.
    tree->selectRows(lv::IndexSet(0));
    EXPECT_EQ(grid->numberOfItems(), 3u);
    EXPECT_EQ(list->selectedFiles(), LVFileArray{png});
    // Title order is a, b, c; the descending choice that follows reverses it, which puts the
    // selected PNG at index 0.
    list->sortBy(kLVSortByTitle);
    list->sortBy(kLVSortDescending);
    std::string order;
    for (const LVFileRef& f : list->shownFiles()) order += f->fileName() + " ";
    EXPECT_EQ(order, "c.png b.jpg a.jpg ");
    EXPECT_EQ(list->selectedFiles(), LVFileArray{png});
    EXPECT_EQ(grid->selectionIndexes(), lv::IndexSet(0));
    EXPECT_EQ(list->infoPanel()->previewItem(), png);

    // Nothing selected: the info panel shows nothing.
    list->selectFiles({});
    EXPECT_EQ(list->infoPanel()->previewItem(), nullptr);
    EXPECT_EQ(list->photoCountText(), "3 photos");
}

TEST(PhotoSorting, LargestFilesFirstWithEqualSizesInReverseCreationOrder) {
    fs::path folder = lvtest::freshFolder("sizes");
    LVFileArray files;
    // Sizes a 10, b 30, c 10, d 20 bytes, with IDs 1 to 4 given in this order. Descending by size
    // gives b, d, and then the tie at 10 bytes in reverse ID order (c before a), so the result is
    // "bdca".
    const std::pair<const char*, std::size_t> sizes[] = {
        {"a", 10}, {"b", 30}, {"c", 10}, {"d", 20}};
    std::uint64_t id = 1;
    for (const auto& [name, bytes] : sizes) {
        fs::path path = folder / name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(std::string(bytes, 'x').data(), 1, bytes, f);
        std::fclose(f);
        LVFileRef record = LVFile::fileWithID(id++, path.string());
        ASSERT_TRUE(record->reloadFileInfo());
        files.push_back(record);
    }
    lvtest::app();
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    // The direction is chosen before the kind. Each call stores its choice in d, and sorted reads
    // both from there.
    LVPhotoSorting::choose(d, kLVSortDescending);
    LVPhotoSorting::choose(d, kLVSortByFileSize);
    files = LVPhotoSorting::sorted(files, d);
    std::string order;
    for (const LVFileRef& f : files) order += f->fileName();
    EXPECT_EQ(order, "bdca");
    // Creation order ignores the direction.
    LVPhotoSorting::choose(d, kLVSortByID);
    order.clear();
    for (const LVFileRef& f : LVPhotoSorting::sorted(files, d)) order += f->fileName();
    EXPECT_EQ(order, "abcd");
    // Both keys are removed so that later tests start from the default sort.
    d.remove(LVDefaultsKey::kSortKind);
    d.remove(LVDefaultsKey::kSortDirection);
}

TEST(PhotoCountText, Wording) {
    // The first argument is the total and the second the number selected; with none selected the
    // wording is the total alone.
    EXPECT_EQ(LVPhotoCountText::text(0, 0), "No photos");
    EXPECT_EQ(LVPhotoCountText::text(1, 0), "1 photo");
    EXPECT_EQ(LVPhotoCountText::text(12, 0), "12 photos");
    EXPECT_EQ(LVPhotoCountText::text(12, 3), "3 of 12 selected");
}

// The window follows the folders it imported: new, changed and removed photos show without a new
// import; a photo the user took out of the list stays out.
TEST(PhotoList, WatchedFoldersFollowNewChangedAndRemovedPhotos) {
    lvtest::resetSharedState();
    lvtest::script();
    // The question is turned off so that the removal further down goes ahead without a queued
    // answer.
    lvp::UserDefaults::standard().set(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList,
                                      false);
    // The fixture's three photos are p0.jpg to p2.jpg inside f.folder, which the list watches once
    // the import is done.
    ListFixture f("watched", 3);
    const fs::path& folder = f.folder;
    LVFileContainer& list = LVFileContainer::sharedContainer();
    auto has = [&](const fs::path& p) { return list.containsFileWithPath(p.string()); };
    ASSERT_TRUE(f.list->isWatchingFolder(folder.string()));

    lvtest::makePhoto(folder / "new.jpg", 30, 20, 7);
    // Watching is asynchronous, so each change is polled for up to 10 seconds.
    EXPECT_TRUE(lvtest::waitFor([&] { return has(folder / "new.jpg"); }, 10000));
    fs::remove(folder / "p0.jpg");
    EXPECT_TRUE(lvtest::waitFor([&] { return !has(folder / "p0.jpg"); }, 10000));
    // exiftool rewrites the rating inside the file. The command must exist and exit with 0,
    // otherwise the wait below means nothing.
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Rating=4 '" +
                           (folder / "p1.jpg").string() + "'")
                              .c_str()),
              0);
    EXPECT_TRUE(lvtest::waitFor(
        [&] {
            // The record may be reloaded, so it is looked up again on each poll rather than held
            // from before.
            const LVFileRef p1 = list.fileWithPath((folder / "p1.jpg").string());
            return p1 && p1->fileInfo().values()->rating == 4;
        },
        10000));
    // A subfolder created after the import is picked up, and it is then watched too.
    fs::create_directories(folder / "later");
    lvtest::makePhoto(folder / "later/deep.jpg", 30, 20, 8);
    EXPECT_TRUE(lvtest::waitFor([&] { return has(folder / "later/deep.jpg"); }, 10000));
    EXPECT_TRUE(f.list->isWatchingFolder((folder / "later").string()));

    // Taken out by the user: a later change in the folder does not bring it back.
    f.list->selectFiles({list.fileWithPath((folder / "p2.jpg").string())});
    f.list->removePhotosFromList();
    ASSERT_FALSE(has(folder / "p2.jpg"));
    // A new file makes the folder change again, and the removed p2.jpg has to stay out when the
    // folder is scanned.
    lvtest::makePhoto(folder / "another.jpg", 30, 20, 9);
    EXPECT_TRUE(lvtest::waitFor([&] { return has(folder / "another.jpg"); }, 10000));
    EXPECT_FALSE(has(folder / "p2.jpg"));
    // Waits until the list is idle, so that no scan is still running when the fixture is torn
    // down.
    EXPECT_TRUE(lvtest::waitFor([&] { return !f.list->isLoading(); }, 10000));
    lvp::UserDefaults::standard().remove(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList);
}

// Files that look like photos but cannot be read are cells of their own, marked, with the reason
// in the info panel.
TEST(PhotoList, FilesThatCannotBeReadAreShownMarkedWithTheirReason) {
    lvtest::resetSharedState();
    lvtest::script();
    fs::path folder = lvtest::freshFolder("unreadable");
    lvtest::makePhoto(folder / "a.jpg", 40, 30, 1);
    // A zero-byte JPEG and a PSD holding only text: both look like photos by name, and neither can
    // be read.
    std::ofstream(folder / "empty.jpg");
    std::ofstream(folder / "layers.psd") << "8BPS and layers";
    LVMainWindowController window;
    window.show();
    window.importFilesAndFolders({folder});
    LVPhotoListViewController* list = window.photoListViewController();
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 3 && !list->isLoading();
    }));
    LVBrowserView* grid = list->browserView();
    // A fixed size lays out all three cells inside the viewport, so the screenshot covers each of
    // them.
    grid->resize(900, 600);
    // The mark's red, counted inside one cell.
    auto markPixels = [&](std::size_t index) {
        const QImage shot = grid->viewport()->grab().toImage();
        // The cell frame is clipped to the screenshot so the pixel loop never reads outside the
        // image.
        const QRect cell = grid->cellFrameAtIndex(index).intersected(shot.rect());
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (shot.pixelColor(x, y) == QColor(0xc0, 0x1c, 0x28)) ++n;
        return n;
    };
    for (std::size_t i = 0; i < grid->numberOfItems(); ++i) {
        const LVFileRef file = grid->itemAtIndex(i)->representedObject();
        SCOPED_TRACE(file->fileName());
        if (file->fileName() == "a.jpg") {
            EXPECT_EQ(markPixels(i), 0);
            continue;
        }
        // Each unreadable file's cell must show more than 20 pixels of the mark, while a.jpg's
        // cell must show none.
        EXPECT_GT(markPixels(i), 20);
        grid->selectIndex(i, false, false);
        // The panel fills in once the preview (here: its failure) is back.
        LVInfoPanel* panel = list->infoPanel();
        // The panel is ready when it shows this file, no load is pending, and it has at least one
        // row.
        ASSERT_TRUE(lvtest::waitFor([&] {
            return panel->previewItem() == file && !panel->loadingUUID() &&
                   panel->previewInfo().count() > 0;
        }));
        const LVInfoRows& rows = list->infoPanel()->previewInfo();
        EXPECT_EQ(*rows.keyAtIndex(0), "Cannot be read");
        // The panel's first row carries the file's own read problem as its value.
        EXPECT_EQ(*rows.objectAtIndex(0), file->readProblem().value_or("?"));
    }
}

}  // namespace

TEST(PhotoList, FilesTheImportDidNotAddAreCountedAndNamed) {
    lvtest::resetSharedState();
    lvtest::script();
    const fs::path folder = lvtest::freshFolder("not-added");
    lvtest::makePhoto(folder / "IMG_1.jpg");
    // A hidden photo, a text file and the photo's XMP sidecar: only IMG_1.jpg is added, and only
    // the first two are reported.
    lvtest::makePhoto(folder / ".hidden.jpg");
    std::ofstream(folder / "notes.txt") << "notes";
    std::ofstream(folder / "IMG_1.xmp") << "<x/>";  // the photo's sidecar: not named
    LVMainWindowController window;
    window.show();
    window.importFilesAndFolders({folder});
    LVPhotoListViewController* list = nullptr;
    ASSERT_TRUE(lvtest::waitFor([&] {
        // The list controller may not exist until the import has shown it, so it is fetched again
        // on each poll.
        list = window.photoListViewController();
        return list && LVFileContainer::sharedContainer().numberOfFiles() == 1 &&
               !list->isLoading() && list->notAddedLabel()->isVisible();
    }));
    // Two files are counted: the sidecar goes with its photo and is neither counted nor named.
    EXPECT_EQ(list->notAddedLabel()->text(), "· 2 files not added");
    EXPECT_EQ(list->notAddedLabel()->toolTip(),
              ".hidden.jpg: hidden, skipped\nnotes.txt: not a photo, skipped");
}
