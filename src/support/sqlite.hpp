// A thin SQLite wrapper: one connection per command call, prepared statements, bindings and
// the transaction forms. Every failure is SQLite's own message for the connection.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;

namespace eluvora::sqlite {

class Statement;

// An open connection; closed by the destructor on every path. Not copyable, movable.
class Database {
public:
    // Opens read-write, creating the file when missing, without SQLite's per-connection
    // mutex (a connection never leaves its thread) and with extended result codes.
    static Result<Database> open(const std::string& path);
    // Takes ownership of a handle opened elsewhere (a caller that needs other open flags).
    static Database adopt(sqlite3* db) { return Database(db); }

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs one or more statements that return no rows.
    Status exec(std::string_view sql);
    Result<Statement> prepare(std::string_view sql);

    // "BEGIN IMMEDIATE" / "COMMIT" / "ROLLBACK" (a failed rollback is ignored: the
    // connection is closed right after any failure anyway). A transaction begun here is
    // one that writes, so it takes the write lock at once: a deferred one would read under a
    // shared lock first, and SQLite then refuses its later upgrade with "database is locked"
    // at once, without waiting on the busy timeout, whenever another connection writes.
    // Read-only work needs no transaction from here (each statement reads a consistent
    // state on its own).
    Status begin();
    Status commit();
    void rollback();

    // At most `max_bytes` from the start of a TEXT or BLOB value of one row, read through
    // SQLite's incremental I/O, so that a large value is not loaded to look at its first bytes;
    // nullopt when the row is missing or the value is NULL or a number.
    std::optional<std::string> read_value_head(const char* table, const char* column, std::int64_t rowid,
                                               std::size_t max_bytes) const;

    // The TEXT or BLOB value of one row opened for writing in place through SQLite's
    // incremental I/O: bytes go into the value at any offset, and its length and storage class
    // stay as they are. SQLite's message when the row is missing or the value is neither.
    class ValueWriter;
    Result<ValueWriter> write_value(const char* table, const char* column, std::int64_t rowid);

    std::int64_t last_insert_rowid() const;
    int changes() const;
    std::string error_message() const;
    sqlite3* handle() const { return m_db; }

private:
    explicit Database(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
};

class Database::ValueWriter {
public:
    ValueWriter(ValueWriter&& other) noexcept : m_db(other.m_db), m_blob(std::exchange(other.m_blob, nullptr)) {}
    ValueWriter& operator=(ValueWriter&&) = delete;
    ValueWriter(const ValueWriter&) = delete;
    ValueWriter& operator=(const ValueWriter&) = delete;
    ~ValueWriter();

    // Writes the bytes at `offset`; the value does not grow, so they must fit inside it.
    Status write(std::string_view bytes, std::uint64_t offset);
    // Closes the handle, answering its last failure.
    Status close();

private:
    friend class Database;
    ValueWriter(sqlite3* db, sqlite3_blob* blob) : m_db(db), m_blob(blob) {}
    sqlite3* m_db;
    sqlite3_blob* m_blob;
};

// One prepared statement. Parameters are bound by 1-based index; columns read by 0-based index.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::uint32_t value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    // Text bound without SQLite taking a copy: the caller keeps the bytes alive and unchanged
    // until this statement is reset, bound again at `index` or destroyed. For large values,
    // where the copy would cost as much as the statement itself.
    Statement& bind_unowned(int index, std::string_view text);
    Statement& bind_blob(int index, std::string_view bytes);
    Statement& bind_null(int index);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        if (value) return bind(index, *value);
        return bind_null(index);
    }

    // Advances: true when a row is available, false when done, or SQLite's message.
    // The first binding failure (if any) is reported by the next step().
    Result<bool> step();
    // Runs a statement that returns no rows to completion.
    Status run();
    Status reset();

    bool is_null(int column) const;
    std::int64_t column_int64(int column) const;
    double column_double(int column) const;
    std::string column_text(int column) const;
    std::string_view column_text_view(int column) const;  // valid until the next step
    std::optional<std::string> column_optional_text(int column) const;
    std::optional<std::int64_t> column_optional_int64(int column) const;
    int column_count() const;

    // Typed reads, for columns whose stored type the reader relies on: the column_* reads
    // above convert whatever is stored (a text 'abc' reads as 0, a real 2.7 as 2). These refuse
    // a value of another storage class with the database layer's text, for example
    // "Invalid column type Text at index: 2, name: chapter". An integer takes INTEGER only, a
    // real INTEGER or REAL, a text TEXT only; the optional forms take NULL as none.
    Result<std::int64_t> integer(int column) const;
    Result<double> real(int column) const;
    Result<std::string> text(int column) const;
    Result<std::string_view> text_view(int column) const;  // valid until the next step
    Result<std::optional<std::int64_t>> optional_integer(int column) const;
    Result<std::optional<std::string>> optional_text(int column) const;
    // The refusal those reads give for column `column` of the current row.
    Error column_type_error(int column) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    void note_bind(int rc);
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_bind_error = 0;
};

// Runs work that writes inside "BEGIN IMMEDIATE" … "COMMIT"; at the first failure rolls back
// and returns it. Waiting for another writer is bounded by the connection's busy timeout.
template <typename F>
auto in_transaction(Database& db, F&& work) -> decltype(work()) {
    if (auto begun = db.begin(); !begun.ok()) return std::move(begun).take_error();
    auto result = work();
    if (!result.ok()) {
        db.rollback();
        return result;
    }
    if (auto committed = db.commit(); !committed.ok()) {
        db.rollback();
        return std::move(committed).take_error();
    }
    return result;
}

}  // namespace eluvora::sqlite
