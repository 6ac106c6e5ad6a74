// The one who answers failures of file operations: the desktop app with its alerts, the command
// line with its --on-conflict policy or by asking on the terminal.
//
// Threads: resolve() is called on the operation's worker thread, one failure at a time, and the
// worker waits for the answer. An implementation that shows a window hops to the main thread
// itself (lvp::MainQueue::sync). It may be called for several operations over its life, never
// for two at once (the file manager runs one operation at a time).
// Contract: return one of failure.choices (or failure.dismissedAnswer); any other answer is taken
// as Undecided and fails the item. applyToAll is honoured for every answer but Try Again.
#pragma once

#include "operations/LVFileOperationFailure.hpp"
#include "operations/LVResolveAction.hpp"

class LVFileOperation;

class LVFileOperationResolver {
  public:
    virtual ~LVFileOperationResolver() = default;
    virtual LVResolveAction resolve(const LVFileOperation& operation,
                                    const LVFileOperationFailure& failure) = 0;
};
