// ASCII case rules for texts that are ASCII by their nature (URL schemes and hosts, file
// extensions, digests, verse labels): only A–Z change, every other byte stays as it is.
// Unicode text takes the full mappings of support/unicode.hpp instead.
#pragma once

#include <string>
#include <string_view>

namespace eluvora::ascii {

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
