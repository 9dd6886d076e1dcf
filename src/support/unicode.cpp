// Unicode helpers: decoding and encoding by hand (small and hot), properties and case mappings from ICU.
#include "support/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <memory>

namespace eluvora::unicode {

// Walks, trims, tests and case-maps UTF-8 text one scalar value at a time. Walking rests on
// decode_at(), which turns the strict decoder's refusal into U+FFFD and a length of 1, so a loop
// moves forward on any input and ends. Character properties come from ICU by code point, and case
// mapping runs through one ICU case map per thread. The trim functions return views into the
// caller's text and copy nothing.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
    char32_t scalar = 0;
    length = decode_utf8(text, at, scalar);
    if (length != 0) return scalar;
    length = 1;
    return 0xFFFD;
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    // An ill-formed byte counts as one scalar: "a", a stray 0x80 and "b" give 3.
    for_each_scalar(text, [&](char32_t, std::string_view) { ++count; });
    return count;
}

void append_utf8(std::string& out, char32_t c) {
    // The first byte's high bits tell the sequence length, and each later byte carries six bits
    // behind 10. U+20AC takes the three-byte branch: 0x2, 0x02 and 0x2C become E2 82 AC. The value
    // is not checked here, so a surrogate would come out as ill-formed UTF-8.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string code_point_label(char32_t c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    // Digits come out lowest first, hence the insertion at the front. The do loop gives zero one
    // digit, which the padding turns into "0000".
    do {
        hex.insert(hex.begin(), digits[c & 0xF]);
        c >>= 4;
    } while (c != 0);
    if (hex.size() < 4) hex.insert(0, 4 - hex.size(), '0');
    return "U+" + hex;
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }
bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool is_numeric(char32_t c) {
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}
bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }
bool is_control(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }

std::string_view trim_start(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        if (!is_white_space(decode_at(text, at, length))) break;
        at += length;
    }
    return text.substr(at);
}

// UTF-8 has to be read forwards, so each round finds where the last scalar starts, decodes it and
// checks that it ends exactly at the current end.
std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // Step back to the start of the last scalar.
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t length = 1;
        char32_t c = decode_at(text, start, length);
        // For text ending in E2 82, a three-byte form cut short, start lands on E2 and the decoded
        // length is 1, not 2, so trimming stops there.
        if (start + length != end) {
            // Not one whole sequence: the last byte stands alone (and is no white space).
            break;
        }
        if (!is_white_space(c)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

namespace {

using CaseMap = std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>;

const UCaseMap* root_case_map() {
    // Opened on a thread's first use and closed when the thread ends; later calls reuse it without
    // a lock.
    static thread_local CaseMap map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return CaseMap(ucasemap_open("", 0, &status), &ucasemap_close);
    }();
    return map.get();
}

template <typename Mapper>
std::string map_case(std::string_view text, Mapper mapper) {
    // Most mappings keep the length, and 8 spare bytes cover small growth. On overflow ICU reports
    // the length it needs, and the second attempt uses exactly that. Five U+0390 take 10 bytes, so
    // the first buffer has 18; their upper case needs 30, and the second round succeeds.
    std::string out(text.size() + 8, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = mapper(root_case_map(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        // Any other failure hands the text back unchanged, so callers get no sign that nothing was
        // mapped.
        if (U_FAILURE(status)) return std::string(text);
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::string(text);
}

}  // namespace

std::string to_upper(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }
std::string to_lower(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }

// Goes through the text form, since the result may be several scalars. The character stands alone,
// so context rules see no neighbours: a single capital sigma lowers to "σ", not to the word-final
// form.
std::string to_upper(char32_t c) {
    std::string one;
    append_utf8(one, c);
    return to_upper(std::string_view(one));
}

std::string to_lower(char32_t c) {
    std::string one;
    append_utf8(one, c);
    return to_lower(std::string_view(one));
}

char32_t next_scalar(std::string_view text, std::size_t& at) {
    std::size_t length = 1;
    const char32_t c = decode_at(text, at, length);
    at += length;
    return c;
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

bool has_control_character(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = next_scalar(text, at);
        // The test is on scalars, not bytes: U+0085 is found as C2 85, while a stray 0x85 byte
        // reads as U+FFFD and does not count.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

bool has_white_space(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (is_white_space(next_scalar(text, at))) return true;
    }
    return false;
}

}  // namespace eluvora::unicode
