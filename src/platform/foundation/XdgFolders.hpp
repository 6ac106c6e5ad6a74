// The freedesktop base folders and the program's own folders inside them.
//
// $XDG_CONFIG_HOME, $XDG_DATA_HOME and $XDG_CACHE_HOME win when set to an absolute path (relative
// values are ignored, as the XDG base-directory rules say); otherwise ~/.config,
// ~/.local/share and ~/.cache. Tests relocate everything by setting these variables.
// Threads: safe from any thread (reads the environment; nothing is cached). Nothing is created:
// callers create the folders they write into.
#pragma once

#include <filesystem>

namespace lvp {

// The folder name of the program inside each base folder.
inline constexpr const char* kApplicationFolderName = "lumivorant";

std::filesystem::path homeFolder();
std::filesystem::path configHome();
std::filesystem::path dataHome();
std::filesystem::path cacheHome();

// <base>/lumivorant
std::filesystem::path applicationConfigFolder();
std::filesystem::path applicationDataFolder();
std::filesystem::path applicationCacheFolder();

}  // namespace lvp
