// FTS5's bm25, computed from one pass over the matches. See fts_rank.hpp.
#include "library/fts_rank.hpp"

#include "support/unicode.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <string_view>

namespace eluvora::library {
namespace {

constexpr const char* RANK_SCAN_POINTER = "eluvora-rank-scan";
constexpr const char* PHRASE_COUNTS_FUNCTION = "eluvora_phrase_counts";
constexpr const char* DRIVEN_SCAN_POINTER = "eluvora-driven-scan";
constexpr const char* DRIVEN_COUNTS_FUNCTION = "eluvora_driven_counts";

// What the pass over the matches gathers: per match its rowid, each phrase's instance count
// (`phrases` counts per match, one after another) and the fewest tokens its instances' places
// allow, and the table's figures bm25 uses.
struct RankScan {
    bool started = false;
    // With one phrase, the rows that hold it are the pass's own matches; with more, FTS5 counts
    // each phrase's rows over the whole table, as bm25 does.
    bool count_phrase_rows = false;
    // The phrase row counts were read before the pass (one statement per word), so FTS5 need
    // not count them again.
    bool phrase_rows_known = false;
    int phrases = 0;
    sqlite3_int64 rows = 0;     // the table's rows
    sqlite3_int64 tokens = 0;   // the table's tokens, every column
    std::vector<std::int64_t> phrase_rows;
    std::vector<std::int64_t> rowids;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> fewest_tokens;
    int error = SQLITE_OK;
};

int count_row(const Fts5ExtensionApi*, Fts5Context*, void* counted) {
    ++*static_cast<std::int64_t*>(counted);
    return SQLITE_OK;
}

// The auxiliary function the pass calls for each match: eluvora_phrase_counts(table, scan).
void phrase_counts(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
                   sqlite3_value** values) {
    auto* scan = count == 1 ? static_cast<RankScan*>(sqlite3_value_pointer(values[0], RANK_SCAN_POINTER)) : nullptr;
    if (!scan) {
        sqlite3_result_error(context, "eluvora_phrase_counts needs its scan", -1);
        return;
    }
    int rc = SQLITE_OK;
    if (!scan->started) {
        scan->started = true;
        scan->phrases = api->xPhraseCount(fts);
        if (scan->phrases != 1 && !scan->phrase_rows_known) scan->count_phrase_rows = true;
        rc = api->xRowCount(fts, &scan->rows);
        if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &scan->tokens);
        if (!scan->phrase_rows_known) scan->phrase_rows.assign(static_cast<std::size_t>(scan->phrases), 0);
        else if (scan->phrase_rows.size() != static_cast<std::size_t>(scan->phrases)) rc = SQLITE_ERROR;
        for (int phrase = 0; rc == SQLITE_OK && scan->count_phrase_rows && phrase < scan->phrases; ++phrase)
            rc = api->xQueryPhrase(fts, phrase, &scan->phrase_rows[static_cast<std::size_t>(phrase)], count_row);
    }
    const std::size_t base = scan->counts.size();
    scan->counts.resize(base + static_cast<std::size_t>(scan->phrases), 0);
    // Each phrase's instances, read from its own position list: the instances of every phrase
    // in one list (FTS5's xInst, which bm25 counts with) would be built for each match first.
    // A phrase found at token offset k of a column makes that column, and so the row, at least k+1
    // tokens long: FTS5 numbers a column's tokens from 0 as it counts them for the row's size.
    std::uint32_t fewest = 0;
    for (int phrase = 0; rc == SQLITE_OK && phrase < scan->phrases; ++phrase) {
        Fts5PhraseIter iterator;
        int column = 0, offset = 0;
        rc = api->xPhraseFirst(fts, phrase, &iterator, &column, &offset);
        std::uint32_t& instances = scan->counts[base + static_cast<std::size_t>(phrase)];
        for (; rc == SQLITE_OK && column >= 0; api->xPhraseNext(fts, &iterator, &column, &offset)) {
            ++instances;
            fewest = std::max(fewest, static_cast<std::uint32_t>(offset) + 1);
        }
    }
    scan->fewest_tokens.push_back(fewest);
    scan->rowids.push_back(api->xRowid(fts));
    if (rc != SQLITE_OK) {
        scan->error = rc;
        sqlite3_result_error_code(context, rc);
        return;
    }
    sqlite3_result_null(context);
}

// A query of several words, each a prefix ("in"* AND "the"* AND "beginning"*), driven from its
// rarest word: the pass runs over that word's matches alone, and for each of them reads the row's
// own text with the table's tokenizer, as FTS5 read it into the index, to count every word's
// instances and their places. FTS5's AND instead gathers each word's whole list of matches first,
// and a short common word ("the"*) holds most rows of the table.
struct DrivenScan {
    RankScan* scan = nullptr;
    std::size_t rarest = 0;               // the word the pass matches
    std::vector<std::string> words;       // as typed, between the quotes
    std::vector<std::string> folded;      // as the tokenizer gives them
    bool started = false;
    bool drivable = true;                 // false: the pass cannot stand for FTS5's AND
    int error = SQLITE_OK;
};

int fold_word(void* context, int, const char* token, int size, int, int) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(token, static_cast<std::size_t>(size));
    return SQLITE_OK;
}

struct RowCount {
    const DrivenScan* driven;
    std::uint32_t* counts;
    std::uint32_t fewest = 0;
    int position = 0;
};

int count_row_tokens(void* context, int flags, const char* token, int size, int, int) {
    auto* row = static_cast<RowCount*>(context);
    // A token in the same place as the one before (a tokenizer's synonym) takes no new place.
    if ((flags & FTS5_TOKEN_COLOCATED) && row->position > 0) --row->position;
    const std::string_view text(token, static_cast<std::size_t>(size));
    for (std::size_t word = 0; word < row->driven->folded.size(); ++word) {
        if (text.starts_with(row->driven->folded[word])) {
            ++row->counts[word];
            row->fewest = std::max(row->fewest, static_cast<std::uint32_t>(row->position) + 1);
        }
    }
    ++row->position;
    return SQLITE_OK;
}

// The auxiliary function of the driven pass: eluvora_driven_counts(table, driven).
void driven_counts(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
                   sqlite3_value** values) {
    auto* driven = count == 1 ? static_cast<DrivenScan*>(sqlite3_value_pointer(values[0], DRIVEN_SCAN_POINTER)) : nullptr;
    if (!driven) {
        sqlite3_result_error(context, "eluvora_driven_counts needs its scan", -1);
        return;
    }
    RankScan& scan = *driven->scan;
    int rc = SQLITE_OK;
    if (!driven->started) {
        driven->started = true;
        rc = api->xRowCount(fts, &scan.rows);
        if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &scan.tokens);
        // Only a table of one column, and words that are one token each, read as FTS5 reads them.
        if (api->xColumnCount(fts) != 1) driven->drivable = false;
        for (std::size_t word = 0; rc == SQLITE_OK && driven->drivable && word < driven->words.size(); ++word) {
            std::vector<std::string> tokens;
            rc = api->xTokenize(fts, driven->words[word].data(), static_cast<int>(driven->words[word].size()), &tokens,
                                fold_word);
            if (tokens.size() != 1) driven->drivable = false;
            else driven->folded.push_back(std::move(tokens[0]));
        }
    }
    if (rc == SQLITE_OK && driven->drivable) {
        const char* text = nullptr;
        int size = 0;
        rc = api->xColumnText(fts, 0, &text, &size);
        std::vector<std::uint32_t> counts(driven->words.size(), 0);
        RowCount row{driven, counts.data()};
        if (rc == SQLITE_OK && text) rc = api->xTokenize(fts, text, size, &row, count_row_tokens);
        // The rarest word's own instances, as FTS5 found them: a row whose text no longer gives
        // them (the index and its content apart) cannot be counted from its text.
        std::uint32_t found = 0;
        Fts5PhraseIter iterator;
        int column = 0, offset = 0;
        if (rc == SQLITE_OK) rc = api->xPhraseFirst(fts, 0, &iterator, &column, &offset);
        for (; rc == SQLITE_OK && column >= 0; api->xPhraseNext(fts, &iterator, &column, &offset)) ++found;
        if (rc == SQLITE_OK && found != counts[driven->rarest]) driven->drivable = false;
        if (rc == SQLITE_OK && driven->drivable &&
            std::all_of(counts.begin(), counts.end(), [](std::uint32_t c) { return c > 0; })) {
            scan.counts.insert(scan.counts.end(), counts.begin(), counts.end());
            scan.fewest_tokens.push_back(row.fewest);
            scan.rowids.push_back(api->xRowid(fts));
        }
    }
    if (rc != SQLITE_OK) {
        driven->error = rc;
        sqlite3_result_error_code(context, rc);
        return;
    }
    sqlite3_result_null(context);
}

// The words of a match made only of single-word prefix parts ("x"* AND "y"* …), as typed
// between the quotes; nothing for any other match (a quoted phrase among its parts).
std::optional<std::vector<std::string>> prefix_words(std::string_view match) {
    std::vector<std::string> words;
    for (;;) {
        const std::size_t end = match.find(" AND ");
        const std::string_view part = match.substr(0, end);
        if (part.size() < 4 || part.front() != '"' || !part.ends_with("\"*")) return std::nullopt;
        const std::string_view word = part.substr(1, part.size() - 3);
        if (word.find_first_of("\" \t\r\n") != std::string_view::npos) return std::nullopt;
        words.emplace_back(word);
        if (end == std::string_view::npos) return words;
        match.remove_prefix(end + 5);
    }
}

Status register_phrase_counts(sqlite::Database& db) {
    fts5_api* api = nullptr;
    {
        auto statement = TRY(db.prepare("SELECT fts5(?1)"));
        sqlite3_bind_pointer(statement.handle(), 1, &api, "fts5_api_ptr", nullptr);
        TRY(statement.step());
    }
    if (!api || api->iVersion < 2) return fail("This SQLite has no full-text search.");
    if (api->xCreateFunction(api, PHRASE_COUNTS_FUNCTION, nullptr, phrase_counts, nullptr) != SQLITE_OK ||
        api->xCreateFunction(api, DRIVEN_COUNTS_FUNCTION, nullptr, driven_counts, nullptr) != SQLITE_OK)
        return fail(db.error_message());
    return ok();
}

// FTS5's bm25 (fts5_aux.c) for one row, operation for operation: the phrase frequencies summed
// as doubles of weight 1, the row's token count D, then the score summed phrase by phrase and
// negated.
double bm25_rank(const std::vector<double>& idf, const std::uint32_t* counts, double tokens_in_row, double average) {
    const double k1 = 1.2;
    const double b = 0.75;
    double score = 0.0;
    for (std::size_t i = 0; i < idf.size(); ++i) {
        const double frequency = static_cast<double>(counts[i]);
        score += idf[i] * ((frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * tokens_in_row / average)));
    }
    return -1.0 * score;
}

// One varint of an FTS5 record (SQLite's varint form) at `at`, which it moves past it.
std::optional<std::uint64_t> read_varint(const unsigned char* bytes, int size, int& at) {
    std::uint64_t value = 0;
    for (int length = 1;; ++length) {
        if (at >= size) return std::nullopt;
        const unsigned char byte = bytes[at++];
        if (length == 9) return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return value;
    }
}

// A row's token count from its docsize record: one varint per column, summed as FTS5's
// xColumnSize(-1) sums them.
std::optional<std::int64_t> docsize_tokens(const unsigned char* bytes, int size) {
    std::int64_t total = 0;
    int at = 0;
    while (at < size) {
        const auto value = read_varint(bytes, size, at);
        if (!value) return std::nullopt;
        total += static_cast<std::int32_t>(*value);
    }
    return total;
}

// The table's row count as FTS5 keeps it for bm25 (the first varint of its averages record,
// rowid 1 of the data table); nothing when the record is missing or does not read.
Result<std::optional<std::int64_t>> stored_row_count(sqlite::Database& db, const std::string& table) {
    auto statement = TRY(db.prepare("SELECT block FROM " + table + "_data WHERE id=1"));
    if (!TRY(statement.step())) return std::optional<std::int64_t>();
    int at = 0;
    const auto rows = read_varint(static_cast<const unsigned char*>(sqlite3_column_blob(statement.handle(), 0)),
                                  sqlite3_column_bytes(statement.handle(), 0), at);
    if (!rows || *rows > static_cast<std::uint64_t>(INT64_MAX)) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(static_cast<std::int64_t>(*rows));
}

// Words this short are the ones that can fill half a table's rows ("the", "and", "of"); for a
// longer word the test of the whole word's rows below would mostly be spent in vain.
constexpr std::size_t LONGEST_COMMON_WORD = 3;

}  // namespace

Result<std::vector<RankedMatch>> best_ranked_matches(sqlite::Database& db, std::string_view table, const std::string& match,
                                                     std::size_t wanted, const RowFilter& filter) {
    std::vector<RankedMatch> best;
    if (wanted == 0) return best;
    TRY(register_phrase_counts(db));
    const std::string name(table);
    RankScan scan;
    bool scanned = false;
    // A query of several prefix words: each word's row count, which bm25 needs whatever the pass,
    // read first; when the rarest word matches few rows beside the others, the pass is driven
    // from it.
    //
    // bm25 gives a phrase held by half the table's rows or more the same weight whatever their
    // number (its idf, log((N - n + 0.5) / (n + 0.5)), is then 0 or less and taken as 1e-6). A
    // short prefix such as "the"* holds most rows, and counting them merges the lists of every
    // word it begins; the rows of the whole word "the", a single list and a part of them, are
    // counted instead, and only up to half the rows: reaching half proves the weight. Where they
    // do not reach it, the prefix is counted whole.
    std::vector<bool> half_or_more;
    if (const auto words = prefix_words(match); words && words->size() > 1) {
        auto rows = TRY(db.prepare("SELECT count(*) FROM " + name + " WHERE " + name + " MATCH ?1"));
        std::optional<sqlite::Statement> whole_word_rows;
        std::optional<std::int64_t> half;  // read with the first short word
        for (const std::string& word : *words) {
            const bool short_word = unicode::count_scalars(word) <= LONGEST_COMMON_WORD;
            if (short_word && !half) {
                const std::optional<std::int64_t> table_rows = TRY(stored_row_count(db, name));
                half = table_rows ? (*table_rows + 1) / 2 : 0;
            }
            if (short_word && *half > 0) {
                if (!whole_word_rows)
                    whole_word_rows = TRY(db.prepare("SELECT count(*) FROM (SELECT 1 FROM " + name + " WHERE " + name +
                                                     " MATCH ?1 LIMIT ?2)"));
                TRY(whole_word_rows->reset());
                whole_word_rows->bind(1, "\"" + word + "\"").bind(2, *half);
                const std::int64_t found = TRY(whole_word_rows->step()) ? whole_word_rows->column_int64(0) : 0;
                if (found >= *half) {
                    scan.phrase_rows.push_back(found);
                    half_or_more.push_back(true);
                    continue;
                }
            }
            TRY(rows.reset());
            rows.bind(1, "\"" + word + "\"*");
            scan.phrase_rows.push_back(TRY(rows.step()) ? rows.column_int64(0) : 0);
            half_or_more.push_back(false);
        }
        scan.phrase_rows_known = true;
        const auto rarest = static_cast<std::size_t>(
            std::min_element(scan.phrase_rows.begin(), scan.phrase_rows.end()) - scan.phrase_rows.begin());
        std::int64_t others = 0;
        for (std::size_t i = 0; i < words->size(); ++i)
            if (i != rarest) others += scan.phrase_rows[i];
        // Reading a row's text costs about what FTS5 spends on sixteen rows of a word's list.
        constexpr std::int64_t ROWS_PER_TEXT_READ = 16;
        if (scan.phrase_rows[rarest] == 0) return best;
        if (scan.phrase_rows[rarest] * ROWS_PER_TEXT_READ <= others) {
            DrivenScan driven;
            driven.scan = &scan;
            driven.rarest = rarest;
            driven.words = *words;
            scan.phrases = static_cast<int>(words->size());
            auto statement = TRY(db.prepare("SELECT " + std::string(DRIVEN_COUNTS_FUNCTION) + "(" + name + ", ?2) FROM " +
                                            name + " WHERE " + name + " MATCH ?1"));
            statement.bind(1, "\"" + (*words)[rarest] + "\"*");
            sqlite3_bind_pointer(statement.handle(), 2, &driven, DRIVEN_SCAN_POINTER, nullptr);
            while (TRY(statement.step())) {
            }
            if (driven.error != SQLITE_OK) return fail(sqlite3_errstr(driven.error));
            scanned = driven.drivable;
            if (!scanned) {
                // The words' counts stay; the pass is FTS5's own.
                scan.rowids.clear();
                scan.counts.clear();
                scan.fewest_tokens.clear();
                scan.phrases = 0;
            }
        }
    }
    if (!scanned) {
        std::string sql = "SELECT " + std::string(PHRASE_COUNTS_FUNCTION) + "(" + name + ", ?2) FROM " + name + " WHERE " +
                          name + " MATCH ?1";
        auto statement = TRY(db.prepare(sql));
        statement.bind(1, match);
        sqlite3_bind_pointer(statement.handle(), 2, &scan, RANK_SCAN_POINTER, nullptr);
        while (TRY(statement.step())) {
        }
    }
    if (scan.error != SQLITE_OK) return fail(sqlite3_errstr(scan.error));
    const std::size_t phrases = static_cast<std::size_t>(scan.phrases);
    if (scan.rowids.empty() || phrases == 0) return best;
    // The pass gives the matches in rowid order, as a plain match always comes.
    if (!std::is_sorted(scan.rowids.begin(), scan.rowids.end())) return fail("The search's matches came out of order.");
    if (!scan.count_phrase_rows && !scan.phrase_rows_known) scan.phrase_rows[0] = static_cast<std::int64_t>(scan.rowids.size());
    // A word known only to fill half the rows by the stored record's count: the pass reads the
    // count bm25 uses, and should it differ, the word is counted whole.
    for (std::size_t i = 0; i < half_or_more.size(); ++i) {
        if (!half_or_more[i] || 2 * scan.phrase_rows[i] >= scan.rows) continue;
        auto rows = TRY(db.prepare("SELECT count(*) FROM " + name + " WHERE " + name + " MATCH ?1"));
        rows.bind(1, "\"" + (*prefix_words(match))[i] + "\"*");
        scan.phrase_rows[i] = TRY(rows.step()) ? rows.column_int64(0) : 0;
    }

    std::vector<double> idf(phrases);
    for (std::size_t i = 0; i < phrases; ++i) {
        const std::int64_t hits = scan.phrase_rows[i];
        double value = std::log((scan.rows - hits + 0.5) / (hits + 0.5));
        if (value <= 0.0) value = 1e-6;
        idf[i] = value;
    }
    const double average = static_cast<double>(scan.tokens) / static_cast<double>(scan.rows);

    // The candidates: the matches the filter allows, each with the best rank it could have, that
    // of a row with as few tokens as it can have: no fewer than its most frequent phrase's
    // instances (a row holds at least one token per instance of a phrase), nor than the places of
    // its instances allow. The score only falls as the row grows.
    struct Candidate {
        double bound;
        std::size_t match;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(scan.rowids.size());
    std::vector<bool> allowed;
    if (filter) allowed = TRY(filter(scan.rowids));
    for (std::size_t m = 0; m < scan.rowids.size(); ++m) {
        if (filter && !allowed[m]) continue;
        const std::uint32_t* counts = &scan.counts[m * phrases];
        const std::uint32_t fewest = std::max(*std::max_element(counts, counts + phrases), scan.fewest_tokens[m]);
        candidates.push_back({bm25_rank(idf, counts, static_cast<double>(fewest), average), m});
    }

    // The exact rank of the candidates, best bound first, until no bound can reach the page: the
    // `wanted`-th best exact rank so far is the threshold, and a bound beyond it can only belong
    // to a row beyond it. A bound equal to it may be a tie, and is read.
    const auto worse_bound = [](const Candidate& a, const Candidate& b) { return a.bound > b.bound; };
    std::make_heap(candidates.begin(), candidates.end(), worse_bound);
    std::priority_queue<double> kept;  // the `wanted` best exact ranks so far, worst on top
    const auto take = [&](const Candidate& candidate, std::int64_t tokens) {
        const double rank = bm25_rank(idf, &scan.counts[candidate.match * phrases], static_cast<double>(static_cast<int>(tokens)), average);
        best.push_back({rank, scan.rowids[candidate.match]});
        if (kept.size() < wanted) {
            kept.push(rank);
        } else if (rank < kept.top()) {
            kept.pop();
            kept.push(rank);
        }
    };
    const auto beyond_page = [&](const Candidate& candidate) { return kept.size() == wanted && candidate.bound > kept.top(); };
    // A row without its docsize record, or with a record that does not read, is a damaged index to
    // FTS5 too.
    const auto tokens_of = [](const sqlite::Statement& statement, int column) -> Result<std::int64_t> {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement.handle(), column));
        auto tokens = docsize_tokens(bytes, sqlite3_column_bytes(statement.handle(), column));
        if (!tokens) return fail(sqlite3_errstr(SQLITE_CORRUPT_VTAB));
        return *tokens;
    };

    // Each row's token count is read on its own while such reads are few. Past a sixteenth of the
    // rows the matches span, one pass over the token counts of the span costs less than the rest;
    // and once the page is full, when more candidates can still reach it than reads are left, the
    // pass is taken at once. (A read of its own costs about twenty rows of a pass.) The candidates
    // that can still reach the page are counted once: the threshold only comes down, so their
    // number bounds every read still to come.
    const std::size_t span = static_cast<std::size_t>(scan.rowids.back() - scan.rowids.front()) + 1;
    const std::size_t point_reads = std::max<std::size_t>(256, span / 16);
    constexpr std::size_t READS_BEFORE_ESTIMATE = 256;
    bool estimated = false;
    auto end = candidates.end();
    {
        auto size = TRY(db.prepare("SELECT sz FROM " + name + "_docsize WHERE id=?1"));
        for (std::size_t reads = 0; end != candidates.begin() && reads < point_reads; ++reads) {
            if (!estimated && reads >= READS_BEFORE_ESTIMATE && kept.size() == wanted) {
                estimated = true;
                const double threshold = kept.top();
                const auto reaching = static_cast<std::size_t>(std::count_if(
                    candidates.begin(), end, [threshold](const Candidate& c) { return c.bound <= threshold; }));
                if (reaching > point_reads - reads) break;
            }
            const Candidate next = candidates.front();
            if (beyond_page(next)) {
                end = candidates.begin();
                break;
            }
            std::pop_heap(candidates.begin(), end, worse_bound);
            --end;
            TRY(size.reset());
            size.bind(1, scan.rowids[next.match]);
            if (!TRY(size.step())) return fail(sqlite3_errstr(SQLITE_CORRUPT_VTAB));
            take(next, TRY(tokens_of(size, 0)));
        }
    }
    if (end != candidates.begin()) {
        // The rest in the order of their rows, without a sort: the matches are in rowid order.
        std::vector<char> pending(scan.rowids.size(), 0);
        std::vector<double> bounds(scan.rowids.size());
        for (auto it = candidates.begin(); it != end; ++it) {
            if (beyond_page(*it)) continue;
            pending[it->match] = 1;
            bounds[it->match] = it->bound;
        }
        std::vector<Candidate> rest;
        for (std::size_t m = 0; m < pending.size(); ++m)
            if (pending[m]) rest.push_back({bounds[m], m});
        // The span's rows are read in runs: a gap of more rows than a read of its own costs starts a
        // new run, found by the key.
        constexpr std::int64_t LONGEST_GAP_READ = 32;
        auto sizes = TRY(db.prepare("SELECT id, sz FROM " + name + "_docsize WHERE id BETWEEN ?1 AND ?2"));
        for (std::size_t first = 0; first < rest.size();) {
            std::size_t last = first;
            while (last + 1 < rest.size() &&
                   scan.rowids[rest[last + 1].match] - scan.rowids[rest[last].match] <= LONGEST_GAP_READ)
                ++last;
            TRY(sizes.reset());
            sizes.bind(1, scan.rowids[rest[first].match]).bind(2, scan.rowids[rest[last].match]);
            std::size_t at = first;
            while (at <= last && TRY(sizes.step())) {
                const std::int64_t id = sizes.column_int64(0);
                if (scan.rowids[rest[at].match] < id) return fail(sqlite3_errstr(SQLITE_CORRUPT_VTAB));
                if (scan.rowids[rest[at].match] > id) continue;
                // The threshold has only come down since the candidate was kept for this pass.
                if (!beyond_page(rest[at])) take(rest[at], TRY(tokens_of(sizes, 1)));
                ++at;
            }
            if (at <= last) return fail(sqlite3_errstr(SQLITE_CORRUPT_VTAB));
            first = last + 1;
        }
    }
    if (kept.size() == wanted) {
        const double threshold = kept.top();
        best.erase(std::remove_if(best.begin(), best.end(), [threshold](const RankedMatch& m) { return m.rank > threshold; }),
                   best.end());
    }
    return best;
}

}  // namespace eluvora::library
