// The passage key matcher: exact, case-sensitive, everything else ignored.
#include "storage/passage_field.hpp"

#include <gtest/gtest.h>

namespace eluvora::notes {
namespace {

// Checks match_passage_field against a table of keys: the six known names give their own field,
// while a change of case, a missing or added letter, a leading space or an empty key gives other.
TEST(PassageField, MatchesTheSixKeysExactly) {
    struct Case {
        const char* key;
        PassageField field;
    };
    const Case cases[] = {
        {"abbreviation", PassageField::abbreviation}, {"language", PassageField::language},
        {"bookCode", PassageField::bookCode},         {"bookName", PassageField::bookName},
        {"chapter", PassageField::chapter},           {"verses", PassageField::verses},
        {"BookCode", PassageField::other},            {"bookcode", PassageField::other},
        {"verse", PassageField::other},               {"chapters", PassageField::other},
        {" chapter", PassageField::other},            {"", PassageField::other},
    };
    // The key is printed with a mismatch, since every row fails at this same line.
    for (const Case& c : cases) EXPECT_EQ(match_passage_field(c.key), c.field) << c.key;
}

}  // namespace
}  // namespace eluvora::notes
