/*
 * Keeps one process-wide list of the folders the user added, each in normalized absolute form and
 * each only once. The list goes to the file manager as its base folders only while the defaults
 * keep the folder structure.
 */
#include "ui/shell/LVImportedFolders.hpp"

#include <algorithm>

#include "operations/LVDefaults.hpp"
#include "operations/LVFileManager.hpp"

LVImportedFolders& LVImportedFolders::shared() {
    static LVImportedFolders folders;
    return folders;
}

void LVImportedFolders::remember(const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& path : paths) {
        std::error_code ec;
        // Files and paths that cannot be checked are skipped.
        if (!std::filesystem::is_directory(path, ec)) continue;
        // One spelling per folder, so "a/b/" and "a/./b" are not kept twice.
        std::filesystem::path folder = LVFileManager::absoluteNormalFolder(path);
        if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end())
            folders_.push_back(std::move(folder));
    }
}

void LVImportedFolders::applyTo(LVFileManager& manager, const LVDefaults& defaults) const {
    manager.setSourceBaseFolders(
        defaults.keepsFolderStructure() ? folders_ : std::vector<std::filesystem::path>{});
}
