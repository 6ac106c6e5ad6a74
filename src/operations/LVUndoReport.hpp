// LVUndoReport: what undoing a copy did — the operation undone, the files and folders removed,
// what was left in place and why, what needed nothing (already gone), and journal warnings (a
// damaged record set aside, the record that could not be marked undone).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "operations/LVCopyJournalOperation.hpp"

struct LVUndoReport {
    struct Item {
        std::filesystem::path path;
        std::string reason;
    };
    std::optional<LVCopyJournalOperation> operation;  // none: there was nothing to undo
    std::vector<std::filesystem::path> removedFiles, removedFolders;
    std::vector<Item> kept;     // not undone: still there, with why
    std::vector<Item> missing;  // no longer there, so nothing to remove
    std::vector<std::string> warnings;

    // Something was undone and nothing of it was left behind.
    bool isComplete() const { return operation && kept.empty(); }
};
