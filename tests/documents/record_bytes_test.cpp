// Every study-document record read from a small fixture and written again: the bytes written
// and each refusal's text, case by case, as the stored documents and imports already hold them.
// The outputs were taken from the readers and writers as they stood before the records' fields
// were declared in one table, so a table that drops, renames or reorders a field, or reads the
// fields in another order, shows here.
#include "documents/records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace eluvora::documents {
namespace {

// Parses each fixture as JSON, hands the value to one of three record readers and compares the
// answer, as text, with the string a table expects. A record that is read is written out again and
// a refusal becomes "error: " plus its message, so one string comparison covers both outcomes.
// Table rows name their reader by a key, which the first test looks up in a map before the call.
// The second test uses no reader: it builds resources in code and checks only their writer. The
// tests share constant data alone, so they can run in any order.
std::string document_answer(const std::string& text) {
    auto value = json::parse(text);
    // Text that is not valid JSON answers with a prefix no expected string in the table has, so a
    // slip in a fixture fails its case instead of passing for a refusal by the reader. A repeated
    // key does get past the parser: the case with "sections" twice expects "error: ", which comes
    // from the reader.
    if (!value.ok()) return "parse: " + value.error();
    auto document = read_resource_document(value.value());
    return document.ok() ? stored_document_text(*document) : "error: " + document.error();
}

// Follows the same steps as document_answer, through the other document reader. The PDF fixture
// stands in the table under both keys with one expected text, so the two readers are held to the
// same stored form. The parsed value is local to the call, so whatever a reader does to it cannot
// reach another case.
std::string taken_answer(const std::string& text) {
    auto value = json::parse(text);
    if (!value.ok()) return "parse: " + value.error();
    auto document = take_resource_document(value.value());
    return document.ok() ? stored_document_text(*document) : "error: " + document.error();
}

std::string input_answer(const std::string& text) {
    auto value = json::parse(text);
    if (!value.ok()) return "parse: " + value.error();
    // The name is read before the text, whatever their order in the object: {"text":1,"name":2} is
    // wrong twice, and the expected refusal is for the 2 at column 18, not for the 1 at column 9.
    auto input = TextResourceInput::deserialize(value.value());
    if (!input.ok()) return "error: " + input.error();
    // Name and text are joined without JSON escapes. A document left out and a null one give the
    // same "none": ["a.txt","hi"] and ["a.txt","hi",null] both answer a.txt|hi|none.
    return input->name + "|" + input->text + "|" + (input->document ? stored_document_text(*input->document) : "none");
}

// A key here is what a table row writes as its reader, so renaming one means changing its rows
// too.
const std::map<std::string, std::function<std::string(const std::string&)>> RECORD_READERS{
    {"document", document_answer},
    {"taken", taken_answer},
    {"input", input_answer},
};

struct RecordCase {
    const char* reader;
    const char* input;
    const char* expected;
};

// The columns in the refusals count from 1 and give the last character of the value at fault. The
// input null is refused at column 4, and ["epub",[["One","x"]]] at column 22, its closing bracket.
// A space added to a refused fixture before that point therefore moves the expected column.
const RecordCase RECORD_CASES[] = {
    {"document",
     R"~({"format":"pdf","sections":[{"title":"Page 1","text":"a\"b"}],"data":"JVBERi0="})~",
     R"~({"format":"pdf","sections":[{"title":"Page 1","text":"a\"b"}],"data":"JVBERi0="})~"},
    {"document",
     R"~({"data":null,"sections":[["One","x"],{"text":"y","title":"Two","z":1}],"format":"epub","extra":{"b":1}})~",
     R"~({"format":"epub","sections":[{"title":"One","text":"x"},{"title":"Two","text":"y"}],"data":null})~"},
    {"document",
     R"~(["epub",[["One","x"]]])~",
     R"~(error: invalid length 2, expected struct ResourceDocument with 3 elements at line 1 column 22)~"},
    {"document",
     R"~(["epub",[],null,1])~",
     R"~(error: trailing characters at line 1 column 17)~"},
    {"document",
     R"~({"sections":[],"format":1})~",
     R"~(error: invalid type: integer `1`, expected a string at line 1 column 25)~"},
    {"document",
     R"~({"sections":1,"format":"pdf"})~",
     R"~(error: invalid type: integer `1`, expected a sequence at line 1 column 13)~"},
    {"document",
     R"~({"format":"pdf","sections":[{"title":1,"text":2}]})~",
     R"~(error: invalid type: integer `1`, expected a string at line 1 column 38)~"},
    {"document",
     R"~({"format":"pdf","sections":[{"text":2}]})~",
     R"~(error: missing field `title` at line 1 column 38)~"},
    {"document",
     R"~({"format":"pdf","sections":[],"data":7})~",
     R"~(error: invalid type: integer `7`, expected a string at line 1 column 38)~"},
    {"document",
     R"~({"data":"x"})~",
     R"~(error: missing field `format` at line 1 column 12)~"},
    {"document",
     R"~({"format":"pdf","sections":[],"sections":[]})~",
     R"~(error: duplicate field `sections` at line 1 column 43)~"},
    {"document",
     R"~({"format":"pdf","sections":[["a"]]})~",
     R"~(error: invalid length 1, expected struct ResourceSection with 2 elements at line 1 column 33)~"},
    {"document",
     R"~([])~",
     R"~(error: invalid length 0, expected struct ResourceDocument with 3 elements at line 1 column 2)~"},
    {"document",
     R"~("pdf")~",
     R"~(error: invalid type: string "pdf", expected struct ResourceDocument at line 1 column 5)~"},
    {"document",
     R"~(null)~",
     R"~(error: invalid type: null, expected struct ResourceDocument at line 1 column 4)~"},
    {"taken",
     R"~({"format":"pdf","sections":[{"title":"Page 1","text":"a\"b"}],"data":"JVBERi0="})~",
     R"~({"format":"pdf","sections":[{"title":"Page 1","text":"a\"b"}],"data":"JVBERi0="})~"},
    {"taken",
     R"~(["epub",[["One","x"]],null])~",
     R"~({"format":"epub","sections":[{"title":"One","text":"x"}],"data":null})~"},
    {"taken",
     R"~({"format":"pdf","sections":{}})~",
     R"~(error: invalid type: map, expected a sequence at line 1 column 29)~"},
    {"taken",
     R"~({"format":"pdf","sections":[{"title":"t","text":3}]})~",
     R"~(error: invalid type: integer `3`, expected a string at line 1 column 49)~"},
    {"taken",
     R"~({"format":"pdf","sections":[],"data":false})~",
     R"~(error: invalid type: boolean `false`, expected a string at line 1 column 42)~"},
    {"taken",
     R"~({"sections":[]})~",
     R"~(error: missing field `format` at line 1 column 15)~"},
    {"input",
     R"~(["a.txt","hi"])~",
     R"~(a.txt|hi|none)~"},
    {"input",
     R"~(["a.txt","hi",null])~",
     R"~(a.txt|hi|none)~"},
    {"input",
     R"~({"document":{"format":"epub","sections":[]},"text":"t","name":"n","other":1})~",
     R"~(n|t|{"format":"epub","sections":[],"data":null})~"},
    {"input",
     R"~(["b.epub","x",["epub",[["One","x"]],null]])~",
     R"~(b.epub|x|{"format":"epub","sections":[{"title":"One","text":"x"}],"data":null})~"},
    {"input",
     R"~(["a.txt"])~",
     R"~(error: invalid length 1, expected struct TextResourceInput with 3 elements at line 1 column 9)~"},
    {"input",
     R"~(["a","b",null,1])~",
     R"~(error: trailing characters at line 1 column 15)~"},
    {"input",
     R"~({"name":"a.txt"})~",
     R"~(error: missing field `text` at line 1 column 16)~"},
    {"input",
     R"~({"text":1,"name":2})~",
     R"~(error: invalid type: integer `2`, expected a string at line 1 column 18)~"},
    {"input",
     R"~({"name":"n","text":"t","document":{"format":"pdf"}})~",
     R"~(error: missing field `sections` at line 1 column 50)~"},
    {"input",
     R"~({"name":"n","text":"t","document":"x"})~",
     R"~(error: invalid type: string "x", expected struct ResourceDocument at line 1 column 37)~"},
    {"input",
     R"~(7)~",
     R"~(error: invalid type: integer `7`, expected struct TextResourceInput at line 1 column 1)~"},
};

TEST(DocumentRecordBytes, EveryRecordReadsAndRefusesAsBefore) {
    for (const RecordCase& c : RECORD_CASES) {
        const auto reader = RECORD_READERS.find(c.reader);
        // An unknown key ends the test here, because calling through the map's end iterator would
        // be undefined. A wrong answer below only marks its case as failed, and the loop goes on.
        ASSERT_NE(reader, RECORD_READERS.end()) << c.reader;
        EXPECT_EQ(reader->second(c.input), c.expected) << c.reader << " " << c.input;
    }
}

TEST(DocumentRecordBytes, StudyResourceWritesAsBefore) {
    // The two entries are opposites: the first has text and no document, the second a document and
    // no text. An absent member leaves no key behind in the output, not even a null.
    const StudyResource entries[] = {
        {1, "a\"b.txt", -3, std::string("line\nnext"), "text", std::nullopt},
        {2, "p.pdf", 0, std::nullopt, "pdf", ResourceDocument{"pdf", {{"Page 1", ""}, {"Page 2", "x"}}, std::string("JVBERi0=")}},
    };
    // Paired with entries by index, and the loop counts entries only, so both arrays must grow
    // together and keep one order.
    const char* expected[] = {
        R"~({"id":1,"name":"a\"b.txt","createdAt":-3,"text":"line\nnext","format":"text"})~",
        R"~({"id":2,"name":"p.pdf","createdAt":0,"format":"pdf","document":{"format":"pdf","sections":[{"title":"Page 1","text":""},{"title":"Page 2","text":"x"}],"data":"JVBERi0="}})~",
    };
    for (std::size_t k = 0; k < std::size(entries); ++k) {
        json::Writer out;
        entries[k].serialize(out);
        EXPECT_EQ(out.take(), expected[k]) << k;
    }
}

}  // namespace
}  // namespace eluvora::documents
