// LVPhotoListViewController: the photo list page — the browser of the shared photo list between
// the groups panel and the info panel, with the photo count, zoom and loading progress below.
//
// Importing more photos runs an LVImportOperation and then an LVUpdateOperation on the page's
// own serial loading queue; each loaded batch is screened by the minimum sizes and added to the
// shared container (LVFileContainer::sharedContainer()). When the list becomes empty, or the last
// update added nothing, `onListEmptied` takes the user back to the start view.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <filesystem>
#include <functional>
#include <vector>

#include "library/LVFile.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "ui/shell/LVViewController.hpp"

class LVPhotoListViewController : public LVViewController {
    Q_OBJECT
  public:
    explicit LVPhotoListViewController(QWidget* parent = nullptr);
    ~LVPhotoListViewController() override;

    QString navigationTitle() const override;

    std::function<void()> onListEmptied;
    std::function<void()> onShowPreferencesFiltering;

    void importItemsAtURLs(const std::vector<std::filesystem::path>& paths);
    void addPhotosToList();
    // Loads the records' metadata and adds the ones that pass to the photo list.
    void updateFiles(const LVFileArray& files);
    void cancelLoading();
    bool isLoading() const { return pending_ > 0; }
    bool isUpdating() const { return updating_ > 0; }

    // The photos shown (sorted) and the selected ones, in shown order.
    LVFileArray shownFiles() const { return shown_; }
    LVFileArray selectedFiles() const;
    void selectFiles(const LVFileArray& files);
    bool hasSelection() const { return !selectedFiles().empty(); }
    QString photoCountText() const { return count_->text(); }

    void removePhotosFromList();
    // Cancels the loading and empties the photo list (the clear command's confirmed part).
    void clearPhotoList();
    void sortBy(std::int64_t tag);
    void toggleImageInfo();
    void toggleGroupsPanel();
    bool isInfoPanelVisible() const;
    bool isGroupsPanelVisible() const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void operationDidFinish(bool updateCancelled);
    void reloadFromContainer();
    void updateCountLabel();
    void restorePanels();
    void storePanelWidths();

    QSplitter* splitter_;
    QWidget* groups_;
    QWidget* info_;
    QListWidget* browser_;  // stands in for the thumbnail browser until it lands
    QLabel* count_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QSlider* zoom_;
    LVFileArray shown_;
    lvp::OperationQueue queue_{"lumivorant.photolist.loading"};
    int pending_ = 0;
    int updating_ = 0;
    bool lastUpdateCancelled_ = false;
};
