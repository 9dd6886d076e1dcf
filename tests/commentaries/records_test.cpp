// The written form and its digest (a contract with the catalog and with backups), the limits
// of a source at their edges, and the reading rules of stored quotations.
#include "commentaries/records.hpp"
#include "support/sha256.hpp"
#include "commentary_test_support.hpp"

#include <gtest/gtest.h>

namespace eluvora::commentaries {
namespace {

using testing::entry;
using testing::passage;

// Pins the JSON text of a few passages and the SHA-256 of that text to literal values, then tries
// the validator on both sides of its limits and the reader of entry lists on accepted and refused
// texts. The passages are built in memory with the helpers entry and passage, whose left-out
// arguments take valid defaults, so a case spells out just what it is about. The tests share no
// state and open no database, so they can run in any order.
TEST(CommentaryContent, FixedSourceHasItsPublishedBytesAndDigest) {
    const std::vector<CommentaryPassage> john{
        passage("JHN", 3, 16, {entry("A", "q"), entry("A", "q", "s", 18)})};
    // The first entry has no range end and its endVerse key is left out, not written as null; the
    // second ends at verse 18 and carries the key last. Key order and the absence of spaces matter
    // as much as the values, because the digest below is taken over these exact bytes.
    EXPECT_EQ(commentary_passages_json(john),
              R"([{"bookCode":"JHN","chapter":3,"verse":16,"entries":[{"author":"A","quote":"q","source":"s"},)"
              R"({"author":"A","quote":"q","source":"s","endVerse":18}]}])");
    // The literal catches a change to the written form that the loop below would miss: there both
    // sides are computed from the same passages, so they would move together.
    EXPECT_EQ(commentary_content_sha256(john), "c964aaee8f15bf0b5482e441244681cea4ad7ae34aad89b4db62de41adac918a");
    // The digest is taken passage by passage: the same as the digest of the whole text.
    for (const std::vector<CommentaryPassage>& passages :
         {std::vector<CommentaryPassage>{}, john,
          std::vector<CommentaryPassage>{passage("GEN", 1, 1, {entry("A", "q")}), passage("GEN", 1, 2, {}),
                                         passage("JHN", 3, 16, {entry("B", "r", "s", 17), entry("C", "t")})}})
        EXPECT_EQ(commentary_content_sha256(passages), sha256_hex(commentary_passages_json(passages))) << passages.size();

    // Line break, quotation mark, backslash, "/", a non-ASCII letter, ESC and a tab.
    const std::vector<CommentaryPassage> escapes{passage("GEN", 1, 1, {entry("B", "l\n\"\\/\xC3\xA9\x1B\t", "")})};
    EXPECT_EQ(commentary_passages_json(escapes),
              "[{\"bookCode\":\"GEN\",\"chapter\":1,\"verse\":1,\"entries\":[{\"author\":\"B\",\"quote\":"
              "\"l\\n\\\"\\\\/\xC3\xA9\\u001b\\t\",\"source\":\"\"}]}]");
    EXPECT_EQ(commentary_content_sha256(escapes), "4ec2650eb60b28868fecd6e0831c9f70b201a98511ec7bc1d17957b5be5290a6");
}

TEST(CommentaryValidation, LimitsAtTheirEdges) {
    const std::string reference = "Invalid, unordered or repeated commentary reference.";
    const std::string quotations = "Invalid commentary quotations.";
    const std::string count = "Expected 1\u2013100,000 commentary passages.";
    struct Case {
        const char* what;
        std::vector<CommentaryPassage> passages;
        std::string expected;  // empty: accepted
    };
    // A refused case breaks one rule, so its message shows which check answered. References must
    // rise strictly, with book codes compared as text: "1CO" comes before "ACT" because '1' sorts
    // below 'A', whatever the order of the books in a Bible. A range end must lie above its own
    // verse and stay within 999, so 16 to 16 is refused and 998 to 999 accepted. The author of
    // spaces includes U+3000, so blank means more than ASCII spaces.
    const std::vector<Case> cases{
        {"no passage", {}, count},
        {"digits sort before letters", {passage("1CO", 1, 1), passage("ACT", 1, 1)}, ""},
        {"letters before digits", {passage("ACT", 1, 1), passage("1CO", 1, 1)}, reference},
        {"repeated verse", {passage("JHN", 3, 16), passage("JHN", 3, 16)}, reference},
        {"verse order", {passage("JHN", 3, 17), passage("JHN", 3, 16)}, reference},
        {"lower-case code", {passage("jhn", 3, 16)}, reference},
        {"two-letter code", {passage("JN", 3, 16)}, reference},
        {"chapter 0", {passage("JHN", 0, 1)}, reference},
        {"chapter 200", {passage("JHN", 200, 1)}, ""},
        {"chapter 201", {passage("JHN", 201, 1)}, reference},
        {"verse 999", {passage("JHN", 1, 999)}, ""},
        {"verse 1000", {passage("JHN", 1, 1000)}, reference},
        {"no entries", {passage("JHN", 1, 1, {})}, quotations},
        {"2000 entries", {passage("JHN", 1, 1, std::vector<CommentaryEntry>(2000, entry("A", "q")))}, ""},
        {"2001 entries", {passage("JHN", 1, 1, std::vector<CommentaryEntry>(2001, entry("A", "q")))}, quotations},
        {"range end equal to verse", {passage("JHN", 3, 16, {entry("A", "q", "s", 16)})}, quotations},
        {"range end 1000", {passage("JHN", 3, 16, {entry("A", "q", "s", 1000)})}, quotations},
        {"range end 999 from 998", {passage("JHN", 3, 998, {entry("A", "q", "s", 999)})}, ""},
        {"author of spaces", {passage("JHN", 1, 1, {entry(" \u3000 ", "q")})}, quotations},
        {"empty quote and source", {passage("JHN", 1, 1, {entry("A", "", "")})}, ""},
        {"author 2000 bytes", {passage("JHN", 1, 1, {entry(std::string(2000, 'a'), "q")})}, ""},
        {"author 2001 bytes", {passage("JHN", 1, 1, {entry(std::string(2001, 'a'), "q")})}, quotations},
        {"source 4001 bytes", {passage("JHN", 1, 1, {entry("A", "q", std::string(4001, 's'))})}, quotations},
        {"quote 1,000,000 bytes", {passage("JHN", 1, 1, {entry("A", std::string(1'000'000, 'q'))})}, ""},
        {"quote 1,000,001 bytes", {passage("JHN", 1, 1, {entry("A", std::string(1'000'001, 'q'))})}, quotations},
    };
    for (const Case& c : cases) {
        // The validator's first refusal is compared as a whole message. The word "accepted" stands
        // in for a missing error, so a case that wrongly passes fails with a readable difference.
        const Status result = validate_commentary_passages(c.passages);
        if (c.expected.empty())
            EXPECT_TRUE(result.ok()) << c.what << ": " << result.error();
        else
            EXPECT_EQ(result.ok() ? std::string("accepted") : result.error(), c.expected) << c.what;
    }
}

TEST(CommentaryValidation, PassageCountLimit) {
    std::vector<CommentaryPassage> passages;
    // 200 chapters of 999 verses offer 199,800 valid references, and both conditions stop the
    // loops at 100,001, reached at chapter 101, verse 101 (100 × 999 + 101). The references are
    // ascending and in range, which leaves the count as the one thing to refuse.
    for (std::uint32_t chapter = 1; chapter <= 200 && passages.size() < 100'001; ++chapter)
        for (std::uint32_t verse = 1; verse <= 999 && passages.size() < 100'001; ++verse)
            passages.push_back(passage("GEN", chapter, verse));
    EXPECT_EQ(validate_commentary_passages(passages).error(), "Expected 1\u2013100,000 commentary passages.");
    // Dropping the last passage leaves exactly 100,000, the largest accepted count.
    passages.pop_back();
    EXPECT_TRUE(validate_commentary_passages(passages).ok());
}

TEST(CommentaryEntries, ReadingRules) {
    struct Case {
        std::string text;
        bool accepted;
    };
    // The reader is strict about shape: an unknown, repeated or missing key, a number for the
    // author or an object in place of the list is refused. An endVerse must be null or a whole
    // number from 0 up that fits 32 bits: 4294967296 is 2^32, one too many, and 3.0 fails for its
    // decimal point. The text does not name the passage's verse, so comparing a range end with it
    // is left to the validator.
    const std::vector<Case> cases{
        {R"([{"author":"A","quote":"q","source":"s"}])", true},
        {R"([{"author":"A","quote":"q","source":"s","endVerse":null}])", true},
        {R"([{"author":"A","quote":"q","source":"s","endVerse":18}])", true},
        {"[{\"author\":\"A\",\"quote\":\"q\",\"source\":\"s\"}] \n", true},
        {R"([{"author":"A","quote":"q","source":"s"}] x)", false},
        {R"([{"author":"A","quote":"q","source":"s","endVerse":3.0}])", false},
        {R"([{"author":"A","quote":"q","source":"s","endVerse":-1}])", false},
        {R"([{"author":"A","quote":"q","source":"s","endVerse":4294967296}])", false},
        {R"([{"author":"A","quote":"q","source":"s","note":"n"}])", false},
        {R"([{"author":"A","author":"B","quote":"q","source":"s"}])", false},
        {R"([{"author":"A","quote":"q"}])", false},
        {R"([{"author":1,"quote":"q","source":"s"}])", false},
        {R"({"author":"A","quote":"q","source":"s"})", false},
    };
    for (const Case& c : cases) {
        auto read = parse_commentary_entries(c.text);
        EXPECT_EQ(read.ok(), c.accepted) << c.text << (read.ok() ? "" : " → " + read.error());
    }
    // Acceptance alone says nothing about the values read, so one text is compared field by field
    // and written again. It comes back byte for byte because it already has the writer's key order
    // and spacing.
    auto ranged = parse_commentary_entries(R"([{"author":"A","quote":"q","source":"s","endVerse":18}])");
    ASSERT_TRUE(ranged.ok());
    EXPECT_EQ(ranged->at(0), entry("A", "q", "s", 18));
    EXPECT_EQ(commentary_entries_json(*ranged), R"([{"author":"A","quote":"q","source":"s","endVerse":18}])");
}

}  // namespace
}  // namespace eluvora::commentaries
