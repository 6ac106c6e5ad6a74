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
// Errors: a record whose file cannot be read is still reported in its batch, with empty fields
// and its readProblem().
//
// With a metadata cache (LVMetadataCache), a record whose file still has the key it was cached
// under is filled from the cache without opening the file; the others are read from their files
// and written to the cache, one transaction per batch.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "library/LVFile.hpp"
#include "platform/dispatch/Operation.hpp"

class LVMetadataCache;

class LVUpdateOperation : public lvp::Operation {
  public:
    static constexpr std::chrono::milliseconds kBatchInterval{250};
    // The first batch closes sooner: the browser's first photos should appear within a third of a
    // second of the drop, walk of the folders included.
    static constexpr std::chrono::milliseconds kFirstBatchInterval{100};

    explicit LVUpdateOperation(LVFileArray files = {}) : files_(std::move(files)) {}

    const LVFileArray& files() const { return files_; }
    void setFiles(LVFileArray files) { files_ = std::move(files); }

    void setMetadataCache(std::shared_ptr<LVMetadataCache> cache) { cache_ = std::move(cache); }

    // Loads one record from its file: facts, then metadata.
    static void loadFile(LVFile& file);

    // Records filled from the cache and files read, so far.
    std::size_t cacheHits() const { return hits_.load(); }
    std::size_t filesRead() const { return reads_.load(); }

  protected:
    void main() override;

  private:
    // Fills files_[from…] from the cache while it can, collecting at most `limit` records to read
    // from their files; returns the index after the last record looked at.
    std::size_t takeFromCache(std::size_t from, std::size_t limit, LVFileArray& toRead);

    LVFileArray files_;
    std::shared_ptr<LVMetadataCache> cache_;
    std::atomic<std::size_t> hits_{0}, reads_{0};
};
