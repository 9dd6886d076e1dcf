// Giving a reinstalled translation back the study data kept when an earlier copy of it was
// removed: detached notes, drafts without a passage, highlights, history and the reading
// position, each only where the new text still has the place it pointed to. What cannot be
// placed stays in the kept record for a later, more complete edition.
#pragma once

#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// Processes every removed_bible_study row of this language whose abbreviation matches (ASCII
// case ignored) or whose catalog id equals catalog_id. Runs on the caller's connection inside
// the caller's transaction and neither begins nor ends one: on failure the caller abandons
// everything, and nothing of the give-back remains.
Status reattach_removed_study(sqlite::Database& db, std::int64_t translation_id, std::string_view abbreviation,
                              std::string_view language, const std::optional<std::string>& catalog_id);

// Whether the translation has this chapter.
Result<bool> chapter_exists(sqlite::Database& db, std::int64_t translation_id, std::string_view book_code,
                            std::uint32_t chapter);

// Whether the chapter exists and holds every one of the labels (an empty list: the chapter alone).
Result<bool> passage_exists(sqlite::Database& db, std::int64_t translation_id, std::string_view book_code,
                            std::uint32_t chapter, const std::vector<std::string>& labels);

}  // namespace eluvora::scripture
