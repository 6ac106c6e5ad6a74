#include "ui/shell/LVCopyController.hpp"

#include <QWidget>

#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVDropPaths.hpp"
#include "ui/shell/LVFailureAlert.hpp"
#include "ui/shell/LVProgressSheet.hpp"
#include "ui/shell/LVRenameDialog.hpp"
#include "ui/shell/LVText.hpp"
#include "util/Localization.hpp"

LVCopyController::LVCopyController(QWidget* window) : QObject(window), window_(window) {}

void LVCopyController::copySelectedItemsToFolder(const LVFileArray& files) {
    if (files.empty() || isRunning()) return;
    chooseFolder(
        [this, files](const std::filesystem::path& folder) { run(files, folder, std::nullopt); });
}

void LVCopyController::copySelectedItemsToFolderAndRename(const LVFileArray& files) {
    if (files.empty() || isRunning() || rename_) return;
    LVBatchRenamer& renamer = LVBatchRenamer::defaultBatchRenamer();
    rename_ = new LVRenameDialog(window_, renamer.renameSettingsForCopying(), files);
    rename_->setAttribute(Qt::WA_DeleteOnClose);
    LVRenameDialog* dialog = rename_;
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
    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    LVOpenPanelRequest request;
    request.message = lv::localized("Choose a folder where the photos will be copied to.");
    request.prompt = lv::localized("Choose");
    request.chooseFolders = true;
    request.startFolder = lv::ui::panelStartFolder(defaults.string(kLVLastFolderExportedKey));
    LVAlertPresenter::shared().beginOpenPanel(
        window_, request, [this, chosen = std::move(chosen)](const LVOpenPanelAnswer& answer) {
            if (!answer.confirmed) return;
            if (!answer.currentFolder.empty())
                lvp::UserDefaults::standard().set(kLVLastFolderExportedKey,
                                                  lvp::Value(answer.currentFolder.string()));
            std::error_code ec;
            if (answer.paths.empty() || !std::filesystem::is_directory(answer.paths.front(), ec)) {
                LVAlert alert;
                alert.style = LVAlert::Style::Critical;
                alert.messageText = lv::localized("The selected folder couldn't be accessed.");
                alert.buttons = {lv::localized("OK")};
                LVAlertPresenter::shared().beginSheet(window_, alert, {});
                return;
            }
            chosen(answer.paths.front());
        });
}

void LVCopyController::run(const LVFileArray& files, const std::filesystem::path& folder,
                           const std::optional<std::vector<std::string>>& names) {
    std::vector<LVBatchItem> items;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::filesystem::path source = files[i]->filePath();
        std::string name = names && i < names->size() ? (*names)[i] : source.filename().string();
        if (name.empty()) continue;
        items.push_back({source, folder / name});
    }
    if (items.empty()) return;
    sheet_ = new LVProgressSheet(window_, lv::ui::text("Copying photos…"),
                                 lv::ui::text("Stop copying"), int(items.size()));
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    LVCopyJob::Delegate delegate;
    QPointer<LVProgressSheet> sheet = sheet_;
    delegate.willProcessFile = [sheet](std::size_t index, const std::string& name) {
        if (sheet) sheet->willProcessFile(QString::fromStdString(name), int(index));
    };
    delegate.resolve = [this](const LVCopyFailure& failure) {
        return LVFailureAlert::ask(window_, failure.kind, failure.message, failure.informative,
                                   failure.applyToAll);
    };
    delegate.finished = [this, sheet](const LVCopyReport& report) {
        operation_.reset();
        if (sheet) sheet->close();
        if (onFinished) onFinished(report);
    };
    operation_ = LVCopyJob::start(std::move(items), std::move(delegate));
    std::weak_ptr<lvp::Operation> weak = operation_;
    sheet_->onStop = [weak] {
        if (auto op = weak.lock()) op->cancel();
    };
    sheet_->open();
}
