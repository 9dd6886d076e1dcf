// Writing and restoring the notes backup.
#include "backup/notes_backup.hpp"

#include "backup/lookups.hpp"
#include "notes/document.hpp"
#include "notes/note.hpp"
#include "notes/notebooks.hpp"
#include "storage/database.hpp"
#include "support/unicode.hpp"

#include <map>

namespace eluvora::backup {
namespace {

// Turns the library's notes into one JSON text and merges such a text back. Row ids mean nothing
// in another library, so the export names a passage's Bible by abbreviation and language and a
// notebook by its name, and the restore looks these up or, for notebooks, creates them. The
// restore checks size, shape, format and version before it starts a transaction, then adds or
// skips the notes in file order. The first note that fails ends the whole restore.
constexpr std::string_view NOTES_FORMAT = "eluvora-notes";

BackupNote backup_note(const notes::Note& note, const std::map<std::int64_t, std::string>& notebook_names) {
    BackupNote out;
    // An empty key is left out, which makes the restore compare the note by its columns instead.
    if (!note.link_key.empty()) out.link_key = note.link_key;
    // Whether a note has a passage is its chapter's business alone.
    if (note.chapter) {
        out.passage = SavedPassage{note.abbreviation.value_or(""), note.language.value_or(""),
                                   note.book_code.value_or(""),    note.book_name.value_or(""),
                                   *note.chapter,                  note.verses};
    }
    out.title = note.title;
    out.content = note.content;
    out.tags = note.tags;
    if (note.notebook_id) {
        // A notebook id with no name in the map is dropped, and the note is exported without a
        // notebook.
        if (auto found = notebook_names.find(*note.notebook_id); found != notebook_names.end())
            out.notebook = found->second;
    }
    out.created_at = note.created_at;
    out.updated_at = note.updated_at;
    return out;
}

// A notes backup file: an object or array value, only white space around it.
Result<NoteBackup> read_note_backup(std::string_view contents) {
    std::size_t first = contents.find_first_not_of(" \t\n\r");
    // The npos test covers empty and all-space contents and must precede the indexing. A bare JSON
    // value such as 12 is turned away before parsing.
    if (first == std::string_view::npos || (contents[first] != '{' && contents[first] != '['))
        return fail("not a notes backup");
    auto value = TRY(json::parse(contents));
    return NoteBackup::deserialize(value);
}

// Adds or skips one note; `summary` counts it.
Status restore_one_note(sqlite::Database& db, const BackupNote& note, NotesRestoreSummary& summary) {
    // Zero is a valid time, and so is an update time equal to the creation time.
    if (note.created_at < 0 || note.updated_at < note.created_at) return fail("This backup has invalid note dates.");
    notes::SaveNoteRequest request;
    if (note.passage) {
        auto translation = TRY(find_translation_id(db, note.passage->abbreviation, note.passage->language));
        // A Bible that is not installed fails the restore rather than skipping the note, and the
        // message names the one to import.
        if (!translation) return fail(import_first_sentence(note.passage->abbreviation, note.passage->language));
        request.position = library::ReadingPosition{*translation, note.passage->book_code, note.passage->chapter};
        request.verses = note.passage->verses;
    }
    request.tags = TRY(notes::validate_note_tags(note.tags));
    // The notebook comes before the skip test, so a skipped note still brings its notebook.
    if (note.notebook) request.notebook_id = TRY(notes::find_or_create_notebook(db, *note.notebook));
    // Checked before the skip tests, so an invalid document is refused even when its note would
    // have been skipped.
    TRY(notes::validate_note_document(note.content, notes::EmptyDocument::Refused, notes::Vocabulary::Note));
    request.title = note.title;
    request.content = note.content;

    if (note.link_key) {
        TRY(notes::validate_note_link_key(*note.link_key));
        // The key alone decides: a note already holding it is left as it is, even if its text
        // differs from the backup's.
        if (TRY(find_note_by_link_key(db, *note.link_key))) {
            ++summary.skipped;
            return ok();
        }
    } else {
        // The comparison needs the stored form of each value, not the backup's: a title " Hope "
        // is looked up as "Hope". Otherwise the same note would be missed and added again.
        NoteColumns columns;
        if (request.position) {
            columns.translation_id = request.position->translation_id;
            columns.book_code = request.position->book_code;
            columns.chapter = request.position->chapter;
        }
        columns.verses = notes::write_note_verses(request.verses);
        columns.title = std::string(unicode::trim(note.title));
        columns.content = notes::document_text(note.content);
        columns.tags = notes::write_string_list(request.tags);
        columns.created_at = note.created_at;
        columns.notebook_id = request.notebook_id;
        if (TRY(find_identical_note(db, columns))) {
            ++summary.skipped;
            return ok();
        }
    }
    auto stored = TRY(notes::store_note(db, request));
    if (note.link_key) TRY(set_note_link_key(db, stored.id, *note.link_key));
    // The store request carries no times, so they are set afterwards. created_at is also one of
    // the columns find_identical_note compares; without this step, restoring a note without a key
    // a second time would add a duplicate.
    TRY(set_note_dates(db, stored.id, note.created_at, note.updated_at));
    ++summary.added;
    return ok();
}

}  // namespace

Result<std::string> get_notes_backup(const std::string& library_path) {
    auto db = TRY(library::open_library_for_command(library_path));
    auto all = TRY(notes::list_notes(db));
    // The restore applies the same count and byte limits, so a backup that passes here is not
    // refused there for its size.
    if (all.size() > MAX_NOTES_BACKUP_NOTES)
        return fail("Notes backups support up to 2,000 notes. Export Markdown to keep a readable copy.");
    std::map<std::int64_t, std::string> notebook_names;
    for (auto& notebook : TRY(notes::list_notebooks(db))) notebook_names.emplace(notebook.id, std::move(notebook.name));
    NoteBackup backup{std::string(NOTES_FORMAT), 1, {}};
    backup.notes.reserve(all.size());
    for (const auto& note : all) backup.notes.push_back(backup_note(note, notebook_names));
    std::string text = backup.serialize();
    if (text.size() > MAX_NOTES_BACKUP_BYTES) return fail("This notes backup exceeds 25 MB.");
    return text;
}

std::string NotesRestoreSummary::serialize() const {
    json::Writer out;
    out.begin_object().key("added").number(added).key("skipped").number(skipped).end_object();
    return out.take();
}

Result<NotesRestoreSummary> restore_notes(const std::string& library_path, std::string_view contents) {
    auto db = TRY(library::open_library_for_command(library_path));
    // Measured before parsing, so an oversized file costs no parse. Exactly the limit is accepted.
    if (contents.size() > MAX_NOTES_BACKUP_BYTES) return fail("Choose a notes backup under 25 MB.");
    auto read = read_note_backup(contents);
    // Whatever went wrong in reading, the user gets this one sentence; the parser's own message is
    // dropped.
    if (!read.ok()) return fail(std::string(NOTES_BACKUP_INVALID));
    const NoteBackup& backup = read.value();
    if (backup.format != NOTES_FORMAT || backup.version != 1 || backup.notes.size() > MAX_NOTES_BACKUP_NOTES)
        return fail("This backup format or version is not supported.");
    // The write lock is taken at the start: a transaction that began by reading could not
    // wait for it later, and would fail at once whenever another window saves.
    return sqlite::in_transaction(db, [&]() -> Result<NotesRestoreSummary> {
        // Created inside the transaction and returned only after the last note, so a failed
        // restore reports no partial counts.
        NotesRestoreSummary summary;
        for (const BackupNote& note : backup.notes) TRY(restore_one_note(db, note, summary));
        return summary;
    });
}

}  // namespace eluvora::backup
