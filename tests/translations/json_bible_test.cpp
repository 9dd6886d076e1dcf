// The JSON Bible package: the exact USX it writes, the ordering rules, and every refusal
// sentence in the order the conversion meets them.
#include "translations/bibles_test_support.hpp"

#include "translations/json_bible.hpp"
#include "translations/usx.hpp"

namespace eluvora::scripture {
namespace {

using bibles_testing::envelope;
using bibles_testing::error_of;

// The tests compare this whole string, so attribute order, the missing line breaks and the h
// paragraph before chapter 1 are all fixed. The adjacent raw literals join with nothing between
// them.
constexpr std::string_view GENESIS_USX =
    R"(<usx version="2.0"><book code="GEN" style="id">Genesis</book><para style="h">Genesis</para>)"
    R"(<chapter number="1" style="c"/><para style="p"><verse number="1" style="v"/>In the beginning</para></usx>)";

std::string one_book(const std::string& chapters, const std::string& code = "GEN", const std::string& name = "Genesis") {
    return envelope(R"({")" + code + R"(":{"name":")" + name + R"(","chapters":)" + chapters + "}}");
}

// The verses land in chapter 1 of GEN, so a refusal that names its place reads "GEN 1:" and the
// verse label.
std::string one_chapter(const std::string& verses) { return one_book(R"({"1":)" + verses + "}"); }

std::string convert_error(const std::string& text) { return error_of(convert_json_bible(text)); }

// The verse labels of a converted book, in document order.
std::vector<std::string> labels_of(const std::string& usx) {
    std::vector<std::string> labels;
    const std::string marker = "<verse number=\"";
    // The assignment in the condition moves the position to the next marker and ends the loop at
    // npos. Adding the marker's length then puts it on the first character of the label, which
    // runs to the next quote: number="2-3" gives 2-3.
    for (std::size_t at = 0; (at = usx.find(marker, at)) != std::string::npos;) {
        at += marker.size();
        labels.push_back(usx.substr(at, usx.find('"', at) - at));
    }
    return labels;
}

TEST(ConvertJsonBible, SmallestEnvelopeGivesOneUsxFile) {
    auto files = convert_json_bible(one_chapter(R"({"1":"In the beginning"})"));
    ASSERT_TRUE(files.ok()) << error_of(files);
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ((*files)[0].name, "GEN.usx");
    EXPECT_EQ((*files)[0].content, GENESIS_USX);
}

// Two marks stand in a row, so a reader that strips just one would still leave three bytes before
// the opening brace and fail.
TEST(ConvertJsonBible, LeadingByteOrderMarksAreSkipped) {
    auto files = convert_json_bible("\xEF\xBB\xBF\xEF\xBB\xBF" + one_chapter(R"({"1":"In the beginning"})"));
    ASSERT_TRUE(files.ok()) << error_of(files);
    EXPECT_EQ((*files)[0].content, GENESIS_USX);
}

TEST(ConvertJsonBible, BareBooksResolveTheirNames) {
    auto genesis = convert_json_bible(R"({"Genesis":{"1":{"1":"In the beginning"}}})");
    ASSERT_TRUE(genesis.ok()) << error_of(genesis);
    EXPECT_EQ((*genesis)[0].content, GENESIS_USX);

    // Neither key is a code here: the converter has to turn "1 Corinthians" into 1CO and "Jude"
    // into JUD, while the written book name stays as the package gave it.
    auto corinthians = convert_json_bible(R"({"1 Corinthians":{"1":{"1":"Paul"}},"Jude":{"1":{"1":"Jude"}}})");
    ASSERT_TRUE(corinthians.ok()) << error_of(corinthians);
    ASSERT_EQ(corinthians->size(), 2u);
    EXPECT_EQ((*corinthians)[0].name, "1CO.usx");
    EXPECT_NE((*corinthians)[0].content.find(R"(<book code="1CO" style="id">1 Corinthians</book>)"), std::string::npos);
    EXPECT_EQ((*corinthians)[1].name, "JUD.usx");

    // "Genesis" and "GEN" are different JSON keys, so the repeat shows only once both have been
    // resolved to the code GEN.
    EXPECT_EQ(convert_error(R"({"Genesis":{"1":{"1":"a"}},"GEN":{"1":{"1":"b"}}})"), "The JSON repeats a Bible book.");
    EXPECT_EQ(convert_error(R"({"Song of Songs":{"1":{"1":"a"}}})"),
              "Unknown Bible book 'Song of Songs'. Use a normalized package with an explicit book code.");
}

TEST(ConvertJsonBible, BooksComeInByteOrderOfTheirCodes) {
    // The package lists GEN first, yet 1CH must come out first because the byte '1' (0x31) sorts
    // before 'G' (0x47); Bible order would give the opposite. The second book also uses the
    // positional form, an array of name and chapters, in place of an object.
    auto files = convert_json_bible(envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":{"1":"a"}}},)"
                                             R"("1CH":["1 Chronicles",{"1":{"1":"b"}}]})"));
    ASSERT_TRUE(files.ok()) << error_of(files);
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ((*files)[0].name, "1CH.usx");
    EXPECT_EQ((*files)[1].name, "GEN.usx");
}

TEST(ConvertJsonBible, ChaptersNumericVersesBySortNumberThenLabel) {
    // As text, the keys would sort 1, 10, 2, so this input tells numeric order from string order.
    auto files = convert_json_bible(one_book(R"({"1":{"1":"a"},"10":{"1":"b"},"2":{"1":"c"}})"));
    ASSERT_TRUE(files.ok()) << error_of(files);
    const std::string& usx = (*files)[0].content;
    // The closing quote in each pattern keeps the search for chapter 1 from matching chapter 10.
    const auto one = usx.find(R"(<chapter number="1" )"), two = usx.find(R"(<chapter number="2" )"),
               ten = usx.find(R"(<chapter number="10" )");
    EXPECT_LT(one, two);
    EXPECT_LT(two, ten);

    auto verses = convert_json_bible(one_chapter(R"({"10":"j","9":"i","2a":"c","2":"a","2-3":"b"})"));
    ASSERT_TRUE(verses.ok()) << error_of(verses);
    // Three labels share the sort number 2, so their text decides: "2" is a prefix of the others
    // and comes first, then '-' (0x2D) sorts before 'a' (0x61). 9 precedes 10 because the numbers
    // are compared first.
    EXPECT_EQ(labels_of((*verses)[0].content), (std::vector<std::string>{"2", "2-3", "2a", "9", "10"}));
}

TEST(ConvertJsonBible, TitlesEscapesAndKeptCharacters) {
    // Verse 4 carries a field the format does not define, with nested values, and still converts.
    // The envelope and the book objects are stricter: ShapeAndEnvelopeRefusals expects an unknown
    // field there to be refused.
    auto files = convert_json_bible(one_chapter(
        R"({"1":{"text":"a < b & \"c\" 'd'\r","title":"Heading"},"2":{"text":"line\nfeed","title":null},)"
        R"("3":{"text":"x","title":""},"4":{"text":"y","extra":[1,{"deep":true}],"strongs":["H430","G25"]}})"));
    ASSERT_TRUE(files.ok()) << error_of(files);
    const std::string& usx = (*files)[0].content;
    // The heading gets an s1 paragraph of its own before the verse's paragraph. The carriage
    // return has to be written as &#13; because an XML parser turns a raw one into a line feed.
    EXPECT_NE(usx.find(R"(<para style="s1">Heading</para><para style="p"><verse number="1" style="v"/>)"
                       R"(a &lt; b &amp; &quot;c&quot; &apos;d&apos;&#13;</para>)"),
              std::string::npos);
    // A line feed survives XML parsing in text, so it is written raw.
    EXPECT_NE(usx.find("<verse number=\"2\" style=\"v\"/>line\nfeed</para>"), std::string::npos);
    // An empty title is not the same as a null one: it still writes an s1 paragraph, with nothing
    // in it.
    EXPECT_NE(usx.find(R"(<para style="s1"></para><para style="p"><verse number="3" style="v"/>x</para>)"), std::string::npos);
    EXPECT_EQ(usx.find("H430"), std::string::npos);  // Strong's numbers are tested, then dropped
    // The title null wrote no heading: only the two titled verses have one.
    std::size_t headings = 0;
    for (std::size_t at = 0; (at = usx.find("style=\"s1\"", at)) != std::string::npos; ++at) ++headings;
    EXPECT_EQ(headings, 2u);
}

TEST(ConvertJsonBible, LabelsTable) {
    for (const std::string label : {"0", "7", "7a", "7-9", "7a-7b", "999"})
        EXPECT_TRUE(convert_json_bible(one_chapter(R"({")" + label + R"(":"v"})")).ok()) << label;
    // These cover leading zeros, a second or uppercase suffix letter, four digits, a range that
    // runs backwards, ranges open at one end or with three parts, a leading space, an empty label
    // and a number too large for 32 bits. All of them must end in the same sentence.
    for (const std::string label : {"00", "07", "7ab", "7A", "1000", "9-7", "7-", "-7", "1-2-3", " 7", "", "99999999999"})
        EXPECT_EQ(convert_error(one_chapter(R"({")" + label + R"(":"v"})")), "Invalid JSON verse label.") << label;
}

// A part is one to three digits without a leading zero, with at most one lowercase letter after
// them. The letter is dropped from the result, so "16b" gives 16. "0" is refused here although
// LabelsTable accepts it as a whole verse label.
TEST(ParseJsonVerseNumber, Table) {
    EXPECT_EQ(parse_json_verse_number("1"), 1u);
    EXPECT_EQ(parse_json_verse_number("16b"), 16u);
    EXPECT_EQ(parse_json_verse_number("999"), 999u);
    for (const char* part : {"0", "01", "0a", "1000", "", "a", "1ab", "1A", "+1"})
        EXPECT_FALSE(parse_json_verse_number(part)) << part;
}

TEST(ConvertJsonBible, ChapterKeysTable) {
    // These keys can be read as numbers, even "+1", but lie outside 1 to 200 or are not written in
    // plain form, so they get the chapter sentence and not the number sentence tested next.
    for (const std::string key : {"0", "201", "01", "+1"})
        EXPECT_EQ(convert_error(one_book(R"({")" + key + R"(":{"1":"v"}})")), "Invalid or repeated JSON chapter.") << key;
    // None of these reads as an unsigned 32-bit number; 4294967296 is 2^32, one more than the
    // largest.
    for (const std::string key : {"a", "-1", "", "4294967296"})
        EXPECT_EQ(convert_error(one_book(R"({")" + key + R"(":{"1":"v"}})")), "Invalid JSON chapter number.") << key;
    EXPECT_TRUE(convert_json_bible(one_book(R"({"200":{"1":"v"}})")).ok());
}

TEST(ConvertJsonBible, VerseCountLimitsOfAChapter) {
    // Builds {"1":"x","2":"x",...} with consecutive labels; a comma goes before each verse but the
    // first.
    auto chapter_of = [](int verses) {
        std::string text = "{";
        for (int v = 1; v <= verses; ++v) text += (v > 1 ? ",\"" : "\"") + std::to_string(v) + "\":\"x\"";
        return one_chapter(text + "}");
    };
    EXPECT_TRUE(convert_json_bible(chapter_of(999)).ok());
    // The thousandth verse also has the label "1000", which the label rule refuses. Getting the
    // chapter sentence here shows that the verses are counted before their labels are checked.
    EXPECT_EQ(convert_error(chapter_of(1000)), "Invalid or repeated JSON chapter.");
    EXPECT_EQ(convert_error(one_chapter("{}")), "Invalid or repeated JSON chapter.");
}

TEST(ConvertJsonBible, VerseContentRefusals) {
    // The array is left without its closing bracket, so one use below can close it at 500 entries
    // and the next can append a 501st.
    std::string strongs500 = "[";
    for (int i = 0; i < 500; ++i) strongs500 += std::string(i ? "," : "") + "\"H1\"";
    EXPECT_TRUE(convert_json_bible(one_chapter(R"({"1":{"text":"v","strongs":)" + strongs500 + "]}}")).ok());
    // "H2" is well formed in itself, so only the count of 501 can cause this refusal.
    EXPECT_EQ(convert_error(one_chapter(R"({"1":{"text":"v","strongs":)" + strongs500 + R"(,"H2"]}})")),
              "Invalid Strong's numbers in JSON verse.");
    // In order: a leading zero, a lowercase letter, six digits, a letter other than G or H, no
    // digits, and an empty string.
    for (const char* bad : {"G0123", "g1", "H123456", "X1", "H", ""})
        EXPECT_EQ(convert_error(one_chapter(R"({"1":{"text":"v","strongs":[")" + std::string(bad) + R"("]}})")),
                  "Invalid Strong's numbers in JSON verse.")
            << bad;
    EXPECT_EQ(convert_error(one_chapter(R"({"1":{"text":"v","title":")" + std::string(10'001, 't') + R"("}})")),
              "JSON verse title is too long.");
    EXPECT_TRUE(convert_json_bible(one_chapter(R"({"1":{"text":"v","title":")" + std::string(10'000, 't') + R"("}})")).ok());
    // In a raw literal the escape reaches the JSON parser as written and is decoded there. A real
    // control byte in its place would be malformed JSON and would not reach the verse check.
    EXPECT_EQ(convert_error(one_chapter(R"({"1":"bell \u0007"})")), "Invalid JSON verse text.");
    EXPECT_EQ(convert_error(one_chapter(R"({"1":"c1 \u0085"})")), "Invalid JSON verse text.");
    EXPECT_EQ(convert_error(one_chapter(R"({"1":"del \u007f"})")), "Invalid JSON verse text.");
    // Tab, carriage return and line feed are the control characters that verse text may hold.
    EXPECT_TRUE(convert_json_bible(one_chapter(R"({"1":"tab\tand\r\nlines"})")).ok());
    EXPECT_EQ(convert_error(one_chapter(R"({"1":")" + std::string(100'001, 'v') + R"("})")), "Invalid JSON verse text.");
}

// What USX cannot carry is refused at the field, with the book and the field named, before any
// USX is written; what it can carry converts and reads back.
TEST(ConvertJsonBible, RefusesCharactersUsxCannotCarryAtTheirField) {
    // The two endings split the refusals: control characters get the first, U+FFFE and U+FFFF the
    // second. The cases use the second for names, titles and texts alike, whereas a control
    // character in verse text gets "Invalid JSON verse text." in VerseContentRefusals.
    const std::string store = ", which a Bible cannot store.";
    const std::string not_character = ", which is not a character a Bible can store.";
    struct Case {
        std::string package;
        std::string expected;
    } refused[] = {
        {one_book(R"({"1":{"1":"v"}})", "GEN", "Gen\\u0001esis"),
         "The name of book GEN holds the control character U+0001" + store},
        {one_book(R"({"1":{"1":"v"}})", "EXO", "Exodus\\u0085"), "The name of book EXO holds the control character U+0085" + store},
        {one_book(R"({"1":{"1":"v"}})", "GEN", "Genesis\\uffff"), "The name of book GEN holds U+FFFF" + not_character},
        {one_book(R"({"2":{"3":{"text":"v","title":"a\u001fb"}}})"),
         "The section title before GEN 2:3 holds the control character U+001F" + store},
        {one_chapter(R"({"1a":{"text":"v","title":"\ufffe"}})"), "The section title before GEN 1:1a holds U+FFFE" + not_character},
        {one_chapter(R"({"1":"fine","2":"a\ufffe"})"), "The text of GEN 1:2 holds U+FFFE" + not_character},
        {one_chapter(R"({"1":{"text":"\uffff"}})"), "The text of GEN 1:1 holds U+FFFF" + not_character},
    };
    for (const Case& c : refused) EXPECT_EQ(convert_error(c.package), c.expected) << c.package;

    // Tab and line ends in a title, U+FFFD and the noncharacter U+1FFFE in a text: XML takes them.
    auto files = convert_json_bible(one_chapter(R"({"1":{"text":"\ufffd \ud83f\udffe","title":"a\tb\nc"}})"));
    ASSERT_TRUE(files.ok()) << error_of(files);
    auto book = parse_usx_book((*files)[0].content);
    ASSERT_TRUE(book.ok()) << book.error();
    // The surrogate pair d83f dffe decodes to 0x10000 + (0x3F << 10) + 0x3FE = 0x1FFFE, which is
    // F0 9F BF BE in UTF-8. The output must hold that one character, not two encoded surrogates.
    EXPECT_EQ(book->verses.at(0).text, "\xEF\xBF\xBD \xF0\x9F\xBF\xBE");
}

// "paragraph": false joins a verse to the paragraph before it; a heading, a new chapter, or
// "paragraph" true, null or absent opens a paragraph of its own.
TEST(ConvertJsonBible, ParagraphFalseContinuesThePreviousParagraph) {
    auto files = convert_json_bible(one_book(
        R"({"1":{"1":"a","2":{"text":"b","paragraph":false},"3":{"text":"c","paragraph":false},)"
        R"("4":{"text":"d","paragraph":true},"5":{"text":"e","paragraph":false,"title":"H"},"6":{"text":"f","paragraph":null}},)"
        R"("2":{"1":{"text":"g","paragraph":false}}})"));
    ASSERT_TRUE(files.ok()) << error_of(files);
    const std::string& usx = (*files)[0].content;
    const std::string p = R"(<para style="p">)";
    const auto v = [](const char* label) { return std::string(R"(<verse number=")") + label + R"(" style="v"/>)"; };
    // Inside a shared paragraph a space goes before the next verse marker, so "a" is written as "a
    // ", while the last verse of a paragraph gets none. Verse 5 asks to continue, but its heading
    // has closed the paragraph; verse 1 of chapter 2 has none to continue.
    EXPECT_TRUE(usx.ends_with(R"(<chapter number="1" style="c"/>)" + p + v("1") + "a " + v("2") + "b " + v("3") + "c</para>" +
                              p + v("4") + "d</para>" + R"(<para style="s1">H</para>)" + p + v("5") + "e</para>" + p +
                              v("6") + "f</para>" + R"(<chapter number="2" style="c"/>)" + p + v("1") + "g</para></usx>"))
        << usx;
    auto book = parse_usx_book(usx);
    ASSERT_TRUE(book.ok()) << book.error();
    std::vector<std::string> texts;
    for (const ParsedVerse& verse : book->verses) texts.push_back(verse.text);
    // The separating spaces must not come back as part of the verse: the parser returns "a", not
    // "a ".
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));

    // A verse is either a string or an object, and a "paragraph" that is itself a string fits
    // neither. Only the start of the message is compared.
    EXPECT_TRUE(convert_error(one_chapter(R"({"1":{"text":"v","paragraph":"no"}})"))
                    .starts_with("Invalid Bible package: data did not match any variant of untagged enum Verse"));
}

// Characters XML cannot hold as they are become character references that read back.
TEST(EscapeXmlText, WritesWhatXmlCannotCarryAsReferences) {
    // The U+001F case splits its literal before the b, since a hex escape takes in as many hex
    // digits as follow and would swallow it. The last byte of the U+FFFD case is a lead byte with
    // nothing after it, which has to be copied without looking beyond the end.
    struct Case {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"\x01", "&#1;"},
        {"a\x1F" "b", "a&#31;b"},
        {"\t\n\r", "\t\n&#13;"},
        {"\xEF\xBF\xBE|\xEF\xBF\xBF", "&#xFFFE;|&#xFFFF;"},
        {"\xEF\xBF\xBD\xEF\xBC\x81\xEF", "\xEF\xBF\xBD\xEF\xBC\x81\xEF"},  // U+FFFD, U+FF01, a cut-off lead byte
        {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
    };
    for (const Case& c : cases) EXPECT_EQ(escape_xml_text(c.text), c.escaped) << c.text;

    const std::string awkward = "a\x01\x08\x0B\x0C\x1F\r\xEF\xBF\xBE\xEF\xBF\xBFz";
    // XML 1.0 itself forbids references such as &#1; and &#xFFFE;, so a strict parser would refuse
    // this document. The round trip holds between escape_xml_text and parse_usx_book, and a change
    // to either must keep the other in step.
    auto book = parse_usx_book(R"(<usx version="3.0"><book code="GEN" style="id"/><chapter number="1"/><para style="p">)" +
                               escape_xml_text(awkward) + "</para></usx>");
    ASSERT_TRUE(book.ok()) << book.error();
    // The paragraph has no verse marker, so its text is read from the chapter's content and not
    // from the verse list.
    EXPECT_EQ(node_text(book->chapters.at(0).content.at(0)), awkward);
}

TEST(ConvertJsonBible, ShapeAndEnvelopeRefusals) {
    struct Case {
        std::string text;
        std::string expected;  // a prefix when it ends with ": "
    };
    // The cases with a "format" key get the package sentences, those without one the sentence
    // about books, chapters and verses. Version 2 comes with empty books and still gets the
    // version sentence, so the version is checked before the books are counted.
    const std::vector<Case> cases = {
        {"{\"format\":", "Invalid Bible JSON: "},
        {one_chapter(R"({"1":"v"})") + "x", "Invalid Bible JSON: "},
        {"null", "Expected a JSON object of books, chapters and verses."},
        {"[]", "Expected a JSON object of books, chapters and verses."},
        {"\"text\"", "Expected a JSON object of books, chapters and verses."},
        {R"({"Genesis":{"1":{"1":5}}})", "Expected a JSON object of books, chapters and verses."},
        {R"({"Genesis":[]})", "Expected a JSON object of books, chapters and verses."},
        {"{}", "Expected between 1 and 200 Bible books."},
        {envelope("{}"), "Expected between 1 and 200 Bible books."},
        {R"({"format":"eluvora-json","version":1,"books":{},"extra":1})", "Invalid Bible package: "},
        {R"({"format":"eluvora-json","books":{}})", "Invalid Bible package: "},
        {envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":{"1":"v"}},"notes":[]}})"), "Invalid Bible package: "},
        {envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":{"1":7}}}})"), "Invalid Bible package: "},
        {envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":{"1":{"title":"no text"}}}}})"), "Invalid Bible package: "},
        {R"({"format":"eluvora-json","version":2,"books":{}})", "Unsupported Bible JSON package version."},
        {R"({"format":"other","version":1,"books":{}})", "Unsupported Bible JSON package version."},
        {one_book(R"({"1":{"1":"v"}})", "Genesis"), "Invalid JSON Bible book code, name or chapters."},
        {one_book(R"({"1":{"1":"v"}})", "gen"), "Invalid JSON Bible book code, name or chapters."},
        {one_book(R"({"1":{"1":"v"}})", "GEN", ""), "Invalid JSON Bible book code, name or chapters."},
        {one_book(R"({"1":{"1":"v"}})", "GEN", std::string(201, 'n')), "Invalid JSON Bible book code, name or chapters."},
        {one_book("{}"), "Invalid JSON Bible book code, name or chapters."},
    };
    for (const Case& c : cases) {
        const std::string error = convert_error(c.text);
        // For a prefix case the message must also be longer than the prefix, so a refusal that
        // drops the parser's detail fails.
        if (c.expected.ends_with(": ")) {
            EXPECT_TRUE(error.starts_with(c.expected) && error.size() > c.expected.size()) << c.text << " → " << error;
        } else {
            EXPECT_EQ(error, c.expected) << c.text;
        }
    }
    // The detail has to name the unexpected field, or the user could not find it in a large
    // package.
    EXPECT_NE(convert_error(R"({"format":"eluvora-json","version":1,"books":{},"extra":1})").find("extra"), std::string::npos);
}

TEST(ConvertJsonBible, BookCountAndPackageSizeLimits) {
    std::string books = "{";
    for (int i = 0; i < 201; ++i) {
        // Two counting letters and a fixed X give 201 distinct codes: i = 0 is AAX, i = 27 is BBX.
        // Repeated codes would be repeated JSON keys and could lower the count.
        char code[4] = {static_cast<char>('A' + i / 26 % 26), static_cast<char>('A' + i % 26), 'X', 0};
        books += std::string(i ? "," : "") + "\"" + code + R"(":{"name":"n","chapters":{"1":{"1":"v"}}})";
    }
    EXPECT_EQ(convert_error(envelope(books + "}")), "Expected between 1 and 200 Bible books.");
    // Spaces alone are not valid JSON, so getting the size sentence shows that the length is
    // checked before parsing.
    EXPECT_EQ(convert_error(std::string(30'000'001, ' ')), "JSON Bibles must be under 30 MB.");
}

TEST(FindInvalidStrongsNumber, ReportsTheFirstBadOne) {
    EXPECT_EQ(find_invalid_strongs_number({"H1", "G99999", "H430"}), std::nullopt);
    // Both G0 and X1 are invalid; the earlier one in the list is returned, in its original
    // spelling.
    EXPECT_EQ(find_invalid_strongs_number({"H1", "G0", "X1"}), std::optional<std::string>("G0"));
    EXPECT_EQ(find_invalid_strongs_number({}), std::nullopt);
}

}  // namespace
}  // namespace eluvora::scripture
