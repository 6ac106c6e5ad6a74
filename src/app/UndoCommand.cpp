// `lumivorant undo`: removes the files of the last copy from the copy journal, or lists copies.
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "app/CommandLine.hpp"
#include "operations/LVCopyJournal.hpp"

namespace lv::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: lumivorant undo [--list | --dry-run]\n"
    "\n"
    "Undoes the last copy made by Lumivorant (`lumivorant copy` or the app) that is not undone\n"
    "yet: removes the files it created that are still as it left them (same size and checksum),\n"
    "then the folders it created when they are empty, and marks it undone, so the next undo takes\n"
    "the copy before it. A file changed since the copy, and a file that existed before and was\n"
    "replaced by the copy, are kept and reported; then the exit status is 1.\n"
    "\n"
    "Options:\n"
    "  --list, -l      list the recent copies, newest first (* marks the one undo takes)\n"
    "  --dry-run, -n   show the copy undo would take and its files; change nothing\n";

// Companion entries are counted apart from the main files: 5 entries of which 2 are companions
// give "DATE  3 files + 2 companions → FOLDER".
std::string describeCopy(const LVCopyJournalOperation& op) {
    std::size_t companions = 0;
    // The companion flag is added as a number, so each true flag counts 1.
    for (const LVCopyJournalEntry& e : op.files) companions += e.companion;
    std::string text = localDateText(op.date) + "  " +
                       std::to_string(op.files.size() - companions) +
                       (op.files.size() - companions == 1 ? " file" : " files");
    if (companions)
        text +=
            " + " + std::to_string(companions) + (companions == 1 ? " companion" : " companions");
    return text + " → " + op.folder.string();
}

void printWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings)
        std::fprintf(stderr, "lumivorant undo: warning: %s\n", w.c_str());
}

int list(LVCopyJournal& journal) {
    std::vector<std::string> warnings;
    // The journal fills `warnings` while reading; they go to stderr before the list is printed.
    std::vector<LVCopyJournalOperation> ops = journal.operations(20, &warnings);
    printWarnings(warnings);
    if (ops.empty()) std::printf("No copies recorded.\n");
    bool marked = false;
    for (const LVCopyJournalOperation& op : ops) {
        // Only the first operation not yet undone gets the star; with the list newest first, as
        // the usage text says, that is the copy undo takes: [undone, open, open] stars the second.
        const bool next = !marked && !op.isUndone();
        marked = marked || next;
        std::string line = (next ? "* " : "  ") + describeCopy(op);
        // Undone copies stay in the list, followed by the date they were undone.
        if (op.undoneDate) line += "  (undone " + localDateText(*op.undoneDate) + ")";
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int dryRun(LVCopyJournal& journal) {
    std::vector<std::string> warnings;
    std::optional<LVCopyJournalOperation> op = journal.lastOperation(&warnings);
    printWarnings(warnings);
    if (!op) {
        std::printf("Nothing to undo.\n");
        return 0;
    }
    std::printf("Would undo the copy of %s\n", describeCopy(*op).c_str());
    // Files that replaced an existing one are shown as kept, matching what the real undo leaves in
    // place.
    for (const LVCopyJournalEntry& e : op->files)
        std::printf("  %s%s\n", e.destination.c_str(),
                    e.replaced ? "  (replaced an existing file: kept)" : "");
    // Created folders are listed too, with the reminder that undo removes them only when empty.
    for (const fs::path& f : op->createdFolders) std::printf("  %s/  (when empty)\n", f.c_str());
    return 0;
}

int undo(LVCopyJournal& journal) {
    LVUndoReport report;
    const bool complete = journal.undoLast(report);
    // No operation in the report means nothing was left to undo; the journal's warnings still
    // print.
    if (!report.operation) {
        printWarnings(report.warnings);
        std::printf("Nothing to undo.\n");
        return 0;
    }
    std::printf("Undid the copy of %s\n", describeCopy(*report.operation).c_str());
    // Kept files go to stderr with the journal's reason for each, before the summary line.
    for (const LVUndoReport::Item& k : report.kept)
        std::fprintf(stderr, "lumivorant undo: %s: %s\n", k.path.c_str(), k.reason.c_str());
    printWarnings(report.warnings);
    // A summary reads e.g. "4 removed, 1 kept, 2 already gone, 1 folder removed"; the last two
    // parts appear only when their counts are not zero.
    std::string line = std::to_string(report.removedFiles.size()) + " removed, " +
                       std::to_string(report.kept.size()) + " kept";
    if (!report.missing.empty())
        line += ", " + std::to_string(report.missing.size()) + " already gone";
    if (!report.removedFolders.empty())
        line += ", " + std::to_string(report.removedFolders.size()) +
                (report.removedFolders.size() == 1 ? " folder" : " folders") + " removed";
    std::printf("%s\n", line.c_str());
    // Exit status 1 whenever undoLast reports the undo as not complete.
    return complete ? 0 : 1;
}

}  // namespace

int runUndo(CommandArgs args) {
    enum class Mode { Undo, List, DryRun } mode = Mode::Undo;
    // Arguments are scanned in order: the last of --list and --dry-run wins, --help exits at once
    // where it stands, and an unknown argument before --help ends the run first.
    for (std::string_view a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--list" || a == "-l") {
            mode = Mode::List;
        } else if (a == "--dry-run" || a == "-n") {
            mode = Mode::DryRun;
        } else {
            return reportUsageError("undo",
                                    std::string("unknown argument “") + std::string(a) + "”");
        }
    }
    // All three modes work on the one shared journal.
    LVCopyJournal& journal = LVCopyJournal::sharedJournal();
    switch (mode) {
        case Mode::List:
            return list(journal);
        case Mode::DryRun:
            return dryRun(journal);
        // Undo only leaves the switch, so it is what runs when no argument is given.
        case Mode::Undo:
            break;
    }
    return undo(journal);
}

}  // namespace lv::cli
