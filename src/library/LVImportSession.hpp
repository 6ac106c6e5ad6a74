// LVImportSession: the one import pipeline of the window and the command line — walk the files
// and folders given (LVImportOperation), load the new records in quarter-second batches through
// the metadata cache (LVUpdateOperation), judge each batch (LVImportScreen) and add what belongs
// to the photo list (LVFileContainer) — with progress, cancellation and a summary of everything
// that was not added as a photo.
//
// Jobs — importPaths(), updateFiles(), refreshFolders() — run one after another on the session's
// own serial loading queue. Callbacks come on the main queue (lvp::MainQueue), in this order:
// onStart when the session gets busy; per loaded batch onBatch, after the batch joined the list;
// onFinish when nothing is left to do, with the summary of everything since onStart. onWalk
// reports the folders each walk listed (for watching them). cancel() stops every job: onFinish
// comes at once (cancelled) and nothing more comes from the jobs that were running.
//
// What joins the list: photos, and files that look like pictures but cannot be read (their
// readProblem() says why; the window marks them). Photos of types the settings switch off, below
// the minimum sizes, and files that are no pictures are named or counted in the summary only.
//
// refreshFolders() brings the list up to date with folders that changed on disk (the window's
// folder watching): records of files that vanished or changed (size, modification time or inode)
// leave the list and the cache; new and changed files are imported as new records; new subfolders
// are walked.
//
// Ownership: owned by its caller (a view, a command); destroying it cancels its jobs and waits for
// the one running; no callback comes afterwards. Threads: call every member on the main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "library/LVImportOperation.hpp"
#include "library/LVImportScreen.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/ObserverToken.hpp"

class LVFileContainer;
class LVMetadataCache;

// A file the import met but did not add as a photo, and why.
struct LVImportSkip {
    std::string path;
    std::string reason;
};

// One loaded batch, after it joined the list.
struct LVImportBatch {
    LVFileArray photos;      // added as photos, in order
    LVFileArray unreadable;  // added, marked: they cannot be read
    std::size_t loaded = 0;  // records of the current update loaded so far
    std::size_t total = 0;   // records of the current update
};

struct LVImportSummary {
    bool cancelled = false;
    bool requested = false;  // importPaths() or updateFiles() was called, not only refreshes
    std::size_t photos = 0;  // added as photos
    std::vector<LVImportSkip> unreadable;   // added, marked
    std::vector<LVImportSkip> switchedOff;  // left out; reason: the type's name
    std::vector<LVImportSkip> notImages;    // left out: named like a picture, content is none
    std::size_t tooSmall = 0;               // left out by the minimum sizes
    std::vector<LVImportIssue> issues;      // the walks' other issues
    std::size_t cacheHits = 0, filesRead = 0;
    std::vector<std::string> notices;  // the metadata cache's
};

class LVImportSession {
  public:
    explicit LVImportSession(LVFileContainer& container,
                             std::string queueName = "lumivorant.import");
    ~LVImportSession();
    LVImportSession(const LVImportSession&) = delete;
    LVImportSession& operator=(const LVImportSession&) = delete;

    // The cache the jobs read and write; null: every file is read.
    void setMetadataCache(std::shared_ptr<LVMetadataCache> cache);
    // The screen each batch is judged by, asked for at every batch (the settings may change
    // while a large import runs); default: the user defaults and the allowed types.
    void setScreenProvider(std::function<LVImportScreen()> provider);

    std::function<void()> onStart;
    std::function<void(const LVImportBatch&)> onBatch;
    std::function<void(const LVImportSummary&)> onFinish;
    std::function<void(const std::vector<std::string>& folders)> onWalk;

    // Walks `paths` and imports the image files not yet in the list.
    void importPaths(const std::vector<std::filesystem::path>& paths);
    // Loads records made elsewhere (a walk of the start page) and adds those that belong; the
    // issues that walk met join the summary.
    void updateFiles(const LVFileArray& files, const std::vector<LVImportIssue>& walkIssues = {});
    // Brings these folders' records up to date (see above).
    void refreshFolders(const std::vector<std::string>& folders);
    // Folders walked elsewhere (the start page's walk): their new subfolders are walked by a
    // refresh, they themselves are not.
    void noteWalkedFolders(const std::vector<std::string>& folders);
    // Files the user took out of the list: refreshes leave them out until a walk asked for by
    // importPaths() meets them again.
    void keepOut(const LVFileArray& files);
    // Forgets the folders walked and the files kept out (the list was cleared).
    void clearHistory();
    void cancel();

    bool isLoading() const { return jobs_ > 0; }
    bool isUpdating() const { return updates_ > 0; }
    // The summary so far (since the last onStart).
    const LVImportSummary& summary() const { return summary_; }

  private:
    struct Refresh;
    void begin(bool requested);
    void jobDone();
    void watch(const void* operation, std::vector<lvp::ObserverToken> tokens);
    void forget(const void* operation);
    void walk(const std::vector<std::filesystem::path>& paths, bool requested);
    void update(const LVFileArray& files, bool requested);
    void walkFinished(LVImportOperation& walk, bool requested);
    void noteIssues(const std::vector<LVImportIssue>& issues);
    void batchLoaded(const LVFileArray& batch);
    void refreshed(const Refresh& refresh);

    LVFileContainer& container_;
    std::shared_ptr<LVMetadataCache> cache_;
    std::function<LVImportScreen()> screenProvider_;
    lvp::OperationQueue queue_;
    std::map<const void*, std::vector<lvp::ObserverToken>> observers_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for blocks on the main queue
    std::set<std::string> walked_;                           // folders walked so far
    std::set<std::string> keptOut_;                          // paths refreshes leave out
    LVImportSummary summary_;
    std::size_t updateTotal_ = 0, updateLoaded_ = 0;
    int jobs_ = 0, updates_ = 0;
    unsigned generation_ = 0;  // raised by cancel(): older jobs' reports are ignored
};
