// Canonical book order. At most a few hundred books reach the sort, so the key is found by
// walking the one constant.
#include "scripture/book_order.hpp"

#include <algorithm>
#include <limits>

namespace eluvora::scripture {

std::size_t canonical_book_key(std::string_view code) {
    std::size_t position = 0;
    std::size_t at = 0;
    while (at < CANONICAL_BOOK_CODES.size()) {
        std::size_t end = CANONICAL_BOOK_CODES.find(' ', at);
        if (end == std::string_view::npos) end = CANONICAL_BOOK_CODES.size();
        if (CANONICAL_BOOK_CODES.substr(at, end - at) == code) return position;
        ++position;
        at = end + 1;
    }
    return std::numeric_limits<std::size_t>::max();
}

void sort_books_canonically(std::vector<UsxBook>& books) {
    std::stable_sort(books.begin(), books.end(), [](const UsxBook& a, const UsxBook& b) {
        std::size_t ka = canonical_book_key(a.code), kb = canonical_book_key(b.code);
        if (ka != kb) return ka < kb;
        return a.code < b.code;
    });
}

}  // namespace eluvora::scripture
