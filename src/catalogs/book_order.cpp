// Canonical book order. At most a few hundred books reach the sort, so the key is found by
// walking the one constant.
#include "catalogs/book_order.hpp"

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

bool comes_before_canonically(std::string_view a, std::string_view b) {
    const std::size_t ka = canonical_book_key(a), kb = canonical_book_key(b);
    if (ka != kb) return ka < kb;
    return a < b;
}

}  // namespace eluvora::scripture
