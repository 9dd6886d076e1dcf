// Reading study documents in their accepted forms and writing the stored form.
#include "documents/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eluvora;
using namespace eluvora::documents;

namespace {

// Checks how study documents and text inputs are read from JSON in their object and array forms,
// and how the stored form is written. Documents go from text through parse_resource_document, and
// a document that is accepted is written again, so differing inputs can be compared by their one
// stored text. Refusals are matched on part of the message only. The writer test builds its
// resources in code and passes them through a single writer, emptied by take() after each result.
std::string read_answer(std::string_view text) {
    auto document = parse_resource_document(text);
    return document.ok() ? stored_document_text(*document) : "error: " + document.error();
}

}  // namespace

TEST(ResourceDocumentReader, AcceptsEveryInputFormAndWritesOneStoredForm) {
    const std::string stored = R"({"format":"pdf","sections":[{"title":"Page 1","text":"a\"b"}],"data":"JVBERi0="})";
    const std::string epub = R"({"format":"epub","sections":[{"title":"One","text":"x"}],"data":null})";
    struct Case {
        std::string input;
        std::string expected;
    };
    // The first row feeds the stored form back in and expects it unchanged. The others vary key
    // order, unknown keys, arrays in place of objects and outer white space. Data left out of an
    // object is stored as null, just like data given as null.
    const std::vector<Case> cases = {
        {stored, stored},
        {R"({"data":"JVBERi0=","extra":[1,2],"sections":[{"text":"a\"b","title":"Page 1","more":0}],"format":"pdf"})", stored},
        {R"(["pdf",[["Page 1","a\"b"]],"JVBERi0="])", stored},
        {" \t\r\n" + stored + " \t\r\n", stored},
        {R"({"format":"epub","sections":[["One","x"]]})", epub},
        {R"({"format":"epub","sections":[["One","x"]],"data":null})", epub},
        {R"(["epub",[{"title":"One","text":"x"}],null])", epub},
    };
    for (const Case& c : cases) EXPECT_EQ(read_answer(c.input), c.expected) << c.input;
}

TEST(ResourceDocumentReader, RefusesWrongShapesWithTheReadersError) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"format":"pdf","format":"pdf","sections":[]})", "duplicate field `format`"},
        {R"({"sections":[]})", "missing field `format`"},
        {R"({"format":"pdf"})", "missing field `sections`"},
        {R"({"format":"epub","sections":[{"title":"One"}]})", "missing field `text`"},
        {R"({"format":"epub","sections":[{"title":"a","title":"b","text":""}]})", "duplicate field `title`"},
        {R"({"format":"epub","sections":[["One"]]})", "invalid length 1"},
        {R"({"format":"epub","sections":[["One","x","y"]]})", "trailing characters"},
        {R"(["epub",[]])", "invalid length 2"},
        {R"({"format":1,"sections":[]})", "invalid type: integer `1`"},
        {R"({"format":"epub","sections":{}})", "invalid type: map"},
        {R"({"format":"epub","sections":[]} x)", "trailing characters"},
        {R"({"format":"epub","sections":[]}\f)", ""},
    };
    for (const auto& [input, message] : cases) {
        auto document = parse_resource_document(input);
        ASSERT_FALSE(document.ok()) << input;
        // A substring is enough, so the rest of the message, such as a position, can change
        // without failing here. "invalid length 2" stands for an array with too few values,
        // "trailing characters" for one with too many.
        EXPECT_NE(document.error().find(message), std::string::npos) << input << " -> " << document.error();
    }
}

TEST(StudyResourceWriter, LeavesOutAbsentTextAndDocument) {
    // The time needs a 64-bit integer: 1700000000000 is far beyond the 32-bit range.
    StudyResource entry{7, "Psalms.md", 1700000000000, std::nullopt, "text", std::nullopt};
    json::Writer out;
    entry.serialize(out);
    EXPECT_EQ(out.take(), R"({"id":7,"name":"Psalms.md","createdAt":1700000000000,"format":"text"})");

    StudyResource full{8, "b.epub", 5, std::string("x"), "epub", ResourceDocument{"epub", {{"One", "x"}}, std::nullopt}};
    // Reuses the writer, so this also relies on take() leaving it empty; otherwise the first entry
    // would appear again in front of the second.
    full.serialize(out);
    EXPECT_EQ(out.take(), R"({"id":8,"name":"b.epub","createdAt":5,"text":"x","format":"epub",)"
                          R"("document":{"format":"epub","sections":[{"title":"One","text":"x"}],"data":null}})");

    out.begin_object();
    // Writes a key with its value, so it needs an object already open. Unlike serialize, which
    // drops an absent document, it writes null for one.
    write_document_field(out, std::nullopt);
    out.end_object();
    EXPECT_EQ(out.take(), R"({"document":null})");
}

TEST(TextResourceInputReader, TakesTwoOrThreeValuesOrAnObject) {
    auto read = [](std::string_view text) {
        // The parse result is not checked, so these fixtures must be valid JSON.
        auto value = json::parse(text).value();
        return TextResourceInput::deserialize(value);
    };
    // The parentheses around the expected value keep the commas in its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(*read(R"(["a.txt","hi"])"), (TextResourceInput{"a.txt", "hi", std::nullopt}));
    EXPECT_EQ(*read(R"({"text":"hi","name":"a.txt","document":null})"), (TextResourceInput{"a.txt", "hi", std::nullopt}));
    EXPECT_EQ(*read(R"(["b.epub","x",["epub",[["One","x"]],null]])"),
              (TextResourceInput{"b.epub", "x", ResourceDocument{"epub", {{"One", "x"}}, std::nullopt}}));
    EXPECT_FALSE(read(R"(["a.txt"])").ok());
    EXPECT_FALSE(read(R"({"name":"a.txt"})").ok());
}
