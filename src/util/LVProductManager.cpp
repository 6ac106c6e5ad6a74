// The project's own pages: the README and the manual installed with the program.
#include "util/LVProductManager.hpp"

#include <system_error>

#include "util/LVPathManager.hpp"

namespace {

// Gives back the path only when it names a regular file. The error_code overload keeps a missing
// or unreadable path from throwing. Any such error gives an empty path, which callers treat as
// absent.
std::filesystem::path existing(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file : std::filesystem::path();
}

}  // namespace

const LVProductManager& LVProductManager::defaultManager() {
    // This function-local static searches for the folder once, on the first call. Every later call
    // returns the same manager, even if README.md appears or disappears afterwards.
    static const LVProductManager manager(
        findDocumentationFolder(LVPathManager::defaultManager().resourcesFolder()));
    return manager;
}

LVProductManager::LVProductManager(std::optional<std::filesystem::path> documentationFolder)
    : docs_(std::move(documentationFolder)) {}

std::optional<std::filesystem::path> LVProductManager::findDocumentationFolder(
    const std::optional<std::filesystem::path>& resourcesFolder) {
    if (!resourcesFolder) return std::nullopt;
    const std::filesystem::path above = resourcesFolder->parent_path();
    // The installed layout is tried before the parent folder itself, so when both hold README.md
    // the installed copy wins.
    for (const std::filesystem::path& candidate : {above / "doc" / "lumivorant", above})
        if (!existing(candidate / "README.md").empty()) return candidate;
    return std::nullopt;
}

std::filesystem::path LVProductManager::projectPage() const {
    return docs_ ? existing(*docs_ / "README.md") : std::filesystem::path();
}

std::filesystem::path LVProductManager::manual() const {
    return docs_ ? existing(*docs_ / "docs" / "manual.md") : std::filesystem::path();
}
