// Autosaved drafts.
#include "notes/drafts.hpp"

#include "storage/database.hpp"
#include "notes/document.hpp"
#include "support/unicode.hpp"

#include <unordered_set>

namespace eluvora::notes {
namespace {

// Keeps unfinished notes as rows of note_drafts and turns them into notes once they hold text.
// autosave_note runs the checks that need no transaction first, then completes the request step by
// step inside one: the note id comes from the request, the draft's row or store_note, the verses
// are put into chapter order, and only then is the request written as the draft. Other functions
// list, delete or rewrite those rows; the row readers go by column position, so their SELECTs must
// keep the column order.
std::string request_text(const SaveNoteRequest& request) { return request.serialize(); }

// Verses are compared element by element, so the request's list must already be in chapter order
// without repeats. A request without a position matches only a note whose translation, book and
// chapter are all null.
bool same_passage(const Note& note, const SaveNoteRequest& request) {
    if (!request.position)
        return !note.translation_id && !note.book_code && !note.chapter && note.verses == request.verses;
    return note.translation_id == request.position->translation_id && note.book_code == request.position->book_code &&
           note.chapter == request.position->chapter && note.verses == request.verses;
}

}  // namespace

void NoteDraft::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("key").string(key);
    out.key("request");
    request.serialize(out);
    out.key("updatedAt").number(updated_at);
    out.end_object();
}

std::string AutosaveNoteResult::serialize() const {
    json::Writer out;
    out.begin_object();
    out.key("note");
    // The note is null whenever the document had no text, even if the draft already belongs to a
    // saved note.
    if (note) note->serialize(out);
    else out.null();
    out.key("draft");
    draft.serialize(out);
    out.end_object();
    return out.take();
}

std::string serialize_drafts(const std::vector<NoteDraft>& drafts) {
    json::Writer out;
    out.begin_array();
    for (const NoteDraft& draft : drafts) draft.serialize(out);
    out.end_array();
    return out.take();
}

Result<std::optional<std::int64_t>> find_draft_note_id(sqlite::Database& db, const std::string& key) {
    auto statement = TRY(db.prepare("SELECT note_id FROM note_drafts WHERE key=?1"));
    statement.bind(1, key);
    if (!TRY(statement.step())) return std::optional<std::int64_t>{};
    return statement.column_optional_int64(0);
}

bool has_unknown_verse(const std::vector<std::string>& requested, const std::vector<std::string>& chapter_labels) {
    // The set holds views into chapter_labels, which must stay unchanged while it is in use.
    std::unordered_set<std::string_view> known(chapter_labels.begin(), chapter_labels.end());
    for (const std::string& label : requested)
        if (!known.count(label)) return true;
    return false;
}

// Walks the chapter, not the request, so the result has chapter order and no repeats from the
// request: {"3","1","3"} against {"1","2","3"} gives {"1","3"}. Unknown labels drop out silently,
// which is why has_unknown_verse has to run first.
std::vector<std::string> keep_requested_labels(const std::vector<std::string>& chapter_labels,
                                               const std::vector<std::string>& requested) {
    std::unordered_set<std::string_view> wanted(requested.begin(), requested.end());
    std::vector<std::string> kept;
    for (const std::string& label : chapter_labels)
        if (wanted.count(label)) kept.push_back(label);
    return kept;
}

// An empty result tells the caller to store the note. The passage is not compared here;
// autosave_note has already done that with same_passage.
std::optional<Note> unchanged_saved_note(std::optional<Note> saved, const std::string& title,
                                         const std::string& content_text, const std::vector<std::string>& tags,
                                         std::optional<std::int64_t> notebook_id) {
    if (!saved) return std::nullopt;
    if (unicode::trim(title) != saved->title) return std::nullopt;
    // Both sides in the stored form (sorted members, numbers in their written form), so the
    // comparison is by value and never by the member order the interface sent.
    if (content_text != document_text(saved->content)) return std::nullopt;
    // Tags are compared in order, so moving one counts as a change. The request's tags must have
    // passed validate_note_tags, or a stray space would look like an edit.
    if (tags != saved->tags || notebook_id != saved->notebook_id) return std::nullopt;
    return saved;
}

// Expects the columns key, request and updated_at, in that order.
Result<NoteDraft> note_draft_from_row(const sqlite::Statement& row) {
    NoteDraft draft;
    draft.key = row.column_text(0);
    draft.request = TRY(parse_save_note_request(row.column_text_view(1)));
    draft.updated_at = row.column_int64(2);
    return draft;
}

Status rewrite_draft_requests(sqlite::Database& db, sqlite::Statement& select,
                              const std::function<bool(SaveNoteRequest&)>& change) {
    // The rows are copied out first because updating a table that a SELECT is still stepping
    // through can make SQLite skip or repeat rows.
    std::vector<std::pair<std::string, std::string>> rows;
    while (TRY(select.step())) rows.emplace_back(select.column_text(0), select.column_text(1));
    if (rows.empty()) return ok();
    auto update = TRY(db.prepare("UPDATE note_drafts SET request=?1 WHERE key=?2"));
    for (const auto& [key, text] : rows) {
        SaveNoteRequest request = TRY(parse_save_note_request(text));
        // No transaction is opened here: if a later row is unreadable, earlier updates stay unless
        // the caller's transaction undoes them.
        if (!change(request)) continue;
        // SQLite refuses new bindings on a statement that has run and not been reset.
        TRY(update.reset());
        update.bind(1, request_text(request)).bind(2, key);
        TRY(update.run());
    }
    return ok();
}

Result<AutosaveNoteResult> autosave_note(const std::string& library_path, const CallingWindow& caller,
                                         const std::string& key, SaveNoteRequest request) {
    // 1. The guard, with the id as sent (again below for an id the draft fills in).
    TRY(ensure_note_not_open_elsewhere(caller, request.id));
    // 2. The library.
    auto db = TRY(library::open_library_for_command(library_path));
    // 3.-7. Checks that need no transaction.
    if (key.empty() || key.size() > 100) return fail("This draft identifier is invalid.");
    if (unicode::count_scalars(request.title) > 200) return fail("Keep note titles under 200 characters.");
    // This stored form serves twice: for the size limit in bytes and later for the comparison with
    // the saved content.
    const std::string content_text = document_text(request.content);
    if (content_text.size() > 1000000) return fail("This note is too large to save.");
    const std::string plain_text =
        TRY(validate_note_document(request.content, EmptyDocument::Allowed, Vocabulary::Note));
    request.tags = TRY(validate_note_tags(request.tags));

    // 8.-15. One transaction for the note and its draft.
    return sqlite::in_transaction(db, [&]() -> Result<AutosaveNoteResult> {
        TRY(ensure_notebook_exists(db, request.notebook_id));
        if (!request.id) {
            // A request without id continues the draft's note: the guard applies to that
            // note as much as to one named in the request, or another window could change a
            // note open in its own window through the draft's key.
            request.id = TRY(find_draft_note_id(db, key));
            TRY(ensure_note_not_open_elsewhere(caller, request.id));
        }

        // store_note makes the same checks, but it runs only when there is text; these also cover
        // drafts that are still empty.
        if (!request.position) {
            if (!request.verses.empty()) return fail("A note without a passage cannot have verse links.");
        } else {
            if (request.verses.empty() || request.verses.size() > 200)
                return fail("Select between 1 and 200 verses for a note.");
            std::vector<std::string> labels = TRY(chapter_verse_labels(db, *request.position));
            if (has_unknown_verse(request.verses, labels)) return fail("One of these verses is not in your library.");
            // Must come before same_passage, since saved verses are in chapter order and ["4","3"]
            // would otherwise differ from a stored ["3","4"].
            request.verses = keep_requested_labels(labels, request.verses);
        }

        std::optional<Note> saved;
        if (request.id) {
            saved = TRY(load_note(db, *request.id));
            if (!saved) return fail("This note no longer exists. Reopen Notes.");
            if (!same_passage(*saved, request)) return fail("A note's passage cannot be changed.");
        }

        AutosaveNoteResult result;
        // Without text the note is neither created nor changed, so clearing the editor leaves the
        // last saved text in place and updates only the draft.
        if (!plain_text.empty()) {
            result.note = unchanged_saved_note(std::move(saved), request.title, content_text, request.tags,
                                               request.notebook_id);
            if (!result.note) {
                result.note = TRY(store_note(db, request));
                // Carries the new note's id into both the note_id column and the stored request,
                // so the next autosave under this key updates that note instead of inserting a
                // second one.
                request.id = result.note->id;
            }
        }

        std::int64_t now = TRY(current_time_millis());
        // Serialized only now, when id, tags and verses have their final values.
        std::string text = request_text(request);
        auto upsert = TRY(db.prepare(
            "INSERT INTO note_drafts(key, note_id, request, updated_at) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT(key) DO UPDATE SET note_id=excluded.note_id, request=excluded.request, "
            "updated_at=excluded.updated_at"));
        upsert.bind(1, key).bind(2, request.id).bind(3, text).bind(4, now);
        TRY(upsert.run());

        result.draft.key = key;
        result.draft.request = std::move(request);
        result.draft.updated_at = now;
        return result;
    });
}

Result<std::vector<NoteDraft>> get_note_drafts(const std::string& library_path) {
    auto db = TRY(library::open_library_for_command(library_path));
    auto statement = TRY(db.prepare("SELECT key, request, updated_at FROM note_drafts ORDER BY updated_at DESC"));
    std::vector<NoteDraft> drafts;
    while (TRY(statement.step())) drafts.push_back(TRY(note_draft_from_row(statement)));
    return drafts;
}

Status delete_note_draft(const std::string& library_path, const std::string& key) {
    auto db = TRY(library::open_library_for_command(library_path));
    auto statement = TRY(db.prepare("DELETE FROM note_drafts WHERE key=?1"));
    statement.bind(1, key);
    return statement.run();
}

}  // namespace eluvora::notes
