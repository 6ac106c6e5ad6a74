// Folder watching over inotify.
#include "platform/foundation/FolderWatcher.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace lvp {

namespace {

// Content written and closed, entries made, removed or renamed, attributes (tags, times) changed,
// and the folder itself going away.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_ONLYDIR;

}  // namespace

FolderWatcher::FolderWatcher() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatcher::~FolderWatcher() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatcher::watch(const std::string& folder, std::string* problem) {
    if (watches_.contains(folder)) return true;
    const int wd = fd_ < 0 ? -1 : ::inotify_add_watch(fd_, folder.c_str(), kEvents);
    if (wd < 0) {
        if (problem)
            *problem = fd_ < 0           ? "inotify is not available"
                       : errno == ENOSPC ? "the system's limit of watched folders is reached "
                                           "(fs.inotify.max_user_watches)"
                                         : std::strerror(errno);
        return false;
    }
    // The same folder under two names (a link) shares one watch descriptor: the last name wins.
    if (auto old = folders_.find(wd); old != folders_.end()) watches_.erase(old->second);
    folders_[wd] = folder;
    watches_[folder] = wd;
    return true;
}

bool FolderWatcher::isWatching(const std::string& folder) const {
    return watches_.contains(folder);
}

void FolderWatcher::unwatchAll() {
    for (const auto& [wd, folder] : folders_) ::inotify_rm_watch(fd_, wd);
    folders_.clear();
    watches_.clear();
}

std::vector<std::string> FolderWatcher::takeChangedFolders() {
    std::set<std::string> changed;
    if (fd_ < 0) return {};
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                for (const auto& [wd, folder] : folders_) changed.insert(folder);
                continue;
            }
            auto it = folders_.find(e->wd);
            if (it == folders_.end()) continue;
            changed.insert(it->second);
            if (e->mask & IN_IGNORED) {  // removed, moved away, or its file system unmounted
                watches_.erase(it->second);
                folders_.erase(it);
            } else if (e->mask & IN_MOVE_SELF) {
                // Its path no longer names it: stop watching; the parent's events cover the move.
                ::inotify_rm_watch(fd_, e->wd);
            }
        }
    }
    return {changed.begin(), changed.end()};
}

}  // namespace lvp
