// The photo list's context menus — on cells, on the group tree, on the background, by right
// click and by the Menu key — and what their items do on real files: copying paths, removing,
// moving to the trash and back with Undo, photos dragged onto the desktop's trash.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeWidget>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "platform/foundation/Trash.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/panels/LVGroupTreePanel.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVConvertViewController.hpp"
#include "ui/shell/LVFullSizeViewer.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVTrashController.hpp"

namespace fs = std::filesystem;

namespace {

using Titles = std::vector<std::string>;

// The menu that popped up (and closes it).
QMenu* poppedUpMenu() {
    QMenu* menu = nullptr;
    lvtest::waitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    });
    return menu;
}

Titles titlesOf(const QMenu* menu) {
    Titles titles;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) titles.push_back(a->text().toStdString());
    return titles;
}

QAction* actionNamed(const QMenu* menu, const std::string& title) {
    for (QAction* a : menu->actions())
        if (a->text().toStdString() == title) return a;
    return nullptr;
}

// Triggers `title` of `menu` (the menu that popped up without one), as a click does.
void choose(const std::string& title, QMenu* menu = nullptr) {
    if (!menu) menu = poppedUpMenu();
    ASSERT_NE(menu, nullptr);
    QAction* action = actionNamed(menu, title);
    ASSERT_NE(action, nullptr) << title;
    ASSERT_TRUE(action->isEnabled()) << title;
    menu->close();
    action->trigger();
}

const Titles kPhotoMenu = {"Open in Viewer",       "Open With", "Show in Folder", "Copy to…",
                           "Copy with New Names…", "Convert…",  "Copy Path",      "Move to Trash",
                           "Remove from List"};

TEST(ContextMenus, ACellsMenuActsOnTheSelection) {
    lvtest::resetSharedState();
    lvtest::script();
    lvp::UserDefaults::standard().set(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList,
                                      false);
    lvtest::ListFixture f("menu-cells", 3);
    LVBrowserView* grid = f.list->browserView();
    const LVFileArray shown = f.list->shownFiles();

    // A right click selects the cell and opens its menu.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier,
                      grid->cellFrameAtIndex(1).center());
    QMenu* menu = poppedUpMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titlesOf(menu), kPhotoMenu);
    EXPECT_EQ(f.list->selectedFiles(), LVFileArray{shown[1]});
    choose("Copy Path", menu);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), shown[1]->filePath());

    // The Menu key opens it for the selection.
    f.list->selectFiles({shown[0], shown[2]});
    grid->setFocus();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(grid->viewport(), &menuKey);
    choose("Copy Path");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              shown[0]->filePath() + "\n" + shown[2]->filePath());

    // Convert… and Open in Viewer take the selection to their pages.
    QApplication::sendEvent(grid->viewport(), &menuKey);
    choose("Convert…");
    auto* convert = qobject_cast<LVConvertViewController*>(
        f.window.navigationController()->topViewController());
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->navigationTitle(), "Convert (2 photos)");
    f.window.navigationController()->popToViewController(f.list);
    QApplication::sendEvent(grid->viewport(), &menuKey);
    choose("Open in Viewer");
    ASSERT_EQ(f.window.navigationController()->topViewController(), f.window.fullSizeViewer());
    EXPECT_EQ(f.window.fullSizeViewer()->numberOfFiles(), 2u);
    f.window.closeViewer();

    // Remove from List leaves the files on disk.
    QApplication::sendEvent(grid->viewport(), &menuKey);
    choose("Remove from List");
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 1u);
    EXPECT_TRUE(fs::exists(shown[0]->filePath()));
}

TEST(ContextMenus, MoveToTrashIsUndoneAndRedoneFromTheEditMenu) {
    lvtest::resetSharedState();
    lvtest::script();
    lvtest::ListFixture f("menu-trash", 3);
    const LVFileArray shown = f.list->shownFiles();
    const std::string path = shown[1]->filePath();
    f.list->selectFiles({shown[1]});
    QTest::mouseClick(f.list->browserView()->viewport(), Qt::RightButton, Qt::NoModifier,
                      f.list->browserView()->cellFrameAtIndex(1).center());
    choose("Move to Trash");
    EXPECT_FALSE(fs::exists(path));
    const auto trashed = lvp::findInTrash(path);
    ASSERT_TRUE(trashed);
    EXPECT_EQ(trashed->trashed.parent_path(), lvp::homeTrashFolder() / "files");
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 2u);

    // Edit ▸ Undo puts it back, in its folder and in the list (the same record).
    QAction* undo = f.window.undoAction();
    EXPECT_EQ(undo->text(), "Undo Move to Trash");
    undo->trigger();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(lvp::findInTrash(path));
    ASSERT_TRUE(
        lvtest::waitFor([] { return LVFileContainer::sharedContainer().numberOfFiles() == 3; }));
    EXPECT_EQ(LVFileContainer::sharedContainer().fileWithPath(path), shown[1]);
    // Redo trashes it again.
    EXPECT_EQ(f.window.redoAction()->text(), "Redo Move to Trash");
    f.window.redoAction()->trigger();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 2u);
    undo->trigger();
    EXPECT_TRUE(fs::exists(path));

    // A photo that cannot go (its folder is read-only to us) stays, and the alert names it.
    if (::geteuid() != 0) {
        lvtest::ScriptedPresenter& presenter = lvtest::script();
        fs::permissions(f.folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(f.window.trashController()->moveToTrash({shown[0]}), 0u);
        fs::permissions(f.folder, fs::perms::owner_all);
        ASSERT_EQ(presenter.alerts.size(), 1u);
        EXPECT_EQ(presenter.alerts[0].messageText, "1 photo couldn’t be moved to the trash.");
        EXPECT_NE(presenter.alerts[0].informativeText.find("p0.jpg"), std::string::npos);
        EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 3u);
    }
}

TEST(ContextMenus, PhotosDraggedOntoTheDesktopsTrashCanBeUndone) {
    lvtest::resetSharedState();
    lvtest::script();
    lvtest::ListFixture f("menu-drag-trash", 3);
    const LVFileArray shown = f.list->shownFiles();
    f.list->selectFiles({shown[0], shown[1]});
    const std::vector<LVBrowserItemRef> dragged = f.list->browserView()->selectedItems();
    // The desktop's trash takes the files itself; one of them went to another folder instead.
    ASSERT_TRUE(lvp::moveToTrash(shown[0]->filePath()));
    const fs::path elsewhere = lvtest::freshFolder("menu-drag-elsewhere") / "p1.jpg";
    fs::rename(shown[1]->filePath(), elsewhere);
    emit f.list->browserView()->itemsMovedAway(dragged);
    EXPECT_EQ(LVFileContainer::sharedContainer().allFiles(), LVFileArray{shown[2]});
    ASSERT_TRUE(f.window.trashController()->canUndo());
    f.window.undoAction()->trigger();
    EXPECT_TRUE(fs::exists(shown[0]->filePath()));
    ASSERT_TRUE(
        lvtest::waitFor([] { return LVFileContainer::sharedContainer().numberOfFiles() == 2; }));
    EXPECT_NE(LVFileContainer::sharedContainer().fileWithPath(shown[0]->filePath()), nullptr);
}

TEST(ContextMenus, TheTreesMenuActsOnTheGroupsPhotosAndTheBackgroundsAddsPhotos) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    const fs::path folder = lvtest::freshFolder("menu-tree");
    lvtest::makePhoto(folder / "a.jpg", 40, 30, 1);
    ASSERT_EQ(
        std::system(("convert -size 20x20 xc:blue '" + (folder / "b.png").string() + "'").c_str()),
        0);
    LVMainWindowController window;
    window.show();
    window.importFilesAndFolders({folder});
    LVPhotoListViewController* list = window.photoListViewController();
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 2 && !list->isLoading();
    }));
    // The row of the group holding only the PNG.
    LVGroupTreePanel* tree = list->groupTreePanel();
    QTreeWidgetItem* pngRow = nullptr;
    for (QTreeWidgetItemIterator it(tree->outline()); *it; ++it)
        if ((*it)->text(0).contains("PNG")) pngRow = *it;
    ASSERT_NE(pngRow, nullptr);
    QTreeWidget* outline = tree->outline();
    const QPoint at = outline->visualItemRect(pngRow).center();
    // What a right click (or the Menu key) on the row asks for.
    emit outline->customContextMenuRequested(at);
    QMenu* menu = poppedUpMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titlesOf(menu), kPhotoMenu);
    choose("Copy Path", menu);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), (folder / "b.png").string());

    // The background: Add Photos… asks for files.
    LVBrowserView* grid = list->browserView();
    list->selectFiles({});
    const QPoint empty(grid->viewport()->width() - 5, grid->viewport()->height() - 5);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, empty);
    QMenu* background = poppedUpMenu();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(titlesOf(background), (Titles{"Add Photos…", "Select All"}));
    choose("Add Photos…", background);
    EXPECT_EQ(presenter.panels.size(), 1u);
}

}  // namespace
