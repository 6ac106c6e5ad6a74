// The photo list: records by path, with notifications for additions, removals and changes.
#include "library/LVFileContainer.hpp"

#include <mutex>

#include "library/LVFileNotification.hpp"
#include "platform/foundation/MonotonicClock.hpp"

// A function-local static is built on the first call, with thread-safe initialization guaranteed
// by the language, and lives until the program exits.
LVFileContainer& LVFileContainer::sharedContainer() {
    static LVFileContainer container;
    return container;
}

LVFileArray LVFileContainer::allFiles() const {
    // The shared pointers are copied under a reader lock, so the caller gets a snapshot that later
    // adds or removals never change.
    std::shared_lock lock(mutex_);
    LVFileArray out;
    out.reserve(files_.size());
    for (const auto& entry : files_) out.push_back(entry.second);
    return out;
}

std::size_t LVFileContainer::numberOfFiles() const {
    std::shared_lock lock(mutex_);
    return files_.size();
}

LVFileRef LVFileContainer::fileWithPath(std::string_view path) const {
    std::shared_lock lock(mutex_);
    // The string_view argument can look up directly because the map's key type is string_view;
    // when the path is absent the result is null.
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : it->second;
}

bool LVFileContainer::containsFileWithPath(std::string_view path) const {
    std::shared_lock lock(mutex_);
    return files_.contains(path);
}

LVFileRef LVFileContainer::newFileWithPath(const std::filesystem::path& path) {
    return LVFile::fileWithID(lvp::uniqueMonotonicCount(), path.string());
}

void LVFileContainer::addFiles(const LVFileArray& files) {
    if (files.empty()) return;
    // Replaced records are collected under the lock and announced after it is released, so
    // observers can call back into the container without deadlocking on the non-recursive
    // shared_mutex.
    LVFileArray replaced;
    {
        std::unique_lock lock(mutex_);
        for (const auto& file : files) {
            auto it = files_.find(file->filePath());
            if (it == files_.end()) {
                files_.emplace(file->filePath(), file);
                continue;
            }
            // This exact record is already stored, so the map is left as it is.
            if (it->second == file) continue;
            // The key views the replaced record's path: re-key it with the new record's.
            replaced.push_back(it->second);
            files_.erase(it);
            // A plain emplace never overwrites an existing key, which is why the old entry has to
            // be erased first.
            files_.emplace(file->filePath(), file);
        }
    }
    if (!replaced.empty())
        LVFileNotification::post(kLVFileContainerDidRemoveFiles, this, kLVFileContainerFilesKey,
                                 replaced);
    // For example, adding a new A together with B, whose path is held by an older B', posts a
    // removal of [B'] and then an addition of [A, B].
    LVFileNotification::post(kLVFileContainerDidAddFiles, this, kLVFileContainerFilesKey, files);
}

void LVFileContainer::removeFiles(const LVFileArray& files) {
    if (files.empty()) return;
    {
        std::unique_lock lock(mutex_);
        // Erasing by key removes whichever record holds that path, even a different record than
        // the one passed; paths that are not stored are skipped.
        for (const auto& file : files) files_.erase(file->filePath());
    }
    LVFileNotification::post(kLVFileContainerDidRemoveFiles, this, kLVFileContainerFilesKey, files);
}

void LVFileContainer::noteFilesDidChange(const LVFileArray& files) {
    LVFileArray present;
    {
        // This method only reads, so a shared lock is enough.
        std::shared_lock lock(mutex_);
        for (const auto& file : files) {
            auto it = files_.find(file->filePath());
            // The identity check leaves out a record that another record with the same path has
            // since replaced.
            if (it != files_.end() && it->second == file) present.push_back(file);
        }
    }
    if (present.empty()) return;
    LVFileNotification::post(kLVFileContainerDidChangeFiles, this, kLVFileContainerFilesKey,
                             present);
}
