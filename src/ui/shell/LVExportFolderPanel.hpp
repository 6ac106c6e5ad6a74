// The folder panel of the copy and convert commands: one folder, starting in "LastFolderExported"
// (or the Pictures folder). On confirmation it stores the folder chosen there, so the next panel
// opens in the last folder used; a chosen path that is not a reachable folder gives the "The
// selected folder couldn't be accessed." sheet and nothing else.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace lv::ui {

// `message` is the panel's text; `chosen` runs on the main thread with the folder.
void chooseExportFolder(QWidget* window, const std::string& message,
                        std::function<void(const std::filesystem::path&)> chosen);

}  // namespace lv::ui
