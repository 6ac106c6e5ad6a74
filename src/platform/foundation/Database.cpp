// The SQLite connection and statement wrappers.
#include "platform/foundation/Database.hpp"

#include <sqlite3.h>

#include <utility>

namespace lvp {

namespace {

sqlite3* db(void* handle) {
    return static_cast<sqlite3*>(handle);
}
sqlite3_stmt* stmt(void* handle) {
    return static_cast<sqlite3_stmt*>(handle);
}

DatabaseProblem problemOfCode(int code) {
    switch (code & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return DatabaseProblem::None;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DatabaseProblem::Busy;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return DatabaseProblem::Damaged;
        default:
            return DatabaseProblem::Other;
    }
}

}  // namespace

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

// Self-assignment is skipped, because finalizing our own handle first would destroy the statement
// we are about to take. Otherwise our statement is finalized before the other one's handle moves
// in, and the source is left empty.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt(handle_));
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// A moved-from or default statement holds null, and sqlite3_finalize on null does nothing, so
// every Statement can be destroyed the same way.
Statement::~Statement() {
    sqlite3_finalize(stmt(handle_));
}

void Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt(handle_), index, value);
}
void Statement::bind(int index, double value) {
    sqlite3_bind_double(stmt(handle_), index, value);
}
// SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the view need not outlive the
// call. The explicit length means the text needs no terminating NUL.
void Statement::bind(int index, std::string_view text) {
    sqlite3_bind_text64(stmt(handle_), index, text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}
void Statement::bindBlob(int index, std::span<const std::uint8_t> bytes) {
    // A null pointer binds NULL; an empty blob must stay a blob.
    static const std::uint8_t kEmpty = 0;
    // kEmpty is static so the pointer stays valid and non-null. With a size of 0, no byte of it is
    // ever read.
    sqlite3_bind_blob64(stmt(handle_), index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
}
void Statement::bindNull(int index) {
    sqlite3_bind_null(stmt(handle_), index);
}

// Every result other than a row or completion, such as busy, error or misuse, becomes Failed. The
// reason stays on the connection for Database::lastProblem() and lastMessage().
Statement::Step Statement::step() {
    switch (sqlite3_step(stmt(handle_))) {
        case SQLITE_ROW:
            return Step::Row;
        case SQLITE_DONE:
            return Step::Done;
        default:
            return Step::Failed;
    }
}

void Statement::reset() {
    sqlite3_reset(stmt(handle_));
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt(handle_), column) == SQLITE_NULL;
}
// A NULL column reads as 0 here, so callers that must tell the two apart ask isNull() first.
std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt(handle_), column);
}
double Statement::real(int column) const {
    return sqlite3_column_double(stmt(handle_), column);
}
std::string_view Statement::text(int column) const {
    // The text is fetched before its length, so the byte count matches the UTF-8 form SQLite
    // converted to. A NULL column gives a null pointer and so an empty view.
    const auto* p = sqlite3_column_text(stmt(handle_), column);
    const int n = sqlite3_column_bytes(stmt(handle_), column);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string_view();
}
std::span<const std::uint8_t> Statement::blob(int column) const {
    // SQLite returns a null pointer for a NULL column and also for a zero-length blob, so both
    // come back as an empty span.
    const void* p = sqlite3_column_blob(stmt(handle_), column);
    const int n = sqlite3_column_bytes(stmt(handle_), column);
    return p ? std::span(static_cast<const std::uint8_t*>(p), static_cast<std::size_t>(n))
             : std::span<const std::uint8_t>();
}

// ---- Database ----

std::unique_ptr<Database> Database::open(const std::filesystem::path& path, LVError* error,
                                         DatabaseProblem* problem) {
    sqlite3* handle = nullptr;
    // No shared cache, no SQLite mutexes: the caller serialises each connection.
    const int rc = sqlite3_open_v2(
        path.c_str(), &handle,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE,
        nullptr);
    // On failure SQLite may still hand back a connection carrying the message. Its errmsg is
    // preferred, and sqlite3_errstr(rc) covers a null handle. sqlite3_close_v2 then releases it;
    // it also accepts null.
    if (rc != SQLITE_OK) {
        if (problem) *problem = problemOfCode(rc);
        LVError::fill(error, "SQLite", rc, "The database “" + path.string() + "” cannot be opened.",
                      handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        return nullptr;
    }
    // With extended codes off, sqlite3_errcode reports primary codes, which problemOfCode expects;
    // its 0xff mask also covers extended ones.
    sqlite3_extended_result_codes(handle, 0);
    if (problem) *problem = DatabaseProblem::None;
    return std::unique_ptr<Database>(new Database(handle));
}

Database::~Database() {
    // _v2: statements still alive keep the connection until they go.
    sqlite3_close_v2(db(handle_));
}

// SQLite keeps retrying a locked database, sleeping between tries, until this many milliseconds
// pass. A value of 0 or less removes the wait, so lock conflicts fail at once as Busy.
void Database::setBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db(handle_), milliseconds);
}

// The code and message are read from the connection, so this must run straight after the failing
// call, before another call replaces them. The result is always false.
bool Database::fail(LVError* error, std::string_view what) const {
    const int code = sqlite3_errcode(db(handle_));
    return LVError::fill(error, "SQLite", code, std::string(what), sqlite3_errmsg(db(handle_)));
}

bool Database::execute(std::string_view sql, LVError* error) {
    // sqlite3_exec needs a NUL-terminated string, which a string_view does not promise, so the SQL
    // is copied. Statements separated by semicolons run in turn, stopping at the first error.
    const std::string text(sql);
    if (sqlite3_exec(db(handle_), text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(error, "A database statement failed.");
    return true;
}

Statement Database::prepare(std::string_view sql, LVError* error) {
    sqlite3_stmt* s = nullptr;
    // Passing the byte length means the SQL needs no terminating NUL. On failure s stays null, and
    // the returned empty Statement tests false.
    const int rc = sqlite3_prepare_v3(db(handle_), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
        fail(error, "A database statement cannot be prepared.");
        return Statement();
    }
    return Statement(s);
}

bool Database::queryInteger(std::string_view sql, std::int64_t& out, LVError* error) {
    Statement s = prepare(sql, error);
    // A failed prepare has already filled `error`, so this returns false without calling fail()
    // again.
    if (!s) return false;
    switch (s.step()) {
        case Statement::Step::Row:
            out = s.integer(0);
            return true;
        case Statement::Step::Done:
            // A query that yields no row, e.g. a SELECT on an empty table, counts as success with
            // 0.
            out = 0;
            return true;
        case Statement::Step::Failed:
            break;
    }
    return fail(error, "A database query failed.");
}

DatabaseProblem Database::lastProblem() const {
    // sqlite3_errcode reflects the most recent call on this connection, so after a successful call
    // this reads None.
    return problemOfCode(sqlite3_errcode(db(handle_)));
}

std::string Database::lastMessage() const {
    return sqlite3_errmsg(db(handle_));
}

std::int64_t Database::changes() const {
    return sqlite3_changes64(db(handle_));
}

}  // namespace lvp
