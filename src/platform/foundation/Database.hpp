// A small SQLite layer: one connection to a database file and its prepared statements.
//
// Only what the program's caches need: open (creating the file), run statements, bind and read
// integers, reals, text and blobs, and say why something failed in terms a caller can act on
// (busy: another process holds the lock past the timeout; damaged: the file is no database or is
// corrupt; other).
//
// Ownership: a Database owns its connection; a Statement belongs to the Database that prepared it
// and must be destroyed first. Threads: a connection and its statements are used by one thread at
// a time (the caller serialises); different connections, in this process or others, may use one
// file at once (SQLite's locking, WAL mode where the caller asks for it).
// Errors: calls return false or an empty result and fill LVError with SQLite's message; nothing
// throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace lvp {

enum class DatabaseProblem {
    None,
    Busy,     // locked by another connection past the busy timeout
    Damaged,  // not a database, or a corrupt one
    Other,    // anything else: full disk, permissions, a mistake in the statement
};

class Database;

class Statement {
  public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const { return handle_ != nullptr; }

    // Parameters count from 1, as in SQL's ?1.
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view text);                    // copied
    void bindBlob(int index, std::span<const std::uint8_t> bytes);  // copied
    void bindNull(int index);

    enum class Step { Row, Done, Failed };
    // The next row. After Done or Failed, reset() before stepping again.
    Step step();
    // Back to the start; the bindings stay.
    void reset();

    // Columns count from 0. Text and blobs stay valid until the next step() or reset().
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string_view text(int column) const;
    std::span<const std::uint8_t> blob(int column) const;

  private:
    friend class Database;
    explicit Statement(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

class Database {
  public:
    // Opens `path` for reading and writing, creating an empty file when there is none. Null with
    // `error` filled (and `problem` set) when the file cannot be opened.
    static std::unique_ptr<Database> open(const std::filesystem::path& path,
                                          LVError* error = nullptr,
                                          DatabaseProblem* problem = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // How long a statement waits for another connection's lock before it fails as Busy.
    void setBusyTimeout(int milliseconds);

    // Runs one or more statements that return no rows needed by the caller.
    bool execute(std::string_view sql, LVError* error = nullptr);
    // A statement, or an empty one with `error` filled.
    Statement prepare(std::string_view sql, LVError* error = nullptr);
    // The integer in the first column of the first row a query such as "PRAGMA user_version"
    // returns (0 when it returns no row); false when the query fails.
    bool queryInteger(std::string_view sql, std::int64_t& out, LVError* error = nullptr);

    // What the last failing call on this connection ran into, and SQLite's words for it.
    DatabaseProblem lastProblem() const;
    std::string lastMessage() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t changes() const;

  private:
    explicit Database(void* handle) : handle_(handle) {}
    bool fail(LVError* error, std::string_view what) const;
    void* handle_ = nullptr;
};

}  // namespace lvp
