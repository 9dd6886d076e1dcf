// Verse highlights: writing one verse or a chapter's selection, and the full listing.
#include "library/highlights.hpp"

#include "storage/database.hpp"
#include "storage/highlight_color.hpp"

#include <functional>
#include <string_view>

namespace eluvora::library {

namespace {

// The label is compared as text, so a verse is named by its printed label and not by its position
// in the chapter. EXISTS gives exactly one row, holding 0 or 1, whether or not the verse is there.
constexpr std::string_view VERSE_EXISTS =
    "SELECT EXISTS(SELECT 1 FROM verses WHERE translation_id=?1 AND book_code=?2 AND chapter=?3 AND label=?4)";
// The values go in by position, so their order must match the table's columns. Highlighting a
// verse again keeps its one row and changes only color and time, which also moves it up in the
// listing.
constexpr std::string_view UPSERT_HIGHLIGHT =
    "INSERT INTO highlights VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT(translation_id, book_code, chapter, verse) "
    "DO UPDATE SET color=excluded.color, updated_at=excluded.updated_at";
constexpr std::string_view DELETE_HIGHLIGHT =
    "DELETE FROM highlights WHERE translation_id=?1 AND book_code=?2 AND chapter=?3 AND verse=?4";

// The three statements of a highlight write, prepared on first use and reused for every
// verse of one call: preparing them anew for each of 200 verses costs more than the writes.
class HighlightWriter {
public:
    explicit HighlightWriter(sqlite::Database& db) : m_db(db) {}

    // A color sets or replaces the highlight; no color removes it. The color is checked before any
    // statement runs, and the verse must exist in either case.
    Status write(const ReadingPosition& position, const std::string& verse, const std::optional<std::string>& color) {
        if (color && !is_valid_highlight_color(*color)) return fail("Choose one of the available highlight colors.");

        sqlite::Statement& exists = TRY(statement(m_exists, VERSE_EXISTS));
        bind_verse(exists, position, verse);
        bool found = TRY(exists.step()) && exists.column_int64(0) != 0;
        // The reset comes before the result is judged, because SQLite refuses new bindings on a
        // statement that is still mid-run, and the next verse binds this one again.
        TRY(exists.reset());
        if (!found) return fail("This verse is not in your library.");

        if (color) {
            Milliseconds now = TRY(current_time_millis());
            sqlite::Statement& upsert = TRY(statement(m_upsert, UPSERT_HIGHLIGHT));
            bind_verse(upsert, position, verse);
            upsert.bind(5, *color).bind(6, now);
            return run_and_reset(upsert);
        }
        // Removing a highlight that isn't there deletes no rows and still succeeds.
        sqlite::Statement& remove = TRY(statement(m_remove, DELETE_HIGHLIGHT));
        bind_verse(remove, position, verse);
        return run_and_reset(remove);
    }

private:
    // The slot keeps ownership; the caller gets a reference that lasts as long as the writer. If
    // preparing fails, the slot stays empty.
    Result<std::reference_wrapper<sqlite::Statement>> statement(std::optional<sqlite::Statement>& slot,
                                                                std::string_view sql) {
        if (!slot) slot.emplace(TRY(m_db.prepare(sql)));
        return std::ref(*slot);
    }
    // All three statements number these four values ?1 to ?4 alike, so one binder serves them; the
    // upsert adds ?5 and ?6 itself.
    static void bind_verse(sqlite::Statement& statement, const ReadingPosition& position, const std::string& verse) {
        statement.bind(1, position.translation_id).bind(2, position.book_code).bind(3, position.chapter).bind(4, verse);
    }
    // The outcome of the run is held back until the statement is reset, so the reset happens even
    // when the run failed. If the reset fails too, its error is the one returned.
    static Status run_and_reset(sqlite::Statement& statement) {
        auto ran = statement.run();
        TRY(statement.reset());
        return ran;
    }

    sqlite::Database& m_db;
    std::optional<sqlite::Statement> m_exists;
    std::optional<sqlite::Statement> m_upsert;
    std::optional<sqlite::Statement> m_remove;
};

}  // namespace

Status write_highlight(sqlite::Database& db, const ReadingPosition& position, const std::string& verse,
                       const std::optional<std::string>& color) {
    return HighlightWriter(db).write(position, verse, color);
}

Status set_highlight(const std::string& path, const ReadingPosition& position, const std::string& verse,
                     const std::optional<std::string>& color) {
    auto db = TRY(open_library_for_command(path));
    return write_highlight(db, position, verse, color);
}

Status set_highlights(const std::string& path, const ReadingPosition& position, const std::vector<std::string>& verses,
                      const std::optional<std::string>& color) {
    auto db = TRY(open_library_for_command(path));
    if (verses.empty() || verses.size() > MAX_HIGHLIGHT_VERSES) {
        return fail("Select between 1 and 200 verses to highlight.");
    }
    // Declared after the database, so its statements are destroyed before the connection, and
    // outside the lambda, so they serve all the verses.
    HighlightWriter writer(db);
    return sqlite::in_transaction(db, [&]() -> Status {
        // The first verse that fails ends the loop and hands its error to the transaction. A verse
        // listed twice is simply written twice, leaving one row.
        for (const std::string& verse : verses) TRY(writer.write(position, verse, color));
        return ok();
    });
}

Result<std::string> get_highlights_text(const std::string& path) {
    auto db = TRY(open_library_for_command(path));
    // The inner joins drop a highlight whose verse, book or translation is gone. The reads below
    // go by column index, so the select order must stay in step with them.
    auto select = TRY(db.prepare(
        "SELECT h.translation_id, h.book_code, h.chapter,\n"
        "b.name, t.abbreviation, t.language, t.direction, h.verse, v.text, h.color\n"
        "FROM highlights h\n"
        "JOIN verses v ON v.translation_id=h.translation_id AND v.book_code=h.book_code\n"
        "AND v.chapter=h.chapter AND v.label=h.verse\n"
        "JOIN books b ON b.translation_id=h.translation_id AND b.code=h.book_code\n"
        "JOIN translations t ON t.id=h.translation_id\n"
        "ORDER BY h.updated_at DESC, t.id, b.ordinal, v.ordinal"));
    // Each row is written straight into the answer from SQLite's own column texts: a library of
    // 100,000 highlights would otherwise hold every one as ten strings of its own first.
    json::Writer out;
    out.begin_array();
    while (TRY(select.step())) {
        // A chapter number that fails this check ends the whole listing with an error, not just
        // its row.
        const std::uint32_t chapter = TRY(stored_chapter_number(select, 2));
        out.begin_object()
            .key("translationId").number(select.column_int64(0))
            .key("bookCode").string(select.column_text_view(1))
            .key("chapter").number(chapter)
            .key("bookName").string(select.column_text_view(3))
            .key("abbreviation").string(select.column_text_view(4))
            .key("language").string(select.column_text_view(5))
            .key("direction").string(select.column_text_view(6))
            .key("verse").string(select.column_text_view(7))
            .key("text").string(select.column_text_view(8))
            .key("color").string(select.column_text_view(9))
            .end_object();
    }
    out.end_array();
    return out.take();
}

}  // namespace eluvora::library
