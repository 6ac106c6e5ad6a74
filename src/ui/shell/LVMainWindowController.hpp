// LVMainWindowController: the one main window — a navigation stack of the start view, the photo
// list, the viewer and the convert view — with the menus, the context menus of the photo list and
// the commands that move between them.
//
// The commands on photos take the photos they act on: the menu bar's the grid's selection, a
// cell's context menu the selection, a group's context menu the group's shown photos.
// Window title: the page's subject ("Holiday", "IMG_1.jpg (2 of 9)", "Convert (3 photos)") and the
// program's name once.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <vector>

#include "library/LVFile.hpp"

class LVNavigationController;
class LVStartViewController;
class LVPhotoListViewController;
class LVViewController;
class LVCopyController;
class LVCopyUndoController;
class LVDesktopLauncher;
class LVFullSizeViewer;
class LVHelpMenu;
class LVTrashController;
namespace lvp {
class UndoManager;
}

class LVMainWindowController : public QMainWindow {
    Q_OBJECT
  public:
    explicit LVMainWindowController(QWidget* parent = nullptr);
    ~LVMainWindowController() override;

    // Quitting asks this first (the quit handshake); without it closing the window just closes.
    std::function<void()> onCloseRequested;
    std::function<void()> onShowPreferences;
    // The group tree's "Manage Presets…".
    std::function<void()> onShowGroupingPresets;

    LVNavigationController* navigationController() const { return navigation_; }
    LVStartViewController* startViewController() const { return start_; }
    // Created on first need and kept.
    LVPhotoListViewController* photoListViewController();
    LVCopyController* copyController() const { return copy_; }
    LVCopyUndoController* copyUndoController() const { return copyUndo_; }
    LVTrashController* trashController() const { return trash_; }
    LVDesktopLauncher* desktopLauncher() const { return launcher_; }

    // ---- Commands on photos ----
    // Handed to the desktop: their default applications, the file manager, a new e-mail.
    void openFiles(const LVFileArray& files);
    void revealFiles(const LVFileArray& files);
    void sendFilesByEmail(const LVFileArray& files);
    // Their paths, one a line, on the clipboard.
    void copyPaths(const LVFileArray& files);
    // The viewer over `files`, starting at `start`; with `followedByGrid` the grid's selection
    // follows the photo shown.
    void viewFiles(const LVFileArray& files, std::size_t start, bool followedByGrid = false);
    // The same for the grid's selection (the menu bar's commands).
    void openSelectedFiles();
    void revealSelectedFiles();
    void sendSelectedFilesByEmail();
    // Open in Viewer: several selected photos are looked at in turn; one selected photo starts
    // a walk through every shown photo, the grid's selection following it.
    void viewSelectionFullSize();
    // The viewer page, made on first use and kept.
    LVFullSizeViewer* fullSizeViewer();
    void closeViewer();

    // ---- Context menus (the caller owns the menu; they are built each time) ----
    QMenu* photoContextMenu(const LVFileArray& files);
    QMenu* groupContextMenu(const LVFileArray& files);
    QMenu* backgroundContextMenu();

    // The menu items, by their role (for tests and the menu validation).
    QAction* openAction() const { return open_; }
    QMenu* openWithMenu() const { return openWith_; }
    // Fills an Open With menu for `files` (done each time it opens).
    void buildOpenWithMenu(QMenu* menu, const LVFileArray& files);
    QAction* revealAction() const { return reveal_; }
    QAction* emailAction() const { return email_; }
    QAction* fullSizeAction() const { return fullSize_; }
    QAction* trashAction() const { return trashSelected_; }
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    QAction* pathBarAction() const { return pathBar_; }
    QAction* keepFolderStructureAction() const { return keepStructure_; }
    LVHelpMenu* helpMenu() const { return helpMenu_; }

    // The convert view is popped first; then the photo list imports if on top, else the start view.
    void importFilesAndFolders(const std::vector<std::filesystem::path>& paths);
    void showPhotoListUpdatingFiles(const LVFileArray& files);
    void showConvertOptionsForItems(const LVFileArray& items);
    void clearPhotosList();
    void performClearPhotoList();
    void prepareToTerminate();
    void showHidePathBar();

    // Closes without asking again: the end of an agreed quit.
    void closeForQuit() {
        closing_ = true;
        close();
    }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildSortMenu(QMenu* view);
    void validateMenus();
    void updateWindowTitle();
    void undo();
    void redo();
    // Which photos a command of the menu bar acts on.
    LVFileArray selectedFiles();
    // The entries every photo menu shares.
    void addPhotoCommands(QMenu* menu, const LVFileArray& files, bool viewer);
    void popUp(QMenu* menu, const QPoint& globalPosition);
    // The undo manager of the convert page on top, if it is.
    lvp::UndoManager* convertUndoManager() const;
    void popToPhotoList();
    void popToStart();
    bool convertOnTop() const;
    bool viewerOnTop() const;
    QAction* addAction(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                       std::function<void()> handler, const char* themeIcon = nullptr);

    LVNavigationController* navigation_;
    LVStartViewController* start_;
    LVPhotoListViewController* photoList_ = nullptr;
    LVCopyController* copy_;
    LVCopyUndoController* copyUndo_;
    LVTrashController* trash_;
    LVDesktopLauncher* launcher_;
    LVFullSizeViewer* fullSizeViewer_ = nullptr;
    bool viewerFollowsGrid_ = false;  // the viewer walks every shown photo
    bool closing_ = false;

    QAction* addPhotos_ = nullptr;
    QAction* copyToFolder_ = nullptr;
    QAction* copyRename_ = nullptr;
    QAction* convertSelected_ = nullptr;
    QAction* convertAll_ = nullptr;
    QAction* keepStructure_ = nullptr;
    QAction* remove_ = nullptr;
    QAction* trashSelected_ = nullptr;
    QAction* clear_ = nullptr;
    QAction* selectAll_ = nullptr;
    QAction* groups_ = nullptr;
    QAction* info_ = nullptr;
    QAction* filter_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* pathBar_ = nullptr;
    QAction* pairs_ = nullptr;
    QAction* open_ = nullptr;
    QMenu* openWith_ = nullptr;
    QAction* reveal_ = nullptr;
    QAction* email_ = nullptr;
    QAction* fullSize_ = nullptr;
    std::vector<QAction*> zoomActions_;
    QMenu* sortMenu_ = nullptr;
    LVHelpMenu* helpMenu_ = nullptr;
    std::vector<QAction*> sortActions_;
};
