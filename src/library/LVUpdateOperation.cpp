// The update operation: time-sliced, parallel loading of records with batch reports.
#include "library/LVUpdateOperation.hpp"

#include <algorithm>

#include "library/LVFileNotification.hpp"
#include "library/LVMetadataCache.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/dispatch/MainQueue.hpp"

namespace {

// Records read from their files between two looks at the clock: enough to keep both cores busy,
// few enough that a batch overshoots its quarter second by little.
constexpr std::size_t kRecordsPerStep = 8;
// Records taken from the cache between two looks at the clock (a few microseconds each).
constexpr std::size_t kCachedRecordsPerStep = 256;

// The caller checks fileKey() before calling, as it is dereferenced here; the entry is built only
// after the file was loaded.
LVMetadataCache::Entry cacheEntry(const LVFile& file) {
    LVMetadataCache::Entry e;
    e.path = file.filePath();
    e.record.key = *file.fileKey();
    e.record.type = file.fileType();
    e.record.created = file.fileCreationDate();
    e.record.problem = file.readProblem();
    e.record.values = file.fileInfo().fileValues();  // without the sidecars' marks
    return e;
}

}  // namespace

void LVUpdateOperation::loadFile(LVFile& file) {
    file.reloadFileInfo();
    file.reloadMetadata();
}

// Stops at the first of: the end of files_, kCachedRecordsPerStep records looked at, or `limit`
// records collected to read. With from = 0 and limit 8, eight misses in a row return 8 with eight
// records to read; 256 hits return 256 with none. A call with from < size always looks at one
// record at least.
std::size_t LVUpdateOperation::takeFromCache(std::size_t from, std::size_t limit,
                                             LVFileArray& toRead) {
    const std::size_t end = std::min(files_.size(), from + kCachedRecordsPerStep);
    std::size_t i = from;
    for (; i < end && toRead.size() < limit; ++i) {
        LVFile& file = *files_[i];
        // Without a cache, or when the file cannot be queried, the status is empty, so the record
        // has no cache lookup and goes to be read from its file.
        const std::optional<LVFileStatus> status = cache_ ? file.queryStatus() : std::nullopt;
        std::optional<LVCachedRecord> record =
            status ? cache_->lookup(file.filePath(), status->key) : std::nullopt;
        if (!record) {
            toRead.push_back(files_[i]);
            continue;
        }
        // A hit fills the record from the cached type, values and problem without opening the
        // file; the record is moved from, as it is not used again.
        file.reloadFileInfo(*status, std::move(record->type));
        file.fileInfo().setValues(std::move(record->values));
        file.setReadProblem(std::move(record->problem));
        ++hits_;
    }
    return i;
}

void LVUpdateOperation::main() {
    using Clock = std::chrono::steady_clock;
    // Each main-queue block holds this pointer, so the operation lives until its last notification
    // is posted.
    auto self = std::static_pointer_cast<LVUpdateOperation>(shared_from_this());
    lvp::MainQueue::async([self] {
        lvp::NotificationCenter::defaultCenter().post(
            std::string(kLVUpdateOperationNotificationDidStart), self.get());
    });

    const std::size_t n = files_.size();
    std::size_t done = 0;
    // Checked before the loop, so an operation cancelled at the start posts DidStart and DidFinish
    // (cancelled) with no DidProgress.
    bool cancelled = isCancelled();
    LVFileArray toRead;
    std::vector<LVMetadataCache::Entry> toStore;
    while (done < n && !cancelled) {
        const Clock::time_point deadline =
            Clock::now() + (done == 0 ? kFirstBatchInterval : kBatchInterval);
        const std::size_t first = done;
        while (done < n) {
            if (isCancelled()) {
                cancelled = true;
                break;
            }
            toRead.clear();
            // The returned index covers the records queued in toRead too; they are loaded just
            // below, so `done` counts every record handled once this step ends.
            done = takeFromCache(done, kRecordsPerStep, toRead);
            // Each index loads a different record, so the parallel calls share no record.
            lvp::concurrentApply(toRead.size(), [&](std::size_t i) { loadFile(*toRead[i]); });
            reads_ += toRead.size();
            // Only records that got a key are written; cacheEntry dereferences it.
            if (cache_)
                for (const LVFileRef& f : toRead)
                    if (f->fileKey()) toStore.push_back(cacheEntry(*f));
            // The clock is read after a whole step, so a batch runs past its deadline by at most
            // one step and always holds one record at least.
            if (Clock::now() > deadline) break;
        }
        // Written even when cancelled: those files were read.
        if (cache_) cache_->store(toStore);
        toStore.clear();
        if (cancelled) break;
        // The batch is files_[first, done), contiguous and in the order of files_.
        LVFileArray batch(files_.begin() + static_cast<std::ptrdiff_t>(first),
                          files_.begin() + static_cast<std::ptrdiff_t>(done));
        // For example 300 of 1200 records done gives 0.25; the last batch gives 1.
        const double progress = static_cast<double>(done) / static_cast<double>(n);
        lvp::MainQueue::async([self, batch = std::move(batch), progress] {
            LVFileNotification::post(
                kLVUpdateOperationNotificationDidProgress, self.get(), kLVUpdateOperationFilesKey,
                batch, lvp::Dictionary{{std::string(kLVUpdateOperationProgressKey), progress}});
        });
    }

    // Posted once, after the loop, whether every record was done or the operation was cancelled.
    lvp::MainQueue::async([self, cancelled] {
        lvp::NotificationCenter::defaultCenter().post(
            std::string(kLVUpdateOperationNotificationDidFinish), self.get(),
            lvp::Dictionary{{std::string(kLVUpdateOperationIsCancelledKey), cancelled}});
    });
}
