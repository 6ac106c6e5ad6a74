/*
 * Runs the main window: a navigation stack of pages (the start view, the photo list, convert pages
 * and the full-size viewer) plus the File, Edit and View menus, which act on whichever page is on
 * top. The start view and the copy, undo, trash and launcher controllers exist from construction.
 * The photo list and the viewer are made on first use and then kept, while each convert page is
 * made anew and deleted when popped. Page changes, undo-state signals, page stateChanged signals
 * and the opening of each menu all lead to validateMenus, which enables and retitles the actions
 * from the stored defaults and the top page.
 */
#include "ui/shell/LVMainWindowController.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "library/LVFileContainer.hpp"
#include "library/LVGroup.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/panels/LVGroupTreePanel.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVConvertViewController.hpp"
#include "ui/shell/LVCopyController.hpp"
#include "ui/shell/LVCopyUndoController.hpp"
#include "ui/shell/LVDesktopLauncher.hpp"
#include "ui/shell/LVFullSizeViewer.hpp"
#include "ui/shell/LVHelpMenu.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVOpenWithApplications.hpp"
#include "ui/shell/LVPathBar.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVPhotoSorting.hpp"
#include "ui/shell/LVStartViewController.hpp"
#include "ui/shell/LVText.hpp"
#include "ui/shell/LVTrashController.hpp"
#include "util/Localization.hpp"

namespace {

lvp::UserDefaults& defaults() {
    return lvp::UserDefaults::standard();
}

// Null file references are dropped, so the result can be shorter than `files`.
std::vector<std::filesystem::path> pathsOf(const LVFileArray& files) {
    std::vector<std::filesystem::path> paths;
    for (const LVFileRef& f : files)
        if (f) paths.push_back(f->filePath());
    return paths;
}

}  // namespace

LVMainWindowController::LVMainWindowController(QWidget* parent) : QMainWindow(parent) {
    setObjectName("LVMainWindow");
    setWindowIcon(QIcon::fromTheme("lumivorant", QIcon(":/lumivorant/lumivorant.svg")));
    navigation_ = new LVNavigationController(this);
    setCentralWidget(navigation_);
    start_ = new LVStartViewController(navigation_);
    // When the start view finishes an import, the photo list is shown and filled with the result.
    start_->onFilesImported = [this](const LVFileArray& files) {
        showPhotoListUpdatingFiles(files);
    };
    copy_ = new LVCopyController(this);
    copyUndo_ = new LVCopyUndoController(this);
    connect(copyUndo_, &LVCopyUndoController::undoStateChanged, this,
            &LVMainWindowController::validateMenus);
    trash_ = new LVTrashController(this);
    connect(trash_, &LVTrashController::undoStateChanged, this,
            &LVMainWindowController::validateMenus);
    launcher_ = new LVDesktopLauncher(this);
    connect(navigation_, &LVNavigationController::topViewControllerChanged, this,
            [this](LVViewController*) { validateMenus(); });
    // The start view is pushed before buildMenus, so the validateMenus call this triggers arrives
    // while every action is still null.
    navigation_->pushViewController(start_);
    buildMenus();

    resize(1200, 780);
    // First launch: fill the screen; later launches keep the desktop's placement.
    if (!defaults().hasStoredValue(LVDefaultsKey::kMainWindowLaunchMoreThanOnce)) {
        defaults().set(LVDefaultsKey::kMainWindowLaunchMoreThanOnce, true);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

LVMainWindowController::~LVMainWindowController() = default;

// Builds the photo list on the first call and wires its callbacks and signals once; every later
// call returns the same page. Convert All and the View menu call this directly, so the list can
// exist before it is ever pushed.
LVPhotoListViewController* LVMainWindowController::photoListViewController() {
    if (!photoList_) {
        photoList_ = new LVPhotoListViewController(navigation_);
        photoList_->onListEmptied = [this] { popToStart(); };
        photoList_->onShowPreferencesFiltering = [this] {
            if (onShowPreferences) onShowPreferences();
        };
        connect(photoList_, &LVViewController::stateChanged, this,
                &LVMainWindowController::validateMenus);
        photoList_->pathBar()->onOpenFolder = [this](const std::filesystem::path& folder) {
            launcher_->openFolder(folder);
        };
        photoList_->pathBar()->onShowFile = [this](const std::filesystem::path& file) {
            launcher_->showInFileManager({file});
        };
        connect(photoList_->groupTreePanel(), &LVGroupTreePanel::managePresetsRequested, this,
                [this] {
                    if (onShowGroupingPresets) onShowGroupingPresets();
                });
        connect(photoList_, &LVPhotoListViewController::photoMenuRequested, this,
                [this](const LVFileArray& files, const QPoint& at) {
                    popUp(photoContextMenu(files), at);
                });
        connect(photoList_, &LVPhotoListViewController::groupMenuRequested, this,
                [this](const LVFileArray& files, const QPoint& at) {
                    popUp(groupContextMenu(files), at);
                });
        connect(photoList_, &LVPhotoListViewController::backgroundMenuRequested, this,
                [this](const QPoint& at) { popUp(backgroundContextMenu(), at); });
        connect(photoList_, &LVPhotoListViewController::openRequested, this,
                &LVMainWindowController::viewSelectionFullSize);
        connect(photoList_, &LVPhotoListViewController::filesMovedAway, trash_,
                &LVTrashController::noteFilesMovedAway);
        // Space belongs to the grid only: the filter bar's text fields type it.
        if (fullSize_) photoList_->browserView()->addAction(fullSize_);
    }
    return photoList_;
}

// Matched by type, since each convert page is a new object.
bool LVMainWindowController::convertOnTop() const {
    return qobject_cast<LVConvertViewController*>(navigation_->topViewController());
}

// Compared by identity; before the viewer is first made, it never counts as on top.
bool LVMainWindowController::viewerOnTop() const {
    return fullSizeViewer_ && navigation_->topViewController() == fullSizeViewer_;
}

// A convert page or the viewer is popped first, so the paths reach the photo list when it lies
// beneath them. Otherwise the start view imports them and reports back through onFilesImported.
void LVMainWindowController::importFilesAndFolders(
    const std::vector<std::filesystem::path>& paths) {
    if (convertOnTop() || viewerOnTop()) popToPhotoList();
    if (photoList_ && navigation_->topViewController() == photoList_)
        photoList_->importFilesAndFolders(paths);
    else
        start_->importFilesAndFolders(paths);
}

void LVMainWindowController::showPhotoListUpdatingFiles(const LVFileArray& files) {
    LVPhotoListViewController* list = photoListViewController();
    // The list is pushed only when it is not already on top. It then gets the folders the start
    // view walked, to watch, and the files together with the walk's issues.
    if (navigation_->topViewController() != list) navigation_->pushViewController(list);
    list->watchFolders(start_->walkedFolders());
    list->updateFiles(files, start_->walkIssues());
}

void LVMainWindowController::showConvertOptionsForItems(const LVFileArray& items) {
    // An empty selection opens nothing. Each call makes a new page, and its goBack and
    // clearPhotoList requests come back to this controller.
    if (items.empty()) return;
    auto* page = new LVConvertViewController(items, navigation_);
    connect(page, &LVConvertViewController::goBack, this, &LVMainWindowController::popToPhotoList);
    connect(page, &LVConvertViewController::clearPhotoList, this,
            &LVMainWindowController::performClearPhotoList);
    connect(page, &LVViewController::stateChanged, this, &LVMainWindowController::validateMenus);
    navigation_->pushViewController(page);
}

void LVMainWindowController::popToPhotoList() {
    // Pops for as long as a convert page or the viewer is on top, so stacked convert pages and a
    // viewer above them all go. It stops at the first page of any other kind.
    while (convertOnTop() || viewerOnTop()) {
        LVViewController* page = navigation_->popViewController();
        // The viewer page is kept for the next time; convert pages are made anew.
        if (page && page != fullSizeViewer_) page->deleteLater();
    }
}

void LVMainWindowController::popToStart() {
    // Reached when the list empties: convert pages and the viewer go first, then every page above
    // the start view.
    popToPhotoList();
    navigation_->popToViewController(start_);
}

void LVMainWindowController::clearPhotosList() {
    // Asks only when the shared container holds files. Button 0 (Clear) performs the clear; Cancel
    // does nothing.
    if (LVFileContainer::sharedContainer().numberOfFiles() == 0) return;
    LVAlert alert;
    alert.style = LVAlert::Style::Critical;
    alert.messageText = lv::localized("Are you sure you want to clear the photo list?");
    alert.informativeText = lv::localized(
        "Click Clear button if you want to clear the photo list and start from scratch.");
    alert.buttons = {lv::localized("Clear"), lv::localized("Cancel")};
    LVAlertPresenter::shared().beginSheet(this, alert, [this](const LVAlertAnswer& answer) {
        if (answer.button == 0) performClearPhotoList();
    });
}

void LVMainWindowController::performClearPhotoList() {
    popToPhotoList();
    // Without a photo list page, the shared container is emptied directly, using its whole file
    // list.
    if (photoList_)
        photoList_->clearPhotoList();
    else
        LVFileContainer::sharedContainer().removeFiles(
            LVFileContainer::sharedContainer().allFiles());
}

void LVMainWindowController::prepareToTerminate() {
    // Only the top page gets lvViewWillDisappear, as if it were leaving the stack.
    if (LVViewController* top = navigation_->topViewController()) top->lvViewWillDisappear();
}

void LVMainWindowController::showHidePathBar() {
    // Flips the stored flag, then has the list redraw its path bar and the menu item retitle
    // itself from the new value.
    defaults().set(LVDefaultsKey::kPathBarIsHidden,
                   !defaults().boolValue(LVDefaultsKey::kPathBarIsHidden));
    if (photoList_) photoList_->updatePathBar();
    validateMenus();
}

LVFileArray LVMainWindowController::selectedFiles() {
    // Empty until the photo list exists, so the selection commands act on nothing before then.
    return photoList_ ? photoList_->selectedFiles() : LVFileArray{};
}

void LVMainWindowController::openFiles(const LVFileArray& files) {
    launcher_->openFiles(pathsOf(files));
}

void LVMainWindowController::revealFiles(const LVFileArray& files) {
    launcher_->showInFileManager(pathsOf(files));
}

void LVMainWindowController::sendFilesByEmail(const LVFileArray& files) {
    launcher_->sendByEmail(pathsOf(files));
}

// Puts one path per line on the clipboard; for example, two files give "a/x.jpg", a newline, then
// "b/y.jpg". When no reference is valid, the clipboard is left unchanged.
void LVMainWindowController::copyPaths(const LVFileArray& files) {
    QStringList paths;
    for (const LVFileRef& f : files)
        if (f) paths << QString::fromStdString(f->filePath());
    if (!paths.isEmpty()) QGuiApplication::clipboard()->setText(paths.join('\n'));
}

void LVMainWindowController::openSelectedFiles() {
    openFiles(selectedFiles());
}

void LVMainWindowController::revealSelectedFiles() {
    revealFiles(selectedFiles());
}

void LVMainWindowController::sendSelectedFilesByEmail() {
    sendFilesByEmail(selectedFiles());
}

// The submenu is rebuilt on each call. Each item captures its own copy of the desktop file, the
// name and the paths, so it opens the files chosen when the menu was built. With no applications,
// a single disabled entry says so.
void LVMainWindowController::buildOpenWithMenu(QMenu* menu, const LVFileArray& files) {
    menu->clear();
    const std::vector<std::filesystem::path> paths = pathsOf(files);
    const std::vector<LVApplicationEntry> apps =
        LVOpenWithApplications::applicationsForFiles(paths);
    for (const LVApplicationEntry& app : apps) {
        QAction* item = menu->addAction(app.name);
        const std::filesystem::path desktopFile = app.desktopFile;
        const std::string name = app.name.toStdString();
        connect(item, &QAction::triggered, this, [this, desktopFile, name, paths] {
            launcher_->openFilesWith(desktopFile, name, paths);
        });
    }
    if (apps.empty()) menu->addAction(lv::ui::text("No Applications"))->setEnabled(false);
}

LVFullSizeViewer* LVMainWindowController::fullSizeViewer() {
    // Made on the first call and kept for the window's life.
    if (!fullSizeViewer_) {
        fullSizeViewer_ = new LVFullSizeViewer(navigation_);
        connect(fullSizeViewer_, &LVFullSizeViewer::closeRequested, this,
                &LVMainWindowController::closeViewer);
        connect(fullSizeViewer_, &LVViewController::stateChanged, this,
                &LVMainWindowController::validateMenus);
        connect(fullSizeViewer_, &LVFullSizeViewer::currentFileChanged, this,
                [this](const LVFileRef& file) {
                    // Walking every shown photo: the grid's selection follows.
                    if (viewerFollowsGrid_ && photoList_) photoList_->revealFile(file);
                });
        // The zoom shortcuts are limited to widget context, so they fire only once they are added
        // to the viewer and it or a child has the focus.
        for (QAction* zoom : zoomActions_) fullSizeViewer_->addAction(zoom);
    }
    return fullSizeViewer_;
}

void LVMainWindowController::viewFiles(const LVFileArray& files, std::size_t start,
                                       bool followedByGrid) {
    // Ignored without files, or before the photo list exists.
    if (files.empty() || !photoList_) return;
    // Remembered so that the viewer's moves select in the grid and closing the viewer reveals the
    // last photo.
    viewerFollowsGrid_ = followedByGrid;
    LVFullSizeViewer* viewer = fullSizeViewer();
    // The viewer is pushed only when it is not already on top, after any convert page is popped.
    // It then shows `files` starting at index `start`.
    if (navigation_->topViewController() != viewer) {
        popToPhotoList();
        navigation_->pushViewController(viewer);
    }
    viewer->showFiles(files, start);
    viewer->setFocus();
    validateMenus();
}

void LVMainWindowController::viewSelectionFullSize() {
    // Acts only from the photo list, and only with a selection. A single selected photo found
    // among the shown files opens the whole shown list at its index, e.g. the third of 40 starts
    // at index 2 and walks the grid. Several selected photos, or one that is not shown, open only
    // the selection from its first, without following the grid.
    if (!photoList_ || navigation_->topViewController() != photoList_) return;
    const LVFileArray selected = photoList_->selectedFiles();
    if (selected.empty()) return;
    const LVFileArray shown = photoList_->shownFiles();
    const auto at = std::find(shown.begin(), shown.end(), selected.front());
    if (selected.size() == 1 && at != shown.end())
        viewFiles(shown, std::size_t(at - shown.begin()), true);
    else
        viewFiles(selected, 0);
}

void LVMainWindowController::closeViewer() {
    if (!viewerOnTop()) return;
    // The current file is read before popping, because popToPhotoList takes the viewer off the
    // stack. Focus then returns to the grid.
    const LVFileRef last = fullSizeViewer_->currentFile();
    popToPhotoList();
    if (photoList_) {
        // Back where the viewer was: that photo in view (and selected when it walked the grid).
        if (viewerFollowsGrid_) photoList_->revealFile(last);
        photoList_->browserView()->setFocus();
    }
}

// ---- Context menus ----

void LVMainWindowController::popUp(QMenu* menu, const QPoint& globalPosition) {
    // Each menu deletes itself when closed, so the new QMenu made for each right-click does not
    // pile up under the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

// Adds the commands shared by the photo and group menus, each bound to its own copy of `files`.
// `selection` decides whether Open in Viewer goes through the grid's selection or views these
// files from the first one.
void LVMainWindowController::addPhotoCommands(QMenu* menu, const LVFileArray& files,
                                              bool selection) {
    using lv::ui::text;
    auto add = [&](const QString& title, std::function<void()> handler, const char* icon) {
        QAction* action = menu->addAction(QIcon::fromTheme(icon), title);
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return action;
    };
    add(
        text("Open in Viewer"),
        [this, files, selection] {
            if (selection)
                viewSelectionFullSize();
            else
                viewFiles(files, 0);
        },
        "zoom-fit-best");
    QMenu* openWith = menu->addMenu(text("Open With"));
    // The applications are looked up when the submenu opens, not with every right click.
    connect(openWith, &QMenu::aboutToShow, this,
            [this, openWith, files] { buildOpenWithMenu(openWith, files); });
    add(
        text("Show in Folder"), [this, files] { revealFiles(files); }, "system-file-manager");
    menu->addSeparator();
    add(
        text("Copy to…"), [this, files] { copy_->copySelectedItemsToFolder(files); }, "edit-copy");
    add(
        text("Copy with New Names…"),
        [this, files] { copy_->copySelectedItemsToFolderAndRename(files); }, nullptr);
    add(
        text("Convert…"), [this, files] { showConvertOptionsForItems(files); }, nullptr);
    menu->addSeparator();
    add(
        text("Copy Path"), [this, files] { copyPaths(files); }, "edit-copy-path");
    menu->addSeparator();
    add(
        text("Move to Trash"), [this, files] { trash_->moveToTrash(files); }, "user-trash");
    add(
        text("Remove from List"),
        [this, files] {
            if (photoList_) photoList_->removeFilesFromList(files);
        },
        "list-remove");
}

QMenu* LVMainWindowController::photoContextMenu(const LVFileArray& files) {
    auto* menu = new QMenu(this);
    menu->setObjectName("LVPhotoContextMenu");
    // No files gives an empty menu rather than no menu.
    if (!files.empty()) addPhotoCommands(menu, files, true);
    return menu;
}

QMenu* LVMainWindowController::groupContextMenu(const LVFileArray& files) {
    auto* menu = new QMenu(this);
    menu->setObjectName("LVGroupContextMenu");
    // The commands are built even for an empty group and then all disabled. The Open With submenu
    // is included, since its menu action is among the menu's actions.
    addPhotoCommands(menu, files, false);
    // A group filtered to nothing offers nothing to do.
    for (QAction* action : menu->actions()) action->setEnabled(!files.empty());
    return menu;
}

QMenu* LVMainWindowController::backgroundContextMenu() {
    using lv::ui::text;
    auto* menu = new QMenu(this);
    menu->setObjectName("LVBackgroundContextMenu");
    // Both actions are the shared menu-bar ones, so validateMenus decides whether they are
    // enabled. Select All is added only when the list shows something.
    menu->addAction(addPhotos_);
    if (photoList_ && !photoList_->shownFiles().empty()) menu->addAction(selectAll_);
    return menu;
}

void LVMainWindowController::closeEvent(QCloseEvent* event) {
    // With a handler set and closing_ still false, the event is refused and the handler is called
    // instead. With no handler, or once closing_ is true, the window closes normally.
    if (onCloseRequested && !closing_) {
        // The quit handshake decides; it closes the window itself when it agrees.
        event->ignore();
        onCloseRequested();
        return;
    }
    QMainWindow::closeEvent(event);
}

QAction* LVMainWindowController::addAction(QMenu* menu, const QString& title,
                                           const QKeySequence& shortcut,
                                           std::function<void()> handler, const char* themeIcon) {
    // Icon and shortcut are optional: a null themeIcon or an empty sequence leaves them unset.
    QAction* action = menu->addAction(title);
    if (themeIcon) action->setIcon(QIcon::fromTheme(themeIcon));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

void LVMainWindowController::buildMenus() {
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    // Hooking every top-level menu's aboutToShow means each menu's states are refreshed as it
    // opens.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        connect(menu, &QMenu::aboutToShow, this, &LVMainWindowController::validateMenus);
    helpMenu_ = new LVHelpMenu(this, launcher_);
    validateMenus();
}

void LVMainWindowController::buildFileMenu() {
    using lv::ui::text;
    QMenu* file = menuBar()->addMenu(text("&File"));
    addPhotos_ = addAction(
        file, text("Add Photos…"), QKeySequence::Open,
        [this] {
            // Goes to the photo list when it is on top, otherwise to the start view. Under a
            // convert page or the viewer it does nothing.
            if (photoList_ && navigation_->topViewController() == photoList_)
                photoList_->addPhotosToList();
            else if (!convertOnTop() && !viewerOnTop())
                start_->addPhotosToList();
        },
        "list-add");
    file->addSeparator();
    fullSize_ = addAction(
        file, text("Open in Viewer"), QKeySequence(Qt::Key_Space),
        [this] { viewSelectionFullSize(); }, "zoom-fit-best");
    // Limited to the widget it is added to and that widget's children (the grid's view, once the
    // photo list exists), so Space typed elsewhere stays text.
    fullSize_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    open_ = addAction(
        file, text("Open with Default Application"), QKeySequence("Ctrl+Return"),
        [this] { openSelectedFiles(); }, "document-open");
    openWith_ = file->addMenu(text("Open With"));
    connect(openWith_, &QMenu::aboutToShow, this,
            [this] { buildOpenWithMenu(openWith_, selectedFiles()); });
    reveal_ = addAction(
        file, text("Show in File Manager"), QKeySequence("Ctrl+Alt+O"),
        [this] { revealSelectedFiles(); }, "system-file-manager");
    email_ = addAction(
        file, text("Send To…"), QKeySequence("Ctrl+Shift+E"),
        [this] { sendSelectedFilesByEmail(); }, "mail-send");
    file->addSeparator();
    copyToFolder_ = addAction(
        file, text("Copy to Folder…"), QKeySequence("Ctrl+Shift+C"),
        [this] { copy_->copySelectedItemsToFolder(selectedFiles()); }, "edit-copy");
    copyRename_ = addAction(file, text("Copy with Renaming…"), QKeySequence("Ctrl+Shift+R"),
                            [this] { copy_->copySelectedItemsToFolderAndRename(selectedFiles()); });
    file->addSeparator();
    convertSelected_ = addAction(file, text("Convert Selected Photos…"), QKeySequence("Ctrl+K"),
                                 [this] { showConvertOptionsForItems(selectedFiles()); });
    // This makes the photo list if needed. validateMenus enables the item only while the list is
    // on top, shows files and is not updating.
    convertAll_ =
        addAction(file, text("Convert All Photos…"), QKeySequence("Ctrl+Shift+K"),
                  [this] { showConvertOptionsForItems(photoListViewController()->shownFiles()); });
    // Read again as the menu opens: the preferences show the same setting.
    keepStructure_ = addAction(file, text("Keep Folder Structure"), QKeySequence(), [this] {
        // Writes the new checked state straight to the stored setting.
        LVDefaults(defaults())
            .set(LVDefaultsKey::kKeepsFolderStructure, keepStructure_->isChecked());
    });
    keepStructure_->setCheckable(true);
    keepStructure_->setChecked(LVDefaults(defaults()).keepsFolderStructure());
    file->addSeparator();
    addAction(file, text("Close Window"), QKeySequence::Close, [this] { close(); });
    // Quit and Close Window both only close this window, which passes through the handshake in
    // closeEvent.
    QAction* quit = addAction(
        file, text("Quit"), QKeySequence::Quit, [this] { close(); }, "application-exit");
    // QuitRole lets Qt move Quit into an application menu on platforms that have one.
    quit->setMenuRole(QAction::QuitRole);
}

void LVMainWindowController::buildEditMenu() {
    using lv::ui::text;
    QMenu* edit = menuBar()->addMenu(text("&Edit"));
    // The convert page's edits there; elsewhere the newest of the trash's steps and the last copy
    // into a folder (the copy journal).
    undo_ = addAction(
        edit, text("Undo"), QKeySequence::Undo, [this] { undo(); }, "edit-undo");
    redo_ = addAction(
        edit, text("Redo"), QKeySequence::Redo, [this] { redo(); }, "edit-redo");
    edit->addSeparator();
    selectAll_ = addAction(
        edit, text("Select All"), QKeySequence::SelectAll,
        [this] {
            if (photoList_) photoList_->selectFiles(photoList_->shownFiles());
        },
        "edit-select-all");
    edit->addSeparator();
    // Delete only removes photos from the list; moving the files to the trash takes Ctrl+Delete.
    remove_ = addAction(
        edit, text("Remove from Photo List"), QKeySequence::Delete,
        [this] {
            if (photoList_) photoList_->removePhotosFromList();
        },
        "list-remove");
    trashSelected_ = addAction(
        edit, text("Move to Trash"), QKeySequence("Ctrl+Delete"),
        [this] { trash_->moveToTrash(selectedFiles()); }, "user-trash");
    clear_ = addAction(
        edit, text("Clear Photo List…"), QKeySequence("Ctrl+Shift+Backspace"),
        [this] { clearPhotosList(); }, "edit-clear");
    edit->addSeparator();
    addAction(
        edit, text("Preferences…"),
        QKeySequence("Ctrl+,"),  // the standard key is unbound on some desktops
        [this] {
            if (onShowPreferences) onShowPreferences();
        },
        "preferences-system");
}

void LVMainWindowController::buildViewMenu() {
    using lv::ui::text;
    QMenu* view = menuBar()->addMenu(text("&View"));
    // Each toggle makes the photo list if it does not exist yet. The item texts follow the stored
    // panel flags in validateMenus.
    groups_ = addAction(view, text("Hide Groups"), QKeySequence("Ctrl+Alt+G"),
                        [this] { photoListViewController()->toggleGroupsPanel(); });
    info_ = addAction(view, text("Hide Image Info"), QKeySequence("Ctrl+I"),
                      [this] { photoListViewController()->toggleImageInfo(); });
    filter_ = addAction(view, text("Show Filter Bar"), QKeySequence::Find,
                        [this] { photoListViewController()->toggleFilterBar(); });
    pathBar_ =
        addAction(view, text("Hide Path Bar"), QKeySequence(), [this] { showHidePathBar(); });
    pairs_ = addAction(view, text("Show RAW+JPEG as One Item"), QKeySequence(),
                       [this] { photoListViewController()->toggleShowsPairsAsOneItem(); });
    pairs_->setCheckable(true);
    view->addSeparator();
    // The viewer's zoom; plain keys, so they act only while the viewer has the focus.
    struct Zoom {
        const char* title;
        QKeySequence key;
        // A plain function pointer works because the lambdas below capture nothing.
        void (*command)(LVFullSizeViewer&);
        const char* icon;
    };
    const Zoom zooms[] = {
        {"Zoom In", QKeySequence(Qt::Key_Plus), [](LVFullSizeViewer& v) { v.zoomIn(); }, "zoom-in"},
        {"Zoom Out", QKeySequence(Qt::Key_Minus), [](LVFullSizeViewer& v) { v.zoomOut(); },
         "zoom-out"},
        {"Actual Size", QKeySequence(Qt::Key_1), [](LVFullSizeViewer& v) { v.zoomToActualSize(); },
         "zoom-original"},
        {"Zoom to Fit", QKeySequence(Qt::Key_0), [](LVFullSizeViewer& v) { v.zoomToFit(); },
         "zoom-fit-best"},
    };
    // Each action acts only while the viewer is on top. The actions are kept in zoomActions_ so
    // the viewer, made later, can add them.
    for (const Zoom& zoom : zooms) {
        QAction* action = addAction(
            view, text(zoom.title), zoom.key,
            [this, command = zoom.command] {
                if (viewerOnTop()) command(*fullSizeViewer_);
            },
            zoom.icon);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        zoomActions_.push_back(action);
    }
    view->addSeparator();
    buildSortMenu(view);
    view->addSeparator();
    addAction(
        view, text("Full Screen"), QKeySequence::FullScreen,
        [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); }, "view-fullscreen");
}

void LVMainWindowController::buildSortMenu(QMenu* view) {
    using lv::ui::text;
    sortMenu_ = view->addMenu(text("Sort By"));
    // Each item's tag is stored as its action's data, so validateMenus can compare it with the
    // stored kind and direction.
    struct SortItem {
        const char* title;
        std::int64_t tag;
    };
    const SortItem items[] = {{"Import Order", kLVSortByID},      {"Capture Date", kLVSortByDate},
                              {"Name", kLVSortByTitle},           {"File Size", kLVSortByFileSize},
                              {"Rating", kLVSortByRating},        {"Camera", kLVSortByCamera},
                              {"Image Size", kLVSortByImageSize}, {"Ascending", kLVSortAscending},
                              {"Descending", kLVSortDescending}};
    auto* kinds = new QActionGroup(this);
    auto* directions = new QActionGroup(this);
    for (const SortItem& item : items) {
        if (item.tag == kLVSortAscending) sortMenu_->addSeparator();
        QAction* a = sortMenu_->addAction(text(item.title));
        a->setCheckable(true);
        a->setData(QVariant::fromValue<qlonglong>(item.tag));
        (item.tag >= kLVSortAscending ? directions : kinds)->addAction(a);
        std::int64_t tag = item.tag;
        connect(a, &QAction::triggered, this, [this, tag] {
            photoListViewController()->sortBy(tag);
            validateMenus();
        });
        sortActions_.push_back(a);
    }
}

void LVMainWindowController::undo() {
    // On a convert page, the page's own undo runs.
    if (auto* page = qobject_cast<LVConvertViewController*>(navigation_->topViewController())) {
        page->convertView()->undo();  // closes the typing of a watermark text first
    } else {
        // The newer of the two steps goes first.
        const auto trashed = trash_->lastStepDate();
        const auto copied = copyUndo_->canUndo() ? copyUndo_->lastCopyDate() : std::nullopt;
        if (trashed && (!copied || copied->secondsSinceReference <= trashed->secondsSinceReference))
            trash_->undo();
        else if (copyUndo_->canUndo())
            copyUndo_->undo([this] { validateMenus(); });
    }
    validateMenus();
}

void LVMainWindowController::redo() {
    // Redo has no copy counterpart: away from a convert page, only the trash can redo.
    if (auto* page = qobject_cast<LVConvertViewController*>(navigation_->topViewController()))
        page->convertView()->redo();
    else if (trash_->canRedo())
        trash_->redo();
    validateMenus();
}

lvp::UndoManager* LVMainWindowController::convertUndoManager() const {
    // Null unless a convert page is on top. validateMenus reads null as meaning the trash and copy
    // steps own the Undo and Redo items.
    auto* page = qobject_cast<LVConvertViewController*>(navigation_->topViewController());
    return page ? &page->convertView()->undoManager() : nullptr;
}

void LVMainWindowController::updateWindowTitle() {
    LVViewController* top = navigation_->topViewController();
    // With an empty stack the title stays as it is. A page titled "Photos" becomes "Photos —
    // Lumivorant".
    if (!top) return;
    const QString subject = top->navigationTitle();
    const QString name = lv::ui::text("Lumivorant");
    // The program's name once: a title that already names it stays as it is. (Qt adds the
    // application's display name, which the app sets to this, to titles that do not end with it.)
    setWindowTitle(subject.contains(name) ? subject : subject + QString::fromUtf8(" — ") + name);
}

void LVMainWindowController::validateMenus() {
    // The actions are still null until buildMenus has made them, and earlier signals arrive here
    // too.
    if (!addPhotos_) return;
    using lv::ui::text;
    // Shortcuts stay live while the convert page is on top; the step's name shows in the menu.
    lvp::UndoManager* undo = convertUndoManager();
    const auto trashed = trash_->lastStepDate();
    const auto copied = copyUndo_->canUndo() ? copyUndo_->lastCopyDate() : std::nullopt;
    // The same rule as in undo(), so the item's text names the step that undo() would take.
    const bool trashFirst =
        trashed && (!copied || copied->secondsSinceReference <= trashed->secondsSinceReference);
    undo_->setEnabled(undo != nullptr || trash_->canUndo() || copyUndo_->canUndo());
    redo_->setEnabled(undo != nullptr || trash_->canRedo());
    // Step names come from the convert page only when it can undo or redo; an empty name gives
    // plain Undo or Redo.
    const std::string undoName = undo && undo->canUndo() ? undo->undoActionName() : "";
    const std::string redoName = undo && undo->canRedo() ? undo->redoActionName() : "";
    // The trash's title is used only when the trash step would be undone first, then the copy's
    // title, and otherwise the convert page's step name.
    if (!undo && trashFirst)
        undo_->setText(trash_->undoTitle());
    else if (!undo && copyUndo_->canUndo())
        undo_->setText(copyUndo_->undoTitle());
    else
        undo_->setText(undoName.empty() ? text("Undo") : text("Undo %@", {undoName}));
    if (!undo && trash_->canRedo())
        redo_->setText(trash_->redoTitle());
    else
        redo_->setText(redoName.empty() ? text("Redo") : text("Redo %@", {redoName}));
    LVViewController* top = navigation_->topViewController();
    // Most commands need the photo list on top with a selection. Clear needs only files in the
    // shared container, whatever page is on top.
    bool onList = photoList_ && top == photoList_;
    bool selection = onList && photoList_->hasSelection();
    bool anyFiles = LVFileContainer::sharedContainer().numberOfFiles() > 0;
    addPhotos_->setEnabled(!convertOnTop() && !viewerOnTop());
    copyToFolder_->setEnabled(selection);
    copyRename_->setEnabled(selection);
    convertSelected_->setEnabled(selection);
    convertAll_->setEnabled(onList && !photoList_->shownFiles().empty() &&
                            !photoList_->isUpdating());
    remove_->setEnabled(selection);
    trashSelected_->setEnabled(selection);
    open_->setEnabled(selection);
    reveal_->setEnabled(selection);
    openWith_->setEnabled(selection);
    email_->setEnabled(selection);
    fullSize_->setEnabled(selection);
    for (QAction* zoom : zoomActions_) zoom->setEnabled(viewerOnTop());
    selectAll_->setEnabled(onList);
    clear_->setEnabled(anyFiles);
    bool groupsShown = defaults().boolValue(LVDefaultsKey::kTreePanelIsVisible);
    bool infoShown = defaults().boolValue(LVDefaultsKey::kInfoPanelIsVisible);
    groups_->setText(groupsShown ? text("Hide Groups") : text("Show Groups"));
    info_->setText(infoShown ? text("Hide Image Info") : text("Show Image Info"));
    groups_->setEnabled(onList);
    filter_->setText(photoList_ && photoList_->isFilterBarVisible() ? text("Hide Filter Bar")
                                                                    : text("Show Filter Bar"));
    filter_->setEnabled(onList);
    info_->setEnabled(onList);
    pairs_->setChecked(defaults().boolValue(LVDefaultsKey::kShowsPairsAsOneItem));
    // Reread each time, because the preferences change the same setting.
    keepStructure_->setChecked(LVDefaults(defaults()).keepsFolderStructure());
    pairs_->setEnabled(onList);
    pathBar_->setText(defaults().boolValue(LVDefaultsKey::kPathBarIsHidden)
                          ? text("Show Path Bar")
                          : text("Hide Path Bar"));
    // Each sort action is ticked when its tag equals either the stored kind or the stored
    // direction, so each stored value ticks its own item.
    std::int64_t kind = defaults().integer(LVDefaultsKey::kSortKind);
    std::int64_t direction = defaults().integer(LVDefaultsKey::kSortDirection);
    for (QAction* a : sortActions_) {
        std::int64_t tag = a->data().toLongLong();
        a->setChecked(tag == kind || tag == direction);
        a->setEnabled(onList);
    }
    // The title is set last, from the same top page the menus were just checked against.
    updateWindowTitle();
}
