// The USX parser: every refusal in the order it can fire, the book level (version, code, name,
// chapter split), the verse pass (headings, notes, alternate numbers, paragraphs, white
// space), the stored tree, the limits, and the small tree queries.
#include "translations/usx.hpp"

#include "storage/records.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using eluvora::library::Chapter;
using eluvora::library::ContentNode;
using eluvora::scripture::parse_usx_book;
using eluvora::scripture::UsxBook;

// A USX 3 document of book GEN around body.
std::string usx(const std::string& body, const std::string& version = "3.0") {
    // The GEN book element is always included, so cases that need another code or no book at all
    // write out the root element themselves.
    return "<usx version=\"" + version + "\"><book code=\"GEN\" style=\"id\"/>" + body + "</usx>";
}

std::string read_fixture(const std::string& name) {
    // Opened in binary mode so that line ends reach the parser unchanged. A missing fixture gives
    // an empty string, which the parser refuses with "The USX file is empty."
    std::ifstream in(std::string(ELUVORA_SOURCE_DIR) + "/tests/fixtures/usx/" + name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// "label@chapter=text" for every verse, space separated by " | ".
std::string verses_of(const UsxBook& book) {
    // One string shows order, labels, chapters and text together, so a single comparison also
    // catches a missing or extra verse. Labels are text, which keeps "01" and "1-2" as they were
    // written.
    std::string out;
    for (const auto& verse : book.verses) {
        if (!out.empty()) out += " | ";
        out += verse.label + "@" + std::to_string(verse.chapter) + "=" + verse.text;
    }
    return out;
}

// Wraps inner in the given number of char elements: depth 2 puts two start tags before it and two
// end tags after it. The depth test uses this to reach an exact level.
std::string nested(int depth, const std::string& inner) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<char style=\"w\">";
        close += "</char>";
    }
    return open + inner + close;
}

// The sentence is compared in full, so changing the wording of a refusal in the parser means
// changing it here as well.
struct RefusalCase {
    std::string document;
    std::string sentence;
};

// Most documents carry a single fault on top of an otherwise acceptable book. Where one carries
// two, as the last case does, the expected sentence shows which check comes first.
TEST(UsxParser, RefusesWithTheSentenceForEachFault) {
    const std::string c1 = "<chapter number=\"1\" style=\"c\"/>";
    // Some values sit just outside what is allowed. 4294967296 is one more than the largest 32-bit
    // unsigned number, and "GE" is one character short of a code. The chapters "7" and "007" clash
    // because they are compared as numbers. Text without any root asks for a usx root, while text
    // beside a root breaks the rule of one root.
    const std::vector<RefusalCase> cases = {
        // Reading.
        {"", "The USX file is empty."},
        {" \n\t ", "The USX file is empty."},
        {"<?xml version=\"1.0\"?>\n<!-- nothing here -->\n", "The USX file is empty."},
        {"word", "Expected a <usx> root element."},
        {"word<usx version=\"3.0\"/>", "Expected one USX root element."},
        {usx(c1 + "<para style=\"p\">a</para>") + "tail", "Expected one USX root element."},
        {usx(c1) + "<usx/>", "Expected one USX root element."},
        {"<usx version=\"3.0\"><book code=\"GEN\"/>", "The USX document is incomplete."},
        {usx("<!DOCTYPE usx>"), "USX files containing a document type declaration are not supported."},
        {"<!DOCTYPE usx [<!ENTITY x \"y\">]><usx/>", "USX files containing a document type declaration are not supported."},
        {usx(c1 + "<para style=\"p\">a&nbsp;b</para>"), "Only standard XML character entities are supported."},
        // Book level.
        {"<USX version=\"3.0\"/>", "Expected a <usx> root element."},
        {"<usx><book code=\"GEN\"/></usx>", "USX version '' is unsupported. Use USX 2 or 3."},
        {usx(c1, "1.0"), "USX version '1.0' is unsupported. Use USX 2 or 3."},
        {usx(c1, "4.0"), "USX version '4.0' is unsupported. Use USX 2 or 3."},
        {usx(c1, "03"), "USX version '03' is unsupported. Use USX 2 or 3."},
        {usx(c1, " 3"), "USX version ' 3' is unsupported. Use USX 2 or 3."},
        {"<usx version=\"3.0\">" + c1 + "</usx>", "Each USX file must contain exactly one book."},
        {usx("<book code=\"EXO\"/>" + c1), "Each USX file must contain exactly one book."},
        {"<usx version=\"3.0\"><para style=\"p\"><book code=\"GEN\"/></para></usx>", "Each USX file must contain exactly one book."},
        {"<usx version=\"3.0\"><book code=\"GE\"/>" + c1 + "</usx>", "The book needs a three-character USFM code."},
        {"<usx version=\"3.0\"><book code=\"GE-\"/>" + c1 + "</usx>", "The book needs a three-character USFM code."},
        {"<usx version=\"3.0\"><book style=\"id\"/>" + c1 + "</usx>", "The book needs a three-character USFM code."},
        {usx("<chapter/>"), "Chapter number is missing."},
        {usx("<chapter style=\"c\"/>"), "Chapter number is missing."},
        {usx("<chapter number=\"5 \"/>"), "Chapter number must be a positive integer."},
        {usx("<chapter number=\"-5\"/>"), "Chapter number must be a positive integer."},
        {usx("<chapter number=\"\"/>"), "Chapter number must be a positive integer."},
        {usx("<chapter number=\"4294967296\"/>"), "Chapter number must be a positive integer."},
        {usx("<chapter number=\"0\"/>"), "Invalid or duplicate chapter 0."},
        {usx("<chapter number=\"7\"/><chapter number=\"007\"/>"), "Invalid or duplicate chapter 7."},
        {usx(c1 + "<chapter eid=\"GEN 2\"/>"), "Mismatched chapter end 'GEN 2'."},
        {usx(c1 + "<chapter eid=\"GEN 1\"/><para style=\"p\">x</para><chapter number=\"2\"/>"),
         "Found content after a chapter end without a new chapter."},
        {usx(""), "No readable chapters or introduction were found."},
        {usx("<para style=\"toc2\">Genesis</para><para style=\"rem\">x</para>"), "No readable chapters or introduction were found."},
        // Verse pass.
        {usx(c1 + "<para style=\"p\"><verse eid=\"GEN 1:1\"/></para>"), "Verse end 'GEN 1:1' has no matching start."},
        {usx(c1 + "<para style=\"p\"><verse number=\"1\"/>text<verse eid=\"GEN 1:2\"/></para>"),
         "Mismatched verse end 'GEN 1:2'."},
        {usx(c1 + "<para style=\"p\"><verse style=\"v\"/></para>"), "Verse number is missing or invalid."},
        {usx(c1 + "<para style=\"p\"><verse number=\"\"/></para>"), "Verse number is missing or invalid."},
        {usx(c1 + "<para style=\"p\"><verse number=\"" + std::string(33, '1') + "\"/></para>"),
         "Verse number is missing or invalid."},
        {usx("<para style=\"ip\">intro <verse number=\"1\"/></para>"), "Found a verse before the first chapter."},
        {usx(c1 + "<para style=\"p\"><verse number=\"1\"/>a</para><para style=\"p\"><verse number=\"1\"/>b</para>"),
         "Duplicate verse GEN 1:1."},
        // Every chapter-level check of the book comes before any verse-level check.
        {usx(c1 + "<para><verse number=\"1\"/><verse number=\"1\"/></para><chapter number=\"1\"/>"),
         "Invalid or duplicate chapter 1."},
    };
    for (const auto& c : cases) {
        auto book = parse_usx_book(c.document);
        // ASSERT ends the whole test at the first document that parses, since there would be no
        // error to compare; the cases after it do not run. The document is printed because the
        // cases have no names.
        ASSERT_FALSE(book.ok()) << c.document;
        EXPECT_EQ(book.error(), c.sentence) << c.document;
    }
}

// Separates two kinds of reader error. Both must give a line, but only broken markup carries the
// "Invalid XML: " prefix.
TEST(UsxParser, ReaderErrorsKeepTheirKind) {
    // Malformed markup is "Invalid XML: " and the reader's words.
    for (std::string document : {usx("<chapter number=\"1\"/><para>a</par>"), usx("<para>a & b</para>"),
                                 usx("<para>&amp</para>"), std::string("</usx>"), std::string("<usx version=\"3.0\"")}) {
        auto book = parse_usx_book(document);
        ASSERT_FALSE(book.ok());
        // rfind with position 0 can match only at the very start, so this asks whether the message
        // begins with the prefix.
        EXPECT_EQ(book.error().rfind("Invalid XML: ", 0), 0u) << document << " → " << book.error();
        EXPECT_NE(book.error().find(" at line "), std::string::npos) << book.error();
    }
    // Attribute faults and bad character references stand alone.
    for (std::string document : {usx("<chapter number=\"1\" number=\"2\"/>"), usx("<chapter number=1/>"),
                                 usx("<chapter number=\"&nbsp;\"/>"), usx("<chapter number=\"1\"/><para>&#0;</para>"),
                                 usx("<chapter number=\"1\"/><para>&#xD800;</para>"), usx("<para>&#-5;</para>")}) {
        auto book = parse_usx_book(document);
        ASSERT_FALSE(book.ok());
        // The same start-of-message check turned round: these errors must not carry the prefix. An
        // unknown entity such as &nbsp; belongs here when it stands in an attribute; in text, the
        // refusal test above expects a sentence without a position.
        EXPECT_NE(book.error().rfind("Invalid XML", 0), 0u) << document << " → " << book.error();
        EXPECT_NE(book.error().find(" at line "), std::string::npos) << book.error();
    }
}

// Checks which versions are accepted, that the code is put into upper case, and where the name
// comes from.
TEST(UsxParser, ReadsVersionCodeAndName) {
    struct Case {
        std::string document;
        std::string code;
        std::string name;
    };
    const std::string c1 = "<chapter number=\"1\"/><para style=\"p\">x</para>";
    // The name cases together fix an order of choice. A toc2 paragraph wins even when h stands
    // before it. If the first toc2 is blank, h is used and a later toc2 does not count. With only
    // toc1 present that one is taken, and with no usable paragraph at the top level the code
    // itself is the name. The code "zzz" shows that a code need not belong to a known book.
    const std::vector<Case> cases = {
        {usx(c1, "2"), "GEN", "GEN"},
        {usx(c1, "3.1.4"), "GEN", "GEN"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>" + usx(c1, "2.0") + "\n\n", "GEN", "GEN"},
        {"<usx version=\"3.0\"><book code=\"gen\"/>" + c1 + "</usx>", "GEN", "GEN"},
        {"<usx version=\"3.0\"><book code=\"zzz\"/>" + c1 + "</usx>", "ZZZ", "ZZZ"},
        {"<usx version=\"3.0\"><book code=\"1sa\"/>" + c1 + "</usx>", "1SA", "1SA"},
        {usx("<para style=\"h\">Gen</para><para style=\"toc2\"> Genesis\t</para>" + c1), "GEN", "Genesis"},
        {usx("<para style=\"toc2\"> </para><para style=\"h\">Head <char style=\"x\">Name</char></para>"
             "<para style=\"toc2\">Late</para>" + c1),
         "GEN", "Head Name"},
        {usx("<para style=\"toc1\">Long Name</para>" + c1), "GEN", "Long Name"},
        {usx("<para style=\"p\"><para style=\"toc2\">Nested</para></para>" + c1), "GEN", "GEN"},
    };
    for (const auto& c : cases) {
        auto book = parse_usx_book(c.document);
        // On failure the parser's own message is printed beside the document, which tells a
        // refused document from one read wrongly.
        ASSERT_TRUE(book.ok()) << c.document << " → " << book.error();
        EXPECT_EQ(book->code, c.code) << c.document;
        EXPECT_EQ(book->name, c.name) << c.document;
    }
}

// Three documents go through the same variable: one with only header paragraphs before chapter 1,
// one with only an introduction, and one with several chapters and their ends.
TEST(UsxParser, SplitsChaptersAtMilestones) {
    // Only toc and h paragraphs before chapter 1: no introduction.
    auto book = parse_usx_book(usx("<para style=\"toc1\">a</para><para style=\"toc2\">b</para><para style=\"toc3\">c</para>"
                                   "<para style=\"h\">d</para><chapter number=\"1\"/><para style=\"p\">x</para>"));
    ASSERT_TRUE(book.ok()) << book.error();
    // The size is asserted before the first element is read, because indexing an empty list would
    // be undefined behaviour and not a plain test failure.
    ASSERT_EQ(book->chapters.size(), 1u);
    EXPECT_EQ(book->chapters[0].number, 1u);

    // An introduction only: one chapter 0 and no verses.
    book = parse_usx_book(usx("<para style=\"imt\">Intro</para><para style=\"ip\">words</para>"));
    ASSERT_TRUE(book.ok()) << book.error();
    ASSERT_EQ(book->chapters.size(), 1u);
    // Introduction material is kept as a chapter numbered 0. A written chapter 0 is refused in the
    // test above, so the two cannot be confused.
    EXPECT_EQ(book->chapters[0].number, 0u);
    EXPECT_EQ(book->chapters[0].content.size(), 2u);
    EXPECT_TRUE(book->verses.empty());

    // Chapter ends: white space, rem paragraphs and the book element may follow them; numbers
    // need not ascend; "+5" is 5; an empty numbered chapter is kept; a para without style is content.
    book = parse_usx_book(usx("<chapter number=\"+5\" sid=\"GEN 5\"/><para style=\"p\">five</para><chapter eid=\"GEN 5\"/>\n"
                              "<para style=\"rem\">note</para>"
                              "<chapter number=\"2\"/><chapter eid=\"GEN 2\"/><chapter number=\"3\"/><para>three</para>"));
    ASSERT_TRUE(book.ok()) << book.error();
    // Three and not four: the rem paragraph between the end of chapter 5 and the start of chapter
    // 2 makes no chapter of its own.
    ASSERT_EQ(book->chapters.size(), 3u);
    // The chapters keep the order of the document, 5, 2, 3, and are not sorted. The sign in "+5"
    // is accepted, while "5 " with a trailing space is refused above.
    EXPECT_EQ(book->chapters[0].number, 5u);
    EXPECT_EQ(book->chapters[1].number, 2u);
    EXPECT_TRUE(book->chapters[1].content.empty());
    // Chapter 3 has no end milestone in the document. The end of the book closes it just as well.
    EXPECT_EQ(book->chapters[2].number, 3u);
    ASSERT_EQ(book->chapters[2].content.size(), 1u);
    EXPECT_EQ(book->chapters[2].content[0].tag, "para");
}

// Each case compares all verses of a small document, so it shows both which text belongs to a
// verse and where the verse stops.
TEST(UsxParser, GathersVerseText) {
    struct Case {
        std::string body;
        std::string verses;
    };
    const std::string c1 = "<chapter number=\"1\"/>";
    // White space is evened out: tabs, line ends and the non-breaking space &#160; each end up as
    // one plain space, and the edges are trimmed. Paragraphs and table cells are joined with a
    // space, giving "left right". Notes, the va and vp styles and the cp paragraph add nothing. A
    // verse without text is kept with an empty one. The labels "1" and "01" count as different,
    // unlike chapter numbers, and a label may return in another chapter.
    const std::vector<Case> cases = {
        {c1 + "<para style=\"p\"><verse number=\"1\" sid=\"GEN 1:1\"/>text<verse eid=\"GEN 1:1\"/>after</para>", "1@1=text"},
        // A heading between two paragraphs of verse 3 neither ends it nor adds to it.
        {c1 + "<para style=\"p\"><verse number=\"3\"/>first</para><para style=\"s1\">Heading</para><para style=\"p\">second</para>",
         "3@1=first second"},
        // A heading that holds a verse start closes the open verse first.
        {c1 + "<para style=\"p\"><verse number=\"1\"/>one</para><para style=\"s1\">Title <verse number=\"2\"/>two</para>",
         "1@1=one | 2@1=two"},
        {c1 + "<para style=\"p\"><verse number=\"1\"/>a<note caller=\"+\" style=\"f\"><char style=\"ft\">foot</char></note>"
              " b <char style=\"va\">2</char><char style=\"vp\">1a</char>c</para><para style=\"cp\">X</para>",
         "1@1=a b c"},
        {c1 + "<table><row><cell><verse number=\"1\"/>left</cell><cell>right</cell></row></table>", "1@1=left right"},
        {c1 + "<para style=\"p\"><verse number=\"1\"/>\ttabs\nand&#160;nbsp\r\n <char style=\"w\">word</char></para>",
         "1@1=tabs and nbsp word"},
        {c1 + "<para style=\"p\"><verse number=\"1\"/><verse number=\"2\"/> </para>", "1@1= | 2@1="},
        {c1 + "<para style=\"p\"><verse number=\"1\"/>a &amp; b &lt;c&gt;</para>", "1@1=a & b <c>"},
        {c1 + "<para style=\"p\"><verse number=\"1\"/>x<verse number=\"01\"/>y</para><chapter number=\"2\"/>"
              "<para style=\"p\"><verse number=\"1\"/>z</para>",
         "1@1=x | 01@1=y | 1@2=z"},
        // A verse never runs on into the next chapter.
        {c1 + "<para style=\"p\"><verse number=\"9\"/>end</para><chapter number=\"2\"/><para style=\"p\">loose</para>", "9@1=end"},
        // Paragraph styles d, r, mt, ms and cl are headings too; q1 is not.
        {c1 + "<para style=\"p\"><verse number=\"1\"/>a</para><para style=\"d\">D</para><para style=\"r\">R</para>"
              "<para style=\"mt2\">M</para><para style=\"ms1\">S</para><para style=\"cl\">C</para><para style=\"q1\">q</para>",
         "1@1=a q"},
        {c1 + "<para style=\"p\"><verse number=\"1-2\"/>range</para>", "1-2@1=range"},
    };
    for (const auto& c : cases) {
        auto book = parse_usx_book(usx(c.body));
        ASSERT_TRUE(book.ok()) << c.body << " → " << book.error();
        // Every verse of the document takes part in the comparison, so a verse that should not
        // exist fails the case as surely as a wrong text does.
        EXPECT_EQ(verses_of(*book), c.verses) << c.body;
    }
}

// Checks the stored nodes one by one and then the serialized form of the same chapter.
TEST(UsxParser, StoresTheTreeAsWritten) {
    auto book = parse_usx_book(usx("<chapter number=\"1\"/><para style=\"p\" vid=\"GEN 1:1\" a=\"&lt;\">a &amp; b"
                                   "<note style=\"f\" caller=\"+\">n</note><![CDATA[<raw>]]></para>"));
    ASSERT_TRUE(book.ok()) << book.error();
    ASSERT_EQ(book->chapters.size(), 1u);
    // at() throws when the chapter has no content, so a missing paragraph fails this test and does
    // not read past the end.
    const ContentNode& para = book->chapters[0].content.at(0);
    EXPECT_EQ(para.tag, "para");
    // The entity in the attribute is decoded to "<" before it is stored. The map sorts by name,
    // which is why "a" comes first although the document writes it last.
    EXPECT_EQ((std::map<std::string, std::string>{{"a", "<"}, {"style", "p"}, {"vid", "GEN 1:1"}}), para.attributes);
    // Text is not merged across an entity: "a &amp; b" stays three nodes. The CDATA section adds
    // another text node and its content is not read as markup.
    ASSERT_EQ(para.children.size(), 5u);  // "a ", "&", " b", the note, the CDATA text
    EXPECT_EQ(para.children[0].text, "a ");
    EXPECT_EQ(para.children[1].text, "&");
    EXPECT_EQ(para.children[2].text, " b");
    EXPECT_EQ(para.children[3].tag, "note");
    EXPECT_EQ(para.children[4].text, "<raw>");
    // The expected text is spelled out in full, so a change in key order, in escaping or in how
    // text is split into nodes shows up here.
    EXPECT_EQ(book->chapters[0].serialize(),
              "{\"number\":1,\"content\":[{\"type\":\"element\",\"tag\":\"para\",\"attributes\":{\"a\":\"<\",\"style\":\"p\","
              "\"vid\":\"GEN 1:1\"},\"children\":[{\"type\":\"text\",\"text\":\"a \"},{\"type\":\"text\",\"text\":\"&\"},"
              "{\"type\":\"text\",\"text\":\" b\"},{\"type\":\"element\",\"tag\":\"note\",\"attributes\":{\"caller\":\"+\","
              "\"style\":\"f\"},\"children\":[{\"type\":\"text\",\"text\":\"n\"}]},{\"type\":\"text\",\"text\":\"<raw>\"}]}]}");
}

// The root is depth 1, a top-level paragraph depth 2. An element at document depth 63 is
// stored at depth 62, the deepest the chapter reader reads back.
TEST(UsxParser, RefusesElementsTooDeepToReadBack) {
    const std::string c1 = "<chapter number=\"1\"/>";
    // para (depth 2) holding 61 nested chars: the innermost at depth 63, with text inside.
    auto accepted = parse_usx_book(usx(c1 + "<para style=\"p\"><verse number=\"1\"/>" + nested(61, "deep") + "</para>"));
    ASSERT_TRUE(accepted.ok()) << accepted.error();
    EXPECT_EQ(verses_of(*accepted), "1@1=deep");
    // Reading the chapter back is the point of the limit: whatever the parser accepts must also
    // pass deserialize and come back equal. If either limit is changed alone, this is where it
    // shows.
    auto stored = Chapter::deserialize(accepted->chapters[0].serialize());
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(*stored, accepted->chapters[0]);

    // One more element inside the 61 chars lies at depth 64 and must be refused. The second form
    // is an empty tag, which has no content but counts for depth all the same.
    for (std::string inner : {std::string("<char style=\"w\">x</char>"), std::string("<char style=\"w\"/>")}) {
        auto refused = parse_usx_book(usx(c1 + "<para style=\"p\">" + nested(61, inner) + "</para>"));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "The USX document is too complex.");
    }
}

// Measures the exact edge: a document with as many events as allowed is accepted, and one more
// comment makes it fail.
TEST(UsxParser, CountsEveryEventTowardsTheLimit) {
    // Each "<verse .../>" plus its text is two events; comments count as well.
    const auto document_with = [](std::size_t comments) {
        std::string body = "<chapter number=\"1\"/><para style=\"p\">";
        // This is the shortest comment XML allows, seven characters, so the document stays small
        // while each one adds a single event.
        for (std::size_t i = 0; i < comments; ++i) body += "<!---->";
        return usx(body + "</para>");
    };
    // Events besides the comments: usx start, book, chapter, para start, para end, usx end, end
    // of input; and the five attributes (version, code, style, number, style).
    const std::size_t others = 7 + 5;
    auto at_limit = parse_usx_book(document_with(eluvora::scripture::USX_MAX_EVENTS - others));
    EXPECT_TRUE(at_limit.ok()) << at_limit.error();
    // One comment above the limit. Together with the accepted document before it, this catches a
    // limit that is off by one in either direction.
    auto over = parse_usx_book(document_with(eluvora::scripture::USX_MAX_EVENTS - others + 1));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "The USX document is too complex.");
}

// A tag's attributes count as events, so that a few tags cannot carry the whole budget; one
// tag carries at most the reader's bound, refused with the reader's description alone.
TEST(UsxParser, CountsAttributesTowardsTheLimit) {
    // The names are numbered, x0, x1 and so on, because a repeated attribute would be refused for
    // another reason. attributes(2) gives x0 and x1, both with empty values.
    const auto attributes = [](std::size_t count) {
        std::string out;
        for (std::size_t k = 0; k < count; ++k) out += " x" + std::to_string(k) + "=\"\"";
        return out;
    };
    // Builds the given number of empty char tags inside one verse, each carrying the same
    // attributes.
    const auto milestones = [&](std::size_t tags, std::size_t each) {
        std::string body = "<chapter number=\"1\"/><para style=\"p\"><verse number=\"1\"/>";
        const std::string tag = "<char" + attributes(each) + "/>";
        for (std::size_t k = 0; k < tags; ++k) body += tag;
        return usx(body + "</para>");
    };
    // 2,000 tags of 250 attributes: 2,000 events, and 500,000 more for the attributes.
    auto over = parse_usx_book(milestones(2000, 250));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "The USX document is too complex.");
    // Half as many tags make 1,000 plus 250,000 events, which must still pass. The pair works only
    // while USX_MAX_EVENTS lies between this total and the 502,000 above.
    auto under = parse_usx_book(milestones(1000, 250));
    EXPECT_TRUE(under.ok()) << under.error();

    // The style and 300 more make 301 attributes on one tag, far below the event budget but above
    // the bound for a single tag.
    auto crowded = parse_usx_book(usx("<chapter number=\"1\"/><para style=\"p\"" + attributes(300) + "/>"));
    ASSERT_FALSE(crowded.ok());
    // Column 70 is where the para tag starts: the root tag takes 19 characters, the book 29 and
    // the chapter 21, 69 in all. Changing the usx helper moves this number.
    EXPECT_EQ(crowded.error(), "element `para` carries more than 256 attributes at line 1 column 70");
}

// Reads whole files with the features mixed together, where the other tests use small documents
// with one feature each.
TEST(UsxParser, ReadsUsx2AndUsx3Fixtures) {
    auto usx2 = parse_usx_book(read_fixture("usx2_introduction_and_headings.usx"));
    ASSERT_TRUE(usx2.ok()) << usx2.error();
    EXPECT_EQ(usx2->code, "JHN");
    EXPECT_EQ(usx2->name, "John");
    // Three chapters, though the verses below come from chapters 1 and 3 only: the introduction
    // takes the first place as chapter 0.
    ASSERT_EQ(usx2->chapters.size(), 3u);
    EXPECT_EQ(usx2->chapters[0].number, 0u);
    EXPECT_EQ(verses_of(*usx2),
              "1@1=In the beginning was the Word, and the Word was with God, and the Word was God. | "
              "2@1=The same was in the beginning with God. | "
              "1@3=There was a man of the Pharisees, named Nicodemus, a ruler of the Jews: | "
              "16@3=For God so loved the world, that he gave his only begotten Son, that whosoever believeth in him "
              "should not perish, but have everlasting life.");

    auto usx3 = parse_usx_book(read_fixture("usx3_milestones_with_eids.usx"));
    ASSERT_TRUE(usx3.ok()) << usx3.error();
    EXPECT_EQ(usx3->code, "PSA");
    EXPECT_EQ(usx3->name, "Psalms");
    // The labels start again at 1 in Psalm 117, so the chapter in each entry is what keeps its
    // verses apart from those of Psalm 23.
    EXPECT_EQ(verses_of(*usx3),
              "1@23=The LORD is my shepherd; I shall not want. | "
              "2@23=He maketh me to lie down in green pastures: he leadeth me beside the still waters. | "
              "1@117=O praise the LORD, all ye nations: praise him, all ye people. | "
              "2@117=For his merciful kindness is great toward us: and the truth of the LORD endureth for ever. "
              "Praise ye the LORD.");
}

// Builds small trees by hand, without the parser, so a failure here points at the queries
// themselves.
TEST(UsxTreeQueries, FindVerseStartsAndText) {
    const auto text = [](std::string t) { return ContentNode::text_node(std::move(t)); };
    const auto element = [](std::string tag, std::map<std::string, std::string> attributes,
                            std::vector<ContentNode> children = {}) {
        return ContentNode::element(std::move(tag), std::move(attributes), std::move(children));
    };
    using eluvora::scripture::contains_verse_start;
    using eluvora::scripture::node_text;
    // The number attribute makes a verse element a start even when its value is empty. Judging the
    // value is left to the parser, which refuses an empty number in the test above.
    EXPECT_TRUE(contains_verse_start(element("para", {}, {element("verse", {{"number", ""}})})));
    // The search goes down through nested elements and not only the direct children.
    EXPECT_TRUE(contains_verse_start(element("para", {}, {element("char", {}, {element("verse", {{"number", "1"}})})})));
    // A verse element with only an eid marks an end, so it does not count as a start.
    EXPECT_FALSE(contains_verse_start(element("verse", {{"eid", "GEN 1:1"}})));
    // Tag names are compared with their case, so "Verse" is a different element.
    EXPECT_FALSE(contains_verse_start(element("Verse", {{"number", "1"}})));
    // Here "verse" is the text of a node and not its tag, so nothing is found.
    EXPECT_FALSE(contains_verse_start(text("verse")));
    // The spaces stay: node_text returns the text as stored and leaves trimming to its callers.
    EXPECT_EQ(node_text(text(" t ")), " t ");
    // Pieces are joined without a separator, so a word split by a character style comes out whole.
    EXPECT_EQ(node_text(element("para", {}, {text("Gen"), element("char", {}, {text("esis")})})), "Genesis");
    // Text inside a note is included here, whereas the text gathered for a verse leaves notes out.
    EXPECT_EQ(node_text(element("para", {}, {text("a"), element("note", {}, {text(" foot")})})), "a foot");
    EXPECT_EQ(node_text(element("para", {})), "");
}

}  // namespace
