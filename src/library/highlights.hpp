// Verse highlights: one colour token per verse of an installed translation. The token rule
// is is_valid_highlight_color; the table itself accepts any text since schema version 18.
#pragma once

#include "storage/records.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::library {

inline constexpr std::size_t MAX_HIGHLIGHT_VERSES = 200;

// Sets (color given) or clears (nullopt) one verse's highlight on db, inside whatever
// transaction the caller holds; opens none of its own. The colour is checked before any
// database access. Failures: "Choose one of the available highlight colors.",
// "This verse is not in your library." (also when clearing), SQLite's message.
Status write_highlight(sqlite::Database& db, const ReadingPosition& position, const std::string& verse,
                       const std::optional<std::string>& color);

Status set_highlight(const std::string& path, const ReadingPosition& position, const std::string& verse,
                     const std::optional<std::string>& color);

// Sets or clears one colour on 1 to 200 verses of one chapter in one transaction: at the
// first failure nothing of the list is changed. Outside that count:
// "Select between 1 and 200 verses to highlight."
Status set_highlights(const std::string& path, const ReadingPosition& position, const std::vector<std::string>& verses,
                      const std::optional<std::string>& color);

// Every highlight, newest first; equal times by translation id, book order, verse order: the
// answer of get_highlights, a JSON array of one object per highlight with the keys
//   "translationId" i64 · "bookCode" · "chapter" u32 · "bookName" · "abbreviation" ·
//   "language" · "direction" · "verse" (label) · "text" (the verse's text) · "color"
// Every row is read before the answer is returned; a row that cannot be read fails it whole.
Result<std::string> get_highlights_text(const std::string& path);

}  // namespace eluvora::library
