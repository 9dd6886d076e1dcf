// The best-ranked matches of a full-text search, by the very value FTS5's `rank` gives (its
// bm25 function with every column weighted 1), without asking FTS5 for the rank of every match.
//
// FTS5's bm25 costs most of a broad search: for each match it reads the row's token count with
// a statement of its own, and before the first match it runs every phrase of the query once more
// over the whole table to count the rows that hold it. Here one pass over the matches collects
// only each phrase's instance count per row; the phrase row counts come from that same pass when
// the query is one phrase over the whole table (else from FTS5's own per-phrase pass, as bm25's);
// and the token count is read only for the rows whose best possible score (with as few tokens as
// their instances allow) can still reach the page. The scores are computed with bm25's own
// operations in its own order, so they are equal, bit for bit, to FTS5's `rank`.
#pragma once

#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::library {

struct RankedMatch {
    double rank;
    std::int64_t rowid;
};

// The rowid range and the exact rows a search is limited to (both lists ascend).
struct RowFilter {
    std::int64_t first = 0;
    std::int64_t last = 0;
    const std::vector<std::int64_t>* allowed = nullptr;
};

// The matches of `match` in the FTS5 table `table` (whose token counts are in `table`_docsize)
// whose rank is among the `wanted` best, with every match whose rank equals the last of those;
// in no particular order. With a filter, only the allowed rows count.
Result<std::vector<RankedMatch>> best_ranked_matches(sqlite::Database& db, std::string_view table, const std::string& match,
                                                     std::size_t wanted, const std::optional<RowFilter>& filter);

}  // namespace eluvora::library
