// LVImportOperation: turns dropped or chosen files and folders into new photo records.
//
// main() walks the import paths in two passes — scan every folder tree, then create records folder
// by folder (a folder's own files, in name order, before its subfolders) — and creates one LVFile
// (LVFileContainer::newFileWithPath) for every image file whose path is not yet in the container.
// The records are not stored in the container here: the caller runs an LVUpdateOperation on
// createdFiles() and adds each screened batch (LVImportScreen).
//
// Which files are photos: the extension is trusted to be cheap, not to be right. A file whose
// extension names an allowed type is taken as a candidate without reading it; any other regular
// file is recognised by its first bytes (so a JPEG named "IMG_1.dat" is found). After the update
// has read the file's real type, LVImportScreen judges each record (a text file named .jpg is
// kept as a file that cannot be read; a PNG named .jpg when PNG is switched off is left out).
// Files of image formats we do not decode (a Photoshop document, by name or signature) become
// records too, so that the list can say they cannot be read. Files of a type the settings switch
// off are not imported but named in issues() (TypeSwitchedOff).
//
// Walking: hidden entries (names starting with '.') are skipped; symbolic links are followed, but
// a folder already walked in this import (a link loop, or a tree dropped twice) is walked once;
// broken links, unreadable folders, paths that do not exist, files that are no pictures and the
// folders given to setSkippedFolders() are skipped. Each of these is recorded in issues() and
// never stops the import; XMP sidecars are the pictures' companions, not recorded.
//
// With a metadata cache, a walk that was not cancelled drops the cache's records of files and
// folders that are no longer in the folders it walked.
//
// Notifications (LVFileNotification.hpp), object: the operation, delivered through lvp::MainQueue:
// kLVImportOperationDidStartNotification first; kLVImportOperationDidFinishNotification last, also
// after cancellation, with kLVImportOperationCreatedFilesKey (the created records).
// Ownership: shared; queue it on the view's serial loading queue. Threads: configure before
// queuing; createdFiles() and issues() are complete once the finish notification is delivered.
// Cancellation: every loop stops at its next check; what was created so far is still reported.
// An operation cancelled before its queue starts it never runs and posts nothing (lvp::Operation).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/LVFile.hpp"
#include "platform/dispatch/Operation.hpp"

class LVFileContainer;
class LVMetadataCache;

struct LVImportIssue {
    enum class Kind {
        NotFound,          // an import path that does not exist
        UnreadableFolder,  // a folder that could not be listed (permissions, I/O error)
        BrokenLink,        // a symbolic link whose target does not exist
        LinkLoop,          // a folder reached again in this import (a link loop, or named twice)
        HiddenItem,        // a hidden file or folder, skipped
        NotAnImage,        // a file named directly that is no image of an allowed type
        TypeSwitchedOff,   // an image of a type the settings leave out; reason: its type's name
        NotAPhoto,         // a file in a walked folder that is no picture (XMP sidecars aside)
        SkippedFolder,     // a folder the caller asked to leave out (where the outputs go)
    };
    Kind kind;
    std::string path;
    std::string reason;  // the system's message where there is one
};

class LVImportOperation : public lvp::Operation {
  public:
    // `container` is the photo list whose paths are not imported again.
    explicit LVImportOperation(LVFileContainer& container);

    const std::vector<std::filesystem::path>& importPaths() const { return importPaths_; }
    // Files and folders to import, in the order given (duplicates are imported once).
    void setImportPaths(std::vector<std::filesystem::path> paths);
    const std::set<std::string>& importTypes() const { return importTypes_; }
    // The type identifiers to import; the app passes LVUTType::allowedTypeIdentifiers().
    void setImportTypes(std::set<std::string> types) { importTypes_ = std::move(types); }

    // Folders not walked (by identity: any path to them), each recorded as SkippedFolder: the
    // folder a batch writes into, which may lie inside a folder it reads. Set before queuing.
    void setSkippedFolders(const std::vector<std::filesystem::path>& folders);

    // The cache whose records of vanished files the walk drops; null: none.
    void setMetadataCache(std::shared_ptr<LVMetadataCache> cache) { cache_ = std::move(cache); }

    const LVFileArray& createdFiles() const { return createdFiles_; }
    const std::vector<LVImportIssue>& issues() const { return issues_; }
    // Every folder the walk listed completely, sorted (for watching them).
    std::vector<std::string> walkedFolders() const;

    // What an issue says after its path: "hidden, skipped", "not a photo, skipped", … (the
    // command line's notes and the window's list of files not added).
    static std::string describe(const LVImportIssue& issue);

    // What the walk makes of the regular file `path` (named `name`) as described above: a
    // record, an issue of a switched-off type (`offType` receives it) or nothing.
    enum class Candidate { Skip, Import, SwitchedOff };
    static Candidate classify(const std::string& path, std::string_view name,
                              const std::set<std::string>& importTypes, std::string& offType);

  protected:
    void main() override;

  private:
    struct Listing {
        std::vector<std::string> files;    // full paths, name order
        std::vector<std::string> folders;  // full paths, name order
        bool complete = false;             // listed to the end
    };
    void forgetVanishedFiles() const;
    // `named`: one of the import paths, walked even when it is a skipped folder.
    void scanFolder(const std::string& path, bool named = false);
    void listFolder(const std::string& path, Listing& out);
    // `root`: the added folder the photos came in through (LVFile::importRoot).
    void importFolder(const std::string& path, const std::string& root);
    void importFile(std::string path, const std::string& root);
    void report(LVImportIssue::Kind kind, std::string path, std::string reason = {});

    LVFileContainer& container_;
    std::vector<std::filesystem::path> importPaths_;
    std::set<std::string> importTypes_;
    std::map<std::string, Listing> listings_;                    // scanned folders
    std::set<std::pair<std::uint64_t, std::uint64_t>> walked_;   // (device, inode) of folders
    std::set<std::pair<std::uint64_t, std::uint64_t>> skipped_;  // folders not to walk
    std::unordered_set<std::string_view> createdPaths_;  // views of the created records' paths
    LVFileArray createdFiles_;
    std::vector<LVImportIssue> issues_;
    std::shared_ptr<LVMetadataCache> cache_;
};
