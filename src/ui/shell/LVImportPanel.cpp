/*
 * Opens the shared open panel for adding photos: files and folders, several at once, filtered by
 * name patterns built from the importable type identifiers. It starts in the folder that
 * panelStartFolder derives from the value stored under kLVLastFolderImportedKey. On confirmation,
 * the panel's current folder is stored back, and `chosen` receives the paths only when some were
 * picked.
 */
#include "ui/shell/LVImportPanel.hpp"

#include "library/LVImportScreen.hpp"
#include "library/LVUTType.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/common/ImageFileFilters.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVDropPaths.hpp"
#include "util/Localization.hpp"

namespace lv::ui {

void beginImportPanel(QWidget* window,
                      std::function<void(std::vector<std::filesystem::path>)> chosen) {
    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    LVOpenPanelRequest request;
    request.prompt = lv::localized("Add");
    request.chooseFiles = true;
    request.chooseFolders = true;
    request.multiple = true;
    request.startFolder = panelStartFolder(defaults.string(kLVLastFolderImportedKey));
    const std::set<std::string> allowed = LVUTType::allowedTypeIdentifiers();
    request.nameFilters = imageNamePatterns({allowed.begin(), allowed.end()});
    LVAlertPresenter::shared().beginOpenPanel(
        window, request, [chosen = std::move(chosen)](const LVOpenPanelAnswer& answer) {
            // A cancelled panel neither stores the folder nor calls `chosen`.
            if (!answer.confirmed) return;
            if (!answer.currentFolder.empty())
                lvp::UserDefaults::standard().set(kLVLastFolderImportedKey,
                                                  lvp::Value(answer.currentFolder.string()));
            if (chosen && !answer.paths.empty()) chosen(answer.paths);
        });
}

}  // namespace lv::ui
