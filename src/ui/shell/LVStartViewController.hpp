// LVStartViewController: the bottom page of the main window — an empty drop zone that turns
// dropped or chosen files and folders into new photo records.
//
// Importing runs an LVImportOperation on the page's own serial loading queue; when it finishes,
// the records it created go to `onFilesImported` (the main window shows the photo list updating
// them, and watching walkedFolders()), or the zone says no photos were found.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "library/LVImportOperation.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "ui/shell/LVViewController.hpp"

class LVStartViewController : public LVViewController {
    Q_OBJECT
  public:
    explicit LVStartViewController(QWidget* parent = nullptr);
    ~LVStartViewController() override;

    QString navigationTitle() const override;

    std::function<void(const LVFileArray&)> onFilesImported;
    // The folders the finished walk listed, as onFilesImported is called.
    const std::vector<std::string>& walkedFolders() const { return walkedFolders_; }
    // What the finished walk met and did not take (hidden items, files that are no photos, …).
    const std::vector<LVImportIssue>& walkIssues() const { return walkIssues_; }

    void importFilesAndFolders(const std::vector<std::filesystem::path>& paths);
    // The add-photos panel, then an import of what was chosen.
    void addPhotosToList();
    void cancelImport();

    // Import operations queued and not yet seen finish.
    int pendingOperations() const { return pending_; }
    QString dropZoneText() const { return label_->text(); }
    bool isImporting() const { return pending_ > 0; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void importDidStart();
    void importDidFinish(const LVFileArray& created, std::vector<std::string> folders);
    void showProgress(bool shown);

    QLabel* label_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QPushButton* add_;
    lvp::OperationQueue queue_{"lumivorant.start.loading"};
    int pending_ = 0;
    std::vector<std::string> walkedFolders_;
    std::vector<LVImportIssue> walkIssues_;
};
