// LVPhotoListViewController: the photo list page — the browser grid of the shared photo list
// between the group tree and the info panel, the filter bar above the grid, the photo count, zoom
// and loading progress below.
//
// What the grid shows: the groups selected in the tree (built by the current grouping preset),
// each filtered by the filter bar while it is shown and sorted by the sort settings, one section
// each; the tree's counts follow the filter. The info panel follows the grid's first selected
// photo. Reloads keep the selected photos selected; when they went, a removal selects the nearest
// place and a filter the first match in view. A filter that keeps nothing says so, with a button
// that clears it. The page's title is the group shown (the added folder for all photos).
//
// Importing more photos runs the page's import session (LVImportSession: the walk, batches
// loaded through the library cache, the screens, the shared container); files that look like
// photos but cannot be read join the list marked. When the list becomes empty, or the last import
// added nothing, `onListEmptied` takes the user back to the start view.
//
// Watching: every folder an import walked is watched (lvp::FolderWatcher over inotify); changes
// are gathered for kRefreshDelay of quiet and the changed folders refreshed by the session, so
// new, changed and removed photos show in the list (and the cache) while the window is open.
// Photos the user removed from the list stay out until they are imported again.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "library/LVGroup.hpp"
#include "library/LVImportOperation.hpp"
#include "library/LVPredicate.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/FolderWatcher.hpp"
#include "ui/shell/LVViewController.hpp"

class LVImportSession;
struct LVImportSummary;
class QSocketNotifier;
class QTimer;

class LVPhotoGroupsSource;
class LVBrowserView;
class LVFilterBar;
class LVGroupTreePanel;
class LVInfoPanel;
class LVPathBar;

class LVPhotoListViewController : public LVViewController {
    Q_OBJECT
  public:
    explicit LVPhotoListViewController(QWidget* parent = nullptr);
    ~LVPhotoListViewController() override;

    QString navigationTitle() const override;

    std::function<void()> onListEmptied;
    std::function<void()> onShowPreferencesFiltering;

    static constexpr std::chrono::milliseconds kRefreshDelay{400};

    void importFilesAndFolders(const std::vector<std::filesystem::path>& paths);
    void addPhotosToList();
    // Loads the records' metadata and adds the ones that pass to the photo list.
    void updateFiles(const LVFileArray& files, const std::vector<LVImportIssue>& walkIssues = {});
    // Watches these folders (walked by an import elsewhere: the start page) from now on.
    void watchFolders(const std::vector<std::string>& folders);
    bool isWatchingFolder(const std::string& folder) const;
    void cancelLoading();
    bool isLoading() const;
    bool isUpdating() const;

    // The photos shown (sorted) and the selected ones, in shown order (a pair shown as one item
    // gives both its files).
    LVFileArray shownFiles() const { return shown_; }
    LVFileArray selectedFiles() const;
    void selectFiles(const LVFileArray& files);
    bool hasSelection() const { return !selectedFiles().empty(); }
    QString photoCountText() const { return count_->text(); }
    // "2 files not added" after an import that met files it did not add (its tool tip names
    // each with the reason); hidden when there were none.
    QLabel* notAddedLabel() const { return notAdded_; }

    void removePhotosFromList();
    // The same for `files` (the context menus' photos).
    void removeFilesFromList(const LVFileArray& files);
    // The photos of a group of the tree as the grid would show them (filtered and sorted).
    LVFileArray shownFilesOfGroup(const LVGroupRef& group) const;
    // Selects one shown photo and scrolls to it (the viewer's current photo).
    void revealFile(const LVFileRef& file);
    // Cancels the loading and empties the photo list (the clear command's confirmed part).
    void clearPhotoList();
    void sortBy(std::int64_t tag);
    void toggleImageInfo();
    void toggleGroupsPanel();
    bool isInfoPanelVisible() const;
    bool isGroupsPanelVisible() const;
    void toggleFilterBar();
    bool isFilterBarVisible() const;
    // A RAW+JPEG pair as one cell (the user default ShowsPairsAsOneItem); the selection and the
    // operations on it then take both files.
    void toggleShowsPairsAsOneItem();
    bool showsPairsAsOneItem() const;

    LVBrowserView* browserView() const { return browser_; }
    LVGroupTreePanel* groupTreePanel() const { return tree_; }
    LVInfoPanel* infoPanel() const { return info_; }
    LVFilterBar* filterBar() const { return filter_; }
    LVPathBar* pathBar() const { return pathBar_; }
    // Shows or hides the path bar as "PathBarIsHidden" says.
    void updatePathBar();

  signals:
    // Context menus: for the photos of a cell (the selection), of a group of the tree, or for
    // the grid's background.
    void photoMenuRequested(const LVFileArray& files, const QPoint& globalPosition);
    void groupMenuRequested(const LVFileArray& files, const QPoint& globalPosition);
    void backgroundMenuRequested(const QPoint& globalPosition);
    // Double click, Return: open the selection in the viewer.
    void openRequested();
    // Photos dragged out that ended in a move (the desktop's trash, another folder).
    void filesMovedAway(const LVFileArray& files);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void showNotAdded(const LVImportSummary& summary);
    void operationDidFinish(const LVImportSummary& summary);
    void prepareSession();
    void foldersDidChange();
    // Why the grid is read again: the filter's rule for a lost selection differs.
    enum class Reload { Contents, Filter };
    void reloadFromContainer(Reload reason = Reload::Contents);
    LVPredicate shownPredicate() const;
    void updateEmptyMessage();
    void updateCountLabel();
    void restorePanels();
    void storePanelWidths();

    QSplitter* splitter_;
    void selectionDidChange();

    // Declared before the views: the grid reads it until the destructor detaches it.
    std::unique_ptr<LVPhotoGroupsSource> source_;
    LVGroupTreePanel* tree_;
    LVFilterBar* filter_;
    LVBrowserView* browser_;
    LVInfoPanel* info_;
    QLabel* count_;
    QLabel* notAdded_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QSlider* zoom_;
    LVPathBar* pathBar_;
    LVFileArray shown_;
    std::unique_ptr<LVImportSession> session_;
    lvp::FolderWatcher watcher_;
    QSocketNotifier* watchNotifier_ = nullptr;
    QTimer* refreshTimer_;
    std::set<std::string> changedFolders_;
    bool reportedWatchLimit_ = false;
};
