// LVFileOperation: long-running work on many photo files (copying, converting) that runs on an
// operation queue, reports progress, asks its resolver what to do when one file fails, and ends
// with a completion handler listing the photos that succeeded and where they went.
//
// Run: for each context (batch) in order, unless cancelled: a worker (operationImplForContext)
// is made for the batch, stale temporary files of earlier runs are removed from the destination
// folders, then every item i below min(sources, destinations) is processed in order: progress
// advances by one, the concrete step runs (processItem) and on success the photo and its final
// destination (which "Keep Both Files" may have changed) join the results. A failed item is
// recorded and the run goes on, unless the answer was "Stop", which cancels the operation.
// Finally the worker's temporary files are removed.
//
// Failures: resolveError() finds the answer kept for the error's kind ("domain:code") when it was
// given with "Apply to All" (never for "Try Again"), else asks the resolver; "Stop" cancels.
// Without a resolver every failure is answered Undecided (the item fails, the run goes on).
// Every item's outcome is kept (itemResults()), so callers can say exactly what happened.
//
// Ownership: shared (std::shared_ptr), as every lvp::Operation; queued once.
// Threads: configure before queueing; main() and resolveError() run on the worker thread; the
// delegate and the completion handler are called on the main queue (asynchronously), the
// completion handler before fileOperationDidFinish. currentProgress may be read from any thread.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "operations/LVFileOperationContext.hpp"
#include "operations/LVFileOperationDelegate.hpp"
#include "operations/LVFileOperationFailure.hpp"
#include "operations/LVFileOperationResolver.hpp"
#include "operations/LVResolveAction.hpp"
#include "platform/dispatch/Operation.hpp"
#include "platform/foundation/Error.hpp"

class LVBitmapConverter;
class LVItemOperationImpl;

// What became of one item of a run.
struct LVFileOperationItemResult {
    enum class Status {
        NotProcessed,  // the run was cancelled before this item
        Succeeded,
        Failed,
    };
    Status status = Status::NotProcessed;
    LVFileRef file;
    std::filesystem::path destination;  // final (after "Keep Both Files") or planned
    LVError error;                      // the last error of a failed item
    // The answer that ended a failed item (Undecided when no one was asked).
    LVResolveActionType answer = LVResolveActionType::Undecided;
    bool lossless = false;  // converted by rearranging the JPEG data, without decoding
    // What a succeeded item was converted without or other than as it stands, one sentence each
    // ("only the first page", "The metadata entry “{IPTC} Urgency” could not be written.").
    std::vector<std::string> notes = {};
};

class LVFileOperation : public lvp::Operation {
  public:
    using CompletionHandler =
        std::function<void(LVFileOperation& operation, bool cancelled, const LVFileArray& files,
                           const std::vector<std::filesystem::path>& destinations)>;

    explicit LVFileOperation(CompletionHandler completion = {});
    ~LVFileOperation() override;

    // Replaces the contexts by one batch; maxProgress becomes the number of files.
    void setAllItems(LVFileArray files, std::vector<std::filesystem::path> destinations = {},
                     std::any representedObject = {});
    const std::vector<std::shared_ptr<LVFileOperationContext>>& contexts() const {
        return contexts_;
    }
    // The batch being worked on (worker thread), or null.
    std::shared_ptr<LVFileOperationContext> currentContext() const;

    // The folder the batch writes into: missing folders below it on the way to a destination
    // are made (mirrored trees, further outputs' subfolders); a missing root is a failure, as is
    // any missing folder when no root is set. Set before queueing.
    void setFolderRoot(std::filesystem::path root) { folderRoot_ = std::move(root); }
    const std::filesystem::path& folderRoot() const { return folderRoot_; }

    std::uint64_t maxProgress() const { return maxProgress_; }
    // Items started so far.
    std::uint64_t currentProgress() const { return currentProgress_.load(); }
    double progressTimeInterval() const { return progressTimeInterval_; }
    void setProgressTimeInterval(double seconds) { progressTimeInterval_ = seconds; }

    // Call on the main thread.
    void setDelegate(LVFileOperationDelegate* delegate);
    LVFileOperationDelegate* delegate() const;
    void setResolver(std::shared_ptr<LVFileOperationResolver> resolver);
    const std::shared_ptr<LVFileOperationResolver>& resolver() const { return resolver_; }
    void setCompletionHandler(CompletionHandler completion);
    const CompletionHandler& completionHandler() const { return completion_; }

    // The worker for one batch; called once when the batch starts.
    virtual std::shared_ptr<LVItemOperationImpl> operationImplForContext(
        LVFileOperationContext& context);

    // The current batch's worker steps. `destination` is in/out: after "Keep Both Files" it holds
    // the path actually written.
    bool copyFile(const LVFileRef& file, std::filesystem::path& destination,
                  LVError* error = nullptr);
    bool convertFile(const LVFileRef& file, std::filesystem::path& destination,
                     const LVBitmapConverter& converter, LVError* error = nullptr);

    // Adds to the notes of the item being processed (LVFileOperationItemResult::notes). Worker
    // thread.
    void noteNotes(std::vector<std::string> notes) {
        lastNotes_.insert(lastNotes_.end(), std::make_move_iterator(notes.begin()),
                          std::make_move_iterator(notes.end()));
    }

    // The answer to `error` while processing `file` (see above). Worker thread.
    LVResolveAction resolveError(const LVError& error, const LVFileRef& file,
                                 const std::filesystem::path& destination);
    // The failure record resolveError() hands to the resolver (texts and choices for the kind).
    LVFileOperationFailure failureForError(const LVError& error, const LVFileRef& file,
                                           const std::filesystem::path& destination) const;
    // The answers kept so far, by "domain:code".
    std::map<std::string, LVResolveAction> resolveErrorActions() const;

    // Question texts; the concrete operations name what they do.
    virtual std::string messageTextForAlreadyExistsError(
        const LVError& error, const LVFileRef& file,
        const std::filesystem::path& destination) const;
    virtual std::string messageTextForUnhandledError(
        const LVError& error, const LVFileRef& file,
        const std::filesystem::path& destination) const;

    // Asks the run to stop once the photos under way are done (the command line on SIGINT or
    // SIGTERM): unlike cancel(), what is being copied or converted is finished and placed; the
    // photos not started stay NotProcessed and the completion is told the run was cancelled.
    // Any thread.
    void stopAfterCurrentItems() { stopRequested_.store(true); }
    bool isStopRequested() const { return stopRequested_.load(); }

    // Every item's outcome in item order, contexts one after another; complete once finished.
    std::vector<LVFileOperationItemResult> itemResults() const;

    // Whether `path` is one of the run's source files (by identity: any path to it). Sources
    // are only read: "Replace" never writes over one. Worker thread, once the run started.
    bool isSourceFile(const std::filesystem::path& path) const;

    // The destinations among `destinations` that are one of `sources` (the same path, or the
    // same file under another path): a batch would write over an original it reads. Pairs of
    // (destination index, source index). A run refuses such a batch whole before anything is
    // written: the photos written over fail with originalError(), the others are not processed;
    // the command line refuses it before starting.
    static std::vector<std::pair<std::size_t, std::size_t>> sourcesWrittenOver(
        const std::vector<std::filesystem::path>& sources,
        const std::vector<std::filesystem::path>& destinations);
    // "“a.jpg” is one of the originals of this batch." (a file error, EPERM).
    static LVError originalError(const std::filesystem::path& destination);

  protected:
    void main() override;
    // The step of one item; `destination` in/out as for copyFile. Worker thread.
    virtual bool processItem(LVFileOperationContext& context, std::size_t index,
                             std::filesystem::path& destination, LVError* error) = 0;
    // Whether item `index` of the batch is under way already (a conversion started ahead), so
    // that a stop after the current items still finishes it. Worker thread.
    virtual bool isItemUnderWay(LVFileOperationContext&, std::size_t) const { return false; }
    // Called on the worker before the first and after the last item of a batch.
    virtual void willProcessContext(LVFileOperationContext&) {}
    virtual void didProcessContext(LVFileOperationContext&) {}

  public:
    // Folders made below folderRoot() for a destination, outermost first. Worker thread.
    virtual void didMakeFolders(const std::vector<std::filesystem::path>&) {}

  protected:
    // Posts fileOperationWillProcessFile for `file` to the main queue.
    void postWillProcessFile(const LVFileRef& file);
    // The answer that ended the current item's last failure (Undecided when none); steps that
    // handle more than one file keep the item's own answer around their extra files.
    LVResolveActionType lastAnswer() const;
    void setLastAnswer(LVResolveActionType answer);
    // Marks the item being processed as converted losslessly. Worker thread.
    void noteLossless() { lastLossless_ = true; }

  private:
    std::vector<std::shared_ptr<LVFileOperationContext>> contexts_;
    std::shared_ptr<LVFileOperationContext> current_;
    std::uint64_t maxProgress_ = 0;
    std::atomic<std::uint64_t> currentProgress_{0};
    std::atomic<bool> stopRequested_{false};
    double progressTimeInterval_ = 0.125;
    CompletionHandler completion_;
    std::shared_ptr<LVFileOperationResolver> resolver_;
    std::atomic<LVFileOperationDelegate*> delegate_{nullptr};
    mutable std::mutex mutex_;  // guards the members below and current_
    std::map<std::string, LVResolveAction> actions_;
    std::vector<LVFileOperationItemResult> results_;
    LVResolveActionType lastAnswer_ = LVResolveActionType::Undecided;
    bool lastLossless_ = false;           // worker thread only
    std::vector<std::string> lastNotes_;  // worker thread only
    std::filesystem::path folderRoot_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> sources_;  // (device, inode), set by main()
};
