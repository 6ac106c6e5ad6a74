// LVCopyController: the two copy commands of the photo list — copy to a folder, and copy with
// renaming after the rename sheet — from the folder panel to the progress sheet and the failure
// alerts. Nothing is shown when a copy ends.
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
#include "platform/dispatch/Operation.hpp"
#include "ui/shell/LVCopyJob.hpp"
#include "ui/shell/LVProgressSheet.hpp"
#include "ui/shell/LVRenameDialog.hpp"

class QWidget;

class LVCopyController : public QObject {
    Q_OBJECT
  public:
    explicit LVCopyController(QWidget* window);

    void copySelectedItemsToFolder(const LVFileArray& files);
    void copySelectedItemsToFolderAndRename(const LVFileArray& files);

    bool isRunning() const { return operation_ != nullptr; }
    LVRenameDialog* renameDialog() const { return rename_; }
    LVProgressSheet* progressSheet() const { return sheet_; }
    // Called when a copy ends (after the sheet closed).
    std::function<void(const LVCopyReport&)> onFinished;

  private:
    // The folder panel; `chosen` gets the folder when one was chosen.
    void chooseFolder(std::function<void(const std::filesystem::path&)> chosen);
    void run(const LVFileArray& files, const std::filesystem::path& folder,
             const std::optional<std::vector<std::string>>& names);

    QWidget* window_;
    QPointer<LVRenameDialog> rename_;
    QPointer<LVProgressSheet> sheet_;
    std::shared_ptr<lvp::Operation> operation_;
};
