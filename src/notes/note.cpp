// The note store: reading notes with NOTE_SELECT and writing them with `store_note`, whose
// steps run in a fixed order so that the first failing check decides the sentence.
#include "notes/note.hpp"

#include "storage/database.hpp"
#include "notes/document.hpp"
#include "support/unicode.hpp"
#include "support/clock.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

namespace eluvora::notes {

// Turns note rows into Note values and writes requests back after checking them. NOTE_SELECT fixes
// the column positions that note_from_row reads by number, so a change to one needs the same
// change in the other. The LEFT JOINs keep notes without a passage, or whose book or translation
// has no row, with nulls in the joined columns. store_note checks everything before its first
// write, then updates or inserts, fills in the link key and reads the row back through the same
// SELECT.
const std::string_view NOTE_SELECT =
    "SELECT n.id, n.translation_id, n.book_code, n.chapter, n.verses, b.name, t.abbreviation, t.language, "
    "t.direction, n.title, n.content, n.plain_text, n.created_at, n.updated_at, n.tags, n.notebook_id, n.link_key "
    "FROM notes n LEFT JOIN books b ON b.translation_id=n.translation_id AND b.code=n.book_code "
    "LEFT JOIN translations t ON t.id=n.translation_id";

namespace {

constexpr const char* NOTEBOOK_MISSING = "This notebook no longer exists. Choose another notebook or Unfiled.";

// The numbers are SQLite's storage class codes; its code for NULL, 5, falls under the default.
const char* type_name(int sqlite_type) {
    switch (sqlite_type) {
        case 1: return "Integer";
        case 2: return "Real";
        case 3: return "Text";
        case 4: return "Blob";
        default: return "Null";
    }
}

// Column readers of note_from_row. Their failures are conversion texts naming the column.
class RowReader {
public:
    // Keeps only a reference to the statement, so a reader must not outlive it and sees whichever
    // row the statement currently stands on.
    explicit RowReader(const sqlite::Statement& row) : m_row(row) {}

    // The type is checked first because SQLite converts silently: text such as "abc" would come
    // back as 0 instead of failing.
    Result<std::int64_t> integer(int column) const {
        if (declared(column) != 1) return mismatch(column);
        return m_row.column_int64(column);
    }
    // Only NULL becomes nullopt; a value of another wrong type still fails through integer().
    Result<std::optional<std::int64_t>> optional_integer(int column) const {
        if (m_row.is_null(column)) return std::optional<std::int64_t>{};
        return std::optional<std::int64_t>(TRY(integer(column)));
    }
    Result<std::string> text(int column) const {
        if (declared(column) != 3) return mismatch(column);
        return m_row.column_text(column);
    }
    Result<std::optional<std::string>> optional_text(int column) const {
        if (m_row.is_null(column)) return std::optional<std::string>{};
        return std::optional<std::string>(TRY(text(column)));
    }
    // A column that is not text fails as a type mismatch, while text that is not JSON fails as a
    // conversion error. If an object repeats a member, the last one counts.
    Result<json::Value> json_value(int column) const {
        std::string stored = TRY(text(column));
        auto value = json::parse(stored, json::Repeats::LastWins);
        if (!value.ok()) return conversion(column, value.error());
        return std::move(value).value();
    }
    // Adds a third way to fail: valid JSON that is not a list of strings is also reported as a
    // conversion error.
    Result<std::vector<std::string>> string_list(int column) const {
        json::Value value = TRY(json_value(column));
        auto list = json::read_list<std::string>(value, json::read_string);
        if (!list.ok()) return conversion(column, list.error());
        return std::move(list).value();
    }

    Error conversion(int column, const std::string& reason) const {
        return fail("Conversion error from type " + std::string(type_name(declared(column))) + " at index: " +
                    std::to_string(column) + ", " + reason);
    }

private:
    // Asks for the storage class of the value in the current row, not the type in the table's
    // schema, because an ordinary SQLite column can hold values of other types.
    int declared(int column) const { return sqlite3_column_type(m_row.handle(), column); }
    Error mismatch(int column) const {
        return fail("Invalid column type " + std::string(type_name(declared(column))) + " at index: " +
                    std::to_string(column));
    }
    const sqlite::Statement& m_row;
};

}  // namespace

void Note::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("id").number(id);
    out.key("linkKey").string(link_key);
    out.key("translationId");
    translation_id ? out.number(*translation_id) : out.null();
    out.key("bookCode").optional_string(book_code);
    out.key("chapter");
    chapter ? out.number(*chapter) : out.null();
    out.key("verses").begin_array();
    for (const std::string& verse : verses) out.string(verse);
    out.end_array();
    out.key("bookName").optional_string(book_name);
    out.key("abbreviation").optional_string(abbreviation);
    out.key("language").optional_string(language);
    out.key("direction").optional_string(direction);
    out.key("title").string(title);
    out.key("tags").begin_array();
    for (const std::string& tag : tags) out.string(tag);
    out.end_array();
    out.key("notebookId");
    notebook_id ? out.number(*notebook_id) : out.null();
    // Uses the same key order as document_text, so the members come out in the order they have in
    // the stored content.
    out.key("content").value(content, json::KeyOrder::Sorted);
    out.key("plainText").string(plain_text);
    out.key("createdAt").number(created_at);
    out.key("updatedAt").number(updated_at);
    out.end_object();
}

std::string Note::serialize() const {
    json::Writer out;
    serialize(out);
    return out.take();
}

std::string serialize_notes(const std::vector<Note>& notes) {
    json::Writer out;
    out.begin_array();
    for (const Note& note : notes) note.serialize(out);
    out.end_array();
    return out.take();
}

// Reads by position and stops at the first column that fails, so one bad value makes the whole
// note unreadable.
Result<Note> note_from_row(const sqlite::Statement& row) {
    RowReader r(row);
    Note note;
    note.id = TRY(r.integer(0));
    note.translation_id = TRY(r.optional_integer(1));
    note.book_code = TRY(r.optional_text(2));
    // The first read only tells NULL from an integer and refuses other types;
    // stored_chapter_number then reads the column again for the value itself.
    if (TRY(r.optional_integer(3))) note.chapter = TRY(library::stored_chapter_number(row, 3));
    note.verses = TRY(r.string_list(4));
    note.book_name = TRY(r.optional_text(5));
    note.abbreviation = TRY(r.optional_text(6));
    note.language = TRY(r.optional_text(7));
    note.direction = TRY(r.optional_text(8));
    note.title = TRY(r.text(9));
    note.content = TRY(r.json_value(10));
    note.plain_text = TRY(r.text(11));
    note.created_at = TRY(r.integer(12));
    note.updated_at = TRY(r.integer(13));
    note.tags = TRY(r.string_list(14));
    note.notebook_id = TRY(r.optional_integer(15));
    // NULL is refused here, so a row can be read only once its link key has been set.
    note.link_key = TRY(r.text(16));
    return note;
}

// A missing note is a success with an empty optional; errors are kept for database failures and
// unreadable rows.
Result<std::optional<Note>> load_note(sqlite::Database& db, std::int64_t id) {
    auto statement = TRY(db.prepare(std::string(NOTE_SELECT) + " WHERE n.id=?1"));
    statement.bind(1, id);
    if (!TRY(statement.step())) return std::optional<Note>{};
    return std::optional<Note>(TRY(note_from_row(statement)));
}

Result<std::vector<Note>> list_notes(sqlite::Database& db) {
    // The id settles ties, so notes saved in the same millisecond keep a stable order, higher id
    // first.
    auto statement = TRY(db.prepare(std::string(NOTE_SELECT) + " ORDER BY n.updated_at DESC, n.id DESC"));
    std::vector<Note> notes;
    while (TRY(statement.step())) notes.push_back(TRY(note_from_row(statement)));
    return notes;
}

Status ensure_notebook_exists(sqlite::Database& db, std::optional<std::int64_t> notebook_id) {
    // No notebook id means the note is unfiled, which needs no lookup.
    if (!notebook_id) return ok();
    auto statement = TRY(db.prepare("SELECT EXISTS(SELECT 1 FROM notebooks WHERE id=?1)"));
    statement.bind(1, *notebook_id);
    // EXISTS yields a row either way, so it is the 0 or 1 in its column that tells whether the
    // notebook is there.
    if (!TRY(statement.step()) || statement.column_int64(0) == 0) return fail(NOTEBOOK_MISSING);
    return ok();
}

// The limit of 20 counts entries as sent, before blanks and repeats are dropped, so 21 copies of
// one tag are refused. Of tags differing only in case the first spelling stays: {" Hope ", "hope",
// ""} gives {"Hope"}. Running the result through again changes nothing, so both autosave_note and
// store_note can call it.
Result<std::vector<std::string>> validate_note_tags(const std::vector<std::string>& tags) {
    if (tags.size() > 20) return fail("Use at most 20 tags per note.");
    std::vector<std::string> kept;
    std::vector<std::string> kept_lower;
    for (const std::string& entry : tags) {
        std::string_view tag = unicode::trim(entry);
        if (tag.empty()) continue;
        if (unicode::count_scalars(tag) > 40) return fail("Keep each tag under 40 characters.");
        std::string lower = unicode::to_lower(tag);
        if (std::find(kept_lower.begin(), kept_lower.end(), lower) != kept_lower.end()) continue;
        kept.emplace_back(tag);
        kept_lower.push_back(std::move(lower));
    }
    return kept;
}

// Sorted by ordinal because labels are text, and sorting them as such would put "10" before "2". A
// chapter without verses gives an empty list, not an error.
Result<std::vector<std::string>> chapter_verse_labels(sqlite::Database& db, const library::ReadingPosition& position) {
    auto statement = TRY(db.prepare(
        "SELECT label FROM verses WHERE translation_id=?1 AND book_code=?2 AND chapter=?3 ORDER BY ordinal"));
    statement.bind(1, position.translation_id).bind(2, position.book_code).bind(3, position.chapter);
    std::vector<std::string> labels;
    while (TRY(statement.step())) labels.push_back(statement.column_text(0));
    return labels;
}

Result<std::vector<std::string>> validate_note_verses(sqlite::Database& db,
                                                      const std::optional<library::ReadingPosition>& position,
                                                      const std::vector<std::string>& verses) {
    if (!position) {
        if (!verses.empty()) return fail("A note without a passage cannot have verse links.");
        return std::vector<std::string>{};
    }
    // Repeats count towards the limit of 200, since they are removed only further down.
    if (verses.empty() || verses.size() > 200) return fail("Select between 1 and 200 verses for a note.");
    std::vector<std::string> labels = TRY(chapter_verse_labels(db, *position));
    std::unordered_set<std::string_view> requested(verses.begin(), verses.end());
    std::unordered_set<std::string_view> known(labels.begin(), labels.end());
    for (const std::string& verse : verses)
        if (!known.count(verse)) return fail("One of these verses is not in your library.");
    // Collected in chapter order, whatever the order of the request, so that the same selection
    // always gives the same stored text.
    std::vector<std::string> kept;
    for (const std::string& label : labels)
        if (requested.count(label)) kept.push_back(label);
    return kept;
}

// Writes the JSON array that RowReader::string_list reads back; an empty list becomes "[]", not
// NULL.
std::string write_string_list(const std::vector<std::string>& items) {
    json::Writer out;
    out.begin_array();
    for (const std::string& item : items) out.string(item);
    out.end_array();
    return out.take();
}

// store_note's UPDATE compares this text with the verses column, so the labels must come in
// chapter order: ["1","3"] and ["3","1"] are different texts.
std::string write_note_verses(const std::vector<std::string>& labels) { return write_string_list(labels); }

// Sorting the members gives documents that differ only in member order the same text, which
// unchanged_saved_note relies on when it compares content.
std::string document_text(const json::Value& content) { return json::write(content, json::KeyOrder::Sorted); }

// Opens no transaction of its own, though it writes the row and the link key in separate
// statements; a caller that needs all or nothing must wrap it, as autosave_note does.
Result<Note> store_note(sqlite::Database& db, const SaveNoteRequest& request) {
    // 1. Notebook.
    TRY(ensure_notebook_exists(db, request.notebook_id));
    // 2. Title.
    std::string title(unicode::trim(request.title));
    // Counted after trimming, in Unicode scalars rather than bytes; exactly 200 still passes.
    if (unicode::count_scalars(title) > 200) return fail("Keep note titles under 200 characters.");
    // 3. Content size, measured on the stored form before the document is walked.
    std::string content = document_text(request.content);
    // This limit is in bytes, so text outside ASCII reaches it with fewer characters.
    if (content.size() > 1000000) return fail("This note is too large to save.");
    // 4. Document.
    std::string plain_text = TRY(validate_note_document(request.content, EmptyDocument::Refused, Vocabulary::Note));
    // 5. Tags.
    std::string tags = write_string_list(TRY(validate_note_tags(request.tags)));
    // 6. Verses.
    std::string verses = write_note_verses(TRY(validate_note_verses(db, request.position, request.verses)));
    // 7. Now.
    std::int64_t now = TRY(current_time_millis());

    // 8. The row. An update must carry exactly the stored passage.
    std::optional<std::int64_t> translation_id, chapter;
    std::optional<std::string> book_code;
    // Without a position all three values stay empty and are bound as NULL.
    if (request.position) {
        translation_id = request.position->translation_id;
        book_code = request.position->book_code;
        chapter = static_cast<std::int64_t>(request.position->chapter);
    }
    std::int64_t id = 0;
    if (request.id) {
        id = *request.id;
        // IS treats two NULLs as equal where = would not, so a note without a passage can still be
        // updated. The passage stands only in the WHERE clause and is never rewritten.
        auto update = TRY(db.prepare(
            "UPDATE notes SET title=?1, content=?2, plain_text=?3, updated_at=?4, tags=?10, notebook_id=?11 "
            "WHERE id=?5 AND translation_id IS ?6 AND book_code IS ?7 AND chapter IS ?8 AND verses=?9"));
        update.bind(1, title).bind(2, content).bind(3, plain_text).bind(4, now).bind(5, id);
        update.bind(6, translation_id).bind(7, book_code).bind(8, chapter).bind(9, verses);
        update.bind(10, tags).bind(11, request.notebook_id);
        TRY(update.run());
        // SQLite counts matched rows even if their values stay the same, so zero means that no row
        // has this id together with this passage.
        if (db.changes() == 0)
            return fail("This note no longer exists or its passage has changed. Reopen it from Notes.");
    } else {
        // ?8 is used twice, so a new note starts with equal creation and update times.
        auto insert = TRY(db.prepare(
            "INSERT INTO notes (translation_id, book_code, chapter, verses, title, content, plain_text, created_at, "
            "updated_at, tags, notebook_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10)"));
        insert.bind(1, translation_id).bind(2, book_code).bind(3, chapter).bind(4, verses);
        insert.bind(5, title).bind(6, content).bind(7, plain_text).bind(8, now).bind(9, tags);
        insert.bind(10, request.notebook_id);
        TRY(insert.run());
        // Has to be read before any other insert on this connection replaces it.
        id = db.last_insert_rowid();
    }

    // 9. Link key, once.
    auto key = TRY(db.prepare("UPDATE notes SET link_key=lower(hex(randomblob(16))) WHERE id=?1 AND link_key IS NULL"));
    // The IS NULL condition leaves an existing key alone, so it survives later edits; a new one is
    // 16 random bytes written as 32 hex digits. This must run before the row is read back, because
    // note_from_row refuses a NULL key.
    key.bind(1, id);
    TRY(key.run());

    // 10. Re-read.
    auto stored = TRY(load_note(db, id));
    // Reading the row back supplies what the request lacks, such as the book name, the
    // translation's details and the link key.
    if (!stored) return fail("The saved note could not be found.");
    return std::move(*stored);
}

}  // namespace eluvora::notes
