// LVCopyJournal: the record of copies made into folders, kept so that the last copy can be undone
// (the app's Edit ▸ Undo after copying, `lumivorant undo`).
//
// Files: one property list per copy (LVCopyJournalOperation) in the journal folder,
// <data>/Journal/<UTC time>-<pid>-<n>.plist, written atomically, so names sort by time and two
// programs copying at once never write the same file. The newest kKeptOperations records are
// kept; older ones are removed when a new one is recorded. A record that cannot be parsed or is
// not a valid copy record is set aside as "<name>.corrupt.plist" and reported in the warnings;
// it never stops reading the others. An unreadable record is reported and left alone.
//
// Undo removes only what the copy created and what is still as the copy left it: a file whose
// size and checksum still match; a replaced file ("Replace") is never removed, nor is a changed
// one, nor one without a checksum; then the folders the copy created, innermost first, only when
// empty (rmdir). The record is then marked undone (also when something was kept), so the next
// undo takes the copy before it.
//
// Threads: no shared state besides the folder; any thread. undoLast() blocks while it reads every
// file of the copy back (several GB/s from cache, disk speed otherwise), so a window runs it off
// its main thread. Another program may record or undo at the same time: each record is read and
// written whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "operations/LVCopyJournalOperation.hpp"
#include "operations/LVUndoReport.hpp"
#include "platform/foundation/Error.hpp"

class LVCopyJournal {
  public:
    static constexpr std::size_t kKeptOperations = 200;
    static constexpr const char* kFolderName = "Journal";

    // On <data folder>/Journal (LVPathManager).
    static LVCopyJournal& sharedJournal();

    explicit LVCopyJournal(std::filesystem::path folder);
    const std::filesystem::path& folder() const { return folder_; }

    // Writes `operation` (a new record when it has no identifier yet: one is given; otherwise the
    // record of that identifier is written over). The folder is created when missing.
    bool record(LVCopyJournalOperation& operation, LVError* error = nullptr);
    // Adds folders made for a recorded copy (outermost first), so undo removes them when empty.
    bool addCreatedFolders(const std::string& identifier,
                           const std::vector<std::filesystem::path>& folders,
                           LVError* error = nullptr);

    // The records, newest first (at most `limit`; 0: all). Damaged ones are set aside and
    // reported in `warnings`.
    std::vector<LVCopyJournalOperation> operations(std::size_t limit = 0,
                                                   std::vector<std::string>* warnings = nullptr);
    // The newest record not undone yet: what undoLast() would undo.
    std::optional<LVCopyJournalOperation> lastOperation(
        std::vector<std::string>* warnings = nullptr);

    // Undoes the last copy not undone yet (see above). True when it was undone completely; false
    // when there was nothing to undo (report.operation empty) or something could not be undone
    // (report.kept, report.warnings).
    bool undoLast(LVUndoReport& report);
    // Undoes `operation` (a record of this journal) the same way.
    bool undo(const LVCopyJournalOperation& operation, LVUndoReport& report);

  private:
    std::filesystem::path pathFor(const std::string& identifier) const;
    std::optional<LVCopyJournalOperation> load(const std::filesystem::path& file,
                                               std::vector<std::string>* warnings);
    std::vector<std::filesystem::path> recordFiles() const;  // newest first
    void prune();

    std::filesystem::path folder_;
};
