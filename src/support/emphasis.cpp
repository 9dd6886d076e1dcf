/*
 * Checks the emphasis a record carries against the texts it belongs to. valid_emphasis matches
 * each member to a named text and hands its list to valid_spans, which measures that text with
 * utf16_length and holds the offsets against the result.
 */
#include "support/emphasis.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace eluvora::emphasis {

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, so only the first byte of a character counts:
        // C3 A9 adds 1, F0 9F 98 80 adds 2. The text must be valid UTF-8.
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

namespace {

// A JSON integer literal without sign or fraction, read exactly; none when it is out of range.
std::optional<std::size_t> offset(const json::Value& value) {
    // is_integer_literal accepts a minus sign, so the sign is tested apart; this refuses "-0" too.
    if (!value.is_number() || !value.is_integer_literal() || value.text.empty() || value.text[0] == '-') return std::nullopt;
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(value.text.data(), value.text.data() + value.text.size(), n);
    if (error != std::errc() || end != value.text.data() + value.text.size()) return std::nullopt;
    return n;
}

}  // namespace

bool valid_spans(const json::Value& value, std::string_view text) {
    if (!value.is_array() || value.items.empty()) return false;
    const std::size_t length = utf16_length(text);
    // Bounds the list by the text's length before any stretch is read; an empty text admits none.
    if (value.items.size() > length) return false;
    for (const json::Value& span : value.items) {
        if (!span.is_array() || span.items.size() != 3) return false;
        const auto from = offset(span.items[0]);
        const auto to = offset(span.items[1]);
        const json::Value& style = span.items[2];
        // `to` is exclusive and may equal the length: in a text of 5 units, [0, 5] covers it all.
        // Order and overlap between stretches are not examined.
        if (!from || !to || *from >= *to || *to > length) return false;
        if (!style.is_string() || (style.text != "italic" && style.text != "bold")) return false;
    }
    return true;
}

bool valid_emphasis(const json::Value& value, const std::vector<std::pair<std::string_view, std::string_view>>& texts) {
    if (!value.is_object() || value.members.empty()) return false;
    for (std::size_t i = 0; i < value.members.size(); ++i) {
        // Named, not bound: a structured binding cannot be captured by the lambda below in C++20
        // as clang 14 reads it.
        const auto& name = value.members[i].first;
        const auto& spans = value.members[i].second;
        const auto field = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == name; });
        if (field == texts.end() || !valid_spans(spans, field->second)) return false;
        // A repeat ends the loop at once and unknown names are refused above, so the loop runs at
        // most once more than there are texts.
        for (std::size_t j = 0; j < i; ++j)
            if (value.members[j].first == name) return false;
    }
    return true;
}

}  // namespace eluvora::emphasis
