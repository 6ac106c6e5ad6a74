// Running a copy or a conversion from the command line through LVFileManager: progress on a
// terminal, failures answered by the --on-conflict policy or, with --interactive on a terminal, by
// asking (as `cp -i` does), one line per failed photo on stderr, and the counts for the summary.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "operations/LVPolicyResolver.hpp"

class LVBitmapConverter;

namespace lv::cli {

struct FileOperationRequest {
    std::string_view command;                  // "convert" or "copy", for messages
    std::vector<std::filesystem::path> files;  // in order
    std::vector<std::string> names;            // destination file names, parallel to files
    std::filesystem::path folder;
    LVConflictPolicy policy = LVConflictPolicy::Fail;
    bool interactive = false;
    const LVBitmapConverter* converter = nullptr;  // null: copy
    int jobs = 0;                                  // conversions at once; below 1: one per core
    bool companions = true;  // copy: take sidecars and RAW+JPEG partners along
    // Copy: folders made for it (outermost first), recorded with the copy so undo removes them.
    std::vector<std::filesystem::path> createdFolders = {};
    // Folders whose trees are mirrored below `folder` (LVFileManager::setSourceBaseFolders).
    std::vector<std::filesystem::path> baseFolders = {};
    // Without --interactive: what a photo that fails does to the run (--on-error).
    LVFailurePolicy failures = LVFailurePolicy::SkipAndReport;
};

struct FileOperationSummary {
    std::size_t succeeded = 0, failed = 0, skipped = 0, notProcessed = 0;
    // Sidecars and partners copied along with the photos (copy only).
    std::size_t companionsCopied = 0, companionsFailed = 0, companionsSkipped = 0;
    std::size_t lossless = 0;    // of the succeeded
    std::size_t unreadable = 0;  // of the failed: the photo could not be read
    int signal = 0;              // SIGINT or SIGTERM when the run was interrupted, else 0
};

// The exit status of a run: 128 + the signal when interrupted (130 for SIGINT), 1 when a photo
// asked for was not done (`extraFailures` or a failed companion included), 0 otherwise.
int exitStatus(const FileOperationSummary& summary, std::size_t extraFailures);

// The folders among `inputs` (the trees --recursive mirrors).
std::vector<std::filesystem::path> inputFolders(const std::vector<std::filesystem::path>& inputs);
// The destination of photo i relative to the request's folder: its mirrored folder and name i.
std::vector<std::string> relativeDestinations(const FileOperationRequest& request);
// Warns on stderr about each destination `relative` names more than once ("only the first can be
// `done` under that name").
void warnSharedDestinations(std::string_view command, std::string_view done,
                            const std::vector<std::string>& relative);

// Blocks until the operation has finished. Call from the main thread. SIGINT and SIGTERM while
// it runs stop it after the photos under way (finished and placed; temporary files removed): the
// summary says so (`signal`), and a second signal ends the process at once.
FileOperationSummary runFileOperation(const FileOperationRequest& request);

// "3 converted[ (2 lossless)], 1 failed[, 2 skipped][, 4 not processed (stopped)][, 5 left
// out]" on stdout, with `verb` ("converted", "copied"), `extraFailures` (photos asked for that the
// walk could not take) added to failed and `leftOut` (files the walk met but did not take, each
// named on stderr), then "; companion files: 2 copied[, 1 failed][, 1 skipped]" when a copy met
// any.
void printSummary(std::string_view verb, const FileOperationSummary& summary,
                  std::size_t extraFailures, std::size_t leftOut = 0);

// Parses the --on-conflict value; false (with the usage error printed, the choices listed and
// `status` set) for an unknown one.
bool parseConflictPolicy(std::string_view command, std::string_view text, LVConflictPolicy& policy,
                         int& status);
// Parses the --on-error value (skip or stop) the same way.
bool parseFailurePolicy(std::string_view command, std::string_view text, LVFailurePolicy& policy,
                        int& status);

// Refuses a run that would write over one of its own photos (a destination that is a source,
// by path or as the same file): names them on stderr before anything is written. True when
// refused.
bool refuseWritingOverSources(const FileOperationRequest& request);
// Checks that the output folder takes files (LVFileManager::checkWritableFolder), saying why
// not on stderr. False when it does not.
bool checkOutputFolder(std::string_view command, const std::filesystem::path& folder);

}  // namespace lv::cli
