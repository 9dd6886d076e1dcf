// Verse highlights through the routed commands: the listing's exact JSON and order, setting,
// replacing and clearing, the sentences for bad colours, missing verses and bad counts, and
// that a failing list leaves every verse as it was.
#include "library_test_support.hpp"

#include "support/clock.hpp"

#include <atomic>

using namespace eluvora;
using namespace eluvora::library;
using namespace eluvora::library::testing;

namespace {

// The expected replies carry the "error: " prefix that the fixture's call puts before a failure's
// sentence, so they can be compared whole.
const std::string BAD_COLOR = "error: Choose one of the available highlight colors.";
const std::string MISSING_VERSE = "error: This verse is not in your library.";
const std::string BAD_COUNT = "error: Select between 1 and 200 verses to highlight.";

// Builds a JSON array of quoted labels: 1 to 3 gives ["1","2","3"], and a start above the end
// gives []. The quotes matter, since a verse given as a number is refused when the arguments are
// read.
std::string labels_json(int from, int to) {
    std::string out = "[";
    for (int label = from; label <= to; ++label) out += (label > from ? ",\"" : "\"") + std::to_string(label) + "\"";
    return out + "]";
}

// Builds the argument JSON by joining text, without escaping. Colours are passed as raw JSON, so a
// caller writes the quotes itself or passes a bare null to clear.
class Highlights : public TestBibleLibrary {
protected:
    // The verse is quoted here, unlike the position and colour, so it must be plain label text.
    std::string set_one(const std::string& position, const std::string& verse, const std::string& color) {
        return call("set_highlight", "{\"position\":" + position + ",\"verse\":\"" + verse + "\",\"color\":" + color + "}");
    }
    // The verses are raw JSON too, so a caller can pass an empty array or repeated labels.
    std::string set_many(const std::string& position, const std::string& verses, const std::string& color) {
        return call("set_highlights", "{\"position\":" + position + ",\"verses\":" + verses + ",\"color\":" + color + "}");
    }
    // Reads the table directly, so checks on what was stored do not depend on the listing command.
    // A row looks like "1|GEN|1|2|blue|1700000000000", ending with its time stamp.
    std::vector<std::string> stored() {
        auto db = open_raw(m_path);
        return rows(db, "SELECT * FROM highlights ORDER BY 1, 2, 3, 4");
    }
};

}  // namespace

TEST_F(Highlights, SetThenListGivesTheEntryWithItsVerseText) {
    EXPECT_EQ(call("get_highlights"), "[]");
    EXPECT_EQ(set_one(R"([1,"GEN",1])", "1", "\"yellow\""), "null");
    EXPECT_EQ(call("get_highlights"),
              R"([{"translationId":1,"bookCode":"GEN","chapter":1,"bookName":"Genesis","abbreviation":"TST",)"
              R"("language":"en","direction":"ltr","verse":"1",)"
              R"("text":"In the beginning God created the heaven and the earth.","color":"yellow"}])");
}

TEST_F(Highlights, ListIsNewestFirstThenTranslationBookAndVerseOrder) {
    // These first writes share one clock value, so only the tie-breaking order can sort them. They
    // are made out of order on purpose: translation 2 comes first, and verse 3 before verse 1.
    EXPECT_EQ(set_one(R"([2,"GEN",1])", "1", "\"blue\""), "null");
    EXPECT_EQ(set_many(R"([1,"GEN",1])", R"(["3","1"])", "\"pink\""), "null");
    EXPECT_EQ(set_one(R"([1,"PSA",23])", "1", "\"orange\""), "null");
    EXPECT_EQ(set_one(R"([1,"GEN",2])", "1", "\"green\""), "null");
    // One millisecond is enough to put the Exodus verse above the Genesis ones, which precede it
    // in book order.
    ++m_now;
    EXPECT_EQ(set_one(R"([1,"EXO",1])", "1", "\"yellow\""), "null");
    auto listed = [&] {
        std::vector<std::string> out;
        auto reply = json::parse(call("get_highlights"));
        for (const auto& item : reply->items) {
            out.push_back(item.find("translationId")->text + " " + item.find("bookCode")->text + " " +
                          item.find("chapter")->text + ":" + item.find("verse")->text + " " + item.find("color")->text);
        }
        return out;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"1 EXO 1:1 yellow", "1 GEN 1:1 pink", "1 GEN 1:3 pink",
                                                  "1 GEN 2:1 green", "1 PSA 23:1 orange", "2 GEN 1:1 blue"}));
    // A new colour replaces the old one and moves the verse to the top.
    ++m_now;
    EXPECT_EQ(set_one(R"([1,"PSA",23])", "1", "\"green\""), "null");
    EXPECT_EQ(listed().front(), "1 PSA 23:1 green");
    // Still six rows after seven verse writes: recolouring the psalm replaced its row instead of
    // adding one.
    EXPECT_EQ(stored().size(), 6u);
    // A deleted translation's highlights go with it.
    {
        // SQLite enforces foreign keys per connection, and open_raw turns them on; without that
        // the delete would not reach the highlights. The inner scope closes this connection before
        // the next listing.
        auto db = open_raw(m_path);
        exec_ok(db, "DELETE FROM translations WHERE id = 2;");
    }
    // With translation 2 gone, the last entry is the one that stood just above it.
    EXPECT_EQ(listed().back(), "1 GEN 2:1 green");
}

TEST_F(Highlights, NullClearsAndClearingNothingSucceeds) {
    EXPECT_EQ(set_one(R"([1,"GEN",1])", "2", "null"), "null");
    EXPECT_EQ(call("set_highlight", R"({"position":[1,"GEN",1],"verse":"2"})"), "null");  // absent colour clears too
    EXPECT_EQ(stored(), std::vector<std::string>{});
    EXPECT_EQ(set_many(R"([1,"GEN",1])", R"(["1","2","3"])", "\"blue\""), "null");
    // Verse 2 is left out of the list and keeps its colour, so clearing touches only the verses
    // named.
    EXPECT_EQ(set_many(R"([1,"GEN",1])", R"(["1","3"])", "null"), "null");
    EXPECT_EQ(stored(), std::vector<std::string>{"1|GEN|1|2|blue|1700000000000"});
}

TEST_F(Highlights, BadColoursAndMissingVersesAreRefusedWithTheirSentences) {
    struct Case {
        std::string verse;
        std::string color;
        std::string expected;
    };
    // The custom tokens each depart in one detail from the accepted form: capital hex digits, a
    // leading zero in the number, and a label that starts with a tab. The doubled backslash sends
    // a JSON escape, which the parser turns into the tab.
    const std::vector<Case> cases = {
        {"9", "\"yellow\"", MISSING_VERSE},
        {"9", "null", MISSING_VERSE},            // clearing checks the verse too
        {"9", "\"Purple\"", BAD_COLOR},          // the colour is checked first
        {"1", "\"purple\"", BAD_COLOR},
        {"1", "\"yellow \"", BAD_COLOR},
        {"1", "\"\"", BAD_COLOR},
        {"1", "\"custom:FF8800:50:Key\"", BAD_COLOR},
        {"1", "\"custom:ff8800:050:Key\"", BAD_COLOR},
        {"1", "\"custom:ff8800:50:\\tKey\"", BAD_COLOR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set_one(R"([1,"GEN",1])", c.verse, c.color), c.expected) << c.verse << " " << c.color;
        // The same case goes through the list command as a list of one, so both commands must give
        // the same sentence.
        EXPECT_EQ(set_many(R"([1,"GEN",1])", "[\"" + c.verse + "\"]", c.color), c.expected) << c.verse << " " << c.color;
    }
    // Book codes match by exact case. The next line asks for a verse number that exists in chapter
    // 1 but not in chapter 2.
    EXPECT_EQ(set_one(R"([1,"gen",1])", "1", "\"yellow\""), MISSING_VERSE);
    EXPECT_EQ(set_one(R"([1,"GEN",2])", "2", "\"yellow\""), MISSING_VERSE);
    EXPECT_EQ(stored(), std::vector<std::string>{});
}

TEST_F(Highlights, CustomTokensAreStoredExactly) {
    const std::string token = "custom:ff0000:40:Important";
    EXPECT_EQ(set_many(R"([1,"GEN",1])", R"(["1","2","3"])", "\"" + token + "\""), "null");
    EXPECT_EQ(stored(), (std::vector<std::string>{"1|GEN|1|1|" + token + "|1700000000000",
                                                  "1|GEN|1|2|" + token + "|1700000000000",
                                                  "1|GEN|1|3|" + token + "|1700000000000"}));
    // Spaces around the label and a colon inside it come back unchanged, so the label is neither
    // trimmed nor split further.
    EXPECT_EQ(set_one(R"([1,"GEN",1])", "1", "\"custom:00aa11:100:  a:b  \""), "null");
    EXPECT_EQ(stored().front(), "1|GEN|1|1|custom:00aa11:100:  a:b  |1700000000000");
}

TEST_F(Highlights, AFailingListChangesNoVerse) {
    EXPECT_EQ(set_one(R"([1,"GEN",1])", "3", "\"green\""), "null");
    auto before = stored();
    // With the clock moved on, even a rewrite of verse 3 in its old colour would show up as a
    // changed stamp.
    ++m_now;
    // The missing verse sits between two that exist. Verse 1, ahead of it, must end up without a
    // highlight, and verse 3, after it, must keep its green.
    EXPECT_EQ(set_many(R"([1,"GEN",1])", R"(["1","9","3"])", "\"yellow\""), MISSING_VERSE);
    EXPECT_EQ(set_many(R"([1,"GEN",1])", R"(["1","9"])", "null"), MISSING_VERSE);
    EXPECT_EQ(stored(), before);
}

TEST_F(Highlights, ListsOfOneToTwoHundredVersesAreAccepted) {
    {
        auto db = open_raw(m_path);
        exec_ok(db, "INSERT INTO chapters VALUES (1, 'PSA', 119, '{\"number\":119,\"content\":[]}');");
        std::string verses;
        // There are 201 real verses, so the list of 201 is refused for its length alone and not
        // for a missing verse.
        for (int label = 1; label <= 201; ++label) {
            verses += "INSERT INTO verses VALUES (1, 'PSA', 119, '" + std::to_string(label) + "', " +
                      std::to_string(label) + ", 'v');";
        }
        // One transaction around all the inserts spares SQLite a separate commit for every row.
        exec_ok(db, "BEGIN;" + verses + "COMMIT;");
    }
    EXPECT_EQ(set_many(R"([1,"PSA",119])", "[]", "\"yellow\""), BAD_COUNT);
    EXPECT_EQ(set_many(R"([1,"PSA",119])", labels_json(1, 201), "\"yellow\""), BAD_COUNT);
    EXPECT_EQ(set_many(R"([1,"PSA",119])", labels_json(1, 201), "\"nonsense\""), BAD_COUNT);  // count comes first
    EXPECT_EQ(stored(), std::vector<std::string>{});
    EXPECT_EQ(set_many(R"([1,"PSA",119])", labels_json(1, 200), "\"yellow\""), "null");
    EXPECT_EQ(stored().size(), 200u);
    // Verse 201 was outside the accepted list of 200, so the pair adds exactly one row, and the
    // repeated label does not make a second.
    EXPECT_EQ(set_many(R"([1,"PSA",119])", R"(["201","201"])", "\"pink\""), "null");  // a repeat is written twice
    EXPECT_EQ(stored().size(), 201u);
}

TEST_F(Highlights, ArgumentsAreReadBeforeAnythingRuns) {
    // Each case leaves out a required field or gives one the wrong type. A null list is an
    // argument error, while an empty list gets the count sentence; an absent colour is not among
    // the cases because it means clearing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"set_highlight", R"({"verse":"1","color":"yellow"})"},
        {"set_highlight", R"({"position":[1,"GEN",1],"color":"yellow"})"},
        {"set_highlight", R"({"position":[1,"GEN",1],"verse":1,"color":"yellow"})"},
        {"set_highlight", R"({"position":[1,"GEN",1],"verse":"1","color":5})"},
        {"set_highlights", R"({"position":[1,"GEN",1],"verses":"1","color":"yellow"})"},
        {"set_highlights", R"({"position":[1,"GEN",1],"verses":[1],"color":"yellow"})"},
        {"set_highlights", R"({"position":[1,"GEN",1],"verses":null,"color":"yellow"})"},
    };
    for (const auto& [name, args] : cases) {
        std::string reply = call(name, args);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(reply.rfind("error: invalid args `", 0), 0u) << args << ": " << reply;
    }
    EXPECT_EQ(stored(), std::vector<std::string>{});
}

TEST_F(Highlights, ABeforeEpochClockIsRefusedAndStoresNothing) {
    // Five milliseconds before 1970. The fixture's clock reads m_now at each call, so the change
    // applies to the next command; the value is atomic because commands run on worker threads.
    m_now = -5;
    EXPECT_EQ(set_one(R"([1,"GEN",1])", "1", "\"yellow\""),
              "error: second time provided was later than self");
    EXPECT_EQ(set_one(R"([1,"GEN",1])", "1", "null"), "null");  // clearing needs no time
    EXPECT_EQ(stored(), std::vector<std::string>{});
}
