// Reading positions, stored chapters and their content trees: the exact stored text, and
// what the readers accept and refuse.
#include "storage/records.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace eluvora;
using namespace eluvora::library;

namespace {

// Pins the stored JSON text of chapters and reading positions, byte for byte, along with the
// refusals of their readers. The helpers read a text and return one string, either the record
// written again or the error, so that a table can compare both outcomes in the same way. The same
// round trip is the yardstick for the canonical check: a text should count as canonical exactly
// when reading and writing it gives the same bytes. The last tests hold the two against each
// other, first on chosen texts and then on a sweep of one-byte changes.
std::string read_chapter(std::string_view text) {
    auto r = Chapter::deserialize(text);
    return r.ok() ? r->serialize() : r.error();
}

// Unlike a chapter, which is read straight from text, a position is read from a parsed JSON value,
// so a syntax error is reported by the parser before the record is involved. With as_argument the
// value loses its source positions, and the same refusals then come without "at line ... column
// ...".
std::string read_position(std::string_view text, bool as_argument = false) {
    auto v = json::parse(text);
    if (!v.ok()) return v.error();
    if (as_argument) json::forget_positions(*v);
    auto r = ReadingPosition::deserialize(*v);
    return r.ok() ? r->serialize() : r.error();
}

// An element nested `depth` levels below "content" (depth 1: directly in it), holding `leaf`.
Chapter nested_chapter(int depth, bool text_leaf) {
    // A text leaf opens one JSON level fewer than an element, which writes its attributes and
    // children as nested containers. The depth test relies on that difference.
    ContentNode node = text_leaf ? ContentNode::text_node("x") : ContentNode::element("c");
    // Wraps the leaf depth - 1 times, from the inside out. Depth 1 leaves it bare, and depth 3
    // gives an element holding an element holding the leaf.
    for (int k = 1; k < depth; ++k) node = ContentNode::element("c", {}, {std::move(node)});
    return Chapter{1, {std::move(node)}};
}

}  // namespace

TEST(ChapterRecords, WritesTheStoredForm) {
    EXPECT_EQ(Chapter{}.serialize(), "{\"number\":0,\"content\":[]}");
    Chapter chapter{3, {ContentNode::element("p"), ContentNode::text_node("a\"b\\c\nd\te\x01\xC3\xA9")}};
    EXPECT_EQ(chapter.serialize(),
              "{\"number\":3,\"content\":[{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{},\"children\":[]},"
              "{\"type\":\"text\",\"text\":\"a\\\"b\\\\c\\nd\\te\\u0001\xC3\xA9\"}]}");
    // Reading the text back and comparing records shows that the escapes lose nothing, which
    // comparing text alone would not.
    auto back = Chapter::deserialize(chapter.serialize());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, chapter);

    ContentNode note = ContentNode::element("note");
    // Set in the order style, caller, sid but expected as caller, sid, style. Attributes are
    // written sorted by name, so equal records give equal text whatever the order of insertion.
    note.attributes["style"] = "f";
    note.attributes["caller"] = "+";
    note.attributes["sid"] = "GEN 1:1";
    // The number is the largest that fits in 32 unsigned bits. The parentheses around the braces
    // keep the comma inside them from being taken by the preprocessor as a separator of macro
    // arguments.
    EXPECT_EQ(Chapter({4294967295u, {note}}).serialize(),
              "{\"number\":4294967295,\"content\":[{\"type\":\"element\",\"tag\":\"note\",\"attributes\":"
              "{\"caller\":\"+\",\"sid\":\"GEN 1:1\",\"style\":\"f\"},\"children\":[]}]}");
}

TEST(ChapterRecords, ReadsLooseTextBackToTheCompactForm) {
    // Shows what the reader tolerates: any member order, even "type" last, white space, and
    // unknown members, even repeated ones. The attribute "b" occurs twice and the later value "2"
    // is kept, whereas a repeated known member such as "number" is refused in the next test.
    const char* loose =
        "{ \"content\" : [\n"
        "  { \"children\": [ {\"text\": \"In\", \"type\": \"text\", \"extra\": {\"deep\": [1]}} ],\n"
        "    \"attributes\": {\"style\": \"p\", \"b\": \"1\", \"b\": \"2\"}, \"tag\": \"para\", \"type\": \"element\" }\n"
        "],\n \"other\": 1, \"other\": [true],\n \"number\": 1 }\n";
    EXPECT_EQ(read_chapter(loose),
              "{\"number\":1,\"content\":[{\"type\":\"element\",\"tag\":\"para\",\"attributes\":{\"b\":\"2\",\"style\":\"p\"},"
              "\"children\":[{\"type\":\"text\",\"text\":\"In\"}]}]}");
}

// The refusals are compared whole, with line and column, so a change in when the reader notices a
// fault also fails here. In the text with number -1, the column 12 is the last character of the
// number; for a missing member it is the closing brace. When both members are missing, "number" is
// the one named. Chapters and nodes may also be arrays in a fixed order of members, but a surplus
// element is reported differently: as trailing characters for a chapter, as a wrong length for a
// node.
TEST(ChapterRecords, ReaderRulesAndRefusals) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"[5,[]]", "{\"number\":5,\"content\":[]}"},
        {"{\"content\":[],\"number\":5}", "{\"number\":5,\"content\":[]}"},
        {"[5,[[\"text\",\"a\"],[\"element\",\"p\",{},[]]]]",
         "{\"number\":5,\"content\":[{\"type\":\"text\",\"text\":\"a\"},{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{},\"children\":[]}]}"},
        {"[5]", "invalid length 1, expected struct Chapter with 2 elements at line 1 column 3"},
        {"[5,[],1]", "trailing characters at line 1 column 7"},
        {"{\"number\":5}", "missing field `content` at line 1 column 12"},
        {"{\"content\":[]}", "missing field `number` at line 1 column 14"},
        {"{}", "missing field `number` at line 1 column 2"},
        {"{\"number\":1,\"number\":2,\"content\":[]}", "duplicate field `number` at line 1 column 22"},
        {"{\"number\":1,\"content\":[],\"content\":[]}", "duplicate field `content` at line 1 column 37"},
        {"\"x\"", "invalid type: string \"x\", expected struct Chapter at line 1 column 3"},
        {"null", "invalid type: null, expected struct Chapter at line 1 column 4"},
        {"{\"number\":-1,\"content\":[]}", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
        {"{\"number\":1.5,\"content\":[]}", "invalid type: floating point `1.5`, expected u32 at line 1 column 13"},
        {"{\"number\":1,\"content\":{}}", "invalid type: map, expected a sequence at line 1 column 24"},
        {"{\"number\":1,\"content\":[]} x", "trailing characters at line 1 column 27"},
        {"{\"number\":1,\"content\":[\"p\"]}", "invalid type: string \"p\", expected internally tagged enum ContentNode at line 1 column 26"},
        {"{\"number\":1,\"content\":[null]}", "invalid type: null, expected internally tagged enum ContentNode at line 1 column 27"},
        {"[1,[{\"type\":\"Text\",\"text\":\"a\"}]]", "unknown variant `Text`, expected `text` or `element` at line 1 column 18"},
        {"[1,[{\"text\":\"a\"}]]", "missing field `type` at line 1 column 16"},
        {"[1,[{\"type\":\"text\",\"type\":\"text\",\"text\":\"a\"}]]", "duplicate field `type` at line 1 column 32"},
        {"[1,[{\"type\":1}]]", "invalid type: integer `1`, expected variant identifier at line 1 column 13"},
        {"[1,[{\"type\":\"text\"}]]", "missing field `text` at line 1 column 19"},
        {"[1,[{\"type\":\"text\",\"text\":\"a\",\"text\":\"b\"}]]", "duplicate field `text` at line 1 column 40"},
        {"[1,[{\"type\":\"text\",\"text\":5}]]", "invalid type: integer `5`, expected a string at line 1 column 27"},
        {"[1,[{\"type\":\"element\",\"children\":[]}]]", "missing field `tag` at line 1 column 36"},
        {"[1,[{\"type\":\"element\",\"tag\":\"p\",\"children\":[]}]]", "missing field `attributes` at line 1 column 46"},
        {"[1,[{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{}}]]", "missing field `children` at line 1 column 48"},
        {"[1,[{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{\"a\":1},\"children\":[]}]]",
         "invalid type: integer `1`, expected a string at line 1 column 51"},
        {"[1,[{\"type\":\"element\",\"tag\":\"p\",\"attributes\":[],\"children\":[]}]]",
         "invalid type: sequence, expected a map at line 1 column 47"},
        {"[1,[[\"text\"]]]", "invalid length 0, expected struct variant ContentNode::Text with 1 element at line 1 column 12"},
        {"[1,[[\"element\",\"p\",{}]]]", "invalid length 2, expected struct variant ContentNode::Element with 3 elements at line 1 column 22"},
        {"[1,[[\"text\",\"a\",\"b\"]]]", "invalid length 2, expected fewer elements in array at line 1 column 20"},
        {"[1,[[]]]", "invalid length 0, expected internally tagged enum ContentNode at line 1 column 6"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_chapter(c.text), c.result) << c.text;
}

TEST(ChapterRecords, DepthLimitOfTheStoredTree) {
    for (bool text_leaf : {false, true}) {
        // The chapter and its content array open 2 levels, and each step down adds a node object
        // and a children array. A text at depth 63 therefore reaches level 2 * 63 + 1 = 127 and is
        // read, while an element at the same depth opens one more for its own containers, 128, and
        // is refused. Hence elements stop at 62.
        int deepest = text_leaf ? 63 : 62;
        auto readable = nested_chapter(deepest, text_leaf);
        auto read = Chapter::deserialize(readable.serialize());
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, readable);
        // One level more is still written without trouble; the limit belongs to the reader. A tree
        // can therefore be serialized and then not be readable again.
        auto too_deep = Chapter::deserialize(nested_chapter(deepest + 1, text_leaf).serialize());
        ASSERT_FALSE(too_deep.ok());
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the column open, which differs between the two leaves.
        EXPECT_EQ(too_deep.error().rfind("recursion limit exceeded at line 1 column ", 0), 0u) << too_deep.error();
    }
}

// The reader checks types and number ranges, not meaning: an empty book code, chapter 0 and a
// lower-case code are accepted and written back unchanged. Numbers are tried at the edges, with
// 4294967295 accepted as a chapter and 4294967296 refused. A number written with a fraction or
// exponent is refused even when its value is whole, and 1e0 is quoted in the message as 1.0.
TEST(ReadingPositionRecord, ReadsBothFormsAndRefusesTheRest) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"{\"translationId\":1,\"bookCode\":\"\",\"chapter\":0}", "{\"translationId\":1,\"bookCode\":\"\",\"chapter\":0}"},
        {"{\"chapter\":4294967295,\"extra\":[],\"bookCode\":\"jhn\",\"translationId\":-9223372036854775808}",
         "{\"translationId\":-9223372036854775808,\"bookCode\":\"jhn\",\"chapter\":4294967295}"},
        {"[7,\"GEN\",1]", "{\"translationId\":7,\"bookCode\":\"GEN\",\"chapter\":1}"},
        {"[1,\"GEN\"]", "invalid length 2, expected struct ReadingPosition with 3 elements at line 1 column 9"},
        {"{\"translationId\":1.0,\"bookCode\":\"GEN\",\"chapter\":1}", "invalid type: floating point `1.0`, expected i64 at line 1 column 20"},
        {"{\"translationId\":9223372036854775808,\"bookCode\":\"GEN\",\"chapter\":1}",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 36"},
        {"{\"translationId\":1,\"bookCode\":\"GEN\",\"chapter\":4294967296}",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 56"},
        {"{\"translationId\":1,\"bookCode\":\"GEN\",\"chapter\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 48"},
        {"{\"translationId\":1,\"bookCode\":\"GEN\",\"chapter\":1e0}", "invalid type: floating point `1.0`, expected u32 at line 1 column 49"},
        {"{\"translationId\":1,\"bookCode\":5,\"chapter\":1}", "invalid type: integer `5`, expected a string at line 1 column 31"},
        {"{\"bookCode\":\"GEN\"}", "missing field `translationId` at line 1 column 18"},
        {"{\"translationId\":1,\"chapter\":1}", "missing field `bookCode` at line 1 column 31"},
        {"{\"translationId\":1,\"translationId\":2,\"bookCode\":\"GEN\",\"chapter\":1}", "duplicate field `translationId` at line 1 column 36"},
        {"null", "invalid type: null, expected struct ReadingPosition at line 1 column 4"},
        {"true", "invalid type: boolean `true`, expected struct ReadingPosition at line 1 column 4"},
        {"\"GEN 1\"", "invalid type: string \"GEN 1\", expected struct ReadingPosition at line 1 column 7"},
        {"3", "invalid type: integer `3`, expected struct ReadingPosition at line 1 column 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_position(c.text), c.result) << c.text;

    // As a command argument: no positions, and an over-long array is a length fault.
    EXPECT_EQ(read_position("[1,\"GEN\",1,2]", true), "invalid length 4, expected fewer elements in array");
    EXPECT_EQ(read_position("[1,\"GEN\"]", true), "invalid length 2, expected struct ReadingPosition with 3 elements");
    EXPECT_EQ(read_position("{\"bookCode\":\"GEN\"}", true), "missing field `translationId`");
}

// The canonical check decides whether a stored text may be answered unread. It must hold for
// exactly the texts serialize gives back unchanged: every text it accepts is then already the
// answer, and every other one goes through the reader and the writer.
namespace {

// The answer the slow road gives: the text written again, or the reader's refusal.
std::string rewritten(std::string_view text) { return read_chapter(text); }

const std::string canonical_sample =
    "{\"number\":7,\"content\":[{\"type\":\"element\",\"tag\":\"para\",\"attributes\":{\"id\":\"a\\\\b\",\"style\":\"q1\"},"
    "\"children\":[{\"type\":\"element\",\"tag\":\"verse\",\"attributes\":{\"number\":\"1\",\"style\":\"v\"},\"children\":[]},"
    "{\"type\":\"text\",\"text\":\"Say \\\"\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80\\\" / \\n\\t\\u001f\\u0000\x7f\"}]},"
    "{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{},\"children\":[]}]}";

}  // namespace

TEST(ChapterRecords, CanonicalCheckAcceptsExactlyTheWrittenForm) {
    // Asserted first because the tests that follow depend on it: if the sample did not survive a
    // round trip, accepting it would prove nothing.
    ASSERT_EQ(rewritten(canonical_sample), canonical_sample);
    EXPECT_TRUE(Chapter::is_canonical_text(canonical_sample));
    EXPECT_TRUE(Chapter::is_canonical_text(Chapter{}.serialize()));
    EXPECT_TRUE(Chapter::is_canonical_text(Chapter{4294967295u, {}}.serialize()));
    // Depth 40 lies well inside the reader's limit, so the check has to accept nesting and not
    // only flat chapters.
    EXPECT_TRUE(Chapter::is_canonical_text(nested_chapter(40, true).serialize()));

    // Each text reads (or not) but is not what serialize writes for it.
    const std::vector<std::string> other_forms = {
        "{\"number\":7, \"content\":[]}",                           // white space
        "{\"content\":[],\"number\":7}",                            // member order
        "{\"number\":07,\"content\":[]}",                           // leading zero
        "{\"number\":7.0,\"content\":[]}",                          // not plain decimal
        "{\"number\":4294967296,\"content\":[]}",                   // past u32
        "{\"number\":7,\"content\":[],\"extra\":1}",                // a member the record lacks
        "{\"number\":7,\"content\":[[\"text\",\"a\"]]}",            // the array form of a node
        "{\"number\":7,\"content\":[{\"text\":\"a\",\"type\":\"text\"}]}",
        "{\"number\":7,\"content\":[{\"type\":\"text\",\"text\":\"\\/\"}]}",      // needless escape
        "{\"number\":7,\"content\":[{\"type\":\"text\",\"text\":\"\\u0041\"}]}",  // needless \\u
        "{\"number\":7,\"content\":[{\"type\":\"text\",\"text\":\"\\u001F\"}]}",  // upper-case hex
        "{\"number\":7,\"content\":[{\"type\":\"text\",\"text\":\"\\u000a\"}]}",  // \\n spelt long
        "{\"number\":7,\"content\":[{\"type\":\"text\",\"text\":\"\\ud83d\\ude00\"}]}",
        "{\"number\":7,\"content\":[{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{\"b\":\"1\",\"a\":\"2\"},\"children\":[]}]}",
        "{\"number\":7,\"content\":[{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{\"a\":\"1\",\"a\":\"2\"},\"children\":[]}]}",
        // Byte order, not the order of the escaped spelling: "\n" (0x0A) sorts before "0".
        "{\"number\":7,\"content\":[{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{\"0\":\"1\",\"\\n\":\"2\"},\"children\":[]}]}",
        "{\"number\":7,\"content\":[]} ",                           // trailing white space
        "{\"number\":7,\"content\":[{\"type\":\"text\",\"text\":\"\xC3\"}]}",      // broken UTF-8
        "{\"number\":7,\"content\":[{\"type\":\"text\",\"text\":\"\xED\xA0\x80\"}]}",  // a surrogate
        "{\"number\":7,\"content\":[{\"type\":\"text\",\"text\":\"a\tb\"}]}",      // raw control
        "{\"number\":7,\"content\":[",                              // cut short
        "",
    };
    for (const std::string& text : other_forms) {
        EXPECT_FALSE(Chapter::is_canonical_text(text)) << text;
        // Guards the list itself. If the writer changed so that one of these texts became its own
        // output, this line would fail and show that the entry no longer belongs here.
        EXPECT_NE(rewritten(text), text) << text;
    }
    // In byte order the escaped name comes first and the text is canonical.
    const std::string ordered =
        "{\"number\":7,\"content\":[{\"type\":\"element\",\"tag\":\"p\",\"attributes\":{\"\\n\":\"2\",\"0\":\"1\"},\"children\":[]}]}";
    // The line feed is byte 0x0A and sorts before "0", 0x30, although its escaped spelling starts
    // with a backslash, 0x5C, which would sort after it. A check that compared the escaped
    // spellings would refuse this text.
    EXPECT_EQ(rewritten(ordered), ordered);
    EXPECT_TRUE(Chapter::is_canonical_text(ordered));

    // Deeper than the reader allows: refused by both, so never answered unread.
    EXPECT_FALSE(Chapter::is_canonical_text(nested_chapter(70, true).serialize()));
}

// Every text one byte away from a canonical one (each byte replaced by each of a set of bytes
// that matter to JSON, or dropped): accepted exactly when serialize gives it back unchanged.
TEST(ChapterRecords, CanonicalCheckAgreesWithTheReaderOnEveryOneByteChange) {
    // Holds JSON punctuation, digits, letters used in escapes and hex, control bytes, and bytes
    // that start, continue or can never occur in a UTF-8 sequence.
    std::string replacements = "\"\\/{}[],: 0179aunAFbtr\x01\x7f\x80\xC3\xE2\xED\xF0\xFF";
    // Added separately because a string built from a literal ends at the first zero byte.
    replacements.push_back('\0');
    std::size_t accepted = 0;
    for (std::size_t at = 0; at < canonical_sample.size(); ++at) {
        // The first variant drops the byte; the others replace it, so lengths one short and
        // unchanged are both tried.
        std::vector<std::string> variants = {canonical_sample.substr(0, at) + canonical_sample.substr(at + 1)};
        for (char byte : replacements) {
            // Replacing a byte by itself would give the sample back, which is not a change and
            // would only inflate the accepted count.
            if (byte == canonical_sample[at]) continue;
            std::string changed = canonical_sample;
            changed[at] = byte;
            variants.push_back(std::move(changed));
        }
        for (const std::string& text : variants) {
            const bool canonical = Chapter::is_canonical_text(text);
            // Works in both directions: it fails when the check accepts a text that would be
            // rewritten and when it refuses one that would not. In the attribute "id", changing
            // "i" to "a" keeps the order before "style" and stays canonical, while "t" gives "td",
            // which sorts after it and must be refused. A text the reader refuses comes back as an
            // error sentence and so counts as different.
            EXPECT_EQ(canonical, rewritten(text) == text) << "byte " << at << ": " << text;
            accepted += canonical;
        }
    }
    // Some one-byte changes are canonical too (another letter of a text), so both sides are tried.
    EXPECT_GT(accepted, 100u);
}
