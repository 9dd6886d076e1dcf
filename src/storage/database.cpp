// Opening and migrating the library. The common case (a file already at the current
// version, already in its journal mode) costs one open, the busy timeout, one pragma, one
// version read and one journal-mode read, and starts no transaction. Only an older file
// takes the write lock, and re-reads its version under it: another connection may have
// migrated the file in between, and then no step runs again.
#include "storage/database.hpp"

#include "support/os_error.hpp"
#include "support/unicode.hpp"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <string_view>
#include <system_error>

namespace eluvora::library {

namespace {

constexpr int BUSY_TIMEOUT_MS = 10000;
constexpr std::string_view NEWER_LIBRARY = "This Bible library was created by a newer version of Eluvora.";

// What tests and benchmarks may change (see set_connection_settings_for_testing).
std::atomic<int> g_busy_timeout_ms{BUSY_TIMEOUT_MS};
std::atomic<bool> g_write_ahead_log{true};

// What every command's open waits for first (see hold_library_opens_until).
std::mutex g_hold_mutex;
std::shared_future<void> g_hold;

// The path as text: well-formed sequences kept, every ill-formed byte shown as U+FFFD.
std::string lossy_text(std::string_view path, bool& valid) {
    std::string out;
    valid = true;
    for (std::size_t at = 0; at < path.size();) {
        char32_t scalar;
        const std::size_t length = unicode::decode_utf8(path, at, scalar);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            valid = false;
            at += 1;
        } else {
            out.append(path.substr(at, length));
            at += length;
        }
    }
    return out;
}

// The journal mode is a property of the file: once one connection has switched it, every
// later one only reads it. Switching needs the file to itself for a moment and waits on the
// busy timeout like any writer. Where SQLite cannot run the mode asked for (a file system
// without shared memory for the write-ahead log), it keeps the file in its old mode and says
// so in its answer; the library then works as before, its readers waiting behind writers.
Status ensure_journal_mode(sqlite::Database& db, std::string_view wanted) {
    // When waiting could deadlock (this connection reads while another holds the write lock and
    // wants the file to itself), SQLite refuses the switch at once without calling the busy
    // handler. Two first opens of a new file meet exactly there, so the switch is tried again
    // until the busy timeout has passed, as a writer waiting on its lock would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_busy_timeout_ms.load());
    for (;;) {
        {
            // Finished before the switch: an unfinished statement keeps a transaction open.
            auto current = TRY(db.prepare("PRAGMA journal_mode"));
            if (TRY(current.step()) && current.column_text_view(0) == wanted) return ok();
        }
        auto change = TRY(db.prepare("PRAGMA journal_mode=" + std::string(wanted)));
        Status status = change.run();
        bool busy = !status.ok() && (sqlite3_errcode(db.handle()) & 0xFF) == SQLITE_BUSY;
        if (!busy || std::chrono::steady_clock::now() >= deadline) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Result<sqlite::Database> open_connection(const std::string& path) {
    bool valid = false;
    std::string text = lossy_text(path, valid);
    // SQLite takes a NUL-terminated name: a path holding a NUL would silently name another file.
    if (!valid || path.find('\0') != std::string::npos) return fail("Invalid path: " + text);

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    bool extended_flag = sqlite3_libversion_number() >= 3037000;
#ifdef SQLITE_OPEN_EXRESCODE
    if (extended_flag) flags |= SQLITE_OPEN_EXRESCODE;
#else
    extended_flag = false;
#endif
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close(handle);
        if ((rc & 0xFF) == SQLITE_CANTOPEN) message += ": " + path;
        return fail(message);
    }
    if (!extended_flag) sqlite3_extended_result_codes(handle, 1);
    auto db = sqlite::Database::adopt(handle);
    if (sqlite3_busy_timeout(handle, g_busy_timeout_ms.load()) != SQLITE_OK) return fail(db.error_message());
    // Every command opens its own connection, so most closes are the last one's. Such a close
    // checkpoints the write-ahead log and would delete it and its index, and the next open
    // would make both again (two unlinks, two creates and their writes per call). Kept, the log
    // is emptied on that close instead: any size limit makes SQLite truncate a kept log to zero
    // bytes once its pages are checkpointed, so "library.sqlite" alone holds every commit
    // whenever no connection is open, as it did when the log was deleted. The limit itself
    // never binds while connections are open, as before.
    int persist = 1;
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    TRY(db.exec("PRAGMA foreign_keys = ON; PRAGMA journal_size_limit = 9223372036854775807;"));
    return db;
}

std::string out_of_range_text(std::int64_t value, std::string_view what) {
    return "out of range integral type conversion attempted: " + std::string(what) + " " + std::to_string(value) +
           " does not fit an unsigned 32-bit integer";
}

}  // namespace

Result<std::uint32_t> read_user_version(sqlite::Database& db) {
    auto statement = TRY(db.prepare("PRAGMA user_version"));
    bool row = TRY(statement.step());
    if (!row) return fail("PRAGMA user_version returned no row.");
    std::int64_t version = statement.column_int64(0);
    if (version < 0 || version > static_cast<std::int64_t>(UINT32_MAX)) {
        return fail(out_of_range_text(version, "the stored schema version"));
    }
    return static_cast<std::uint32_t>(version);
}

Result<sqlite::Database> open_library_database(const std::string& path) {
    auto db = TRY(open_connection(path));

    std::uint32_t version = TRY(read_user_version(db));
    if (version > LIBRARY_SCHEMA_VERSION) return fail(std::string(NEWER_LIBRARY));
    // After the version check, so that a refused file is left exactly as it was.
    TRY(ensure_journal_mode(db, g_write_ahead_log.load() ? "wal" : "delete"));
    if (version == LIBRARY_SCHEMA_VERSION) return db;

    // From here on, any failure returns while the transaction is open: closing the
    // connection discards it, so the file keeps the version and data it had.
    TRY(db.exec("BEGIN IMMEDIATE;"));
    version = TRY(read_user_version(db));
    if (version > LIBRARY_SCHEMA_VERSION) return fail(std::string(NEWER_LIBRARY));
    for (std::uint32_t step = version + 1; step <= LIBRARY_SCHEMA_VERSION; ++step) {
        TRY(run_sql_batch(db, LIBRARY_MIGRATIONS[step - 1]));
    }
    TRY(db.exec("COMMIT;"));
    return db;
}

void set_connection_settings_for_testing(std::optional<ConnectionSettings> settings) {
    ConnectionSettings chosen = settings.value_or(ConnectionSettings{});
    g_busy_timeout_ms.store(chosen.busy_timeout_ms);
    g_write_ahead_log.store(chosen.write_ahead_log);
}

Status prepare_library_folder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) return ok();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error_text(error));
    return ok();
}

void hold_library_opens_until(std::shared_future<void> ready) {
    std::lock_guard lock(g_hold_mutex);
    g_hold = std::move(ready);
}

Result<sqlite::Database> open_library_for_command(const std::string& path) {
    std::shared_future<void> hold;
    {
        std::lock_guard lock(g_hold_mutex);
        hold = g_hold;
    }
    if (hold.valid()) hold.wait();
    TRY(prepare_library_folder(path));
    return open_library_database(path);
}

Result<std::uint32_t> stored_chapter_number(const sqlite::Statement& statement, int column) {
    const std::int64_t value = TRY(statement.integer(column));
    if (value < 0 || value > static_cast<std::int64_t>(UINT32_MAX)) return fail(std::string(STORED_CHAPTER_OUT_OF_RANGE));
    return static_cast<std::uint32_t>(value);
}

}  // namespace eluvora::library
