// LVCopyController: the two copy commands of the photo list — copy to a folder, and copy with
// renaming after the rename sheet — from the folder panel to LVFileManager, with the progress
// sheet, and failures answered by the "FailurePolicy" setting. A copy that did everything ends
// without a word; otherwise an alert names every photo not copied, with why.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "operations/LVFileOperation.hpp"
#include "ui/shell/LVProgressSheet.hpp"
#include "ui/shell/LVRenameDialog.hpp"

class QWidget;

struct LVCopyOutcome {
    bool cancelled = false;
    LVFileArray files;                                // the photos copied
    std::vector<std::filesystem::path> destinations;  // where each went
};

class LVCopyController : public QObject {
    Q_OBJECT
  public:
    explicit LVCopyController(QWidget* window);

    void copySelectedItemsToFolder(const LVFileArray& files);
    void copySelectedItemsToFolderAndRename(const LVFileArray& files);

    bool isRunning() const { return running_; }
    LVRenameDialog* renameDialog() const { return rename_; }
    LVProgressSheet* progressSheet() const { return sheet_; }
    // Called when a copy ends.
    std::function<void(const LVCopyOutcome&)> onFinished;

  private:
    // The folder panel; `chosen` gets the folder when one was chosen.
    void chooseFolder(std::function<void(const std::filesystem::path&)> chosen);
    void run(const LVFileArray& files, const std::filesystem::path& folder,
             const std::optional<std::vector<std::string>>& names);
    void reportUnfinished(const LVFileOperation& operation, std::size_t copied);

    QWidget* window_;
    QPointer<LVRenameDialog> rename_;
    QPointer<LVProgressSheet> sheet_;
    bool running_ = false;
};
