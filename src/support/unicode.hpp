// Unicode helpers on ICU: walking UTF-8 text by scalar value, the character properties the
// program tests (White_Space, alphabetic, numeric, control) and the full case mappings.
// Texts are UTF-8; a byte that starts no valid sequence is read as U+FFFD, one byte at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eluvora::unicode {

// Decodes the scalar value starting at text[at]; sets length to its byte count (at least 1).
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length);

// Calls f(scalar, bytes) for each scalar value of text, bytes being its UTF-8 form in text.
template <typename F>
void for_each_scalar(std::string_view text, F&& f) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        char32_t c = decode_at(text, at, length);
        f(c, text.substr(at, length));
        at += length;
    }
}

// Decodes the scalar value at text[at] and moves at past it.
char32_t next_scalar(std::string_view text, std::size_t& at);

std::size_t count_scalars(std::string_view text);
void append_utf8(std::string& out, char32_t c);

bool is_white_space(char32_t c);   // the White_Space property
bool is_alphabetic(char32_t c);    // the Alphabetic property
bool is_numeric(char32_t c);       // general category Nd, Nl or No
bool is_alphanumeric(char32_t c);  // alphabetic or numeric
bool is_control(char32_t c);       // general category Cc

// The text without White_Space at either end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// Nothing but White_Space (or nothing at all).
bool is_blank(std::string_view text);

// U+0000–U+001F or U+007F–U+009F anywhere in the text.
bool has_control_character(std::string_view text);
// Any character with the White_Space property.
bool has_white_space(std::string_view text);

// Full case mappings, language-independent: one scalar may become several ("ß" → "SS").
// The text forms apply context rules too (a word-final capital sigma lowers to "ς").
std::string to_upper(char32_t c);
std::string to_lower(char32_t c);
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

}  // namespace eluvora::unicode
