/*
 * Copies chosen photos into a folder the user picks, optionally renaming them first through the
 * rename sheet. Both entry points end in run, which goes through chooseFolder. run configures the
 * shared file manager, queues the asynchronous copy and shows a progress sheet. running_ refuses a
 * second copy until the completion clears it. At the end, a warning sheet names the photos that
 * were not copied, and onFinished receives whether the copy was cancelled, what was copied and the
 * destinations.
 */
#include "ui/shell/LVCopyController.hpp"

#include <QWidget>

#include "operations/LVConversionReport.hpp"
#include "operations/LVDefaults.hpp"
#include "operations/LVFileManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVDropPaths.hpp"
#include "ui/shell/LVExportFolderPanel.hpp"
#include "ui/shell/LVFailureAlert.hpp"
#include "ui/shell/LVImportedFolders.hpp"
#include "ui/shell/LVProgressSheet.hpp"
#include "ui/shell/LVRenameDialog.hpp"
#include "ui/shell/LVText.hpp"
#include "util/Localization.hpp"

LVCopyController::LVCopyController(QWidget* window) : QObject(window), window_(window) {}

void LVCopyController::copySelectedItemsToFolder(const LVFileArray& files) {
    // An empty selection, or a copy that is still running, is refused silently.
    if (files.empty() || isRunning()) return;
    chooseFolder(
        [this, files](const std::filesystem::path& folder) { run(files, folder, std::nullopt); });
}

void LVCopyController::copySelectedItemsToFolderAndRename(const LVFileArray& files) {
    // rename_ is non-null only while the sheet is open, so a second request cannot stack another
    // dialog on it.
    if (files.empty() || isRunning() || rename_) return;
    LVBatchRenamer& renamer = LVBatchRenamer::defaultBatchRenamer();
    rename_ = new LVRenameDialog(window_, renamer.renameSettingsForCopying(), files);
    rename_->setAttribute(Qt::WA_DeleteOnClose);
    LVRenameDialog* dialog = rename_;
    // Only an accepted sheet saves the copy settings and goes on to the folder panel. Items and
    // names are captured by value, because the dialog deletes itself on close before the folder is
    // chosen.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        LVBatchRenamer::defaultBatchRenamer().saveRenameSettingsForCopying(dialog->settings());
        LVFileArray items = dialog->items();
        std::vector<std::string> names = dialog->resultNames();
        chooseFolder([this, items, names](const std::filesystem::path& folder) {
            run(items, folder, names);
        });
    });
    dialog->open();
}

void LVCopyController::chooseFolder(std::function<void(const std::filesystem::path&)> chosen) {
    lv::ui::chooseExportFolder(window_,
                               lv::localized("Choose a folder where the photos will be copied to."),
                               std::move(chosen));
}

void LVCopyController::run(const LVFileArray& files, const std::filesystem::path& folder,
                           const std::optional<std::vector<std::string>>& names) {
    LVFileManager& manager = LVFileManager::defaultManager();
    // The resolver, the companion-file flag and the imported folders are set on the shared manager
    // before queuing, so this copy runs under them.
    manager.setResolver(resolverForFailurePolicy(window_));
    // Sidecars and RAW+JPEG partners travel with their photos unless the user turned it off.
    manager.setCopiesCompanionFiles(LVDefaults().copyCompanionFiles());
    LVImportedFolders::shared().applyTo(manager, LVDefaults());
    // If the controller is destroyed before the copy ends, the completion returns without touching
    // it.
    QPointer<LVCopyController> self = this;
    auto completion = [self](LVFileOperation& operation, bool cancelled, const LVFileArray& copied,
                             const std::vector<std::filesystem::path>& destinations) {
        if (!self) return;
        self->running_ = false;
        self->reportUnfinished(operation, copied.size());
        if (self->onFinished) self->onFinished({cancelled, copied, destinations});
    };
    // running_ is set before queuing, and the completion clears it before the warning sheet and
    // onFinished run.
    running_ = true;
    // With names given, the renaming overload is used; otherwise the plain one is used. Either
    // result becomes a shared_ptr for the progress sheet.
    std::shared_ptr<LVFileOperation> operation =
        names ? std::shared_ptr<LVFileOperation>(
                    manager.asyncCopyFiles(files, folder, *names, completion))
              : std::shared_ptr<LVFileOperation>(manager.asyncCopyFiles(files, folder, completion));
    sheet_ =
        new LVProgressSheet(window_, lv::ui::text("Copying photos…"), lv::ui::text("Stop copying"));
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->beginSheet(operation);
    // A sheet that beginSheet left hidden would never be closed, so WA_DeleteOnClose would not
    // free it; it is deleted here instead.
    if (!sheet_->isVisible()) sheet_->deleteLater();
}

void LVCopyController::reportUnfinished(const LVFileOperation& operation, std::size_t copied) {
    const LVConversionReport::Unfinished unfinished =
        LVConversionReport::unfinished(operation.itemResults(), lv::localized("copied"));
    if (unfinished.empty()) return;  // a copy that did everything ends without a word
    LVAlert alert;
    alert.style = LVAlert::Style::Warning;
    // The headline counts what was copied: 0 gives "No photos were copied.", 1 the singular form,
    // and 4 gives "4 photos were copied.".
    alert.messageText = copied == 0   ? lv::localized("No photos were copied.")
                        : copied == 1 ? lv::localized("1 photo was copied.")
                                      : lv::formatText(lv::localized("%@ photos were copied."),
                                                       {std::to_string(copied)});
    alert.informativeText = unfinished.text();
    alert.buttons = {lv::localized("OK")};
    LVAlertPresenter::shared().beginSheet(window_, alert, {});
}
