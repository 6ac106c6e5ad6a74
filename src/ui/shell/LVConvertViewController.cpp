#include "ui/shell/LVConvertViewController.hpp"

#include <QVBoxLayout>
#include <algorithm>

#include "convert/LVBitmapConverter.hpp"
#include "operations/LVConversionReport.hpp"
#include "operations/LVConvertOperation.hpp"
#include "operations/LVFileManager.hpp"
#include "operations/LVStatisticsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchRenameSettings.hpp"
#include "ui/common/ImageFileFilters.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/convert/LVImagePicker.hpp"
#include "ui/convert/LVOutputNames.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVDesktopLauncher.hpp"
#include "ui/shell/LVExportFolderPanel.hpp"
#include "ui/shell/LVFailureAlert.hpp"
#include "ui/shell/LVHelpWindow.hpp"
#include "ui/shell/LVImportedFolders.hpp"
#include "ui/shell/LVProgressSheet.hpp"
#include "ui/shell/LVRenameDialog.hpp"
#include "ui/shell/LVText.hpp"
#include "ui/shell/LVUserNotification.hpp"
#include "util/LVPathManager.hpp"
#include "util/LVProductManager.hpp"
#include "util/Localization.hpp"

namespace {

// What the file viewer calls the folder: its own name (the path for the root).
std::string folderDisplayName(const std::filesystem::path& folder) {
    std::filesystem::path p = folder.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p.has_filename() ? p.filename().string() : p.string();
}

// The stage editors' image choice asks through the alert presenter, as every panel does.
void installImageFilePanel() {
    lv::ui::LVImagePicker::setFilePanel([](QWidget* parent, const std::string& startFolder,
                                           std::function<void(const std::string&)> chosen) {
        LVOpenPanelRequest request;
        request.message = lv::localized("Choose an Image");
        request.prompt = lv::localized("Choose");
        request.startFolder = startFolder;
        request.chooseFolders = false;
        request.chooseFiles = true;
        request.nameFilters = lv::ui::decodableImageNamePatterns();
        LVAlertPresenter::shared().beginOpenPanel(
            parent ? parent->window() : nullptr, request,
            [chosen = std::move(chosen)](const LVOpenPanelAnswer& answer) {
                chosen(answer.confirmed && !answer.paths.empty() ? answer.paths.front().string()
                                                                 : std::string());
            });
    });
}

// What "Show in Folder" selects in the file manager: the entries directly in `folder` that hold
// the converted files (a file, or the subfolder of a mirrored tree), each once.
std::vector<std::filesystem::path> shownEntries(
    const std::vector<LVFileOperationItemResult>& results, const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    for (const LVFileOperationItemResult& result : results) {
        if (result.status != LVFileOperationItemResult::Status::Succeeded) continue;
        const std::filesystem::path relative =
            result.destination.lexically_normal().lexically_relative(folder.lexically_normal());
        if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") continue;
        std::filesystem::path entry = folder / *relative.begin();
        if (std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(std::move(entry));
    }
    return entries;
}

// The window's launcher (the main window has one), so a failure reported after the page has gone
// still reaches the window.
LVDesktopLauncher* launcherOf(QWidget* window) {
    auto* launcher = window->findChild<LVDesktopLauncher*>(QString(), Qt::FindDirectChildrenOnly);
    return launcher ? launcher : new LVDesktopLauncher(window);
}

// The project's page (the README installed with the program) in the help window; when it is
// missing, an alert says so. True when it was shown.
bool showProjectPage(QWidget* window) {
    const std::filesystem::path page = LVProductManager::defaultManager().projectPage();
    if (LVHelpWindow::forWindow(window)->showPage(page)) return true;
    LVAlert alert;
    alert.style = LVAlert::Style::Warning;
    alert.messageText = lv::localized("The project’s page couldn't be opened.");
    alert.informativeText =
        page.empty() ? lv::localized(
                           "The documentation that comes with Lumivorant is not "
                           "installed.")
                     : lv::formatText(lv::localized("“%@” couldn't be read."), {page.string()});
    alert.buttons = {lv::localized("OK")};
    LVAlertPresenter::shared().beginSheet(window, alert, {});
    return false;
}

}  // namespace

LVConvertViewController::LVConvertViewController(LVFileArray items, QWidget* parent)
    : LVViewController(parent),
      view_(new lv::ui::LVConvertView(std::move(items), LVBitmapConverter::defaultConvertSettings(),
                                      this)) {
    installImageFilePanel();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &lv::ui::LVConvertView::goBack, this, &LVConvertViewController::goBack);
    connect(view_, &lv::ui::LVConvertView::convertClicked, this, &LVConvertViewController::convert);
    connect(view_, &lv::ui::LVConvertView::sendClicked, this,
            &LVConvertViewController::sendConvertedItems);
    connect(view_, &lv::ui::LVConvertView::convertRequested, this,
            &LVConvertViewController::showProgress);
    connect(view_, &lv::ui::LVConvertView::conversionFinished, this,
            [this](std::shared_ptr<LVConvertOperation> operation, bool cancelled,
                   const LVFileArray& converted, const std::filesystem::path& folder) {
                if (sending_.erase(operation.get())) {
                    sendFiles(operation, cancelled);
                    return;
                }
                // A stopped conversion reports the photos finished before the stop.
                showReport(operation, converted, folder);
            });
    connect(view_, &lv::ui::LVConvertView::itemsChanged, this,
            &LVConvertViewController::stateChanged);
    connect(view_->outputNames(), &lv::ui::LVOutputNames::editRenameRequested, this,
            &LVConvertViewController::editRenameSettings);
}

QString LVConvertViewController::navigationTitle() const {
    return view_->titleForWindow();
}

void LVConvertViewController::lvViewWillDisappear() {
    view_->converter().saveToUserDefaults(lvp::UserDefaults::standard());
}

const LVFileArray& LVConvertViewController::items() const {
    return view_->items();
}

LVRenameDialog* LVConvertViewController::renameDialog() const {
    return rename_;
}

void LVConvertViewController::convertAllItems() {
    convert(false);
}

void LVConvertViewController::convertSelectedItems() {
    convert(true);
}

void LVConvertViewController::convert(bool selectedOnly) {
    if (view_->items().empty()) return;
    QPointer<LVConvertViewController> self(this);
    lv::ui::chooseExportFolder(
        window(), lv::localized("Choose a folder where the photos will be converted to."),
        [self, selectedOnly](const std::filesystem::path& folder) {
            if (!self) return;
            // Converting the selection never leaves the view or clears the list.
            const LVCompletionAction action =
                selectedOnly ? LVCompletionAction::Stay : LVDefaults().completionAction();
            LVImportedFolders::shared().applyTo(LVFileManager::defaultManager(), LVDefaults());
            // By the failure policy chosen in the preferences, as the copy flow does.
            LVFileManager::defaultManager().setResolver(resolverForFailurePolicy(self->window()));
            if (auto operation = self->view_->convertItems(folder, selectedOnly))
                self->actions_[operation.get()] = action;
        });
}

void LVConvertViewController::showProgress(std::shared_ptr<LVConvertOperation> operation) {
    auto* sheet = new LVProgressSheet(window(), lv::ui::text("Converting photos…"),
                                      lv::ui::text("Stop converting"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->beginSheet(std::move(operation));
    if (!sheet->isVisible()) sheet->deleteLater();
}

void LVConvertViewController::showReport(const std::shared_ptr<LVConvertOperation>& operation,
                                         const LVFileArray& converted,
                                         const std::filesystem::path& folder) {
    LVCompletionAction action = LVCompletionAction::Stay;
    if (auto it = actions_.find(operation.get()); it != actions_.end()) {
        action = it->second;
        actions_.erase(it);
    }
    LVDefaults defaults;
    LVStatisticsManager& statistics = LVStatisticsManager::sharedInstance();
    std::size_t lossless = 0;
    const std::vector<LVFileOperationItemResult> results =
        operation ? operation->itemResults() : std::vector<LVFileOperationItemResult>{};
    std::vector<std::string> notes;
    bool forcedByNotes = false;
    for (const LVFileOperationItemResult& result : results) {
        if (result.status != LVFileOperationItemResult::Status::Succeeded) continue;
        if (result.lossless) ++lossless;
        for (const std::string& note : result.notes)
            notes.push_back(result.destination.filename().string() + ": " + note);
    }
    LVConversionReport report = LVConversionReport::make(converted, folderDisplayName(folder),
                                                         defaults, statistics, lossless);
    // What was converted other than as it stands, or written without (metadata a format cannot
    // hold), is said even when the summary is switched off.
    if (!notes.empty()) {
        constexpr std::size_t kShown = 5;
        std::string& text = report.informativeText;
        for (std::size_t i = 0; i < notes.size() && i < kShown; ++i) {
            if (!text.empty()) text.push_back('\n');
            text.append(notes[i]);
        }
        if (notes.size() > kShown) {
            text.push_back('\n');
            text.append(lv::formatText(lv::localized("… and %@ more."),
                                       {std::to_string(notes.size() - kShown)}));
        }
        if (!report.showsAlert) {
            // Shown for the notes only: the summary's own settings are left as they are.
            report.showsAlert = true;
            forcedByNotes = true;
            report.buttons = {LVConversionReport::Button::OK};
            report.suppressionTitle.clear();
        }
    }
    // Every photo not converted is named, with why: the alert shows for them whatever the
    // summary setting.
    if (report.addUnfinished(LVConversionReport::unfinished(results, lv::localized("converted"))))
        forcedByNotes = true;
    if (report.deliversNotification)
        lv::ui::deliverUserNotification(report.notificationTitle, report.notificationSubtitle);
    if (!report.showsAlert) {
        runCompletionAction(action);
        return;
    }
    // The progress sheet closes itself as the operation finishes, right after this completion
    // (closing it here would stop the operation it still watches).
    LVAlert alert;
    alert.style = LVAlert::Style::Informational;
    alert.messageText = report.messageText;
    alert.informativeText = report.informativeText;
    for (LVConversionReport::Button b : report.buttons)
        alert.buttons.push_back(LVConversionReport::titleOfButton(b));
    alert.suppressionText = report.suppressionTitle;
    QPointer<LVConvertViewController> self(this);
    QPointer<QWidget> owner(window());
    LVAlertPresenter::shared().beginSheet(
        window(), alert,
        [self, owner, report, folder, action, forcedByNotes,
         shown = shownEntries(results, folder)](const LVAlertAnswer& answer) {
            // Closed some other way: as "OK".
            const LVConversionReport::Button pressed =
                answer.button >= 0 && std::size_t(answer.button) < report.buttons.size()
                    ? report.buttons[std::size_t(answer.button)]
                    : LVConversionReport::Button::OK;
            // The invitation counts as followed only when its page really opened.
            bool pageOpened = false;
            if (pressed == LVConversionReport::Button::VisitProjectPage && owner)
                pageOpened = showProjectPage(owner);
            LVDefaults defaults;
            if (!forcedByNotes)
                report.finish(pressed, answer.suppressed, defaults,
                              LVStatisticsManager::sharedInstance(), pageOpened);
            if (pressed == LVConversionReport::Button::ShowInFolder && owner) {
                // The file manager selects what was written; failures are reported on the window.
                if (shown.empty())
                    launcherOf(owner)->openFolder(folder);
                else
                    launcherOf(owner)->showInFileManager(shown);
            }
            if (self) self->runCompletionAction(action);
        });
}

std::filesystem::path LVConvertViewController::sendingFolder() {
    return LVPathManager::defaultManager().cachesFolder() / "PreparingToShare";
}

void LVConvertViewController::sendConvertedItems() {
    // One sending at a time: the next one empties the folder the running one writes into.
    if (view_->items().empty() || !sending_.empty()) return;
    // The photos of the last sending are gone by now: the mail program has read them.
    const std::filesystem::path folder = sendingFolder();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!std::filesystem::create_directories(folder, ec)) {
        LVAlert alert;
        alert.style = LVAlert::Style::Critical;
        alert.messageText = lv::localized("The photos couldn't be prepared for sending.");
        alert.informativeText =
            lv::formatText(lv::localized("“%@”: %@"), {folder.string(), ec.message()});
        alert.buttons = {lv::localized("OK")};
        LVAlertPresenter::shared().beginSheet(window(), alert, {});
        return;
    }
    // Attachments are one flat list: no mirrored folders.
    LVFileManager::defaultManager().setSourceBaseFolders({});
    LVFileManager::defaultManager().setResolver(resolverForFailurePolicy(window()));
    if (auto operation = view_->convertItems(folder, false, true)) sending_.insert(operation.get());
}

void LVConvertViewController::sendFiles(const std::shared_ptr<LVConvertOperation>& operation,
                                        bool cancelled) {
    if (!operation || cancelled) return;
    std::vector<std::filesystem::path> files;
    for (const LVFileOperationItemResult& result : operation->itemResults())
        if (result.status == LVFileOperationItemResult::Status::Succeeded)
            files.push_back(result.destination);
    // Failures were answered one by one while converting; nothing made, nothing to send.
    if (!files.empty()) desktopLauncher()->sendByEmail(files);
}

void LVConvertViewController::runCompletionAction(LVCompletionAction action) {
    if (action == LVCompletionAction::ReturnToPhotoList)
        emit goBack();
    else if (action == LVCompletionAction::ClearPhotoList)
        emit clearPhotoList();
}

void LVConvertViewController::editRenameSettings() {
    if (rename_) return;
    LVBitmapConverter& converter = view_->converter();
    rename_ = new LVRenameDialog(
        window(), LVBatchRenameSettings::settingsFromDictionary(converter.renameSettings()),
        view_->items(), &converter);
    rename_->setAttribute(Qt::WA_DeleteOnClose);
    LVRenameDialog* dialog = rename_;
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        view_->converter().setRenameSettings(
            lvp::Value(dialog->settings().dictionaryRepresentation()));
    });
    // The sheet may have changed the rename presets the names pop-up lists, whatever the answer.
    connect(dialog, &QDialog::finished, this, [this] { view_->outputNames()->refresh(); });
    dialog->open();
}

LVDesktopLauncher* LVConvertViewController::desktopLauncher() const {
    return launcherOf(window());
}
