// Text rules shared by the note checks: trimming Unicode white space, counting characters as
// Unicode scalar values, spotting control characters and the default full lower-case mapping.
// Inputs are UTF-8 (the JSON reader and SQLite hand us nothing else).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eluvora::notes {

// Removes characters with the Unicode White_Space property at both ends.
std::string_view trim_white_space(std::string_view text);
bool is_blank(std::string_view text);

// Number of Unicode scalar values.
std::size_t count_characters(std::string_view text);

// U+0000–U+001F or U+007F–U+009F anywhere in the text.
bool has_control_character(std::string_view text);
// Any character with the White_Space property.
bool has_white_space(std::string_view text);

// The default Unicode lower-case mapping: full mappings and final sigma, no locale rules.
std::string lower_case(std::string_view text);

// Decodes the scalar value at text[i] and advances i. Malformed bytes give U+FFFD.
char32_t next_character(std::string_view text, std::size_t& i);

}  // namespace eluvora::notes
