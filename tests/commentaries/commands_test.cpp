// The commentary commands through their routes, as the page calls them: importing a file,
// listing sources, the quotations that apply to a verse (ranges included), and removal.
#include "commentary_test_support.hpp"
#include "support/route_call.hpp"
#include "support/sha256.hpp"

#include <gtest/gtest.h>

namespace eluvora::commentaries {
namespace {

using eluvora::testing::answer_text;
using eluvora::testing::RouteCaller;

// Drives the commentary commands with JSON arguments and compares their answers as text, where a
// refusal starts with "error: ". An import turns references such as "Romans 8:5" into a book code,
// chapter and verse, and stores the quotations under a source known by the digest of its file.
// Verse queries then read those rows back together with the list of sources. Some tests also open
// the library file directly, to see what the commands left in its tables.
std::string quoted(const std::string& text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and library,
// and the first imported source has id 1.
class CommentaryCommands : public ::testing::Test {
protected:
    void SetUp() override { caller.app().library_path = folder.file("data/library.sqlite"); }

    std::string call(const std::string& name, const std::string& args = "{}") {
        return answer_text(caller.call(name, args));
    }
    // Name and contents are escaped as JSON strings, because the contents are themselves JSON full
    // of quotes and line breaks. The route decodes them before the file is parsed and hashed.
    std::string import(const std::string& name, const std::string& contents) {
        return call("import_passage_commentaries", R"({"name":)" + quoted(name) + R"(,"contents":)" + quoted(contents) + "}");
    }
    std::string passage(const std::string& book, int chapter, int verse) {
        return call("get_passage_commentaries", R"({"bookCode":")" + book + R"(","chapter":)" + std::to_string(chapter) +
                                                    R"(,"verse":)" + std::to_string(verse) + "}");
    }

    test_support::TempFolder folder;
    RouteCaller caller;
};

// Verse 3 holds a quotation without range and one reaching verse 7; verse 5 holds two
// without ranges.
const std::string RANGED_FILE = R"({
  "Romans 8:5": [{"author": "C", "quote": "five", "source": "s5"}, {"author": "D", "quote": "five b", "source": ""}],
  "romans 8:3": [{"author": "A", "quote": "three", "source": "s3"},
                 {"author": "B", "quote": "three to seven", "source": "s3", "endVerse": 7}]
})";

TEST_F(CommentaryCommands, VerseQueriesFollowRanges) {
    ASSERT_EQ(import("ranged.json", RANGED_FILE), "null");
    const std::string sources = call("get_commentary_sources");
    const std::string sha = sha256_hex(RANGED_FILE);
    EXPECT_EQ(sources, R"([{"id":1,"name":"ranged.json","sha256":")" + sha + R"(","coversBook":true}])");
    const std::string list = R"({"sources":[{"id":1,"name":"ranged.json","sha256":")" + sha + R"(","coversBook":true}],"entries":[)";
    const std::string three_a = R"({"sourceId":1,"startVerse":3,"entryIndex":0,"author":"A","quote":"three","source":"s3"})";
    const std::string three_b =
        R"({"sourceId":1,"startVerse":3,"entryIndex":1,"author":"B","quote":"three to seven","source":"s3","endVerse":7})";
    const std::string five_c = R"({"sourceId":1,"startVerse":5,"entryIndex":0,"author":"C","quote":"five","source":"s5"})";
    const std::string five_d = R"({"sourceId":1,"startVerse":5,"entryIndex":1,"author":"D","quote":"five b","source":""})";
    // Entries come by start verse and then by their index in the file, although the file names
    // verse 5 first. The endVerse member appears only where there is a range.
    EXPECT_EQ(passage("ROM", 8, 3), list + three_a + "," + three_b + "]}");
    // The range 3 to 7 includes verse 5, so its quotation comes first, with its own start verse.
    // The one without a range stays with verse 3.
    EXPECT_EQ(passage("ROM", 8, 5), list + three_b + "," + five_c + "," + five_d + "]}");
    EXPECT_EQ(passage("ROM", 8, 6), list + three_b + "]}");
    // Verse 8 is one past the end of the range, which itself includes verse 7. The sources are
    // still listed when no quotation applies.
    EXPECT_EQ(passage("ROM", 8, 8), list + "]}");
    EXPECT_EQ(passage("ROM", 9, 3), list + "]}");
}

TEST_F(CommentaryCommands, BookCoverageAndArguments) {
    ASSERT_EQ(import("ranged.json", RANGED_FILE), "null");
    // A second source whose only quotation in John is blank (tab, line feed, carriage return,
    // space), and whose quotation in Acts is a no-break space, which counts as text.
    ASSERT_EQ(import("blank.json", R"({"John 1:1":[{"author":"E","quote":" \t\n\r ","source":""}],)"
                                   R"("Acts 1:1":[{"author":"E","quote":"\u00a0","source":""}]})"),
              "null");
    // Gives one letter for each source in the order listed, so "TF" means that only the first
    // covers the book.
    auto covers = [&](const std::string& args) {
        auto value = json::parse(call("get_commentary_sources", args));
        EXPECT_TRUE(value.ok());
        std::string flags;
        for (const auto& source : value->items) flags += source.find("coversBook")->boolean ? 'T' : 'F';
        return flags;
    };
    EXPECT_EQ(covers("{}"), "TT");
    EXPECT_EQ(covers(R"({"bookCode":null})"), "TT");
    EXPECT_EQ(covers(R"({"bookCode":""})"), "FF");
    EXPECT_EQ(covers(R"({"bookCode":"ROM"})"), "TF");
    // The second source does have a passage in John, but a blank quotation does not make it cover
    // the book.
    EXPECT_EQ(covers(R"({"bookCode":"JHN"})"), "FF");
    EXPECT_EQ(covers(R"({"bookCode":"ACT"})"), "FT");

    // Codes must be exact here: lower case is refused, although an imported file may write
    // "romans". Zero is refused for chapter and verse, as are chapter 201 and verse 1000.
    for (auto [book, chapter, verse] : {std::tuple{"rom", 8, 3}, {"RO", 8, 3}, {"ROMA", 8, 3}, {"ROM", 0, 3},
                                        {"ROM", 201, 3}, {"ROM", 8, 0}, {"ROM", 8, 1000}})
        EXPECT_EQ(passage(book, chapter, verse), "error: Invalid commentary passage.") << book << chapter << verse;
}

TEST_F(CommentaryCommands, ImportRefusalsLeaveTheLibraryAsItWas) {
    // The detail after the colon differs from case to case, so only the beginning of the answer is
    // compared.
    const std::string shape = "error: Expected verse references with author, quote and source: ";
    struct Case {
        std::string contents;
        std::string expected_prefix;
    };
    // The rows go from broken JSON through wrong shapes and references to bad quotations. A
    // reference is split at its last space, and its numbers take no leading zero. "John 3:16" and
    // "JOHN 3:16" are different JSON keys but the same passage, hence repeated. An endVerse must
    // be a whole number beyond the start: 3.0 and -1 fail as shape, while 16 on verse 16 fails
    // later as a quotation.
    const std::vector<Case> cases{
        {"", "error: Invalid commentary JSON: "},
        {"{}", "error: Expected 1\u2013100,000 commentary passages."},
        {"[]", shape},
        {R"({"John 3:16":[{"author":"A","quote":"q","source":"s","note":"n"}]})", shape},
        {R"({"John 3:16":[{"author":"A","quote":"q","source":"s","endVerse":3.0}]})", shape},
        {R"({"John 3:16":[{"author":"A","quote":"q","source":"s","endVerse":-1}]})", shape},
        {R"({"John 3:16":{"author":"A","quote":"q","source":"s"}})", shape},
        {R"({"John3:16":[{"author":"A","quote":"q","source":"s"}]})", "error: Expected commentary references such as John 3:16."},
        {R"({"John 3:16 ":[{"author":"A","quote":"q","source":"s"}]})", "error: Expected commentary references such as John 3:16."},
        // Split at the last space, "16" holds no ":".
        {R"({"John 3: 16":[{"author":"A","quote":"q","source":"s"}]})", "error: Expected commentary references such as John 3:16."},
        {R"({"Johnny 3:16":[{"author":"A","quote":"q","source":"s"}]})", "error: Unknown Bible book 'Johnny'."},
        {R"({"John 3:16-18":[{"author":"A","quote":"q","source":"s"}]})", "error: Invalid commentary reference: John 3:16-18"},
        {R"({"John 03:16":[{"author":"A","quote":"q","source":"s"}]})", "error: Invalid commentary reference: John 03:16"},
        {R"({"John 3:016":[{"author":"A","quote":"q","source":"s"}]})", "error: Invalid commentary reference: John 3:016"},
        {R"({"John 201:1":[{"author":"A","quote":"q","source":"s"}]})", "error: Invalid commentary reference: John 201:1"},
        {R"({"John 3:1000":[{"author":"A","quote":"q","source":"s"}]})", "error: Invalid commentary reference: John 3:1000"},
        // The reference that sorts first decides.
        {R"({"John 3:0":[],"Acts 0:1":[]})", "error: Invalid commentary reference: Acts 0:1"},
        {R"({"John 3:16":[{"author":"A","quote":"q","source":"s"}],"JOHN 3:16":[{"author":"A","quote":"q","source":"s"}]})",
         "error: Invalid, unordered or repeated commentary reference."},
        {R"({"John 3:16":[{"author":"  ","quote":"q","source":"s"}]})", "error: Invalid commentary quotations."},
        {R"({"John 3:16":[{"author":"A","quote":"q","source":"s","endVerse":16}]})", "error: Invalid commentary quotations."},
    };
    for (const Case& c : cases) {
        const std::string answer = import("bad.json", c.contents);
        EXPECT_EQ(answer.substr(0, c.expected_prefix.size()), c.expected_prefix) << c.contents << " → " << answer;
    }
    // The contents are valid this time, so the blank name alone causes the refusal.
    EXPECT_EQ(call("import_passage_commentaries", R"({"name":" ","contents":"{\"John 3:16\":[{\"author\":\"A\",\"quote\":\"q\",\"source\":\"s\"}]}"})"),
              "error: Invalid commentary source metadata.");
    // One look after the whole series is enough: a source left behind by any refused import would
    // still be listed.
    EXPECT_EQ(call("get_commentary_sources"), "[]");
}

TEST_F(CommentaryCommands, ImportOrdersPassagesAndRecognisesTheSameFile) {
    // Two byte order marks, references out of order, "1 Corinthians" before "Acts" by code,
    // a member named twice (the later wins) and "endVerse": null as no range.
    const std::string file = "\xEF\xBB\xBF\xEF\xBB\xBF" R"({"Acts 1:1":[{"author":"L","quote":"acts","source":"s"}],
      "1 Corinthians 13:4":[{"author":"P","quote":"first","source":"s"}],
      "Song of Solomon 2:1":[{"author":"S","quote":"rose","source":"s","endVerse":null}],
      "1 Corinthians 13:4":[{"author":"P","quote":"love","source":"s"}]})";
    ASSERT_EQ(import("file.json", file), "null");
    // The same bytes under another name answer "null" like a first import, but add no source and
    // leave the first name in place.
    ASSERT_EQ(import("the same file again.json", file), "null");
    auto sources = json::parse(call("get_commentary_sources"));
    ASSERT_TRUE(sources.ok());
    ASSERT_EQ(sources->items.size(), 1u);
    EXPECT_EQ(sources->items[0].find("name")->text, "file.json");
    EXPECT_EQ(sources->items[0].find("sha256")->text, sha256_hex(file));

    auto db = library::open_library_database(caller.app().library_path);
    ASSERT_TRUE(db.ok());
    // Ordering by rowid shows the order in which the passages were inserted, not one made by the
    // query.
    auto rows = db->prepare("SELECT book_code||' '||chapter||':'||verse||' '||data FROM passage_commentaries ORDER BY rowid");
    ASSERT_TRUE(rows.ok());
    std::vector<std::string> stored;
    while (*rows->step()) stored.push_back(rows->column_text(0));
    // The digit 1 sorts before the letter A, so 1CO comes before ACT. The repeated member kept its
    // later quotation, "love", and the null endVerse is not written.
    EXPECT_EQ(stored, (std::vector<std::string>{
                          R"(1CO 13:4 [{"author":"P","quote":"love","source":"s"}])",
                          R"(ACT 1:1 [{"author":"L","quote":"acts","source":"s"}])",
                          R"(SNG 2:1 [{"author":"S","quote":"rose","source":"s"}])",
                      }));

    // The same quotations with other white space are another file, hence another source.
    ASSERT_EQ(import("file.json", file + "\n"), "null");
    EXPECT_EQ(json::parse(call("get_commentary_sources"))->items.size(), 2u);
}

TEST_F(CommentaryCommands, RemovalTakesTheSourceAndItsPassages) {
    ASSERT_EQ(import("ranged.json", RANGED_FILE), "null");
    EXPECT_EQ(call("remove_passage_commentaries", R"({"id":1})"), "null");
    // Removing a source that is already gone, or an id that never existed, succeeds quietly.
    EXPECT_EQ(call("remove_passage_commentaries", R"({"id":1})"), "null");
    EXPECT_EQ(call("remove_passage_commentaries", R"({"id":99})"), "null");
    EXPECT_EQ(call("get_commentary_sources"), "[]");
    EXPECT_EQ(passage("ROM", 8, 3), R"({"sources":[],"entries":[]})");
    auto db = library::open_library_database(caller.app().library_path);
    // The empty answer above could also come from passages whose source row is missing, so the
    // table itself is counted to show that none were left behind.
    auto rows = db->prepare("SELECT count(*) FROM passage_commentaries");
    ASSERT_TRUE(rows.ok() && *rows->step());
    EXPECT_EQ(rows->column_int64(0), 0);
}

}  // namespace
}  // namespace eluvora::commentaries
