// Notebooks and the shared notebook operations.
#include "notes/notebooks.hpp"

#include "storage/database.hpp"
#include "notes/drafts.hpp"
#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <algorithm>
#include <set>

namespace eluvora::notes {

// Keeps notebooks in the library and files notes under them. Names pass through trimming and
// checking first, then through a lower-case key that decides whether two names are the same
// notebook. The commands open their own connection and do their writes inside one transaction,
// while the shared operations work on a connection they are given. Deleting a notebook and moving
// notes also rewrite the stored drafts, because a draft carries its own notebook id inside its
// request text.
void Notebook::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("id").number(id);
    out.key("name").string(name);
    out.end_object();
}

std::string Notebook::serialize() const {
    json::Writer out;
    serialize(out);
    return out.take();
}

std::string serialize_notebooks(const std::vector<Notebook>& notebooks) {
    json::Writer out;
    out.begin_array();
    for (const Notebook& notebook : notebooks) notebook.serialize(out);
    out.end_array();
    return out.take();
}

Result<std::string> normalize_notebook_name(const std::string& name) {
    std::string_view trimmed = unicode::trim(name);
    // Counts Unicode scalars rather than bytes, after trimming: 80 letters that take two bytes
    // each still pass, and a name of blanks counts as 0 and fails.
    std::size_t characters = unicode::count_scalars(trimmed);
    if (characters == 0 || characters > 80 || unicode::has_control_character(trimmed))
        return fail("Give the notebook a name of up to 80 characters.");
    return std::string(trimmed);
}

std::string notebook_name_key(const std::string& normalized_name) { return unicode::to_lower(normalized_name); }

// Looks up by key and inserts only when nothing matches. With "Prayer" stored, " PRAYER " returns
// the same id and leaves the stored spelling as it was.
Result<std::int64_t> find_or_create_notebook(sqlite::Database& db, const std::string& name) {
    std::string normalized = TRY(normalize_notebook_name(name));
    std::string key = notebook_name_key(normalized);
    auto find = TRY(db.prepare("SELECT id FROM notebooks WHERE name_key=?1"));
    find.bind(1, key);
    if (TRY(find.step())) return find.column_int64(0);
    auto count = TRY(db.prepare("SELECT count(*) FROM notebooks"));
    TRY(count.step());
    // Checked only after the lookup, so an existing name is still found when the list is full. A
    // count of 199 lets the 200th in; 200 refuses.
    if (count.column_int64(0) >= 200) return fail("You can keep up to 200 notebooks.");
    auto insert = TRY(db.prepare("INSERT INTO notebooks(name, name_key) VALUES (?1, ?2)"));
    insert.bind(1, normalized).bind(2, key);
    TRY(insert.run());
    return db.last_insert_rowid();
}

Result<std::vector<Notebook>> list_notebooks(sqlite::Database& db) {
    auto statement = TRY(db.prepare("SELECT id, name FROM notebooks ORDER BY name_key, id"));
    std::vector<Notebook> notebooks;
    while (TRY(statement.step())) notebooks.push_back({statement.column_int64(0), statement.column_text(1)});
    return notebooks;
}

Result<std::string> validate_note_link_key(const std::string& key) {
    if (!ascii::is_hex_text(key, 32)) return fail("This note link identity is invalid.");
    return key;
}

Result<std::vector<Notebook>> get_notebooks(const std::string& library_path) {
    auto db = TRY(library::open_library_for_command(library_path));
    return list_notebooks(db);
}

Result<Notebook> save_notebook(const std::string& library_path, std::optional<std::int64_t> id, const std::string& name) {
    auto db = TRY(library::open_library_for_command(library_path));
    std::string normalized = TRY(normalize_notebook_name(name));
    return sqlite::in_transaction(db, [&]() -> Result<Notebook> {
        std::string key = notebook_name_key(normalized);
        // IS NOT also compares with NULL. Without an id the second test holds for every row, so
        // any equal key counts as taken; with an id the notebook's own row is left out, so
        // "psalms" can be renamed to "Psalms".
        auto taken = TRY(db.prepare("SELECT EXISTS(SELECT 1 FROM notebooks WHERE name_key=?1 AND id IS NOT ?2)"));
        taken.bind(1, key).bind(2, id);
        TRY(taken.step());
        if (taken.column_int64(0) != 0) return fail("A notebook with this name already exists.");
        if (id) {
            auto rename = TRY(db.prepare("UPDATE notebooks SET name=?1, name_key=?2 WHERE id=?3"));
            rename.bind(1, normalized).bind(2, key).bind(3, *id);
            TRY(rename.run());
            // SQLite counts a matched row as changed even when its values stay equal, so zero
            // means that no row has this id.
            if (db.changes() == 0) return fail("This notebook no longer exists.");
            return Notebook{*id, normalized};
        }
        // The key was found free in this same transaction, so this call inserts or fails at the
        // limit.
        std::int64_t created = TRY(find_or_create_notebook(db, normalized));
        return Notebook{created, normalized};
    });
}

Status delete_notebook(const std::string& library_path, std::int64_t id) {
    auto db = TRY(library::open_library_for_command(library_path));
    return sqlite::in_transaction(db, [&]() -> Status {
        // ON DELETE SET NULL reaches the notes table only; ids inside draft text must be cleared
        // here, in the same transaction, or a draft would go on naming the deleted notebook.
        auto drafts = TRY(db.prepare("SELECT key, request FROM note_drafts"));
        TRY(rewrite_draft_requests(db, drafts, [&](SaveNoteRequest& request) {
            // An empty optional is unequal to any id, so drafts that are already Unfiled are left
            // alone too. The returned flag tells whether the request was changed.
            if (request.notebook_id != id) return false;
            request.notebook_id.reset();
            return true;
        }));
        auto remove = TRY(db.prepare("DELETE FROM notebooks WHERE id=?1"));
        remove.bind(1, id);
        return remove.run();
    });
}

Result<std::vector<Note>> move_notes_to_notebook(const std::string& library_path, const std::vector<std::int64_t>& ids,
                                                 std::optional<std::int64_t> notebook_id) {
    auto db = TRY(library::open_library_for_command(library_path));
    // Counts the ids as given, before repeats collapse: 2,001 copies of one id are refused.
    if (ids.empty() || ids.size() > 2000) return fail("Choose between 1 and 2,000 notes to move.");
    // The set drops repeats and sorts, so 5, 3, 5 becomes 3, 5. The updates and the reply both
    // follow that order.
    const std::set<std::int64_t> moved(ids.begin(), ids.end());
    return sqlite::in_transaction(db, [&]() -> Result<std::vector<Note>> {
        TRY(ensure_notebook_exists(db, notebook_id));
        auto update = TRY(db.prepare("UPDATE notes SET notebook_id=?1 WHERE id=?2"));
        for (std::int64_t id : moved) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            TRY(update.reset());
            update.bind(1, notebook_id).bind(2, id);
            TRY(update.run());
            // One missing note fails the whole move, and the transaction undoes the notes already
            // updated.
            if (db.changes() == 0) return fail("A selected note no longer exists. Refresh your notes and try again.");
        }
        auto drafts = TRY(db.prepare("SELECT key, request FROM note_drafts"));
        TRY(rewrite_draft_requests(db, drafts, [&](SaveNoteRequest& request) {
            // A draft without a note id belongs to no stored note, so it cannot be among the moved
            // ones and keeps its notebook.
            if (!request.id || !moved.count(*request.id)) return false;
            request.notebook_id = notebook_id;
            return true;
        }));
        std::vector<Note> notes;
        notes.reserve(moved.size());
        for (std::int64_t id : moved) {
            auto note = TRY(load_note(db, id));
            if (!note) return fail("A selected note no longer exists. Refresh your notes and try again.");
            notes.push_back(std::move(*note));
        }
        return notes;
    });
}

}  // namespace eluvora::notes
