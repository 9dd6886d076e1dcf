// The stored note request: what the reader accepts, and that the writer always gives the
// seven members in order with "content" in key order.
#include "notes/save_note_request.hpp"

#include <gtest/gtest.h>

using namespace eluvora;
using namespace eluvora::notes;

namespace {

// Checks the text form of a note request in both directions. rewrite parses a text and gives
// either its serialized form or the error, so one table can hold accepted and refused inputs side
// by side. The other tests cover the nesting limit, a request built in code that must survive
// writing and reading, the exact matching of member names, and errors of a request read as a
// command argument.
std::string rewrite(std::string_view text) {
    auto r = parse_save_note_request(text);
    return r.ok() ? r->serialize() : r.error();
}

}  // namespace

// Objects may give members in any order and with spaces, and unknown members are dropped. A
// request member given twice is refused, but inside content a repeated key keeps its last value:
// "a":2.50 followed by "a":3 is written as 3.
TEST(SaveNoteRequestForm, ReadsAndRewritesStoredTexts) {
    // Only verses, title and content are required. A missing id, position or notebookId is written
    // as null and missing tags as an empty list, yet tags sent as null are refused.
    struct Case {
        // The array form takes the same members by place. Five elements are enough and seven are
        // the full set; four give an invalid length, and an eighth counts as trailing characters.
        const char* text;
        // Numbers in content may change spelling: 1e2 becomes 100.0 and -0 becomes -0.0. Typed
        // members are checked for range, so 9223372036854775808 is one too many for an i64 and
        // 4294967296 one too many for a u32.
        const char* result;
    } cases[] = {
        {"{\"verses\":[],\"title\":\"\",\"content\":null}",
         "{\"id\":null,\"position\":null,\"verses\":[],\"title\":\"\",\"content\":null,\"tags\":[],\"notebookId\":null}"},
        {" { \"notebookId\" : 4 , \"tags\" : [\"a\"] , \"content\" : {\"type\":\"doc\",\"content\":[{\"b\":1,\"a\":2.50,\"a\":3}]},"
         " \"title\" : \"T\" , \"verses\" : [\"1\",\"2a\"] , \"position\" : {\"chapter\":3,\"bookCode\":\"JHN\",\"translationId\":1} ,"
         " \"id\" : -5 , \"extra\" : [1,{}] }\n",
         "{\"id\":-5,\"position\":{\"translationId\":1,\"bookCode\":\"JHN\",\"chapter\":3},\"verses\":[\"1\",\"2a\"],\"title\":\"T\","
         "\"content\":{\"content\":[{\"a\":3,\"b\":1}],\"type\":\"doc\"},\"tags\":[\"a\"],\"notebookId\":4}"},
        {"{\"position\":[1,\"JHN\",3],\"verses\":[],\"title\":\"\",\"content\":[1.5,1e2,-0,18446744073709551615,true,\"\\u001b\"]}",
         "{\"id\":null,\"position\":{\"translationId\":1,\"bookCode\":\"JHN\",\"chapter\":3},\"verses\":[],\"title\":\"\","
         "\"content\":[1.5,100.0,-0.0,18446744073709551615,true,\"\\u001b\"],\"tags\":[],\"notebookId\":null}"},
        // A document's integers keep every digit, beyond 64 bits too.
        {"{\"verses\":[],\"title\":\"\",\"content\":{\"n\":12345678901234567890123,\"m\":[-98765432109876543210]}}",
         "{\"id\":null,\"position\":null,\"verses\":[],\"title\":\"\","
         "\"content\":{\"m\":[-98765432109876543210],\"n\":12345678901234567890123},\"tags\":[],\"notebookId\":null}"},
        {"{\"id\":null,\"position\":null,\"notebookId\":null,\"verses\":[],\"title\":\"\",\"content\":{}}",
         "{\"id\":null,\"position\":null,\"verses\":[],\"title\":\"\",\"content\":{},\"tags\":[],\"notebookId\":null}"},
        {"[null,null,[],\"t\",{}]",
         "{\"id\":null,\"position\":null,\"verses\":[],\"title\":\"t\",\"content\":{},\"tags\":[],\"notebookId\":null}"},
        {"[1,null,[],\"t\",{},[\"x\"],2]",
         "{\"id\":1,\"position\":null,\"verses\":[],\"title\":\"t\",\"content\":{},\"tags\":[\"x\"],\"notebookId\":2}"},
        {"{\"Title\":\"x\",\"verses\":[],\"title\":\"\",\"content\":null}",
         "{\"id\":null,\"position\":null,\"verses\":[],\"title\":\"\",\"content\":null,\"tags\":[],\"notebookId\":null}"},
        // Refusals.
        {"{\"verses\":[],\"title\":\"\"}", "missing field `content` at line 1 column 24"},
        {"{\"title\":\"\",\"content\":null}", "missing field `verses` at line 1 column 27"},
        {"{\"verses\":[],\"content\":null}", "missing field `title` at line 1 column 28"},
        {"{\"verses\":[],\"title\":\"\",\"content\":null,\"tags\":null}", "invalid type: null, expected a sequence at line 1 column 50"},
        {"{\"verses\":null,\"title\":\"\",\"content\":null}", "invalid type: null, expected a sequence at line 1 column 14"},
        {"{\"id\":\"5\",\"verses\":[],\"title\":\"\",\"content\":null}", "invalid type: string \"5\", expected i64 at line 1 column 9"},
        {"{\"id\":1.0,\"verses\":[],\"title\":\"\",\"content\":null}", "invalid type: floating point `1.0`, expected i64 at line 1 column 9"},
        {"{\"notebookId\":9223372036854775808,\"verses\":[],\"title\":\"\",\"content\":null}",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 33"},
        {"{\"title\":\"a\",\"title\":\"b\",\"verses\":[],\"content\":null}", "duplicate field `title` at line 1 column 24"},
        {"{\"verses\":[1],\"title\":\"\",\"content\":null}", "invalid type: integer `1`, expected a string at line 1 column 12"},
        {"{\"position\":{\"translationId\":1,\"bookCode\":\"JHN\"},\"verses\":[],\"title\":\"\",\"content\":null}",
         "missing field `chapter` at line 1 column 48"},
        {"{\"position\":[1,\"JHN\",4294967296],\"verses\":[],\"title\":\"\",\"content\":null}",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 31"},
        {"[null,null,[],\"t\"]", "invalid length 4, expected struct SaveNoteRequest with 7 elements at line 1 column 18"},
        {"[null,null,[],\"t\",{},[],null,1]", "trailing characters at line 1 column 30"},
        {"\"x\"", "invalid type: string \"x\", expected struct SaveNoteRequest at line 1 column 3"},
        {"{\"verses\":[],\"title\":\"\",\"content\":null} {}", "trailing characters at line 1 column 41"},
    };
    // A refusal is compared with its line and column. A missing member is reported at the closing
    // bracket, for example column 24 of a text that is 24 characters long.
    for (const auto& c : cases) EXPECT_EQ(rewrite(c.text), c.result) << c.text;
}

TEST(SaveNoteRequestForm, ContentDepthCountsTheRequestAsTheFirstLevel) {
    auto with_content = [](std::size_t depth) {
        return "{\"verses\":[],\"title\":\"\",\"content\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    // The request object is the first level, so 126 arrays reach level 127 and pass, while one
    // more array is refused.
    EXPECT_TRUE(parse_save_note_request(with_content(126)).ok());
    auto deep = parse_save_note_request(with_content(127));
    ASSERT_FALSE(deep.ok());
    // The text before the arrays is 34 characters long, so the 127th opening bracket stands at
    // column 161, where reading stops.
    EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 161");
}

TEST(SaveNoteRequestForm, TextWrittenByTheWriterReadsBackUnchanged) {
    SaveNoteRequest request;
    request.id = 9;
    // Chapter 0 is accepted because reading and writing check only the form of a position, not
    // whether the library has it.
    request.position = library::ReadingPosition{2, "GEN", 0};
    request.verses = {"1", "2"};
    request.title = "Qu\"ote";
    auto content = json::parse("{\"z\":[{\"y\":null,\"x\":\"/\\u007f\"}],\"a\":0.1}");
    ASSERT_TRUE(content.ok());
    request.content = *content;
    // The written text has content in key order, so the built content is put in that order too;
    // otherwise z before a would differ from what is read back.
    json::make_canonical(request.content);
    request.tags = {"t"};
    std::string text = request.serialize();
    // The character 7F is written as a raw byte and the slash without a backslash, though both
    // could be escaped in JSON. The notebookId was never set and is written as null.
    EXPECT_EQ(text,
              "{\"id\":9,\"position\":{\"translationId\":2,\"bookCode\":\"GEN\",\"chapter\":0},\"verses\":[\"1\",\"2\"],"
              "\"title\":\"Qu\\\"ote\",\"content\":{\"a\":0.1,\"z\":[{\"x\":\"/\x7F\",\"y\":null}]},\"tags\":[\"t\"],\"notebookId\":null}");
    auto back = parse_save_note_request(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, request);
    // Writing again must give the same bytes, so a stored text does not drift each time it is read
    // and saved.
    EXPECT_EQ(back->serialize(), text);
}

TEST(SaveNoteRequestForm, KeyMatchingIsExact) {
    EXPECT_EQ(match_save_note_request_key("notebookId"), SaveNoteRequestKey::notebookId);
    EXPECT_EQ(match_save_note_request_key("content"), SaveNoteRequestKey::content);
    EXPECT_EQ(match_save_note_request_key("id"), SaveNoteRequestKey::id);
    // A different case, a trailing space and an empty key all fall to other, so such members are
    // ignored like any unknown one.
    EXPECT_EQ(match_save_note_request_key("notebookid"), SaveNoteRequestKey::other);
    EXPECT_EQ(match_save_note_request_key("id "), SaveNoteRequestKey::other);
    EXPECT_EQ(match_save_note_request_key(""), SaveNoteRequestKey::other);
}

TEST(SaveNoteRequestForm, AsACommandArgumentErrorsCarryNoPosition) {
    auto v = json::parse("{\"verses\":[],\"title\":\"\"}");
    json::forget_positions(*v);
    auto r = SaveNoteRequest::deserialize(*v);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "missing field `content`");
}
