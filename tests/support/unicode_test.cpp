// Unicode helpers: scalar walking, properties, trimming and full case mappings.
#include "support/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eluvora;

TEST(Unicode, WalksScalarsAndReadsBadBytesOneAtATime) {
    std::vector<char32_t> seen;
    std::vector<std::size_t> sizes;
    unicode::for_each_scalar("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xE2\x82", [&](char32_t c, std::string_view bytes) {
        seen.push_back(c);
        sizes.push_back(bytes.size());
    });
    EXPECT_EQ(seen, (std::vector<char32_t>{U'a', U'\u00E9', U'\u20AC', U'\U0001F600', 0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3, 4, 1, 1, 1}));
    EXPECT_EQ(unicode::count_scalars("a\xC3\xA9"), 2u);
}

// The one strict decoder the JSON reader, the XML reader and the library path check share:
// each well-formed sequence with its length, and 0 for every kind of ill-formed one.
TEST(Unicode, DecodesOnlyWellFormedUtf8) {
    struct Case {
        std::string bytes;
        std::size_t length;
        char32_t scalar;
    } cases[] = {
        {"A", 1, U'A'},
        {"\xC2\x80", 2, U'\u0080'},
        {"\xDF\xBF", 2, U'\u07FF'},
        {"\xE0\xA0\x80", 3, U'\u0800'},
        {"\xED\x9F\xBF", 3, U'\uD7FF'},
        {"\xEF\xBF\xBF", 3, U'\uFFFF'},
        {"\xF0\x90\x80\x80", 4, U'\U00010000'},
        {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"\x80", 0, 0},              // a continuation byte alone
        {"\xC0\x80", 0, 0},          // overlong
        {"\xC1\xBF", 0, 0},          // overlong
        {"\xE0\x9F\xBF", 0, 0},      // overlong
        {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
        {"\xED\xA0\x80", 0, 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},
        {"\xE2\x82", 0, 0},          // cut short
        {"\xE2\x28\xA1", 0, 0},      // a later byte that is no continuation
        {"\xF0\x9F\x98\x28", 0, 0},
    };
    for (const Case& c : cases) {
        char32_t scalar = 0;
        EXPECT_EQ(unicode::decode_utf8(c.bytes, 0, scalar), c.length) << c.bytes;
        if (c.length == 0) continue;
        EXPECT_EQ(scalar, c.scalar) << c.bytes;
        std::string encoded;
        unicode::append_utf8(encoded, c.scalar);
        EXPECT_EQ(encoded, c.bytes);
    }
    EXPECT_EQ(unicode::code_point_label(0x1), "U+0001");
    EXPECT_EQ(unicode::code_point_label(0xFFFE), "U+FFFE");
    EXPECT_EQ(unicode::code_point_label(0x1F600), "U+1F600");
}

TEST(Unicode, Properties) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u200A',
                       U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
        EXPECT_TRUE(unicode::is_white_space(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'_'}) EXPECT_FALSE(unicode::is_white_space(c)) << static_cast<unsigned>(c);
    EXPECT_TRUE(unicode::is_alphabetic(U'\u1200'));  // Ethiopic syllable ha
    EXPECT_TRUE(unicode::is_alphabetic(U'\u00E9'));
    EXPECT_FALSE(unicode::is_alphabetic(U'1'));
    EXPECT_TRUE(unicode::is_numeric(U'7'));
    EXPECT_TRUE(unicode::is_numeric(U'\u1369'));  // Ethiopic digit one (No)
    EXPECT_TRUE(unicode::is_numeric(U'\u2163'));  // Roman numeral four (Nl)
    EXPECT_FALSE(unicode::is_numeric(U'a'));
    EXPECT_TRUE(unicode::is_alphanumeric(U'x'));
    EXPECT_FALSE(unicode::is_alphanumeric(U'-'));
    EXPECT_TRUE(unicode::is_control(U'\u0000'));
    EXPECT_TRUE(unicode::is_control(U'\u007F'));
    EXPECT_TRUE(unicode::is_control(U'\u009F'));
    EXPECT_FALSE(unicode::is_control(U'\u00A0'));
    EXPECT_FALSE(unicode::is_control(U'\u200E'));  // a format character, not a control
}

TEST(Unicode, TrimsWhiteSpaceOnly) {
    EXPECT_EQ(unicode::trim(" \t\xC2\xA0" "a b\xE3\x80\x80\n"), "a b");
    EXPECT_EQ(unicode::trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // U+200B is no white space
    EXPECT_EQ(unicode::trim("   "), "");
    EXPECT_EQ(unicode::trim(""), "");
    EXPECT_EQ(unicode::trim_start("  a "), "a ");
    EXPECT_EQ(unicode::trim_end("  a \xE2\x80\xA9"), "  a");
    EXPECT_EQ(unicode::trim_end("a \x80"), "a \x80");  // a stray continuation byte stays
}

TEST(Unicode, FullCaseMappings) {
    EXPECT_EQ(unicode::to_upper("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(unicode::to_upper(U'\u00DF'), "SS");
    EXPECT_EQ(unicode::to_lower("\xC4\xB0"), "i\xCC\x87");  // İ lowers to i and a combining dot
    EXPECT_EQ(unicode::to_lower(U'A'), "a");
    EXPECT_EQ(unicode::to_upper("\xEF\xAC\x81"), "FI");  // the ligature fi
    EXPECT_EQ(unicode::to_lower("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");  // word-final sigma
    EXPECT_EQ(unicode::to_upper("gen 1:1"), "GEN 1:1");
    EXPECT_EQ(unicode::to_upper("\xE1\x88\x80"), "\xE1\x88\x80");  // Ethiopic has no case
    EXPECT_EQ(unicode::to_lower(""), "");
    std::string long_text(10000, 'A');
    EXPECT_EQ(unicode::to_lower(long_text), std::string(10000, 'a'));
    std::string sharp_s;
    for (int k = 0; k < 1000; ++k) sharp_s += "\xC3\x9F";
    EXPECT_EQ(unicode::to_upper(sharp_s), std::string(2000, 'S'));  // longer than its source
}
