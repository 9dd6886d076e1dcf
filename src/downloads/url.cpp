// The WHATWG basic URL parser as a state machine over the input's bytes. Non-ASCII text is
// valid UTF-8 (anything else is refused), so percent-encoding byte by byte gives the same
// result as encoding code points. File URLs are parsed without the drive-letter quirks of
// the standard: nothing here fetches them, and every check refuses their scheme.
#include "downloads/url.hpp"

#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstring>

namespace eluvora::downloads {

namespace {

// Parses URL text into a Url record, resolves it against an optional base, and writes records back
// as text. parse_url refuses invalid UTF-8, strips stray whitespace, then feeds one byte at a time
// to a state machine whose states share the cursor p, a text buffer and the Url being filled.
// Hosts go from there through parse_host, which picks the IPv6, IPv4, domain or opaque form. A
// failure returns no URL, while several tolerated irregularities set url.repaired instead. Parts
// are stored in normalised form, so Url::serialize only joins them.
constexpr int END_OF_INPUT = -1;

// These schemes parse by different rules further down: a backslash counts as a slash, and the host
// is read as a domain or IP address. The exact comparison works because the Scheme state
// lowercases what it collects.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// A U+FFFD from the scan is accepted only when its bytes are EF BF BD, the character's own
// encoding.
bool is_valid_utf8(std::string_view text) {
    bool valid = true;
    unicode::for_each_scalar(text, [&](char32_t c, std::string_view bytes) {
        if (c == 0xFFFD && bytes != "\xEF\xBF\xBD") valid = false;
    });
    return valid;
}

// Takes int rather than char so that END_OF_INPUT can be passed straight in: -1 fails these range
// tests.
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Requires is_hex(c). Setting bit 0x20 lowercases a letter, so 'B' (0x42) becomes 'b' (0x62) and
// gives 1 + 10 = 11.
int hex_value(int c) {
    if (is_digit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Percent-encode sets, each a superset of the one before it.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// '%' is in none of the sets, so escapes already in the input pass through unchanged and are not
// encoded twice.
bool in_set(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    if (set == EncodeSet::C0Control) return false;
    // The backtick is escaped here and from Path onwards, but not in Query or SpecialQuery, so
    // this list cannot be folded into the query one.
    if (set == EncodeSet::Fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    if (set == EncodeSet::Query) return query;
    if (set == EncodeSet::SpecialQuery) return query || c == '\'';
    const bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    if (set == EncodeSet::Path) return path;
    return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
           c == '|';
}

// Works on one byte, so a multi-byte character comes out as several escapes: U+00E9, bytes C3 A9,
// becomes %C3%A9.
void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
    static constexpr char digits[] = "0123456789ABCDEF";
    if (!in_set(c, set)) {
        out.push_back(static_cast<char>(c));
        return;
    }
    out.push_back('%');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
}

// A '%' without two hex digits after it is copied as it stands: "%4" stays "%4", while "%41"
// becomes "A". The output can hold arbitrary bytes, which is why parse_host checks it for UTF-8
// again.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool forbidden_host_code_point(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' ||
           c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

// Stricter than the host check because a domain has been percent-decoded by this point: a '%'
// still present is refused, along with the remaining control characters.
bool forbidden_domain_code_point(unsigned char c) {
    return forbidden_host_code_point(c) || (c <= 0x1F) || c == '%' || c == 0x7F;
}

// ---- IPv4 ----

// One part of an IPv4 address: decimal, "0x" hexadecimal or "0" octal; none on failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        // The length test keeps a lone "0" decimal. After a leading zero only the digits 0 to 7
        // are accepted, so "010" is 8 and "08" fails.
        radix = 8;
        text.remove_prefix(1);
    }
    // Only a bare "0x" gets here with nothing left, and it counts as 0.
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (radix == 16 && is_hex(c)) digit = hex_value(c);
        else if (radix == 10 && is_digit(c)) digit = c - '0';
        else if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
        else return std::nullopt;
        value = value * radix + digit;
        // The cap is above 2^32, the largest limit parse_ipv4 uses, so a capped value is still
        // refused there, and another step of times 16 plus 15 cannot overflow 64 bits.
        if (value > 0xFFFFFFFFull * 256) value = 0xFFFFFFFFull * 256;  // saturate: already too large
    }
    return value;
}

// Returns at least one part, so callers may use back() unchecked. Empty parts are kept: "a..b"
// gives "a", "" and "b". The parts are views into text and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Looks only at the last part, after dropping one trailing dot. When it answers yes, as for
// "a.b.0x1f", parse_host refuses a host that parse_ipv4 cannot read instead of falling back to a
// domain name.
bool ends_in_a_number(std::string_view text) {
    auto parts = split_dots(text);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view text) {
    auto parts = split_dots(text);
    // One trailing dot is tolerated; other empty parts fail in parse_ipv4_number.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    // With n numbers the last one fills the remaining 5 - n bytes. For "1.2.3" that is two bytes,
    // so the limit is 1 << 16 = 65536; with four numbers it is 256.
    const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    // For "1.2.3" this adds 1 << 24 and 2 << 16 to 3, which prints as 1.2.0.3.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 255);
        if (shift) out.push_back('.');
    }
    return out;
}

// ---- IPv6 ----

std::optional<std::string> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    // Index of the next 16-bit piece to fill. Pieces start as zero, so those skipped by "::" need
    // no writing.
    int piece = 0;
    // Index just after the first zero of a "::" gap, or -1 while no gap has been seen.
    int compress = -1;
    std::size_t p = 0;
    auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : END_OF_INPUT; };
    if (at(p) == ':') {
        // A leading colon is valid only as part of "::".
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != END_OF_INPUT) {
        if (piece == 8) return std::nullopt;
        if (at(p) == ':') {
            // The first colon of a pair was consumed after the piece before it, so a colon here
            // completes a "::". A second gap is refused because the lengths of the two could not
            // be told apart.
            if (compress != -1) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        int value = 0, length = 0;
        while (length < 4 && is_hex(at(p))) {
            value = value * 16 + hex_value(at(p));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return std::nullopt;
            // The digits just read as hex were the first decimal part of an embedded IPv4 address,
            // so the cursor goes back to read them again. The address fills two pieces and must
            // therefore start at piece 6 or earlier.
            p -= length;
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(p) != END_OF_INPUT) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) ++p;
                    else return std::nullopt;
                }
                if (!is_digit(at(p))) return std::nullopt;
                while (is_digit(at(p))) {
                    int number = at(p) - '0';
                    // -1 means no digit yet. A part that starts with 0 may have no further digit,
                    // so "0" passes and "01" fails.
                    if (ipv4_piece == -1) ipv4_piece = number;
                    else if (ipv4_piece == 0) return std::nullopt;
                    else ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            // The embedded address has used up the input and already advanced piece, so the store
            // at the end of the loop must be skipped.
            break;
        } else if (at(p) == ':') {
            ++p;
            // A single colon needs something after it: "1:" fails, while "1::" goes on to the gap
            // handling above.
            if (at(p) == END_OF_INPUT) return std::nullopt;
        } else if (at(p) != END_OF_INPUT) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress != -1) {
        // Moves the pieces read after the gap to the end, swapping them with zeros from the last
        // one back. For "1::2" the 2 sits at index 2, with compress 2 and piece 3, so a single
        // swap puts it at index 7.
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    // Serialise, compressing the first longest run of two or more zero pieces.
    int best_start = -1, best_length = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        // Starting from a best length of 1 leaves a lone zero uncompressed, and the strict
        // comparison keeps the first of two equally long runs.
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        ignore_zero = false;
        if (i == best_start) {
            // The piece before the gap has already written its own colon, so one more completes
            // "::"; at index 0 both are needed. Pieces 1,0,0,0,0,0,0,2 give "1:", ":" and "2".
            out += (i == 0) ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string hex;
        std::uint16_t v = address[i];
        // The body runs at least once so that a zero piece outside the compressed run still prints
        // "0".
        do {
            hex.insert(hex.begin(), digits[v & 15]);
            v >>= 4;
        } while (v);
        out += hex;
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return out;
}

// ---- Domains ----

// UTS #46 ToASCII with the standard's options: no hyphen checks, bidi and joiner checks on,
// non-transitional processing, no STD3 rules and no DNS length checks.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
    // ASCII names need only lowercasing and skip ICU, unless a label starts with "xn--": that
    // prefix marks encoded Unicode, which ICU has to validate although the bytes are ASCII.
    bool plain = true;
    for (unsigned char c : domain)
        if (c >= 0x80) plain = false;
    std::string lowered;
    for (char c : domain) lowered.push_back(ascii::to_lower(c));
    bool punycode_label = false;
    for (std::string_view label : split_dots(lowered))
        if (label.starts_with("xn--")) punycode_label = true;
    std::string result;
    if (plain && !punycode_label) {
        result = std::move(lowered);
    } else {
        UErrorCode status = U_ZERO_ERROR;
        // Opened on first use and kept for later calls. If opening fails, the null pointer is kept
        // too, and later names that need ICU are refused.
        static UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                                 UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                             &status);
        if (!idna) return std::nullopt;
        status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        std::string out(domain.size() * 4 + 64, '\0');
        int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                                static_cast<int32_t>(out.size()), &info, &status);
        // On overflow ICU returns the length it needs, so the second call gets that size plus one.
        // The status must be reset first, because ICU functions do nothing when it already holds a
        // failure.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            status = U_ZERO_ERROR;
            info = UIDNA_INFO_INITIALIZER;
            out.assign(static_cast<std::size_t>(length) + 1, '\0');
            length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                            static_cast<int32_t>(out.size()), &info, &status);
        }
        if (U_FAILURE(status)) return std::nullopt;
        const std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                      UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                      UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
        if (info.errors & ~ignored) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        result = std::move(out);
    }
    // Mapping can leave nothing, as with a name made only of soft hyphens.
    if (result.empty()) return std::nullopt;
    // Checked after decoding and mapping, since both can produce delimiters: "a%2Fb" arrives here
    // as "a/b" and is refused, where printing it would end the host early.
    for (unsigned char c : result)
        if (forbidden_domain_code_point(c)) return std::nullopt;
    return result;
}

// The host as it will be stored and printed, with brackets for IPv6, and the form it was
// recognised as.
struct ParsedHost {
    std::string text;
    HostKind kind;
};

std::optional<ParsedHost> parse_host(std::string_view input, bool opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return std::nullopt;
        auto text = parse_ipv6(input.substr(1, input.size() - 2));
        if (!text) return std::nullopt;
        return ParsedHost{*text, HostKind::Ipv6};
    }
    if (opaque) {
        std::string out;
        for (unsigned char c : input) {
            if (forbidden_host_code_point(c)) return std::nullopt;
            append_encoded(out, c, EncodeSet::C0Control);
        }
        return ParsedHost{out, out.empty() ? HostKind::Empty : HostKind::Opaque};
    }
    const std::string domain = percent_decode(input);
    // The raw input was valid UTF-8, but decoding can break that: "%FF" becomes a lone 0xFF byte.
    if (!is_valid_utf8(domain)) return std::nullopt;
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return std::nullopt;
    // Runs on the mapped name, so full-width digits, which ICU turns into ASCII ones, are
    // recognised as an address too.
    if (ends_in_a_number(*ascii)) {
        auto address = parse_ipv4(*ascii);
        if (!address) return std::nullopt;
        return ParsedHost{*address, HostKind::Ipv4};
    }
    return ParsedHost{*ascii, HostKind::Domain};
}

// ---- Paths ----

bool is_single_dot(std::string_view segment) {
    return segment == "." || segment == "%2e" || segment == "%2E";
}

bool is_double_dot(std::string_view segment) {
    // Two dots have length 2, 4 or 6 depending on how many are written as "%2e"; other segments
    // are turned away without a copy.
    if (segment.size() != 2 && segment.size() != 4 && segment.size() != 6) return false;
    std::string lowered;
    for (char c : segment) lowered.push_back(ascii::to_lower(c));
    return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// Climbing above the root is not an error: on an empty path this does nothing, so "/../a" gives
// "/a".
void shorten_path(Url& url) {
    if (!url.path.empty()) url.path.pop_back();
}

enum class State {
    SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
    SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port, File, FileSlash, FileHost,
    PathStart, Path, OpaquePath, Query, Fragment,
};

}  // namespace

bool Url::is_special() const { return is_special_scheme(scheme); }

// Each segment gets a slash in front, so ["a", ""] prints "/a/" and an empty list prints nothing.
std::string Url::path_text() const {
    if (opaque_path) return *opaque_path;
    std::string out;
    for (const std::string& segment : path) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

std::string Url::serialize() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (has_credentials()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out.push_back('@');
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
        // Without a host, a path such as ["", "x"] would print as "//x" and be read back as an
        // authority. The "/." in front prevents that, and parsing removes it again as a single-dot
        // segment.
        out += "/.";
    }
    out += path_text();
    // A query that is present but empty still prints its '?', so "a?" and "a" stay different.
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

// Ports compare as stored. parse_url leaves a default port unset, so under https "h:443" and "h"
// match. Two URLs without a host are not the same origin.
bool same_origin(const Url& a, const Url& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port && a.host.has_value();
}

std::optional<Url> parse_url(std::string_view raw, const Url* base) {
    if (!is_valid_utf8(raw)) return std::nullopt;
    Url url;
    // Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere.
    std::size_t first = 0, last = raw.size();
    while (first < last && static_cast<unsigned char>(raw[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(raw[last - 1]) <= 0x20) --last;
    if (first != 0 || last != raw.size()) url.repaired = true;
    std::string input;
    input.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        if (raw[i] == '\t' || raw[i] == '\n' || raw[i] == '\r') {
            url.repaired = true;
            continue;
        }
        input.push_back(raw[i]);
    }

    State state = State::SchemeStart;
    std::string buffer;
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    unsigned long port_value = 0;
    // Signed, because p drops to -1 when a state rewinds to before the first byte.
    const auto size = static_cast<std::ptrdiff_t>(input.size());
    // Bytes are widened as unsigned and stay within 0 to 255, so a 0xFF byte cannot be mistaken
    // for END_OF_INPUT.
    auto at = [&](std::ptrdiff_t i) -> int {
        return (i >= 0 && i < size) ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : END_OF_INPUT;
    };
    auto remaining_starts_with = [&](std::ptrdiff_t p, char c) { return at(p + 1) == c; };

    // The end of input is handled like one more character. Since ++p runs after every state, a --p
    // inside a state means that the next state reads the same position again.
    for (std::ptrdiff_t p = 0;; ++p) {
        const int c = at(p);
        switch (state) {
        case State::SchemeStart:
            if (is_alpha(c)) {
                buffer.push_back(ascii::to_lower(static_cast<char>(c)));
                state = State::Scheme;
            } else {
                state = State::NoScheme;
                --p;
            }
            break;
        case State::Scheme:
            if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                buffer.push_back(ascii::to_lower(static_cast<char>(c)));
            } else if (c == ':') {
                url.scheme = buffer;
                buffer.clear();
                if (url.scheme == "file") {
                    if (!(remaining_starts_with(p, '/') && at(p + 2) == '/')) url.repaired = true;
                    state = State::File;
                } else if (url.is_special() && base && base->scheme == url.scheme) {
                    // With the base's own scheme, "https:page" is relative to the base, and only
                    // "//" after the colon starts a new authority.
                    state = State::SpecialRelativeOrAuthority;
                } else if (url.is_special()) {
                    state = State::SpecialAuthoritySlashes;
                } else if (remaining_starts_with(p, '/')) {
                    // Skips the first slash; the next character then tells an authority from a
                    // rooted path.
                    state = State::PathOrAuthority;
                    ++p;
                } else {
                    // No slash follows the colon, as in "mailto:x", so the rest is one string
                    // without segments. NoScheme later lets only a fragment be resolved against
                    // such a URL.
                    url.opaque_path = "";
                    state = State::OpaquePath;
                }
            } else {
                buffer.clear();
                state = State::NoScheme;
                // No colon ended the run, so it was not a scheme. The loop turns -1 into 0 and the
                // input is read again from the start as a relative reference.
                p = -1;
            }
            break;
        case State::NoScheme:
            // Relative and RelativeSlash use base unchecked. They rely on this test, or on the one
            // made before entering SpecialRelativeOrAuthority.
            if (!base || (base->opaque_path && c != '#')) return std::nullopt;
            if (base->opaque_path && c == '#') {
                url.scheme = base->scheme;
                url.opaque_path = base->opaque_path;
                url.query = base->query;
                url.fragment = "";
                state = State::Fragment;
            } else if (base->scheme != "file") {
                state = State::Relative;
                --p;
            } else {
                state = State::File;
                --p;
            }
            break;
        case State::SpecialRelativeOrAuthority:
            if (c == '/' && remaining_starts_with(p, '/')) {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++p;
            } else {
                url.repaired = true;
                state = State::Relative;
                --p;
            }
            break;
        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
            } else {
                state = State::Path;
                --p;
            }
            break;
        case State::Relative:
            url.scheme = base->scheme;
            if (c == '/') {
                state = State::RelativeSlash;
            } else if (url.is_special() && c == '\\') {
                url.repaired = true;
                state = State::RelativeSlash;
            } else {
                // All but the fragment is inherited first, then cut back by what the reference
                // supplies. An empty reference therefore keeps the base's path and query.
                url.username = base->username;
                url.password = base->password;
                url.host = base->host;
                url.host_kind = base->host_kind;
                url.port = base->port;
                url.path = base->path;
                url.query = base->query;
                if (c == '?') {
                    url.query = "";
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = "";
                    state = State::Fragment;
                } else if (c != END_OF_INPUT) {
                    url.query.reset();
                    // Base path ["a", "b"] with reference "c" gives ["a", "c"]: the last segment
                    // goes, and Path reads the current character again as the start of the new
                    // one.
                    shorten_path(url);
                    state = State::Path;
                    --p;
                }
            }
            break;
        case State::RelativeSlash:
            if (url.is_special() && (c == '/' || c == '\\')) {
                if (c == '\\') url.repaired = true;
                state = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state = State::Authority;
            } else {
                // A single slash keeps the base's authority but not its path, which stays empty
                // for Path to fill.
                url.username = base->username;
                url.password = base->password;
                url.host = base->host;
                url.host_kind = base->host_kind;
                url.port = base->port;
                state = State::Path;
                --p;
            }
            break;
        case State::SpecialAuthoritySlashes:
            if (c == '/' && remaining_starts_with(p, '/')) {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++p;
            } else {
                // Missing slashes are tolerated: "https:h" and "https:/h" both go on to the host
                // h.
                url.repaired = true;
                state = State::SpecialAuthorityIgnoreSlashes;
                --p;
            }
            break;
        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --p;
            } else {
                url.repaired = true;
            }
            break;
        case State::Authority:
            if (c == '@') {
                url.repaired = true;  // credentials, even empty ones, are a validation error
                // The earlier '@' belonged to the credentials after all. In "a@b@h" the first pass
                // stores "a" and the second appends "%40b", giving the user name "a%40b" and the
                // host "h".
                if (at_sign_seen) buffer = "%40" + buffer;
                at_sign_seen = true;
                for (unsigned char b : buffer) {
                    // Only the first ':' separates user name and password; later ones are encoded
                    // as %3A. The flag outlives this loop, so text before a further '@' extends
                    // the password.
                    if (b == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_encoded(password_token_seen ? url.password : url.username, b, EncodeSet::Userinfo);
                }
                buffer.clear();
            } else if (c == END_OF_INPUT || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                if (at_sign_seen && buffer.empty()) return std::nullopt;
                // Goes back over the buffered bytes, plus one for the loop's ++p, so that Host
                // reads them again. In "u@h/" the slash is at 3 and the buffer holds "h", so p
                // becomes 1 and the next pass reads 'h' at 2.
                p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                buffer.clear();
                state = State::Host;
            } else {
                buffer.push_back(static_cast<char>(c));
            }
            break;
        case State::Host:
            // Colons inside brackets belong to an IPv6 address and do not start a port.
            if (c == ':' && !inside_brackets) {
                if (buffer.empty()) return std::nullopt;
                auto host = parse_host(buffer, !url.is_special());
                if (!host) return std::nullopt;
                url.host = host->text;
                url.host_kind = host->kind;
                buffer.clear();
                state = State::Port;
            } else if (c == END_OF_INPUT || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                --p;
                // Special schemes need a host here; others may have an empty one, which is stored
                // as "" with kind Empty.
                if (url.is_special() && buffer.empty()) return std::nullopt;
                auto host = parse_host(buffer, !url.is_special());
                if (!host) return std::nullopt;
                url.host = host->text;
                url.host_kind = host->kind;
                buffer.clear();
                state = State::PathStart;
            } else {
                if (c == '[') inside_brackets = true;
                if (c == ']') inside_brackets = false;
                buffer.push_back(static_cast<char>(c));
            }
            break;
        case State::Port:
            if (is_digit(c)) {
                buffer.push_back(static_cast<char>(c));
                port_value = port_value * 10 + static_cast<unsigned long>(c - '0');
                // Checked after each digit, so the value never exceeds 655359 and cannot overflow,
                // however long the input is.
                if (port_value > 65535) return std::nullopt;
            } else if (c == END_OF_INPUT || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                // A colon without digits leaves the port unset, just as a default port does.
                if (!buffer.empty()) {
                    if (default_port(url.scheme) == port_value) url.port.reset();
                    else url.port = static_cast<std::uint16_t>(port_value);
                    buffer.clear();
                }
                state = State::PathStart;
                --p;
            } else {
                return std::nullopt;
            }
            break;
        case State::File:
            url.scheme = "file";
            // Empty rather than absent, so that Url::serialize still writes "//" after "file:".
            url.host = "";
            url.host_kind = HostKind::Empty;
            if (c == '/' || c == '\\') {
                if (c == '\\') url.repaired = true;
                state = State::FileSlash;
            } else if (base && base->scheme == "file") {
                url.host = base->host;
                url.path = base->path;
                url.query = base->query;
                if (c == '?') {
                    url.query = "";
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = "";
                    state = State::Fragment;
                } else if (c != END_OF_INPUT) {
                    url.query.reset();
                    shorten_path(url);
                    state = State::Path;
                    --p;
                }
            } else {
                state = State::Path;
                --p;
            }
            break;
        case State::FileSlash:
            if (c == '/' || c == '\\') {
                if (c == '\\') url.repaired = true;
                state = State::FileHost;
            } else {
                if (base && base->scheme == "file") url.host = base->host;
                state = State::Path;
                --p;
            }
            break;
        case State::FileHost:
            if (c == END_OF_INPUT || c == '/' || c == '\\' || c == '?' || c == '#') {
                --p;
                if (buffer.empty()) {
                    url.host = "";
                } else {
                    // The whole text up to the delimiter goes to parse_host, which refuses ':' and
                    // '@' outside IPv6 brackets, so a file URL cannot carry a port or credentials.
                    auto host = parse_host(buffer, false);
                    if (!host) return std::nullopt;
                    url.host = host->text == "localhost" ? "" : host->text;
                    url.host_kind = url.host->empty() ? HostKind::Empty : host->kind;
                    buffer.clear();
                }
                state = State::PathStart;
            } else {
                buffer.push_back(static_cast<char>(c));
            }
            break;
        case State::PathStart:
            if (url.is_special()) {
                if (c == '\\') url.repaired = true;
                state = State::Path;
                // A slash is consumed here as the one before the first segment. At the end of
                // input Path still runs and pushes an empty segment, so a special URL without a
                // path prints "/".
                if (c != '/' && c != '\\') --p;
            } else if (c == '?') {
                url.query = "";
                state = State::Query;
            } else if (c == '#') {
                url.fragment = "";
                state = State::Fragment;
            } else if (c != END_OF_INPUT) {
                state = State::Path;
                if (c != '/') --p;
            }
            break;
        case State::Path:
            if (c == END_OF_INPUT || c == '/' || (url.is_special() && c == '\\') || c == '?' || c == '#') {
                const bool slash = c == '/' || (url.is_special() && c == '\\');
                if (url.is_special() && c == '\\') url.repaired = true;
                if (is_double_dot(buffer)) {
                    shorten_path(url);
                    // A dot segment that ends the path leaves an empty one, which keeps the
                    // trailing slash: "/a/b/.." drops "b" and becomes ["a", ""], printed as "/a/".
                    if (!slash) url.path.emplace_back();
                } else if (is_single_dot(buffer)) {
                    if (!slash) url.path.emplace_back();
                } else {
                    // Empty segments are kept, so "/a//b" has three.
                    url.path.push_back(buffer);
                }
                buffer.clear();
                if (c == '?') {
                    url.query = "";
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = "";
                    state = State::Fragment;
                }
            } else {
                // The buffer holds encoded text here, but '%' passes unchanged, so a dot written
                // as "%2e" still reaches the dot tests.
                append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
            }
            break;
        case State::OpaquePath:
            if (c == '?') {
                url.query = "";
                state = State::Query;
            } else if (c == '#') {
                url.fragment = "";
                state = State::Fragment;
            } else if (c != END_OF_INPUT) {
                // Escapes only control and non-ASCII bytes, so inner spaces and quotes stay as
                // written.
                append_encoded(*url.opaque_path, static_cast<unsigned char>(c), EncodeSet::C0Control);
            }
            break;
        case State::Query:
            if (c == '#' || c == END_OF_INPUT) {
                // The sets differ only in the single quote, which is escaped for special schemes.
                // Each way into this state sets url.query to "" first, because it is dereferenced
                // here.
                const EncodeSet set = url.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
                for (unsigned char b : buffer) append_encoded(*url.query, b, set);
                buffer.clear();
                if (c == '#') {
                    url.fragment = "";
                    state = State::Fragment;
                }
            } else {
                buffer.push_back(static_cast<char>(c));
            }
            break;
        case State::Fragment:
            // A further '#' is plain text here. As with the query, url.fragment is set before each
            // switch to this state.
            if (c != END_OF_INPUT) append_encoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
            break;
        }
        // After a --p at the end, p is below size, so the loop runs again and the new state sees
        // END_OF_INPUT too. Without the second test, input that ends in the host would stop before
        // Host, PathStart and Path had finished it.
        if (c == END_OF_INPUT && p >= size) break;
    }
    return url;
}

}  // namespace eluvora::downloads
