// The best-ranked matches of a full-text search, by the very value FTS5's `rank` gives (its
// bm25 function with every column weighted 1), without asking FTS5 for the rank of every match.
//
// FTS5's bm25 costs most of a broad search: for each match it reads the row's token count with
// a statement of its own, and before the first match it runs every phrase of the query once more
// over the whole table to count the rows that hold it. Here one pass over the matches collects
// only each phrase's instance count per row, over the whole table whatever the filter; the phrase
// row count comes from that same pass when the query is one phrase (else from FTS5's own
// per-phrase pass, as bm25's);
// and the token count is read only for the rows whose best possible score (with as few tokens as
// their instances and the instances' places allow) can still reach the page. The scores are computed with bm25's own
// operations in its own order, so they are equal, bit for bit, to FTS5's `rank`.
#pragma once

#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::library {

struct RankedMatch {
    double rank;
    std::int64_t rowid;
};

// Which of the matches (given by their rowids, ascending) a search may show.
using RowFilter = std::function<Result<std::vector<bool>>(const std::vector<std::int64_t>& rowids)>;

// The matches of `match` in the FTS5 table `table` (whose token counts are in `table`_docsize)
// whose rank is among the `wanted` best, with every match whose rank equals the last of those;
// in no particular order. With a filter, only the matches it allows count; the ranks stay those
// of the whole table, as FTS5's are whatever else the statement asks.
Result<std::vector<RankedMatch>> best_ranked_matches(sqlite::Database& db, std::string_view table, const std::string& match,
                                                     std::size_t wanted, const RowFilter& filter = nullptr);

}  // namespace eluvora::library
