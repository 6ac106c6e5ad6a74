// Convert operation: conversions running ahead in parallel, placed one at a time in order.
#include "operations/LVConvertOperation.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "convert/LVBitmapConverter.hpp"
#include "operations/LVItemOperationImpl.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

// Per-run state, created in willProcessContext and dropped in didProcessContext; processItem
// relies on it existing.
struct LVConvertOperation::Pipeline {
    // One per item: the handoff between the worker that prepares the conversion and processItem,
    // which waits for it; `done` and `result` are guarded by `mutex`.
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        LVItemOperationImpl::PreparedConversion result;
    };
    std::shared_ptr<const LVBitmapConverter> converter;
    std::unique_ptr<lvp::OperationQueue> queue;  // null: convert on the operation's own thread
    int kernelThreads = 1;
    std::size_t window = 1;  // conversions started ahead of the item being placed
    std::size_t submitted = 0;
    std::vector<std::unique_ptr<Slot>> slots;
};

LVConvertOperation::~LVConvertOperation() = default;

// Divides the thread limit among the jobs, never below 1: a limit of 8 with 3 jobs gives 2; jobs
// below 1 count as 1.
int LVConvertOperation::kernelThreadsPerJob(int jobs) {
    return std::max(1, lvp::concurrentApplyThreadLimit() / std::max(1, jobs));
}

namespace {

// Names the photo and the destination's folder, not the destination file.
std::string convertMessage(const LVFileRef& file, const fs::path& destination) {
    return lv::formatText(
        lv::localized("“%@” couldn’t be converted to “%@”."),
        {file ? file->fileName() : std::string(), destination.parent_path().filename().string()});
}

}  // namespace

std::string LVConvertOperation::messageTextForAlreadyExistsError(
    const LVError&, const LVFileRef& file, const fs::path& destination) const {
    return convertMessage(file, destination);
}

std::string LVConvertOperation::messageTextForUnhandledError(const LVError&, const LVFileRef& file,
                                                             const fs::path& destination) const {
    return convertMessage(file, destination);
}

void LVConvertOperation::willProcessContext(LVFileOperationContext& context) {
    // The run clears the main outputs' folders of dead runs' temporary files; these are the
    // further outputs' folders.
    std::set<fs::path> folders;
    // Gathered in a set so each folder of the further outputs is cleared once, however many items
    // write into it.
    for (const auto& paths : further_)
        for (const fs::path& p : paths) folders.insert(p.parent_path());
    for (const fs::path& folder : folders) lvp::removeStaleTemporaryFiles(folder);
    pipeline_ = std::make_shared<Pipeline>();
    // The converter may come as a const or a non-const shared_ptr; anything else leaves it null,
    // and processItem then fails every item.
    if (auto* c =
            std::any_cast<std::shared_ptr<const LVBitmapConverter>>(&context.representedObject))
        pipeline_->converter = *c;
    else if (auto* m =
                 std::any_cast<std::shared_ptr<LVBitmapConverter>>(&context.representedObject))
        pipeline_->converter = *m;
    // Only items with both a source and a destination count.
    const std::size_t n = std::min(context.sourceFiles.size(), context.destinationPaths.size());
    // jobs_ below 1 means one job per allowed thread; the count is then capped at the number of
    // items. With at most one job there is no queue and each item is converted on the operation's
    // own thread.
    int jobs = jobs_ < 1 ? lvp::concurrentApplyThreadLimit() : jobs_;
    jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), n));
    if (jobs > 1) {
        pipeline_->queue = std::make_unique<lvp::OperationQueue>("LVConvertOperation", jobs);
        pipeline_->kernelThreads = kernelThreadsPerJob(jobs);
        // Up to twice the jobs are started ahead of the item being placed: 4 jobs keep up to 8
        // conversions going.
        pipeline_->window = static_cast<std::size_t>(jobs) * 2;
        // Slots exist only in parallel mode, one per item, filled as each is submitted.
        pipeline_->slots.resize(n);
    }
}

void LVConvertOperation::didProcessContext(LVFileOperationContext&) {
    // Cancel, then wait: the workers hold references to the pipeline and the item implementation,
    // so none may still run when the pipeline is reset.
    if (pipeline_ && pipeline_->queue) {
        // Conversions started ahead of a stop are not wanted; their files go with cleanup().
        pipeline_->queue->cancelAllOperations();
        pipeline_->queue->waitUntilAllOperationsAreFinished();
    }
    pipeline_.reset();
}

bool LVConvertOperation::processItem(LVFileOperationContext& context, std::size_t index,
                                     fs::path& destination, LVError* error) {
    Pipeline& p = *pipeline_;
    if (!p.converter)
        return LVError::fill(error, LVErrorDomain, LVErrorCode::kFileNotWritten,
                             lv::formatText(lv::localized("“%@” could not be converted."),
                                            {destination.filename().string()}),
                             lv::localized("No conversion settings were given."));
    LVItemOperationImpl& impl = *context.operationImpl;
    const LVFileRef& file = context.sourceFiles[index];
    bool lossless = false;
    std::vector<std::string> notes;
    // Records the lossless mark and the notes only for an item that succeeded.
    auto noted = [&](bool ok) {
        if (ok && lossless) noteLossless();
        if (ok) noteNotes(std::move(notes));
        return ok;
    };
    if (!p.queue)
        return noted(impl.convertFile(file, destination, *p.converter, error, furtherFor(index),
                                      &lossless, &notes));

    // After a stop request no conversion is started; those under way are finished.
    const std::size_t end =
        isStopRequested() ? p.submitted : std::min(p.slots.size(), index + p.window);
    for (; p.submitted < end; ++p.submitted) {
        const std::size_t k = p.submitted;
        auto& slot = p.slots[k];
        slot = std::make_unique<Pipeline::Slot>();
        // The worker writes through the slot's raw pointer; the slot stays owned by p.slots until
        // the pipeline is reset, after every worker has finished.
        p.queue->addOperation([&impl, &p, k, slot = slot.get(), file = context.sourceFiles[k],
                               target = context.destinationPaths[k], this](lvp::Operation&) {
            LVItemOperationImpl::PreparedConversion result;
            // A cancelled worker skips the conversion but still marks its slot done with an empty
            // result, so a waiting processItem wakes.
            if (!isCancelled()) {
                // Each photo's kernels get their share of the cores: jobs × threads fit the
                // machine.
                lvp::ConcurrentApplyThreadLimit limit(p.kernelThreads);
                result = impl.prepareConversion(file, target, *p.converter, false, furtherFor(k));
            }
            // done is set and signalled under the lock, so the wait below cannot miss it.
            std::lock_guard lock(slot->mutex);
            slot->result = std::move(result);
            slot->done = true;
            slot->ready.notify_all();
        });
    }
    // Items are placed one at a time in index order; this blocks until this item's own conversion
    // is ready, whatever later ones have finished.
    Pipeline::Slot& slot = *p.slots[index];
    LVItemOperationImpl::PreparedConversion prepared;
    {
        std::unique_lock lock(slot.mutex);
        slot.ready.wait(lock, [&] { return slot.done; });
        prepared = std::move(slot.result);
    }
    return noted(impl.finishConversion(std::move(prepared), file, destination, *p.converter, error,
                                       furtherFor(index), &lossless, &notes));
}

// In parallel mode an item is under way once submitted to the queue; in serial mode none is.
bool LVConvertOperation::isItemUnderWay(LVFileOperationContext&, std::size_t index) const {
    return pipeline_ && pipeline_->queue && index < pipeline_->submitted;
}

// The static empty vector keeps the returned reference valid for indexes beyond further_.
const std::vector<fs::path>& LVConvertOperation::furtherFor(std::size_t index) const {
    static const std::vector<fs::path> none;
    return index < further_.size() ? further_[index] : none;
}
