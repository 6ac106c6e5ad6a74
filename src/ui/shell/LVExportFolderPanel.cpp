/*
 * Shows a folder-only open panel and, once the user confirms, remembers the folder, checks that it
 * is reachable and writable, and only then hands it to the caller. The answer arrives later in the
 * callback, which fetches the defaults again instead of using the reference taken before. Each
 * failed check shows a critical sheet over the window and ends there, so `chosen` runs only with a
 * checked folder.
 */
#include "ui/shell/LVExportFolderPanel.hpp"

#include <system_error>

#include "operations/LVFileManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVDropPaths.hpp"
#include "util/Localization.hpp"

namespace lv::ui {

void chooseExportFolder(QWidget* window, const std::string& message,
                        std::function<void(const std::filesystem::path&)> chosen) {
    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    LVOpenPanelRequest request;
    request.message = message;
    request.prompt = lv::localized("Choose");
    request.chooseFolders = true;
    // An empty or vanished stored folder falls back to Pictures, then to home, through
    // panelStartFolder.
    request.startFolder = panelStartFolder(defaults.string(LVDefaultsKey::kLastFolderExported));
    LVAlertPresenter::shared().beginOpenPanel(
        window, request, [window, chosen = std::move(chosen)](const LVOpenPanelAnswer& answer) {
            // A cancelled panel changes no default and calls nothing.
            if (!answer.confirmed) return;
            std::error_code ec;
            // Only the first path is used; an empty path list counts as unreachable.
            const bool reachable =
                !answer.paths.empty() && std::filesystem::is_directory(answer.paths.front(), ec);
            // The folder chosen, not the one the panel was showing (a typed path leaves that
            // where it started): the next panel opens in it, ready to choose it again.
            const std::filesystem::path remembered =
                reachable ? answer.paths.front() : answer.currentFolder;
            // With no reachable choice and no panel folder, the stored default keeps its old
            // value.
            if (!remembered.empty())
                lvp::UserDefaults::standard().set(LVDefaultsKey::kLastFolderExported,
                                                  lvp::Value(remembered.string()));
            if (!reachable) {
                LVAlert alert;
                alert.style = LVAlert::Style::Critical;
                alert.messageText = lv::localized("The selected folder couldn't be accessed.");
                alert.buttons = {lv::localized("OK")};
                LVAlertPresenter::shared().beginSheet(window, alert, {});
                return;
            }
            // A folder that takes no files is said now, not by every photo of the batch.
            LVError error;
            if (!LVFileManager::checkWritableFolder(answer.paths.front(), &error)) {
                LVAlert alert;
                alert.style = LVAlert::Style::Critical;
                alert.messageText = error.description;
                alert.informativeText =
                    error.failureReason + " " + lv::localized("Choose another folder.");
                alert.buttons = {lv::localized("OK")};
                LVAlertPresenter::shared().beginSheet(window, alert, {});
                return;
            }
            // This is the same path that both checks passed.
            chosen(answer.paths.front());
        });
}

}  // namespace lv::ui
