// LVFileManager: the one entry point for copying and converting photos into a folder. It plans
// the destination names, makes the operation, and queues it on its serial queue, so operations run
// strictly one after another in the order queued. When an operation ends (also when cancelled)
// the caller's completion runs, then the manager posts kLVFileManagerDidCopyItems or
// kLVFileManagerDidConvertItems with the photos that succeeded (LVFileNotification; user info key
// kLVFileManagerItemsKey), both on the main queue.
//
// Names: without a name list a copy keeps the file name and a conversion takes the file name with
// the converter's extension ("a.tiff" → "a.jpg"); with one, name i (a full file name, from the
// renamer) goes to photo i. A name that is not a single plain file name ("", ".", "..", or
// holding "/") leaves its photo out of the batch.
// Mirrored trees: with source base folders set, a photo inside one of them (the deepest one when
// they nest) goes into the same relative folder below the destination folder, made when needed;
// other photos go into the destination folder itself. Names then need only be unique per folder.
// Additional outputs: each converted photo also goes, for every additional output of the
// converter, to <folder>/<subfolder>/<relative folder>/<stem of its name><suffix>.<extension>.
// The converter is copied when the operation is queued, so the caller may go on editing its own.
//
// Threads: call from the main thread (any one thread). Operations returned are already queued;
// keep them to show progress (setDelegate) or to cancel them. Completions and notifications
// arrive on the main queue, so someone must pump it (the app's loop, lvp::MainQueue::runUntil).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/LVFile.hpp"
#include "operations/LVConvertOperation.hpp"
#include "operations/LVCopyOperation.hpp"
#include "operations/LVFileOperationResolver.hpp"

class LVBitmapConverter;
class LVCopyJournal;

namespace lvp {
class OperationQueue;
}

inline constexpr std::string_view kLVFileManagerDidCopyItems = "LVFileManagerDidCopyItems";
inline constexpr std::string_view kLVFileManagerDidConvertItems = "LVFileManagerDidConvertItems";
inline constexpr std::string_view kLVFileManagerItemsKey = "LVFileManagerItemsKey";

class LVFileManager {
  public:
    static LVFileManager& defaultManager();

    LVFileManager();
    ~LVFileManager();  // cancels what is queued and waits for the running operation
    LVFileManager(const LVFileManager&) = delete;
    LVFileManager& operator=(const LVFileManager&) = delete;

    // Who answers failures of the operations made from now on.
    void setResolver(std::shared_ptr<LVFileOperationResolver> resolver);
    std::shared_ptr<LVFileOperationResolver> resolver() const;
    // Photos a convert operation made from now on converts at once (below 1: one per core).
    void setConcurrentConversionCount(int jobs) { jobs_ = jobs; }
    int concurrentConversionCount() const { return jobs_; }
    // Whether copy operations made from now on take each photo's sidecars and RAW+JPEG partner
    // along (LVCopyOperation; the app sets it from "CopyCompanionFiles"). On by default.
    void setCopiesCompanionFiles(bool copies) { companions_ = copies; }
    bool copiesCompanionFiles() const { return companions_; }
    // Where copy operations queued from now on are recorded for undo (null: nowhere). The
    // program's manager (defaultManager) records into LVCopyJournal::sharedJournal(); managers
    // made by hand record nowhere until given a journal.
    void setCopyJournal(std::shared_ptr<LVCopyJournal> journal) { journal_ = std::move(journal); }
    const std::shared_ptr<LVCopyJournal>& copyJournal() const { return journal_; }
    // Folders whose trees operations made from now on mirror (see above); none by default.
    void setSourceBaseFolders(std::vector<std::filesystem::path> folders);
    const std::vector<std::filesystem::path>& sourceBaseFolders() const { return bases_; }
    // The folder below the destination folder that `source` goes into: its folder relative to
    // the deepest base folder holding it, or empty.
    std::filesystem::path relativeFolderFor(const std::filesystem::path& source) const {
        return relativeFolderFor(source, bases_);
    }
    // The same for base folders that are absolute and normal.
    static std::filesystem::path relativeFolderFor(const std::filesystem::path& source,
                                                   const std::vector<std::filesystem::path>& bases);
    // `folder` absolute and normal, as base folders are kept.
    static std::filesystem::path absoluteNormalFolder(const std::filesystem::path& folder);

    std::shared_ptr<LVCopyOperation> asyncCopyFiles(
        const LVFileArray& files, const std::filesystem::path& folder,
        LVFileOperation::CompletionHandler completion = {});
    std::shared_ptr<LVCopyOperation> asyncCopyFiles(
        const LVFileArray& files, const std::filesystem::path& folder,
        const std::vector<std::string>& names, LVFileOperation::CompletionHandler completion = {});
    std::shared_ptr<LVConvertOperation> asyncConvertFiles(
        const LVFileArray& files, const std::filesystem::path& folder,
        const LVBitmapConverter& converter, LVFileOperation::CompletionHandler completion = {});
    std::shared_ptr<LVConvertOperation> asyncConvertFiles(
        const LVFileArray& files, const std::filesystem::path& folder,
        const std::vector<std::string>& names, const LVBitmapConverter& converter,
        LVFileOperation::CompletionHandler completion = {});

    // Queues an operation made by hand (its completion is wrapped as above).
    void addOperation(const std::shared_ptr<LVFileOperation>& operation);
    // Blocks until every queued operation has run (not from the main thread while completions
    // are due: they need the main queue).
    void waitUntilAllOperationsAreFinished();

    // Whether files can be made in `folder`, found by making (and removing) a temporary file
    // there, as a batch would: false with `error` naming the folder and the system's reason
    // (read-only file system, permission, full disk, not a folder). Asked when a folder is chosen
    // and before a batch starts, so that a batch never fails photo after photo for the folder.
    static bool checkWritableFolder(const std::filesystem::path& folder, LVError* error = nullptr);

    // The "Keep Both Files" name: `path` when nothing exists there, else the first free
    // "stem 2.ext", "stem 3.ext", … ("name 2" without extension). Checks the disk now.
    static std::filesystem::path uniquePathFor(const std::filesystem::path& path);

  private:
    std::unique_ptr<lvp::OperationQueue> queue_;
    std::shared_ptr<LVFileOperationResolver> resolver_;
    int jobs_ = 0;
    bool companions_ = true;
    std::shared_ptr<LVCopyJournal> journal_;
    std::vector<std::filesystem::path> bases_;  // absolute and normal
};
