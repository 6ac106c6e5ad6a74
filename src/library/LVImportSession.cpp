// The import session: walk, load through the cache, judge, add — one pipeline for every face.
#include "library/LVImportSession.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVMetadataCache.hpp"
#include "library/LVUTType.hpp"
#include "library/LVUpdateOperation.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

// Runs every import through one pipeline on the session's queue. walk() queues an
// LVImportOperation whose finish starts update(); the update's progress notifications reach
// batchLoaded(), which judges each record and adds photos and unreadable files to the container.
// begin() and jobDone() count outstanding jobs in jobs_, so onStart fires as the first job starts
// and onFinish, with summary_, when the last ends; each step begins its successor before its own
// jobDone, which keeps the count above zero in between. cancel and the destructor bump generation_
// so callbacks of dropped operations return untouched. refreshFolders relists known folders on the
// queue and feeds changes back through update and walk.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

// What a refresh found in the folders it looked at.
struct LVImportSession::Refresh {
    // The first four members are filled before queuing and only read by run; the rest are run's
    // results, read back by refreshed on the main queue.
    std::vector<std::string> folders;
    std::set<std::string> importTypes;
    std::set<std::string> walked;  // folders walked before: not walked again
    // Checked only for files that have no record, so a changed record of a kept-out path is still
    // reimported.
    std::set<std::string> keptOut;
    LVFileArray gone;                   // records of files that vanished or changed
    std::vector<std::string> toImport;  // new and changed files, sorted
    std::vector<std::string> newFolders;
    std::vector<LVImportSkip> switchedOff;

    void run(const LVFileContainer& container, LVMetadataCache* cache);
};

// Lists each folder one level deep; subfolders not walked before come back as newFolders for a
// full walk.
void LVImportSession::Refresh::run(const LVFileContainer& container, LVMetadataCache* cache) {
    const std::set<std::string> wanted(folders.begin(), folders.end());
    // The container's records, grouped by folder and file name, for the requested folders only.
    std::unordered_map<std::string, std::unordered_map<std::string, LVFileRef>> known;
    for (const LVFileRef& f : container.allFiles()) {
        const std::string folder = f->folderPath();
        if (wanted.contains(folder)) known[folder].emplace(f->fileName(), f);
    }
    for (const std::string& folder : wanted) {
        auto& inFolder = known[folder];
        std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
        std::unordered_set<std::string> present;
        while (dir) {
            const dirent* e = ::readdir(dir.get());
            if (!e) break;
            const std::string name = e->d_name;
            if (name.front() == '.') continue;  // ".", "..", hidden entries
            // Avoids "//name" when the folder is the root.
            const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
            struct stat st {};
            // Entries that cannot be stat'ed, broken links among them, are dropped without an
            // issue.
            if (::stat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                // A folder walked before is not walked again; its contents are rechecked only when
                // it is among the folders passed in.
                if (!walked.contains(path)) newFolders.push_back(path);
                continue;
            }
            if (!S_ISREG(st.st_mode)) continue;
            auto it = inFolder.find(name);
            if (it != inFolder.end()) {
                // Marks every record whose file is still there, changed or not; a record never
                // marked is counted as gone below.
                present.insert(name);
                const std::optional<LVFileStatus> status = it->second->queryStatus();
                // A different key makes the old record go and the path be imported again; a status
                // that cannot be queried keeps the record as it is.
                if (status && status->key != it->second->fileKey()) {
                    gone.push_back(it->second);
                    toImport.push_back(path);
                }
                continue;
            }
            if (keptOut.contains(path)) continue;
            std::string offType;
            switch (LVImportOperation::classify(path, name, importTypes, offType)) {
                case LVImportOperation::Candidate::Import:
                    toImport.push_back(path);
                    break;
                case LVImportOperation::Candidate::SwitchedOff:
                    switchedOff.push_back({path, lvp::typeDescription(offType)});
                    break;
                case LVImportOperation::Candidate::Skip:
                    // Non-pictures are dropped silently here, unlike in a walk.
                    break;
            }
        }
        for (const auto& [name, file] : inFolder)
            if (!present.contains(name)) gone.push_back(file);
    }
    // Sorted so the new records, and the walks of new folders, follow path order.
    std::sort(toImport.begin(), toImport.end());
    std::sort(newFolders.begin(), newFolders.end());
    if (cache) {
        std::vector<std::string> paths;
        for (const LVFileRef& f : gone) paths.push_back(f->filePath());
        // Cache entries for gone records are forgotten here, on the queue, before refreshed
        // removes the records from the list.
        cache->forget(paths);
    }
}

LVImportSession::LVImportSession(LVFileContainer& container, std::string queueName)
    : container_(container), queue_(std::move(queueName), 1) {
    // Called afresh by each walk, refresh and batch, so changed settings apply from the next one
    // on.
    screenProvider_ = [] {
        return LVImportScreen::fromDefaults(lvp::UserDefaults::standard(),
                                            LVUTType::allowedTypeIdentifiers());
    };
}

// The generation bump and the dropped observers stop pending callbacks; waiting for the queue
// keeps a running refresh from using this after the session is gone.
LVImportSession::~LVImportSession() {
    ++generation_;
    observers_.clear();
    queue_.cancelAllOperations();
    queue_.waitUntilAllOperationsAreFinished();
}

void LVImportSession::setMetadataCache(std::shared_ptr<LVMetadataCache> cache) {
    cache_ = std::move(cache);
}

void LVImportSession::setScreenProvider(std::function<LVImportScreen()> provider) {
    screenProvider_ = std::move(provider);
}

void LVImportSession::begin(bool requested) {
    // Only the first of overlapping jobs resets the summary and progress counters and calls
    // onStart; requested stays true once any job asked for it.
    if (jobs_++ == 0) {
        summary_ = {};
        updateTotal_ = updateLoaded_ = 0;
        if (onStart) onStart();
    }
    summary_.requested = summary_.requested || requested;
}

void LVImportSession::jobDone() {
    // A call with no jobs outstanding does nothing; the last job to end collects the cache's
    // notices and calls onFinish.
    if (jobs_ == 0 || --jobs_ > 0) return;
    if (cache_)
        for (std::string& n : cache_->takeNotices()) summary_.notices.push_back(std::move(n));
    if (onFinish) onFinish(summary_);
}

void LVImportSession::watch(const void* operation, std::vector<lvp::ObserverToken> tokens) {
    observers_[operation] = std::move(tokens);
}

void LVImportSession::forget(const void* operation) {
    // Safe inside the callback being delivered: the centre holds it for the delivery.
    observers_.erase(operation);
}

void LVImportSession::importPaths(const std::vector<std::filesystem::path>& paths) {
    walk(paths, true);
}

void LVImportSession::updateFiles(const LVFileArray& files,
                                  const std::vector<LVImportIssue>& walkIssues) {
    // Beginning first keeps update's own begin from resetting the summary that noteIssues has just
    // filled; jobDone then leaves only the update's job outstanding.
    begin(true);
    noteIssues(walkIssues);
    update(files, true);
    jobDone();
}

void LVImportSession::walk(const std::vector<std::filesystem::path>& paths, bool requested) {
    // An empty list starts no job, so neither onStart nor onFinish is called.
    if (paths.empty()) return;
    begin(requested);
    auto walk = std::make_shared<LVImportOperation>(container_);
    walk->setImportPaths(paths);
    walk->setImportTypes(screenProvider_().importTypes());
    walk->setMetadataCache(cache_);
    // Captured so that a callback from before a cancel sees a newer generation and does nothing.
    const unsigned generation = generation_;
    LVImportOperation* raw = walk.get();
    std::vector<lvp::ObserverToken> tokens;
    tokens.push_back(lvp::NotificationCenter::defaultCenter().addObserver(
        std::string(kLVImportOperationDidFinishNotification), raw,
        [this, raw, generation, requested](const lvp::Notification&) {
            if (generation != generation_) return;
            // walkFinished queues the update, which makes its own begin call, before jobDone ends
            // this walk's job.
            walkFinished(*raw, requested);
            forget(raw);
            jobDone();
        }));
    watch(raw, std::move(tokens));
    queue_.addOperation(walk);
}

void LVImportSession::noteIssues(const std::vector<LVImportIssue>& issues) {
    for (const LVImportIssue& issue : issues) {
        // Switched-off issues go into the same list that batchLoaded and refreshed add to; all
        // other issues are kept whole.
        if (issue.kind == LVImportIssue::Kind::TypeSwitchedOff)
            summary_.switchedOff.push_back({issue.path, issue.reason});
        else
            summary_.issues.push_back(issue);
    }
}

void LVImportSession::walkFinished(LVImportOperation& walk, bool requested) {
    noteIssues(walk.issues());
    // Files that a requested import reaches again are no longer kept out of later refreshes.
    if (requested)
        for (const LVFileRef& f : walk.createdFiles()) keptOut_.erase(f->filePath());
    const std::vector<std::string> folders = walk.walkedFolders();
    walked_.insert(folders.begin(), folders.end());
    if (onWalk && !folders.empty()) onWalk(folders);
    update(walk.createdFiles(), requested);
}

void LVImportSession::update(const LVFileArray& files, bool requested) {
    // No records means no job and no update.
    if (files.empty()) return;
    begin(requested);
    ++updates_;
    // Summed over every update in the current run, so each batch's loaded and total figures report
    // progress across all of them.
    updateTotal_ += files.size();
    auto update = std::make_shared<LVUpdateOperation>(files);
    update->setMetadataCache(cache_);
    const unsigned generation = generation_;
    LVUpdateOperation* raw = update.get();
    auto& center = lvp::NotificationCenter::defaultCenter();
    std::vector<lvp::ObserverToken> tokens;
    tokens.push_back(center.addObserver(std::string(kLVUpdateOperationNotificationDidProgress), raw,
                                        [this, generation](const lvp::Notification& n) {
                                            if (generation != generation_) return;
                                            batchLoaded(LVFileNotification::files(n));
                                        }));
    tokens.push_back(center.addObserver(std::string(kLVUpdateOperationNotificationDidFinish), raw,
                                        [this, raw, generation](const lvp::Notification&) {
                                            if (generation != generation_) return;
                                            summary_.cacheHits += raw->cacheHits();
                                            summary_.filesRead += raw->filesRead();
                                            if (updates_ > 0) --updates_;
                                            forget(raw);
                                            jobDone();
                                        }));
    watch(raw, std::move(tokens));
    queue_.addOperation(update);
}

void LVImportSession::batchLoaded(const LVFileArray& loaded) {
    // Taken fresh for each batch, so settings changed during a load apply to the next batch.
    const LVImportScreen screen = screenProvider_();
    LVImportBatch batch;
    LVFileArray added;
    added.reserve(loaded.size());
    for (const LVFileRef& f : loaded) {
        const LVImportScreen::Judgement j = screen.judge(*f);
        switch (j.verdict) {
            case LVImportScreen::Verdict::Photo:
                batch.photos.push_back(f);
                added.push_back(f);
                break;
            case LVImportScreen::Verdict::Unreadable:
                batch.unreadable.push_back(f);
                added.push_back(f);
                // Unreadable records join the list and are also named in the summary with their
                // reason.
                summary_.unreadable.push_back({f->filePath(), j.reason});
                break;
            case LVImportScreen::Verdict::SwitchedOff:
                summary_.switchedOff.push_back({f->filePath(), j.reason});
                break;
            case LVImportScreen::Verdict::TooSmall:
                ++summary_.tooSmall;
                break;
            case LVImportScreen::Verdict::NotAnImage:
                summary_.notImages.push_back({f->filePath(), j.reason});
                break;
        }
    }
    // Only photos and unreadable files are added; the other verdicts only count or list the files
    // in the summary.
    container_.addFiles(added);
    summary_.photos += batch.photos.size();
    updateLoaded_ += loaded.size();
    batch.loaded = updateLoaded_;
    batch.total = updateTotal_;
    if (onBatch) onBatch(batch);
}

void LVImportSession::refreshFolders(const std::vector<std::string>& folders) {
    if (folders.empty()) return;
    begin(false);
    auto refresh = std::make_shared<Refresh>();
    refresh->folders = folders;
    refresh->importTypes = screenProvider_().importTypes();
    refresh->walked = walked_;
    refresh->keptOut = keptOut_;
    const unsigned generation = generation_;
    // alive_ lets the main-queue hop below detect a destroyed session before it reads generation_,
    // which is a member of that session.
    std::weak_ptr<int> alive = alive_;
    LVFileContainer* container = &container_;
    std::shared_ptr<LVMetadataCache> cache = cache_;
    queue_.addOperation([=, this](lvp::Operation& op) {
        // A refresh cancelled before it starts does nothing; cancel has already cleared the job
        // count.
        if (op.isCancelled()) return;
        refresh->run(*container, cache.get());
        lvp::MainQueue::async([=, this] {
            if (!alive.lock() || generation != generation_) return;
            refreshed(*refresh);
        });
    });
}

void LVImportSession::refreshed(const Refresh& refresh) {
    // Records of vanished and changed files leave the list first, so each changed path can be
    // imported again as a new record.
    container_.removeFiles(refresh.gone);
    summary_.switchedOff.insert(summary_.switchedOff.end(), refresh.switchedOff.begin(),
                                refresh.switchedOff.end());
    LVFileArray created;
    // Checked again here, because the container may have gained the path since run looked at the
    // folder.
    for (const std::string& path : refresh.toImport)
        if (!container_.containsFileWithPath(path))
            created.push_back(LVFileContainer::newFileWithPath(path));
    update(created, false);
    walk(std::vector<std::filesystem::path>(refresh.newFolders.begin(), refresh.newFolders.end()),
         false);
    jobDone();
}

void LVImportSession::noteWalkedFolders(const std::vector<std::string>& folders) {
    walked_.insert(folders.begin(), folders.end());
}

void LVImportSession::keepOut(const LVFileArray& files) {
    for (const LVFileRef& f : files) keptOut_.insert(f->filePath());
}

// Without this history, the next refresh treats every subfolder as new and offers kept-out files
// again.
void LVImportSession::clearHistory() {
    walked_.clear();
    keptOut_.clear();
}

void LVImportSession::cancel() {
    // With nothing running there is no summary to report, and onFinish is not called.
    if (jobs_ == 0) return;
    ++generation_;
    observers_.clear();
    queue_.cancelAllOperations();
    // The counts are reset rather than waited for: callbacks of the cancelled operations fail the
    // generation check, so their jobDone never runs.
    jobs_ = 0;
    updates_ = 0;
    summary_.cancelled = true;
    if (cache_)
        for (std::string& n : cache_->takeNotices()) summary_.notices.push_back(std::move(n));
    // onFinish is called here directly with cancelled set, in place of the last job's jobDone.
    if (onFinish) onFinish(summary_);
}
