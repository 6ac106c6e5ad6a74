// LVMetadataCache: what an import learned about each photo file, kept between runs in an SQLite
// database ($XDG_CACHE_HOME/lumivorant/library.sqlite), so that opening a large library again reads
// records instead of files.
//
// A record is found by the file's path and holds the key it was made under — size, modification
// time (nanoseconds), inode and change time (LVFileKey) — with the content type, birth time, the
// reason the file could not be read (if so) and the metadata snapshot (LVRecordCoding). A lookup
// whose key differs from the file's current one is a miss: the file is read again and the record
// replaced. Pixels are never kept here; thumbnails live in the freedesktop thumbnail cache. Colour
// labels are not kept either: they live in an extended attribute that changes without touching the
// modification time, so the import reads them every time (without opening the file).
//
// The database: WAL journal, so that the window and command lines read while one of them writes;
// writes are one transaction per batch, waiting up to kBusyTimeout for another writer. Its
// application id marks it as ours, its user version is the schema version; older schemas are
// migrated in place, records written by another version of the metadata reader are dropped. A
// file that is no database, a damaged one or another program's database is moved aside
// ("library.sqlite.damaged") and a fresh one made, with a notice; a database of a newer schema is
// left alone and not used. Damage found later (a statement failing as corrupt, or a record that
// does not decode) moves it aside the same way and carries on with a fresh one; clear() empties
// a damaged cache that way too.
//
// Ownership: shared by the callers of one process (open() gives a new connection each time;
// shared() one per process). Threads: every member may be called from any thread (one lock per
// object). Errors: the cache never fails an import: a lookup that cannot be answered is a miss,
// a write that cannot be made is dropped, and notices() says what happened.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/LVFile.hpp"

namespace lvp {
class Database;
class UserDefaults;
enum class DatabaseProblem;
}  // namespace lvp

// The user default that switches the cache on (true, registered) or off.
inline constexpr std::string_view kLVUsesMetadataCacheKey = "UsesMetadataCache";

// What the cache keeps of one file besides its path.
struct LVCachedRecord {
    LVFileKey key;
    std::optional<std::string> type;  // content type identifier
    std::optional<lvp::Date> created;
    std::optional<std::string> problem;  // why the file could not be read
    std::shared_ptr<const LVFileInfo::Values> values;
};

class LVMetadataCache {
  public:
    static constexpr std::int64_t kSchemaVersion = 3;
    static constexpr std::int64_t kApplicationID = 0x4C564D43;  // "LVMC"
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};

    // $XDG_CACHE_HOME/lumivorant/library.sqlite
    static std::filesystem::path defaultPath();
    // The registered default of kLVUsesMetadataCacheKey.
    static lvp::Dictionary registeredDefaults();

    // Opens the database at `path` (its folder is made when missing), migrating, or moving a
    // damaged one aside; null when no cache can be used there, with the reason in `notices`.
    static std::shared_ptr<LVMetadataCache> open(const std::filesystem::path& path,
                                                 std::vector<std::string>* notices = nullptr);
    // The process's cache at defaultPath(), opened on first use; null when the user default
    // switches it off or it cannot be used. Notices of opening it go to `notices`.
    static std::shared_ptr<LVMetadataCache> shared(const lvp::UserDefaults& defaults,
                                                   std::vector<std::string>* notices = nullptr);

    ~LVMetadataCache();
    LVMetadataCache(const LVMetadataCache&) = delete;
    LVMetadataCache& operator=(const LVMetadataCache&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The record of `path` when it was made under `key`; nullopt otherwise (absent, stale,
    // unreadable).
    std::optional<LVCachedRecord> lookup(std::string_view path, const LVFileKey& key);

    struct Entry {
        std::string path;
        LVCachedRecord record;
    };
    // Stores (replaces) the records in one transaction. False when they could not be written
    // (another writer held the database too long, a full disk); the cache is then unchanged.
    bool store(const std::vector<Entry>& entries);
    // Drops the records of these paths.
    bool forget(const std::vector<std::string>& paths);
    // Drops the records of files in `folder` whose names are not in `names`, and of folders below
    // it whose first component is not in `subfolders` (both sorted): what a complete walk of
    // `folder` did not meet has vanished.
    bool forgetMissing(const std::string& folder, const std::vector<std::string>& names,
                       const std::vector<std::string>& subfolders);

    struct Info {
        std::int64_t records = 0;
        std::int64_t folders = 0;
        std::int64_t schemaVersion = 0;
        std::uintmax_t bytes = 0;  // the database with its write-ahead log
    };
    Info info();
    // Removes every record; true when done.
    bool clear();

    // What happened since the last call: databases moved aside, writes dropped. Each once.
    std::vector<std::string> takeNotices();

  private:
    explicit LVMetadataCache(std::filesystem::path path);
    bool connect(std::vector<std::string>& notices);
    struct Failure {
        lvp::DatabaseProblem problem;
        std::string message;
    };
    // What made the last statement fail, taken before the transaction is rolled back (the
    // ROLLBACK succeeds and would leave "not an error" in its place); rolls back.
    Failure failed();
    // Moves a damaged database aside and makes a new one, with a notice naming `reason`.
    void recoverFromDamage(std::string_view what, std::string_view reason);
    void failedWriting(const Failure& failure);
    void note(std::string text);

    const std::filesystem::path path_;
    std::mutex mutex_;
    std::unique_ptr<lvp::Database> db_;
    struct Statements;
    std::unique_ptr<Statements> statements_;
    std::vector<std::string> notices_;
    bool reportedDroppedWrite_ = false;
};
