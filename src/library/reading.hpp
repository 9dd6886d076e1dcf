// Reading: a translation's chapters, the reading position of each translation, and the
// history of chapters visited. Each command opens its own connection for the call (see
// database.hpp) and closes it on every path.
#pragma once

#include "storage/records.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace eluvora::library {

// One visited chapter as the interface lists it.
//   "translationId" i64 · "bookCode" · "chapter" u32 · "bookName" · "abbreviation" ·
//   "language" · "direction" · "visitedAt" i64 (milliseconds since 1970, UTC)
struct HistoryEntry {
    std::int64_t translation_id = 0;
    std::string book_code;
    std::uint32_t chapter = 0;
    std::string book_name;
    std::string abbreviation;
    std::string language;
    std::string direction;
    std::int64_t visited_at = 0;

    void serialize(json::Writer& out) const;
};

// The chapter stored at position, read back from its compact JSON text.
// Failures: "This chapter is not in your library.", the JSON reader's text (with line and
// column) for a stored text that does not read, SQLite's message. Writes nothing.
Result<Chapter> get_chapter(const std::string& path, const ReadingPosition& position);
Result<Chapter> read_stored_chapter(sqlite::Database& db, const ReadingPosition& position);
// The answer of get_chapter: the text Chapter::serialize writes for the chapter at position. A
// stored text already in that form is answered as it is, without reading it into a tree.
// Failures as get_chapter's.
Result<std::string> get_chapter_text(const std::string& path, const ReadingPosition& position);

// Stores position as its translation's reading position and, when record_history is true,
// as a visit of that chapter, both with one stamp greater than every stored position's.
// On any failure nothing is stored ("FOREIGN KEY constraint failed" for a missing chapter).
Status save_reading_position(const std::string& path, const ReadingPosition& position, bool record_history);

// Every visit whose book and translation exist, newest first; equal stamps by translation
// id, then the book's canonical position, then chapter.
Result<std::vector<HistoryEntry>> get_reading_history(const std::string& path);

// Removes the history of every translation; reading positions stay.
Status clear_reading_history(const std::string& path);

}  // namespace eluvora::library
