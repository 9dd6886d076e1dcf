// The stored note: the reply record `Note`, the one query every note is read with, and the
// routines that read and write the `notes` table with all their checks. The note commands,
// drafts, notebooks, note windows and the backup restores all go through these.
//
// | column         | held as                                               |
// |----------------|-------------------------------------------------------|
// | id             | INTEGER PRIMARY KEY AUTOINCREMENT                     |
// | translation_id | passage translation, NULL without passage            |
// | book_code      | passage book, NULL without passage                    |
// | chapter        | passage chapter, NULL without passage                 |
// | verses         | compact JSON array of labels in verse order, "[]"     |
// | title          | trimmed title                                         |
// | content        | the document, compact JSON with sorted object members |
// | plain_text     | the document's plain text                             |
// | created_at     | ms since the epoch                                    |
// | updated_at     | ms since the epoch                                    |
// | tags           | compact JSON array of tags                            |
// | notebook_id    | notebooks.id or NULL (ON DELETE SET NULL)             |
// | link_key       | 32 lower-case hex digits, unique                      |
#pragma once

#include "storage/records.hpp"
#include "notes/save_note_request.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::notes {

struct Note {
    std::int64_t id = 0;
    std::string link_key;
    std::optional<std::int64_t> translation_id;
    std::optional<std::string> book_code;
    std::optional<std::uint32_t> chapter;
    std::vector<std::string> verses;
    std::optional<std::string> book_name;
    std::optional<std::string> abbreviation;
    std::optional<std::string> language;
    std::optional<std::string> direction;
    std::string title;
    std::vector<std::string> tags;
    std::optional<std::int64_t> notebook_id;
    json::Value content;
    std::string plain_text;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    // {"id", "linkKey", "translationId", "bookCode", "chapter", "verses", "bookName",
    //  "abbreviation", "language", "direction", "title", "tags", "notebookId", "content",
    //  "plainText", "createdAt", "updatedAt"}, in this order.
    void serialize(json::Writer& out) const;
    std::string serialize() const;
};

std::string serialize_notes(const std::vector<Note>& notes);

// Every note is read with this query, completed by " WHERE n.id=?1" or
// " ORDER BY n.updated_at DESC, n.id DESC".
extern const std::string_view NOTE_SELECT;

// Maps one NOTE_SELECT row; a value that does not convert fails with a conversion text.
Result<Note> note_from_row(const sqlite::Statement& row);

// One note by id; nullopt when there is no such row, so each caller words its own sentence.
Result<std::optional<Note>> load_note(sqlite::Database& db, std::int64_t id);

// Every note, most recently updated first (then higher id first).
Result<std::vector<Note>> list_notes(sqlite::Database& db);

// Creates (no id) or updates (id) a note after every check, and returns it as re-read. Runs
// inside the caller's transaction and never begins or ends one; on failure the caller rolls
// back, which leaves the note, its link key and its search entry as they were.
Result<Note> store_note(sqlite::Database& db, const SaveNoteRequest& request);

// None passes without touching the database; an id must name a notebook.
Status ensure_notebook_exists(sqlite::Database& db, std::optional<std::int64_t> notebook_id);

// At most 20 entries; each trimmed, blanks skipped, at most 40 characters, repeats (by full
// lower-case form) dropped; the first written form wins.
Result<std::vector<std::string>> validate_note_tags(const std::vector<std::string>& tags);

// The given labels as the chapter's labels in verse order, each once; without a position the
// list must be empty.
Result<std::vector<std::string>> validate_note_verses(sqlite::Database& db,
                                                      const std::optional<library::ReadingPosition>& position,
                                                      const std::vector<std::string>& verses);

// The labels of a chapter in verse order.
Result<std::vector<std::string>> chapter_verse_labels(sqlite::Database& db, const library::ReadingPosition& position);

// The one writer of a note's stored verse list, `notes.verses`: a compact JSON array of the
// labels. Every writer of that column uses it (saves, passage links, the give-back of a
// reinstalled Bible's notes), because an update finds its note by comparing this text byte
// for byte with the stored one.
std::string write_note_verses(const std::vector<std::string>& labels);

// A compact JSON array of strings (the stored tag list).
std::string write_string_list(const std::vector<std::string>& items);

// The note document as stored: compact JSON, object members in ascending key order.
std::string document_text(const json::Value& content);

}  // namespace eluvora::notes
