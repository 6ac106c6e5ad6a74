// The program's folders: XDG base folders for user data, resources found from the executable.
#include "util/LVPathManager.hpp"

#include "platform/foundation/XdgFolders.hpp"

#include <system_error>
#include "SourceDir.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPresets = "Presets";
constexpr const char* kConvert = "Convert";
constexpr const char* kRename = "Rename";
constexpr const char* kDefaultPresets = "DefaultPresets";

// True only when the folder has a DefaultPresets subfolder. Because the error_code overload is
// used, a missing or unreadable folder simply counts as false and never throws.
bool holdsDefaultPresets(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder / kDefaultPresets, ec);
}

}  // namespace

// The roots are computed on the first call only. Every later call returns the same object, so
// changes to the XDG environment or a moved executable after that are not seen.
const LVPathManager& LVPathManager::defaultManager() {
    // Function-local statics are created once, under the runtime's lock.
    static const LVPathManager manager(lvp::applicationDataFolder(), lvp::applicationConfigFolder(),
                                       lvp::applicationCacheFolder(),
                                       findResourcesFolder(executablePath()));
    return manager;
}

LVPathManager::LVPathManager(fs::path applicationSupportFolder, fs::path configFolder,
                             fs::path cachesFolder, std::optional<fs::path> resourcesFolder)
    : support_(std::move(applicationSupportFolder)),
      config_(std::move(configFolder)),
      caches_(std::move(cachesFolder)),
      resources_(std::move(resourcesFolder)) {}

fs::path LVPathManager::presetsFolder() const {
    return support_ / kPresets;
}
fs::path LVPathManager::convertPresetsFolder() const {
    return presetsFolder() / kConvert;
}
fs::path LVPathManager::renamePresetsFolder() const {
    return presetsFolder() / kRename;
}
fs::path LVPathManager::convertPresetsInResourcesFolder() const {
    // Without resources this returns an empty path. LVPresetFolder::read returns no files for an
    // empty folder path, so a store over it finds no defaults.
    return resources_ ? *resources_ / kDefaultPresets / kConvert : fs::path();
}
fs::path LVPathManager::renamePresetsInResourcesFolder() const {
    return resources_ ? *resources_ / kDefaultPresets / kRename : fs::path();
}

std::optional<fs::path> LVPathManager::findResourcesFolder(const fs::path& executable) {
    // An unknown executable skips both searches and goes straight to the source-tree fallback.
    if (!executable.empty()) {
        const fs::path bin = executable.parent_path();
        // Installed layout: for /usr/bin/<exe>, bin is /usr/bin and the candidate is
        // /usr/share/<application folder name>.
        fs::path installed = bin.parent_path() / "share" / lvp::kApplicationFolderName;
        if (holdsDefaultPresets(installed)) return installed;
        // The walk starts at the executable's own folder and climbs. It stops at the root because
        // the root's parent_path is the root itself, so without the check the loop would never
        // end.
        for (fs::path folder = bin; !folder.empty(); folder = folder.parent_path()) {
            if (holdsDefaultPresets(folder / "resources")) return folder / "resources";
            if (folder == folder.root_path()) break;
        }
    }
#ifdef LV_SOURCE_DIR
    // A build tree outside the source tree: the sources it was built from.
    if (fs::path source = fs::path(LV_SOURCE_DIR) / "resources"; holdsDefaultPresets(source))
        return source;
#endif
    return std::nullopt;
}

fs::path LVPathManager::executablePath() {
    std::error_code ec;
    // Linux only: if /proc is not mounted the read fails, and an empty path is returned instead of
    // throwing.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}
