// Canonical book order.
#include "catalogs/book_order.hpp"
#include "translations/usx.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eluvora::scripture;

namespace {

// Wraps each code in a book whose name is its input position, sorts, and returns the codes. GEN
// also shows that position, as in "GEN#2", so the table can tell two equal codes apart.
std::vector<std::string> sorted(std::vector<std::string> codes) {
    std::vector<UsxBook> books;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        UsxBook b;
        b.code = codes[k];
        b.name = std::to_string(k);
        books.push_back(std::move(b));
    }
    sort_books_canonically(books);
    std::vector<std::string> out;
    for (const auto& b : books) out.push_back(b.code + (b.code == "GEN" ? "#" + b.name : ""));
    return out;
}

}  // namespace

TEST(BookOrder, TheListAndItsPositions) {
    EXPECT_EQ(CANONICAL_BOOK_CODES.size(), 335u);
    // Keys count from zero, so the 39 books GEN to MAL take 0 to 38 and MAT starts at 39.
    EXPECT_EQ(canonical_book_key("GEN"), 0u);
    EXPECT_EQ(canonical_book_key("EST"), 16u);
    EXPECT_EQ(canonical_book_key("MAL"), 38u);
    EXPECT_EQ(canonical_book_key("MAT"), 39u);
    EXPECT_EQ(canonical_book_key("REV"), 65u);
    EXPECT_EQ(canonical_book_key("TOB"), 66u);
    EXPECT_EQ(canonical_book_key("ESG"), 68u);
    EXPECT_EQ(canonical_book_key("PS2"), 83u);
    // Codes are matched exactly: lower case, a shortened code and an empty one all get a key after
    // PS2 at 83 instead of an error.
    EXPECT_GT(canonical_book_key("gen"), 83u);
    EXPECT_GT(canonical_book_key("GE"), 83u);
    EXPECT_GT(canonical_book_key(""), 83u);
}

TEST(BookOrder, SortTable) {
    using List = std::vector<std::string>;
    struct Case {
        List in, out;
    } cases[] = {
        {{"REV", "GEN", "MAT", "PS2", "TOB"}, {"GEN#1", "MAT", "REV", "TOB", "PS2"}},
        {{"LAO", "GLO", "PS2", "FRT", "DAG", "1XX"}, {"PS2", "1XX", "DAG", "FRT", "GLO", "LAO"}},
        {{"2KI", "1KI", "2SA", "1SA"}, {"1SA", "2SA", "1KI", "2KI"}},
        {{"ESG", "EST"}, {"EST", "ESG"}},
        {{"GEN"}, {"GEN#0"}},
        {{}, {}},
        {{"GEN", "XYZ", "GEN"}, {"GEN#0", "GEN#2", "XYZ"}},  // equal codes keep their order
        {{"ab", "AB", "gen"}, {"AB", "ab", "gen"}},
    };
    // Codes beyond PS2 come out in byte order, so 1XX precedes DAG and "AB" precedes "ab".
    for (const auto& c : cases) EXPECT_EQ(sorted(c.in), c.out);
}
