// Unsigned decimal numbers read from outside text: the whole text must be the number, ASCII
// digits only, within the type (std::from_chars does the reading). Outside data that allows a
// leading "+" (chapter numbers in references and timing files) says so.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace eluvora {

enum class PlusSign { Refused, Allowed };

template <std::unsigned_integral T>
std::optional<T> parse_decimal(std::string_view text, PlusSign plus = PlusSign::Refused) {
    if (plus == PlusSign::Allowed && !text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace eluvora
