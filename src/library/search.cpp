// Verse search and study search. The match expression handed to FTS5 is built only from the
// user's letters and digits (each token quoted) or from a quoted phrase that cannot contain a
// quotation mark, and it is always bound as a parameter: typed operators, column filters and
// quotes never reach FTS5 or SQL as syntax.
#include "library/search.hpp"

#include "library/chapter_row.hpp"
#include "library/fts_rank.hpp"
#include "storage/database.hpp"
#include "support/decimal.hpp"
#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <map>

namespace eluvora::library {
namespace {

constexpr std::string_view VERSE_HIT_COLUMNS =
    "v.translation_id, v.book_code, v.chapter, b.name,\n"
    "    t.abbreviation, t.language, t.direction, v.label, v.text";

constexpr std::string_view CLAUSE_BREAK = "\n            ";

// A chapter reference reads the book list first (a few hundred rows at most) and then only the
// chapters of the books whose names match, each through the verses' primary key; reading the
// chapter number across every book of every translation and sorting it cost a hundred times more.
// The book's and its translation's columns of a hit come with the book list, so the chapter's
// verses are read from their own table alone.
constexpr std::string_view REFERENCE_BOOKS_STATEMENT =
    "SELECT b.translation_id, b.code, b.name, t.abbreviation, t.language, t.direction FROM books b\n"
    "            JOIN translations t ON t.id=b.translation_id\n"
    "            WHERE (?1 IS NULL OR b.translation_id=?1)\n"
    "            AND (?2 IS NULL OR b.code=?2)\n"
    "            ORDER BY t.name, t.id, b.ordinal, b.code";

constexpr std::string_view REFERENCE_VERSES_STATEMENT =
    "SELECT chapter, label, text FROM verses WHERE translation_id=?1 AND book_code=?2 AND chapter=?3 ORDER BY ordinal";

// A word search ranks every verse it matches, and "th" matches nearly every verse of every Bible.
// Joining each match to its verse, book and translation to sort them all by the full order and
// then keep 31 cost most of a keystroke with several Bibles, and so did FTS5's rank of every
// match. So the search runs in three steps: the page's best ranks are found from one pass over
// the matches (fts_rank.hpp: the same values as FTS5's rank, each computed only for a match that
// can reach the page), keeping every match that ties with the last of them; and only those few
// are joined and put in the full order. The answer is the one the single statement "ORDER BY
// rank, t.name, t.id, b.ordinal, b.code, v.chapter, v.ordinal LIMIT 31 OFFSET offset" gives: the
// rank is the same FTS5 value, and the other keys decide only among equal ranks, all of which
// reach the last step.

// The rowids of the verses a translation or book filter allows, by the verses' primary key.
constexpr std::string_view FILTER_TRANSLATION_BOOK =
    "SELECT rowid FROM verses WHERE translation_id=?1 AND book_code=?2";
constexpr std::string_view FILTER_TRANSLATION = "SELECT rowid FROM verses WHERE translation_id=?1";
constexpr std::string_view FILTER_BOOK =
    "SELECT v.rowid FROM translations t CROSS JOIN verses v WHERE v.translation_id=t.id AND v.book_code=?1";

// The keys after the rank, for the matches that may be on the page.
constexpr std::string_view ORDER_KEYS_STATEMENT =
    "SELECT t.name, v.translation_id, b.ordinal, v.book_code, v.chapter, v.ordinal FROM verses v\n"
    "            JOIN books b ON b.translation_id=v.translation_id AND b.code=v.book_code\n"
    "            JOIN translations t ON t.id=v.translation_id\n"
    "            WHERE v.rowid=?1";

std::string verse_hit_statement() {
    std::string sql = "SELECT ";
    sql += VERSE_HIT_COLUMNS;
    sql += " FROM verses v";
    for (std::string_view clause : {
             "JOIN books b ON b.translation_id=v.translation_id AND b.code=v.book_code",
             "JOIN translations t ON t.id=v.translation_id",
             "WHERE v.rowid=?1",
         }) {
        sql += CLAUSE_BREAK;
        sql += clause;
    }
    return sql;
}

// Notes and study documents are searched like verses, in two steps: the order of the matches
// that can be on the page first, from their rank (fts_rank.hpp) and the keys after it, then the
// snippet (and for a document the highlighted text, which runs over the whole document) only for
// the page's rows. One statement
// would make them for every match before it sorts. The page and its rows are those of
// "... ORDER BY rank,n.updated_at DESC,n.id LIMIT 31 OFFSET offset" for notes and of
// "... ORDER BY rank,r.id LIMIT 31 OFFSET offset" for documents.
constexpr std::string_view NOTE_ORDER_STATEMENT = "SELECT updated_at FROM notes WHERE id=?1";

constexpr std::string_view NOTE_SNIPPET = "snippet(note_search,1,'','',' \xE2\x80\xA6 ',24)";

constexpr std::string_view NOTE_HIT_STATEMENT =
    "SELECT n.id,n.title,b.name FROM notes n LEFT JOIN notebooks b ON b.id=n.notebook_id WHERE n.id=?1";

constexpr std::string_view RESOURCE_ORDER_STATEMENT = "SELECT 1 FROM study_resources WHERE id=?1";

// The one statement reads the sections of the rows it skips for the offset too: a stored
// document there that is no JSON text fails the search, as one on the page does.
constexpr std::string_view RESOURCE_SKIPPED_STATEMENT =
    "SELECT json_extract(document,'$.sections') IS NULL FROM study_resources WHERE id=?1";

constexpr std::string_view RESOURCE_SNIPPET = "snippet(resource_search,1,'','',' \xE2\x80\xA6 ',24)";
constexpr std::string_view RESOURCE_HIGHLIGHT = "highlight(resource_search,1,char(31),char(30))";

constexpr std::string_view RESOURCE_HIT_STATEMENT =
    "SELECT r.id,r.name,json_extract(r.document,'$.sections') FROM study_resources r WHERE r.id=?1";

constexpr std::int64_t ROWS_PER_QUERY = static_cast<std::int64_t>(SEARCH_PAGE_SIZE) + 1;

bool is_quotation(char32_t c) { return c == U'"' || c == U'\u201C' || c == U'\u201D'; }

// Column readers that refuse what the row layout does not allow, as the database layer would.
Result<std::string> text_column(const sqlite::Statement& row, int column) { return row.text(column); }

Result<std::optional<std::string>> optional_text_column(const sqlite::Statement& row, int column) {
    return row.optional_text(column);
}

Result<std::int64_t> integer_column(const sqlite::Statement& row, int column) { return row.integer(column); }

Result<VerseHit> read_verse_hit(const sqlite::Statement& row) {
    VerseHit hit;
    hit.translation_id = TRY(integer_column(row, 0));
    hit.book_code = TRY(text_column(row, 1));
    hit.chapter = TRY(stored_chapter_number(row, 2));
    hit.book_name = TRY(text_column(row, 3));
    hit.abbreviation = TRY(text_column(row, 4));
    hit.language = TRY(text_column(row, 5));
    hit.direction = TRY(text_column(row, 6));
    hit.verse = TRY(text_column(row, 7));
    hit.text = TRY(text_column(row, 8));
    return hit;
}

// An unsigned 32-bit decimal: optional "+", one or more ASCII digits, no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_decimal<std::uint32_t>(text, PlusSign::Allowed); }

bool verse_label_matches(std::string_view label, std::string_view verse) {
    if (ascii::equals_ignoring_case(label, verse)) return true;
    auto wanted = parse_u32(verse);
    if (!wanted) return false;
    auto hyphen = label.find('-');
    if (hyphen == std::string_view::npos) return false;
    auto first = parse_u32(label.substr(0, hyphen));
    auto last = parse_u32(label.substr(hyphen + 1));
    return first && last && *first <= *wanted && *wanted <= *last;
}

// Answers whether the book list held any book (of any name), which tells that the library holds
// a translation.
Result<bool> reference_search(sqlite::Database& db, const SearchReference& reference, const SearchOptions& options,
                              VerseSearchResult& result) {
    // The translation's columns are checked only once a verse of the book is on the page, as
    // they were when each verse row joined them.
    struct Book {
        std::int64_t translation_id;
        std::string code;
        std::string name;
        Result<std::string> abbreviation;
        Result<std::string> language;
        Result<std::string> direction;
    };
    std::vector<Book> books;
    bool any_book = false;
    {
        auto statement = TRY(db.prepare(REFERENCE_BOOKS_STATEMENT));
        statement.bind(1, options.translation_id).bind(2, options.book_code);
        while (TRY(statement.step())) {
            any_book = true;
            auto code = TRY(text_column(statement, 1));
            auto name = TRY(text_column(statement, 2));
            if (reference_book_key(name).starts_with(reference.book_key) ||
                reference_book_key(code) == reference.book_key)
                books.push_back({TRY(integer_column(statement, 0)), std::move(code), std::move(name),
                                 text_column(statement, 3), text_column(statement, 4), text_column(statement, 5)});
        }
    }
    if (books.empty()) return any_book;
    auto statement = TRY(db.prepare(REFERENCE_VERSES_STATEMENT));
    std::uint32_t skipped = 0;
    for (const auto& book : books) {
        TRY(statement.reset());
        statement.bind(1, book.translation_id).bind(2, book.code).bind(3, reference.chapter);
        while (TRY(statement.step())) {
            if (reference.verse) {
                auto label = TRY(text_column(statement, 1));
                if (!verse_label_matches(label, *reference.verse)) continue;
            }
            if (skipped < options.offset) {
                ++skipped;
                continue;
            }
            VerseHit hit;
            hit.translation_id = book.translation_id;
            hit.book_code = book.code;
            hit.chapter = TRY(stored_chapter_number(statement, 0));
            hit.book_name = book.name;
            hit.abbreviation = TRY(Result<std::string>(book.abbreviation));
            hit.language = TRY(Result<std::string>(book.language));
            hit.direction = TRY(Result<std::string>(book.direction));
            hit.verse = TRY(text_column(statement, 1));
            hit.text = TRY(text_column(statement, 2));
            result.verses.push_back(std::move(hit));
            if (result.verses.size() == static_cast<std::size_t>(ROWS_PER_QUERY)) return true;
        }
    }
    return true;
}

Result<std::vector<std::int64_t>> allowed_verses(sqlite::Database& db, const SearchOptions& options) {
    std::vector<std::int64_t> rowids;
    auto statement = TRY(db.prepare(options.translation_id && options.book_code ? FILTER_TRANSLATION_BOOK
                                    : options.translation_id                    ? FILTER_TRANSLATION
                                                                                : FILTER_BOOK));
    if (options.translation_id) {
        statement.bind(1, *options.translation_id);
        if (options.book_code) statement.bind(2, *options.book_code);
    } else {
        statement.bind(1, *options.book_code);
    }
    while (TRY(statement.step())) rowids.push_back(statement.column_int64(0));
    std::sort(rowids.begin(), rowids.end());
    return rowids;
}

// Up to this many matches, each is tested against the filters by its verse's row; past it, the
// rowids the filters allow are read once (a Bible's, or a book's in every Bible: tens of
// thousands) and merged with the matches.
constexpr std::size_t MATCHES_TESTED_ONE_BY_ONE = 4096;

Result<std::vector<bool>> allowed_matches(sqlite::Database& db, const SearchOptions& options,
                                          const std::vector<std::int64_t>& rowids) {
    std::vector<bool> allowed(rowids.size(), false);
    if (rowids.size() <= MATCHES_TESTED_ONE_BY_ONE) {
        auto verse = TRY(db.prepare("SELECT translation_id, book_code FROM verses WHERE rowid=?1"));
        for (std::size_t i = 0; i < rowids.size(); ++i) {
            TRY(verse.reset());
            verse.bind(1, rowids[i]);
            if (!TRY(verse.step())) continue;
            allowed[i] = (!options.translation_id || verse.column_int64(0) == *options.translation_id) &&
                         (!options.book_code || verse.column_text_view(1) == *options.book_code);
        }
        return allowed;
    }
    const std::vector<std::int64_t> listed = TRY(allowed_verses(db, options));
    auto next = listed.begin();
    for (std::size_t i = 0; i < rowids.size() && next != listed.end(); ++i) {
        while (next != listed.end() && *next < rowids[i]) ++next;
        allowed[i] = next != listed.end() && *next == rowids[i];
    }
    return allowed;
}

// The matches of the expression that the filters allow whose rank may be on the page.
Result<std::vector<RankedMatch>> ranked_matches(sqlite::Database& db, const std::string& match,
                                                const SearchOptions& options, std::size_t wanted) {
    RowFilter filter;
    if (options.translation_id || options.book_code)
        filter = [&](const std::vector<std::int64_t>& rowids) { return allowed_matches(db, options, rowids); };
    return best_ranked_matches(db, "verse_search", match, wanted, filter);
}

// A match that may be on the page, with every key of the full order.
struct OrderedMatch {
    double rank;
    std::int64_t rowid;
    std::string translation_name;
    std::int64_t translation_id;
    std::int64_t book_ordinal;
    std::string book_code;
    std::int64_t chapter;
    std::int64_t verse_ordinal;
};

bool comes_before(const OrderedMatch& a, const OrderedMatch& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (int names = a.translation_name.compare(b.translation_name); names != 0) return names < 0;
    if (a.translation_id != b.translation_id) return a.translation_id < b.translation_id;
    if (a.book_ordinal != b.book_ordinal) return a.book_ordinal < b.book_ordinal;
    if (int codes = a.book_code.compare(b.book_code); codes != 0) return codes < 0;
    if (a.chapter != b.chapter) return a.chapter < b.chapter;
    if (a.verse_ordinal != b.verse_ordinal) return a.verse_ordinal < b.verse_ordinal;
    return a.rowid < b.rowid;
}

Status ranked_search(sqlite::Database& db, const std::string& match, const SearchOptions& options,
                     VerseSearchResult& result) {
    const std::size_t wanted = static_cast<std::size_t>(options.offset) + static_cast<std::size_t>(ROWS_PER_QUERY);
    std::vector<RankedMatch> matches = TRY(ranked_matches(db, match, options, wanted));
    if (matches.size() <= options.offset) return ok();

    std::vector<OrderedMatch> ordered;
    ordered.reserve(matches.size());
    {
        auto keys = TRY(db.prepare(ORDER_KEYS_STATEMENT));
        for (const RankedMatch& m : matches) {
            TRY(keys.reset());
            keys.bind(1, m.rowid);
            // A match without its verse, book or translation row is left out, as the joins of
            // one statement would leave it out.
            if (!TRY(keys.step())) continue;
            ordered.push_back({m.rank, m.rowid, keys.column_text(0), keys.column_int64(1), keys.column_int64(2),
                               keys.column_text(3), keys.column_int64(4), keys.column_int64(5)});
        }
    }
    if (ordered.size() <= options.offset) return ok();
    const std::size_t end = std::min(ordered.size(), wanted);
    std::partial_sort(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(end), ordered.end(), comes_before);
    // Only the page's rows are read as hits, so a column that cannot be read fails the search
    // only when its row is on the page.
    auto hit = TRY(db.prepare(verse_hit_statement()));
    for (std::size_t i = options.offset; i < end; ++i) {
        TRY(hit.reset());
        hit.bind(1, ordered[i].rowid);
        if (!TRY(hit.step())) continue;
        result.verses.push_back(TRY(read_verse_hit(hit)));
    }
    return ok();
}

// The steps of a search read one state of the library, as one statement would: a read
// transaction around them, unless the caller's own transaction already is one.
template <typename Work>
Status in_read_snapshot(sqlite::Database& db, Work&& work) {
    if (!sqlite3_get_autocommit(db.handle())) return work();
    TRY(db.exec("BEGIN DEFERRED"));
    Status done = work();
    Status ended = db.exec(done.ok() ? "COMMIT" : "ROLLBACK");
    return done.ok() ? ended : done;
}

Status text_search(sqlite::Database& db, const std::string& match, const SearchOptions& options,
                   VerseSearchResult& result) {
    return in_read_snapshot(db, [&] { return ranked_search(db, match, options, result); });
}

template <typename T>
bool cut_page(std::vector<T>& hits) {
    if (hits.size() < static_cast<std::size_t>(ROWS_PER_QUERY)) return false;
    hits.resize(SEARCH_PAGE_SIZE);
    return true;
}

// A note or document match: its id and the keys of its list's order.
struct ListMatch {
    std::int64_t id;
    double rank;
    std::int64_t updated_at;  // notes: the time of the last change, later first; documents: 0
};

// The ids of one list's matches up to the end of its page (`offset` + 31 at most), in the
// list's order: rank, then the later change, then id. Only the matches whose rank can be on the
// page are read further (a note's time of change).
Result<std::vector<std::int64_t>> list_page(sqlite::Database& db, std::string_view table, const std::string& match,
                                            std::uint32_t offset, bool notes) {
    const std::size_t wanted = static_cast<std::size_t>(offset) + static_cast<std::size_t>(ROWS_PER_QUERY);
    const std::vector<RankedMatch> best = TRY(best_ranked_matches(db, table, match, wanted));
    std::vector<ListMatch> matches;
    matches.reserve(best.size());
    auto row = TRY(db.prepare(notes ? NOTE_ORDER_STATEMENT : RESOURCE_ORDER_STATEMENT));
    for (const RankedMatch& m : best) {
        TRY(row.reset());
        row.bind(1, m.rowid);
        // A match without its row is left out, as the join of one statement would leave it out.
        if (!TRY(row.step())) continue;
        matches.push_back({m.rowid, m.rank, notes ? row.column_int64(0) : 0});
    }
    std::vector<std::int64_t> page;
    const std::size_t end = std::min(matches.size(), wanted);
    std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(end), matches.end(),
                      [](const ListMatch& a, const ListMatch& b) {
                          if (a.rank != b.rank) return a.rank < b.rank;
                          if (a.updated_at != b.updated_at) return a.updated_at > b.updated_at;
                          return a.id < b.id;
                      });
    for (std::size_t i = 0; i < end; ++i) page.push_back(matches[i].id);
    return page;
}

// The snippets (or other texts of FTS5's functions) of the page's rows, from one pass over the
// matches: a search of its own for each row would set up the whole expression once per row, and
// a short prefix such as "th" gathers the lists of hundreds of words each time. The functions run
// only for the page's rows. The ids are integers written into the statement.
Result<std::map<std::int64_t, std::vector<std::optional<std::string>>>> page_texts(
    sqlite::Database& db, std::string_view table, const std::string& match, const std::vector<std::int64_t>& ids,
    std::initializer_list<std::string_view> functions) {
    std::map<std::int64_t, std::vector<std::optional<std::string>>> texts;
    if (ids.empty()) return texts;
    const std::string name(table);
    std::string listed;
    for (std::int64_t id : ids) listed += (listed.empty() ? "" : ",") + std::to_string(id);
    std::string sql = "SELECT " + name + ".rowid";
    for (std::string_view function : functions)
        sql += ", CASE WHEN " + name + ".rowid IN (" + listed + ") THEN " + std::string(function) + " END";
    sql += " FROM " + name + " WHERE " + name + " MATCH ?1 AND " + name + ".rowid BETWEEN ?2 AND ?3";
    auto statement = TRY(db.prepare(sql));
    statement.bind(1, match)
        .bind(2, *std::min_element(ids.begin(), ids.end()))
        .bind(3, *std::max_element(ids.begin(), ids.end()));
    while (TRY(statement.step())) {
        if (statement.is_null(1)) continue;
        std::vector<std::optional<std::string>> row;
        for (int column = 1; column <= static_cast<int>(functions.size()); ++column)
            row.push_back(TRY(optional_text_column(statement, column)));
        texts.emplace(statement.column_int64(0), std::move(row));
    }
    return texts;
}

Status search_notes(sqlite::Database& db, const std::string& match, std::uint32_t offset, StudySearchResult& result) {
    const auto ids = TRY(list_page(db, "note_search", match, offset, true));
    const std::vector<std::int64_t> page(ids.begin() + std::min<std::size_t>(offset, ids.size()), ids.end());
    const auto snippets = TRY(page_texts(db, "note_search", match, page, {NOTE_SNIPPET}));
    auto statement = TRY(db.prepare(NOTE_HIT_STATEMENT));
    for (const std::int64_t id : page) {
        const auto snippet = snippets.find(id);
        if (snippet == snippets.end()) continue;
        TRY(statement.reset());
        statement.bind(1, id);
        if (!TRY(statement.step())) continue;
        StudyNoteHit hit;
        hit.id = TRY(integer_column(statement, 0));
        hit.title = TRY(text_column(statement, 1));
        hit.text = snippet->second[0].value_or(std::string());
        hit.notebook = TRY(optional_text_column(statement, 2));
        result.notes.push_back(std::move(hit));
    }
    result.more_notes = cut_page(result.notes);
    return ok();
}

std::vector<ResourceSection> stored_sections(const std::optional<std::string>& text) {
    if (!text) return {};
    auto value = json::parse(*text);
    if (!value.ok()) return {};
    auto sections = read_resource_sections(*value);
    if (!sections.ok()) return {};
    return std::move(sections).value();
}

Status search_resources(sqlite::Database& db, const std::string& match, std::uint32_t offset,
                        StudySearchResult& result) {
    const auto ids = TRY(list_page(db, "resource_search", match, offset, false));
    if (offset > 0 && !ids.empty()) {
        auto skipped = TRY(db.prepare(RESOURCE_SKIPPED_STATEMENT));
        for (std::size_t i = 0; i < offset && i < ids.size(); ++i) {
            TRY(skipped.reset());
            skipped.bind(1, ids[i]);
            TRY(skipped.step());
        }
    }
    const std::vector<std::int64_t> page(ids.begin() + std::min<std::size_t>(offset, ids.size()), ids.end());
    const auto texts = TRY(page_texts(db, "resource_search", match, page, {RESOURCE_SNIPPET, RESOURCE_HIGHLIGHT}));
    auto statement = TRY(db.prepare(RESOURCE_HIT_STATEMENT));
    for (const std::int64_t id : page) {
        const auto text = texts.find(id);
        if (text == texts.end()) continue;
        TRY(statement.reset());
        statement.bind(1, id);
        if (!TRY(statement.step())) continue;
        StudyResourceHit hit;
        hit.id = TRY(integer_column(statement, 0));
        hit.name = TRY(text_column(statement, 1));
        hit.text = text->second[0].value_or(std::string());
        auto sections = stored_sections(TRY(optional_text_column(statement, 2)));
        hit.section = section_for_match(text->second[1].value_or(std::string()), sections);
        result.resources.push_back(std::move(hit));
    }
    result.more_resources = cut_page(result.resources);
    return ok();
}

Result<SearchScope> read_scope(const json::Value& value) {
    static constexpr std::string_view expected = "one of `all`, `bible`, `notes`, `resources`";
    const json::Value* name_value = &value;
    std::string name;
    if (value.is_object() && value.members.size() == 1 && value.members[0].second.is_null()) {
        name = value.members[0].first;
    } else if (value.is_string()) {
        name = value.text;
    } else {
        return json::invalid_type(*name_value, "enum SearchScope");
    }
    if (name == "all") return SearchScope::All;
    if (name == "bible") return SearchScope::Bible;
    if (name == "notes") return SearchScope::Notes;
    if (name == "resources") return SearchScope::Resources;
    return json::error_at(value, "unknown variant `" + json::shown_text(name) + "`, expected " + std::string(expected));
}

void write_verse_part(json::Writer& out, const VerseSearchResult& result) {
    out.key("verses").begin_array();
    for (const auto& hit : result.verses) {
        out.begin_object();
        write_chapter_keys(out, hit);
        out.key("verse").string(hit.verse)
            .key("text").string(hit.text)
            .end_object();
    }
    out.end_array();
    out.key("hasMore").boolean(result.has_more);
    out.key("hasTranslations").boolean(result.has_translations);
}

}  // namespace

Result<SearchOptions> SearchOptions::deserialize(const json::Value& value) {
    static const json::RecordShape shape{
        "SearchOptions", {"scope", "offset", "translationId", "bookCode"}, json::UnknownKeys::Refuse, 4};
    auto fields = TRY(json::Fields::read(value, shape));
    SearchOptions options;
    if (const json::Value* scope = fields.get("scope")) options.scope = TRY(read_scope(*scope));
    if (const json::Value* offset = fields.get("offset")) options.offset = TRY(json::read_u32(*offset));
    options.translation_id = TRY(json::read_optional<std::int64_t>(fields.get("translationId"), json::read_i64));
    options.book_code = TRY(json::read_optional<std::string>(fields.get("bookCode"), json::read_string));
    return options;
}

std::vector<std::string> search_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    unicode::for_each_scalar(text, [&](char32_t c, std::string_view bytes) {
        if (unicode::is_alphanumeric(c)) {
            current.append(bytes);
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    });
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// A chapter reference computes the key of every book name in the library, and most names are
// ASCII: their letters and digits are lowered here, as the Unicode mapping lowers them, without
// a case map per character.
std::string reference_book_key(std::string_view text) {
    std::string key;
    unicode::for_each_scalar(text, [&](char32_t c, std::string_view) {
        if (c < 0x80) {
            if (ascii::is_alphanumeric(static_cast<char>(c))) key += ascii::to_lower(static_cast<char>(c));
        } else if (unicode::is_alphanumeric(c)) {
            key += unicode::to_lower(c);
        }
    });
    return key;
}

Status push_match_segment(std::string_view segment, bool is_phrase, std::vector<std::string>& parts) {
    auto tokens = search_tokens(segment);
    if (tokens.empty()) {
        if (is_phrase) return fail("Type words between the quotation marks.");
        return ok();
    }
    if (is_phrase) {
        parts.push_back("\"" + std::string(unicode::trim(segment)) + "\"");
        return ok();
    }
    for (auto& token : tokens) parts.push_back("\"" + token + "\"*");
    return ok();
}

Result<std::string> build_match_query(std::string_view query) {
    std::vector<std::string> parts;
    bool inside_phrase = false;
    std::size_t segment_start = 0;
    Status failure;
    unicode::for_each_scalar(query, [&](char32_t c, std::string_view bytes) {
        if (!failure.ok() || !is_quotation(c)) return;
        std::size_t at = static_cast<std::size_t>(bytes.data() - query.data());
        auto pushed = push_match_segment(query.substr(segment_start, at - segment_start), inside_phrase, parts);
        if (!pushed.ok()) failure = std::move(pushed);
        segment_start = at + bytes.size();
        inside_phrase = !inside_phrase;
    });
    TRY(std::move(failure));
    if (inside_phrase) return fail("Close the quotation marks to search for an exact phrase.");
    TRY(push_match_segment(query.substr(segment_start), false, parts));
    std::string expression;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) expression += " AND ";
        expression += parts[i];
    }
    return expression;
}

std::optional<SearchReference> parse_search_reference(std::string_view query) {
    bool has_quote = false;
    std::optional<std::size_t> last_space_at, last_space_end;
    unicode::for_each_scalar(query, [&](char32_t c, std::string_view bytes) {
        if (is_quotation(c)) has_quote = true;
        if (unicode::is_white_space(c)) {
            last_space_at = static_cast<std::size_t>(bytes.data() - query.data());
            last_space_end = *last_space_at + bytes.size();
        }
    });
    if (has_quote || !last_space_at) return std::nullopt;
    std::string_view head = query.substr(0, *last_space_at);
    std::string_view tail = query.substr(*last_space_end);
    std::string_view chapter_part = tail;
    std::optional<std::string> verse;
    if (auto colon = tail.find(':'); colon != std::string_view::npos) {
        chapter_part = tail.substr(0, colon);
        std::string_view verse_text = tail.substr(colon + 1);
        if (verse_text.empty()) return std::nullopt;
        verse = std::string(verse_text);
    }
    SearchReference reference;
    reference.book_key = reference_book_key(head);
    if (reference.book_key.empty()) return std::nullopt;
    auto chapter = parse_u32(chapter_part);
    if (!chapter) return std::nullopt;
    reference.chapter = *chapter;
    reference.verse = std::move(verse);
    return reference;
}

Result<std::vector<ResourceSection>> read_resource_sections(const json::Value& value) {
    static const json::RecordShape shape{"ResourceSection", {"title", "text"}};
    return json::read_list<ResourceSection>(value, [](const json::Value& item) -> Result<ResourceSection> {
        auto fields = TRY(json::Fields::read(item, shape));
        ResourceSection section;
        section.title = TRY(json::required_field(fields, "title", json::read_string));
        section.text = TRY(json::required_field(fields, "text", json::read_string));
        return section;
    });
}

std::uint64_t section_for_match(std::string_view highlighted_text, const std::vector<ResourceSection>& sections) {
    auto mark = highlighted_text.find('\x1f');
    std::uint64_t match_at = mark == std::string_view::npos ? 0 : mark;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        total += sections[i].text.size() + 2;
        if (match_at < total) return i;
    }
    return 0;
}

Result<VerseSearchResult> search_verses(sqlite::Database& db, std::string_view query, const SearchOptions& options) {
    std::string_view trimmed = unicode::trim(query);
    std::size_t characters = unicode::count_scalars(trimmed);
    if (characters > MAX_SEARCH_QUERY_CHARS) return fail("Keep your search to " + std::to_string(MAX_SEARCH_QUERY_CHARS) + " characters or fewer.");
    if (options.translation_id && *options.translation_id <= 0) return fail("Choose a valid Bible translation.");
    if (options.book_code) {
        const std::string& code = *options.book_code;
        bool valid = code.size() == 3;
        for (char c : code) valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        if (!valid) return fail("Choose a valid Bible book.");
    }
    std::string match = TRY(build_match_query(trimmed));

    VerseSearchResult result;
    auto any_translation = [&]() -> Result<bool> {
        auto exists = TRY(db.prepare("SELECT EXISTS(SELECT 1 FROM translations)"));
        return TRY(exists.step()) && exists.column_int64(0) != 0;
    };
    const bool searches_verses =
        characters >= 2 && options.scope != SearchScope::Notes && options.scope != SearchScope::Resources;
    // A chapter reference's book list is read from the translations too: once it holds a book,
    // the library holds a translation without asking again.
    if (auto reference = searches_verses ? parse_search_reference(trimmed) : std::nullopt) {
        const bool any_book = TRY(reference_search(db, *reference, options, result));
        result.has_translations = any_book || TRY(any_translation());
    } else {
        result.has_translations = TRY(any_translation());
        if (searches_verses && result.has_translations && !match.empty()) TRY(text_search(db, match, options, result));
    }
    result.has_more = cut_page(result.verses);
    return result;
}

Result<StudySearchResult> run_study_search(sqlite::Database& db, std::string_view query, const SearchOptions& options) {
    StudySearchResult result;
    result.verse_part = TRY(search_verses(db, query, options));
    if (options.scope != SearchScope::All && options.scope != SearchScope::Notes &&
        options.scope != SearchScope::Resources)
        return result;
    std::string_view trimmed = unicode::trim(query);
    if (unicode::count_scalars(trimmed) < 2) return result;
    std::string match = TRY(build_match_query(query));
    if (match.empty()) return result;
    TRY(in_read_snapshot(db, [&]() -> Status {
        if (options.scope == SearchScope::All || options.scope == SearchScope::Notes)
            TRY(search_notes(db, match, options.offset, result));
        if (options.scope == SearchScope::All || options.scope == SearchScope::Resources)
            TRY(search_resources(db, match, options.offset, result));
        return ok();
    }));
    return result;
}

Result<VerseSearchResult> search_bible(const std::string& path, const std::string& query, const SearchOptions& options) {
    auto db = TRY(open_library_for_command(path));
    return search_verses(db, query, options);
}

Result<StudySearchResult> search_study(const std::string& path, const std::string& query, const SearchOptions& options) {
    auto db = TRY(open_library_for_command(path));
    return run_study_search(db, query, options);
}

std::string serialize(const VerseSearchResult& result) {
    json::Writer out;
    out.begin_object();
    write_verse_part(out, result);
    out.end_object();
    return out.take();
}

std::string serialize(const StudySearchResult& result) {
    json::Writer out;
    out.begin_object();
    write_verse_part(out, result.verse_part);
    out.key("notes").begin_array();
    for (const auto& hit : result.notes) {
        out.begin_object()
            .key("id").number(hit.id)
            .key("title").string(hit.title)
            .key("text").string(hit.text)
            .key("notebook").optional_string(hit.notebook)
            .end_object();
    }
    out.end_array();
    out.key("resources").begin_array();
    for (const auto& hit : result.resources) {
        out.begin_object()
            .key("id").number(hit.id)
            .key("name").string(hit.name)
            .key("text").string(hit.text)
            .key("section").number(hit.section)
            .end_object();
    }
    out.end_array();
    out.key("moreNotes").boolean(result.more_notes);
    out.key("moreResources").boolean(result.more_resources);
    out.end_object();
    return out.take();
}

}  // namespace eluvora::library
