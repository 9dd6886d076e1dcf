/*
 * Decides whether a text is a Strong's number and whether a book, chapter and verse name a real
 * place in the catalog, and turns such an address into a key that sorts. The address functions
 * share label_value, so a verse label has one reading in both.
 */
#include "study/strongs.hpp"

#include "catalogs/catalog.hpp"
#include "support/ascii.hpp"

namespace eluvora::study {

namespace {

// The value of a label of ASCII digits, or nothing when it is empty, holds anything else or
// does not fit in 32 bits.
std::optional<std::uint32_t> label_value(std::string_view label) {
    if (label.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : label) {
        // Checked before the arithmetic, since c - '0' has a meaning only for digits.
        if (!ascii::is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit value cannot wrap however long the label is:
        // "4294967296" stops here.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

bool is_strongs_number(std::string_view text) {
    if (text.size() < 2 || text.size() > 6) return false;
    if (text[0] != 'G' && text[0] != 'H') return false;
    // Refuses "G0" as well as "G012".
    if (text[1] == '0') return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!ascii::is_digit(text[i])) return false;
    return true;
}

std::optional<std::string> find_invalid_strongs_number(const std::vector<std::string>& numbers) {
    for (const std::string& number : numbers)
        if (!is_strongs_number(number)) return number;
    return std::nullopt;
}

bool is_known_study_passage(std::string_view book_code, std::uint64_t chapter, std::string_view verse) {
    auto book = scripture::find_book_index(book_code);
    if (!book) return false;
    if (chapter < 1 || chapter > book->chapters) return false;
    auto value = label_value(verse);
    return value && *value >= 1 && *value <= 999;
}

PassageOrderKey passage_order_key(std::string_view book_code, std::uint32_t chapter, std::string_view verse) {
    auto book = scripture::find_book_index(book_code);
    // Tuples compare from left to right, so an unknown book sorts before the whole catalog. The
    // chapter goes in unchecked.
    return {book ? book->number : 0, chapter, label_value(verse).value_or(0)};
}

}  // namespace eluvora::study
