// The note commands.
#include "notes/commands.hpp"

#include "storage/database.hpp"
#include "notes/drafts.hpp"

namespace eluvora::notes {

// Carries out the note commands against the library database. The changing commands pass the
// window guard before they open a connection, then delete with one statement, or save and link
// inside a transaction. Linking does the most: it updates the note row, rewrites the requests
// stored in that note's drafts, and loads the note again to return it.
Result<std::vector<Note>> get_notes(const std::string& library_path) {
    auto db = TRY(library::open_library_for_command(library_path));
    return list_notes(db);
}

Result<Note> save_note(const std::string& library_path, const CallingWindow& caller, const SaveNoteRequest& request) {
    TRY(ensure_note_not_open_elsewhere(caller, request.id));
    auto db = TRY(library::open_library_for_command(library_path));
    return sqlite::in_transaction(db, [&] { return store_note(db, request); });
}

Status delete_note(const std::string& library_path, const CallingWindow& caller, std::int64_t id) {
    TRY(ensure_note_not_open_elsewhere(caller, id));
    auto db = TRY(library::open_library_for_command(library_path));
    auto statement = TRY(db.prepare("DELETE FROM notes WHERE id=?1"));
    statement.bind(1, id);
    return statement.run();
}

Result<Note> link_note_passage(const std::string& library_path, const CallingWindow& caller, std::int64_t id,
                               const library::ReadingPosition& position, const std::vector<std::string>& verses) {
    TRY(ensure_note_not_open_elsewhere(caller, id));
    auto db = TRY(library::open_library_for_command(library_path));
    // The return type is spelled out because the body returns both errors and a Note, from which
    // no single type could be deduced.
    return sqlite::in_transaction(db, [&]() -> Result<Note> {
        auto note = TRY(load_note(db, id));
        if (!note) return fail("This note no longer exists. Reopen Notes.");
        // A set translation_id is the sign that a note has a passage, so an existing link is never
        // overwritten here.
        if (note->translation_id) return fail("This note already has a passage link.");
        std::vector<std::string> labels = TRY(validate_note_verses(db, position, verses));
        std::int64_t now = TRY(current_time_millis());
        auto update = TRY(db.prepare(
            "UPDATE notes SET translation_id=?1, book_code=?2, chapter=?3, verses=?4, updated_at=?5 WHERE id=?6"));
        update.bind(1, position.translation_id).bind(2, position.book_code).bind(3, position.chapter);
        update.bind(4, write_note_verses(labels)).bind(5, now).bind(6, id);
        TRY(update.run());

        // Each draft stores a save request with its own position and verses. Without this step the
        // drafts would still hold their old values after the note was linked.
        auto drafts = TRY(db.prepare("SELECT key, request FROM note_drafts WHERE note_id=?1"));
        drafts.bind(1, id);
        TRY(rewrite_draft_requests(db, drafts, [&](SaveNoteRequest& request) {
            request.position = position;
            request.verses = labels;
            return true;
        }));

        auto linked = TRY(load_note(db, id));
        if (!linked) return fail("This note no longer exists. Reopen Notes.");
        return std::move(*linked);
    });
}

}  // namespace eluvora::notes
