#include "ui/shell/LVMainWindowController.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "library/LVFileContainer.hpp"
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
#include "util/Localization.hpp"

namespace {

lvp::UserDefaults& defaults() {
    return lvp::UserDefaults::standard();
}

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
    start_->onFilesImported = [this](const LVFileArray& files) {
        showPhotoListUpdatingFiles(files);
    };
    copy_ = new LVCopyController(this);
    copyUndo_ = new LVCopyUndoController(this);
    connect(copyUndo_, &LVCopyUndoController::undoStateChanged, this,
            &LVMainWindowController::validateMenus);
    launcher_ = new LVDesktopLauncher(this);
    connect(navigation_, &LVNavigationController::topViewControllerChanged, this,
            [this](LVViewController* top) {
                if (top) setWindowTitle(top->navigationTitle());
                validateMenus();
            });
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
        // Space belongs to the grid only: the filter bar's text fields type it.
        if (fullSize_) photoList_->browserView()->addAction(fullSize_);
    }
    return photoList_;
}

bool LVMainWindowController::convertOnTop() const {
    return qobject_cast<LVConvertViewController*>(navigation_->topViewController());
}

void LVMainWindowController::importItemsAtURLs(const std::vector<std::filesystem::path>& paths) {
    if (convertOnTop()) popToPhotoList();
    if (photoList_ && navigation_->topViewController() == photoList_)
        photoList_->importItemsAtURLs(paths);
    else
        start_->importItemsAtURLs(paths);
}

void LVMainWindowController::showPhotoListUpdatingFiles(const LVFileArray& files) {
    LVPhotoListViewController* list = photoListViewController();
    if (navigation_->topViewController() != list) navigation_->pushViewController(list);
    list->updateFiles(files);
}

void LVMainWindowController::showConvertOptionsForItems(const LVFileArray& items) {
    if (items.empty()) return;
    auto* page = new LVConvertViewController(items, navigation_);
    connect(page, &LVConvertViewController::goBack, this, &LVMainWindowController::popToPhotoList);
    connect(page, &LVConvertViewController::clearPhotoList, this,
            &LVMainWindowController::performClearPhotoList);
    connect(page, &LVViewController::stateChanged, this, &LVMainWindowController::validateMenus);
    navigation_->pushViewController(page);
}

void LVMainWindowController::popToPhotoList() {
    while (convertOnTop()) {
        LVViewController* page = navigation_->popViewController();
        if (page) page->deleteLater();
    }
}

void LVMainWindowController::popToStart() {
    popToPhotoList();
    navigation_->popToViewController(start_);
}

void LVMainWindowController::clearPhotosList() {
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
    if (photoList_)
        photoList_->clearPhotoList();
    else
        LVFileContainer::sharedContainer().removeFiles(
            LVFileContainer::sharedContainer().allFiles());
}

void LVMainWindowController::prepareToTerminate() {
    if (LVViewController* top = navigation_->topViewController()) top->lvViewWillDisappear();
}

void LVMainWindowController::showHidePathBar() {
    defaults().set(LVDefaultsKey::kPathBarIsHidden,
                   !defaults().boolValue(LVDefaultsKey::kPathBarIsHidden));
    if (photoList_) photoList_->updatePathBar();
    validateMenus();
}

void LVMainWindowController::openSelectedFiles() {
    if (photoList_) launcher_->openFiles(pathsOf(photoList_->selectedFiles()));
}

void LVMainWindowController::buildOpenWithMenu() {
    openWith_->clear();
    const std::vector<std::filesystem::path> paths =
        photoList_ ? pathsOf(photoList_->selectedFiles()) : std::vector<std::filesystem::path>{};
    const std::vector<LVApplicationEntry> apps =
        LVOpenWithApplications::applicationsForFiles(paths);
    for (const LVApplicationEntry& app : apps) {
        QAction* item = openWith_->addAction(app.name);
        const std::filesystem::path desktopFile = app.desktopFile;
        const std::string name = app.name.toStdString();
        connect(item, &QAction::triggered, this, [this, desktopFile, name, paths] {
            launcher_->openFilesWith(desktopFile, name, paths);
        });
    }
    if (apps.empty()) openWith_->addAction(lv::ui::text("No Applications"))->setEnabled(false);
}

void LVMainWindowController::revealSelectedFiles() {
    if (photoList_) launcher_->showInFileManager(pathsOf(photoList_->selectedFiles()));
}

void LVMainWindowController::sendSelectedFilesByEmail() {
    if (photoList_) launcher_->sendByEmail(pathsOf(photoList_->selectedFiles()));
}

LVFullSizeViewer* LVMainWindowController::fullSizeViewer() {
    if (!fullSizeViewer_) fullSizeViewer_ = new LVFullSizeViewer(this);
    return fullSizeViewer_;
}

void LVMainWindowController::viewSelectionFullSize() {
    if (!photoList_ || navigation_->topViewController() != photoList_) return;
    const LVFileArray selected = photoList_->selectedFiles();
    if (selected.empty()) return;
    if (selected.size() > 1) {
        fullSizeViewer()->showFiles(selected, 0);
        return;
    }
    const LVFileArray shown = photoList_->shownFiles();
    const auto at = std::find(shown.begin(), shown.end(), selected.front());
    if (at == shown.end())
        fullSizeViewer()->showFiles(selected, 0);
    else
        fullSizeViewer()->showFiles(shown, std::size_t(at - shown.begin()));
}

bool LVMainWindowController::hasAttachedSheet() const {
    return QApplication::activeModalWidget() != nullptr;
}

void LVMainWindowController::closeEvent(QCloseEvent* event) {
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
    QAction* action = menu->addAction(title);
    if (themeIcon) action->setIcon(QIcon::fromTheme(themeIcon));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

void LVMainWindowController::buildMenus() {
    using lv::ui::text;
    QMenu* file = menuBar()->addMenu(text("&File"));
    addPhotos_ = addAction(
        file, text("Add Photos…"), QKeySequence::Open,
        [this] {
            if (photoList_ && navigation_->topViewController() == photoList_)
                photoList_->addPhotosToList();
            else if (!convertOnTop())
                start_->addPhotosToList();
        },
        "list-add");
    file->addSeparator();
    open_ = addAction(
        file, text("Open with Default Application"), QKeySequence("Ctrl+Return"),
        [this] { openSelectedFiles(); }, "document-open");
    openWith_ = file->addMenu(text("Open With"));
    connect(openWith_, &QMenu::aboutToShow, this, &LVMainWindowController::buildOpenWithMenu);
    reveal_ = addAction(
        file, text("Show in File Manager"), QKeySequence("Ctrl+Alt+O"),
        [this] { revealSelectedFiles(); }, "system-file-manager");
    email_ = addAction(
        file, text("Send To…"), QKeySequence("Ctrl+Shift+E"),
        [this] { sendSelectedFilesByEmail(); }, "mail-send");
    file->addSeparator();
    copyToFolder_ = addAction(
        file, text("Copy to Folder…"), QKeySequence("Ctrl+Shift+C"),
        [this] { copy_->copySelectedItemsToFolder(photoListViewController()->selectedFiles()); },
        "edit-copy");
    copyRename_ =
        addAction(file, text("Copy with Renaming…"), QKeySequence("Ctrl+Shift+R"), [this] {
            copy_->copySelectedItemsToFolderAndRename(photoListViewController()->selectedFiles());
        });
    file->addSeparator();
    convertSelected_ = addAction(
        file, text("Convert Selected Photos…"), QKeySequence("Ctrl+K"),
        [this] { showConvertOptionsForItems(photoListViewController()->selectedFiles()); });
    convertAll_ =
        addAction(file, text("Convert All Photos…"), QKeySequence("Ctrl+Shift+K"),
                  [this] { showConvertOptionsForItems(photoListViewController()->shownFiles()); });
    // Read again as the menu opens: the preferences show the same setting.
    keepStructure_ = addAction(file, text("Keep Folder Structure"), QKeySequence(), [this] {
        LVDefaults(defaults())
            .set(LVDefaultsKey::kKeepsFolderStructure, keepStructure_->isChecked());
    });
    keepStructure_->setCheckable(true);
    keepStructure_->setChecked(LVDefaults(defaults()).keepsFolderStructure());
    file->addSeparator();
    addAction(file, text("Close Window"), QKeySequence::Close, [this] { close(); });
    QAction* quit = addAction(
        file, text("Quit"), QKeySequence::Quit, [this] { close(); }, "application-exit");
    quit->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(text("&Edit"));
    // The convert page's edits there; elsewhere the last copy into a folder (the copy journal).
    undo_ = addAction(
        edit, text("Undo"), QKeySequence::Undo,
        [this] {
            if (auto* page =
                    qobject_cast<LVConvertViewController*>(navigation_->topViewController()))
                page->convertView()->undo();
            else if (copyUndo_->canUndo())
                copyUndo_->undo([this] { validateMenus(); });
            validateMenus();
        },
        "edit-undo");
    redo_ = addAction(
        edit, text("Redo"), QKeySequence::Redo,
        [this] {
            if (auto* page =
                    qobject_cast<LVConvertViewController*>(navigation_->topViewController()))
                page->convertView()->redo();
            validateMenus();
        },
        "edit-redo");
    edit->addSeparator();
    selectAll_ = addAction(
        edit, text("Select All"), QKeySequence::SelectAll,
        [this] {
            if (photoList_) photoList_->selectFiles(photoList_->shownFiles());
        },
        "edit-select-all");
    edit->addSeparator();
    remove_ = addAction(
        edit, text("Remove from Photo List"), QKeySequence::Delete,
        [this] {
            if (photoList_) photoList_->removePhotosFromList();
        },
        "list-remove");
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

    QMenu* view = menuBar()->addMenu(text("&View"));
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
    fullSize_ = addAction(
        view, text("View Full Size"), QKeySequence(Qt::Key_Space),
        [this] { viewSelectionFullSize(); }, "zoom-fit-best");
    fullSize_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addSeparator();
    sortMenu_ = view->addMenu(text("Sort By"));
    struct SortItem {
        const char* title;
        std::int64_t tag;
    };
    const SortItem items[] = {{"None", 0},        {"Name", 1},       {"File Size", 2},
                              {"Date", 3},        {"Image Size", 4}, {"Ascending", 100},
                              {"Descending", 101}};
    auto* kinds = new QActionGroup(this);
    auto* directions = new QActionGroup(this);
    for (const SortItem& item : items) {
        if (item.tag == 100) sortMenu_->addSeparator();
        QAction* a = sortMenu_->addAction(text(item.title));
        a->setCheckable(true);
        a->setData(QVariant::fromValue<qlonglong>(item.tag));
        (item.tag >= 100 ? directions : kinds)->addAction(a);
        std::int64_t tag = item.tag;
        connect(a, &QAction::triggered, this, [this, tag] {
            photoListViewController()->sortBy(tag);
            validateMenus();
        });
        sortActions_.push_back(a);
    }
    view->addSeparator();
    addAction(
        view, text("Full Screen"), QKeySequence::FullScreen,
        [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); }, "view-fullscreen");

    for (QMenu* menu : {file, edit, view})
        connect(menu, &QMenu::aboutToShow, this, &LVMainWindowController::validateMenus);
    helpMenu_ = new LVHelpMenu(this, launcher_);
    validateMenus();
}

lvp::UndoManager* LVMainWindowController::convertUndoManager() const {
    auto* page = qobject_cast<LVConvertViewController*>(navigation_->topViewController());
    return page ? &page->convertView()->undoManager() : nullptr;
}

void LVMainWindowController::validateMenus() {
    if (!addPhotos_) return;
    using lv::ui::text;
    // Shortcuts stay live while the convert page is on top; the step's name shows in the menu.
    lvp::UndoManager* undo = convertUndoManager();
    undo_->setEnabled(undo != nullptr || copyUndo_->canUndo());
    redo_->setEnabled(undo != nullptr);
    const std::string undoName = undo && undo->canUndo() ? undo->undoActionName() : "";
    const std::string redoName = undo && undo->canRedo() ? undo->redoActionName() : "";
    if (!undo && copyUndo_->canUndo())
        undo_->setText(copyUndo_->undoTitle());
    else
        undo_->setText(undoName.empty() ? text("Undo") : text("Undo %@", {undoName}));
    redo_->setText(redoName.empty() ? text("Redo") : text("Redo %@", {redoName}));
    LVViewController* top = navigation_->topViewController();
    bool onList = photoList_ && top == photoList_;
    bool selection = onList && photoList_->hasSelection();
    bool anyFiles = LVFileContainer::sharedContainer().numberOfFiles() > 0;
    addPhotos_->setEnabled(!convertOnTop());
    copyToFolder_->setEnabled(selection);
    copyRename_->setEnabled(selection);
    convertSelected_->setEnabled(selection);
    convertAll_->setEnabled(onList && !photoList_->shownFiles().empty() &&
                            !photoList_->isUpdating());
    remove_->setEnabled(selection);
    open_->setEnabled(selection);
    reveal_->setEnabled(selection);
    openWith_->setEnabled(selection);
    email_->setEnabled(selection);
    fullSize_->setEnabled(selection);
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
    keepStructure_->setChecked(LVDefaults(defaults()).keepsFolderStructure());
    pairs_->setEnabled(onList);
    pathBar_->setText(defaults().boolValue(LVDefaultsKey::kPathBarIsHidden)
                          ? text("Show Path Bar")
                          : text("Hide Path Bar"));
    std::int64_t kind = defaults().integer(LVDefaultsKey::kSortKind);
    std::int64_t direction = defaults().integer(LVDefaultsKey::kSortDirection);
    for (QAction* a : sortActions_) {
        std::int64_t tag = a->data().toLongLong();
        a->setChecked(tag == kind || tag == direction);
        a->setEnabled(onList);
    }
    if (top) setWindowTitle(top->navigationTitle());
}
