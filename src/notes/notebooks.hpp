// Notebooks file the user's notes; a note without one is "Unfiled". Names are unique by their
// name key (the default full lower-case mapping of the trimmed name); at most 200 notebooks.
//
// | column   | held as                                              |
// |----------|------------------------------------------------------|
// | id       | INTEGER PRIMARY KEY AUTOINCREMENT                     |
// | name     | the name as written, trimmed                          |
// | name_key | lower-case form of name, UNIQUE, the listing's order |
#pragma once

#include "notes/note.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::notes {

struct Notebook {
    std::int64_t id = 0;
    std::string name;

    // {"id", "name"}.
    void serialize(json::Writer& out) const;
    std::string serialize() const;
};

std::string serialize_notebooks(const std::vector<Notebook>& notebooks);

// ---- Shared operations (the backup restores call these inside their own transaction) -----

// The trimmed name, 1 to 80 characters without control characters, or
// "Give the notebook a name of up to 80 characters.".
Result<std::string> normalize_notebook_name(const std::string& name);

// The comparison key of a normalised name.
std::string notebook_name_key(const std::string& normalized_name);

// The id of the notebook with this name's key, created when there is none (within the limit
// of 200). Never begins or ends a transaction.
Result<std::int64_t> find_or_create_notebook(sqlite::Database& db, const std::string& name);

// Every notebook, by name key, then id.
Result<std::vector<Notebook>> list_notebooks(sqlite::Database& db);

// The key unchanged when it is exactly 32 ASCII hex digits (either case), else
// "This note link identity is invalid.".
Result<std::string> validate_note_link_key(const std::string& key);

// ---- Commands ----------------------------------------------------------------------------

Result<std::vector<Notebook>> get_notebooks(const std::string& library_path);

// Creates (no id) or renames a notebook.
Result<Notebook> save_notebook(const std::string& library_path, std::optional<std::int64_t> id, const std::string& name);

// Deletes the notebook; its notes and the drafts that named it become Unfiled.
Status delete_notebook(const std::string& library_path, std::int64_t id);

// Files 1 to 2,000 notes (repeats collapse) in a notebook, or Unfiled, with their drafts;
// replies the moved notes in ascending id order. All or nothing.
Result<std::vector<Note>> move_notes_to_notebook(const std::string& library_path, const std::vector<std::int64_t>& ids,
                                                 std::optional<std::int64_t> notebook_id);

}  // namespace eluvora::notes
