// The import: walk dropped files and folders, create records for new image files.
#include "library/LVImportOperation.hpp"
#include "platform/foundation/FileUtilities.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVMetadataCache.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/MonotonicClock.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/imageio/UnreadFormats.hpp"

namespace {

// Walks the import paths in two passes and turns new image files into LVFile records. In the first
// pass, scanFolder and listFolder list every folder tree depth first into listings_ and record
// each skipped entry as an issue. In the second pass, importFolder and importFile create records
// from those listings, a folder's files before its subfolders. classify sorts each regular file
// into a record, a TypeSwitchedOff issue or nothing: by its extension first, by its content
// otherwise. Folders are identified by (device, inode) in walked_ and skipped_. The metadata cache
// is pruned between the passes, because importFolder moves the listed paths out into the records.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// "IMG_1.CR2.xmp", "IMG_1.xmp": the metadata of a picture beside it, read with it.
bool isSidecar(std::string_view name) {
    // A name shorter than ".xmp" cannot end in it, and the check keeps size() - 4 below from
    // wrapping around.
    if (name.size() < 4) return false;
    std::string ext(name.substr(name.size() - 4));
    // Lowercased so ".XMP" matches too; the cast to unsigned char keeps tolower defined for bytes
    // above 127.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".xmp";
}

// Adds one slash only when the folder lacks a trailing one: "/a" and "b" give "/a/b", "/" and "b"
// give "/b", and an empty folder gives "/b".
std::string joinPath(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

}  // namespace

LVImportOperation::LVImportOperation(LVFileContainer& container) : container_(container) {}

// Duplicates are not removed here; scanFolder's walked_ and importFile's createdPaths_ keep a path
// given twice from being walked or recorded twice.
void LVImportOperation::setImportPaths(std::vector<std::filesystem::path> paths) {
    importPaths_ = std::move(paths);
}

// Returns only the text that follows the path; UnreadableFolder and TypeSwitchedOff embed the
// issue's reason, and the other kinds ignore it.
std::string LVImportOperation::describe(const LVImportIssue& issue) {
    using Kind = LVImportIssue::Kind;
    switch (issue.kind) {
        case Kind::NotFound:
            return "does not exist";
        case Kind::UnreadableFolder:
            return "folder cannot be read (" + issue.reason + "), skipped";
        case Kind::BrokenLink:
            return "broken symbolic link, skipped";
        case Kind::LinkLoop:
            return "folder already listed (symbolic link loop?), skipped";
        case Kind::HiddenItem:
            return "hidden, skipped";
        case Kind::NotAnImage:
            return "not a photo in a format that can be read, skipped";
        case Kind::TypeSwitchedOff:
            return issue.reason + ", a type switched off in the settings, skipped";
        case Kind::NotAPhoto:
            return "not a photo, skipped";
        case Kind::SkippedFolder:
            return "the folder the outputs go to, skipped";
    }
    // Reached only for a value outside the enumerators, which gets an empty text.
    return {};
}

// Replaces any earlier set; a path that cannot be stat'ed or is not a directory is dropped without
// an issue. Keys are (device, inode) as stat reports them after following links.
void LVImportOperation::setSkippedFolders(const std::vector<std::filesystem::path>& folders) {
    skipped_.clear();
    for (const auto& folder : folders) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            skipped_.insert({st.st_dev, st.st_ino});
    }
}

// Issues accumulate in the order found, which within a folder is name order.
void LVImportOperation::report(LVImportIssue::Kind kind, std::string path, std::string reason) {
    issues_.push_back({kind, std::move(path), std::move(reason)});
}

LVImportOperation::Candidate LVImportOperation::classify(const std::string& path,
                                                         std::string_view name,
                                                         const std::set<std::string>& importTypes,
                                                         std::string& offType) {
    // dot > 0 keeps a name like ".jpg" from counting as all extension; "a.b.CR2" gives ".CR2",
    // while "README" and ".jpg" give none.
    const std::size_t dot = name.rfind('.');
    const std::string_view extension =
        dot != std::string_view::npos && dot > 0 ? name.substr(dot) : std::string_view();
    // An empty byName means no type is known by this name, either because there is no extension or
    // because no type claims it.
    const std::string byName = extension.empty() ? std::string() : lvp::typeForExtension(extension);
    if (!byName.empty() && importTypes.contains(byName)) return Candidate::Import;
    // A name claimed by no type but by an undecoded image format is taken without reading the
    // file.
    if (byName.empty() && !lvp::unreadImageFormatForExtension(extension).empty())
        return Candidate::Import;
    // Named as a switched-off type, or not as an image at all: the content decides.
    const std::string byContent = lvp::typeForFile(path);
    // Content overrides a switched-off or unknown name: a PNG named .jpg is imported when JPEG is
    // off and PNG is on.
    if (!byContent.empty()) {
        if (importTypes.contains(byContent)) return Candidate::Import;
        // The reason names the content's type, not the one the name suggests.
        offType = byContent;
        return Candidate::SwitchedOff;
    }
    // The content is not recognised, but the name is a known type that is switched off, so that
    // type is reported.
    if (!byName.empty()) {
        offType = byName;
        return Candidate::SwitchedOff;
    }
    // Neither name nor decodable content says image; an undecoded format's signature still
    // imports, and anything else is skipped.
    return lvp::unreadImageFormatOfFile(path).empty() ? Candidate::Skip : Candidate::Import;
}

// Fills out with full paths in name order and reports hidden and non-picture entries as it goes.
// out.complete stays false when the folder cannot be opened or the walk is cancelled midway, so
// walkedFolders and forgetVanishedFiles never take a partial listing for the whole folder.
void LVImportOperation::listFolder(const std::string& path, Listing& out) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) {
        report(LVImportIssue::Kind::UnreadableFolder, path, std::strerror(errno));
        return;
    }
    std::vector<std::pair<std::string, unsigned char>> entries;
    std::vector<std::string> hidden;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        // Any other name beginning with '.' is hidden, folders as well as files, and is never
        // entered.
        if (name.front() == '.') {
            hidden.emplace_back(name);
            continue;
        }
        entries.emplace_back(std::string(name), e->d_type);
    }
    // Closed before any entry is classified, so the handle is not held open while classify reads
    // files.
    dir.reset();
    std::sort(hidden.begin(), hidden.end());  // said in name order, as the rest is walked
    for (const std::string& name : hidden)
        report(LVImportIssue::Kind::HiddenItem, joinPath(path, name));
    // Pairs compare by name first, and names in one folder are unique, so d_type never decides the
    // order.
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, type] : entries) {
        // A cancel here returns before complete is set.
        if (isCancelled()) return;
        std::string full = joinPath(path, name);
        // d_type answers without a stat; a link, or a file system that leaves the type unknown,
        // needs the stat below, which follows links to their targets.
        bool isFile = type == DT_REG, isFolder = type == DT_DIR;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            // A failed stat on a DT_UNKNOWN entry is dropped without an issue; only a link is
            // reported as broken.
            if (::stat(full.c_str(), &st) != 0) {
                if (type == DT_LNK)
                    report(LVImportIssue::Kind::BrokenLink, full, std::strerror(errno));
                continue;
            }
            isFile = S_ISREG(st.st_mode);
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isFile) {
            std::string offType;
            switch (classify(full, name, importTypes_, offType)) {
                case Candidate::Import:
                    out.files.push_back(std::move(full));
                    break;
                case Candidate::SwitchedOff:
                    report(LVImportIssue::Kind::TypeSwitchedOff, std::move(full),
                           lvp::typeDescription(offType));
                    break;
                case Candidate::Skip:
                    // Sidecars are skipped without an issue, since they travel with their
                    // pictures.
                    if (!isSidecar(name)) report(LVImportIssue::Kind::NotAPhoto, std::move(full));
                    break;
            }
        } else if (isFolder) {
            // Not entered here: scanFolder descends only after this listing has been handled
            // entirely.
            out.folders.push_back(std::move(full));
        } else {
            report(LVImportIssue::Kind::NotAPhoto, std::move(full));  // a pipe, a socket, a device
        }
    }
    // Set only when every entry was handled without a cancel.
    out.complete = true;
}

// Checks the folder's identity before listing it. stat follows links, so a link to a folder
// already walked shares its (device, inode) and stops here as LinkLoop.
void LVImportOperation::scanFolder(const std::string& path, bool named) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        report(LVImportIssue::Kind::UnreadableFolder, path, std::strerror(errno));
        return;
    }
    // A folder the user named is walked even when the outputs go there too.
    if (!named && skipped_.contains({st.st_dev, st.st_ino})) {
        report(LVImportIssue::Kind::SkippedFolder, path);
        return;
    }
    // insert's second is false for a folder reached again, so a tree dropped twice or linked back
    // into itself is listed once.
    if (!walked_.insert({st.st_dev, st.st_ino}).second) {
        report(LVImportIssue::Kind::LinkLoop, path);
        return;
    }
    // The listing is created in the map before it is filled; std::map references stay valid while
    // the recursive calls below insert further listings.
    Listing& listing = listings_[path];
    listFolder(path, listing);
    // Depth first; recursion depth is bounded by the path length limit.
    const std::vector<std::string> folders = listing.folders;
    for (const std::string& sub : folders) {
        if (isCancelled()) return;
        // Subfolders are not named, so a skipped folder found inside a dropped one is left out.
        scanFolder(sub);
    }
}

// Creates records in scan order: this folder's files, then each subfolder in name order, all with
// the same root. A folder never listed (skipped, or reached again under another path) has no entry
// in listings_ and adds nothing.
void LVImportOperation::importFolder(const std::string& path, const std::string& root) {
    auto it = listings_.find(path);
    if (it == listings_.end()) return;
    // The listing gives its paths away to the records: a large walk holds each path once.
    for (std::string& file : it->second.files) {
        if (isCancelled()) return;
        // Moving empties the listing's file paths, which is why forgetVanishedFiles must run
        // before this pass.
        importFile(std::move(file), root);
    }
    for (const std::string& folder : it->second.folders) {
        if (isCancelled()) return;
        importFolder(folder, root);
    }
}

// A path already in the container, or already created in this import, is dropped, so a file
// reached twice becomes one record.
void LVImportOperation::importFile(std::string path, const std::string& root) {
    if (container_.containsFileWithPath(path) || createdPaths_.contains(path)) return;
    // Each record takes a fresh ID from the monotonic counter.
    createdFiles_.push_back(LVFile::fileWithID(lvp::uniqueMonotonicCount(), std::move(path)));
    createdFiles_.back()->setImportRoot(root);
    // createdPaths_ holds string_views, so it views the record's own stored path, not the
    // moved-from local; each view stays good only while that string is neither changed nor freed.
    createdPaths_.insert(createdFiles_.back()->filePath());
}

// Unreadable and cancelled folders are left out; std::map iteration yields the folders already
// sorted.
std::vector<std::string> LVImportOperation::walkedFolders() const {
    std::vector<std::string> out;
    for (const auto& [folder, listing] : listings_)
        if (listing.complete) out.push_back(folder);
    return out;
}

// Gives the cache, for each completely listed folder, the sorted bare names of the files and
// subfolders the listing kept. A file skipped as not a photo is not among those names.
void LVImportOperation::forgetVanishedFiles() const {
    auto names = [](const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        out.reserve(paths.size());
        // For a path without '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path is
        // kept.
        for (const std::string& p : paths) out.push_back(p.substr(p.rfind('/') + 1));
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const auto& [folder, listing] : listings_)
        if (listing.complete)
            cache_->forgetMissing(folder, names(listing.files), names(listing.folders));
}

void LVImportOperation::main() {
    // Both lambdas hold a shared owner, so the operation outlives main until its start and finish
    // notifications are delivered on the main queue.
    auto self = std::static_pointer_cast<LVImportOperation>(shared_from_this());
    lvp::MainQueue::async([self] {
        lvp::NotificationCenter::defaultCenter().post(
            std::string(kLVImportOperationDidStartNotification), self.get());
    });

    // Absolute, without "." and ".." (records are keyed by their path), links kept as named.
    std::vector<std::string> paths;
    for (const auto& p : importPaths_) {
        paths.push_back(lvp::absoluteNormalPath(p).string());
        // A trailing slash is dropped so "/photos/" and "/photos" key the same listing and root;
        // "/" alone is kept.
        if (paths.back().size() > 1 && paths.back().back() == '/') paths.back().pop_back();
    }
    // Per path: 0 for failed or reported, 1 for folder, 2 for regular file; the second pass reads
    // this instead of calling stat again.
    std::vector<char> isFolder(paths.size(), 0);
    for (std::size_t i = 0; i < paths.size() && !isCancelled(); ++i) {
        struct stat st {};
        // stat follows links; when it fails but lstat succeeds, the path exists as a link whose
        // target is missing.
        if (::stat(paths[i].c_str(), &st) != 0) {
            struct stat link {};
            const bool dangling = ::lstat(paths[i].c_str(), &link) == 0;
            report(dangling ? LVImportIssue::Kind::BrokenLink : LVImportIssue::Kind::NotFound,
                   paths[i], std::strerror(errno));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            isFolder[i] = 1;
            // Passed as named, so a dropped folder is walked even when it is also a skipped
            // folder.
            scanFolder(paths[i], true);
        } else if (S_ISREG(st.st_mode)) {
            // Files named directly are classified only in the second pass, after every folder has
            // been scanned.
            isFolder[i] = 2;
        } else {
            report(LVImportIssue::Kind::NotAnImage, paths[i]);  // a device, a pipe, a socket
        }
    }
    // Before the records take the listings' paths.
    if (cache_ && !isCancelled()) forgetVanishedFiles();
    for (std::size_t i = 0; i < paths.size() && !isCancelled(); ++i) {
        if (isFolder[i] == 1) {
            // A dropped folder is the root of every record found under it.
            importFolder(paths[i], paths[i]);
        } else if (isFolder[i] == 2) {
            std::string offType;
            const std::string name = std::filesystem::path(paths[i]).filename().string();
            switch (classify(paths[i], name, importTypes_, offType)) {
                case Candidate::Import:
                    // A file dropped on its own gets its parent folder as its root.
                    importFile(paths[i], std::filesystem::path(paths[i]).parent_path().string());
                    break;
                case Candidate::SwitchedOff:
                    report(LVImportIssue::Kind::TypeSwitchedOff, paths[i],
                           lvp::typeDescription(offType));
                    break;
                case Candidate::Skip:
                    // A non-photo named directly is reported as NotAnImage, where one met in a
                    // walk is NotAPhoto, and a sidecar gets no exemption here.
                    report(LVImportIssue::Kind::NotAnImage, paths[i]);
                    break;
            }
        }
    }

    // Posted after cancellation too, carrying whatever records were created by then.
    lvp::MainQueue::async([self] {
        LVFileNotification::post(kLVImportOperationDidFinishNotification, self.get(),
                                 kLVImportOperationCreatedFilesKey, self->createdFiles_);
    });
}
