// Base folders from the XDG environment variables, falling back to the home folder.
#include "platform/foundation/XdgFolders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace lvp {
namespace fs = std::filesystem;

namespace {

fs::path fromEnvironment(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // Only an absolute value counts; an empty or relative one falls back to a folder below home.
    if (value && value[0] == '/') return fs::path(value);
    return homeFolder() / fallbackBelowHome;
}

}  // namespace

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return fs::path(home);
    // No usable $HOME (services, stripped environments): ask the password database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry;
    passwd* result = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir)
        return fs::path(result->pw_dir);
    // This is the last resort when no home folder can be found.
    return fs::temp_directory_path();
}

fs::path configHome() {
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}
fs::path dataHome() {
    return fromEnvironment("XDG_DATA_HOME", ".local/share");
}
fs::path cacheHome() {
    return fromEnvironment("XDG_CACHE_HOME", ".cache");
}

fs::path applicationConfigFolder() {
    // XDG_CONFIG_HOME=/tmp/c gives /tmp/c/lumivorant; with it unset, the result is
    // ~/.config/lumivorant.
    return configHome() / kApplicationFolderName;
}
fs::path applicationDataFolder() {
    return dataHome() / kApplicationFolderName;
}
fs::path applicationCacheFolder() {
    return cacheHome() / kApplicationFolderName;
}

}  // namespace lvp
