// Chapter reading, reading positions and the reading history.
#include "library/reading.hpp"

#include "library/chapter_row.hpp"
#include "storage/database.hpp"
#include "support/clock.hpp"

namespace eluvora::library {

// Each chapter is one row holding JSON text, and with_stored_text is the one place that looks it
// up; its callers pass in what to do with that text, either parse it or answer it directly. Saving
// a position writes the position and, if asked, the visit with a shared stamp, and the history
// query later sorts by that stamp. Functions that take a path open a connection for themselves,
// while read_stored_chapter works on one the caller already has.
void HistoryEntry::serialize(json::Writer& out) const {
    out.begin_object();
    write_chapter_keys(out, *this);
    out.key("visitedAt").number(visited_at);
    out.end_object();
}

namespace {

// Runs `read` on the stored text of the chapter at the position, while the row is current.
template <typename Read>
auto with_stored_text(sqlite::Database& db, const ReadingPosition& position, Read read) -> decltype(read(std::string_view())) {
    auto select = TRY(db.prepare("SELECT content FROM chapters WHERE translation_id = ?1 AND book_code = ?2 AND number = ?3"));
    select.bind(1, position.translation_id).bind(2, position.book_code).bind(3, position.chapter);
    // A missing row becomes a failure here, so the callback is not called without a stored text.
    if (!TRY(select.step())) return fail("This chapter is not in your library.");
    // The view points into the current row, and the statement ends with this function. The
    // callback must therefore not return the view itself; get_chapter_text copies it into a string
    // for this reason.
    return read(select.column_text_view(0));
}

}  // namespace

Result<Chapter> read_stored_chapter(sqlite::Database& db, const ReadingPosition& position) {
    return with_stored_text(db, position, [](std::string_view text) { return Chapter::deserialize(text); });
}

Result<Chapter> get_chapter(const std::string& path, const ReadingPosition& position) {
    auto db = TRY(open_library_for_command(path));
    return read_stored_chapter(db, position);
}

Result<std::string> get_chapter_text(const std::string& path, const ReadingPosition& position) {
    auto db = TRY(open_library_for_command(path));
    return with_stored_text(db, position, [](std::string_view text) -> Result<std::string> {
        // The install stores what serialize writes, so the stored text is nearly always the answer
        // itself; only a text in another form is read and written again.
        if (Chapter::is_canonical_text(text)) return std::string(text);
        return TRY(Chapter::deserialize(text)).serialize();
    });
}

Status save_reading_position(const std::string& path, const ReadingPosition& position, bool record_history) {
    auto db = TRY(open_library_for_command(path));
    // Finding the greatest stamp and writing the next one share a transaction, so no other save
    // can commit a stamp between them.
    return sqlite::in_transaction(db, [&]() -> Status {
        Milliseconds now = TRY(current_time_millis());
        // The stamp outgrows every stored one, so the position saved last always carries the
        // greatest stamp, even after the clock was set back.
        auto stamp_query = TRY(db.prepare("SELECT MAX(?1, COALESCE(MAX(updated_at), 0) + 1) FROM reading_positions"));
        // With a greatest stored stamp of 5000, a clock at 9000 gives 9000, and a clock set back
        // to 4000 gives 5001. Two saves in the same millisecond also get different stamps.
        stamp_query.bind(1, now);
        // An aggregate without GROUP BY gives a row even for an empty table, where COALESCE turns
        // the null into 0.
        if (!TRY(stamp_query.step())) return fail("The reading position stamp could not be computed.");
        std::int64_t stamp = stamp_query.column_int64(0);

        // The conflict on translation_id keeps one position per translation. The INSERT names no
        // columns, so the values must follow the table's column order.
        auto position_upsert = TRY(db.prepare(
            "INSERT INTO reading_positions VALUES (?1, ?2, ?3, ?4)\n"
            "ON CONFLICT(translation_id) DO UPDATE SET book_code=excluded.book_code,\n"
            "chapter=excluded.chapter, updated_at=excluded.updated_at"));
        position_upsert.bind(1, position.translation_id).bind(2, position.book_code).bind(3, position.chapter).bind(4, stamp);
        TRY(position_upsert.run());

        // History holds one row per chapter: a second visit replaces visited_at and adds no row.
        if (record_history) {
            auto history_upsert = TRY(db.prepare(
                "INSERT INTO reading_history VALUES (?1, ?2, ?3, ?4)\n"
                "ON CONFLICT(translation_id, book_code, chapter) DO UPDATE SET visited_at=excluded.visited_at"));
            history_upsert.bind(1, position.translation_id).bind(2, position.book_code).bind(3, position.chapter).bind(4, stamp);
            TRY(history_upsert.run());
        }
        return ok();
    });
}

Result<std::vector<HistoryEntry>> get_reading_history(const std::string& path) {
    auto db = TRY(open_library_for_command(path));
    auto select = TRY(db.prepare(
        "SELECT h.translation_id, h.book_code, h.chapter, b.name,\n"
        "    t.abbreviation, t.language, t.direction, h.visited_at\n"
        "FROM reading_history h\n"
        "JOIN books b ON b.translation_id=h.translation_id AND b.code=h.book_code\n"
        "JOIN translations t ON t.id=h.translation_id\n"
        "ORDER BY h.visited_at DESC, t.id, b.ordinal, h.chapter"));
    std::vector<HistoryEntry> entries;
    while (TRY(select.step())) {
        HistoryEntry entry;
        // The chapter columns come first in the SELECT and the time follows at index 7, so the
        // query's column order and these reads must change together.
        TRY(read_chapter_columns(select, entry));
        entry.visited_at = select.column_int64(7);
        entries.push_back(std::move(entry));
    }
    return entries;
}

Status clear_reading_history(const std::string& path) {
    auto db = TRY(open_library_for_command(path));
    // One statement is atomic by itself, so no transaction is opened. New stamps are computed from
    // reading_positions alone, so clearing the history does not set them back.
    return db.exec("DELETE FROM reading_history");
}

}  // namespace eluvora::library
