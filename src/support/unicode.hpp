// Unicode helpers on ICU: the program's one UTF-8 decoder and encoder, walking UTF-8 text by
// scalar value, the character properties the program tests (White_Space, alphabetic, numeric,
// control) and the full case mappings. Texts are UTF-8; where a caller reads text leniently, a
// byte that starts no valid sequence is read as U+FFFD, one byte at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eluvora::unicode {

// Decodes the well-formed UTF-8 sequence at text[at] (at < text.size()) into scalar and
// returns its byte count, or returns 0 when the bytes there are no such sequence: a stray
// continuation byte, a truncated or overlong form, a surrogate, or a value beyond U+10FFFF.
// Inline: the JSON and XML readers call it for every byte above ASCII.
inline std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& scalar) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        scalar = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07;
    else return 0;
    if (text.size() - at < length) return 0;
    // The second byte's range is what rules out overlong forms, surrogates and values past
    // U+10FFFF; later bytes are plain continuation bytes.
    unsigned low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    else if (lead == 0xED) high = 0x9F;
    else if (lead == 0xF0) low = 0x90;
    else if (lead == 0xF4) high = 0x8F;
    if (byte(1) < low || byte(1) > high) return 0;
    value = (value << 6) | (byte(1) & 0x3F);
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(k) & 0x3F);
    }
    scalar = value;
    return length;
}

// Decodes the scalar value starting at text[at], leniently: an ill-formed byte reads as
// U+FFFD. Sets length to the byte count (at least 1).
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
// Appends the UTF-8 form of a scalar value (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t c);
// "U+0041", "U+1F600": a code point as people name it, at least four hexadecimal digits.
std::string code_point_label(char32_t c);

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
