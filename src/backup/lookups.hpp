// Lookups both restores make on the library they merge into: the installed Bible named by a
// passage, a note by its link key, and a note equal to one being restored.
#pragma once

#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eluvora::backup {

// The translation with this abbreviation and language, ASCII letter case ignored.
Result<std::optional<std::int64_t>> find_translation_id(sqlite::Database& db, std::string_view abbreviation,
                                                        std::string_view language);

// "Import {abbreviation} ({language}) before restoring this backup."
std::string import_first_sentence(std::string_view abbreviation, std::string_view language);

// The note with this link key, compared byte for byte.
Result<std::optional<std::int64_t>> find_note_by_link_key(sqlite::Database& db, std::string_view link_key);

// The columns a note is stored with, built the way the note store builds them; a note equal to
// them in all of these is taken to be the same note.
struct NoteColumns {
    std::optional<std::int64_t> translation_id;
    std::optional<std::string> book_code;
    std::optional<std::uint32_t> chapter;
    std::string verses;   // compact JSON array
    std::string title;    // trimmed
    std::string content;  // compact JSON, sorted members
    std::string tags;     // compact JSON array of the normalised tags
    std::int64_t created_at = 0;
    std::optional<std::int64_t> notebook_id;
};
Result<std::optional<std::int64_t>> find_identical_note(sqlite::Database& db, const NoteColumns& note);

// Gives a freshly stored note the link key and times it had in the backup.
Status set_note_link_key(sqlite::Database& db, std::int64_t id, std::string_view link_key);
Status set_note_dates(sqlite::Database& db, std::int64_t id, std::int64_t created_at, std::int64_t updated_at);

}  // namespace eluvora::backup
