#include "ui/shell/LVExportFolderPanel.hpp"

#include <system_error>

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
    request.startFolder = panelStartFolder(defaults.string(LVDefaultsKey::kLastFolderExported));
    LVAlertPresenter::shared().beginOpenPanel(
        window, request, [window, chosen = std::move(chosen)](const LVOpenPanelAnswer& answer) {
            if (!answer.confirmed) return;
            if (!answer.currentFolder.empty())
                lvp::UserDefaults::standard().set(LVDefaultsKey::kLastFolderExported,
                                                  lvp::Value(answer.currentFolder.string()));
            std::error_code ec;
            if (answer.paths.empty() || !std::filesystem::is_directory(answer.paths.front(), ec)) {
                LVAlert alert;
                alert.style = LVAlert::Style::Critical;
                alert.messageText = lv::localized("The selected folder couldn't be accessed.");
                alert.buttons = {lv::localized("OK")};
                LVAlertPresenter::shared().beginSheet(window, alert, {});
                return;
            }
            chosen(answer.paths.front());
        });
}

}  // namespace lv::ui
