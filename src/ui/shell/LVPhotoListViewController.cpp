/*
 * Builds the photo list page: a splitter of the group tree, a centre column (filter bar, grid,
 * path bar, status bar) and the info panel, all fed from the shared file container. Imports,
 * folder refreshes and updates run through one import session whose callbacks drive the progress
 * bar and, at the end, the not-added notice and alerts. Folder watching collects changed folders
 * behind a single-shot timer and then hands them back to the session. Container changes, tree
 * selection, filter, sorting and pairs all end in reloadFromContainer, which rebuilds filtered,
 * sorted copies of the selected groups and patches the grid. selectionDidChange then refreshes the
 * info panel, path bar and count, and emits stateChanged.
 */
#include "ui/shell/LVPhotoListViewController.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "library/LVBrowserGroup.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVGroup.hpp"
#include "library/LVImportSession.hpp"
#include "library/LVMetadataCache.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/browser/LVPhotoGroupsSource.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "ui/panels/LVFilterBar.hpp"
#include "ui/panels/LVGroupTreePanel.hpp"
#include "ui/panels/LVInfoPanel.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVDropPaths.hpp"
#include "ui/shell/LVImportPanel.hpp"
#include "ui/shell/LVImportedFolders.hpp"
#include "ui/shell/LVPathBar.hpp"
#include "ui/shell/LVPhotoCountText.hpp"
#include "ui/shell/LVPhotoSorting.hpp"
#include "ui/shell/LVText.hpp"
#include "util/Localization.hpp"

namespace {

// The slider counts thumbnail points (96…512).
constexpr int kZoomSteps = LVBrowserView::kThumbnailPointSize;

lvp::UserDefaults& defaults() {
    return lvp::UserDefaults::standard();
}

}  // namespace

LVPhotoListViewController::LVPhotoListViewController(QWidget* parent)
    : LVViewController(parent), source_(std::make_unique<LVPhotoGroupsSource>()) {
    // Pairs mode is set before the grid gets the source, so the first reload already uses the
    // stored mode.
    source_->setShowsPairsAsOneItem(defaults().boolValue(LVDefaultsKey::kShowsPairsAsOneItem));
    setAcceptDrops(true);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(true);
    tree_ = new LVGroupTreePanel(splitter_);

    auto* center = new QWidget(splitter_);
    filter_ = new LVFilterBar(center);
    // Starts hidden; while hidden, shownPredicate matches every photo.
    filter_->hide();
    browser_ = new LVBrowserView(center);
    browser_->setShowGroupHeaders(true);
    browser_->setFrameShape(QFrame::NoFrame);
    updateEmptyMessage();
    browser_->setAccessibleName(lv::ui::text("Photos"));
    // Made in the order Tab visits them: the grid, the path under it, then the bar.
    pathBar_ = new LVPathBar(center);
    count_ = new QLabel(center);
    notAdded_ = new QLabel(center);
    notAdded_->setObjectName("NotAdded");
    notAdded_->hide();
    progress_ = new QProgressBar(center);
    progress_->setAccessibleName(lv::ui::text("Loading"));
    // The range 0…1000 gives steps of a tenth of a percent; onBatch scales loaded/total into it.
    progress_->setRange(0, 1000);
    progress_->setMaximumWidth(200);
    cancel_ = new QPushButton(QIcon::fromTheme("process-stop"), QString(), center);
    cancel_->setToolTip(lv::ui::text("Cancel"));
    cancel_->setAccessibleName(lv::ui::text("Cancel"));
    cancel_->setFlat(true);
    zoom_ = new QSlider(Qt::Horizontal, center);
    // Slider value = scale × kZoomSteps, so a scale of 1.5 sits at 1.5 × kThumbnailPointSize and
    // the slider moves in whole thumbnail points.
    zoom_->setRange(int(LVBrowserView::kMinScale * kZoomSteps),
                    int(LVBrowserView::kMaxScale * kZoomSteps));
    zoom_->setMaximumWidth(160);
    zoom_->setToolTip(lv::ui::text("Thumbnail size"));
    zoom_->setAccessibleName(lv::ui::text("Thumbnail Size"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 2, 8, 4);
    bar->addWidget(progress_);
    bar->addWidget(cancel_);
    bar->addStretch();
    bar->addWidget(count_);
    bar->addSpacing(4);
    bar->addWidget(notAdded_);
    bar->addStretch();
    bar->addWidget(zoom_);
    auto* column = new QVBoxLayout(center);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(filter_);
    column->addWidget(browser_, 1);
    column->addWidget(pathBar_);
    column->addLayout(bar);

    info_ = new LVInfoPanel(splitter_);
    splitter_->addWidget(tree_);
    splitter_->addWidget(center);
    splitter_->addWidget(info_);
    splitter_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    // The page gives the keyboard to the grid when it comes to the top.
    setFocusProxy(browser_);

    progress_->hide();
    cancel_->hide();
    // A stored scale outside the grid's limits is clamped into range before the slider and grid
    // use it.
    const double scale = std::clamp(defaults().real(LVDefaultsKey::kPhotoListScale),
                                    LVBrowserView::kMinScale, LVBrowserView::kMaxScale);
    zoom_->setValue(int(scale * kZoomSteps));
    browser_->setScale(scale);
    // Slider to grid; the grid's scaleChanged then stores the scale and moves the slider under a
    // signal blocker, so the two never feed each other in a loop.
    connect(zoom_, &QSlider::valueChanged, this,
            [this](int v) { browser_->setScale(double(v) / kZoomSteps); });
    connect(browser_, &LVBrowserView::scaleChanged, this, [this](double scale) {
        defaults().set(LVDefaultsKey::kPhotoListScale, lvp::Value(scale));
        const QSignalBlocker block(zoom_);
        zoom_->setValue(int(scale * kZoomSteps));
    });
    connect(cancel_, &QPushButton::clicked, this, &LVPhotoListViewController::cancelLoading);
    connect(browser_, &LVBrowserView::selectionChanged, this,
            &LVPhotoListViewController::selectionDidChange);
    // Only local file URLs from a drop on the grid are imported; any other URL is ignored.
    connect(browser_, &LVBrowserView::filesDropped, this, [this](const QList<QUrl>& urls) {
        std::vector<std::filesystem::path> paths;
        for (const QUrl& url : urls)
            if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
        importFilesAndFolders(paths);
    });
    // A new group choice reloads without Reload::Filter, so the selection is kept or returned to
    // its old index rather than reset to the first visible match.
    connect(tree_, &LVGroupTreePanel::selectionChanged, this, [this] { reloadFromContainer(); });
    connect(filter_, &LVFilterBar::predicateChanged, this,
            [this] { reloadFromContainer(Reload::Filter); });
    connect(browser_, &LVBrowserView::messageActionTriggered, this, [this] {
        // "Clear Filter": the bar closes, its rows kept for the next time.
        if (isFilterBarVisible()) toggleFilterBar();
    });
    // The menu acts on the whole selection, not only the cell that was clicked.
    connect(browser_, &LVBrowserView::cellRightClicked, this,
            [this](qsizetype, const QPoint& at) { emit photoMenuRequested(selectedFiles(), at); });
    connect(browser_, &LVBrowserView::backgroundRightClicked, this,
            [this](const QPoint& at) { emit backgroundMenuRequested(at); });
    connect(browser_, &LVBrowserView::cellDoubleClicked, this, [this] { emit openRequested(); });
    connect(browser_, &LVBrowserView::openRequested, this, [this] { emit openRequested(); });
    connect(browser_, &LVBrowserView::itemsMovedAway, this,
            [this](const std::vector<LVBrowserItemRef>& items) {
                emit filesMovedAway(LVPhotoGroupsSource::filesOfItems(items));
            });
    // A group's menu gets that group's photos as shown: filtered by the bar and sorted the way the
    // grid sorts them.
    connect(tree_, &LVGroupTreePanel::contextMenuRequested, this,
            [this](const LVGroupRef& group, const QPoint& at) {
                emit groupMenuRequested(shownFilesOfGroup(group), at);
            });
    connect(filter_, &LVFilterBar::closeRequested, this,
            &LVPhotoListViewController::toggleFilterBar);
    connect(splitter_, &QSplitter::splitterMoved, this,
            &LVPhotoListViewController::storePanelWidths);
    browser_->setDataSource(source_.get());

    // Observed after the tree panel made its own observations, so the tree is patched first.
    const void* container = &LVFileContainer::sharedContainer();
    lv::ui::observeNotification(this, std::string(kLVFileContainerDidAddFiles), container,
                                [this](const lvp::Notification&) { reloadFromContainer(); });
    lv::ui::observeNotification(
        this, std::string(kLVFileContainerDidRemoveFiles), container,
        [this](const lvp::Notification&) {
            // An empty container during loading is left alone here; operationDidFinish decides
            // what happens once the import ends.
            reloadFromContainer();
            // Removed or cleared to the last photo: back to the start, and the folders added
            // no longer count.
            if (LVFileContainer::sharedContainer().numberOfFiles() == 0 && !isLoading()) {
                LVImportedFolders::shared().forget();
                if (onListEmptied) onListEmptied();
            }
        });
    // The tree and info panels take their stored visibility and widths before the first layout.
    restorePanels();

    session_ = std::make_unique<LVImportSession>(LVFileContainer::sharedContainer(),
                                                 "lumivorant.photolist.loading");
    session_->onStart = [this] {
        // A 0…0 range makes the bar indeterminate until the first batch reports counts.
        progress_->setRange(0, 0);
        progress_->show();
        cancel_->show();
        emit stateChanged();
    };
    session_->onBatch = [this](const LVImportBatch& batch) {
        progress_->setRange(0, 1000);
        // For example, 250 of 2000 loaded gives 125; a batch with a total of 0 shows 0 instead of
        // dividing by zero.
        progress_->setValue(batch.total ? int(batch.loaded * 1000 / batch.total) : 0);
    };
    session_->onFinish = [this](const LVImportSummary& s) { operationDidFinish(s); };
    // Folders the import walked are watched, so later changes in them lead to a refresh.
    session_->onWalk = [this](const std::vector<std::string>& folders) { watchFolders(folders); };
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    // A single-shot timer: together with the restart in foldersDidChange, a burst of changes leads
    // to one refresh.
    refreshTimer_->setInterval(int(kRefreshDelay.count()));
    connect(refreshTimer_, &QTimer::timeout, this, [this] {
        // The set gathers the changed folders over the whole quiet wait, each folder once, and is
        // emptied before the refresh starts.
        std::vector<std::string> folders(changedFolders_.begin(), changedFolders_.end());
        changedFolders_.clear();
        // The metadata cache setting is read again before the session rereads those folders.
        prepareSession();
        session_->refreshFolders(folders);
    });
    // With no descriptor from the watcher there is no notifier, so folder changes are never
    // followed, though imports still work.
    if (watcher_.fileDescriptor() >= 0) {
        watchNotifier_ =
            new QSocketNotifier(watcher_.fileDescriptor(), QSocketNotifier::Read, this);
        connect(watchNotifier_, &QSocketNotifier::activated, this,
                &LVPhotoListViewController::foldersDidChange);
    }
    // The first fill comes from whatever the container already holds.
    reloadFromContainer();
}

LVPhotoListViewController::~LVPhotoListViewController() {
    // Before the views: the session's callbacks use them.
    session_.reset();
    // The grid outlives this body (children go with the base class); it must not keep reading
    // the source that goes with the members.
    browser_->setDataSource(nullptr);
}

QString LVPhotoListViewController::navigationTitle() const {
    // The group shown; for every photo, the folder they were added from when there is one.
    const std::vector<LVGroupRef> groups = tree_->selectedGroups();
    std::vector<std::string> titles;
    for (const LVGroupRef& group : groups) {
        if (!group) continue;
        const auto& folders = LVImportedFolders::shared().folders();
        // Only a root group takes the folder's name, and only when exactly one folder was added;
        // otherwise the group's own title is used.
        if (!group->parentGroup() && folders.size() == 1)
            titles.push_back(folders.front().filename().string());
        else
            titles.push_back(group->title());
    }
    if (titles.empty()) return lv::ui::text("Photos");
    if (titles.size() == 1) return QString::fromStdString(titles.front());
    if (titles.size() == 2) return lv::ui::text("%@ and %@", {titles[0], titles[1]});
    return lv::ui::text("%@ and %@ more groups", {titles[0], std::to_string(titles.size() - 1)});
}

bool LVPhotoListViewController::isLoading() const {
    return session_->isLoading();
}

bool LVPhotoListViewController::isUpdating() const {
    return session_->isUpdating();
}

void LVPhotoListViewController::prepareSession() {
    // The setting may have changed since the last import.
    std::vector<std::string> notices;
    // Any messages from the cache lookup are only printed to stderr.
    session_->setMetadataCache(LVMetadataCache::shared(defaults(), &notices));
    for (const std::string& n : notices) std::fprintf(stderr, "lumivorant: %s\n", n.c_str());
}

void LVPhotoListViewController::importFilesAndFolders(
    const std::vector<std::filesystem::path>& paths) {
    // An empty path list does nothing. Paths are remembered before the import starts, so
    // navigationTitle sees the added folder.
    if (paths.empty()) return;
    LVImportedFolders::shared().remember(paths);
    prepareSession();
    session_->importPaths(paths);
}

void LVPhotoListViewController::addPhotosToList() {
    lv::ui::beginImportPanel(window(), [this](std::vector<std::filesystem::path> paths) {
        importFilesAndFolders(paths);
    });
}

void LVPhotoListViewController::updateFiles(const LVFileArray& files,
                                            const std::vector<LVImportIssue>& walkIssues) {
    if (files.empty()) return;
    prepareSession();
    session_->updateFiles(files, walkIssues);
    // Emitted so that the window's menus and title can follow the new state.
    emit stateChanged();
}

void LVPhotoListViewController::watchFolders(const std::vector<std::string>& folders) {
    session_->noteWalkedFolders(folders);
    for (const std::string& folder : folders) {
        std::string problem;
        // Only the first folder that cannot be watched is reported; later failures stay silent.
        if (!watcher_.watch(folder, &problem) && !reportedWatchLimit_) {
            // Once: the photos are listed all the same, only their later changes go unseen.
            reportedWatchLimit_ = true;
            std::fprintf(stderr,
                         "lumivorant: changes in “%s” and further folders are not "
                         "followed: %s\n",
                         folder.c_str(), problem.c_str());
        }
    }
}

bool LVPhotoListViewController::isWatchingFolder(const std::string& folder) const {
    return watcher_.isWatching(folder);
}

void LVPhotoListViewController::foldersDidChange() {
    const std::vector<std::string> changed = watcher_.takeChangedFolders();
    // An activation that reports no changed folder leaves the timer as it is.
    if (changed.empty()) return;
    changedFolders_.insert(changed.begin(), changed.end());
    refreshTimer_->start();  // restarted by every change: the refresh waits for quiet
}

void LVPhotoListViewController::cancelLoading() {
    // While loading, the cancelled session finishes and onFinish hides the bar; otherwise the bar
    // and button are hidden here.
    if (isLoading()) {
        session_->cancel();  // finishes at once, as cancelled
        return;
    }
    progress_->hide();
    cancel_->hide();
}

void LVPhotoListViewController::showNotAdded(const LVImportSummary& summary) {
    // Every file the import met and did not add, with why: the grid shows only what it added.
    std::vector<std::string> lines;
    auto named = [](const std::string& path) {
        return std::filesystem::path(path).filename().string();
    };
    for (const LVImportIssue& issue : summary.issues)
        lines.push_back(named(issue.path) + ": " + LVImportOperation::describe(issue));
    for (const LVImportSkip& s : summary.switchedOff)
        lines.push_back(
            named(s.path) + ": " +
            LVImportOperation::describe({LVImportIssue::Kind::TypeSwitchedOff, s.path, s.reason}));
    for (const LVImportSkip& s : summary.notImages)
        lines.push_back(named(s.path) + ": " +
                        LVImportOperation::describe({LVImportIssue::Kind::NotAnImage, s.path, {}}));
    // Files too small are counted but not named one by one: 2 issues and 5 too small give "7 files
    // not added" and a three-line tooltip.
    const std::size_t n = lines.size() + summary.tooSmall;
    if (summary.tooSmall)
        lines.push_back(lv::formatText(lv::localized("%@ below the minimum sizes, left out"),
                                       {std::to_string(summary.tooSmall)}));
    notAdded_->setVisible(n > 0);
    if (n == 0) return;
    notAdded_->setText(n == 1 ? lv::ui::text("· 1 file not added")
                              : lv::ui::text("· %@ files not added", {std::to_string(n)}));
    // The tooltip lists at most 30 lines; with 45 lines it shows 30, then "… and 15 more."
    constexpr std::size_t kShown = 30;
    std::string tip;
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) tip += (i ? "\n" : "") + lines[i];
    if (lines.size() > kShown)
        tip += "\n" + lv::formatText(lv::localized("… and %@ more."),
                                     {std::to_string(lines.size() - kShown)});
    notAdded_->setToolTip(QString::fromStdString(tip));
}

void LVPhotoListViewController::operationDidFinish(const LVImportSummary& summary) {
    progress_->hide();
    cancel_->hide();
    // Only a summary marked requested replaces the not-added notice; other summaries leave the
    // earlier one showing.
    if (summary.requested) showNotAdded(summary);
    reloadFromContainer();
    emit stateChanged();
    // Every notice is printed, and the first one is shown in a warning sheet.
    if (!summary.notices.empty()) {
        for (const std::string& n : summary.notices)
            std::fprintf(stderr, "lumivorant: %s\n", n.c_str());
        LVAlert alert;
        alert.style = LVAlert::Style::Warning;
        alert.messageText = lv::localized("The library cache had to be set aside.");
        alert.informativeText = summary.notices.front();
        alert.buttons = {lv::localized("OK")};
        LVAlertPresenter::shared().beginSheet(window(), alert, [](const LVAlertAnswer&) {});
    }
    const bool empty = LVFileContainer::sharedContainer().numberOfFiles() == 0;
    // The "No photos were added" sheet appears only when a requested, uncancelled import left the
    // container empty.
    if (!empty || summary.cancelled || !summary.requested) {
        // A cancelled import, or the files of the list gone from the disk, leave nothing to show.
        if (empty && onListEmptied) onListEmptied();
        return;
    }
    LVAlert alert;
    alert.style = LVAlert::Style::Warning;
    alert.messageText = lv::localized("No photos were added.");
    alert.informativeText = lv::localized(
        "Check “Minumum File Size” and “Minumum Photo Size” settings in the Preferences window.");
    alert.buttons = {lv::localized("OK"), lv::localized("Show Preferences")};
    LVAlertPresenter::shared().beginSheet(window(), alert, [this](const LVAlertAnswer& answer) {
        // Button 1 is "Show Preferences". Whichever button is chosen, the list then counts as
        // emptied.
        if (answer.button == 1 && onShowPreferencesFiltering) onShowPreferencesFiltering();
        if (onListEmptied) onListEmptied();
    });
}

LVFileArray LVPhotoListViewController::selectedFiles() const {
    return LVPhotoGroupsSource::filesOfItems(browser_->selectedItems());
}

void LVPhotoListViewController::selectFiles(const LVFileArray& files) {
    // Matched by file identity: an item counts when its own file or its paired file is wanted, so
    // asking for either file of a pair selects the pair's single cell.
    std::unordered_set<const LVFile*> wanted;
    for (const LVFileRef& f : files) wanted.insert(f.get());
    lv::IndexSet indexes;
    const auto& items = browser_->items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] && (wanted.count(items[i]->representedObject().get()) ||
                         wanted.count(items[i]->pairedFile.get())))
            indexes.add(i);
    browser_->setSelectionIndexes(indexes, false, false);
    // Called directly, so that the info panel, path bar and count follow the new selection.
    selectionDidChange();
}

void LVPhotoListViewController::revealFile(const LVFileRef& file) {
    if (!file) return;
    selectFiles({file});
    // A file that is not shown (filtered out or in an unselected group) leaves nothing selected,
    // and nothing scrolls.
    if (browser_->hasSelection())
        browser_->scrollToIndex(browser_->selectionIndexes().firstIndex());
}

LVPredicate LVPhotoListViewController::shownPredicate() const {
    return !filter_->isHidden() ? filter_->predicate() : LVPredicate::truePredicate();
}

LVFileArray LVPhotoListViewController::shownFilesOfGroup(const LVGroupRef& group) const {
    if (!group) return {};
    // A filtered copy, sorted by the stored kind and direction, so the photos come in the grid's
    // order and the tree's group stays untouched.
    LVGroupRef shown = group->groupByFiltering(shownPredicate());
    shown->sortItems(defaults().integer(LVDefaultsKey::kSortKind),
                     defaults().integer(LVDefaultsKey::kSortDirection));
    return shown->groupItems();
}

void LVPhotoListViewController::updateEmptyMessage() {
    // The filter message appears only when the bar is open and the list holds photos; an empty
    // list asks for a drop.
    const bool filtered =
        !filter_->isHidden() && LVFileContainer::sharedContainer().numberOfFiles();
    if (filtered)
        browser_->setMessageString(lv::ui::text("No photos match the filter"),
                                   lv::ui::text("Clear Filter"));
    else
        browser_->setMessageString(lv::ui::text("Drop photos or folders here"));
}

void LVPhotoListViewController::selectionDidChange() {
    const LVBrowserItemRef first = browser_->firstSelectedItem();
    info_->setPreviewItem(first ? first->representedObject() : nullptr);
    updatePathBar();
    updateCountLabel();
    emit stateChanged();
}

void LVPhotoListViewController::reloadFromContainer(Reload reason) {
    // Keep the selection near where it was: the same photos (the grid keeps them), or the same
    // place.
    const bool hadSelection = browser_->hasSelection();
    // The first selected index is remembered, in case the rebuilt grid loses the selection.
    const std::size_t anchor =
        browser_->hasSelection() ? browser_->selectionIndexes().firstIndex() : lv::kIndexNotFound;

    const std::int64_t kind = defaults().integer(LVDefaultsKey::kSortKind);
    const std::int64_t direction = defaults().integer(LVDefaultsKey::kSortDirection);
    const LVPredicate predicate = shownPredicate();
    // nullopt, rather than the true predicate, tells the tree that no filter is active.
    tree_->setFilterPredicate(filter_->isHidden() ? std::nullopt
                                                  : std::optional<LVPredicate>(predicate));
    std::vector<LVGroupRef> groups;
    shown_.clear();
    for (const LVGroupRef& group : tree_->selectedGroups()) {
        if (!group) continue;
        // A copy: sorting and filtering never reorder the tree's own groups.
        LVGroupRef shown = group->groupByFiltering(predicate);
        shown->setTitle(group->title());
        shown->sortItems(kind, direction);
        // shown_ collects every shown photo of all selected groups, in grid order.
        shown_.insert(shown_.end(), shown->groupItems().begin(), shown->groupItems().end());
        groups.push_back(std::move(shown));
    }
    source_->setGroups(std::move(groups));
    // Patched, not reloaded: thumbnails on their way, the scroll position and the photos already
    // shown stay while imports add photos batch by batch.
    browser_->appendGroups();

    const std::size_t items = browser_->numberOfItems();
    // For example, with items 40–60 in view, item 40 is selected and scrolled to.
    if (reason == Reload::Filter && !browser_->hasSelection() && items > 0) {
        // The selected photos no longer match: the first match in view (the top if none is).
        const lv::IndexSet visible = browser_->visibleItemIndexes();
        const std::size_t first = visible.empty() ? 0 : visible.firstIndex();
        browser_->setSelectionIndexes(lv::IndexSet(first), false, false);
        browser_->scrollToIndex(first);
    } else if (hadSelection && !browser_->hasSelection() && items > 0 &&
               anchor != lv::kIndexNotFound) {
        // A lost selection returns to its old index, clamped to the end: an anchor of 12 with 10
        // items left selects item 9.
        browser_->setSelectionIndexes(lv::IndexSet(std::min(anchor, items - 1)), false, false);
    }
    updateEmptyMessage();
    selectionDidChange();
}

void LVPhotoListViewController::updatePathBar() {
    // Visibility is read from the defaults on every update, so changing the setting takes effect
    // on the next selection change.
    pathBar_->setVisible(!defaults().boolValue(LVDefaultsKey::kPathBarIsHidden));
    const LVBrowserItemRef first = browser_->firstSelectedItem();
    const LVFileRef file = first ? first->representedObject() : nullptr;
    // With no selection, an empty path clears the bar's buttons.
    pathBar_->setPath(file ? std::filesystem::path(file->filePath()) : std::filesystem::path());
}

void LVPhotoListViewController::updateCountLabel() {
    // Cells, not files: a RAW+JPEG pair shown as one item counts once.
    count_->setText(QString::fromStdString(
        LVPhotoCountText::text(browser_->numberOfItems(), browser_->selectionCount())));
}

void LVPhotoListViewController::removePhotosFromList() {
    removeFilesFromList(selectedFiles());
}

void LVPhotoListViewController::removeFilesFromList(const LVFileArray& files) {
    const LVFileArray& selected = files;
    if (selected.empty()) return;
    // The reload that follows selects the photo now at the first removed one's place.
    auto remove = [this](const LVFileArray& files) {
        session_->keepOut(files);  // a later change in their folders does not bring them back
        LVFileContainer::sharedContainer().removeFiles(files);
    };
    // With the warning turned off, the files are removed at once; otherwise only after "Remove"
    // (button 0).
    if (!defaults().boolValue(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList)) {
        remove(selected);
        return;
    }
    LVAlert alert;
    alert.style = LVAlert::Style::Critical;
    alert.messageText =
        lv::localized("Would you like to remove the selected photos from the Photo List?");
    alert.informativeText = lv::localized(
        "The photos will be removed from the Photo List, but they will stay on your hard drive.");
    alert.buttons = {lv::localized("Remove"), lv::localized("Cancel")};
    alert.suppressionText = lv::localized("Don't show again");
    LVAlertPresenter::shared().beginSheet(
        window(), alert, [selected, remove](const LVAlertAnswer& answer) {
            // "Don't show again" is stored even when Cancel is chosen.
            if (answer.suppressed)
                defaults().set(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList, false);
            if (answer.button == 0) remove(selected);
        });
}

void LVPhotoListViewController::clearPhotoList() {
    // The session is cancelled and its history cleared, watching stops and pending changes are
    // dropped, so no refresh already under way brings photos back.
    session_->cancel();
    session_->clearHistory();
    watcher_.unwatchAll();
    refreshTimer_->stop();
    changedFolders_.clear();
    progress_->hide();
    cancel_->hide();
    LVFileContainer& container = LVFileContainer::sharedContainer();
    container.removeFiles(container.allFiles());
    LVImportedFolders::shared().forget();
}

void LVPhotoListViewController::sortBy(std::int64_t tag) {
    // The choice is stored in the defaults, which reloadFromContainer reads for its sort kind and
    // direction.
    LVPhotoSorting::choose(defaults(), tag);
    reloadFromContainer();
}

bool LVPhotoListViewController::isInfoPanelVisible() const {
    return defaults().boolValue(LVDefaultsKey::kInfoPanelIsVisible);
}

bool LVPhotoListViewController::isGroupsPanelVisible() const {
    return defaults().boolValue(LVDefaultsKey::kTreePanelIsVisible);
}

void LVPhotoListViewController::toggleImageInfo() {
    defaults().set(LVDefaultsKey::kInfoPanelIsVisible, !isInfoPanelVisible());
    restorePanels();
    emit stateChanged();
}

void LVPhotoListViewController::toggleGroupsPanel() {
    defaults().set(LVDefaultsKey::kTreePanelIsVisible, !isGroupsPanelVisible());
    restorePanels();
    emit stateChanged();
}

bool LVPhotoListViewController::showsPairsAsOneItem() const {
    return source_->showsPairsAsOneItem();
}

void LVPhotoListViewController::toggleShowsPairsAsOneItem() {
    const bool pairs = !source_->showsPairsAsOneItem();
    defaults().set(LVDefaultsKey::kShowsPairsAsOneItem, pairs);
    source_->setShowsPairsAsOneItem(pairs);
    reloadFromContainer();
    emit stateChanged();
}

bool LVPhotoListViewController::isFilterBarVisible() const {
    return !filter_->isHidden();
}

void LVPhotoListViewController::toggleFilterBar() {
    const bool show = filter_->isHidden();
    // A bar closed by removing its last row opens again with one row.
    if (show && filter_->numberOfRows() == 0) filter_->addRow();
    filter_->setVisible(show);
    // Reloads as a filter change, so a selection that the new predicate hides is replaced by the
    // first visible match.
    reloadFromContainer(Reload::Filter);
    emit stateChanged();
}

void LVPhotoListViewController::restorePanels() {
    // Before layout the splitter may be narrow, so 900 is the least width assumed. For example, a
    // tree of 200 and info of 250 leave a centre of 450; the centre never drops below 200.
    int total = std::max(splitter_->width(), 900);
    int tree = isGroupsPanelVisible() ? int(defaults().real(LVDefaultsKey::kTreePanelWidth)) : 0;
    int info = isInfoPanelVisible() ? int(defaults().real(LVDefaultsKey::kInfoPanelWidth)) : 0;
    tree_->setVisible(tree > 0);
    info_->setVisible(info > 0);
    // The sizes go in splitter order: tree, centre, info; a hidden panel gets 0.
    splitter_->setSizes({tree, std::max(total - tree - info, 200), info});
}

void LVPhotoListViewController::storePanelWidths() {
    QList<int> sizes = splitter_->sizes();
    // Only the three-pane layout is stored; a collapsed pane (0) keeps its previous width, so
    // showing it again restores that width.
    if (sizes.size() != 3) return;
    if (sizes[0] > 0) defaults().set(LVDefaultsKey::kTreePanelWidth, double(sizes[0]));
    if (sizes[2] > 0) defaults().set(LVDefaultsKey::kInfoPanelWidth, double(sizes[2]));
}

void LVPhotoListViewController::dragEnterEvent(QDragEnterEvent* event) {
    // Drops from the list itself are refused.
    if (event->source() && isAncestorOf(qobject_cast<QWidget*>(event->source()))) return;
    // Only drags that carry at least one usable path are accepted.
    if (!lv::ui::droppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void LVPhotoListViewController::dropEvent(QDropEvent* event) {
    // The same self-drop check as in dragEnterEvent, made again when the drop lands.
    if (event->source() && isAncestorOf(qobject_cast<QWidget*>(event->source()))) return;
    std::vector<std::filesystem::path> paths = lv::ui::droppedPaths(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    importFilesAndFolders(paths);
}
