// The last merge step of a study restore: the study data kept for removed Bibles, merged with
// what the library keeps for the same translations and given back at once to a translation
// that is installed.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace eluvora::backup {

constexpr std::size_t MAX_REMOVED_BIBLE_RECORDS = 5000;

// Runs inside the restore's transaction. `draft_keys` maps each backup draft key to the local
// draft key the drafts step gave it; archived draft anchors follow it.
Status restore_removed_bible_study(sqlite::Database& db, const std::vector<json::Value>& elements,
                                   const std::map<std::string, std::string>& draft_keys);

}  // namespace eluvora::backup
