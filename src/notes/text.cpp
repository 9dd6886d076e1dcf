// Unicode text rules of the note checks, on ICU's character properties and case mapping.
#include "notes/text.hpp"

#include "support/fatal.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace eluvora::notes {

char32_t next_character(std::string_view text, std::size_t& i) {
    UChar32 c = 0;
    std::int32_t offset = static_cast<std::int32_t>(i);
    U8_NEXT_OR_FFFD(reinterpret_cast<const std::uint8_t*>(text.data()), offset, static_cast<std::int32_t>(text.size()), c);
    i = static_cast<std::size_t>(offset);
    return static_cast<char32_t>(c);
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!u_isUWhiteSpace(static_cast<UChar32>(next_character(text, next)))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        if (!u_isUWhiteSpace(static_cast<UChar32>(next_character(text, probe)))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        next_character(text, i);
        ++count;
    }
    return count;
}

bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = next_character(text, i);
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

bool has_white_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (u_isUWhiteSpace(static_cast<UChar32>(next_character(text, i)))) return true;
    }
    return false;
}

std::string lower_case(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> utf16(text.size() + 1);
    std::int32_t length16 = 0;
    u_strFromUTF8WithSub(utf16.data(), static_cast<std::int32_t>(utf16.size()), &length16, text.data(),
                         static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) fail_fast("Unicode conversion of a note text failed");
    // Full lower-case mappings can grow the text; ICU tells the size it needs.
    std::vector<UChar> lowered(static_cast<std::size_t>(length16) * 3 + 1);
    status = U_ZERO_ERROR;
    std::int32_t lowered_length = u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()), utf16.data(),
                                               length16, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lowered.resize(static_cast<std::size_t>(lowered_length) + 1);
        status = U_ZERO_ERROR;
        lowered_length = u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()), utf16.data(), length16,
                                      "", &status);
    }
    if (U_FAILURE(status)) fail_fast("Unicode lower-casing of a note text failed");
    std::string out(static_cast<std::size_t>(lowered_length) * 3 + 1, '\0');
    std::int32_t length8 = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &length8, lowered.data(), lowered_length, &status);
    if (U_FAILURE(status)) fail_fast("Unicode conversion of a note text failed");
    out.resize(static_cast<std::size_t>(length8));
    return out;
}

}  // namespace eluvora::notes
