// Unicode text rules of the note checks, on the program's Unicode helpers.
#include "notes/text.hpp"

#include "support/unicode.hpp"

namespace eluvora::notes {

// Needs i below text.size(), which the loops below test first. Steps by the decoded byte length,
// so a loop sees whole characters.
char32_t next_character(std::string_view text, std::size_t& i) {
    std::size_t length = 1;
    char32_t c = unicode::decode_at(text, i, length);
    i += length;
    return c;
}

std::string_view trim_white_space(std::string_view text) { return unicode::trim(text); }

// True for empty text as well, whereas has_white_space gives false for it.
bool is_blank(std::string_view text) { return unicode::trim(text).empty(); }

std::size_t count_characters(std::string_view text) { return unicode::count_scalars(text); }

bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = next_character(text, i);
        // Tested on decoded characters, not bytes: "Å" is the bytes C3 85, and 85 alone would look
        // like a control, but U+00C5 passes.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

bool has_white_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (unicode::is_white_space(next_character(text, i))) return true;
    }
    return false;
}

std::string lower_case(std::string_view text) { return unicode::to_lower(text); }

}  // namespace eluvora::notes
