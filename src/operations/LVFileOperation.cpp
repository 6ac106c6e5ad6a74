// The run loop of file operations, failure resolution with "Apply to All", and progress.
#include "operations/LVFileOperation.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>

#include "operations/LVItemOperationImpl.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

LVFileOperation::LVFileOperation(CompletionHandler completion)
    : completion_(std::move(completion)) {}

LVFileOperation::~LVFileOperation() = default;

// Builds one context from the arguments and replaces any earlier ones. maxProgress counts the
// files, not the destinations, while main() only runs min(files, destinations) items. For example,
// 5 files with 3 destinations give a maxProgress of 5, but only three items are processed.
void LVFileOperation::setAllItems(LVFileArray files, std::vector<fs::path> destinations,
                                  std::any representedObject) {
    auto context = std::make_shared<LVFileOperationContext>();
    context->sourceFiles = std::move(files);
    context->destinationPaths = std::move(destinations);
    context->representedObject = std::move(representedObject);
    maxProgress_ = context->sourceFiles.size();
    contexts_ = {std::move(context)};
}

// Locks because main() sets current_ on the worker thread. Returns a shared copy, so the context
// stays alive after the lock is released.
std::shared_ptr<LVFileOperationContext> LVFileOperation::currentContext() const {
    std::lock_guard lock(mutex_);
    return current_;
}

// Stored atomically. Each block posted to the main queue loads the delegate when it runs, so the
// delegate in place at that moment is the one called.
void LVFileOperation::setDelegate(LVFileOperationDelegate* delegate) {
    delegate_.store(delegate);
}

LVFileOperationDelegate* LVFileOperation::delegate() const {
    return delegate_.load();
}

void LVFileOperation::setResolver(std::shared_ptr<LVFileOperationResolver> resolver) {
    resolver_ = std::move(resolver);
}

void LVFileOperation::setCompletionHandler(CompletionHandler completion) {
    completion_ = std::move(completion);
}

// The default worker for a batch. main() calls this once per context and stores the result in
// context->operationImpl, where copyFile and convertFile find it.
std::shared_ptr<LVItemOperationImpl> LVFileOperation::operationImplForContext(
    LVFileOperationContext&) {
    return std::make_shared<LVFileOperationImpl>(*this);
}

// Returns false without touching `error` when no batch is current or the batch has no worker, for
// example when called outside main().
bool LVFileOperation::copyFile(const LVFileRef& file, fs::path& destination, LVError* error) {
    auto context = currentContext();
    return context && context->operationImpl &&
           context->operationImpl->copyFile(file, destination, error);
}

bool LVFileOperation::convertFile(const LVFileRef& file, fs::path& destination,
                                  const LVBitmapConverter& converter, LVError* error) {
    auto context = currentContext();
    return context && context->operationImpl &&
           context->operationImpl->convertFile(file, destination, converter, error);
}

// Both default texts are the same sentence naming the file. A null `file` gives an empty name.
std::string LVFileOperation::messageTextForAlreadyExistsError(const LVError&, const LVFileRef& file,
                                                              const fs::path&) const {
    return lv::formatText(lv::localized("“%@” couldn’t be processed."),
                          {file ? file->fileName() : std::string()});
}

std::string LVFileOperation::messageTextForUnhandledError(const LVError&, const LVFileRef& file,
                                                          const fs::path&) const {
    return lv::formatText(lv::localized("“%@” couldn’t be processed."),
                          {file ? file->fileName() : std::string()});
}

// Only the message text depends on whether the kind is AlreadyExists. The informative text, the
// choices and the dismissed answer are all derived from the kind alone.
LVFileOperationFailure LVFileOperation::failureForError(const LVError& error, const LVFileRef& file,
                                                        const fs::path& destination) const {
    LVFileOperationFailure f;
    f.kind = failureKindForError(error);
    f.error = error;
    f.file = file;
    f.destination = destination;
    f.messageText = f.kind == LVFailureKind::AlreadyExists
                        ? messageTextForAlreadyExistsError(error, file, destination)
                        : messageTextForUnhandledError(error, file, destination);
    f.informativeText = informativeTextForError(f.kind, error);
    f.choices = choicesForFailureKind(f.kind);
    f.dismissedAnswer = dismissedAnswerForFailureKind(f.kind);
    return f;
}

LVResolveAction LVFileOperation::resolveError(const LVError& error, const LVFileRef& file,
                                              const fs::path& destination) {
    // Errors with the same key share one kept answer, so "Apply to All" on one failure covers
    // later failures of that kind.
    const std::string key = resolveKeyForError(error);
    LVResolveAction kept;
    {
        std::lock_guard lock(mutex_);
        // operator[] inserts a default action for a new key, so the first failure of a kind finds
        // no kept decision and goes on to ask.
        kept = actions_[key];
        // A kept answer is reused only when it was given with Apply to All and is an actual
        // decision. Try Again is never reused, so each retry that fails again is asked anew.
        if (kept.applyToAll && kept.actionType != LVResolveActionType::Undecided &&
            kept.actionType != LVResolveActionType::TryAgain) {
            lastAnswer_ = kept.actionType;
            return kept;
        }
    }
    LVFileOperationFailure failure = failureForError(error, file, destination);
    // Carries the key's earlier Apply to All flag into the failure handed to the resolver.
    failure.applyToAll = kept.applyToAll;
    postWillProcessFile(file);
    LVResolveAction answer;
    if (resolver_) answer = resolver_->resolve(*this, failure);
    // An answer the failure does not offer, including the default answer given when there is no
    // resolver, becomes Undecided: the item fails and the run goes on.
    if (!failure.offers(answer.actionType)) answer.actionType = LVResolveActionType::Undecided;
    {
        std::lock_guard lock(mutex_);
        // Stored even without Apply to All. The check above reuses it only when applyToAll is set.
        actions_[key] = answer;
        lastAnswer_ = answer.actionType;
    }
    // Stop cancels the whole operation. The run loop checks isCancelled() before each further
    // item.
    if (answer.actionType == LVResolveActionType::Stop) cancel();
    return answer;
}

std::map<std::string, LVResolveAction> LVFileOperation::resolveErrorActions() const {
    std::lock_guard lock(mutex_);
    return actions_;
}

// Matches each destination to a source first by normalized path, then by device and inode, so
// another path or a hard link to a source also counts. For example, a destination /b/y.jpg that is
// a hard link to source 0 yields the pair (d, 0).
std::vector<std::pair<std::size_t, std::size_t>> LVFileOperation::sourcesWrittenOver(
    const std::vector<fs::path>& sources, const std::vector<fs::path>& destinations) {
    std::map<std::string, std::size_t> byPath;
    std::map<std::pair<dev_t, ino_t>, std::size_t> byFile;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // emplace keeps the first index when two sources share a path or file, so duplicates
        // report the earliest source.
        byPath.emplace(lvp::absoluteNormalPath(sources[i]).string(), i);
        struct stat st {};
        // A source that cannot be stat'ed is matched by path only.
        if (::stat(sources[i].c_str(), &st) == 0)
            byFile.emplace(std::pair(st.st_dev, st.st_ino), i);
    }
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t d = 0; d < destinations.size(); ++d) {
        if (auto it = byPath.find(lvp::absoluteNormalPath(destinations[d]).string());
            it != byPath.end()) {
            out.emplace_back(d, it->second);
            // A path match suffices; continue skips the stat, so each destination yields at most
            // one pair.
            continue;
        }
        struct stat st {};
        // A destination that does not exist yet fails stat, so it can only have matched by path.
        if (::stat(destinations[d].c_str(), &st) == 0)
            if (auto it = byFile.find({st.st_dev, st.st_ino}); it != byFile.end())
                out.emplace_back(d, it->second);
    }
    return out;
}

LVError LVFileOperation::originalError(const fs::path& destination) {
    LVError e;
    // EPERM in the file error domain, with the destination's file name in the message.
    LVError::fill(&e, lvp::kFileErrorDomain, EPERM,
                  lv::formatText(lv::localized("“%@” is one of the originals of this batch."),
                                 {destination.filename().string()}),
                  lv::localized("Originals are only read: it is not written over. Choose another "
                                "folder or other names."));
    return e;
}

// Compares by device and inode, so any path to a source counts. Returns false when `path` cannot
// be stat'ed or before main() has filled sources_.
bool LVFileOperation::isSourceFile(const fs::path& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && sources_.contains({st.st_dev, st.st_ino});
}

// Copied under the lock, so readers on other threads get a consistent snapshot while the worker
// writes results.
std::vector<LVFileOperationItemResult> LVFileOperation::itemResults() const {
    std::lock_guard lock(mutex_);
    return results_;
}

LVResolveActionType LVFileOperation::lastAnswer() const {
    std::lock_guard lock(mutex_);
    return lastAnswer_;
}

void LVFileOperation::setLastAnswer(LVResolveActionType answer) {
    std::lock_guard lock(mutex_);
    lastAnswer_ = answer;
}

void LVFileOperation::postWillProcessFile(const LVFileRef& file) {
    // The block holds a shared pointer to the operation, so the operation outlives the block even
    // if the queue releases it first.
    auto self = std::static_pointer_cast<LVFileOperation>(shared_from_this());
    lvp::MainQueue::async([self, file] {
        if (LVFileOperationDelegate* d = self->delegate())
            d->fileOperationWillProcessFile(*self, file);
    });
}

void LVFileOperation::main() {
    auto self = std::static_pointer_cast<LVFileOperation>(shared_from_this());
    // Posted asynchronously: the delegate may hear of the start after items have already been
    // processed.
    lvp::MainQueue::async([self] {
        if (LVFileOperationDelegate* d = self->delegate()) d->fileOperationDidStart(*self);
    });

    {
        std::lock_guard lock(mutex_);
        // One NotProcessed entry per runnable item, contexts in order, so item i of a context
        // lives at its context's offset plus i. Items never reached stay NotProcessed.
        results_.clear();
        for (const auto& context : contexts_) {
            const std::size_t n =
                std::min(context->sourceFiles.size(), context->destinationPaths.size());
            for (std::size_t i = 0; i < n; ++i)
                results_.push_back({LVFileOperationItemResult::Status::NotProcessed,
                                    context->sourceFiles[i],
                                    context->destinationPaths[i],
                                    {},
                                    {},
                                    false,
                                    {}});
        }
    }

    for (const auto& context : contexts_)
        for (const LVFileRef& file : context->sourceFiles) {
            struct stat st {};
            if (file && ::stat(file->filePath().c_str(), &st) == 0)
                sources_.insert({st.st_dev, st.st_ino});
        }
    // Sources are only read: a batch that would write over one of its photos is refused whole,
    // before anything is written.
    bool refused = false;
    {
        std::lock_guard lock(mutex_);
        // `at` is the offset of the context's first result, using the same layout as results_.
        std::size_t at = 0;
        for (const auto& context : contexts_) {
            const std::size_t n =
                std::min(context->sourceFiles.size(), context->destinationPaths.size());
            std::vector<fs::path> sources;
            for (std::size_t i = 0; i < n; ++i)
                sources.emplace_back(context->sourceFiles[i] ? context->sourceFiles[i]->filePath()
                                                             : std::string());
            const std::vector<fs::path> planned(
                context->destinationPaths.begin(),
                context->destinationPaths.begin() + static_cast<std::ptrdiff_t>(n));
            // Every item that would write over an original is marked Failed. `refused` then stops
            // the run loop before any context starts, leaving all other items NotProcessed.
            for (const auto& [d, s] : sourcesWrittenOver(sources, planned)) {
                results_[at + d].status = LVFileOperationItemResult::Status::Failed;
                results_[at + d].error = originalError(planned[d]);
                refused = true;
            }
            at += n;
        }
    }

    LVFileArray succeeded;
    std::vector<fs::path> destinations;
    using Clock = std::chrono::steady_clock;
    // Seconds become a clock duration, with negative intervals clamped to zero.
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(0.0, progressTimeInterval_)));
    // Starts one tick more than an interval in the past, so the first item is always reported.
    // With 0.125 s, the first check sees 0.125 s plus one tick, which exceeds the interval.
    Clock::time_point lastReport = Clock::now() - interval - Clock::duration(1);
    std::size_t base = 0;

    for (const auto& context : contexts_) {
        // Cancellation, a stop request and refusal are also checked between contexts.
        if (refused || isCancelled() || isStopRequested()) break;
        // A fresh worker for each context, published through current_ so copyFile and convertFile
        // reach it.
        context->operationImpl = operationImplForContext(*context);
        {
            std::lock_guard lock(mutex_);
            current_ = context;
        }
        const std::size_t n =
            std::min(context->sourceFiles.size(), context->destinationPaths.size());
        // Temporary files of runs that died are cleared from the folders this batch writes to.
        std::set<fs::path> folders;
        // Collects each distinct destination folder once before clearing stale temporary files.
        for (std::size_t i = 0; i < n; ++i)
            folders.insert(context->destinationPaths[i].parent_path());
        for (const fs::path& folder : folders) lvp::removeStaleTemporaryFiles(folder);

        willProcessContext(*context);
        for (std::size_t i = 0; i < n && !isCancelled(); ++i) {
            // After a stop request, the loop continues only through items the subclass reports as
            // already under way. The first item that is not ends the batch.
            if (isStopRequested() && !isItemUnderWay(*context, i)) break;
            const LVFileRef& file = context->sourceFiles[i];
            fs::path destination = context->destinationPaths[i];
            // Progress notices are throttled to at most one per interval, while currentProgress
            // advances for every item.
            if (Clock::now() - lastReport > interval) {
                postWillProcessFile(file);
                lastReport = Clock::now();
            }
            currentProgress_.fetch_add(1);
            {
                std::lock_guard lock(mutex_);
                // Reset for each item, so the answer recorded below reflects only this item's
                // failures.
                lastAnswer_ = LVResolveActionType::Undecided;
            }
            LVError error;
            bool ok = false;
            // Cleared for each item. processItem may set them through noteLossless and noteNotes.
            lastLossless_ = false;
            lastNotes_.clear();
            // A null file fails with ENOENT without calling processItem.
            if (file)
                ok = processItem(*context, i, destination, &error);
            else
                LVError::fill(&error, lvp::kFileErrorDomain, ENOENT,
                              lv::localized("A photo of the batch is missing."));
            // The lock is held to the end of this iteration, so the results are never seen
            // half-written.
            std::lock_guard lock(mutex_);
            LVFileOperationItemResult& r = results_[base + i];
            // processItem may have changed the destination ("Keep Both Files"), so the final path
            // is recorded for both outcomes.
            r.destination = destination;
            r.answer = lastAnswer_;
            // Lossless and notes are recorded only for items that succeeded.
            r.lossless = ok && lastLossless_;
            if (ok) r.notes = std::move(lastNotes_);
            if (ok) {
                r.status = LVFileOperationItemResult::Status::Succeeded;
                succeeded.push_back(file);
                destinations.push_back(destination);
            } else {
                r.status = LVFileOperationItemResult::Status::Failed;
                r.error = std::move(error);
            }
        }
        didProcessContext(*context);
        // Runs even when the batch was cut short, because cancelling or stopping only breaks the
        // inner loop.
        context->operationImpl->cleanup();
        // Advances by the same n used when results_ was laid out, keeping indexes aligned.
        base += n;
    }

    // A stop request is reported to the completion as cancelled, although items finished before it
    // still count as succeeded.
    const bool cancelled = isCancelled() || isStopRequested();
    // The lists are moved into the block. The completion runs before fileOperationDidFinish, both
    // on the main queue.
    lvp::MainQueue::async([self, cancelled, succeeded = std::move(succeeded),
                           destinations = std::move(destinations)] {
        if (self->completion_) self->completion_(*self, cancelled, succeeded, destinations);
        if (LVFileOperationDelegate* d = self->delegate()) d->fileOperationDidFinish(*self);
    });
}
