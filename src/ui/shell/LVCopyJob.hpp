// LVCopyJob: runs a copy of photo files on the program's serial file-operation queue, asking the
// user (through `resolve`, on the main thread) when a file fails, and reporting progress and the
// end on the main thread.
//
// This is the shell's one seam to the file operations: the copying itself is the engine's
// (LVBatchCopy::copyOne with its conflict policies); answers follow the failure alerts — Skip,
// Replace, Keep Both Files, Try Again, Stop — and "Apply to All" reuses an answer for later
// failures of the same kind (error domain and code) for this run only; Try Again always asks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/LVBatchConversion.hpp"
#include "platform/dispatch/Operation.hpp"
#include "ui/shell/LVFailureAlert.hpp"

struct LVCopyFailure {
    LVFailureKind kind;
    std::string message;      // "“a.jpg” couldn't be copied to “Out”."
    std::string informative;  // the reason, with the suggestion when there is one
    bool applyToAll = false;
};

struct LVCopyReport {
    std::vector<LVBatchResult> results;  // one per item handled, in order
    bool cancelled = false;
};

class LVCopyJob {
  public:
    struct Delegate {
        std::function<void(std::size_t index, const std::string& fileName)> willProcessFile;
        std::function<LVFailureAnswer(const LVCopyFailure&)> resolve;
        std::function<void(const LVCopyReport&)> finished;
    };

    // Queues the copy of `items`; the operation may be cancelled (the progress sheet's stop).
    static std::shared_ptr<lvp::Operation> start(std::vector<LVBatchItem> items, Delegate delegate);
    // Waits until every queued copy has finished (tests and quitting).
    static void waitUntilIdle();

    LVCopyJob() = delete;
};
