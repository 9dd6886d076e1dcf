// Result and TRY: failures travel up unchanged.
#include "support/result.hpp"

#include <gtest/gtest.h>

using namespace eluvora;

namespace {
Result<int> parse_digit(char c) {
    if (c < '0' || c > '9') return fail("Not a digit.");
    return c - '0';
}
// An empty string fails on its terminator at the first TRY, so text[1] is never read past the end.
Result<int> sum_two(const char* text) {
    int a = TRY(parse_digit(text[0]));
    int b = TRY(parse_digit(text[1]));
    return a + b;
}
}  // namespace

TEST(Result, TryPassesTheFirstFailureUp) {
    EXPECT_EQ(*sum_two("34"), 7);
    // The '3' parses, so this failure leaves through the second TRY.
    auto bad = sum_two("3x");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Not a digit.");
}
