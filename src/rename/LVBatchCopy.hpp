// LVBatchCopy: the plan of a copy into a folder — each photo's destination, keeping its name or
// under the renamer's name from a pattern. The copying itself is an LVCopyOperation
// (src/operations), which writes exactly these names when nothing exists at the destinations yet.
// Threads: plan() blocks the calling thread.
#pragma once

#include <filesystem>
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
};
