/*
 * Queues one block operation per start call on a single file-operation queue and returns it at
 * once, so the caller can cancel it. The block walks the items in order and posts each file's
 * index and name to the main thread. It copies with LVBatchCopy::copyOne; when a copy fails, it
 * blocks until the main thread returns the delegate's resolve answer, which can retry, change the
 * conflict policy, skip or stop. The delegate sits in a shared_ptr that every posted closure
 * holds, so it stays alive after start returns. Results gather in one LVCopyReport, which goes to
 * finished on the main thread after the loop.
 */
#include "ui/shell/LVCopyJob.hpp"

#include <cerrno>
#include <map>
#include <memory>

#include "platform/dispatch/MainQueue.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "rename/LVBatchCopy.hpp"
#include "util/Localization.hpp"

namespace {

// A function-local static, built on first use and thread-safe since C++11; every start and
// waitUntilIdle use this same queue.
lvp::OperationQueue& fileOperationQueue() {
    static lvp::OperationQueue queue("lumivorant.fileoperations");
    return queue;
}

// EEXIST becomes AlreadyExists and every other code Unhandled. The message names the source file
// and the last component of the destination's folder.
LVCopyFailure describeFailure(const LVBatchItem& item, const LVError& error) {
    LVCopyFailure f;
    f.kind = error.code == EEXIST ? LVFailureKind::AlreadyExists : LVFailureKind::Unhandled;
    f.message = lv::formatText(
        lv::localized("\"%@\" couldn't be copied to \"%@\"."),
        {item.source.filename().string(), item.destination.parent_path().filename().string()});
    std::string reason = error.failureReason;
    // Only Unhandled failures fall back to description and then to recoverySuggestion. An
    // AlreadyExists failure with no failureReason gets an empty informative, even when it has a
    // suggestion. Example: Unhandled with reason "", description "Disk full" and suggestion "Free
    // space" gives "Disk full Free space".
    if (reason.empty() && f.kind == LVFailureKind::Unhandled) reason = error.description;
    if (!reason.empty() && !error.recoverySuggestion.empty())
        reason += " " + error.recoverySuggestion;
    else if (reason.empty() && f.kind == LVFailureKind::Unhandled)
        reason = error.recoverySuggestion;
    f.informative = reason;
    return f;
}

}  // namespace

std::shared_ptr<lvp::Operation> LVCopyJob::start(std::vector<LVBatchItem> items,
                                                 Delegate delegate) {
    // One shared copy of the delegate outlives start and is kept alive by each closure posted to
    // the main thread until the last one has run.
    auto shared = std::make_shared<Delegate>(std::move(delegate));
    auto operation = std::make_shared<lvp::BlockOperation>(
        [items = std::move(items), shared](lvp::Operation& op) {
            LVCopyReport report;
            // Keyed by the error's domain, a colon and its numeric code, and holds the last answer
            // given for that key during this run only.
            std::map<std::string, LVFailureAnswer> remembered;  // "domain:code" → answer
            // The cancel check runs before each item, so items never reached get no result and
            // results can be shorter than items.
            for (std::size_t i = 0; i < items.size() && !op.isCancelled(); ++i) {
                const LVBatchItem& item = items[i];
                std::string name = item.source.filename().string();
                lvp::MainQueue::async([shared, i, name] {
                    if (shared->willProcessFile) shared->willProcessFile(i, name);
                });
                std::error_code ec;
                // The error_code overload does not throw. If either path is missing it returns
                // false, so the copy goes ahead. When both name the same file, the item is
                // recorded as Converted without copying.
                if (std::filesystem::equivalent(item.source, item.destination, ec)) {
                    report.results.push_back(
                        {LVBatchResult::Status::Converted, item.source, item.destination, {}});
                    continue;
                }
                // Each item starts with Fail; a Replace or Keep Both answer changes the policy
                // only for this item's retries.
                LVConflictPolicy policy = LVConflictPolicy::Fail;
                for (;;) {
                    LVBatchResult r = LVBatchCopy::copyOne(item, policy);
                    // Successes, and any result once the operation is cancelled, are recorded as
                    // they are, so a failure that comes after a Stop is never asked about.
                    if (r.status != LVBatchResult::Status::Failed || op.isCancelled()) {
                        report.results.push_back(std::move(r));
                        break;
                    }
                    std::string key = r.error.domain + ":" + std::to_string(r.error.code);
                    LVFailureAnswer answer;
                    auto known = remembered.find(key);
                    // A remembered answer is reused only with Apply to All and never for Try
                    // Again, so Try Again always asks again.
                    if (known != remembered.end() && known->second.applyToAll &&
                        known->second.action != LVFailureAction::TryAgain) {
                        answer = known->second;
                    } else {
                        LVCopyFailure failure = describeFailure(item, r.error);
                        // True only when this key's last answer was Try Again with Apply to All
                        // set, so the alert can open with that choice already ticked.
                        failure.applyToAll = known != remembered.end() && known->second.applyToAll;
                        lvp::MainQueue::async([shared, i, name] {
                            if (shared->willProcessFile) shared->willProcessFile(i, name);
                        });
                        // sync blocks this worker until the main thread has run the block, which
                        // is why capturing answer by reference is sound. If resolve is unset,
                        // answer keeps its default value.
                        lvp::MainQueue::sync([&] {
                            if (shared->resolve) answer = shared->resolve(failure);
                        });
                        // Every answer given replaces the earlier one for its key, so a later
                        // answer without Apply to All ends the reuse.
                        remembered[key] = answer;
                    }
                    if (answer.action == LVFailureAction::TryAgain) continue;
                    if (answer.action == LVFailureAction::Replace) {
                        policy = LVConflictPolicy::Replace;
                        continue;
                    }
                    if (answer.action == LVFailureAction::KeepBoth) {
                        policy = LVConflictPolicy::KeepBoth;
                        continue;
                    }
                    // Skip turns the result into Skipped. Stop cancels the operation, still
                    // records the failure, and the outer loop then ends. Any other action records
                    // the result as Failed.
                    if (answer.action == LVFailureAction::Skip)
                        r.status = LVBatchResult::Status::Skipped;
                    if (answer.action == LVFailureAction::Stop) op.cancel();
                    report.results.push_back(std::move(r));
                    break;
                }
            }
            // True after Stop or an outside cancel, even if the cancel came after the last item
            // was done.
            report.cancelled = op.isCancelled();
            lvp::MainQueue::async([shared, report = std::move(report)] {
                if (shared->finished) shared->finished(report);
            });
        });
    fileOperationQueue().addOperation(operation);
    return operation;
}

void LVCopyJob::waitUntilIdle() {
    fileOperationQueue().waitUntilAllOperationsAreFinished();
}
