// Opening the library file "library.sqlite": the only way any command reaches the library.
// Opening also brings the schema up to date, running every due step of LIBRARY_MIGRATIONS
// inside one "BEGIN IMMEDIATE;" transaction; a file written by a newer program is refused.
//
// The road of a data command, on its worker-pool task:
//     auto db = TRY(open_library_for_command(path));   // folder, then open_library_database
//     ... statements on db ...
// The connection closes when `db` goes out of scope, on every path; a transaction left open
// by an early return is rolled back by the close.
#pragma once

#include "storage/migrations.hpp"
#include "support/clock.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace eluvora::library {

// Opens the library at path (UTF-8), creating the file when missing, and migrates it to
// LIBRARY_SCHEMA_VERSION. The connection is read-write, without SQLite's per-connection mutex
// (it never leaves the calling thread), with extended result codes, a busy timeout of
// 10000 ms and foreign keys on. An up-to-date file already in its journal mode is returned
// without any write.
//
// The file runs in SQLite's write-ahead-log journal mode (switched once, on the first open
// that finds it otherwise), so that a reader never waits behind a long writer such as the
// first-use install or an import; writers still take turns on the write lock, each waiting
// up to the busy timeout. Committed pages may live in "library.sqlite-wal" until SQLite
// checkpoints them, so a copy of the library must be made with SQLite's backup API or
// "VACUUM INTO", never by copying the file. A write-ahead-log file is still an ordinary
// SQLite 3 database for every SQLite from 3.7.0 on.
// Failures (one sentence each, and no connection is left open):
//   "Invalid path: <path>"                      path is not valid UTF-8 or holds a NUL
//   "<SQLite message>: <path>"                  the file cannot be opened
//   "This Bible library was created by a newer version of Eluvora."
//   SQLite's message                            any other failure, "database is locked" included
// A failed migration leaves the file with the version and the data it had.
Result<sqlite::Database> open_library_database(const std::string& path);

// "PRAGMA user_version" as an unsigned 32-bit version; a negative stored value is refused.
Result<std::uint32_t> read_user_version(sqlite::Database& db);

// Tests and benchmarks only: the busy timeout and journal mode of every connection opened
// from now on (an open switches an existing file's mode to match). nullopt restores the
// program's own: 10000 ms and the write-ahead log.
struct ConnectionSettings {
    int busy_timeout_ms = 10000;
    bool write_ahead_log = true;
};
void set_connection_settings_for_testing(std::optional<ConnectionSettings> settings);

// Creates the folder that holds the library file, with every missing folder above it; an
// existing folder is fine. Failure: the system's text, "… (os error N)".
Status prepare_library_folder(const std::string& path);

// What every data command does first: waits for the hold below, if any, then
// prepare_library_folder, then open_library_database.
Result<sqlite::Database> open_library_for_command(const std::string& path);

// From now on every open_library_for_command waits until `ready` is ready before it opens:
// the program's start holds the commands back while it puts a brand-new library file in place,
// so that none of them creates an empty library there first. open_library_database itself
// never waits.
void hold_library_opens_until(std::shared_future<void> ready);

// Helpers the library's commands share.

// The one sentence for a stored chapter number outside the unsigned 32-bit range.
inline constexpr std::string_view STORED_CHAPTER_OUT_OF_RANGE = "A stored chapter number is out of range.";

// Column `column` of the current row as a chapter number: a stored value that is not an
// integer fails with the database layer's type text, one outside 0 to 4,294,967,295 with
// STORED_CHAPTER_OUT_OF_RANGE.
Result<std::uint32_t> stored_chapter_number(const sqlite::Statement& statement, int column);

}  // namespace eluvora::library
