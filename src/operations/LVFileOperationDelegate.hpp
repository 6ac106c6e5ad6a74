// What a progress view hears from a file operation.
//
// Threads: every call arrives on the main queue, asynchronously, in this order: didStart once,
// willProcessFile as files go by (at most one per progressTimeInterval, and once more just
// before a failure of that file is resolved), didFinish once after the completion handler ran.
// Ownership: the operation does not own its delegate; clear it (setDelegate(nullptr)) on the main
// thread before the delegate goes away. Calls already queued then see no delegate.
#pragma once

#include "library/LVFile.hpp"

class LVFileOperation;

class LVFileOperationDelegate {
  public:
    virtual ~LVFileOperationDelegate() = default;
    virtual void fileOperationDidStart(LVFileOperation&) {}
    virtual void fileOperationWillProcessFile(LVFileOperation&, const LVFileRef&) {}
    virtual void fileOperationDidFinish(LVFileOperation&) {}
};
