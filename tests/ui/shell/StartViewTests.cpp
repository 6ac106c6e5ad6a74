/*
 * Tests the window's start view. It takes only dropped local URLs and turns them into the photo
 * list. A folder with nothing decodable keeps the view up with a message. An import whose photos
 * are all below the size setting returns to the view after an alert. Each test calls
 * resetSharedState() and script() first, so the shared list is empty, the touched defaults are
 * reset and alerts answer from a fresh script. drop() imitates a drag by sending a drag-enter
 * event and then a drop event straight to the widget, with no real drag session.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVStartViewController.hpp"

namespace fs = std::filesystem;

namespace {

// Drags `urls` over `target` and drops them there; returns whether the drop was taken.
bool drop(QWidget* target, const QList<QUrl>& urls) {
    // Both events hold a pointer to mime, so it must stay alive until the drop event has been
    // handled.
    QMimeData mime;
    mime.setUrls(urls);
    QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in Qt, a refused drag-enter ends the drag, so the drop event is never sent.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

TEST(StartView, DroppedFilesAndFoldersBecomeThePhotoList) {
    lvtest::resetSharedState();
    lvtest::script();
    fs::path folder = lvtest::freshFolder("drop");
    fs::create_directories(folder / "sub");
    lvtest::makePhoto(folder / "sub" / "one.jpg");
    lvtest::makePhoto(folder / "sub" / "two.jpg", 40, 30, 1);
    lvtest::makePhoto(folder / "three.jpg", 50, 20, 2);
    // A link to a photo: the drop resolves it, and the photo is listed under its real path.
    fs::create_symlink(folder / "three.jpg", folder / "link.jpg");

    LVMainWindowController window;
    window.show();
    LVStartViewController* start = window.startViewController();
    EXPECT_EQ(window.windowTitle(), "Welcome to Lumivorant");
    EXPECT_EQ(start->dropZoneText(), "drag and drop photos or folders with photos here");

    // Nothing local in the drop: refused.
    EXPECT_FALSE(drop(start, {QUrl("https://example.org/a.jpg")}));
    // Only sub and the link are dropped, not folder itself. The two photos in sub plus three.jpg,
    // reached through the link, make 3 files.
    EXPECT_TRUE(
        drop(start, {QUrl::fromLocalFile(QString::fromStdString((folder / "sub").string())),
                     QUrl::fromLocalFile(QString::fromStdString((folder / "link.jpg").string()))}));
    // The import runs from the event loop, so the count is waited for rather than checked at once.
    ASSERT_TRUE(
        lvtest::waitFor([] { return LVFileContainer::sharedContainer().numberOfFiles() == 3; }));
    EXPECT_TRUE(
        LVFileContainer::sharedContainer().containsFileWithPath((folder / "three.jpg").string()));
    LVPhotoListViewController* list = window.photoListViewController();
    // A drop that yields photos puts the photo list on top of the navigation.
    EXPECT_EQ(window.navigationController()->topViewController(), list);
    ASSERT_TRUE(lvtest::waitFor([&] { return !list->isLoading(); }));
    // The count text is checked only after loading ends, when all three photos are counted.
    EXPECT_EQ(list->photoCountText(), "3 photos");
}

TEST(StartView, AFolderWithoutPhotosSaysSoAndStays) {
    lvtest::resetSharedState();
    lvtest::script();
    fs::path folder = lvtest::freshFolder("nophotos");
    {
        // The folder holds only a text file, so it is found but nothing in it can be decoded.
        std::FILE* f = std::fopen((folder / "notes.txt").c_str(), "w");
        std::fputs("not a photo", f);
        std::fclose(f);
    }
    LVMainWindowController window;
    window.show();
    LVStartViewController* start = window.startViewController();
    ASSERT_TRUE(drop(start, {QUrl::fromLocalFile(QString::fromStdString(folder.string()))}));
    // The drop-zone text changes only after the import has finished, so it is waited for.
    ASSERT_TRUE(lvtest::waitFor([&] {
        return start->dropZoneText() == "no photos were found, try to add other photos or folders";
    }));
    // The start view stays on top and is no longer importing, ready to take another drop.
    EXPECT_EQ(window.navigationController()->topViewController(), start);
    EXPECT_FALSE(start->isImporting());
}

TEST(StartView, PhotosTooSmallForTheSettingsLeadBackWithAnAlert) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    presenter.alertAnswers.push_back({0, false});  // "OK"
    fs::path folder = lvtest::freshFolder("small");
    lvtest::makePhoto(folder / "tiny.jpg", 16, 16);
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    d.set("MinImageSize", 1.0);  // 1600 pixels a side
    LVMainWindowController window;
    window.show();
    window.importFilesAndFolders({folder});
    ASSERT_TRUE(lvtest::waitFor([&] { return !presenter.alerts.empty(); }));
    EXPECT_EQ(presenter.alerts.front().messageText, "No photos were added.");
    EXPECT_EQ(presenter.alerts.front().buttons,
              (std::vector<std::string>{"OK", "Show Preferences"}));
    // The scripted answer, button 0, reaches the completion from the event loop. Only after that
    // is the start view on top again, so this is waited for too.
    ASSERT_TRUE(lvtest::waitFor([&] {
        return window.navigationController()->topViewController() == window.startViewController();
    }));
    // MinImageSize is not among the keys that resetSharedState removes, so this test removes it
    // itself.
    d.remove("MinImageSize");
}

}  // namespace
