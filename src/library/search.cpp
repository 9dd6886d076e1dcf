// Verse search and study search. The match expression handed to FTS5 is built only from the
// user's letters and digits (each token quoted) or from a quoted phrase that cannot contain a
// quotation mark, and it is always bound as a parameter: typed operators, column filters and
// quotes never reach FTS5 or SQL as syntax.
#include "library/search.hpp"

#include "library/chapter_row.hpp"
#include "storage/database.hpp"
#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <sqlite3.h>

namespace eluvora::library {
namespace {

constexpr std::string_view VERSE_HIT_COLUMNS =
    "v.translation_id, v.book_code, v.chapter, b.name,\n"
    "    t.abbreviation, t.language, t.direction, v.label, v.text";

constexpr std::string_view CLAUSE_BREAK = "\n            ";

// A chapter reference reads the book list first (a few hundred rows at most) and then only the
// chapters of the books whose names match, each through the verses' primary key; reading the
// chapter number across every book of every translation and sorting it cost a hundred times more.
constexpr std::string_view REFERENCE_BOOKS_STATEMENT =
    "SELECT b.translation_id, b.code, b.name FROM books b\n"
    "            JOIN translations t ON t.id=b.translation_id\n"
    "            WHERE (?1 IS NULL OR b.translation_id=?1)\n"
    "            AND (?2 IS NULL OR b.code=?2)\n"
    "            ORDER BY t.name, t.id, b.ordinal, b.code";

std::string reference_statement() {
    std::string sql = "SELECT ";
    sql += VERSE_HIT_COLUMNS;
    sql += " FROM verses v";
    for (std::string_view clause : {
             "JOIN books b ON b.translation_id=v.translation_id AND b.code=v.book_code",
             "JOIN translations t ON t.id=v.translation_id",
             "WHERE v.translation_id=?1 AND v.book_code=?2 AND v.chapter=?3",
             "ORDER BY v.ordinal",
         }) {
        sql += CLAUSE_BREAK;
        sql += clause;
    }
    return sql;
}

std::string text_statement() {
    std::string sql = "SELECT ";
    sql += VERSE_HIT_COLUMNS;
    sql += " FROM verse_search";
    for (std::string_view clause : {
             "JOIN verses v ON v.rowid=verse_search.rowid",
             "JOIN books b ON b.translation_id=v.translation_id AND b.code=v.book_code",
             "JOIN translations t ON t.id=v.translation_id",
             "WHERE verse_search MATCH ?1",
             "AND (?2 IS NULL OR v.translation_id=?2)",
             "AND (?3 IS NULL OR v.book_code=?3)",
             "ORDER BY rank, t.name, t.id, b.ordinal, b.code, v.chapter, v.ordinal",
             "LIMIT ?4 OFFSET ?5",
         }) {
        sql += CLAUSE_BREAK;
        sql += clause;
    }
    return sql;
}

constexpr std::string_view NOTES_STATEMENT =
    "SELECT n.id,n.title,snippet(note_search,1,'','',' \xE2\x80\xA6 ',24),b.name\n"
    "                FROM note_search JOIN notes n ON n.id=note_search.rowid\n"
    "                LEFT JOIN notebooks b ON b.id=n.notebook_id\n"
    "                WHERE note_search MATCH ?1 ORDER BY rank,n.updated_at DESC,n.id\n"
    "                LIMIT ?2 OFFSET ?3";

constexpr std::string_view RESOURCES_STATEMENT =
    "SELECT r.id,r.name,snippet(resource_search,1,'','',' \xE2\x80\xA6 ',24),\n"
    "                json_extract(r.document,'$.sections'),highlight(resource_search,1,char(31),char(30))\n"
    "                FROM resource_search JOIN study_resources r ON r.id=resource_search.rowid\n"
    "                WHERE resource_search MATCH ?1 ORDER BY rank,r.id LIMIT ?2 OFFSET ?3";

constexpr std::int64_t ROWS_PER_QUERY = static_cast<std::int64_t>(SEARCH_PAGE_SIZE) + 1;

bool is_quotation(char32_t c) { return c == U'"' || c == U'\u201C' || c == U'\u201D'; }

// Column readers that refuse what the row layout does not allow, as the database layer would.
const char* column_type_name(int type) {
    switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
    }
}

Error column_type_error(const sqlite::Statement& row, int column) {
    const char* name = sqlite3_column_name(row.handle(), column);
    return fail(std::string("Invalid column type ") + column_type_name(sqlite3_column_type(row.handle(), column)) +
                " at index: " + std::to_string(column) + ", name: " + (name ? name : ""));
}

Result<std::string> text_column(const sqlite::Statement& row, int column) {
    if (sqlite3_column_type(row.handle(), column) != SQLITE_TEXT) return column_type_error(row, column);
    return row.column_text(column);
}

Result<std::optional<std::string>> optional_text_column(const sqlite::Statement& row, int column) {
    if (row.is_null(column)) return std::optional<std::string>{};
    return std::optional<std::string>(TRY(text_column(row, column)));
}

Result<std::int64_t> integer_column(const sqlite::Statement& row, int column) {
    if (sqlite3_column_type(row.handle(), column) != SQLITE_INTEGER) return column_type_error(row, column);
    return row.column_int64(column);
}

Result<std::uint32_t> chapter_column(const sqlite::Statement& row, int column) {
    TRY(integer_column(row, column));
    return stored_chapter_number(row, column);
}

Result<VerseHit> read_verse_hit(const sqlite::Statement& row) {
    VerseHit hit;
    hit.translation_id = TRY(integer_column(row, 0));
    hit.book_code = TRY(text_column(row, 1));
    hit.chapter = TRY(chapter_column(row, 2));
    hit.book_name = TRY(text_column(row, 3));
    hit.abbreviation = TRY(text_column(row, 4));
    hit.language = TRY(text_column(row, 5));
    hit.direction = TRY(text_column(row, 6));
    hit.verse = TRY(text_column(row, 7));
    hit.text = TRY(text_column(row, 8));
    return hit;
}

// An unsigned 32-bit decimal: optional "+", one or more ASCII digits, no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 4294967295ULL) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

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

Status reference_search(sqlite::Database& db, const SearchReference& reference, const SearchOptions& options,
                        VerseSearchResult& result) {
    struct Book {
        std::int64_t translation_id;
        std::string code;
    };
    std::vector<Book> books;
    {
        auto statement = TRY(db.prepare(REFERENCE_BOOKS_STATEMENT));
        statement.bind(1, options.translation_id).bind(2, options.book_code);
        while (TRY(statement.step())) {
            auto code = TRY(text_column(statement, 1));
            auto name = TRY(text_column(statement, 2));
            if (reference_book_key(name).starts_with(reference.book_key) ||
                reference_book_key(code) == reference.book_key)
                books.push_back({TRY(integer_column(statement, 0)), std::move(code)});
        }
    }
    if (books.empty()) return ok();
    auto statement = TRY(db.prepare(reference_statement()));
    std::uint32_t skipped = 0;
    for (const auto& book : books) {
        TRY(statement.reset());
        statement.bind(1, book.translation_id).bind(2, book.code).bind(3, reference.chapter);
        while (TRY(statement.step())) {
            if (reference.verse) {
                auto label = TRY(text_column(statement, 7));
                if (!verse_label_matches(label, *reference.verse)) continue;
            }
            if (skipped < options.offset) {
                ++skipped;
                continue;
            }
            result.verses.push_back(TRY(read_verse_hit(statement)));
            if (result.verses.size() == static_cast<std::size_t>(ROWS_PER_QUERY)) return ok();
        }
    }
    return ok();
}

Status text_search(sqlite::Database& db, const std::string& match, const SearchOptions& options,
                   VerseSearchResult& result) {
    auto statement = TRY(db.prepare(text_statement()));
    statement.bind(1, match)
        .bind(2, options.translation_id)
        .bind(3, options.book_code)
        .bind(4, ROWS_PER_QUERY)
        .bind(5, static_cast<std::int64_t>(options.offset));
    while (TRY(statement.step())) result.verses.push_back(TRY(read_verse_hit(statement)));
    return ok();
}

template <typename T>
bool cut_page(std::vector<T>& hits) {
    if (hits.size() < static_cast<std::size_t>(ROWS_PER_QUERY)) return false;
    hits.resize(SEARCH_PAGE_SIZE);
    return true;
}

Status search_notes(sqlite::Database& db, const std::string& match, std::uint32_t offset, StudySearchResult& result) {
    auto statement = TRY(db.prepare(NOTES_STATEMENT));
    statement.bind(1, match).bind(2, ROWS_PER_QUERY).bind(3, static_cast<std::int64_t>(offset));
    while (TRY(statement.step())) {
        StudyNoteHit hit;
        hit.id = TRY(integer_column(statement, 0));
        hit.title = TRY(text_column(statement, 1));
        hit.text = TRY(text_column(statement, 2));
        hit.notebook = TRY(optional_text_column(statement, 3));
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
    auto statement = TRY(db.prepare(RESOURCES_STATEMENT));
    statement.bind(1, match).bind(2, ROWS_PER_QUERY).bind(3, static_cast<std::int64_t>(offset));
    while (TRY(statement.step())) {
        StudyResourceHit hit;
        hit.id = TRY(integer_column(statement, 0));
        hit.name = TRY(text_column(statement, 1));
        hit.text = TRY(text_column(statement, 2));
        auto sections = stored_sections(TRY(optional_text_column(statement, 3)));
        auto highlighted = TRY(optional_text_column(statement, 4));
        hit.section = section_for_match(highlighted.value_or(std::string()), sections);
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

std::string reference_book_key(std::string_view text) {
    std::string key;
    unicode::for_each_scalar(text, [&](char32_t c, std::string_view) {
        if (unicode::is_alphanumeric(c)) key += unicode::to_lower(c);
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
    if (characters > MAX_SEARCH_QUERY_CHARS) return fail("Keep your search to 200 characters or fewer.");
    if (options.translation_id && *options.translation_id <= 0) return fail("Choose a valid Bible translation.");
    if (options.book_code) {
        const std::string& code = *options.book_code;
        bool valid = code.size() == 3;
        for (char c : code) valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        if (!valid) return fail("Choose a valid Bible book.");
    }
    std::string match = TRY(build_match_query(trimmed));

    VerseSearchResult result;
    {
        auto exists = TRY(db.prepare("SELECT EXISTS(SELECT 1 FROM translations)"));
        if (TRY(exists.step())) result.has_translations = exists.column_int64(0) != 0;
    }
    if (characters < 2 || !result.has_translations || options.scope == SearchScope::Notes ||
        options.scope == SearchScope::Resources)
        return result;

    if (auto reference = parse_search_reference(trimmed)) {
        TRY(reference_search(db, *reference, options, result));
    } else if (!match.empty()) {
        TRY(text_search(db, match, options, result));
    }
    result.has_more = cut_page(result.verses);
    return result;
}

Result<StudySearchResult> run_study_search(sqlite::Database& db, std::string_view query, const SearchOptions& options) {
    StudySearchResult result;
    result.verse_part = TRY(search_verses(db, query, options));
    std::string_view trimmed = unicode::trim(query);
    if (unicode::count_scalars(trimmed) < 2) return result;
    std::string match = TRY(build_match_query(query));
    if (match.empty()) return result;
    if (options.scope == SearchScope::All || options.scope == SearchScope::Notes)
        TRY(search_notes(db, match, options.offset, result));
    if (options.scope == SearchScope::All || options.scope == SearchScope::Resources)
        TRY(search_resources(db, match, options.offset, result));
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
