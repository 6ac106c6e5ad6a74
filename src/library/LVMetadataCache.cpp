// The library's metadata cache: opening, migrating and repairing the database, lookups and writes.
#include "library/LVMetadataCache.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "library/LVRecordCoding.hpp"
#include "platform/foundation/Database.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/foundation/XdgFolders.hpp"

namespace fs = std::filesystem;

namespace {

// The schema of each version, for reading what older versions left. Version 1 keyed records by
// the whole path, so a folder's records could not be found together.
constexpr const char* kCreateSchema = R"(
CREATE TABLE files(
    folder TEXT NOT NULL,
    name TEXT NOT NULL,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    changed INTEGER NOT NULL DEFAULT 0,
    type TEXT,
    created REAL,
    problem TEXT,
    record BLOB NOT NULL,
    PRIMARY KEY(folder, name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
)";

// Splits "/a/b/c.jpg" into "/a/b" and "c.jpg" ("/c.jpg": "/" and "c.jpg"), as LVFile does.
std::pair<std::string_view, std::string_view> splitPath(std::string_view path) {
    // With no slash the folder is empty and the whole path is the name; otherwise the split is at
    // the last slash, so "/a/b/c.jpg" cuts at index 4 into "/a/b" and "c.jpg", and index 0 keeps
    // "/" as the folder.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view(), path};
    return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

// Migration from version 1: records keyed by path become records keyed by folder and name. Version
// 1 did not keep why a file could not be read; its records without metadata are left to be read
// again.
bool migrateFrom1(lvp::Database& db) {
    // The old table is renamed before kCreateSchema runs, so the new files table can take its
    // name; meta is created only if it does not exist yet.
    if (!db.execute("ALTER TABLE files RENAME TO files_1;") || !db.execute(kCreateSchema))
        return false;
    // Only rows with a non-empty record are carried over; the rest are dropped with files_1 and
    // their files are read again.
    lvp::Statement read = db.prepare(
        "SELECT path, size, mtime, inode, type, created, record FROM files_1 "
        "WHERE length(record) > 0;");
    lvp::Statement write = db.prepare(
        "INSERT OR REPLACE INTO files(folder, name, size, mtime, inode, type, created, problem, "
        "record) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, ?8);");
    if (!read || !write) return false;
    lvp::Statement::Step step;
    // The last step is kept so the end of the loop can tell a finished read (Done) from a failed
    // one.
    while ((step = read.step()) == lvp::Statement::Step::Row) {
        const auto [folder, name] = splitPath(read.text(0));
        write.bind(1, folder);
        write.bind(2, name);
        write.bind(3, read.integer(1));
        write.bind(4, read.integer(2));
        write.bind(5, read.integer(3));
        // A null type or creation date stays null in the new row; the insert leaves changed at its
        // default 0 and problem NULL.
        if (read.isNull(4))
            write.bindNull(6);
        else
            write.bind(6, read.text(4));
        if (read.isNull(5))
            write.bindNull(7);
        else
            write.bind(7, read.real(5));
        write.bindBlob(8, read.blob(6));
        // One failed insert ends the migration; prepareSchema then rolls back the whole
        // transaction, the rename included.
        if (write.step() != lvp::Statement::Step::Done) return false;
        // Reset before the next row's values are bound to the same statement.
        write.reset();
    }
    // The old table is dropped only when every row was read, so a read that fails midway keeps
    // files_1.
    return step == lvp::Statement::Step::Done && db.execute("DROP TABLE files_1;");
}

// Migration from version 2: the key gains the change time. Records of version 2 have none and
// are read again (0 is no file's change time); a table made by the migration from 1 has it.
bool migrateFrom2(lvp::Database& db) {
    // Counts the columns of files named changed: 1 when the table already has it, 0 when it does
    // not.
    std::int64_t has = 0;
    if (!db.queryInteger("SELECT count(*) FROM pragma_table_info('files') WHERE name = 'changed';",
                         has))
        return false;
    // Adding the column gives every existing row changed = 0.
    return has || db.execute("ALTER TABLE files ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;");
}

// A step that brings the schema from version `from` to `from + 1`.
struct Migration {
    std::int64_t from;
    bool (*run)(lvp::Database&);
};
// Kept in ascending order so that prepareSchema's single pass chains them: a version-1 file runs
// migrateFrom1, becomes version 2 and then matches migrateFrom2 in the same loop.
constexpr Migration kMigrations[] = {{1, &migrateFrom1}, {2, &migrateFrom2}};

// The outcomes connect() acts on: use the database, set it aside and start again, or give up with
// a notice.
enum class Prepared { Ready, Damaged, Foreign, Newer, Failed };

}  // namespace

// Prepared once per connection and reused for every call; they belong to db_ and are reset before
// it.
struct LVMetadataCache::Statements {
    lvp::Statement lookup, store, forget, namesInFolder, foldersBelow, forgetFolder;
};

fs::path LVMetadataCache::defaultPath() {
    return lvp::applicationCacheFolder() / "library.sqlite";
}

lvp::Dictionary LVMetadataCache::registeredDefaults() {
    return lvp::Dictionary{{std::string(kLVUsesMetadataCacheKey), true}};
}

LVMetadataCache::LVMetadataCache(fs::path path) : path_(std::move(path)) {}

LVMetadataCache::~LVMetadataCache() {
    // An explicit reset finalizes the statements before any member destructor closes the
    // connection, whatever order the members are declared in.
    statements_.reset();  // before the connection
}

// Returns null when connect() fails; the reasons, and any notice about a cache that was set aside
// and made afresh, go to `notices`, or are dropped when it is null.
std::shared_ptr<LVMetadataCache> LVMetadataCache::open(const fs::path& path,
                                                       std::vector<std::string>* notices) {
    std::vector<std::string> local;
    std::vector<std::string>& out = notices ? *notices : local;
    std::shared_ptr<LVMetadataCache> cache(new LVMetadataCache(path));
    if (!cache->connect(out)) return nullptr;
    return cache;
}

// With the setting off it returns null without touching the shared instance. Otherwise the first
// call opens the cache once for the whole process; since `tried` is set even when that open fails,
// later calls return the same null and are not retried. Only the call that opens fills `notices`.
std::shared_ptr<LVMetadataCache> LVMetadataCache::shared(const lvp::UserDefaults& defaults,
                                                         std::vector<std::string>* notices) {
    if (!defaults.value(kLVUsesMetadataCacheKey).boolOr(true)) return nullptr;
    static std::mutex mutex;
    static std::shared_ptr<LVMetadataCache> cache;
    static bool tried = false;
    // The lock makes concurrent first calls open the database once.
    std::lock_guard lock(mutex);
    if (!tried) {
        tried = true;
        cache = open(defaultPath(), notices);
    }
    return cache;
}

namespace {

// Decides whether the opened database can be used, creating, migrating or emptying it as needed;
// `reason` is filled for the Damaged, Foreign and Failed outcomes.
Prepared prepareSchema(lvp::Database& db, std::string& reason) {
    // Takes the database's last message as the reason and turns any failure the database reports
    // as damage into Damaged, whatever outcome the caller would otherwise give.
    auto problem = [&](Prepared otherwise) {
        reason = db.lastMessage();
        return db.lastProblem() == lvp::DatabaseProblem::Damaged ? Prepared::Damaged : otherwise;
    };
    // A file that is no database fails here, at its first read.
    std::int64_t applicationID = 0, version = 0, tables = 0;
    if (!db.queryInteger("PRAGMA application_id;", applicationID) ||
        !db.queryInteger("PRAGMA user_version;", version) ||
        !db.queryInteger("SELECT count(*) FROM sqlite_master;", tables))
        return problem(Prepared::Failed);
    // A new empty file (id 0, no tables) is taken as ours to fill; any other id, or id 0 with
    // tables already in it, is someone else's database.
    if (applicationID != LVMetadataCache::kApplicationID && (applicationID != 0 || tables != 0)) {
        reason = "it is not a database of Lumivorant's";
        return Prepared::Foreign;
    }
    // A newer schema is left before the journal mode is changed, so the file is not written at
    // all.
    if (version > LVMetadataCache::kSchemaVersion) return Prepared::Newer;
    if (!db.execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"))
        return problem(Prepared::Failed);
    // Our id without a schema version cannot come from a finished creation, which sets both in one
    // transaction.
    if (applicationID == LVMetadataCache::kApplicationID && version == 0) {
        reason = "it has no schema version";
        return Prepared::Damaged;
    }
    if (version < LVMetadataCache::kSchemaVersion) {
        // One process makes or migrates; the others wait for it and find it done.
        if (!db.execute("BEGIN IMMEDIATE;")) return problem(Prepared::Failed);
        // The version is read again under the write lock: a process that migrated in the meantime
        // leaves it at kSchemaVersion, and then no migration matches and nothing is redone.
        bool ok = db.queryInteger("PRAGMA user_version;", version);
        // Version 0 here is a new file: it gets the current schema and our application id
        // directly, without migrations.
        if (ok && version == 0) {
            ok = db.execute(kCreateSchema) &&
                 db.execute("PRAGMA application_id=" +
                            std::to_string(LVMetadataCache::kApplicationID) + ";");
        } else {
            for (const Migration& m : kMigrations)
                if (ok && m.from == version) {
                    ok = m.run(db);
                    version = m.from + 1;
                }
            // A version with no migration path, for example one that no entry starts from, fails
            // instead of being stamped current.
            ok = ok && version >= LVMetadataCache::kSchemaVersion;
        }
        // The version is written inside the same transaction, so a crash leaves either the old
        // schema and version or the new ones.
        ok = ok && db.execute("PRAGMA user_version=" +
                              std::to_string(LVMetadataCache::kSchemaVersion) + ";");
        // The problem is taken before ROLLBACK, which would replace the database's last message.
        if (!ok) {
            const Prepared p = problem(Prepared::Failed);
            db.execute("ROLLBACK;");
            return p;
        }
        if (!db.execute("COMMIT;")) return problem(Prepared::Failed);
    }
    // Records read by another version of the metadata reader may lack what this one reads.
    std::int64_t coding = 0;
    // A coding value that cannot be read counts as damage, so connect() sets the file aside.
    if (!db.queryInteger("SELECT value FROM meta WHERE key = 'coding';", coding))
        return problem(Prepared::Damaged);
    // Any other coding, older or newer, empties files and records the current one in a single
    // transaction, so every record is read afresh.
    if (coding != LVRecordCoding::kVersion) {
        const std::string set =
            "BEGIN IMMEDIATE; DELETE FROM files; "
            "INSERT OR REPLACE INTO meta(key, value) VALUES('coding', " +
            std::to_string(LVRecordCoding::kVersion) + "); COMMIT;";
        if (!db.execute(set)) {
            const Prepared p = problem(Prepared::Failed);
            db.execute("ROLLBACK;");
            return p;
        }
    }
    return Prepared::Ready;
}

// Moves `path` and its journal files aside; the name of the moved database.
fs::path moveAside(const fs::path& path) {
    // "library.sqlite" becomes "library.sqlite.damaged"; if the rename fails, the file is deleted
    // instead.
    fs::path aside = path;
    aside += ".damaged";
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) fs::remove(path, ec);
    // The old journal files are deleted so that the next database made at this path does not open
    // them as its own.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path extra = path;
        extra += suffix;
        fs::remove(extra, ec);
    }
    return aside;
}

}  // namespace

// At most two attempts: the second comes only after a damaged or foreign file was moved aside. It
// returns true only when the schema is ready and every statement is prepared.
bool LVMetadataCache::connect(std::vector<std::string>& notices) {
    std::error_code ec;
    // A failure here is ignored; Database::open reports it if the folder is still missing.
    fs::create_directories(path_.parent_path(), ec);
    const std::string name = "The library cache “" + path_.string() + "”";
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The previous attempt's statements go first, since they belong to the connection reset
        // next.
        statements_.reset();
        db_.reset();
        LVError error;
        db_ = lvp::Database::open(path_, &error);
        if (!db_) {
            notices.push_back(name + " cannot be opened (" + error.failureReason +
                              "); photos are read from their files.");
            return false;
        }
        db_->setBusyTimeout(static_cast<int>(kBusyTimeout.count()));
        std::string reason;
        Prepared prepared = prepareSchema(*db_, reason);
        auto statements = std::make_unique<Statements>();
        if (prepared == Prepared::Ready) {
            statements->lookup = db_->prepare(
                "SELECT size, mtime, inode, changed, type, created, problem, record FROM files "
                "WHERE folder = ?1 AND name = ?2;");
            statements->store = db_->prepare(
                "INSERT OR REPLACE INTO files(folder, name, size, mtime, inode, changed, type, "
                "created, problem, record) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10);");
            statements->forget = db_->prepare("DELETE FROM files WHERE folder = ?1 AND name = ?2;");
            statements->namesInFolder = db_->prepare("SELECT name FROM files WHERE folder = ?1;");
            // Picks out every distinct folder between the two bounds; forgetMissing passes bounds
            // that cover every folder below a given one.
            statements->foldersBelow = db_->prepare(
                "SELECT DISTINCT folder FROM files WHERE folder > ?1 AND folder < ?2;");
            statements->forgetFolder = db_->prepare("DELETE FROM files WHERE folder = ?1;");
            // A statement that will not prepare on a schema that passed its checks is treated as
            // damage, so the file is set aside and made afresh.
            if (!statements->lookup || !statements->store || !statements->forget ||
                !statements->namesInFolder || !statements->foldersBelow ||
                !statements->forgetFolder) {
                reason = db_->lastMessage();
                prepared = Prepared::Damaged;
            }
        }
        switch (prepared) {
            case Prepared::Ready:
                statements_ = std::move(statements);
                return true;
            // A newer version's cache is not moved aside, so that version can still use it.
            case Prepared::Newer:
                notices.push_back(name +
                                  " was made by a newer version of Lumivorant; it is left as it is "
                                  "and photos are read from their files.");
                return false;
            case Prepared::Failed:
                notices.push_back(name + " cannot be used (" + reason +
                                  "); photos are read from their files.");
                return false;
            // The file is set aside and the loop tries once more on a new, empty file.
            case Prepared::Damaged:
            case Prepared::Foreign: {
                statements.reset();
                db_.reset();
                const fs::path aside = moveAside(path_);
                notices.push_back(name + " was damaged (" + reason + "); it was moved to “" +
                                  aside.string() + "” and a new one is made.");
                break;
            }
        }
    }
    // Reached when the second attempt also found damage or a foreign file.
    notices.push_back(name + " cannot be made afresh; photos are read from their files.");
    return false;
}

// Kept until takeNotices(); every caller shown holds mutex_ here.
void LVMetadataCache::note(std::string text) {
    notices_.push_back(std::move(text));
}

// Problem and message are captured before ROLLBACK, which would replace them; then any open
// transaction is undone.
LVMetadataCache::Failure LVMetadataCache::failed() {
    Failure f{db_->lastProblem(), db_->lastMessage()};
    db_->execute("ROLLBACK;");
    return f;
}

// If making a new database fails, statements_ stays null, and from then on lookups return nothing
// and writes return false at once.
void LVMetadataCache::recoverFromDamage(std::string_view what, std::string_view reason) {
    // Called with the lock held after a statement failed as damaged.
    std::vector<std::string> notices;
    notices.push_back("The library cache “" + path_.string() + "” turned out damaged while " +
                      std::string(what) + " (" + std::string(reason) +
                      "); it was set aside and a new one is made.");
    statements_.reset();
    db_.reset();
    moveAside(path_);
    // connect() adds its own notices, such as why a new database could not be made, after the one
    // above.
    if (!connect(notices)) {
        statements_.reset();
        db_.reset();
    }
    // Collected locally first because connect() writes into the vector it is given; only
    // afterwards are they added to notices_.
    for (std::string& n : notices) note(std::move(n));
}

// Returns a record only when the stored size, modification time, inode and change time all equal
// `key` and the record decodes; a stale row is left in place for the next store() to replace.
std::optional<LVCachedRecord> LVMetadataCache::lookup(std::string_view path, const LVFileKey& key) {
    std::lock_guard lock(mutex_);
    if (!statements_) return std::nullopt;
    const auto [folder, name] = splitPath(path);
    lvp::Statement& s = statements_->lookup;
    s.bind(1, folder);
    s.bind(2, name);
    std::optional<LVCachedRecord> out;
    bool undecodable = false;
    // The primary key on folder and name allows at most one row, so a single step is enough.
    const lvp::Statement::Step step = s.step();
    if (step == lvp::Statement::Step::Row) {
        LVCachedRecord r;
        r.key.size = static_cast<std::uint64_t>(s.integer(0));
        r.key.modified = s.integer(1);
        r.key.inode = static_cast<std::uint64_t>(s.integer(2));
        r.key.changed = s.integer(3);
        if (r.key == key) {
            if (!s.isNull(4)) r.type = std::string(s.text(4));
            if (!s.isNull(5)) r.created = lvp::Date{s.real(5)};
            if (!s.isNull(6)) r.problem = std::string(s.text(6));
            if (auto values = LVRecordCoding::decode(s.blob(7))) {
                r.values = std::make_shared<const LVFileInfo::Values>(std::move(*values));
                out = std::move(r);
            } else {
                undecodable = true;
            }
        }
    }
    // Damage and the message are read before reset(), which may change what the database reports
    // last.
    const bool damaged =
        step == lvp::Statement::Step::Failed && db_->lastProblem() == lvp::DatabaseProblem::Damaged;
    const std::string message = db_->lastMessage();
    // Reset before recovery, which destroys this statement along with the connection.
    s.reset();
    // A record of this coding that does not decode lies on a damaged page: the file is not one
    // SQLite checks, so the cache is set aside as when SQLite finds the damage itself.
    if (damaged || undecodable)
        recoverFromDamage("reading", damaged ? message : "a record does not decode");
    return out;
}

// Returns false when the cache is unusable or the write failed; an entry without values is stored
// with an empty record.
bool LVMetadataCache::store(const std::vector<Entry>& entries) {
    if (entries.empty()) return true;
    // Encoded before the lock: the database is held only for the writes.
    std::vector<std::vector<std::uint8_t>> blobs;
    blobs.reserve(entries.size());
    for (const Entry& e : entries)
        blobs.push_back(e.record.values ? LVRecordCoding::encode(*e.record.values)
                                        : std::vector<std::uint8_t>());
    std::lock_guard lock(mutex_);
    if (!statements_) return false;
    // All entries go in one transaction, and the first failed step stops the loop.
    bool ok = db_->execute("BEGIN IMMEDIATE;");
    if (ok) {
        lvp::Statement& s = statements_->store;
        for (std::size_t i = 0; ok && i < entries.size(); ++i) {
            const LVCachedRecord& r = entries[i].record;
            const auto [folder, name] = splitPath(entries[i].path);
            s.bind(1, folder);
            s.bind(2, name);
            s.bind(3, static_cast<std::int64_t>(r.key.size));
            s.bind(4, r.key.modified);
            s.bind(5, static_cast<std::int64_t>(r.key.inode));
            s.bind(6, r.key.changed);
            if (r.type)
                s.bind(7, std::string_view(*r.type));
            else
                s.bindNull(7);
            if (r.created)
                s.bind(8, r.created->secondsSinceReference);
            else
                s.bindNull(8);
            if (r.problem)
                s.bind(9, std::string_view(*r.problem));
            else
                s.bindNull(9);
            // blobs was built in the order of entries, so index i belongs to entry i.
            s.bindBlob(10, blobs[i]);
            ok = s.step() == lvp::Statement::Step::Done;
            s.reset();
        }
        ok = ok && db_->execute("COMMIT;");
    }
    // On failure, damage sets the cache aside; any other failure is reported only once for this
    // cache object, and the records are simply read again next time.
    if (ok) return true;
    const Failure failure = failed();
    if (failure.problem == lvp::DatabaseProblem::Damaged) {
        recoverFromDamage("writing", failure.message);
    } else if (!reportedDroppedWrite_) {
        reportedDroppedWrite_ = true;
        note("The library cache “" + path_.string() + "” could not be written (" + failure.message +
             "); these photos will be read from their files next time.");
    }
    return false;
}

// Removes the records of these paths in one transaction; on failure it rolls back, and only damage
// leads to recovery.
bool LVMetadataCache::forget(const std::vector<std::string>& paths) {
    if (paths.empty()) return true;
    std::lock_guard lock(mutex_);
    if (!statements_) return false;
    bool ok = db_->execute("BEGIN IMMEDIATE;");
    for (std::size_t i = 0; ok && i < paths.size(); ++i) {
        const auto [folder, name] = splitPath(paths[i]);
        lvp::Statement& s = statements_->forget;
        s.bind(1, folder);
        s.bind(2, name);
        ok = s.step() == lvp::Statement::Step::Done;
        s.reset();
    }
    ok = ok && db_->execute("COMMIT;");
    if (!ok) failedWriting(failed());
    return ok;
}

// Both lists must be sorted, since they are searched by binary_search. Records in `folder` whose
// name is not in `names` are deleted, and so are all records of any folder below it whose first
// component after `folder` is not in `subfolders`.
bool LVMetadataCache::forgetMissing(const std::string& folder,
                                    const std::vector<std::string>& names,
                                    const std::vector<std::string>& subfolders) {
    std::lock_guard lock(mutex_);
    if (!statements_) return false;
    std::vector<std::string> goneNames, goneFolders;
    lvp::Statement& byName = statements_->namesInFolder;
    byName.bind(1, std::string_view(folder));
    lvp::Statement::Step step;
    // The name is copied into goneNames because the text view lasts only until the next step.
    while ((step = byName.step()) == lvp::Statement::Step::Row) {
        const std::string_view name = byName.text(0);
        if (!std::binary_search(names.begin(), names.end(), name)) goneNames.emplace_back(name);
    }
    // A failed read deletes nothing; only damage leads to recovery.
    if (step == lvp::Statement::Step::Failed) {
        const Failure failure{db_->lastProblem(), db_->lastMessage()};
        byName.reset();
        failedWriting(failure);
        return false;
    }
    byName.reset();
    // Folders below: "F/…" sorts between "F/" and "F0" ('0' follows '/').
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    std::string end = prefix;
    end.back() = '0';
    lvp::Statement& below = statements_->foldersBelow;
    below.bind(1, std::string_view(prefix));
    below.bind(2, std::string_view(end));
    while (below.step() == lvp::Statement::Step::Row) {
        const std::string_view sub = below.text(0);
        // For prefix "/p/" and sub "/p/a/b" this gives "a"; for "/p/a", find returns npos and the
        // substring runs to the end, "a" again.
        const std::string_view first =
            sub.substr(prefix.size(), sub.find('/', prefix.size()) - prefix.size());
        // Every folder below a vanished subfolder is listed separately, since each appears once
        // among the distinct folders, and each is deleted whole by forgetFolder.
        if (!std::binary_search(subfolders.begin(), subfolders.end(), first))
            goneFolders.emplace_back(sub);
    }
    below.reset();
    // When nothing vanished, no write transaction is opened.
    if (goneNames.empty() && goneFolders.empty()) return true;
    bool ok = db_->execute("BEGIN IMMEDIATE;");
    for (std::size_t i = 0; ok && i < goneNames.size(); ++i) {
        lvp::Statement& s = statements_->forget;
        s.bind(1, std::string_view(folder));
        s.bind(2, std::string_view(goneNames[i]));
        ok = s.step() == lvp::Statement::Step::Done;
        s.reset();
    }
    for (std::size_t i = 0; ok && i < goneFolders.size(); ++i) {
        lvp::Statement& s = statements_->forgetFolder;
        s.bind(1, std::string_view(goneFolders[i]));
        ok = s.step() == lvp::Statement::Step::Done;
        s.reset();
    }
    ok = ok && db_->execute("COMMIT;");
    if (!ok) failedWriting(failed());
    return ok;
}

// Only damage triggers recovery; other failed writes are left without a notice.
void LVMetadataCache::failedWriting(const Failure& failure) {
    if (failure.problem == lvp::DatabaseProblem::Damaged)
        recoverFromDamage("writing", failure.message);
}

// The first count serves to detect damage; after a recovery the counts are read from the new
// database. bytes adds up the main file and its -wal file where they exist.
LVMetadataCache::Info LVMetadataCache::info() {
    std::lock_guard lock(mutex_);
    Info info;
    if (db_ && !db_->queryInteger("SELECT count(*) FROM files;", info.records) &&
        db_->lastProblem() == lvp::DatabaseProblem::Damaged)
        recoverFromDamage("counting its records", db_->lastMessage());
    if (db_) {
        db_->queryInteger("SELECT count(*) FROM files;", info.records);
        db_->queryInteger("SELECT count(DISTINCT folder) FROM files;", info.folders);
        db_->queryInteger("PRAGMA user_version;", info.schemaVersion);
    }
    for (const char* suffix : {"", "-wal"}) {
        fs::path p = path_;
        p += suffix;
        std::error_code ec;
        const auto size = fs::file_size(p, ec);
        if (!ec) info.bytes += size;
    }
    return info;
}

// Returns true when the records are gone, either deleted or replaced by a new empty database after
// damage.
bool LVMetadataCache::clear() {
    std::lock_guard lock(mutex_);
    if (!statements_) return false;
    if (!db_->execute("DELETE FROM files;")) {
        // A damaged cache is emptied by setting it aside: a new, empty one takes its place.
        if (db_->lastProblem() != lvp::DatabaseProblem::Damaged) return false;
        recoverFromDamage("emptying it", db_->lastMessage());
        return statements_ != nullptr;
    }
    // Give the space back when no other process is reading; a busy database keeps it for now.
    db_->execute("PRAGMA wal_checkpoint(TRUNCATE);");
    db_->execute("VACUUM;");
    return true;
}

// Each notice is handed out once; the list is left empty.
std::vector<std::string> LVMetadataCache::takeNotices() {
    std::lock_guard lock(mutex_);
    return std::exchange(notices_, {});
}
