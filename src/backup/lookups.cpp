// Library lookups shared by the notes backup restore and the study backup restore.
#include "backup/lookups.hpp"

namespace eluvora::backup {

// Matches what a backup carries with rows already in the library, and writes a restored note's key
// and times. Each finder steps its query once: no row is a successful result holding an empty
// optional, while a database failure is an error, so callers have two layers to test. The setters
// address a note by its row id and therefore come after it is stored.
Result<std::optional<std::int64_t>> find_translation_id(sqlite::Database& db, std::string_view abbreviation,
                                                        std::string_view language) {
    auto find = TRY(db.prepare(
        "SELECT id FROM translations WHERE abbreviation=?1 COLLATE NOCASE AND language=?2 COLLATE NOCASE"));
    find.bind(1, abbreviation).bind(2, language);
    if (!TRY(find.step())) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(find.column_int64(0));
}

std::string import_first_sentence(std::string_view abbreviation, std::string_view language) {
    return "Import " + std::string(abbreviation) + " (" + std::string(language) + ") before restoring this backup.";
}

Result<std::optional<std::int64_t>> find_note_by_link_key(sqlite::Database& db, std::string_view link_key) {
    auto find = TRY(db.prepare("SELECT id FROM notes WHERE link_key=?1"));
    find.bind(1, link_key);
    if (!TRY(find.step())) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(find.column_int64(0));
}

Result<std::optional<std::int64_t>> find_identical_note(sqlite::Database& db, const NoteColumns& note) {
    // The columns that may be null are compared with IS, because in SQL NULL = NULL is not true: a
    // note without a passage or notebook would never match itself with =. The update time is not
    // compared, so a note that differs only there still counts as identical.
    auto find = TRY(db.prepare(
        "SELECT id FROM notes WHERE translation_id IS ?1 AND book_code IS ?2 AND chapter IS ?3 AND verses=?4 "
        "AND title=?5 AND content=?6 AND tags=?7 AND created_at=?8 AND notebook_id IS ?9 LIMIT 1"));
    find.bind(1, note.translation_id).bind(2, note.book_code).bind(3, note.chapter).bind(4, note.verses);
    find.bind(5, note.title).bind(6, note.content).bind(7, note.tags).bind(8, note.created_at);
    find.bind(9, note.notebook_id);
    if (!TRY(find.step())) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(find.column_int64(0));
}

Status set_note_link_key(sqlite::Database& db, std::int64_t id, std::string_view link_key) {
    auto update = TRY(db.prepare("UPDATE notes SET link_key=?1 WHERE id=?2"));
    update.bind(1, link_key).bind(2, id);
    return update.run();
}

Status set_note_dates(sqlite::Database& db, std::int64_t id, std::int64_t created_at, std::int64_t updated_at) {
    // Both times change in one statement, so the row is never left with just one of them replaced.
    auto update = TRY(db.prepare("UPDATE notes SET created_at=?1, updated_at=?2 WHERE id=?3"));
    update.bind(1, created_at).bind(2, updated_at).bind(3, id);
    return update.run();
}

}  // namespace eluvora::backup
