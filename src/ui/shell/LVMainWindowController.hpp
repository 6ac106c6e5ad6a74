// LVMainWindowController: the one main window — a navigation stack of the start view, the photo
// list and the convert view — with the menus and the commands that move between them.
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
    LVDesktopLauncher* desktopLauncher() const { return launcher_; }

    // The selected photos handed to the desktop: their default application, the file manager,
    // a new e-mail message.
    void openSelectedFiles();
    void revealSelectedFiles();
    void sendSelectedFilesByEmail();
    // The space bar: several selected photos are looked at in turn; one selected photo starts
    // a walk through every shown photo.
    void viewSelectionFullSize();
    // Made on first use and kept.
    LVFullSizeViewer* fullSizeViewer();

    // The menu items, by their role (for tests and the menu validation).
    QAction* openAction() const { return open_; }
    QMenu* openWithMenu() const { return openWith_; }
    // Fills the Open With menu for the selected photos (done each time it opens).
    void buildOpenWithMenu();
    QAction* revealAction() const { return reveal_; }
    QAction* emailAction() const { return email_; }
    QAction* fullSizeAction() const { return fullSize_; }
    QAction* pathBarAction() const { return pathBar_; }
    QAction* keepFolderStructureAction() const { return keepStructure_; }
    LVHelpMenu* helpMenu() const { return helpMenu_; }

    // The convert view is popped first; then the photo list imports if on top, else the start view.
    void importItemsAtURLs(const std::vector<std::filesystem::path>& paths);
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

    // True while a sheet (alert, panel, progress) is attached to the window.
    bool hasAttachedSheet() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void validateMenus();
    // The undo manager of the convert page on top, if it is.
    lvp::UndoManager* convertUndoManager() const;
    void popToPhotoList();
    void popToStart();
    bool convertOnTop() const;
    QAction* addAction(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                       std::function<void()> handler, const char* themeIcon = nullptr);

    LVNavigationController* navigation_;
    LVStartViewController* start_;
    LVPhotoListViewController* photoList_ = nullptr;
    LVCopyController* copy_;
    LVCopyUndoController* copyUndo_;
    LVDesktopLauncher* launcher_;
    LVFullSizeViewer* fullSizeViewer_ = nullptr;
    bool closing_ = false;

    QAction* addPhotos_ = nullptr;
    QAction* copyToFolder_ = nullptr;
    QAction* copyRename_ = nullptr;
    QAction* convertSelected_ = nullptr;
    QAction* convertAll_ = nullptr;
    QAction* keepStructure_ = nullptr;
    QAction* remove_ = nullptr;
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
    QMenu* sortMenu_ = nullptr;
    LVHelpMenu* helpMenu_ = nullptr;
    std::vector<QAction*> sortActions_;
};
