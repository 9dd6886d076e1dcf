// Verse and study search on a real library file: the match expression, chapter references,
// paging, scopes, and the sentences for bad queries.
#include "storage/database.hpp"
#include "library/search.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using namespace eluvora;
using namespace eluvora::library;

namespace {

class SearchLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_folder.file("library.sqlite");
        auto db = open_library_for_command(m_path);
        ASSERT_TRUE(db.ok()) << db.error();
        m_db.emplace(std::move(db).value());
        exec("PRAGMA synchronous=OFF");  // fixtures only: no fsync per inserted row
    }
    void TearDown() override { m_db.reset(); }

    void exec(const std::string& sql) {
        auto done = m_db->exec(sql);
        ASSERT_TRUE(done.ok()) << done.error() << "\n" << sql;
    }

    void add_translation(int id, const std::string& name, const std::string& abbreviation) {
        exec("INSERT INTO translations(id,name,abbreviation,language,attribution,direction) VALUES(" +
             std::to_string(id) + ",'" + name + "','" + abbreviation + "','en','','ltr')");
    }
    void add_book(int translation, const std::string& code, const std::string& name, int ordinal) {
        exec("INSERT INTO books(translation_id,code,name,ordinal) VALUES(" + std::to_string(translation) + ",'" + code +
             "','" + name + "'," + std::to_string(ordinal) + ")");
    }
    void add_verse(int translation, const std::string& book, int chapter, const std::string& label, int ordinal,
                   const std::string& text) {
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
        for (int t : {1, 2}) {
            add_book(t, "GEN", "Genesis", 1);
            add_book(t, "JHN", "John", 43);
            add_book(t, "1JN", "1 John", 62);
            add_verse(t, "GEN", 1, "1", 1, "In the beginning God created the heaven and the earth.");
            add_verse(t, "JHN", 3, "16", 16, "For God so loved the world, that he gave his only begotten Son.");
            add_verse(t, "JHN", 3, "17", 17, "For God sent not his Son into the world to condemn the world.");
            add_verse(t, "1JN", 3, "1", 1, "Behold, what manner of love the Father hath bestowed upon us.");
            add_verse(t, "1JN", 3, "15-17", 15, "Whosoever hateth his brother is a murderer.");
        }
    }

    Result<VerseSearchResult> verses(const std::string& query, SearchOptions options = {}) {
        return search_verses(*m_db, query, options);
    }

    test_support::TempFolder m_folder;
    std::string m_path;
    std::optional<sqlite::Database> m_db;
};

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
        std::optional<std::string> key;
        std::uint32_t chapter = 0;
        std::optional<std::string> verse;
    };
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
    std::vector<ResourceSection> sections{{"a", std::string(10, 'x')}, {"b", std::string(20, 'y')}};
    EXPECT_EQ(section_for_match("no marks", sections), 0u);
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
    auto exactly_200 = verses("  " + std::string(200, 'a') + "  ");
    ASSERT_TRUE(exactly_200.ok()) << exactly_200.error();
    EXPECT_FALSE(exactly_200->has_translations);
}

TEST_F(SearchLibrary, WordsPhrasesAndDiacritics) {
    add_small_bible();
    add_translation(3, "Traduction", "TR");
    add_book(3, "JHN", "Jean", 43);
    add_verse(3, "JHN", 1, "1", 1, "Au commencement était la Parole.");

    auto prefix = verses("lov");
    ASSERT_TRUE(prefix.ok()) << prefix.error();
    EXPECT_EQ(prefix->verses.size(), 4u);  // "loved" in John 3:16 and "love" in 1 John 3:1, twice each
    EXPECT_TRUE(prefix->has_translations);

    auto phrase = verses("\u201Cthe world, that\u201D");
    ASSERT_TRUE(phrase.ok()) << phrase.error();
    EXPECT_EQ(labels(*phrase), (std::vector<std::string>{"1 JHN 3:16", "2 JHN 3:16"}));

    auto accents = verses("etait");
    ASSERT_TRUE(accents.ok()) << accents.error();
    EXPECT_EQ(labels(*accents), (std::vector<std::string>{"3 JHN 1:1"}));

    // A typed column filter or operator searches for the words themselves.
    auto operators = verses("text: NOT world");
    ASSERT_TRUE(operators.ok()) << operators.error();
    EXPECT_TRUE(operators->verses.empty());

    SearchOptions in_web;
    in_web.translation_id = 2;
    in_web.book_code = "JHN";
    auto restricted = verses("world", in_web);
    ASSERT_TRUE(restricted.ok()) << restricted.error();
    EXPECT_EQ(labels(*restricted), (std::vector<std::string>{"2 JHN 3:17", "2 JHN 3:16"}));
}

TEST_F(SearchLibrary, AStoredChapterOutOfRangeFailsTheSearchWithItsSentence) {
    add_small_bible();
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

    auto range = verses("1 John 3:16");
    ASSERT_TRUE(range.ok()) << range.error();
    EXPECT_EQ(labels(*range), (std::vector<std::string>{"1 1JN 3:15-17", "2 1JN 3:15-17"}));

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

    SearchOptions other_book;
    other_book.book_code = "GEN";
    auto mismatch = verses("John 3", other_book);
    ASSERT_TRUE(mismatch.ok());
    EXPECT_TRUE(mismatch->verses.empty());
}

TEST_F(SearchLibrary, PagesWalkWithoutGapsOrRepeats) {
    add_translation(1, "King James Version", "KJV");
    add_book(1, "PSA", "Psalms", 19);
    for (int i = 1; i <= 61; ++i) add_verse(1, "PSA", 119, std::to_string(i), i, "Thy word is a lamp unto my feet.");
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
            for (const auto& label : labels(*result)) EXPECT_TRUE(seen.insert(label).second) << query << " " << label;
        }
        EXPECT_EQ(sizes, (std::vector<std::size_t>{30, 30, 1})) << query;
        EXPECT_EQ(more, (std::vector<bool>{true, true, false})) << query;
        EXPECT_EQ(seen.size(), 61u);
    }
}

TEST_F(SearchLibrary, StudySearchFindsNotesAndDocuments) {
    exec("INSERT INTO notebooks(name,name_key) VALUES('Sermons','sermons')");
    add_note("Grace notes", "Nothing about the subject here", "[]", std::nullopt, 10);
    add_note("Other", "A long reflection on grace and mercy", "[]", 1, 20);
    add_note("Tagged", "unrelated", "[\"grace\"]", std::nullopt, 5);
    add_resource("Grace booklet", "no match in text", std::nullopt);
    add_resource("Study", "First part.\n\nSecond part.\n\nThird part on grace.",
                 R"({"sections":[{"title":"One","text":"First part."},["Two","Second part."],{"title":"Three","text":"Third part on grace."}]})");
    add_resource("Broken sections", "grace once more", R"({"sections":[1,2]})");

    SearchOptions all;
    auto result = run_study_search(*m_db, "grace", all);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_FALSE(result->verse_part.has_translations);
    ASSERT_EQ(result->notes.size(), 3u);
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
    auto json_text = serialize(*result);
    EXPECT_EQ(json_text.rfind("{\"verses\":[],\"hasMore\":false,\"hasTranslations\":false,\"notes\":[", 0), 0u);

    SearchOptions bible;
    bible.scope = SearchScope::Bible;
    auto bible_only = run_study_search(*m_db, "grace", bible);
    ASSERT_TRUE(bible_only.ok());
    EXPECT_TRUE(bible_only->notes.empty());
    EXPECT_TRUE(bible_only->resources.empty());

    SearchOptions notes_bad;
    notes_bad.scope = SearchScope::Notes;
    notes_bad.translation_id = 0;
    auto refused = run_study_search(*m_db, "grace", notes_bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Choose a valid Bible translation.");
}

TEST_F(SearchLibrary, StudyListsPageOnTheirOwn) {
    for (int i = 0; i < 31; ++i) add_note("Note " + std::to_string(i), "mercy", "[]", std::nullopt, i);
    SearchOptions notes;
    notes.scope = SearchScope::Notes;
    auto first = run_study_search(*m_db, "mercy", notes);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->notes.size(), 30u);
    EXPECT_TRUE(first->more_notes);
    EXPECT_EQ(first->notes.front().title, "Note 30");  // equal rank: latest first
    notes.offset = 30;
    auto second = run_study_search(*m_db, "mercy", notes);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(second->notes.size(), 1u);
    EXPECT_EQ(second->notes.front().title, "Note 0");
    EXPECT_FALSE(second->more_notes);
}

TEST(SearchOptionsRecord, ReadsBothFormsAndRefusesUnknownKeys) {
    auto parse_args = [](const std::string& text) {
        auto value = json::parse(text, json::Repeats::LastWins);
        EXPECT_TRUE(value.ok());
        json::forget_positions(*value);
        return SearchOptions::deserialize(*value);
    };
    auto object = parse_args(R"({"scope":{"bible":null},"offset":30,"translationId":null,"bookCode":"JHN"})");
    ASSERT_TRUE(object.ok()) << object.error();
    EXPECT_EQ(object->scope, SearchScope::Bible);
    EXPECT_EQ(object->offset, 30u);
    EXPECT_FALSE(object->translation_id.has_value());
    EXPECT_EQ(object->book_code, std::optional<std::string>("JHN"));

    auto array = parse_args(R"(["notes",5])");
    ASSERT_TRUE(array.ok()) << array.error();
    EXPECT_EQ(array->scope, SearchScope::Notes);
    EXPECT_EQ(array->offset, 5u);

    for (const char* bad : {R"({"page":1})", R"({"scope":null})", R"({"offset":1.5})", R"({"scope":"everything"})",
                            R"({"translationId":1.0})", R"(["all",0,null,null,1])", R"({"offset":-1})"}) {
        auto refused = parse_args(bad);
        EXPECT_FALSE(refused.ok()) << bad;
    }
    auto unknown = parse_args(R"({"page":1})");
    EXPECT_NE(unknown.error().find("unknown field `page`"), std::string::npos) << unknown.error();
}
