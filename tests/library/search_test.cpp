// Verse and study search on a real library file: the match expression, chapter references,
// paging, scopes, and the sentences for bad queries.
#include "storage/database.hpp"
#include "library/fts_rank.hpp"
#include "library/search.hpp"
#include "support/temp_folder.hpp"
#include "translations/builtin_bibles.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

using namespace eluvora;
using namespace eluvora::library;

namespace {

// Declared ahead because the fixture below calls it; the definition follows the class.
std::vector<std::string> labels(const VerseSearchResult& result);

// The tests write rows through one open connection and search over the same one, so there is no
// dispatcher and no JSON between them and the search functions.
class SearchLibrary : public ::testing::Test {
protected:
    // Opening through the library's own function creates the tables. A failed ASSERT here keeps
    // the test body from running, so tests may use m_db without checking it.
    void SetUp() override {
        m_path = m_folder.file("library.sqlite");
        auto db = open_library_for_command(m_path);
        ASSERT_TRUE(db.ok()) << db.error();
        m_db.emplace(std::move(db).value());
        exec("PRAGMA synchronous=OFF");  // fixtures only: no fsync per inserted row
    }
    // Closes the connection before the members, the temporary folder among them, are destroyed.
    void TearDown() override { m_db.reset(); }

    // A failed ASSERT leaves this helper but not the test that called it; the SQL is printed so
    // that the statement can be told from the failure.
    void exec(const std::string& sql) {
        auto done = m_db->exec(sql);
        ASSERT_TRUE(done.ok()) << done.error() << "\n" << sql;
    }

    // The strings are pasted between single quotes, so names passed here must not contain an
    // apostrophe.
    void add_translation(int id, const std::string& name, const std::string& abbreviation) {
        exec("INSERT INTO translations(id,name,abbreviation,language,attribution,direction) VALUES(" +
             std::to_string(id) + ",'" + name + "','" + abbreviation + "','en','','ltr')");
    }
    void add_book(int translation, const std::string& code, const std::string& name, int ordinal) {
        exec("INSERT INTO books(translation_id,code,name,ordinal) VALUES(" + std::to_string(translation) + ",'" + code +
             "','" + name + "'," + std::to_string(ordinal) + ")");
    }
    // Label and ordinal are separate: the label is what a reader sees and may be a range such as
    // "15-17", the ordinal decides the order. Nothing here writes to verse_search, yet the
    // searches find these verses through it, so the index has to follow the table by itself.
    void add_verse(int translation, const std::string& book, int chapter, const std::string& label, int ordinal,
                   const std::string& text) {
        // The chapter must exist for its verses. OR IGNORE lets the second and later verses of a
        // chapter pass over the row the first one made.
        auto insert_chapter = m_db->prepare(
            "INSERT OR IGNORE INTO chapters(translation_id,book_code,number,content) VALUES(?1,?2,?3,'{}')");
        ASSERT_TRUE(insert_chapter.ok());
        insert_chapter->bind(1, translation).bind(2, book).bind(3, chapter);
        ASSERT_TRUE(insert_chapter->run().ok());
        auto insert = m_db->prepare(
            "INSERT INTO verses(translation_id,book_code,chapter,label,ordinal,text) VALUES(?1,?2,?3,?4,?5,?6)");
        ASSERT_TRUE(insert.ok());
        insert->bind(1, translation).bind(2, book).bind(3, chapter).bind(4, label).bind(5, ordinal).bind(6, text);
        auto done = insert->run();
        ASSERT_TRUE(done.ok()) << done.error();
    }
    // tags is the text of a JSON array. updated_at matters to the order of the results, since it
    // breaks ties of rank. The link key is random so that each note gets one of its own.
    void add_note(const std::string& title, const std::string& text, const std::string& tags,
                  std::optional<int> notebook, int updated_at) {
        auto insert = m_db->prepare(
            "INSERT INTO notes(translation_id,book_code,chapter,verses,title,content,plain_text,created_at,"
            "updated_at,tags,notebook_id,link_key) VALUES(NULL,NULL,NULL,'[]',?1,'{}',?2,0,?3,?4,?5,"
            "lower(hex(randomblob(16))))");
        ASSERT_TRUE(insert.ok()) << insert.error();
        insert->bind(1, title).bind(2, text).bind(3, updated_at).bind(4, tags);
        if (notebook) insert->bind(5, *notebook); else insert->bind_null(5);
        auto done = insert->run();
        ASSERT_TRUE(done.ok()) << done.error();
    }
    // Without a value, document is stored as NULL, which is a resource without sections.
    void add_resource(const std::string& name, const std::string& text, std::optional<std::string> document) {
        auto insert = m_db->prepare("INSERT INTO study_resources(name,text,created_at,document) VALUES(?1,?2,0,?3)");
        ASSERT_TRUE(insert.ok()) << insert.error();
        insert->bind(1, name).bind(2, text).bind(3, document);
        auto done = insert->run();
        ASSERT_TRUE(done.ok()) << done.error();
    }

    // Two translations, John 3 and 1 John 3 in each, and Genesis 1.
    void add_small_bible() {
        add_translation(1, "King James Version", "KJV");
        add_translation(2, "World English Bible", "WEB");
        // Both translations get the same texts, so a match in one is a match in the other and
        // results come in pairs.
        for (int t : {1, 2}) {
            add_book(t, "GEN", "Genesis", 1);
            add_book(t, "JHN", "John", 43);
            add_book(t, "1JN", "1 John", 62);
            add_verse(t, "GEN", 1, "1", 1, "In the beginning God created the heaven and the earth.");
            add_verse(t, "JHN", 3, "16", 16, "For God so loved the world, that he gave his only begotten Son.");
            add_verse(t, "JHN", 3, "17", 17, "For God sent not his Son into the world to condemn the world.");
            add_verse(t, "1JN", 3, "1", 1, "Behold, what manner of love the Father hath bestowed upon us.");
            // A verse whose label is a range, for references that name a verse inside it.
            add_verse(t, "1JN", 3, "15-17", 15, "Whosoever hateth his brother is a murderer.");
        }
    }

    Result<VerseSearchResult> verses(const std::string& query, SearchOptions options = {}) {
        return search_verses(*m_db, query, options);
    }

    // The single ranked statement every page of the search must equal: 31 rows from the offset
    // (the page and the one that tells whether more follow).
    std::vector<std::string> ranked_statement_rows(const std::string& query, const SearchOptions& options) {
        // A NULL bound to ?2 or ?3 switches that filter off. After rank the order goes on through
        // translation name and id, book ordinal and code, chapter and verse ordinal, so that equal
        // ranks still have one fixed order.
        auto statement = m_db->prepare(
            "SELECT v.translation_id, v.book_code, v.chapter, v.label FROM verse_search\n"
            "JOIN verses v ON v.rowid=verse_search.rowid\n"
            "JOIN books b ON b.translation_id=v.translation_id AND b.code=v.book_code\n"
            "JOIN translations t ON t.id=v.translation_id\n"
            "WHERE verse_search MATCH ?1 AND (?2 IS NULL OR v.translation_id=?2) AND (?3 IS NULL OR v.book_code=?3)\n"
            "ORDER BY rank, t.name, t.id, b.ordinal, b.code, v.chapter, v.ordinal LIMIT 31 OFFSET ?4");
        // EXPECT and a return, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(statement.ok()) << statement.error();
        std::vector<std::string> out;
        if (!statement.ok()) return out;
        // The match expression is dereferenced unchecked, so the query must be one that
        // build_match_query accepts.
        statement->bind(1, *build_match_query(query)).bind(2, options.translation_id).bind(3, options.book_code);
        statement->bind(4, static_cast<std::int64_t>(options.offset));
        while (statement->step().value())
            out.push_back(std::to_string(statement->column_int64(0)) + " " + statement->column_text(1) + " " +
                          std::to_string(statement->column_int64(2)) + ":" + statement->column_text(3));
        return out;
    }

    // An empty member means no restriction, so {2, {}} is all books of translation 2 and {{},
    // "AAA"} is that book in all translations.
    struct PageFilter {
        std::optional<std::int64_t> translation;
        std::optional<std::string> book;
    };
    // Compares the search's page with the ranked statement's for every query, filter and offset;
    // answers how many of the pages held at least `rows` verses.
    std::size_t expect_pages_as_ranked(const std::vector<std::string>& queries, const std::vector<PageFilter>& filters,
                                       const std::vector<std::uint32_t>& offsets, std::size_t rows = 1) {
        std::size_t counted = 0;
        for (const std::string& query : queries) {
            for (const PageFilter& filter : filters) {
                for (std::uint32_t offset : offsets) {
                    SearchOptions options;
                    options.translation_id = filter.translation;
                    options.book_code = filter.book;
                    options.offset = offset;
                    // Names the failing case; translation 0 and book "-" stand for no filter.
                    SCOPED_TRACE(query + " offset " + std::to_string(offset) + " translation " +
                                 std::to_string(filter.translation.value_or(0)) + " book " + filter.book.value_or("-"));
                    auto expected = ranked_statement_rows(query, options);
                    auto found = verses(query, options);
                    EXPECT_TRUE(found.ok()) << found.error();
                    if (!found.ok()) continue;
                    // A 31st row is the sign that more follow. It is then dropped, because the
                    // search returns at most 30.
                    EXPECT_EQ(found->has_more, expected.size() == 31);
                    if (expected.size() == 31) expected.pop_back();
                    EXPECT_EQ(labels(*found), expected);
                    // Adds one if the page is long enough. The extra row is already gone, so a
                    // full page counts as 30.
                    counted += expected.size() >= rows;
                }
            }
        }
        return counted;
    }

    test_support::TempFolder m_folder;
    std::string m_path;
    // Optional because the connection is opened in SetUp and not when the fixture is constructed.
    std::optional<sqlite::Database> m_db;
};

// Gives the form "1 JHN 3:16", the same as ranked_statement_rows builds, so the two lists can be
// compared directly.
std::vector<std::string> labels(const VerseSearchResult& result) {
    std::vector<std::string> out;
    for (const auto& hit : result.verses) out.push_back(std::to_string(hit.translation_id) + " " + hit.book_code + " " +
                                                        std::to_string(hit.chapter) + ":" + hit.verse);
    return out;
}

}  // namespace

TEST(MatchQuery, TypedTextBecomesQuotedTokensAndPhrases) {
    struct Case {
        std::string query;
        std::string expression;
    };
    // A loose word is quoted and followed by a star, so it matches as a prefix; a typed phrase is
    // quoted without one and keeps its inner spaces. Punctuation outside phrases disappears. The
    // third case opens a phrase with a closing curly quote and ends it with a straight one, so the
    // kinds of quotation mark may be mixed. "!!" gives an empty expression and no error.
    const Case cases[] = {
        {"faith, hope & love", R"("faith"* AND "hope"* AND "love"*)"},
        {"grace \u201Cof God\u201D", R"("grace"* AND "of God")"},
        {"\"in the  beginning\" \u201Dgod\"", R"("in the  beginning" AND "god")"},
        {"!!", ""},
        {"", ""},
        // Operators, column filters and FTS5 syntax are only words to search for.
        {"love AND NOT hate", R"("love"* AND "AND"* AND "NOT"* AND "hate"*)"},
        {"text:god NEAR(a b) ^start -x *", R"("text"* AND "god"* AND "NEAR"* AND "a"* AND "b"* AND "start"* AND "x"*)"},
        {"\"a) OR (b\"", R"("a) OR (b")"},
        {"Éloi ሰላም", "\"Éloi\"* AND \"ሰላም\"*"},
    };
    for (const auto& c : cases) {
        auto built = build_match_query(c.query);
        ASSERT_TRUE(built.ok()) << c.query << ": " << built.error();
        EXPECT_EQ(*built, c.expression) << c.query;
    }
}

TEST(MatchQuery, UnbalancedOrEmptyPhrasesAreRefused) {
    // A lone mark is an unclosed phrase; a phrase without a word in it has a sentence of its own.
    // The last query has both faults, and the empty phrase, which comes first, decides the
    // sentence.
    const std::pair<std::string, std::string> cases[] = {
        {"\"", "Close the quotation marks to search for an exact phrase."},
        {"love \u201Cone another", "Close the quotation marks to search for an exact phrase."},
        {"love \"!!\"", "Type words between the quotation marks."},
        {"\"\" love \"x", "Type words between the quotation marks."},
    };
    for (const auto& [query, sentence] : cases) {
        auto built = build_match_query(query);
        ASSERT_FALSE(built.ok()) << query;
        EXPECT_EQ(built.error(), sentence) << query;
    }
}

TEST(SearchReference, RecognisesChapterReferencesOnly) {
    struct Case {
        std::string query;
        // No key means that the text is not a reference and parsing must give nothing.
        std::optional<std::string> key;
        std::uint32_t chapter = 0;
        std::optional<std::string> verse;
    };
    // The key is the book name in lower case without spaces, and the last number is the chapter:
    // "1 Co 13" gives "1co" and 13. "grace" shows that the parser does not ask whether such a book
    // exists. 4294967295 is the largest chapter that fits 32 bits, and one more is refused, as are
    // a missing space, a colon without a verse, a minus sign, quotation marks and a name without
    // letters or digits.
    const Case cases[] = {
        {"John 3", "john", 3, std::nullopt},
        {"1 John 3:16", "1john", 3, "16"},
        {"Song of Songs 2", "songofsongs", 2, std::nullopt},
        {"jhn +3", "jhn", 3, std::nullopt},
        {"1 Co 13", "1co", 13, std::nullopt},
        {"grace 4294967295", "grace", 4294967295u, std::nullopt},
        {"John3", std::nullopt, 0, std::nullopt},
        {"John 3:", std::nullopt, 0, std::nullopt},
        {"John three", std::nullopt, 0, std::nullopt},
        {"John -3", std::nullopt, 0, std::nullopt},
        {"John 4294967296", std::nullopt, 0, std::nullopt},
        {"\"John\" 3", std::nullopt, 0, std::nullopt},
        {"!! 3", std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto reference = parse_search_reference(c.query);
        // Nothing more can be compared when no reference is expected.
        if (!c.key) {
            EXPECT_FALSE(reference.has_value()) << c.query;
            continue;
        }
        ASSERT_TRUE(reference.has_value()) << c.query;
        EXPECT_EQ(reference->book_key, *c.key) << c.query;
        EXPECT_EQ(reference->chapter, c.chapter) << c.query;
        EXPECT_EQ(reference->verse, c.verse) << c.query;
    }
}

TEST(ResourceSections, MatchPositionNamesTheSection) {
    // The sections count as joined by two characters, as in a text with a blank line between
    // parts. "a" fills offsets 0 to 9, the separator 10 and 11, and "b" begins at 12.
    std::vector<ResourceSection> sections{{"a", std::string(10, 'x')}, {"b", std::string(20, 'y')}};
    EXPECT_EQ(section_for_match("no marks", sections), 0u);
    // The mark \x1f shows where the match begins. At 11 it is still in the separator and belongs
    // to the section before it; at 12 it is in the second. An offset past the end, a text without
    // a mark and an empty list all give 0.
    EXPECT_EQ(section_for_match(std::string(11, 'x') + "\x1f", sections), 0u);
    EXPECT_EQ(section_for_match(std::string(12, 'x') + "\x1f", sections), 1u);
    EXPECT_EQ(section_for_match(std::string(40, 'x') + "\x1f", sections), 0u);
    EXPECT_EQ(section_for_match("\x1f", {}), 0u);
}

TEST_F(SearchLibrary, QueryChecksComeBeforeTheShortQueryRule) {
    SearchOptions bad_translation;
    bad_translation.translation_id = 0;
    SearchOptions bad_book;
    bad_book.book_code = "gen";
    // One-character queries are used on purpose: a rule for short queries that ran first would
    // return an empty result and hide these errors.
    const std::tuple<std::string, SearchOptions, std::string> cases[] = {
        {std::string(201, 'a'), {}, "Keep your search to 200 characters or fewer."},
        {"\"", {}, "Close the quotation marks to search for an exact phrase."},
        {"x", bad_translation, "Choose a valid Bible translation."},
        {"x", bad_book, "Choose a valid Bible book."},
    };
    for (const auto& [query, options, sentence] : cases) {
        auto result = verses(query, options);
        ASSERT_FALSE(result.ok()) << query;
        EXPECT_EQ(result.error(), sentence);
    }
    // The typed text is 204 characters long, but the blanks around it do not count, so it is
    // within the limit. An empty library is a successful search that reports no translations.
    auto exactly_200 = verses("  " + std::string(200, 'a') + "  ");
    ASSERT_TRUE(exactly_200.ok()) << exactly_200.error();
    EXPECT_FALSE(exactly_200->has_translations);
}

TEST_F(SearchLibrary, WordsPhrasesAndDiacritics) {
    add_small_bible();
    // A third translation with an accented word and no word that the other searches here look for.
    add_translation(3, "Traduction", "TR");
    add_book(3, "JHN", "Jean", 43);
    add_verse(3, "JHN", 1, "1", 1, "Au commencement était la Parole.");

    auto prefix = verses("lov");
    ASSERT_TRUE(prefix.ok()) << prefix.error();
    EXPECT_EQ(prefix->verses.size(), 4u);  // "loved" in John 3:16 and "love" in 1 John 3:1, twice each
    EXPECT_TRUE(prefix->has_translations);

    // Curly quotes make a phrase: John 3:17 also has "the world", but "to" follows it, so 3:16
    // alone matches.
    auto phrase = verses("\u201Cthe world, that\u201D");
    ASSERT_TRUE(phrase.ok()) << phrase.error();
    EXPECT_EQ(labels(*phrase), (std::vector<std::string>{"1 JHN 3:16", "2 JHN 3:16"}));

    // Typed without its accent, the word still finds "était".
    auto accents = verses("etait");
    ASSERT_TRUE(accents.ok()) << accents.error();
    EXPECT_EQ(labels(*accents), (std::vector<std::string>{"3 JHN 1:1"}));

    // A typed column filter or operator searches for the words themselves.
    auto operators = verses("text: NOT world");
    ASSERT_TRUE(operators.ok()) << operators.error();
    EXPECT_TRUE(operators->verses.empty());

    // Translation and book apply together. Verse 17 has "world" twice and verse 16 once, so 17
    // ranks first although it comes later in the chapter.
    SearchOptions in_web;
    in_web.translation_id = 2;
    in_web.book_code = "JHN";
    auto restricted = verses("world", in_web);
    ASSERT_TRUE(restricted.ok()) << restricted.error();
    EXPECT_EQ(labels(*restricted), (std::vector<std::string>{"2 JHN 3:17", "2 JHN 3:16"}));
}

// The word search picks its page from the ranks alone and orders only the matches that can be
// on it; its answer must be exactly the one statement that ranks, joins and orders every match.
// The library makes that hard: translations whose names sort against their ids (two share a
// name), books whose ordinals tie and sort against their codes, verses of a translation spread
// over the rowids, and texts repeated so that ranks tie across translations, books and chapters.
TEST_F(SearchLibrary, WordSearchPagesAreThoseOfTheSingleRankedStatement) {
    // By name the order is 2, 3, 4, 1. The two called Alpha are told apart by id alone.
    add_translation(1, "Zeta", "ZT");
    add_translation(2, "Alpha", "AL");
    add_translation(3, "Alpha", "AB");
    add_translation(4, "Mid", "MD");
    // EXO and AAA share ordinal 2, so their codes decide, and AAA comes before EXO although it is
    // added after it.
    const std::vector<std::pair<std::string, int>> books{{"GEN", 1}, {"EXO", 2}, {"AAA", 2}};
    for (int t = 1; t <= 4; ++t)
        for (const auto& [code, ordinal] : books) add_book(t, code, "Book " + code, ordinal);
    // Four of these ("the", "thy", "that", "then") begin with "th", so that prefix matches many
    // rows with different counts.
    const std::vector<std::string> words{"the", "thy", "light", "lamp", "word", "that", "feet", "then", "path", "love"};
    std::map<std::string, int> ordinals;
    // One transaction for all 400 verses, so they are committed once.
    exec("BEGIN");
    for (int i = 0; i < 400; ++i) {
        // Neighbouring rows fall into different translations: i = 0, 1, 2, 3 gives 1, 4, 3, 2. The
        // i / 13 shifts the pattern now and then so that it does not simply repeat.
        const int translation = 1 + (i * 7 + i / 13) % 4;
        const std::string& book = books[static_cast<std::size_t>(i % 3)].first;
        const int chapter = 1 + (i / 3) % 3;
        std::string text;
        // The text depends on i / 4 alone, so four rows in a row share it: i = 0 to 3 all get "the
        // lamp" in four translations. Their ranks are equal and the later keys of the order have
        // to decide.
        for (int w = 0; w < 2 + (i / 4) % 4; ++w) text += words[static_cast<std::size_t>((i / 4 + w * 3) % 10)] + " ";
        const std::string key = std::to_string(translation) + book + std::to_string(chapter);
        // A counter for each translation, book and chapter. operator[] starts it at 0, so the
        // first verse gets 1 and labels do not repeat within a chapter.
        const int ordinal = ++ordinals[key];
        add_verse(translation, book, chapter, std::to_string(ordinal), ordinal, text);
    }
    exec("COMMIT");

    // Translation 9 does not exist and must give empty pages. The offsets lie on both sides of the
    // page size of 30, and 399 reaches beyond nearly all matches.
    const std::size_t pages_with_hits =
        expect_pages_as_ranked({"th", "lamp", "light word", "\"thy word\"", "love the", "path feet lamp"},
                               {{}, {2, {}}, {3, "EXO"}, {{}, "AAA"}, {9, {}}}, {0, 1, 30, 31, 45, 90, 399});
    // Empty pages compare equal too easily, so a minimum of pages with verses is required.
    EXPECT_GT(pages_with_hits, 50u);  // the cases do reach full and partial pages
}

// The page's ranks come from one pass over the matches and from the token counts of only the
// rows that can reach the page, read one by one or, when many, in one pass over their span. They
// must be FTS5's own rank, bit for bit, and they must be every match ranked up to the page's last,
// with every tie there: the verses of three Bibles that share their texts tie in threes, and rows
// with the same counts and lengths tie among themselves.
TEST_F(SearchLibrary, BestRanksAreFts5sOwnRanksWithEveryTieAtTheCut) {
    for (int t = 1; t <= 3; ++t) {
        add_translation(t, "Bible " + std::to_string(t), "B" + std::to_string(t));
        add_book(t, "GEN", "Genesis", 1);
        add_book(t, "PSA", "Psalms", 19);
    }
    const std::vector<std::string> fillers{"and", "word", "feet", "path", "thy", "the", "light", "unto", "my", "is"};
    exec("BEGIN");
    for (int i = 0; i < 4500; ++i) {
        // i = 0, 1 and 2 all give text 0, one copy for each Bible, and so on up to text 1499.
        const int text = i / 3;  // each text in all three Bibles
        std::string verse;
        // One to four times "lamp", then 0 to 22 fillers, so both the count of the word and the
        // length of the verse vary. Each verse contains "lamp" at least once.
        for (int lamp = 0; lamp < 1 + text % 4; ++lamp) verse += "lamp ";
        for (int w = 0; w < (text * 7) % 23; ++w) verse += fillers[static_cast<std::size_t>((text + w * 3) % 10)] + " ";
        add_verse(1 + i % 3, text % 2 ? "PSA" : "GEN", 1 + text / 100, std::to_string(text % 100 + 1), text % 100 + 1, verse);
    }
    exec("COMMIT");
    // A hundred verses go, which leaves 4400 matches for "lamp", still more than four thousand.
    for (std::int64_t rowid = 1000; rowid < 1100; ++rowid)  // a gap in the rowids
        exec("DELETE FROM verses WHERE rowid=" + std::to_string(rowid));
    // "lamp" stands in both title and text here, and two notes in three carry "light" as a tag, so
    // ranks have to add up matches from more than one column.
    for (int i = 0; i < 700; ++i)
        add_note("lamp " + std::to_string(i % 5), std::string(static_cast<std::size_t>(i % 9 + 1) * 5, 'x') + " the lamp",
                 i % 3 ? "[\"light\"]" : "[]", std::nullopt, i);

    // The reference list: each match with the rank that FTS5 itself computes, best first, since
    // better ranks are smaller. The table name is pasted in because it cannot be bound.
    const auto full_order = [&](const std::string& table, const std::string& match) {
        std::vector<RankedMatch> all;
        auto statement = m_db->prepare("SELECT rowid, rank FROM " + table + " WHERE " + table + " MATCH ?1 ORDER BY rank");
        EXPECT_TRUE(statement.ok()) << statement.error();
        statement->bind(1, match);
        while (statement->step().value()) all.push_back({statement->column_double(1), statement->column_int64(0)});
        return all;
    };
    // Matches of equal rank may come in any order, so both lists are sorted by rowid first. "%a"
    // prints a double in hexadecimal without rounding, so equal strings mean equal values.
    const auto by_rowid = [](std::vector<RankedMatch> list) {
        std::sort(list.begin(), list.end(), [](const RankedMatch& a, const RankedMatch& b) { return a.rowid < b.rowid; });
        std::vector<std::string> out;
        char rank[40];
        for (const RankedMatch& m : list) {
            std::snprintf(rank, sizeof rank, "%a", m.rank);  // every bit of the value
            out.push_back(std::to_string(m.rowid) + " " + rank);
        }
        return out;
    };
    // In ascending order, as binary_search below requires.
    std::vector<std::int64_t> second_bible;
    for (const std::string& row : rows(*m_db, "SELECT rowid FROM verses WHERE translation_id=2 ORDER BY rowid"))
        second_bible.push_back(std::stoll(row));

    std::size_t compared = 0;
    for (const std::string table : {"verse_search", "note_search"}) {
        for (const std::string query : {"lamp", "la", "th", "lamp word", "\"thy word\"", "word lamp feet", "light", "zzz"}) {
            const std::string match = *build_match_query(query);
            const std::vector<RankedMatch> all = full_order(table, match);
            for (bool filtered : {false, true}) {
                // The allowed rowids are those of verses and mean nothing for notes.
                if (filtered && table != "verse_search") continue;
                std::vector<RankedMatch> allowed_matches;
                for (const RankedMatch& m : all)
                    if (!filtered || std::binary_search(second_bible.begin(), second_bible.end(), m.rowid))
                        allowed_matches.push_back(m);
                // From a single match through sizes just above one and two pages to 5000, which is
                // more than either table can match.
                for (std::size_t wanted : {1u, 31u, 61u, 400u, 5000u}) {
                    SCOPED_TRACE(table + " " + query + (filtered ? " in the second Bible" : "") + ", best " + std::to_string(wanted));
                    std::vector<RankedMatch> expected;
                    // With no more matches than wanted, all are expected. Otherwise the wanted-th
                    // rank is the cut and everything not worse than it stays. With wanted 1 and a
                    // best text present in all three Bibles, three matches or more are expected.
                    for (const RankedMatch& m : allowed_matches)
                        if (allowed_matches.size() <= wanted || !(allowed_matches[wanted - 1].rank < m.rank)) expected.push_back(m);
                    RowFilter filter;
                    if (filtered)
                        filter = [&](const std::vector<std::int64_t>& rowids) -> Result<std::vector<bool>> {
                            std::vector<bool> allowed;
                            for (std::int64_t rowid : rowids)
                                allowed.push_back(std::binary_search(second_bible.begin(), second_bible.end(), rowid));
                            return allowed;
                        };
                    auto found = best_ranked_matches(*m_db, table, match, wanted, filter);
                    ASSERT_TRUE(found.ok()) << found.error();
                    EXPECT_EQ(by_rowid(*found), by_rowid(expected));
                    // Counts cases in which there was something to compare; "zzz" alone adds
                    // fifteen that are empty.
                    compared += !expected.empty();
                }
            }
        }
    }
    EXPECT_GT(compared, 50u);

    // The whole search on the same Bibles, with filters tested match by match (few matches) and
    // by the list of the rows they allow (more than four thousand matches).
    expect_pages_as_ranked({"lamp", "lamp feet", "\"thy word\""}, {{}, {2, {}}, {{}, "PSA"}, {3, "GEN"}}, {0, 30, 1000});
}

// A short word in half the rows or more has bm25's least weight whatever its count, and the
// search proves that from the rows of the whole word, counted up to half. 41 rows: "be" is in 21
// (half, rounded up: the least weight), "to" in 20 (one short: a weight of its own), "an" in 20
// and its prefix in 5 more through "and" (the whole word falls short, the prefix does not). The
// ranks must be FTS5's, bit for bit, in verses and in notes.
TEST_F(SearchLibrary, ShortWordsInHalfTheRowsRankAsFts5RanksThem) {
    add_translation(1, "Bible", "B");
    add_book(1, "GEN", "Genesis", 1);
    exec("BEGIN");
    // The counts come from these ranges: "be" in rows 0 to 20, "to" in the even rows 0 to 38, "an"
    // in rows 10 to 29 and "and" in rows 30 to 34. The prefix "an" therefore reaches 25 rows and
    // the whole word 20.
    for (int i = 0; i < 41; ++i) {
        std::string text;
        for (int lamp = 0; lamp < 1 + i % 3; ++lamp) text += "lamp ";
        if (i < 21) text += "be ";
        if (i % 2 == 0 && i < 40) text += "to ";
        if (i >= 10 && i < 30) text += "an ";
        else if (i >= 30 && i < 35) text += "and ";
        // Zero to six fillers vary the length, which is part of the rank.
        for (int filler = 0; filler < i % 7; ++filler) text += "word ";
        add_verse(1, "GEN", 1, std::to_string(i + 1), i + 1, text);
        // Notes get the same texts as the verses, so the word counts by row are the same in both
        // tables.
        add_note("n " + std::to_string(i), text, "[]", std::nullopt, i);
    }
    exec("COMMIT");
    for (const std::string table : {"verse_search", "note_search"}) {
        for (const std::string query : {"be lamp", "to lamp", "an lamp", "lamp an be to", "be to", "and lamp"}) {
            SCOPED_TRACE(table + " " + query);
            const std::string match = *build_match_query(query);
            std::vector<std::string> expected, found;
            // There is no ORDER BY: FTS5 delivers the matches by rowid, and the found list is
            // sorted the same way below.
            auto statement = m_db->prepare("SELECT rowid, rank FROM " + table + " WHERE " + table + " MATCH ?1");
            ASSERT_TRUE(statement.ok()) << statement.error();
            statement->bind(1, match);
            char text[64];
            while (statement->step().value()) {
                std::snprintf(text, sizeof text, "%lld %a", static_cast<long long>(statement->column_int64(0)),
                              statement->column_double(1));
                expected.push_back(text);
            }
            // 41 is the number of rows, so no match can be cut off and each rank is compared.
            auto best = best_ranked_matches(*m_db, table, match, 41);
            ASSERT_TRUE(best.ok()) << best.error();
            std::sort(best->begin(), best->end(), [](const RankedMatch& a, const RankedMatch& b) { return a.rowid < b.rowid; });
            for (const RankedMatch& m : *best) {
                std::snprintf(text, sizeof text, "%lld %a", static_cast<long long>(m.rowid), m.rank);
                found.push_back(text);
            }
            // Makes sure that the equality below is not one of two empty lists.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(found, expected);
        }
    }
    expect_pages_as_ranked({"be lamp", "to lamp", "an lamp", "lamp an be to"}, {{}}, {0, 30});
}

// The built-in Bibles are real text: thousands of matches for a short prefix, words found late
// in long verses and early in short ones, the same verse in two translations. Every page of the
// search must be the single ranked statement's, whatever rows the ranking reads to find it.
TEST_F(SearchLibrary, PagesOnTheBuiltInBiblesAreThoseOfTheSingleRankedStatement) {
    // Installing goes through the program's own function, so the texts are those a user searches.
    auto installed = install_builtin_bibles(*m_db);
    ASSERT_TRUE(installed.ok()) << installed.error();
    // The id is looked up by abbreviation because the installation assigns it.
    const auto kjv = rows(*m_db, "SELECT id FROM translations WHERE abbreviation='KJV'");
    ASSERT_EQ(kjv.size(), 1u);
    // Eighteen queries with three filters and three offsets make 162 pages. The last argument
    // counts just the full ones, with 30 verses.
    const std::size_t full_pages = expect_pages_as_ranked(
        {"th", "the", "wh", "lo", "love", "faith hope", "love your enemies", "Melchizedek", "\"in the beginning\"",
         "God \"the Father\"", "in the beginning", "he that hath ears", "the priest Melchizedek", "and the wh",
         "of the lord", "th in ark", "and of the", "to the law"},
        {{}, {std::stoll(kjv[0]), {}}, {{}, "PSA"}}, {0, 30, 400}, 30);
    EXPECT_GT(full_pages, 30u);  // most cases reach whole pages
}

TEST_F(SearchLibrary, AStoredChapterOutOfRangeFailsTheSearchWithItsSentence) {
    add_small_bible();
    // add_verse also creates chapter -1. "firmament" occurs in no other verse of the small Bible,
    // so the failure comes from this row, which is neither skipped nor returned with a wrong
    // number.
    add_verse(1, "GEN", -1, "1", 1, "And the firmament showeth his handywork.");
    auto found = verses("firmament");
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "A stored chapter number is out of range.");
}

TEST_F(SearchLibrary, ChapterReferencesListTheChapterInEveryTranslation) {
    add_small_bible();
    auto john = verses("John 3");
    ASSERT_TRUE(john.ok()) << john.error();
    // Translations by name; "1 John" does not begin with "john", so only the Gospel.
    EXPECT_EQ(labels(*john), (std::vector<std::string>{"1 JHN 3:16", "1 JHN 3:17", "2 JHN 3:16", "2 JHN 3:17"}));

    // Verse 16 has no row of its own; it is found because it lies inside the label "15-17".
    auto range = verses("1 John 3:16");
    ASSERT_TRUE(range.ok()) << range.error();
    EXPECT_EQ(labels(*range), (std::vector<std::string>{"1 1JN 3:15-17", "2 1JN 3:15-17"}));

    // The book is given by its code in lower case with a space, and the verse by the whole label.
    auto exact_range = verses("1 jn 3:15-17");
    ASSERT_TRUE(exact_range.ok()) << exact_range.error();
    EXPECT_EQ(exact_range->verses.size(), 2u);

    auto by_code = verses("jhn 3:16");
    ASSERT_TRUE(by_code.ok());
    EXPECT_EQ(labels(*by_code), (std::vector<std::string>{"1 JHN 3:16", "2 JHN 3:16"}));

    // No fall-back to the text search.
    auto none = verses("John 3 16");
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->verses.empty());

    // The reference and the book filter both have to hold, so John within Genesis gives nothing.
    SearchOptions other_book;
    other_book.book_code = "GEN";
    auto mismatch = verses("John 3", other_book);
    ASSERT_TRUE(mismatch.ok());
    EXPECT_TRUE(mismatch->verses.empty());
}

TEST_F(SearchLibrary, ChapterReferenceHitsCarryTheirBookTranslationAndText) {
    add_small_bible();
    // Written out because add_translation fixes the language to English and the direction to left
    // to right.
    exec("INSERT INTO translations(id,name,abbreviation,language,attribution,direction) "
         "VALUES(3,'Aramaic Test','ART','arc','','rtl')");
    add_book(3, "JHN", "Johannes", 43);
    // Label 17 has ordinal 17 and label 16 has ordinal 18, so an order by label would turn the two
    // around.
    add_verse(3, "JHN", 3, "17", 17, "Seventeen first by ordinal.");
    add_verse(3, "JHN", 3, "16", 18, "Sixteen after it.");
    SearchOptions third;
    third.translation_id = 3;
    // "Joh" is enough, since a book matches when its name begins with the typed key.
    auto found = verses("Joh 3", third);
    ASSERT_TRUE(found.ok()) << found.error();
    std::vector<std::string> hits;
    for (const auto& hit : found->verses)
        hits.push_back(hit.book_code + " " + hit.book_name + " " + std::to_string(hit.chapter) + ":" + hit.verse + " " +
                       hit.abbreviation + " " + hit.language + " " + hit.direction + " " + hit.text);
    EXPECT_EQ(hits, (std::vector<std::string>{"JHN Johannes 3:17 ART arc rtl Seventeen first by ordinal.",
                                              "JHN Johannes 3:16 ART arc rtl Sixteen after it."}));

    auto all = verses("John 3:17");
    ASSERT_TRUE(all.ok()) << all.error();
    ASSERT_EQ(all->verses.size(), 2u);  // "Johannes" does not begin with "john"
    // The second hit is the World English Bible because translations are listed by name and King
    // James comes first.
    EXPECT_EQ(all->verses[1].abbreviation, "WEB");
    EXPECT_EQ(all->verses[1].book_name, "John");
    EXPECT_EQ(all->verses[1].text, "For God sent not his Son into the world to condemn the world.");
    EXPECT_TRUE(all->has_translations);

    // A translation without that book, and a filter that leaves no book: the library still holds
    // translations.
    exec("INSERT INTO translations(id,name,abbreviation,language,attribution,direction) VALUES(4,'Empty','EMP','en','','ltr')");
    // Translation 4 exists but has no books, and 99 does not exist at all. has_translations speaks
    // of the library and not of the filter, so it stays true for both.
    for (std::int64_t id : {4, 99}) {
        SearchOptions filtered;
        filtered.translation_id = id;
        auto none = verses("John 3", filtered);
        ASSERT_TRUE(none.ok()) << none.error();
        EXPECT_TRUE(none->verses.empty());
        EXPECT_TRUE(none->has_translations) << id;
    }
}

TEST_F(SearchLibrary, AChapterReferenceInALibraryWithoutBiblesSaysSo) {
    auto found = verses("John 3");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_TRUE(found->verses.empty());
    // This flag lets a caller tell an empty library from a reference that found nothing.
    EXPECT_FALSE(found->has_translations);
}

TEST_F(SearchLibrary, PagesWalkWithoutGapsOrRepeats) {
    add_translation(1, "King James Version", "KJV");
    add_book(1, "PSA", "Psalms", 19);
    // 61 verses are two full pages and one more. The texts are identical, so all ranks tie and the
    // later keys alone keep the pages apart.
    for (int i = 1; i <= 61; ++i) add_verse(1, "PSA", 119, std::to_string(i), i, "Thy word is a lamp unto my feet.");
    // One query goes through the word search and the other through the chapter reference; both
    // must page alike.
    for (const std::string& query : {std::string("lamp"), std::string("Psalm 119")}) {
        std::set<std::string> seen;
        std::vector<std::size_t> sizes;
        std::vector<bool> more;
        for (std::uint32_t offset : {0u, 30u, 60u}) {
            SearchOptions page;
            page.offset = offset;
            auto result = verses(query, page);
            ASSERT_TRUE(result.ok()) << result.error();
            sizes.push_back(result->verses.size());
            more.push_back(result->has_more);
            // insert() reports false for a label that was already there, which would be a verse
            // shown on two pages.
            for (const auto& label : labels(*result)) EXPECT_TRUE(seen.insert(label).second) << query << " " << label;
        }
        EXPECT_EQ(sizes, (std::vector<std::size_t>{30, 30, 1})) << query;
        EXPECT_EQ(more, (std::vector<bool>{true, true, false})) << query;
        // With no repeats, 61 different labels mean that none was left out.
        EXPECT_EQ(seen.size(), 61u);
    }
}

TEST_F(SearchLibrary, StudySearchFindsNotesAndDocuments) {
    // The first notebook gets id 1, which the note "Other" refers to.
    exec("INSERT INTO notebooks(name,name_key) VALUES('Sermons','sermons')");
    // One note has the word in its title, one in its text and one in its tags, and each must be
    // found.
    add_note("Grace notes", "Nothing about the subject here", "[]", std::nullopt, 10);
    add_note("Other", "A long reflection on grace and mercy", "[]", 1, 20);
    add_note("Tagged", "unrelated", "[\"grace\"]", std::nullopt, 5);
    add_resource("Grace booklet", "no match in text", std::nullopt);
    // Sections may be objects or arrays. The parts are 11 and 12 characters long with two between
    // them, so the third begins at offset 27 and "grace" at 41, which makes it section 2, counted
    // from 0.
    add_resource("Study", "First part.\n\nSecond part.\n\nThird part on grace.",
                 R"({"sections":[{"title":"One","text":"First part."},["Two","Second part."],{"title":"Three","text":"Third part on grace."}]})");
    // Valid JSON whose sections are not sections: the resource is still found and falls back to
    // section 0.
    add_resource("Broken sections", "grace once more", R"({"sections":[1,2]})");

    SearchOptions all;
    auto result = run_study_search(*m_db, "grace", all);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_FALSE(result->verse_part.has_translations);
    ASSERT_EQ(result->notes.size(), 3u);
    // Without this flag the loop would pass even if "Other" were missing from the results.
    bool saw_notebook = false;
    for (const auto& note : result->notes) {
        if (note.title == "Other") {
            EXPECT_EQ(note.notebook, std::optional<std::string>("Sermons"));
            saw_notebook = true;
        } else {
            EXPECT_FALSE(note.notebook.has_value());
        }
    }
    EXPECT_TRUE(saw_notebook);
    ASSERT_EQ(result->resources.size(), 3u);
    for (const auto& resource : result->resources) {
        if (resource.name == "Study") EXPECT_EQ(resource.section, 2u);
        else EXPECT_EQ(resource.section, 0u) << resource.name;
    }
    // The verse fields come first even when there are no verses, as in the plain verse reply.
    auto json_text = serialize(*result);
    EXPECT_EQ(json_text.rfind("{\"verses\":[],\"hasMore\":false,\"hasTranslations\":false,\"notes\":[", 0), 0u);

    // The same word matches notes and resources, so their empty lists come from the scope.
    SearchOptions bible;
    bible.scope = SearchScope::Bible;
    auto bible_only = run_study_search(*m_db, "grace", bible);
    ASSERT_TRUE(bible_only.ok());
    EXPECT_TRUE(bible_only->notes.empty());
    EXPECT_TRUE(bible_only->resources.empty());

    // The translation filter is checked although a search in notes has no use for it.
    SearchOptions notes_bad;
    notes_bad.scope = SearchScope::Notes;
    notes_bad.translation_id = 0;
    auto refused = run_study_search(*m_db, "grace", notes_bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Choose a valid Bible translation.");
}

TEST_F(SearchLibrary, StudyListsPageOnTheirOwn) {
    // The notes differ in number and time alone, so their ranks are equal and the change time
    // orders them from 30 down to 0.
    for (int i = 0; i < 31; ++i) add_note("Note " + std::to_string(i), "mercy", "[]", std::nullopt, i);
    SearchOptions notes;
    notes.scope = SearchScope::Notes;
    auto first = run_study_search(*m_db, "mercy", notes);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->notes.size(), 30u);
    EXPECT_TRUE(first->more_notes);
    EXPECT_EQ(first->notes.front().title, "Note 30");  // equal rank: latest first
    // One note is left for the second page, the oldest.
    notes.offset = 30;
    auto second = run_study_search(*m_db, "mercy", notes);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(second->notes.size(), 1u);
    EXPECT_EQ(second->notes.front().title, "Note 0");
    EXPECT_FALSE(second->more_notes);
}

// Notes and documents take their page from the order alone and make snippets only for it; the
// page, its snippets and its sections must be those of the one statement of each list. Ranks tie
// between repeated texts and notes share change times, so every key of the order counts.
TEST_F(SearchLibrary, NoteAndDocumentPagesAreThoseOfTheirSingleStatements) {
    exec("INSERT INTO notebooks(name,name_key) VALUES('Sermons','sermons')");
    const std::vector<std::string> texts{"thy word is a lamp", "the lamp of the body is the eye", "a lamp",
                                         "then the lamp went out and the light"};
    // i / 3 gives three notes in a row the same change time, so the id has to decide between those
    // of equal rank. Every fifth note is in a notebook, and the others must show none.
    for (int i = 0; i < 75; ++i)
        add_note("Note " + std::to_string(i), texts[static_cast<std::size_t>(i % 4)], "[]",
                 i % 5 == 0 ? std::optional<int>(1) : std::nullopt, i / 3);
    // Odd documents carry sections whose texts, joined by a blank line, are exactly the stored
    // text; even ones have no sections.
    for (int i = 0; i < 40; ++i)
        add_resource("Doc " + std::to_string(i), texts[static_cast<std::size_t>(i % 4)] + "\n\nthe lamp again",
                     i % 2 ? std::optional<std::string>(R"({"sections":[{"title":"a","text":")" +
                                                        texts[static_cast<std::size_t>(i % 4)] +
                                                        R"("},{"title":"b","text":"the lamp again"}]})")
                           : std::nullopt);
    // Runs one reference statement with the match, 31 rows and the offset. The column count is
    // read from the statement, so the same helper serves notes with four columns and documents
    // with three. A NULL is written out as a word, which is how a note without a notebook is shown
    // below as well.
    auto rows = [&](const std::string& sql, const std::string& match, std::uint32_t offset) {
        auto statement = m_db->prepare(sql);
        EXPECT_TRUE(statement.ok()) << statement.error();
        statement->bind(1, match).bind(2, 31).bind(3, static_cast<std::int64_t>(offset));
        std::vector<std::string> out;
        while (statement->step().value()) {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement->handle()); ++column)
                row += (statement->is_null(column) ? std::string("NULL") : statement->column_text(column)) + "|";
            out.push_back(row);
        }
        return out;
    };
    for (const std::string query : {"lamp", "th", "the lamp", "\"the lamp\""}) {
        const std::string match = *build_match_query(query);
        // 29, 30 and 31 lie around the page boundary. For "lamp", offset 60 leaves 15 of the 75
        // notes and is past the end of the 40 documents.
        for (std::uint32_t offset : {0u, 29u, 30u, 31u, 60u}) {
            SCOPED_TRACE(query + " offset " + std::to_string(offset));
            SearchOptions options;
            options.offset = offset;
            auto found = run_study_search(*m_db, query, options);
            ASSERT_TRUE(found.ok()) << found.error();
            auto notes = rows("SELECT n.id,n.title,snippet(note_search,1,'','',' \xE2\x80\xA6 ',24),b.name FROM note_search "
                              "JOIN notes n ON n.id=note_search.rowid LEFT JOIN notebooks b ON b.id=n.notebook_id WHERE "
                              "note_search MATCH ?1 ORDER BY rank,n.updated_at DESC,n.id LIMIT ?2 OFFSET ?3",
                              match, offset);
            // Both lists are cut by the same rule, but each has its own flag, since one may end
            // while the other goes on.
            EXPECT_EQ(found->more_notes, notes.size() == 31);
            if (notes.size() == 31) notes.pop_back();
            std::vector<std::string> got;
            for (const auto& hit : found->notes)
                got.push_back(std::to_string(hit.id) + "|" + hit.title + "|" + hit.text + "|" + hit.notebook.value_or("NULL") + "|");
            EXPECT_EQ(got, notes);

            auto documents = rows("SELECT r.id,r.name,snippet(resource_search,1,'','',' \xE2\x80\xA6 ',24) FROM resource_search "
                                  "JOIN study_resources r ON r.id=resource_search.rowid WHERE resource_search MATCH ?1 "
                                  "ORDER BY rank,r.id LIMIT ?2 OFFSET ?3",
                                  match, offset);
            EXPECT_EQ(found->more_resources, documents.size() == 31);
            if (documents.size() == 31) documents.pop_back();
            got.clear();
            for (const auto& hit : found->resources) {
                got.push_back(std::to_string(hit.id) + "|" + hit.name + "|" + hit.text + "|");
                // Odd documents have two sections and their first match lies in the first one.
                EXPECT_EQ(hit.section, 0u);
            }
            EXPECT_EQ(got, documents);
        }
    }
}

// A stored document that is no JSON text fails the search when its row is on the page or among
// those the offset skips, and only then: the rows after the page are never read.
TEST_F(SearchLibrary, AStoredDocumentThatIsNoJsonFailsOnlyTheSearchesThatReachIt) {
    // Two occurrences in two words rank above one among many, so these 35 come before "Broken".
    for (int i = 0; i < 35; ++i) add_resource("Doc " + std::to_string(i), "lamp lamp", std::nullopt);
    add_resource("Broken", "a lamp among many words", std::string("{not json"));  // 36th in the order
    add_resource("Last", "a lamp among many many many words", std::nullopt);
    // Offset 0 reads rows 1 to 31 and never meets the 36th. Offset 5 reads rows 6 to 36, the last
    // of them just to see whether more follow. Offset 36 has to pass over it.
    for (std::uint32_t offset : {0u, 5u, 36u}) {
        SCOPED_TRACE(offset);
        SearchOptions resources;
        resources.scope = SearchScope::Resources;
        resources.offset = offset;
        auto found = run_study_search(*m_db, "lamp", resources);
        if (offset == 0) {
            ASSERT_TRUE(found.ok()) << found.error();
            EXPECT_EQ(found->resources.size(), 30u);
        } else {
            ASSERT_FALSE(found.ok());
            // SQLite's own sentence for text that its JSON functions cannot read.
            EXPECT_EQ(found.error(), "malformed JSON");
        }
    }
}

TEST(SearchOptionsRecord, ReadsBothFormsAndRefusesUnknownKeys) {
    // Takes a test's text through the JSON parser and then into the record, so a refusal below
    // comes from the record and not from broken JSON.
    auto parse_args = [](const std::string& text) {
        auto value = json::parse(text, json::Repeats::LastWins);
        EXPECT_TRUE(value.ok());
        json::forget_positions(*value);
        return SearchOptions::deserialize(*value);
    };
    // The scope may also be written as an object with the name as its key and null as its value. A
    // null translationId is the same as none.
    auto object = parse_args(R"({"scope":{"bible":null},"offset":30,"translationId":null,"bookCode":"JHN"})");
    ASSERT_TRUE(object.ok()) << object.error();
    EXPECT_EQ(object->scope, SearchScope::Bible);
    EXPECT_EQ(object->offset, 30u);
    EXPECT_FALSE(object->translation_id.has_value());
    EXPECT_EQ(object->book_code, std::optional<std::string>("JHN"));

    // In the array form the place decides the field: scope first, then offset. The fields after
    // them may be left out.
    auto array = parse_args(R"(["notes",5])");
    ASSERT_TRUE(array.ok()) << array.error();
    EXPECT_EQ(array->scope, SearchScope::Notes);
    EXPECT_EQ(array->offset, 5u);

    // The array has five elements where the record has four fields. A null is refused for scope,
    // although translationId and bookCode accept one.
    for (const char* bad : {R"({"page":1})", R"({"scope":null})", R"({"offset":1.5})", R"({"scope":"everything"})",
                            R"({"translationId":1.0})", R"(["all",0,null,null,1])", R"({"offset":-1})"}) {
        auto refused = parse_args(bad);
        EXPECT_FALSE(refused.ok()) << bad;
    }
    auto unknown = parse_args(R"({"page":1})");
    EXPECT_NE(unknown.error().find("unknown field `page`"), std::string::npos) << unknown.error();
}
