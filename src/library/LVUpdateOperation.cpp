// The update operation: time-sliced, parallel loading of records with batch reports.
#include "library/LVUpdateOperation.hpp"

#include <algorithm>

#include "library/LVFileNotification.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/dispatch/MainQueue.hpp"

namespace {

// Records loaded between two looks at the clock: enough to keep both cores busy, few enough that
// a batch overshoots its quarter second by little.
constexpr std::size_t kRecordsPerStep = 8;

}  // namespace

void LVUpdateOperation::loadFile(LVFile& file) {
    file.reloadFileInfo();
    file.reloadMetadata();
}

void LVUpdateOperation::main() {
    using Clock = std::chrono::steady_clock;
    auto self = std::static_pointer_cast<LVUpdateOperation>(shared_from_this());
    lvp::MainQueue::async([self] {
        lvp::NotificationCenter::defaultCenter().post(
            std::string(kLVUpdateOperationNotificationDidStart), self.get());
    });

    const std::size_t n = files_.size();
    std::size_t done = 0;
    bool cancelled = isCancelled();
    while (done < n && !cancelled) {
        const Clock::time_point deadline =
            Clock::now() + (done == 0 ? kFirstBatchInterval : kBatchInterval);
        const std::size_t first = done;
        while (done < n) {
            if (isCancelled()) {
                cancelled = true;
                break;
            }
            const std::size_t step = std::min(kRecordsPerStep, n - done);
            lvp::concurrentApply(step, [&](std::size_t i) { loadFile(*files_[done + i]); });
            done += step;
            if (Clock::now() > deadline) break;
        }
        if (cancelled) break;
        LVFileArray batch(files_.begin() + static_cast<std::ptrdiff_t>(first),
                          files_.begin() + static_cast<std::ptrdiff_t>(done));
        const double progress = static_cast<double>(done) / static_cast<double>(n);
        lvp::MainQueue::async([self, batch = std::move(batch), progress] {
            LVFileNotification::post(
                kLVUpdateOperationNotificationDidProgress, self.get(), kLVUpdateOperationFilesKey,
                batch, lvp::Dictionary{{std::string(kLVUpdateOperationProgressKey), progress}});
        });
    }

    lvp::MainQueue::async([self, cancelled] {
        lvp::NotificationCenter::defaultCenter().post(
            std::string(kLVUpdateOperationNotificationDidFinish), self.get(),
            lvp::Dictionary{{std::string(kLVUpdateOperationIsCancelledKey), cancelled}});
    });
}
