// The highlight colour rule, checked before any highlight is written or restored.
#include "storage/highlight_color.hpp"

#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <array>
#include <string>

namespace eluvora::library {

namespace {

constexpr std::array<std::string_view, 5> palette = {"yellow", "green", "blue", "orange", "pink"};
constexpr std::string_view CUSTOM_PREFIX = "custom:";
constexpr std::size_t MAX_LABEL_BYTES = 240;

bool is_hex_colour(std::string_view piece) { return ascii::is_hex_text(piece, 6, ascii::Letters::Small); }

// Read as an unsigned 8-bit decimal (optional "+", digits, at most 255), then required to be
// 1..100 and to be written exactly as that number's decimal text.
bool is_opacity(std::string_view piece) {
    std::string_view digits = piece;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return false;
    }
    return value >= 1 && value <= 100 && std::to_string(value) == piece;
}

bool is_label(std::string_view label) {
    if (label.size() > MAX_LABEL_BYTES) return false;
    if (unicode::trim(label).empty()) return false;
    bool control = false;
    unicode::for_each_scalar(label, [&](char32_t c, std::string_view) { control = control || unicode::is_control(c); });
    return !control;
}

}  // namespace

bool is_valid_highlight_color(std::string_view token) {
    for (std::string_view name : palette)
        if (token == name) return true;
    if (token.substr(0, CUSTOM_PREFIX.size()) != CUSTOM_PREFIX) return false;
    std::string_view rest = token.substr(CUSTOM_PREFIX.size());
    std::size_t first = rest.find(':');
    if (first == std::string_view::npos) return false;
    std::size_t second = rest.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    return is_hex_colour(rest.substr(0, first)) && is_opacity(rest.substr(first + 1, second - first - 1)) &&
           is_label(rest.substr(second + 1));
}

}  // namespace eluvora::library
