// Publisher chapter pages: page names, decoding, the verse walk, chapter links, the book USX,
// and pages built to hurt the parser.
#include "translations/publisher_pages.hpp"
#include "translations/wordproject.hpp"

#include "translations/bibles_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::scripture {
namespace {

using bibles_testing::error_of;

// The string goes to the HTML parser without decode_publisher_page, so encoding plays no part in
// these tests and their input is already UTF-8.
Result<std::vector<PublisherVerse>> verses_of(const std::string& html) {
    return parse_publisher_chapter_page(HtmlDocument::parse(html));
}

// The id and the visible text are separate arguments because the label can come from either, and
// some cases make them disagree. Neither is escaped.
std::string marker(const std::string& id, const std::string& text) {
    return "<span class=\"verse\" id=\"" + id + "\">" + text + "</span>";
}

TEST(PublisherPageNumber, NamesAndPaths) {
    // Only the last path segment counts, and the fragment is cut before the path is split:
    // "a/1.htm#x/2.htm" gives 1, where splitting first would give 2. Numbers run from 1 to 200,
    // and 99999999999, too large for 32 bits, gives no number instead of wrapping round. The
    // extension is case-sensitive, while "+" and one or more "C" may precede the digits.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"1.htm", 1},       {"C001.htm", 1},    {"CC7.htm", 7},     {"../01/5.htm#top", 5}, {"/bibles/xx/01/12.htm", 12},
        {"+3.htm", 3},      {"200.htm", 200},   {"index.htm", {}},  {"0.htm", {}},          {"201.htm", {}},
        {"1.html", {}},     {"1.HTM", {}},      {"x1.htm", {}},     {"-1.htm", {}},         {"1 .htm", {}},
        {"+.htm", {}},      {"99999999999.htm", {}}, {"a/1.htm#x/2.htm", 1},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_chapter_page_number(text), expected) << text;
}

TEST(PublisherPageDecoding, EncodingsAndDeclarations) {
    // Bytes that are valid UTF-8 win over the declaration. Read as windows-1252, C3 A9 would
    // become two characters instead of one accented letter.
    const std::string utf8_meta_1252 = "<meta charset=\"windows-1252\"><p>caf\xC3\xA9</p>";
    EXPECT_EQ(*decode_publisher_page(utf8_meta_1252), utf8_meta_1252);
    // Repeated byte order marks are all removed, not just the first.
    EXPECT_EQ(*decode_publisher_page("\xEF\xBB\xBF\xEF\xBB\xBFok"), "ok");
    // A UTF-8 page with the curly quotes its editor left in windows-1252 bytes.
    EXPECT_EQ(*decode_publisher_page("<meta charset=\"utf-8\">\x93Yes\x94 \xC3\xA9"),
              "<meta charset=\"utf-8\">\u201CYes\u201D \u00E9");
    // Byte 93 could be repaired as in the case above, but windows-1252 assigns no character to 81,
    // so the whole page is refused.
    EXPECT_EQ(error_of(decode_publisher_page("<meta charset=\"utf-8\">\x93Yes\x81")),
              "The publisher text contains invalid characters.");
    // E2 and 80 both have windows-1252 characters, yet a UTF-8 sequence cut off at the end of the
    // page is refused, not repaired.
    EXPECT_EQ(error_of(decode_publisher_page("<meta charset=\"utf-8\">cut \xE2\x80")),
              "The publisher text contains invalid characters.");
    // iso-8859-1 is a label of windows-1252; an unknown label falls through to the next meta.
    EXPECT_EQ(*decode_publisher_page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\x93\xE9"),
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\u201C\u00E9");
    // The label matches despite its surrounding spaces and capitals. C1 is the Cyrillic small a in
    // KOI8-R.
    EXPECT_EQ(*decode_publisher_page("<meta charset=\"no-such\"><meta charset=\" KOI8-R \">\xC1"),
              "<meta charset=\"no-such\"><meta charset=\" KOI8-R \">\u0430");
    EXPECT_EQ(*decode_publisher_page("<p>\xE9</p>"), "<p>\u00E9</p>");  // nothing declared: windows-1252
    // A multi-byte encoding: the two bytes 82 A0 form one character. They are not valid UTF-8, so
    // the declaration decides.
    EXPECT_EQ(*decode_publisher_page("<meta charset=\"shift_jis\">\x82\xA0"), "<meta charset=\"shift_jis\">\u3042");
    EXPECT_EQ(error_of(decode_publisher_page("<meta charset=\"windows-874\">\xDB")),
              "The publisher text contains invalid characters.");  // a byte the table leaves undefined
    // UTF-16 by its byte order mark, whatever the page declares.
    EXPECT_EQ(*decode_publisher_page(std::string("\xFF\xFE" "A\0\xE9\0", 6)), "A\u00E9");
    // Big-endian input with a surrogate pair: D83D and DE00 combine to U+1F600. The explicit
    // length is needed because the literal contains zero bytes, which would otherwise end the
    // string.
    EXPECT_EQ(*decode_publisher_page(std::string("\xFE\xFF\0A\xD8\x3D\xDE\x00", 8)), "A\U0001F600");
    // Five bytes leave half a code unit after the mark and "A", which is refused, not dropped. The
    // literal is split so that the hex escape does not take in the following "A".
    EXPECT_EQ(error_of(decode_publisher_page(std::string("\xFF\xFE" "A\0B", 5))),
              "The publisher text contains invalid characters.");
    // Little-endian 00 DC is the unit DC00, a low surrogate with no high surrogate before it.
    EXPECT_EQ(error_of(decode_publisher_page(std::string("\xFF\xFE\x00\xDC", 4))),
              "The publisher text contains invalid characters.");
}

TEST(PublisherPageVerses, TheWalk) {
    using V = std::vector<PublisherVerse>;
    // The br element becomes a space; without it the words would run together as "beginningGod".
    EXPECT_EQ(*verses_of("<div id=\"textBody\"><p>" + marker("1", "1") + " In the beginning<br>God</p><p>" + marker("2", "2") +
                         " And</p></div>"),
              (V{{"1", "In the beginning God"}, {"2", "And"}}));
    // Text before the first marker goes to that marker's verse as an entry of its own. The walk
    // may thus return a label twice, and joining such entries is left to
    // build_publisher_chapter_usx.
    EXPECT_EQ(*verses_of("<div id=\"textBody\"><p>Before " + marker("1", "1") + " after</p></div>"),
              (V{{"1", "Before"}, {"1", "after"}}));
    // "12." before text starting with the open verse's label is verse text.
    EXPECT_EQ(*verses_of("<div id=\"textBody\"><p>" + marker("5", "5") + " one <span class=\"verse\">12.</span>5 two</p></div>"),
              (V{{"5", "one 12. 5 two"}}));
    // Same span, but the 5 now sits inside a b element instead of directly after the span. The
    // exception does not apply, and "12." is judged as a label and refused.
    EXPECT_EQ(error_of(verses_of("<div id=\"textBody\"><p>" + marker("5", "5") + " one <span class=\"verse\">12.</span><b>5</b></p></div>")),
              "The publisher verse label is missing.");
    EXPECT_EQ(error_of(verses_of("<div id=\"textBody\"><p><span class=\"verse\"> </span>x</p></div>")),
              "The publisher verse label is missing.");
    // Visible text that is a valid label wins over the id, so "3a" is kept over "3". "iv." is not
    // one, so the id supplies "4".
    EXPECT_EQ(*verses_of("<div id=\"textBody\"><p>" + marker("3", "3a") + " x " + marker("4", "iv.") + " y</p></div>"),
              (V{{"3a", "x"}, {"4", "y"}}));
    // The text is no label, so the id is used, but "3 b" contains a space. A bad id has its own
    // sentence, distinct from having no label to use.
    EXPECT_EQ(error_of(verses_of("<div id=\"textBody\"><p>" + marker("3 b", "iii.") + " x</p></div>")),
              "The publisher supplied an invalid verse label.");
    // Headings, styles and scripts are left out with everything in them; class and id match exactly.
    EXPECT_EQ(*verses_of("<div id=\"textBody\"><h3>Title " + marker("9", "9") + "</h3><p>" + marker("1", "1") +
                         " a<script>b</script><style>c</style> <span class=\"Verse\">2</span>d</p></div><div id=\"TextBody\"></div>"),
              (V{{"1", "a 2d"}}));
    // With no textBody, a marker in a plain div does not count; it has to be inside a p element.
    EXPECT_EQ(error_of(verses_of("<body><div>" + marker("1", "1") + " text</div></body>")), "The publisher page has no Bible text.");
    EXPECT_EQ(error_of(verses_of("<div id=\"textBody\"> </div>")), "The publisher chapter is empty.");
    // A marker alone is not content: a verse without text leaves the chapter as empty as a blank
    // textBody does.
    EXPECT_EQ(error_of(verses_of("<div id=\"textBody\"><p>" + marker("1", "1") + "</p></div>")), "The publisher chapter is empty.");
    // Without textBody: only p elements holding a verse span count; quirks mode changes nothing.
    EXPECT_EQ(*verses_of("<p>intro</p><p>" + marker("1", "1") + " a</p><p>" + marker("2", "2") + " b</p>"),
              (V{{"1", "a"}, {"2", "b"}}));
    // The whole textBody is walked when no p element started a verse.
    EXPECT_EQ(*verses_of("<!DOCTYPE html><div id=\"textBody\">" + marker("1", "1") + " a</div>"), (V{{"1", "a"}}));
}

TEST(PublisherPageLinks, SameBookOnly) {
    const std::string base = "https://example.org/xx/01/1.htm";
    // Links 2, 3 and 8 are kept. The others fail on one point each: 4 has no number in its text, 5
    // changes the scheme, 6 the host and 7 the folder, and the last has no href.
    const auto document = HtmlDocument::parse(
        "<a href=\"2.htm\">2</a><a href=\"3.htm#top\">Chapter 3</a><a href=\"4.htm\">four</a>"
        "<a href=\"http://example.org/xx/01/5.htm\">5</a><a href=\"https://other.org/xx/01/6.htm\">6</a>"
        "<a href=\"../02/7.htm\">7</a><a href=\"8.htm?x=1\">8</a><a href=\"1.htm\">1</a><a>9</a>");
    const auto links = collect_chapter_page_links(document, base);
    ASSERT_TRUE(links.ok()) << links.error();
    // Chapter 1 is the page itself. The fragment of link 3 is dropped, but the query of link 8
    // stays because it is part of the address to fetch.
    const std::map<std::uint32_t, std::string> expected = {{1, base},
                                                           {2, "https://example.org/xx/01/2.htm"},
                                                           {3, "https://example.org/xx/01/3.htm"},
                                                           {8, "https://example.org/xx/01/8.htm?x=1"}};
    EXPECT_EQ(*links, expected);
    EXPECT_EQ(error_of(collect_chapter_page_links(document, "not a url")), "Invalid publisher page URL.");
    // From an index page, chapter 1 is the linked page itself.
    EXPECT_EQ(collect_chapter_page_links(document, "https://example.org/xx/01/index.htm")->at(1),
              "https://example.org/xx/01/1.htm");
}

TEST(PublisherBookUsx, ChaptersMergesAndNotes) {
    // The ampersand shows where escaping happens: the name is escaped in the USX but appears as it
    // is in error sentences.
    const PublisherBook book{1, "GEN", "Gen & Co", "https://example.org/01/1.htm"};
    using Pages = std::map<std::uint32_t, std::vector<PublisherVerse>>;
    // Chapters must run from 1 without a gap. The three cases lack chapter 3 in the middle,
    // chapter 1 at the start, and every chapter.
    EXPECT_EQ(error_of(build_publisher_chapter_usx(book, Pages{{1, {{"1", "a"}}}, {2, {{"1", "a"}}}, {4, {{"1", "a"}}}})),
              "The publisher archive has missing chapters for Gen & Co. Nothing was installed.");
    EXPECT_EQ(error_of(build_publisher_chapter_usx(book, Pages{{2, {{"1", "a"}}}, {3, {{"1", "a"}}}})),
              "The publisher archive has missing chapters for Gen & Co. Nothing was installed.");
    EXPECT_EQ(error_of(build_publisher_chapter_usx(book, Pages{})),
              "The publisher archive has missing chapters for Gen & Co. Nothing was installed.");
    // The text is "q", a space, the character U+124D and "@". At the end of a verse it is removed,
    // even when doubled; inside a text it is kept.
    const std::string marker_text = "q \xE1\x89\x8D@";
    // Both chapters repeat labels, with different results. Chapter 1 has no marker text, so "a"
    // and "c" join as "a c" and the empty repeat adds nothing. In chapter 2 verse 3 ends in the
    // marker, so the repeats after it become footnotes of their verses, even the empty one, while
    // verse 4, seen for the first time, remains ordinary text.
    const auto usx = build_publisher_chapter_usx(
        book, Pages{{1, {{"1", "a"}, {"2", "b"}, {"1", "c"}, {"1", ""}}},
                    {2, {{"1", "x"}, {"2", "y"}, {"3", "z " + marker_text + marker_text}, {"1", "n1"}, {"4", "w"}, {"3", ""},
                         {"2", "keeps " + marker_text + " inside"}}}});
    ASSERT_TRUE(usx.ok()) << usx.error();
    EXPECT_EQ(usx->name, "GEN.usx");
    EXPECT_EQ(usx->content,
              "<usx version=\"2.0\"><book code=\"GEN\" style=\"id\">Gen &amp; Co</book><para style=\"h\">Gen &amp; Co</para>"
              "<chapter number=\"1\" style=\"c\"/>"
              "<para style=\"p\"><verse number=\"1\" style=\"v\"/>a c</para><para style=\"p\"><verse number=\"2\" style=\"v\"/>b</para>"
              "<chapter number=\"2\" style=\"c\"/>"
              "<para style=\"p\"><verse number=\"1\" style=\"v\"/>x<note style=\"f\" caller=\"q\"><char style=\"ft\">n1</char></note></para>"
              "<para style=\"p\"><verse number=\"2\" style=\"v\"/>y<note style=\"f\" caller=\"q\"><char style=\"ft\">keeps " +
                  marker_text + " inside</char></note></para>"
              "<para style=\"p\"><verse number=\"3\" style=\"v\"/>z<note style=\"f\" caller=\"q\"><char style=\"ft\"></char></note></para>"
              "<para style=\"p\"><verse number=\"4\" style=\"v\"/>w</para></usx>");
}

// Pages shaped to exhaust a parser: each must end in a sentence or a result, in bounded time,
// without the process crashing (a deep tree would overflow a recursive free or walk).
TEST(PublisherHostilePages, NestingAndCloning) {
    const std::string too_complex = "The publisher page is too complex to read.";
    // Each span tag takes 6 bytes, so five million bytes nest more than 800,000 elements.
    std::string spans = "<div id=\"textBody\"><p>" + marker("1", "1");
    while (spans.size() < 5'000'000) spans += "<span>";
    EXPECT_EQ(error_of(verses_of(spans + "word")), too_complex);

    std::string deep = "<div id=\"textBody\"><p>" + marker("1", "1");
    // The b element is a formatting element, which HTML parsers track in a separate list and may
    // reopen, so it exercises a different path from the spans above.
    for (int k = 0; k < 500'000; ++k) deep += "<b>";
    EXPECT_EQ(error_of(verses_of(deep + "x")), too_complex);

    // Just inside the bound the tree is 49,990 levels deep: every walk of it runs.
    std::string walked = "<div id=\"textBody\"><p>" + marker("1", "1");
    for (int k = 0; k < 49'990; ++k) walked += "<span>";
    // Verse 2 opens at the deepest level, so reading it correctly shows that the walk carries its
    // state all the way down.
    walked += "x" + marker("2", "2") + "y";
    EXPECT_EQ(*verses_of(walked), (std::vector<PublisherVerse>{{"1", "x"}, {"2", "y"}}));
    // The new span also lands at the bottom of the tree, because nothing before it was closed.
    // This takes the error path, not only the successful one, through the full depth.
    std::string bad_label = walked + "<span class=\"verse\">not a label!</span>";
    EXPECT_EQ(error_of(verses_of(bad_label)), "The publisher verse label is missing.");

    // Distinct formatting elements left open are cloned again after every paragraph break.
    std::string clones = "<div id=\"textBody\">";
    // The ids must differ: the HTML rules keep at most three identical formatting elements in the
    // list, so equal b tags would not pile up.
    for (int k = 0; k < 20'000; ++k) clones += "<b id=" + std::to_string(k) + ">";
    for (int k = 0; k < 20'000; ++k) clones += "<p>x";
    const auto cloned = verses_of(clones);
    // Either outcome is accepted, since the point is that parsing ends. Any other error sentence
    // still fails the test.
    EXPECT_TRUE(cloned.ok() || cloned.error() == too_complex) << cloned.error();
}

}  // namespace
}  // namespace eluvora::scripture
