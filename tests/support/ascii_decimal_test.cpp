// The small text rules every folder shares: book codes, hexadecimal texts and unsigned
// decimals read from outside data.
#include "support/ascii.hpp"
#include "support/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace eluvora {
namespace {

using ascii::Letters;

// A code passes here only as three characters, where digits count beside capital letters ("1CO",
// "PS2"). Small letters pass only under EitherCase. "\xc3\x89GN" is four bytes, a two-byte UTF-8
// letter before "GN", so it must be refused even though it shows as three characters.
TEST(AsciiRules, BookCodes) {
    struct Case {
        const char* code;
        Letters letters;
        bool expected;
    } cases[] = {
        {"GEN", Letters::Capital, true},     {"1CO", Letters::Capital, true},  {"PS2", Letters::Capital, true},
        {"gen", Letters::Capital, false},    {"Gen", Letters::Capital, false}, {"gen", Letters::EitherCase, true},
        {"GE", Letters::Capital, false},     {"GENE", Letters::Capital, false}, {"G-N", Letters::EitherCase, false},
        {"\xc3\x89GN", Letters::EitherCase, false}, {"", Letters::Capital, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii::is_book_code(c.code, c.letters), c.expected) << c.code;
}

// The number is the exact length wanted, so the six digits that pass with 6 fail with 5. Without a
// Letters argument both cases pass, and 'g' is the first letter past the hexadecimal range.
TEST(AsciiRules, HexTexts) {
    EXPECT_TRUE(ascii::is_hex_text("09afAF", 6));
    EXPECT_FALSE(ascii::is_hex_text("09afAF", 5));
    EXPECT_FALSE(ascii::is_hex_text("09afAg", 6));
    EXPECT_TRUE(ascii::is_hex_text("0a9fcd", 6, Letters::Small));
    EXPECT_FALSE(ascii::is_hex_text("0A9FCD", 6, Letters::Small));
}

// 4294967295 is the largest 32-bit value; one more must give nullopt instead of wrapping to 0.
// "017" is seventeen, not octal, and a lone "+" has no digits to read.
TEST(DecimalRule, WholeTextWithinTheType) {
    struct Case {
        const char* text;
        PlusSign plus;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {"0", PlusSign::Refused, 0u},           {"017", PlusSign::Refused, 17u},
        {"4294967295", PlusSign::Refused, 4294967295u}, {"4294967296", PlusSign::Refused, std::nullopt},
        {"", PlusSign::Refused, std::nullopt},  {"+5", PlusSign::Refused, std::nullopt},
        {"+5", PlusSign::Allowed, 5u},          {"+", PlusSign::Allowed, std::nullopt},
        {"++5", PlusSign::Allowed, std::nullopt}, {"-1", PlusSign::Allowed, std::nullopt},
        {" 1", PlusSign::Refused, std::nullopt}, {"1a", PlusSign::Refused, std::nullopt},
        {"1 ", PlusSign::Refused, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_decimal<std::uint32_t>(c.text, c.plus), c.expected) << c.text;
}

}  // namespace
}  // namespace eluvora
