// LVProductManager: the project's own pages — its page (the README that comes with the program)
// and its manual (docs/manual.md beside it, with the rest of the documentation). Both are files
// installed with the program, never addresses on the network: the project has no web site, and a
// link that leads nowhere is worse than none. The desktop app shows them in its help window.
//
// Where they are: <prefix>/share/doc/lumivorant/ beside an installed program (its resources in
// <prefix>/share/lumivorant/), else the source tree the resources come from (README.md at its
// top, docs/ below it). Nothing else is looked for.
// Threads: the shared manager is created on first use under a lock and is read-only; every member
// may be called from any thread.
#pragma once

#include <filesystem>
#include <optional>

class LVProductManager {
  public:
    // Over the documentation beside the program's resources (LVPathManager).
    static const LVProductManager& defaultManager();

    // `documentationFolder`: the folder holding README.md and docs/ (none: no documentation).
    explicit LVProductManager(std::optional<std::filesystem::path> documentationFolder);

    // The documentation of a program whose resources are in `resourcesFolder`: the first of
    // <resources>/../doc/lumivorant and <resources>/.. that holds README.md; none otherwise.
    static std::optional<std::filesystem::path> findDocumentationFolder(
        const std::optional<std::filesystem::path>& resourcesFolder);

    const std::optional<std::filesystem::path>& documentationFolder() const { return docs_; }
    // README.md and docs/manual.md of the documentation; empty when they are not there.
    std::filesystem::path projectPage() const;
    std::filesystem::path manual() const;

  private:
    std::optional<std::filesystem::path> docs_;
};
