// The note document walk: vocabulary in both modes, marks, attributes, children, depth, the
// plain text it builds and the limits on it. Each case is a document and what the walk says.
#include "notes/attachments.hpp"
#include "notes/document.hpp"
#include "support/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace eluvora::notes {
namespace {

// Shared by most of the shape cases in this test file. The sentences are compared byte for byte,
// so a changed wording in the walk fails the cases that expect it even when the refusal itself is
// right.
constexpr const char* UNSUPPORTED = "This document contains unsupported formatting.";
constexpr const char* TOO_DEEP = "This document is nested too deeply.";
// Answered when a citation's attributes could be read but hold a bad value, such as a book code
// with a space. Attributes that cannot be read at all, such as a chapter given as a string, answer
// UNSUPPORTED instead.
constexpr const char* CITATION = "This passage citation is invalid.";
// A wordStudyContext node without attrs answers UNSUPPORTED. Once attrs is there, a missing or
// faulty "data" answers this sentence.
constexpr const char* WORD_STUDY = "This word-study attachment is invalid.";
constexpr const char* EMPTY = "Write something before saving your note.";

// The walk's result flattened so that one comparison covers both endings. `ok` says which of its
// two meanings `text` has.
struct Outcome {
    bool ok;
    std::string text;  // plain text, or the sentence
};
Outcome text(std::string t) { return {true, std::move(t)}; }
Outcome refused(std::string sentence) { return {false, std::move(sentence)}; }

// The defaults are the stricter reading of an ordinary note. run() passes a vocabulary but leaves
// `empty` at Refused, so the cases for allowed empty documents call this directly.
Outcome walk(const std::string& json_text, Vocabulary vocabulary = Vocabulary::Note,
             EmptyDocument empty = EmptyDocument::Refused) {
    auto value = json::parse(json_text);
    // A document that is not readable JSON comes back with a prefix that no expected sentence has.
    // A typing slip in a case therefore fails it instead of passing as the refusal it expects,
    // even where a test compares the text alone.
    if (!value.ok()) return refused("unreadable test input: " + value.error());
    auto result = validate_note_document(*value, empty, vocabulary);
    if (result.ok()) return text(*result);
    return refused(result.error());
}

// A document holding one paragraph with the given inline nodes.
std::string para(const std::string& inline_nodes) {
    // The nodes are spliced in as raw JSON, so the caller writes the commas between them. The tail
    // closes, in turn, the paragraph's list, the paragraph, the document's list and the document.
    return R"({"type":"doc","content":[{"type":"paragraph","content":[)" + inline_nodes + "]}]}";
}
// A document holding the given block nodes.
std::string blocks(const std::string& block_nodes) { return R"({"type":"doc","content":[)" + block_nodes + "]}"; }
std::string txt(const std::string& s) { return R"({"type":"text","text":")" + s + R"("})"; }
// The smallest block with text. It adds one line holding "x", so the expected text of a nested
// document can be read off by counting its P blocks.
const std::string P = R"({"type":"paragraph","content":[{"type":"text","text":"x"}]})";

// Repeats bytes without looking at them. With a unit of one character, n is the character count
// even where that character takes several bytes.
std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}
std::string joined(const std::string& s, std::size_t n) {
    std::string out;
    // The comma goes before every item but the first, so joined("c", 3) gives "c,c,c" and a count
    // of 0 gives an empty string, with no stray comma to break the JSON list around it.
    for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + s;
    return out;
}

struct Case {
    const char* name;
    std::string document;
    Vocabulary vocabulary;
    Outcome expected;
};

// Uses EXPECT, not ASSERT, so one failing case does not hide the ones after it.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Outcome got = walk(c.document, c.vocabulary);
        // The message prints what came back: the refusal sentence when a text was expected, or the
        // text when a refusal was.
        EXPECT_EQ(got.ok, c.expected.ok) << c.name << ": " << got.text;
        EXPECT_EQ(got.text, c.expected.text) << c.name;
    }
}

constexpr Vocabulary N = Vocabulary::Note;
// Neither vocabulary contains the other. In the cases below a manuscript refuses tables, rules,
// links, code marks and headings of level 4, yet takes a bold mark on a hard break, which a note
// refuses.
constexpr Vocabulary M = Vocabulary::Manuscript;

TEST(NoteDocument, RootAndShape) {
    // A root that is not an object of type "doc" has its own sentence, and faults from its content
    // down answer UNSUPPORTED. An empty "marks" list on the root is already a fault because the
    // key itself is not allowed there, while keys the walk does not know, such as "id", are passed
    // over.
    run({
        {"root not an object", R"([1])", N, refused("Expected a text document.")},
        {"root type Doc", R"({"type":"Doc","content":[]})", N, refused("Expected a text document.")},
        {"root without type", R"({"content":[]})", N, refused("Expected a text document.")},
        {"doc without content", R"({"type":"doc"})", N, refused(UNSUPPORTED)},
        {"doc with empty content", R"({"type":"doc","content":[]})", N, refused(UNSUPPORTED)},
        {"doc with marks", R"({"type":"doc","marks":[],"content":[)" + P + "]}", N, refused(UNSUPPORTED)},
        {"content not a list", R"({"type":"doc","content":{}})", N, refused(UNSUPPORTED)},
        {"doc inside doc", blocks(R"({"type":"doc","content":[)" + P + "]}"), N, refused(UNSUPPORTED)},
        {"child not an object", blocks("1"), N, refused(UNSUPPORTED)},
        {"child without type", blocks(R"({"content":[]})"), N, refused(UNSUPPORTED)},
        {"unknown node type", blocks(R"({"type":"video"})"), N, refused(UNSUPPORTED)},
        {"one empty paragraph", blocks(R"({"type":"paragraph"})"), N, refused(EMPTY)},
        {"unknown keys ignored", blocks(R"({"type":"paragraph","id":7,"content":[{"type":"text","text":"a","x":1}]})"), N, text("a")},
    });
    // Allowing an empty document changes the answer for a well-formed one without text, which then
    // gives an empty string.
    EXPECT_EQ(walk(blocks(R"({"type":"paragraph"})"), N, EmptyDocument::Allowed).text, "");
    EXPECT_TRUE(walk(blocks(R"({"type":"paragraph"})"), N, EmptyDocument::Allowed).ok);
    // The allowance does not reach the shape rules: a document with no blocks is still refused, so
    // the smallest accepted empty note is one empty paragraph.
    EXPECT_EQ(walk(R"({"type":"doc","content":[]})", N, EmptyDocument::Allowed).text, UNSUPPORTED);
}

TEST(NoteDocument, ContainersAndChildren) {
    // An item or a cell is not valid on its own. The cases have to wrap it in a list or in a row
    // and table, or the refusal would come from the missing parent and not from the fault being
    // tested.
    const std::string item = R"({"type":"listItem","content":[)" + P + "]}";
    const std::string cell = R"({"type":"tableCell","content":[)" + P + "]}";
    auto row = [&](std::size_t cells) { return R"({"type":"tableRow","content":[)" + joined(cell, cells) + "]}"; };
    // Takes the rows as raw JSON, so a case can also hand it a malformed row, such as one without
    // cells or with a table inside a cell.
    auto table = [&](const std::string& rows) { return blocks(R"({"type":"table","content":[)" + rows + "]}"); };
    // Blocks that make a line are parted by a line feed. A rule makes an empty line, hence
    // "x\n\nx", and 48 cells give 48 "x" with 47 line feeds between them. An empty heading before
    // a paragraph does not show in the result, because white space around the whole text is
    // trimmed.
    run({
        {"empty heading adds a line", blocks(R"({"type":"heading","attrs":{"level":1}},)" + P), N, text("x")},
        {"empty blockquote", blocks(R"({"type":"blockquote"})"), N, refused(UNSUPPORTED)},
        {"empty bullet list", blocks(R"({"type":"bulletList","content":[]})"), N, refused(UNSUPPORTED)},
        {"empty ordered list", blocks(R"({"type":"orderedList"})"), N, refused(UNSUPPORTED)},
        {"empty list item", blocks(R"({"type":"bulletList","content":[{"type":"listItem"}]})"), N, refused(UNSUPPORTED)},
        {"list holding a paragraph", blocks(R"({"type":"bulletList","content":[)" + P + "]}"), N, refused(UNSUPPORTED)},
        {"list item starting with a list",
         blocks(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[)" + item + "]}]}]}"),
         N, refused(UNSUPPORTED)},
        {"list item with a nested list second",
         blocks(R"({"type":"bulletList","content":[{"type":"listItem","content":[)" + P + R"(,{"type":"bulletList","content":[)" + item + "]}]}]}"),
         N, text("x\nx")},
        {"text in a blockquote directly", blocks(R"({"type":"blockquote","content":[)" + txt("a") + "]}"), N, refused(UNSUPPORTED)},
        {"paragraph inside a paragraph", para(P), N, refused(UNSUPPORTED)},
        {"table of one row", table(row(1)), N, text("x")},
        {"row of 48 cells", table(row(48)), N, text(repeat("x\n", 47) + "x")},
        {"row of 49 cells", table(row(49)), N, refused(UNSUPPORTED)},
        {"row without cells", table(R"({"type":"tableRow","content":[]})"), N, refused(UNSUPPORTED)},
        {"empty table", blocks(R"({"type":"table","content":[]})"), N, refused(UNSUPPORTED)},
        {"empty cell", table(R"({"type":"tableRow","content":[{"type":"tableHeader","content":[]}]})"), N, refused(UNSUPPORTED)},
        {"table inside a cell",
         table(R"({"type":"tableRow","content":[{"type":"tableCell","content":[{"type":"table","content":[)" + row(1) + "]}]}]}"),
         N, refused(UNSUPPORTED)},
        {"table in manuscript", table(row(1)), M, refused(UNSUPPORTED)},
        {"horizontal rule", blocks(P + R"(,{"type":"horizontalRule"},)" + P), N, text("x\n\nx")},
        {"horizontal rule with children", blocks(R"({"type":"horizontalRule","content":[)" + txt("a") + "]}"), N, refused(UNSUPPORTED)},
        {"horizontal rule in manuscript", blocks(P + R"(,{"type":"horizontalRule"})"), M, refused(UNSUPPORTED)},
        {"text with empty content", para(R"({"type":"text","text":"a","content":[]})"), N, text("a")},
        {"text with a child", para(R"({"type":"text","text":"a","content":[)" + txt("b") + "]}"), N, refused(UNSUPPORTED)},
        {"empty text", para(txt("")), N, refused(UNSUPPORTED)},
        {"text not a string", para(R"({"type":"text","text":5})"), N, refused(UNSUPPORTED)},
        {"hard break", para(txt("a") + R"(,{"type":"hardBreak"},)" + txt("b")), N, text("a\nb")},
    });
}

TEST(NoteDocument, Marks) {
    // Puts a plain "a" before the marked node, so the expected text shows what that node added:
    // "ab" for a text node. A hard break ignores the "text" key it is given here and adds a line
    // feed, which is trimmed at the end of the document, so that case expects "a".
    auto marked = [](const std::string& node_type, const std::string& marks) {
        return para(txt("a") + R"(,{"type":")" + node_type + R"(","text":"b","marks":)" + marks + "}");
    };
    // The two paragraph cases carry an empty list and are still refused, because on a block the
    // presence of "marks" is the fault. On a text node the same empty list is fine. Mark names are
    // compared with their case, and attributes on a textStyle mark do not matter.
    run({
        {"marks on a paragraph", blocks(R"({"type":"paragraph","marks":[],"content":[)" + txt("a") + "]}"), N, refused(UNSUPPORTED)},
        {"marks on a paragraph, manuscript", blocks(R"({"type":"paragraph","marks":[],"content":[)" + txt("a") + "]}"), M, refused(UNSUPPORTED)},
        {"empty marks on text", marked("text", "[]"), N, text("ab")},
        {"bold on hard break, manuscript", marked("hardBreak", R"([{"type":"bold"}])"), M, text("a")},
        {"bold on hard break, note", marked("hardBreak", R"([{"type":"bold"}])"), N, refused(UNSUPPORTED)},
        {"underline, note", marked("text", R"([{"type":"underline"}])"), N, text("ab")},
        {"underline, manuscript", marked("text", R"([{"type":"underline"}])"), M, text("ab")},
        {"code, note", marked("text", R"([{"type":"code"}])"), N, text("ab")},
        {"code, manuscript", marked("text", R"([{"type":"code"}])"), M, refused(UNSUPPORTED)},
        {"textStyle with attributes", marked("text", R"([{"type":"textStyle","attrs":{"color":"red"}}])"), N, text("ab")},
        {"mark without type", marked("text", R"([{"attrs":{}}])"), N, refused(UNSUPPORTED)},
        {"mark not an object", marked("text", R"(["bold"])"), N, refused(UNSUPPORTED)},
        {"marks not a list", marked("text", R"({"type":"bold"})"), N, refused(UNSUPPORTED)},
        {"unknown mark", marked("text", R"([{"type":"highlight"}])"), N, refused(UNSUPPORTED)},
        {"mark type case", marked("text", R"([{"type":"Bold"}])"), N, refused(UNSUPPORTED)},
    });
}

TEST(NoteDocument, IntegerAttributes) {
    // `attrs` is a fragment that brings its own leading comma. An empty string therefore leaves
    // the key out altogether, which is a different case from an "attrs" object without a level.
    auto heading = [](const std::string& attrs) { return blocks(R"({"type":"heading")" + attrs + R"(,"content":[)" + txt("h") + "]}"); };
    // Built like the heading, with one valid item inside, so that a refusal can come from nothing
    // but the attributes.
    auto list = [](const std::string& attrs) {
        return blocks(R"({"type":"orderedList")" + attrs + R"(,"content":[{"type":"listItem","content":[)" + P + "]}]}");
    };
    // An integer is judged by how it is written: 2.0 and 2e0 equal 2 and are still refused. A list
    // may leave out "start", but a null there is not the same as leaving it out. Its upper bound,
    // 2147483647, is the largest signed 32-bit value. The list's number does not enter the plain
    // text, so the accepted lists give just "x".
    run({
        {"level 1", heading(R"(,"attrs":{"level":1})"), N, text("h")},
        {"level 4 note", heading(R"(,"attrs":{"level":4})"), N, text("h")},
        {"level 6 note", heading(R"(,"attrs":{"level":6})"), N, text("h")},
        {"level 4 manuscript", heading(R"(,"attrs":{"level":4})"), M, refused(UNSUPPORTED)},
        {"level 3 manuscript", heading(R"(,"attrs":{"level":3})"), M, text("h")},
        {"level 0", heading(R"(,"attrs":{"level":0})"), N, refused(UNSUPPORTED)},
        {"level 7", heading(R"(,"attrs":{"level":7})"), N, refused(UNSUPPORTED)},
        {"level missing", heading(R"(,"attrs":{})"), N, refused(UNSUPPORTED)},
        {"attrs missing", heading(""), N, refused(UNSUPPORTED)},
        {"level 2.0", heading(R"(,"attrs":{"level":2.0})"), N, refused(UNSUPPORTED)},
        {"level 2e0", heading(R"(,"attrs":{"level":2e0})"), N, refused(UNSUPPORTED)},
        {"level as a string", heading(R"(,"attrs":{"level":"2"})"), N, refused(UNSUPPORTED)},
        {"list without attrs", list(""), N, text("x")},
        {"list without start", list(R"(,"attrs":{"order":3})"), N, text("x")},
        {"start 1", list(R"(,"attrs":{"start":1})"), N, text("x")},
        {"start 2147483647", list(R"(,"attrs":{"start":2147483647})"), N, text("x")},
        {"start 2147483648", list(R"(,"attrs":{"start":2147483648})"), N, refused(UNSUPPORTED)},
        {"start 0", list(R"(,"attrs":{"start":0})"), N, refused(UNSUPPORTED)},
        {"start -1", list(R"(,"attrs":{"start":-1})"), N, refused(UNSUPPORTED)},
        {"start null", list(R"(,"attrs":{"start":null})"), N, refused(UNSUPPORTED)},
        {"start 1.0", list(R"(,"attrs":{"start":1.0})"), N, refused(UNSUPPORTED)},
    });
}

TEST(NoteDocument, LinksAndNoteLinks) {
    auto link = [](const std::string& href, const std::string& children = txt("site")) {
        return para(R"({"type":"link","attrs":{"href":")" + href + R"("},"content":[)" + children + "]}");
    };
    auto note_link = [](const std::string& key, const std::string& label) {
        return para(R"({"type":"noteLink","attrs":{"key":")" + key + R"(","label":")" + label + R"("}})");
    };
    // A key is exactly 32 hexadecimal digits, in either case. The cases for 31, 33 and a "g" in
    // last place each break one part of that rule.
    const std::string key(32, 'a');
    // Eight bytes long, which is why the href cases add 1992 letters to reach 2000 and 1993 to go
    // one over.
    const std::string https = "https://";
    // A link adds its children's text and not its address, while a note link adds its label. The
    // label case with 198 letters and two spaces is 200 characters long, the most allowed. Its
    // spaces are missing from the expected text only because they stand at the ends of the whole
    // document: between two text nodes they stay, as "a L b" shows.
    run({
        {"https link", link("https://a.example"), N, text("site")},
        {"http link", link("http://a.example"), N, text("site")},
        {"mailto link", link("mailto:a@b.example"), N, text("site")},
        {"upper-case scheme", link("HTTPS://a.example"), N, refused(UNSUPPORTED)},
        {"javascript", link("javascript:alert(1)"), N, refused(UNSUPPORTED)},
        {"href of 2000 bytes", link(https + std::string(1992, 'a')), N, text("site")},
        {"href of 2001 bytes", link(https + std::string(1993, 'a')), N, refused(UNSUPPORTED)},
        {"href with a control character", link("https://a\\u0007b"), N, refused(UNSUPPORTED)},
        {"href with a C1 control", link("https://a\\u0085b"), N, refused(UNSUPPORTED)},
        {"link without children", link("https://a.example", ""), N, refused(UNSUPPORTED)},
        {"link holding a hard break", link("https://a.example", txt("a") + R"(,{"type":"hardBreak"})"), N, text("a")},
        {"link holding a note link", link("https://a.example", R"({"type":"noteLink","attrs":{"key":")" + key + R"(","label":"L"}})"), N, refused(UNSUPPORTED)},
        {"link in manuscript", link("https://a.example"), M, refused(UNSUPPORTED)},
        {"link without href", para(R"({"type":"link","content":[)" + txt("a") + "]}"), N, refused(UNSUPPORTED)},
        {"note link", note_link(key, "Grace"), N, text("Grace")},
        {"note link upper-case key", note_link(std::string(32, 'F'), "Grace"), N, text("Grace")},
        {"note link key of 31", note_link(std::string(31, 'a'), "Grace"), N, refused(UNSUPPORTED)},
        {"note link key of 33", note_link(std::string(33, 'a'), "Grace"), N, refused(UNSUPPORTED)},
        {"note link key not hex", note_link(std::string(31, 'a') + "g", "Grace"), N, refused(UNSUPPORTED)},
        {"note link blank label", note_link(key, "   "), N, refused(UNSUPPORTED)},
        {"note label with spaces kept", note_link(key, " " + std::string(198, 'b') + " ") + "", N, text(std::string(198, 'b'))},
        {"note label inside text keeps spaces", para(txt("a") + R"(,{"type":"noteLink","attrs":{"key":")" + key + R"(","label":" L "}},)" + txt("b")), N, text("a L b")},
        {"note label of 201", note_link(key, std::string(201, 'b')), N, refused(UNSUPPORTED)},
        {"note label with a tab", note_link(key, "a\\tb"), N, refused(UNSUPPORTED)},
        {"note link with children", para(R"({"type":"noteLink","attrs":{"key":")" + key + R"(","label":"L"},"content":[)" + txt("a") + "]}"), N, refused(UNSUPPORTED)},
        {"note link in manuscript", note_link(key, "L"), M, refused(UNSUPPORTED)},
    });
}

TEST(NoteDocument, PdfCitations) {
    const std::string sha(64, 'c');
    // The pages and `top` go in without quotes, so a case can pass any JSON value for them, such
    // as 2.0 or a quoted "0". The title and the digest are quoted here.
    auto pdf = [&](const std::string& first, const std::string& last, const std::string& top,
                   const std::string& digest, const std::string& title = "Book") {
        return para(R"({"type":"pdfCitation","attrs":{"title":")" + title + R"(","firstPage":)" + first +
                    R"(,"lastPage":)" + last + R"(,"top":)" + top + R"(,"sha256":")" + digest + R"("}})");
    };
    run({
        {"one page", pdf("5", "5", "0", sha), N, text("Book \u00B7 p. 5")},
        {"a range", pdf("5", "7", "0.5", sha), N, text("Book \u00B7 p. 5\u20137")},
        {"top 1", pdf("1", "1", "1", sha), N, text("Book \u00B7 p. 1")},
        {"top 1.01", pdf("1", "1", "1.01", sha), N, refused(UNSUPPORTED)},
        {"top negative", pdf("1", "1", "-0.1", sha), N, refused(UNSUPPORTED)},
        {"top as a string", pdf("1", "1", "\"0\"", sha), N, refused(UNSUPPORTED)},
        {"last before first", pdf("6", "5", "0", sha), N, refused(UNSUPPORTED)},
        {"page 10000", pdf("10000", "10000", "0", sha), N, text("Book \u00B7 p. 10000")},
        {"page 10001", pdf("1", "10001", "0", sha), N, refused(UNSUPPORTED)},
        {"page 0", pdf("0", "1", "0", sha), N, refused(UNSUPPORTED)},
        {"page 2.0", pdf("2.0", "3", "0", sha), N, refused(UNSUPPORTED)},
        {"digest with a non-hex letter", pdf("1", "1", "0", std::string(63, 'c') + "x"), N, refused(UNSUPPORTED)},
        {"digest upper case", pdf("1", "1", "0", std::string(64, 'C')), N, text("Book \u00B7 p. 1")},
        {"digest of 63", pdf("1", "1", "0", std::string(63, 'c')), N, refused(UNSUPPORTED)},
        {"title of 800 bytes", pdf("1", "1", "0", sha, std::string(800, 't')), N, text(std::string(800, 't') + " \u00B7 p. 1")},
        {"title of 801 bytes", pdf("1", "1", "0", sha, std::string(801, 't')), N, refused(UNSUPPORTED)},
        {"blank title", pdf("1", "1", "0", sha, "  "), N, refused(UNSUPPORTED)},
        {"pdf in manuscript", pdf("1", "1", "0", sha), M, refused(UNSUPPORTED)},
    });
}

TEST(NoteDocument, PassageCitations) {
    // Takes the whole attributes value as raw JSON, because the walk reads them both as an object
    // and as a list in field order.
    auto cite = [](const std::string& attrs) { return para(R"({"type":"passageCitation","attrs":)" + attrs + "}"); };
    // `verses` and `chapter` go in unquoted so that cases can give them the wrong type. The other
    // fields are quoted strings.
    auto passage = [](const std::string& verses, const std::string& book_code = "JHN", const std::string& chapter = "3",
                      const std::string& abbreviation = "ABC") {
        return R"({"abbreviation":")" + abbreviation + R"(","language":"en","bookCode":")" + book_code +
               R"(","bookName":"John","chapter":)" + chapter + R"(,"verses":)" + verses + "}";
    };
    std::string labels200;
    // Builds 200 labels of 29 letters and one digit, 30 characters each, so a single case sits at
    // the limit on the number of labels and on their length together.
    for (int i = 0; i < 200; ++i) labels200 += std::string(i ? "," : "") + "\"" + std::string(29, 'a') + std::to_string(i % 10) + "\"";
    run({
        {"a run", cite(passage(R"(["16","17"])")), N, text("John 3:16\u201317 (ABC)")},
        {"both modes", cite(passage(R"(["16","17","18"])")), M, text("John 3:16\u201318 (ABC)")},
        {"runs and gaps", cite(passage(R"(["1","3","4"])")), N, text("John 3:1, 3\u20134 (ABC)")},
        {"lettered label", cite(passage(R"(["5a","6","7"])")), N, text("John 3:5a, 6\u20137 (ABC)")},
        {"descending", cite(passage(R"(["3","2"])")), N, text("John 3:3, 2 (ABC)")},
        {"repeat", cite(passage(R"(["2","2"])")), N, text("John 3:2, 2 (ABC)")},
        {"plus sign", cite(passage(R"(["+1","2"])")), N, text("John 3:+1\u20132 (ABC)")},
        {"no wrap past u32", cite(passage(R"(["4294967295","0"])")), N, text("John 3:4294967295, 0 (ABC)")},
        {"chapter 0", cite(passage(R"(["1"])", "JHN", "0")), N, text("John 0:1 (ABC)")},
        {"array form", cite(R"(["ABC","en","JHN","John",3,["16"]])"), N, text("John 3:16 (ABC)")},
        {"extra key", cite(R"({"x":1,"abbreviation":"ABC","language":"en","bookCode":"JHN","bookName":"John","chapter":3,"verses":["1"]})"), N, text("John 3:1 (ABC)")},
        {"abbreviation with a trailing space", cite(passage(R"(["1"])", "JHN", "3", std::string(199, 'A') + " ")), N,
         text("John 3:1 (" + std::string(199, 'A') + " )")},
        {"200 labels of 30", cite(passage("[" + labels200 + "]")), N, text("John 3:" + [&] {
             std::string s;
             // The same 200 labels as above, parted by a comma and a space. Their last digits
             // count upwards, but a label with letters is not a number, so no run forms.
             for (int i = 0; i < 200; ++i) s += std::string(i ? ", " : "") + std::string(29, 'a') + std::to_string(i % 10);
             return s;
         }() + " (ABC)")},
        {"chapter as a string", cite(passage(R"(["1"])", "JHN", "\"3\"")), N, refused(UNSUPPORTED)},
        {"chapter negative", cite(passage(R"(["1"])", "JHN", "-1")), N, refused(UNSUPPORTED)},
        {"chapter 4294967296", cite(passage(R"(["1"])", "JHN", "4294967296")), N, refused(UNSUPPORTED)},
        {"no verses key", cite(R"({"abbreviation":"A","language":"en","bookCode":"JHN","bookName":"John","chapter":3})"), N, refused(UNSUPPORTED)},
        {"no attrs", para(R"({"type":"passageCitation"})"), N, refused(UNSUPPORTED)},
        {"array of five", cite(R"(["ABC","en","JHN","John",3])"), N, refused(UNSUPPORTED)},
        {"book code 1CO", cite(passage(R"(["1"])", "1CO")), N, text("John 3:1 (ABC)")},
        {"book code with a space", cite(passage(R"(["1"])", "1 CO")), N, refused(CITATION)},
        {"book code with an underscore", cite(passage(R"(["1"])", "1_CO")), N, refused(CITATION)},
        {"book code of 21", cite(passage(R"(["1"])", std::string(21, 'A'))), N, refused(CITATION)},
        {"book code non-ASCII", cite(passage(R"(["1"])", "J\u00c9N")), N, refused(CITATION)},
        {"no labels", cite(passage("[]")), N, refused(CITATION)},
        {"201 labels", cite(passage("[" + labels200 + R"(,"1"])")), N, refused(CITATION)},
        {"label of 31", cite(passage("[\"" + std::string(31, '1') + "\"]")), N, refused(CITATION)},
        {"label with a space", cite(passage(R"(["1 2"])")), N, refused(CITATION)},
        {"label with a tab", cite(passage(R"(["1\t2"])")), N, refused(CITATION)},
        {"empty label", cite(passage(R"([""])")), N, refused(CITATION)},
        {"blank abbreviation", cite(passage(R"(["1"])", "JHN", "3", "  ")), N, refused(CITATION)},
        {"abbreviation of 201", cite(passage(R"(["1"])", "JHN", "3", std::string(201, 'A'))), N, refused(CITATION)},
        {"citation with children", para(R"({"type":"passageCitation","attrs":)" + passage(R"(["1"])") + R"(,"content":[)" + txt("a") + "]}"), N, refused(UNSUPPORTED)},
    });
}

// A word-study attachment's "data", with one field replaced (or removed with an empty value).
std::string study_data(std::initializer_list<std::pair<std::string, std::string>> changes) {
    // A valid attachment with exactly the twelve keys the walk wants. The values are raw JSON,
    // which is why strings carry their own quotes and a change can put in null, a number or a
    // list.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"version", "1"}, {"source", R"("sblgnt")"}, {"reference", R"("John 1:1")"}, {"word", R"("λόγος")"},
        {"lemma", R"("λόγος")"}, {"strongs", R"("G3056")"}, {"definition", R"("word")"},
        {"englishPhrase", R"("the Word")"}, {"greekText", R"("Ἐν ἀρχῇ ἦν ὁ λόγος")"}, {"details", R"(["noun"])"},
        {"sources", R"(["MorphGNT"])"}, {"provenance", R"(["p"])"}};
    for (const auto& [key, value] : changes) {
        bool found = false;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it->first == key) {
                found = true;
                // Only a truly empty C++ string removes the field. A JSON null or an empty JSON
                // string is an ordinary value, and the difference matters: a null "strongs" is
                // accepted, a missing one is refused.
                if (value.empty()) fields.erase(it);
                else it->second = value;
                // Has to follow at once, because erasing invalidates `it` and the loop must not
                // advance it.
                break;
            }
        }
        // A name that is not among the twelve is added at the end, which is how the case with a
        // thirteenth key is made.
        if (!found) fields.emplace_back(key, value);
    }
    std::string out = "{";
    // The brackets around the name make that part a std::string before the comma is added. Without
    // them two character pointers would be added, which does not compile.
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + ("\"" + fields[i].first + "\":") + fields[i].second;
    return out + "}";
}
std::string study(const std::string& data) {
    // The paragraph after the attachment is why the expected texts end in "\nx". It also shows
    // that the walk goes on after the attachment.
    return blocks(R"({"type":"wordStudyContext","attrs":{"data":)" + data + "}}," + P);
}

TEST(NoteDocument, WordStudyAttachments) {
    // In order: the reference, a line chosen by "source", the word with its lemma, number and
    // definition, the English phrase, the Greek text, the details and the sources. The provenance
    // entry "p" is checked but is not part of the text.
    const std::string full = "John 1:1\nSBLGNT / MorphGNT\nλόγος \u00B7 λόγος \u00B7 G3056 \u2014 word\n"
                             "BSB English phrase: the Word\nἘν ἀρχῇ ἦν ὁ λόγος\nnoun\nMorphGNT\nx";
    // A null field takes its separator or its whole line with it, so the "bsb" case has no number,
    // no dash and no phrase line. The verse in a reference must be 1 to 51, written without a sign
    // or a leading zero. Cutting 8 bytes from `full` drops "John 1:1", so that the new reference
    // can stand in its place.
    run({
        {"full attachment", study(study_data({})), N, text(full)},
        {"bsb, nulls", study(study_data({{"source", R"("bsb")"}, {"strongs", "null"}, {"definition", "null"}, {"englishPhrase", "null"}})), N,
         text("John 1:1\nBSB Greek source\nλόγος \u00B7 λόγος\nἘν ἀρχῇ ἦν ὁ λόγος\nnoun\nMorphGNT\nx")},
        {"in manuscript", study(study_data({})), M, refused(UNSUPPORTED)},
        {"without attrs", blocks(R"({"type":"wordStudyContext"},)" + P), N, refused(UNSUPPORTED)},
        {"attrs without data", blocks(R"({"type":"wordStudyContext","attrs":{}},)" + P), N, refused(WORD_STUDY)},
        {"eleven keys", study(study_data({{"strongs", ""}})), N, refused(WORD_STUDY)},
        {"thirteenth key", study(study_data({{"extra", "1"}})), N, refused(WORD_STUDY)},
        {"reference 51", study(study_data({{"reference", R"("John 1:51")"}})), N, text("John 1:51" + full.substr(8))},
        {"reference 52", study(study_data({{"reference", R"("John 1:52")"}})), N, refused(WORD_STUDY)},
        {"reference 05", study(study_data({{"reference", R"("John 1:05")"}})), N, refused(WORD_STUDY)},
        {"reference +5", study(study_data({{"reference", R"("John 1:+5")"}})), N, refused(WORD_STUDY)},
        {"bare reference", study(study_data({{"reference", R"("John 1:")"}})), N, refused(WORD_STUDY)},
        {"other chapter", study(study_data({{"reference", R"("John 2:1")"}})), N, refused(WORD_STUDY)},
        {"strongs G25", study(study_data({{"strongs", R"("G25")"}})), N, text([&] {
             std::string s = full;
             // The 5 is the length of "G3056". The shorter number takes its place and the rest of
             // the text stays as it was.
             s.replace(s.find("G3056"), 5, "G25");
             return s;
         }())},
        {"strongs G025", study(study_data({{"strongs", R"("G025")"}})), N, refused(WORD_STUDY)},
        {"strongs G0", study(study_data({{"strongs", R"("G0")"}})), N, refused(WORD_STUDY)},
        {"strongs G10000", study(study_data({{"strongs", R"("G10000")"}})), N, refused(WORD_STUDY)},
        {"strongs g25", study(study_data({{"strongs", R"("g25")"}})), N, refused(WORD_STUDY)},
        {"version 2", study(study_data({{"version", "2"}})), N, refused(WORD_STUDY)},
        {"source in capitals", study(study_data({{"source", R"("SBLGNT")"}})), N, refused(WORD_STUDY)},
        {"word as a number", study(study_data({{"word", "5"}})), N, refused(WORD_STUDY)},
        {"details with a tab and a line feed", study(study_data({{"details", R"(["a\tb\nc"])"}})), N, text([&] {
             std::string s = full;
             // Searches with the line feeds on both sides, 6 bytes in all, so that the whole
             // details line is replaced. The reader has turned the JSON escapes into a real tab
             // and line feed, which a details entry may hold, though not a bell.
             s.replace(s.find("\nnoun\n"), 6, "\na\tb\nc\n");
             return s;
         }())},
        {"details with a bell", study(study_data({{"details", R"(["a\u0007"])"}})), N, refused(WORD_STUDY)},
        {"empty details", study(study_data({{"details", "[]"}})), N, refused(WORD_STUDY)},
        {"details entry not a string", study(study_data({{"details", "[1]"}})), N, refused(WORD_STUDY)},
        {"25 details", study(study_data({{"details", "[" + joined("\"d\"", 25) + "]"}})), N, refused(WORD_STUDY)},
        {"blank word", study(study_data({{"word", R"(" ")"}})), N, refused(WORD_STUDY)},
        {"at the root level only as a child", R"({"type":"wordStudyContext","attrs":{"data":)" + study_data({}) + "}}", N,
         refused("Expected a text document.")},
    });
}

TEST(NoteDocument, WordStudyTotalSizeLimit) {
    // The attachment's own text is measured through the walk itself.
    const std::string base = study_data({{"strongs", "null"}, {"definition", "null"}, {"englishPhrase", "null"},
                                         {"word", R"("w")"}, {"lemma", R"("l")"}, {"greekText", R"("g")"},
                                         {"details", R"(["d"])"}, {"sources", R"(["s"])"}});
    Outcome plain = walk(study(base));
    // Stops the test here, since the sums below would otherwise measure a refusal sentence instead
    // of the attachment. Characters are counted, not bytes: the middle dot between word and lemma
    // takes two bytes and counts once.
    ASSERT_TRUE(plain.ok) << plain.text;
    // The attachment text is the walk's text minus the following paragraph ("\nx").
    const std::size_t attachment = unicode::count_scalars(plain.text) - 2;
    // Provenance counts entry characters + 1 each; the first test used one entry "p" (2).
    const std::size_t room = 40000 - attachment;
    // Fill with entries of up to 12000 characters (entry + 1 each).
    auto provenance = [](std::size_t total) {
        std::string list;
        while (total > 0) {
            // The loop runs only while `total` is above 0, so the subtraction cannot wrap round.
            // For 39962 it makes three entries of 11999 and one of 3961, and with one more for
            // each entry that is 36000 + 3962.
            std::size_t entry = std::min<std::size_t>(total - 1, 11999);
            list += (list.empty() ? "\"" : ",\"") + std::string(entry, 'p') + "\"";
            total -= entry + 1;
        }
        return "[" + list + "]";
    };
    std::string at_limit = base;
    // The 18 is the length of the default provenance field, which is replaced whole so that its
    // own "p" does not count towards the total. The search must find it: if the default in
    // study_data changes, replace() throws, because the position is past the end.
    at_limit.replace(at_limit.find(R"("provenance":["p"])"), 18, R"("provenance":)" + provenance(room));
    EXPECT_TRUE(walk(study(at_limit)).ok);
    std::string over = base;
    over.replace(over.find(R"("provenance":["p"])"), 18, R"("provenance":)" + provenance(room + 1));
    // One character more than the accepted document, so the pair of checks fixes the limit at
    // exactly 40000, with the limit itself allowed.
    EXPECT_EQ(walk(study(over)).text, WORD_STUDY);
}

TEST(NoteDocument, Depth) {
    // A chain of blockquotes that puts the paragraph at the given depth.
    auto chain = [](unsigned paragraph_depth) {
        std::string open, close;
        // The document's direct children are at depth 1, so the loop opens one quote fewer than
        // the wanted depth: chain(31) has 30 quotes, the paragraph at 31 and its text at 32.
        for (unsigned d = 1; d < paragraph_depth; ++d) {
            open += R"({"type":"blockquote","content":[)";
            close += "]}";
        }
        return blocks(open + P.substr(0, P.size()) + close);
    };
    // P's text node sits one level below the paragraph.
    EXPECT_EQ(walk(chain(31)).text, "x");  // text at 32
    EXPECT_EQ(walk(chain(32)).text, TOO_DEEP);  // text at 33
    // The depth sentence comes before any other fault of the deep node.
    std::string open, close;
    // With 32 quotes the paragraph itself is at depth 33. It also carries a "marks" key and an
    // empty text, both of which would answer UNSUPPORTED if they were looked at before the depth.
    for (unsigned d = 1; d <= 32; ++d) {
        open += R"({"type":"blockquote","content":[)";
        close += "]}";
    }
    EXPECT_EQ(walk(blocks(open + R"({"type":"paragraph","marks":[],"content":[{"type":"text","text":""}]})" + close)).text, TOO_DEEP);
    // A first fault earlier in document order wins over a deep one later.
    EXPECT_EQ(walk(blocks(R"({"type":"blockquote"},)" + open + P + close)).text, UNSUPPORTED);
    // Far deeper than the limit (within the reader's 127 levels): refused, no crash.
    std::string deep_open, deep_close;
    // A quote costs the JSON reader two levels, its object and its list. Sixty of them with the
    // document, paragraph and text make 125 levels. Much deeper and the reader would refuse the
    // input first, leaving the walk's own limit untested.
    for (int d = 0; d < 60; ++d) {
        deep_open += R"({"type":"blockquote","content":[)";
        deep_close += "]}";
    }
    EXPECT_EQ(walk(blocks(deep_open + P + deep_close)).text, TOO_DEEP);
}

TEST(NoteDocument, PlainTextAndLimits) {
    // The count holds only for a unit of one character, as in the cases below.
    auto long_text = [](std::size_t characters, const std::string& unit) {
        return para(txt(repeat(unit, characters)));
    };
    // Lists and items add no line of their own, so heading, paragraph and item give three lines.
    // Length is counted after trimming, which is why three leading spaces before 100000 letters do
    // no harm, and a text of exactly the limit is accepted. U+1D11E takes four bytes in UTF-8 and
    // two units in UTF-16, so 100000 of them pass only if whole characters are counted.
    run({
        {"lines of blocks",
         blocks(R"({"type":"heading","attrs":{"level":2},"content":[)" + txt("T") + "]}," + P +
                R"(,{"type":"bulletList","content":[{"type":"listItem","content":[)" + P + "]}]}"),
         N, text("T\nx\nx")},
        {"surrounding white space trimmed", para(txt("  \\u3000 a b \\u00a0")), N, text("a b")},
        {"100000 characters", long_text(100000, "a"), N, text(std::string(100000, 'a'))},
        {"100001 characters", long_text(100001, "a"), N, refused("Keep notes under 100,000 characters.")},
        {"100000 astral characters", long_text(100000, "\U0001D11E"), N, text(repeat("\U0001D11E", 100000))},
        {"100001 astral characters", long_text(100001, "\U0001D11E"), N, refused("Keep notes under 100,000 characters.")},
        {"white space does not count", blocks(R"({"type":"paragraph","content":[)" + txt("   " + std::string(100000, 'a')) + "]}"), N, text(std::string(100000, 'a'))},
        {"manuscript 200000", long_text(200000, "a"), M, text(std::string(200000, 'a'))},
        {"manuscript 200001", long_text(200001, "a"), M, refused("Keep manuscripts under 200,000 characters.")},
    });
}

}  // namespace
}  // namespace eluvora::notes
