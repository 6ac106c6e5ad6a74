// Watching folders for changes with inotify: files made, written, removed, renamed or given new
// attributes (tags) inside a watched folder, and the folder itself removed or moved.
//
// One inotify instance watches any number of folders (one watch each, not recursive: callers
// watch every folder of a tree they care about). The caller polls fileDescriptor() (the app with
// a socket notifier) and takes the folders that changed; what changed in them is for the caller
// to find out by looking (events are only hints: they can be lost when the kernel's queue
// overflows, and then every folder is reported).
//
// Ownership: owns its inotify descriptor. Threads: one thread at a time.
// Errors: watch() fails (false, with the reason) when the folder cannot be watched, e.g. past the
// system's limit of watches (fs.inotify.max_user_watches).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace lvp {

class FolderWatcher {
  public:
    FolderWatcher();
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // -1 when inotify is not available.
    int fileDescriptor() const { return fd_; }
    bool watch(const std::string& folder, std::string* problem = nullptr);
    bool isWatching(const std::string& folder) const;
    void unwatchAll();
    std::size_t count() const { return folders_.size(); }

    // The watched folders in which something happened since the last call, each once, sorted;
    // does not wait. A folder that was removed or moved away is reported once more and is no
    // longer watched.
    std::vector<std::string> takeChangedFolders();

  private:
    int fd_ = -1;
    std::unordered_map<int, std::string> folders_;  // watch descriptor → folder
    std::unordered_map<std::string, int> watches_;
};

}  // namespace lvp
