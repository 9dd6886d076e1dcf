// Chapter reading, reading positions and history, through the routed commands: the exact
// JSON answers, the stamps under a stepping or rewound clock, the failures and what they
// leave behind, and concurrent writers on separate connections.
#include "library_test_support.hpp"

#include "support/clock.hpp"

#include <atomic>
#include <thread>

using namespace eluvora;
using namespace eluvora::library;
using namespace eluvora::library::testing;

namespace {

// Stands for an unknown translation, book or chapter alike, and is compared whole, with the
// "error: " that marks a failed reply.
const std::string MISSING_CHAPTER = "error: This chapter is not in your library.";

// Each test gets m_path, m_now and call() from the base fixture. Changing m_now moves the clock
// whose milliseconds appear in the stored stamps.
class Reading : public TestBibleLibrary {
protected:
    // Both arguments are pasted into the JSON as they stand, so extra must begin with its own
    // comma: save("[1,\"GEN\",1]", ",\"recordHistory\":false") sends
    // {"position":[1,"GEN",1],"recordHistory":false}.
    std::string save(const std::string& position, const std::string& extra = "") {
        return call("save_reading_position", "{\"position\":" + position + extra + "}");
    }
    // Reads over a second, raw connection, so a test sees what was committed and not what the
    // command reports. Sorting by the first three columns (translation, book, chapter) makes the
    // result independent of the order of writing. The name is pasted in because SQL cannot bind a
    // table name.
    std::vector<std::string> table(const std::string& name) {
        auto db = open_raw(m_path);
        return rows(db, "SELECT * FROM " + name + " ORDER BY 1, 2, 3");
    }
};

}  // namespace

TEST_F(Reading, GetChapterAnswersTheStoredTextOrTheMissingSentence) {
    // The position is accepted as an object here and as an array in the next call; both forms name
    // the same three fields in the same order.
    EXPECT_EQ(call("get_chapter", R"({"position":{"translationId":1,"bookCode":"GEN","chapter":1}})"), GEN_1);
    EXPECT_EQ(call("get_chapter", R"({"position":[1,"GEN",0]})"), R"({"number":0,"content":[]})");

    // The last entry pairs a negative translation with 4294967295, the largest 32-bit chapter.
    // Both still read as valid numbers, so the reply is the missing sentence and not an argument
    // error.
    const std::vector<std::string> missing = {
        R"({"translationId":9,"bookCode":"GEN","chapter":1})",  // no such translation
        R"({"translationId":1,"bookCode":"gen","chapter":1})",  // book codes compare exactly
        R"({"translationId":1,"bookCode":"GEN","chapter":3})",  // past the last chapter
        R"({"translationId":1,"bookCode":"EXO","chapter":0})",  // a book without introduction
        R"({"translationId":-1,"bookCode":"","chapter":4294967295})",
    };
    for (const auto& position : missing) {
        EXPECT_EQ(call("get_chapter", "{\"position\":" + position + "}"), MISSING_CHAPTER) << position;
    }
}

TEST_F(Reading, GetChapterRewritesOtherFormsCanonicallyAndReportsBrokenText) {
    {
        // The block ends the raw connection before the command opens the file again.
        auto db = open_raw(m_path);
        // Genesis 2 gets valid JSON with swapped keys, loose spacing and a key the content does
        // not know. Exodus 1 gets a line break and then an array closed by a brace, so the fault
        // lies on the second line of the stored text.
        exec_ok(db, R"sql(
            UPDATE chapters SET content = '{ "content" : [ {"extra": [1, 2], "text": "x", "type": "text"},
                {"type":"element","tag":"v","children":[],"attributes":{"style":"v","number":"2"}} ],
              "number" : 2 }'
            WHERE translation_id = 1 AND book_code = 'GEN' AND number = 2;
            UPDATE chapters SET content = '{"number":1,
            "content":[}' WHERE translation_id = 1 AND book_code = 'EXO';
        )sql");
    }
    // The unknown "extra" is gone, type comes first in each node, attributes stand before
    // children, and "number" sorts before "style".
    EXPECT_EQ(call("get_chapter", R"({"position":[1,"GEN",2]})"),
              R"({"number":2,"content":[{"type":"text","text":"x"},)"
              R"({"type":"element","tag":"v","attributes":{"number":"2","style":"v"},"children":[]}]})");
    std::string broken = call("get_chapter", R"({"position":[1,"EXO",1]})");
    EXPECT_EQ(broken.rfind("error: ", 0), 0u);
    EXPECT_NE(broken.find(" at line 2 column "), std::string::npos) << broken;
}

TEST_F(Reading, ArgumentsAreReadBeforeTheLibraryIsTouched) {
    TempFolder other;
    std::string path = other.file("never/library.sqlite");
    // Covers a missing key, a null, an array one element short, a fraction where an integer
    // belongs, a string for a flag, and a valid flag without its position.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"get_chapter", "{}"},
        {"get_chapter", R"({"position":null})"},
        {"get_chapter", R"({"position":[1,"GEN"]})"},
        {"get_chapter", R"({"position":{"translationId":1.0,"bookCode":"GEN","chapter":1}})"},
        {"save_reading_position", R"({"position":[1,"GEN",1],"recordHistory":"yes"})"},
        {"save_reading_position", R"({"recordHistory":false})"},
    };
    // The compared prefix stops at the opening backtick, so it holds whichever argument is named.
    for (const auto& [name, args] : cases) {
        std::string reply = answer(invoke(path, name, args));
        EXPECT_EQ(reply.rfind("error: invalid args `", 0), 0u) << args << ": " << reply;
    }
    EXPECT_EQ(answer(invoke(path, "get_chapter", "{}")),
              "error: invalid args `position` for command `get_chapter`: command get_chapter missing required key position");
    // recordHistory is read before position.
    std::string both_bad = answer(invoke(path, "save_reading_position", R"({"recordHistory":1})"));
    // Here recordHistory has the wrong type and position is absent, so the name in the reply shows
    // which of the two is read first.
    EXPECT_EQ(both_bad.rfind("error: invalid args `recordHistory`", 0), 0u) << both_bad;
    // A call with good arguments creates the folders of its path, as the next test shows. That
    // this one is absent means that none of the calls above got as far as opening the library.
    EXPECT_FALSE(std::filesystem::exists(other.file("never")));
}

TEST_F(Reading, FirstCallCreatesTheFolderAndALibraryWithoutTranslations) {
    TempFolder other;
    std::string path = other.file("data/eluvora/library.sqlite");
    // Even a reading command creates the missing folders and the file, and then answers as for any
    // chapter that is not there.
    EXPECT_EQ(answer(invoke(path, "get_chapter", R"({"position":[1,"GEN",1]})")), MISSING_CHAPTER);
    auto db = open_raw(path);
    // user_version is the integer SQLite keeps in the file for the application. A change that
    // raises it for new libraries has to raise this number too.
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 19);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM translations"), 0);
}

TEST_F(Reading, SavesStampAboveEveryStoredPositionEvenWhenTheClockGoesBack) {
    // The clock stands at 1700000000000. The expected stamps follow one rule: the clock, or one
    // more than the highest stored stamp if that is larger. The second save therefore gets
    // 1700000000001.
    EXPECT_EQ(save(R"([1,"GEN",1])"), "null");
    EXPECT_EQ(save(R"([2,"GEN",1])"), "null");  // same millisecond, other translation
    EXPECT_EQ(table("reading_positions"),
              (std::vector<std::string>{"1|GEN|1|1700000000000", "2|GEN|1|1700000000001"}));
    // One hour back. The highest stamp is 1700000000001, so the next save gets 1700000000002 and
    // still counts as the latest.
    m_now -= 3'600'000;
    EXPECT_EQ(save(R"([1,"EXO",1])"), "null");
    // There is one position for each translation: Exodus has replaced Genesis for translation 1,
    // and translation 2 is untouched.
    EXPECT_EQ(table("reading_positions"),
              (std::vector<std::string>{"1|EXO|1|1700000000002", "2|GEN|1|1700000000001"}));
    // Now the clock is ahead of every stored stamp and is used as it is.
    m_now = 1'800'000'000'000;
    EXPECT_EQ(save(R"([1,"GEN",1])"), "null");  // the same chapter again: one history row, new stamp
    EXPECT_EQ(table("reading_history"),
              (std::vector<std::string>{"1|EXO|1|1700000000002", "1|GEN|1|1800000000000", "2|GEN|1|1700000000001"}));
}

TEST_F(Reading, RecordHistoryFalseMovesOnlyThePosition) {
    // A null recordHistory behaves like an absent one: the visit is recorded.
    EXPECT_EQ(save(R"([1,"GEN",1])", R"(,"recordHistory":null)"), "null");
    ++m_now;
    EXPECT_EQ(save(R"([1,"PSA",23])", R"(,"recordHistory":false)"), "null");
    // The position has moved to Psalm 23 with the new stamp, while the history still holds just
    // the Genesis visit.
    EXPECT_EQ(table("reading_positions"), std::vector<std::string>{"1|PSA|23|1700000000001"});
    EXPECT_EQ(table("reading_history"), std::vector<std::string>{"1|GEN|1|1700000000000"});
    ++m_now;
    EXPECT_EQ(save(R"([1,"EXO",1])", R"(,"recordHistory":true)"), "null");
    EXPECT_EQ(table("reading_history").size(), 2u);
}

TEST_F(Reading, FailedSavesStoreNothing) {
    EXPECT_EQ(save(R"([1,"GEN",1])"), "null");
    auto positions = table("reading_positions");
    auto history = table("reading_history");
    // Genesis has no chapter 7 in the test library, so the foreign key refuses the row and
    // SQLite's own sentence reaches the caller.
    EXPECT_EQ(save(R"([1,"GEN",7])"), "error: FOREIGN KEY constraint failed");
    // Without a history row to write, it is the position itself that has to be refused.
    EXPECT_EQ(save(R"([5,"GEN",1])", R"(,"recordHistory":false)"), "error: FOREIGN KEY constraint failed");
    // One millisecond before 1970 cannot be expressed as time since the epoch, so the save fails
    // although the chapter exists.
    m_now = -1;
    std::string before_1970 = save(R"([1,"EXO",1])");
    EXPECT_EQ(before_1970, "error: second time provided was later than self");
    // Both tables are compared, because a save that failed halfway could leave a position without
    // its visit or the reverse.
    EXPECT_EQ(table("reading_positions"), positions);
    EXPECT_EQ(table("reading_history"), history);
}

TEST_F(Reading, HistoryIsNewestFirstThenTranslationBookOrderAndChapter) {
    EXPECT_EQ(call("get_reading_history"), "[]");
    {
        auto db = open_raw(m_path);
        // The rows go in out of order, and four of them share the time 500, so the answer can get
        // its order neither from the insertion nor from the time alone.
        exec_ok(db, R"sql(
            INSERT INTO reading_history VALUES (2, 'GEN', 1, 500), (1, 'PSA', 23, 500), (1, 'GEN', 2, 500),
                                               (1, 'GEN', 1, 500), (1, 'EXO', 1, 900), (1, 'GEN', 0, 100);
        )sql");
    }
    // 900 comes first and 100 last. Between them the ties run Genesis 1, Genesis 2, Psalm 23 of
    // translation 1, then translation 2. Each entry carries the names, language and direction of
    // its own translation.
    EXPECT_EQ(call("get_reading_history"),
              R"([{"translationId":1,"bookCode":"EXO","chapter":1,"bookName":"Exodus","abbreviation":"TST",)"
              R"("language":"en","direction":"ltr","visitedAt":900},)"
              R"({"translationId":1,"bookCode":"GEN","chapter":1,"bookName":"Genesis","abbreviation":"TST",)"
              R"("language":"en","direction":"ltr","visitedAt":500},)"
              R"({"translationId":1,"bookCode":"GEN","chapter":2,"bookName":"Genesis","abbreviation":"TST",)"
              R"("language":"en","direction":"ltr","visitedAt":500},)"
              R"({"translationId":1,"bookCode":"PSA","chapter":23,"bookName":"Psalms","abbreviation":"TST",)"
              R"("language":"en","direction":"ltr","visitedAt":500},)"
              R"({"translationId":2,"bookCode":"GEN","chapter":1,"bookName":"ዘፍጥረት","abbreviation":"SEC",)"
              R"("language":"am","direction":"rtl","visitedAt":500},)"
              R"({"translationId":1,"bookCode":"GEN","chapter":0,"bookName":"Genesis","abbreviation":"TST",)"
              R"("language":"en","direction":"ltr","visitedAt":100}])");
}

TEST_F(Reading, HistoryWithAnUnreadableChapterNumberFailsWhole) {
    {
        auto db = open_raw(m_path);
        // Chapter -1 is stored first so that the history row has a chapter to refer to. Its visit
        // is the older one, so a readable entry precedes it, and still no partial list is
        // returned.
        exec_ok(db, "INSERT INTO chapters VALUES (1, 'GEN', -1, '{}');"
                    "INSERT INTO reading_history VALUES (1, 'GEN', 1, 5), (1, 'GEN', -1, 4);");
    }
    EXPECT_EQ(call("get_reading_history"),
              "error: A stored chapter number is out of range.");
}

TEST_F(Reading, ClearingEmptiesTheHistoryAndKeepsPositions) {
    // Clearing a history that is already empty succeeds as well.
    EXPECT_EQ(call("clear_reading_history"), "null");
    EXPECT_EQ(save(R"([1,"GEN",1])"), "null");
    EXPECT_EQ(save(R"([2,"GEN",1])"), "null");
    EXPECT_EQ(call("clear_reading_history"), "null");
    EXPECT_EQ(call("get_reading_history"), "[]");
    EXPECT_EQ(table("reading_positions").size(), 2u);
}

TEST_F(Reading, RacingSavesOnTwoConnectionsAllCommitWithStampsOfTheirOwn) {
    // Two writers save distinct chapters at once. Each save waits for the write lock, so all
    // of them commit, and every committed save has a stamp of its own.
    {
        auto db = open_raw(m_path);
        // Sixty chapters in each of two translations, stored beforehand so that each save finds
        // the chapter its foreign key needs.
        for (int chapter = 100; chapter < 160; ++chapter) {
            for (int translation : {1, 2}) {
                exec_ok(db, "INSERT INTO chapters VALUES (" + std::to_string(translation) + ", 'GEN', " +
                                std::to_string(chapter) + ", '{}');");
            }
        }
    }
    // Atomic because both threads count into it.
    std::atomic<int> committed{0};
    // ADD_FAILURE records the error and lets the loop go on, so one refused save does not hide
    // those after it.
    auto writer = [&](int translation) {
        for (int chapter = 100; chapter < 160; ++chapter) {
            auto reply = invoke(m_path, "save_reading_position",
                                "{\"position\":[" + std::to_string(translation) + ",\"GEN\"," + std::to_string(chapter) + "]}");
            if (reply.ok()) ++committed;
            else ADD_FAILURE() << "chapter " << chapter << ": " << reply.error();
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    // Both threads must be joined before the counts are read, and before their objects go out of
    // scope, since destroying a joinable thread ends the process.
    first.join();
    second.join();
    // Two writers times sixty chapters.
    EXPECT_EQ(committed.load(), 120);
    auto db = open_raw(m_path);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM reading_history"), committed.load());
    // As many different stamps as rows means that no two saves share one, even when they ran in
    // the same millisecond.
    EXPECT_EQ(scalar(db, "SELECT count(DISTINCT visited_at) FROM reading_history"), committed.load());
    // Each translation's position is its newest recorded visit.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM reading_positions p WHERE updated_at = "
                         "(SELECT MAX(visited_at) FROM reading_history h WHERE h.translation_id = p.translation_id) "
                         "AND chapter = (SELECT chapter FROM reading_history h WHERE h.translation_id = p.translation_id "
                         "ORDER BY visited_at DESC LIMIT 1)"),
              scalar(db, "SELECT count(*) FROM reading_positions"));
}
