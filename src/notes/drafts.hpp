// Autosaved drafts: the latest SaveNoteRequest per draft key, kept in `note_drafts`, and the
// note it belongs to, created or brought up to date in the same transaction once the document
// holds any text.
//
// | column     | held as                                                      |
// |------------|--------------------------------------------------------------|
// | key        | TEXT PRIMARY KEY, 1 to 100 bytes, compared byte for byte     |
// | note_id    | notes.id or NULL (ON DELETE CASCADE); equals the request's id |
// | request    | the request as written by SaveNoteRequest::serialize         |
// | updated_at | ms since the epoch of the last autosave                      |
#pragma once

#include "notes/note.hpp"
#include "notes/note_windows.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::notes {

struct NoteDraft {
    std::string key;
    SaveNoteRequest request;
    std::int64_t updated_at = 0;

    // {"key", "request", "updatedAt"}.
    void serialize(json::Writer& out) const;
};

struct AutosaveNoteResult {
    std::optional<Note> note;
    NoteDraft draft;

    // {"note": Note or null, "draft": NoteDraft}.
    std::string serialize() const;
};

std::string serialize_drafts(const std::vector<NoteDraft>& drafts);

// Keeps the request under the key and, when its document has text, creates or updates its
// note (unless nothing of title, content, tags and notebook changed). On any failure neither
// the note nor the draft changes. The note-window guard covers the request's id and, for a
// request without one, the note the draft under the key already belongs to.
Result<AutosaveNoteResult> autosave_note(const std::string& library_path, const CallingWindow& caller,
                                         const std::string& key, SaveNoteRequest request);

// Every draft, newest first; one unreadable stored request fails the whole list.
Result<std::vector<NoteDraft>> get_note_drafts(const std::string& library_path);

// Removes the draft with this key (if any); its note is untouched.
Status delete_note_draft(const std::string& library_path, const std::string& key);

// ---- Shared with the note and notebook commands ------------------------------------------

// The draft's note id, or nullopt for no row or a draft without note.
Result<std::optional<std::int64_t>> find_draft_note_id(sqlite::Database& db, const std::string& key);

bool has_unknown_verse(const std::vector<std::string>& requested, const std::vector<std::string>& chapter_labels);
std::vector<std::string> keep_requested_labels(const std::vector<std::string>& chapter_labels,
                                               const std::vector<std::string>& requested);

// The saved note when title (trimmed), content, tags and notebook all equal the request's.
std::optional<Note> unchanged_saved_note(std::optional<Note> saved, const std::string& title,
                                         const std::string& content_text, const std::vector<std::string>& tags,
                                         std::optional<std::int64_t> notebook_id);

Result<NoteDraft> note_draft_from_row(const sqlite::Statement& row);

// Collects every (key, request) row of `select` first, then for each: reads the request,
// lets `change` alter it (false: leave the row as it is) and writes it back with the request
// writer. `updated_at` is never touched. An unreadable request ends it with the reader's text.
Status rewrite_draft_requests(sqlite::Database& db, sqlite::Statement& select,
                              const std::function<bool(SaveNoteRequest&)>& change);

}  // namespace eluvora::notes
