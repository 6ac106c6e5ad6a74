// The file paths a drop carries: local files only, each with its symbolic links resolved.
#pragma once

#include <filesystem>
#include <vector>

class QMimeData;

namespace lv::ui {

std::vector<std::filesystem::path> droppedPaths(const QMimeData* mime);

// Where the panels start: `stored` when it is still a folder, else the user's Pictures folder.
std::filesystem::path panelStartFolder(const std::string& stored);

}  // namespace lv::ui
