// LVUpdateOperation: loads the file-system facts and metadata of a list of records in batches of
// about a quarter of a second and reports each batch on the main queue.
//
// Batches close at the first look at the clock after kBatchInterval (kFirstBatchInterval for the
// first). Notifications (LVFileNotification.hpp), object: the operation, all delivered through
// lvp::MainQueue in this order: kLVUpdateOperationNotificationDidStart; one
// kLVUpdateOperationNotificationDidProgress per batch (kLVUpdateOperationProgressKey: fraction of
// the files done, 0..1; kLVUpdateOperationFilesKey: the batch's records, in the order of `files`);
// kLVUpdateOperationNotificationDidFinish (kLVUpdateOperationIsCancelledKey: whether it was
// cancelled). A batch holds at least one record. Records are loaded several at a time on all
// cores (lvp::concurrentApply), but batches stay contiguous and in order. Once cancelled, records
// of the unfinished batch are not reported.
//
// Ownership: shared; add it to the loading queue (lvp::OperationQueue) after the import operation
// that produced the records. Threads: main() runs on the queue; set `files` before queuing it.
// An operation cancelled before its queue starts it never runs and posts nothing (lvp::Operation).
// Errors: a record whose file cannot be read is still reported in its batch, with empty fields.
#pragma once

#include <chrono>

#include "library/LVFile.hpp"
#include "platform/dispatch/Operation.hpp"

class LVUpdateOperation : public lvp::Operation {
  public:
    static constexpr std::chrono::milliseconds kBatchInterval{250};
    // The first batch closes sooner: the browser's first photos should appear within a third of a
    // second of the drop, walk of the folders included.
    static constexpr std::chrono::milliseconds kFirstBatchInterval{100};

    explicit LVUpdateOperation(LVFileArray files = {}) : files_(std::move(files)) {}

    const LVFileArray& files() const { return files_; }
    void setFiles(LVFileArray files) { files_ = std::move(files); }

    // Loads one record as the operation does: facts, then metadata.
    static void loadFile(LVFile& file);

  protected:
    void main() override;

  private:
    LVFileArray files_;
};
