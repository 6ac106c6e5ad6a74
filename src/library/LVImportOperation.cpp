// The import: walk dropped files and folders, create records for new image files.
#include "library/LVImportOperation.hpp"
#include "platform/foundation/FileUtilities.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

std::string joinPath(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

}  // namespace

LVImportOperation::LVImportOperation(LVFileContainer& container) : container_(container) {}

void LVImportOperation::setImportPaths(std::vector<std::filesystem::path> paths) {
    importPaths_ = std::move(paths);
}

void LVImportOperation::report(LVImportIssue::Kind kind, std::string path, std::string reason) {
    issues_.push_back({kind, std::move(path), std::move(reason)});
}

bool LVImportOperation::isImportType(const std::string& path, const std::string& name) const {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        const std::string byName = lvp::typeForExtension(std::string_view(name).substr(dot));
        if (!byName.empty() && importTypes_.contains(byName)) return true;
    }
    const std::string byContent = lvp::typeForFile(path);
    return !byContent.empty() && importTypes_.contains(byContent);
}

void LVImportOperation::listFolder(const std::string& path, Listing& out) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) {
        report(LVImportIssue::Kind::UnreadableFolder, path, std::strerror(errno));
        return;
    }
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name.front() == '.') {
            report(LVImportIssue::Kind::HiddenItem, joinPath(path, name));
            continue;
        }
        entries.emplace_back(std::string(name), e->d_type);
    }
    dir.reset();
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, type] : entries) {
        if (isCancelled()) return;
        std::string full = joinPath(path, name);
        bool isFile = type == DT_REG, isFolder = type == DT_DIR;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            if (::stat(full.c_str(), &st) != 0) {
                if (type == DT_LNK)
                    report(LVImportIssue::Kind::BrokenLink, full, std::strerror(errno));
                continue;
            }
            isFile = S_ISREG(st.st_mode);
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isFile && isImportType(full, name))
            out.files.push_back(std::move(full));
        else if (isFolder)
            out.folders.push_back(std::move(full));
    }
}

void LVImportOperation::scanFolder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        report(LVImportIssue::Kind::UnreadableFolder, path, std::strerror(errno));
        return;
    }
    if (!walked_.insert({st.st_dev, st.st_ino}).second) {
        report(LVImportIssue::Kind::LinkLoop, path);
        return;
    }
    Listing& listing = listings_[path];
    listFolder(path, listing);
    // Depth first; recursion depth is bounded by the path length limit.
    const std::vector<std::string> folders = listing.folders;
    for (const std::string& sub : folders) {
        if (isCancelled()) return;
        scanFolder(sub);
    }
}

void LVImportOperation::importFolder(const std::string& path, const std::string& root) {
    auto it = listings_.find(path);
    if (it == listings_.end()) return;
    for (const std::string& file : it->second.files) {
        if (isCancelled()) return;
        importFile(file, root);
    }
    for (const std::string& folder : it->second.folders) {
        if (isCancelled()) return;
        importFolder(folder, root);
    }
}

void LVImportOperation::importFile(const std::string& path, const std::string& root) {
    if (container_.containsFileWithPath(path) || !createdPaths_.insert(path).second) return;
    createdFiles_.push_back(LVFileContainer::newFileWithPath(path));
    createdFiles_.back()->setImportRoot(root);
}

void LVImportOperation::main() {
    auto self = std::static_pointer_cast<LVImportOperation>(shared_from_this());
    lvp::MainQueue::async([self] {
        lvp::NotificationCenter::defaultCenter().post(
            std::string(kLVImportOperationDidStartNotification), self.get());
    });

    // Absolute, without "." and ".." (records are keyed by their path), links kept as named.
    std::vector<std::string> paths;
    for (const auto& p : importPaths_) {
        paths.push_back(lvp::absoluteNormalPath(p).string());
        if (paths.back().size() > 1 && paths.back().back() == '/') paths.back().pop_back();
    }
    std::vector<char> isFolder(paths.size(), 0);
    for (std::size_t i = 0; i < paths.size() && !isCancelled(); ++i) {
        struct stat st {};
        if (::stat(paths[i].c_str(), &st) != 0) {
            struct stat link {};
            const bool dangling = ::lstat(paths[i].c_str(), &link) == 0;
            report(dangling ? LVImportIssue::Kind::BrokenLink : LVImportIssue::Kind::NotFound,
                   paths[i], std::strerror(errno));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            isFolder[i] = 1;
            scanFolder(paths[i]);
        } else if (S_ISREG(st.st_mode)) {
            isFolder[i] = 2;
        }
    }
    for (std::size_t i = 0; i < paths.size() && !isCancelled(); ++i) {
        if (isFolder[i] == 1) {
            importFolder(paths[i], paths[i]);
        } else if (isFolder[i] == 2) {
            // Named directly: trust the content only.
            const std::string type = lvp::typeForFile(paths[i]);
            if (!type.empty() && importTypes_.contains(type))
                importFile(paths[i], std::filesystem::path(paths[i]).parent_path().string());
            else
                report(LVImportIssue::Kind::NotAnImage, paths[i]);
        }
    }

    lvp::MainQueue::async([self] {
        LVFileNotification::post(kLVImportOperationDidFinishNotification, self.get(),
                                 kLVImportOperationCreatedFilesKey, self->createdFiles_);
    });
}
