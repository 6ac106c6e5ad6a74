// LVFileContainer: the photo list — a map from absolute file path to LVFile — that announces every
// change by notification (LVFileNotification.hpp):
// - kLVFileContainerDidAddFiles after addFiles() stored records;
// - kLVFileContainerDidRemoveFiles after removeFiles() took records out, and also before
//   addFiles() replaces a record stored under the same path (with the replaced records), so that
//   an observer's view always matches the contents;
// - kLVFileContainerDidChangeFiles when noteFilesDidChange() reports reloaded records.
// Each carries the records under kLVFileContainerFilesKey; the object is the container.
//
// sharedContainer() is the process-wide list the app shows; other instances (tests, tools) are
// independent lists.
// Threads: the map is guarded by a lock, so the import may ask containsFileWithPath() from its
// queue while the main thread changes the list. Notifications are posted synchronously on the
// calling thread, after the lock is released; the app changes the list on the main thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "library/LVFile.hpp"

class LVFileContainer {
  public:
    static LVFileContainer& sharedContainer();

    LVFileContainer() = default;
    LVFileContainer(const LVFileContainer&) = delete;
    LVFileContainer& operator=(const LVFileContainer&) = delete;

    // All records, in no particular order.
    LVFileArray allFiles() const;
    std::size_t numberOfFiles() const;
    LVFileRef fileWithPath(std::string_view path) const;
    bool containsFileWithPath(std::string_view path) const;

    // A new record (not stored): a fresh identifier from the monotonic clock and the path given
    // (absolute; name and folder derive from it). The caller owns it.
    static LVFileRef newFileWithPath(const std::filesystem::path& path);

    // Stores every record under its path. An empty array does nothing and posts nothing.
    void addFiles(const LVFileArray& files);
    // Removes whatever record is stored under each record's path. An empty array does nothing.
    void removeFiles(const LVFileArray& files);
    // Announces that stored records were reloaded; records not in the list are left out.
    void noteFilesDidChange(const LVFileArray& files);

  private:
    mutable std::shared_mutex mutex_;
    // Keyed by a view of the record's own path (records never change path): no second copy.
    std::unordered_map<std::string_view, LVFileRef> files_;
};
