// LVBatchCopy: copying photo files into a folder, keeping their names or under names from a
// rename pattern, with the policy for destinations that already exist.
//
// Every copy is first written completely to a hidden temporary file in the destination folder and
// then moved into place; unless the policy is Replace, the move refuses to replace anything (an
// atomic check and move, so a file that appears meanwhile is not clobbered), and two photos given
// the same name never overwrite each other: the second meets an existing file. Originals are only
// read. The plan (plan()) gives exactly the names run() writes when nothing exists at the
// destinations yet (KeepBoth may choose "name 2.ext" for a name that is taken).
// Threads: plan() and run() block the calling thread; the progress callback is called on it.
// Errors: per-photo failures are reported in the results, never thrown.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "convert/LVBatchConversion.hpp"
#include "rename/LVBatchRenamer.hpp"

struct LVBatchCopyPlan {
    std::vector<LVBatchItem> items;  // source → destination, in the order of the files
    LVBatchRenameCheck check;        // the destination names, their counts and duplicates
};

class LVBatchCopy {
  public:
    // Destinations in `folder` for `files`: each file's own name, or with a pattern the renamer's
    // name for the i-th file (index i), read from the photo's metadata.
    static LVBatchCopyPlan plan(const std::vector<std::filesystem::path>& files,
                                const std::filesystem::path& folder,
                                const LVBatchRenameSettings* pattern);

    // Results in item order; status Converted means copied.
    using Progress =
        std::function<void(std::size_t done, std::size_t total, const LVBatchResult& result)>;
    static std::vector<LVBatchResult> run(const std::vector<LVBatchItem>& items,
                                          LVConflictPolicy policy, const Progress& progress = {});
    static LVBatchResult copyOne(const LVBatchItem& item, LVConflictPolicy policy);
};
