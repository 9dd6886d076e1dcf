// The publisher verse-per-line reader: each line rule with the sentence it gives, the book
// codes it maps, and the exact USX it writes.
#include "catalogs/catalog.hpp"
#include "translations/publisher_vpl.hpp"
#include "translations/usx.hpp"

#include "translations/bibles_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace eluvora::scripture {
namespace {

using bibles_testing::error_of;

TEST(PublisherVpl, LineFaults) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        const char* error;
    };
    const Case cases[] = {
        {"GEN 1:1", "The publisher verse line is incomplete."},
        {"GEN\t1:1\tbeginning", "The publisher verse line is incomplete."},
        {"GEN\t1:1\tIn the beginning", "Invalid publisher reference on line 1."},
        {"GEN\t1:1 In the beginning", "Invalid publisher reference on line 1."},
        {"GEN 1:1 a\n\nGEN 11 b", "Invalid publisher reference on line 3."},
        {"GEN x:1 a", "Invalid publisher chapter."},
        {"GEN :1 a", "Invalid publisher chapter."},
        {"GEN 4294967296:1 a", "Invalid publisher chapter."},
        // The chapter is read before the book is looked up.
        {"gen x:1 a", "Invalid publisher chapter."},
        {"gen 1:1 a", "Unsupported publisher book gen."},
        {"GE 1:1 a", "Unsupported publisher book GE."},
        {"GENE 1:1 a", "Unsupported publisher book GENE."},
        {"GEN 0:1 a", "Invalid or repeated publisher verse on line 1."},
        {"GEN 201:1 a", "Invalid or repeated publisher verse on line 1."},
        {"GEN 1: a", "Invalid or repeated publisher verse on line 1."},
        {"GEN 1:1:2 a", "Invalid or repeated publisher verse on line 1."},
        {"GEN 1:1_ a", "Invalid or repeated publisher verse on line 1."},
        {"GEN 1:1234567890123456789012345678901 a", "Invalid or repeated publisher verse on line 1."},
        {"GEN 1:1 a\nGEN 1:1 b", "Invalid or repeated publisher verse on line 2."},
        // SOL is the catalog's SNG: the same verse under either code repeats.
        {"SOL 1:1 a\nSNG 1:1 b", "Invalid or repeated publisher verse on line 2."},
        {"PRM 1:1 a\r\nMAN 1:1 b", "Invalid or repeated publisher verse on line 2."},
        // No USX document can carry U+0000, so it is refused by the publisher's line.
        {"GEN 1:1 a\n\nGEN 1:2 in the\0beginning"sv,
         "The publisher's verse text on line 3 holds the control character U+0000, which a Bible cannot store."},
        {"GEN 1:1 \0"sv, "The publisher's verse text on line 1 holds the control character U+0000, which a Bible cannot store."},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(parse_publisher_vpl(c.text, "en")), c.error) << c.text;
}

// The text becomes USX, which carries UTF-8 only: bytes that are no UTF-8 are refused as the text
// is read, not later by the USX reader with a sentence about the USX (a NUL: LineFaults above).
TEST(PublisherVpl, CharactersUsxCannotCarry) {
    using namespace std::string_literals;
    const std::string texts[] = {
        "GEN 1:1 a\nGEN 1:2 And the earth\xF2\xFF\n"s,
        "GEN 1:1 \xE1\x88"s,
        "GEN 1:1 \xED\xA0\x80"s,
        "GEN 1:1 \xC0\x80"s,
        "G\xFFN 1:1 a"s,
    };
    for (const std::string& text : texts)
        for (const char* language : {"en", "am"})
            EXPECT_EQ(error_of(parse_publisher_vpl(text, language)), "The publisher text contains invalid characters.") << text;
    ASSERT_TRUE(parse_publisher_vpl("GEN 1:1 \xE1\x89\xA0\xE1\x88\x98", "am").ok());
}

TEST(PublisherVpl, AcceptedForms) {
    // Byte order marks, blank lines, CRLF, "+" chapters, suffix and range labels, an empty
    // text after one space, a leading space kept, chapters sorted, verses kept in line order.
    auto files = parse_publisher_vpl("\xEF\xBB\xBF\xEF\xBB\xBFREV 1:1 End\r\n  \n"
                                     "GEN +2:1 Second\nGEN 1:2 B\nGEN 1:1a A\nGEN 1:3-4  range\nGEN 1:5 \r\n"
                                     "1JN 1:1 J",
                                     "en");
    ASSERT_TRUE(files.ok()) << files.error();
    ASSERT_EQ(files->size(), 3u);
    EXPECT_EQ((*files)[0].name, "1JN.usx");
    EXPECT_EQ((*files)[1].name, "GEN.usx");
    EXPECT_EQ((*files)[2].name, "REV.usx");
    EXPECT_EQ((*files)[1].content,
              "<usx version=\"2.0\"><book code=\"GEN\" style=\"id\">Genesis</book><para style=\"h\">Genesis</para>"
              "<chapter number=\"1\" style=\"c\"/>"
              "<para style=\"p\"><verse number=\"2\" style=\"v\"/>B</para>"
              "<para style=\"p\"><verse number=\"1a\" style=\"v\"/>A</para>"
              "<para style=\"p\"><verse number=\"3-4\" style=\"v\"/> range</para>"
              "<para style=\"p\"><verse number=\"5\" style=\"v\"/></para>"
              "<chapter number=\"2\" style=\"c\"/>"
              "<para style=\"p\"><verse number=\"1\" style=\"v\"/>Second</para></usx>");
    EXPECT_TRUE(parse_usx_book((*files)[1].content).ok());

    auto escaped = parse_publisher_vpl("GEN 1:1 a&b<c>d\"e'f\r\tg", "en");
    ASSERT_TRUE(escaped.ok());
    EXPECT_NE((*escaped)[0].content.find("a&amp;b&lt;c&gt;d&quot;e&apos;f&#13;\tg</para>"), std::string::npos);
    EXPECT_EQ(parse_publisher_vpl("\n \n", "en")->size(), 0u);
}

TEST(PublisherVpl, BookLookup) {
    struct Case {
        const char* code;
        const char* language;
        const char* library_code;
        const char* name;
    };
    const Case cases[] = {
        {"GEN", "en", "GEN", "Genesis"},
        {"SOL", "en", "SNG", nullptr},  // the catalog's name for SNG
        {"PRM", "en", "MAN", "Prayer of Manasseh"},
        {"PSX", "am", "PS2", "Psalm 151"},
        {"4ES", "en", "2ES", "2 Esdras"},
        {"DNG", "en", "DAG", "Daniel (Greek)"},
        {"S3Y", "en", "S3Y", "Song of the Three Young Men"},
        {"XYZ", "en", "XYZ", "XYZ"},
        {"A1B", "en", "A1B", "A1B"},
        {"JHN", "AM", "JHN", "John"},
        {"JHN", "amh", "JHN", "John"},
    };
    for (const Case& c : cases) {
        auto book = lookup_publisher_book(c.code, c.language);
        ASSERT_TRUE(book.ok()) << c.code;
        EXPECT_EQ(book->first, c.library_code) << c.code;
        std::string name = c.name ? c.name : "";
        if (!c.name)
            for (const CatalogBook& entry : builtin_book_list())
                if (entry.code == c.library_code) name = entry.name;
        EXPECT_EQ(book->second, name) << c.code;
    }
    EXPECT_NE(lookup_publisher_book("JHN", "am")->second, "John");
    EXPECT_EQ(lookup_publisher_book("GEN", "am")->second, builtin_book_list().front().amharic_name);
    EXPECT_EQ(error_of(lookup_publisher_book("Gen", "en")), "Unsupported publisher book Gen.");
}

}  // namespace
}  // namespace eluvora::scripture
