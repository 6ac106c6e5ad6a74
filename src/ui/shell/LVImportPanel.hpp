// The add-photos panel shared by the start view and the photo list: several files of the types
// that can be imported and folders (searched for photos), starting in "LastFolderImported" (else
// Pictures), which it updates.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace lv::ui {

void beginImportPanel(QWidget* window,
                      std::function<void(std::vector<std::filesystem::path>)> chosen);

}  // namespace lv::ui
