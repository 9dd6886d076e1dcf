// SQLite wrapper implementation. Messages are sqlite3_errmsg of the connection, unchanged.
#include "support/sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>

namespace eluvora::sqlite {

// Wraps SQLite's C handles in owning classes: a Database holds the connection, prepare() makes a
// Statement on it, and write_value() hands out a ValueWriter that changes one stored value in
// place. A statement is bound, stepped or run, read by column, and made ready for another round by
// reset(). The bind calls chain and return no status, so the first failure is kept in the
// statement and comes out of step(). Failure texts are read from the connection, where a later
// SQLite call may replace them. Moving a wrapper leaves null in the source, so each handle is
// closed once.
Result<Database> Database::open(const std::string& path) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite normally leaves a handle behind even when opening fails, and that handle carries
        // the detailed message. Without one, as when memory ran out, the text comes from the code
        // alone. The copy must precede the close, which frees the handle.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return fail(message);
    }
    // Codes now name the precise cause, for example 517 (SQLITE_BUSY_SNAPSHOT) instead of plain 5
    // (SQLITE_BUSY). Code that compares an error with a primary code has to mask it with 0xFF
    // first.
    sqlite3_extended_result_codes(db, 1);
    return Database(db);
}

Database::Database(Database&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The _v2 close accepts a connection that still has open statements or blobs and delays
        // the real release until the last of them is gone. A Statement may therefore be destroyed
        // after its Database.
        if (m_db) sqlite3_close_v2(m_db);
        m_db = other.m_db;
        other.m_db = nullptr;
    }
    return *this;
}

Database::~Database() {
    if (m_db) sqlite3_close_v2(m_db);
}

std::string Database::error_message() const { return sqlite3_errmsg(m_db); }

Status Database::exec(std::string_view sql) {
    // sqlite3_exec reads up to a terminating NUL, which a string_view need not have, hence the
    // copy.
    std::string text(sql);
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return fail(error_message());
    return ok();
}

Result<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The explicit length lets SQLite read a view with no terminator. Only the first statement of
    // the text is compiled, since the null tail argument drops the position where it ended; exec()
    // is the way to run several.
    if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(error_message());
    }
    return Statement(m_db, stmt);
}

Status Database::begin() { return exec("BEGIN IMMEDIATE"); }
Status Database::commit() { return exec("COMMIT"); }
void Database::rollback() {
    // A non-zero autocommit flag means no transaction is open. SQLite ends one by itself on some
    // errors, such as a full disk, and a ROLLBACK after that would only raise another error.
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::optional<std::string> Database::read_value_head(const char* table, const char* column, std::int64_t rowid,
                                                     std::size_t max_bytes) const {
    sqlite3_blob* blob = nullptr;
    // The 0 opens the value for reading only. A refused open leaves a null blob, for which the
    // close below does nothing.
    if (sqlite3_blob_open(m_db, "main", table, column, rowid, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return std::nullopt;
    }
    // The smaller of limit and value length: with max_bytes 16, a value of 5 bytes gives 5 and one
    // of 4000 gives 16. Asking for more than the value holds would make the read fail.
    std::string head(std::min<std::size_t>(max_bytes, static_cast<std::size_t>(sqlite3_blob_bytes(blob))), '\0');
    const int rc = sqlite3_blob_read(blob, head.data(), static_cast<int>(head.size()), 0);
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK) return std::nullopt;
    return head;
}

Result<Database::ValueWriter> Database::write_value(const char* table, const char* column, std::int64_t rowid) {
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(m_db, "main", table, column, rowid, 1, &blob) != SQLITE_OK) {
        // Copied before the close, which is another call on the same connection and could change
        // its message.
        std::string message = error_message();
        sqlite3_blob_close(blob);
        return fail(message);
    }
    return ValueWriter(m_db, blob);
}

Database::ValueWriter::~ValueWriter() {
    if (m_blob) sqlite3_blob_close(m_blob);
}

Status Database::ValueWriter::write(std::string_view bytes, std::uint64_t offset) {
    // The sum can wrap around in 64 bits, and the test for end < offset catches that. For a
    // 10-byte value, 4 bytes at offset 6 end at 10 and fit, while at offset 7 they end at 11 and
    // are refused. Passing the test also keeps both casts to int below in range.
    const std::uint64_t end = offset + bytes.size();
    if (!m_blob || end < offset || end > static_cast<std::uint64_t>(sqlite3_blob_bytes(m_blob))) {
        return fail(std::string(sqlite3_errstr(SQLITE_ERROR)));
    }
    if (sqlite3_blob_write(m_blob, bytes.data(), static_cast<int>(bytes.size()), static_cast<int>(offset)) != SQLITE_OK) {
        return fail(std::string(sqlite3_errmsg(m_db)));
    }
    return ok();
}

Status Database::ValueWriter::close() {
    // The handle is released even when closing reports an error, so the member is cleared first
    // and the destructor cannot close it again. A second close() passes null, which SQLite accepts
    // as a no-op.
    const int rc = sqlite3_blob_close(std::exchange(m_blob, nullptr));
    if (rc != SQLITE_OK) return fail(std::string(sqlite3_errmsg(m_db)));
    return ok();
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
int Database::changes() const { return sqlite3_changes(m_db); }

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_bind_error(other.m_bind_error) {
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_bind_error = other.m_bind_error;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

void Statement::note_bind(int rc) {
    // Later failures do not replace the first, which is the one nearest the cause in a chain of
    // binds.
    if (rc != SQLITE_OK && m_bind_error == 0) m_bind_error = rc;
}

Statement& Statement::bind(int index, std::int64_t value) {
    note_bind(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}
Statement& Statement::bind(int index, double value) {
    note_bind(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}
Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go
    // away at once. A view whose data pointer is null binds NULL, not an empty text.
    note_bind(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}
Statement& Statement::bind_unowned(int index, std::string_view text) {
    note_bind(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}
Statement& Statement::bind_blob(int index, std::string_view bytes) {
    note_bind(sqlite3_bind_blob64(m_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}
Statement& Statement::bind_null(int index) {
    note_bind(sqlite3_bind_null(m_stmt, index));
    return *this;
}

Result<bool> Statement::step() {
    // The statement is not run with a parameter missing. The error stays set, so further steps
    // fail the same way until reset(). Its text comes from the code, because other calls may have
    // changed the connection's message since the bind.
    if (m_bind_error != 0) return fail(sqlite3_errstr(m_bind_error));
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(sqlite3_errmsg(m_db));
}

Status Statement::run() {
    // Rows that do appear are stepped over and dropped.
    while (true) {
        bool row = TRY(step());
        if (!row) return ok();
    }
}

Status Statement::reset() {
    // The return value repeats the failure of the last step, already reported there, so it is
    // ignored. The reset comes first because SQLite refuses new bindings on a statement that is in
    // the middle of its rows.
    sqlite3_reset(m_stmt);
    // Parameters go back to NULL, so values from the last round are not carried into the next;
    // this also ends SQLite's use of text given to bind_unowned().
    sqlite3_clear_bindings(m_stmt);
    m_bind_error = 0;
    return ok();
}

bool Statement::is_null(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
double Statement::column_double(int column) const { return sqlite3_column_double(m_stmt, column); }
std::string_view Statement::column_text_view(int column) const {
    // The text call must come before the byte count: it may convert the value to UTF-8, and the
    // count then describes the converted form. Null stands for SQL NULL and reads as an empty
    // view, so is_null() is needed to tell NULL from empty text.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text) return {};
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
}
std::string Statement::column_text(int column) const { return std::string(column_text_view(column)); }
std::optional<std::string> Statement::column_optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return column_text(column);
}
std::optional<std::int64_t> Statement::column_optional_int64(int column) const {
    if (is_null(column)) return std::nullopt;
    return column_int64(column);
}
int Statement::column_count() const { return sqlite3_column_count(m_stmt); }

namespace {

const char* storage_class_name(int type) {
    switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
    }
}

}  // namespace

Error Statement::column_type_error(int column) const {
    const char* name = sqlite3_column_name(m_stmt, column);
    return fail(std::string("Invalid column type ") + storage_class_name(sqlite3_column_type(m_stmt, column)) +
                " at index: " + std::to_string(column) + ", name: " + (name ? name : ""));
}

Result<std::int64_t> Statement::integer(int column) const {
    // The type has to be tested before the value is read, because a converting read can change
    // what sqlite3_column_type reports for that column.
    if (sqlite3_column_type(m_stmt, column) != SQLITE_INTEGER) return column_type_error(column);
    return column_int64(column);
}

Result<double> Statement::real(int column) const {
    const int type = sqlite3_column_type(m_stmt, column);
    // An INTEGER is let through because a whole number may be stored that way, and SQLite widens
    // it: a stored 3 reads as 3.0.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return column_type_error(column);
    return column_double(column);
}

Result<std::string> Statement::text(int column) const { return std::string(TRY(text_view(column))); }

Result<std::string_view> Statement::text_view(int column) const {
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT) return column_type_error(column);
    return column_text_view(column);
}

Result<std::optional<std::int64_t>> Statement::optional_integer(int column) const {
    // Only NULL becomes an empty optional; a value of the wrong type still gives the error from
    // integer().
    if (is_null(column)) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(TRY(integer(column)));
}

Result<std::optional<std::string>> Statement::optional_text(int column) const {
    if (is_null(column)) return std::optional<std::string>{};
    return std::optional<std::string>(TRY(text(column)));
}

}  // namespace eluvora::sqlite
