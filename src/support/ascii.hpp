// ASCII rules for texts that are ASCII by their nature (URL schemes and hosts, file
// extensions, digests, verse labels, book codes): character classes, and case rules where
// only A–Z change and every other byte stays as it is. Unicode text takes the full mappings
// of support/unicode.hpp instead.
#pragma once

#include <string>
#include <string_view>

namespace eluvora::ascii {

// Which letters a rule takes.
enum class Letters { Capital, Small, EitherCase };

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_letter(char c, Letters letters = Letters::EitherCase) {
    const bool capital = c >= 'A' && c <= 'Z';
    const bool small = c >= 'a' && c <= 'z';
    return letters == Letters::Capital ? capital : letters == Letters::Small ? small : capital || small;
}

constexpr bool is_hex_digit(char c, Letters letters = Letters::EitherCase) {
    const bool capital = c >= 'A' && c <= 'F';
    const bool small = c >= 'a' && c <= 'f';
    return is_digit(c) || (letters == Letters::Capital ? capital : letters == Letters::Small ? small : capital || small);
}

// Exactly `length` hexadecimal digits (digests, keys, colours).
constexpr bool is_hex_text(std::string_view text, std::size_t length, Letters letters = Letters::EitherCase) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!is_hex_digit(c, letters)) return false;
    return true;
}

// A three-character book code as the library stores it: "GEN", "1CO". The content catalog's
// audio books are the one place that takes small letters too.
constexpr bool is_book_code(std::string_view code, Letters letters = Letters::Capital) {
    if (code.size() != 3) return false;
    for (char c : code)
        if (!is_digit(c) && !is_letter(c, letters)) return false;
    return true;
}

constexpr bool is_alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string to_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = to_lower(c);
    return out;
}

constexpr bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_lower(a[i]) != to_lower(b[i])) return false;
    return true;
}

}  // namespace eluvora::ascii
