// LVConvertViewController: the convert page of the main window — the convert view over the photos
// chosen and the program's converter settings (LVBitmapConverter::defaultConvertSettings()).
//
// Converting: the folder panel (LVExportFolderPanel), the conversion queued on LVFileManager with
// the progress sheet, and at its end the end-of-conversion report (LVConversionReport): the
// desktop notification, the statistics, the summary alert through LVAlertPresenter (its "Show in
// Folder" through LVDesktopLauncher) and then the completion action — "CompletionAction" for all
// photos, none for the selected ones. "Edit…" of the names opens the rename sheet on the
// converter's pattern. With "KeepsFolderStructure" on, the imported folders' trees are mirrored.
// "Send To…" converts the photos into a folder of the cache made afresh each time
// ("PreparingToShare") and hands the files to the desktop's e-mail composer (LVDesktopLauncher):
// no report, no completion action.
// Signals: goBack() — "Back" or the completion action 1; clearPhotoList() — the completion
// action 2 (the main window clears the list).
#pragma once

#include <QPointer>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "library/LVFile.hpp"
#include "operations/LVDefaults.hpp"
#include "ui/shell/LVViewController.hpp"

class LVConvertOperation;
class LVDesktopLauncher;
class LVRenameDialog;

namespace lv::ui {
class LVConvertView;
}

class LVConvertViewController : public LVViewController {
    Q_OBJECT
  public:
    LVConvertViewController(LVFileArray items, QWidget* parent = nullptr);
    QString navigationTitle() const override;
    // Stores the converter's settings and chain (the next launch starts from them).
    void lvViewWillDisappear() override;
    const LVFileArray& items() const;
    lv::ui::LVConvertView* convertView() const { return view_; }
    // The rename sheet while it is open.
    LVRenameDialog* renameDialog() const;
    // Hands the report's "Show in Folder" to the file manager: the window's own.
    LVDesktopLauncher* desktopLauncher() const;

    // The folder panel, then the conversion of every photo (completion action from
    // "CompletionAction") or of the selected rows (no completion action).
    void convertAllItems();
    void convertSelectedItems();
    // "Send To…": converts every photo and attaches the files to a new e-mail.
    void sendConvertedItems();
    // Where photos are converted to be sent.
    static std::filesystem::path sendingFolder();

  signals:
    void goBack();
    void clearPhotoList();

  private:
    void convert(bool selectedOnly);
    void showProgress(std::shared_ptr<LVConvertOperation> operation);
    void showReport(const std::shared_ptr<LVConvertOperation>& operation,
                    const LVFileArray& converted, const std::filesystem::path& folder);
    void runCompletionAction(LVCompletionAction action);
    void editRenameSettings();
    void sendFiles(const std::shared_ptr<LVConvertOperation>& operation, bool cancelled);

    lv::ui::LVConvertView* view_;
    QPointer<LVRenameDialog> rename_;
    // The completion action of each running conversion.
    std::map<const LVConvertOperation*, LVCompletionAction> actions_;
    // The conversions whose files are to be sent.
    std::set<const LVConvertOperation*> sending_;
};
