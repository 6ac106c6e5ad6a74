// LVPathManager: the program's folders on disk — settings, data (presets), caches and the read-only
// resources that ship with it (the default presets).
//
// Linux layout (freedesktop base folders, see platform/foundation/XdgFolders.hpp):
//   settings          $XDG_CONFIG_HOME/lumivorant/          (user defaults)
//   data              $XDG_DATA_HOME/lumivorant/            (the application-support folder)
//   presets           <data>/Presets/Convert, <data>/Presets/Rename
//   caches            $XDG_CACHE_HOME/lumivorant/
//   resources         <prefix>/share/lumivorant/ beside an installed <prefix>/bin/lumivorant, else
//                     the source tree's resources/ found above a build-tree executable
//   default presets   <resources>/DefaultPresets/Convert, <resources>/DefaultPresets/Rename
// The folders of every kind are named "lumivorant" after the program, as XDG asks.
//
// Nothing here creates a folder: writers create what they write into.
// Ownership and threads: the shared manager is created on first use under a lock, computes its
// roots once and is read-only afterwards; every member may be called from any thread. Tests make
// their own managers over scratch folders.
#pragma once

#include <filesystem>
#include <optional>

class LVPathManager {
  public:
    // The program's manager: roots from the XDG environment and the running executable, read once.
    static const LVPathManager& defaultManager();

    LVPathManager(std::filesystem::path applicationSupportFolder,
                  std::filesystem::path configFolder, std::filesystem::path cachesFolder,
                  std::optional<std::filesystem::path> resourcesFolder);

    const std::filesystem::path& applicationSupportFolder() const { return support_; }
    const std::filesystem::path& configFolder() const { return config_; }
    const std::filesystem::path& cachesFolder() const { return caches_; }
    // Empty when the resources could not be found (an executable moved away from its data).
    const std::optional<std::filesystem::path>& resourcesFolder() const { return resources_; }

    std::filesystem::path presetsFolder() const;
    std::filesystem::path convertPresetsFolder() const;
    std::filesystem::path renamePresetsFolder() const;
    // Empty paths when there are no resources.
    std::filesystem::path convertPresetsInResourcesFolder() const;
    std::filesystem::path renamePresetsInResourcesFolder() const;

    // The resources of an executable at `executable`: <exe>/../share/lumivorant when it holds
    // DefaultPresets (an installed program), else the first resources/ holding DefaultPresets in a
    // folder above the executable (a build tree inside the source tree), else the source tree this
    // program was built from when it still exists.
    static std::optional<std::filesystem::path> findResourcesFolder(
        const std::filesystem::path& executable);
    // The running executable (/proc/self/exe); empty when unknown.
    static std::filesystem::path executablePath();

  private:
    std::filesystem::path support_, config_, caches_;
    std::optional<std::filesystem::path> resources_;
};
