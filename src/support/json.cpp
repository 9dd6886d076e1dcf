// Strict JSON: the value type's deep operations (all iterative, so that a tree of any depth is
// freed, copied and compared without deep recursion), the reader, the compact writer and the
// record helpers. Error texts follow the header's table; positions count bytes, 1-based, and
// name the last byte read when the fault was found.
#include "support/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace eluvora::json {

namespace {

// The number of containers the reader lets stand open at once. Trees built in code are not held to
// it.
constexpr std::size_t max_depth = 127;

// The scalar part of a value: everything but its children.
Value shallow_copy(const Value& v) {
    // The copy constructor uses this to create a child first and fill in its children later from
    // its own list, instead of recursing.
    Value out;
    out.kind = v.kind;
    out.boolean = v.boolean;
    out.text = v.text;
    out.end = v.end;
    return out;
}

// Moves the children of v (items and member values) onto pending; v keeps no children.
void take_children(Value& v, std::vector<Value>& pending) {
    for (Value& item : v.items) pending.push_back(std::move(item));
    // The moved-from shells are destroyed here. They have no children left, so their destructors
    // return at once and nothing recurses.
    v.items.clear();
    for (auto& member : v.members) pending.push_back(std::move(member.second));
    v.members.clear();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An integer literal: -?(0|[1-9][0-9]*). Anything else is not an integer literal.
bool integer_literal(std::string_view t) {
    std::size_t i = (!t.empty() && t[0] == '-') ? 1 : 0;
    // An empty text or a lone "-" has no digits and is refused.
    if (i >= t.size()) return false;
    for (std::size_t j = i; j < t.size(); ++j)
        if (!is_digit(t[j])) return false;
    return true;
}

// Magnitude of an integer literal's digits, or nullopt beyond u64.
std::optional<std::uint64_t> digits_value(std::string_view digits) {
    std::uint64_t n = 0;
    for (char c : digits) {
        unsigned d = static_cast<unsigned>(c - '0');
        // Tested before multiplying, so n never wraps. With n = 1844674407370955161, a next digit
        // 5 gives exactly the largest u64 and passes; a 6 is refused.
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// An integer literal within the i64 or u64 range. `negative` tells which side it lies on.
struct IntegerValue {
    bool negative = false;
    std::uint64_t magnitude = 0;
};
std::optional<IntegerValue> integer_value(std::string_view literal) {
    if (!integer_literal(literal)) return std::nullopt;
    // "-0" comes out as negative with magnitude 0, and callers rely on seeing that sign:
    // append_number writes it as "-0.0".
    bool negative = literal[0] == '-';
    auto magnitude = digits_value(negative ? literal.substr(1) : literal);
    if (!magnitude) return std::nullopt;
    // The negative side reaches one further than the positive i64 side: -9223372036854775808 is
    // accepted, -9223372036854775809 is not.
    if (negative && *magnitude > (std::uint64_t{1} << 63)) return std::nullopt;
    return IntegerValue{negative, *magnitude};
}

// A number literal as a double. Locale-independent. Overflow gives ±infinity, underflow 0.
double literal_to_double(std::string_view literal) {
    double d = 0;
    auto [ptr, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports both ends of the range alike: tell them apart by the decimal
        // order of the literal's first significant digit.
        bool negative = !literal.empty() && literal[0] == '-';
        std::string_view rest = negative ? literal.substr(1) : literal;
        std::size_t exponent_at = rest.find_first_of("eE");
        std::string_view mantissa = rest.substr(0, exponent_at);
        long long exponent = 0;
        if (exponent_at != std::string_view::npos) {
            std::string_view e = rest.substr(exponent_at + 1);
            bool e_negative = !e.empty() && e[0] == '-';
            if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
            for (char c : e) {
                // The cap keeps a very long exponent from overflowing; it is already far beyond
                // what a double can hold.
                exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
            }
            if (e_negative) exponent = -exponent;
        }
        std::size_t dot = mantissa.find('.');
        std::string_view whole = mantissa.substr(0, dot);
        std::string_view fraction = dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
        std::size_t lead = whole.find_first_not_of('0');
        long long order;
        if (lead != std::string_view::npos) {
            // The order is the count of whole digits from the first non-zero one, plus the
            // exponent: "123e400" gives 3 + 400 = 403, which is above 0 and so means infinity.
            order = static_cast<long long>(whole.size() - lead) + exponent;
        } else {
            std::size_t first = fraction.find_first_not_of('0');
            // With no non-zero whole digit, the zeros after the point count downwards:
            // "0.001e-400" gives -2 - 400 = -402, so the result is 0. A mantissa of zeros alone
            // starts so low that even the capped exponent only brings it to 0, which still reads
            // as zero.
            order = (first == std::string_view::npos ? -1'000'000'000LL : -static_cast<long long>(first)) + exponent;
        }
        double big = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        // The sign is kept in both cases, so a negative underflow gives -0.0.
        return negative ? -big : big;
    }
    return d;
}

std::string position_text(Position p) {
    return " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
}

// ---- Reader ------------------------------------------------------------------------------

class Reader {
public:
    // The reader keeps only a view of the text, which must stay alive until run returns. The
    // values it builds own their strings.
    Reader(std::string_view text, Repeats repeats) : m_s(text), m_repeats(repeats) {}

    Result<Value> run();

private:
    // One open container. run keeps these on a vector of its own in place of recursive calls, so
    // nesting costs heap memory and not call stack.
    struct Frame {
        Value value;
        std::string key;  // objects: the key of the member being read
        std::unordered_map<std::string, std::size_t> index;  // LastWins on large objects
    };

    bool at_end() const { return m_i >= m_s.size(); }
    // The only place where lines are counted. That is enough, because a raw line break inside a
    // string is refused as a control character.
    void skip_white_space() {
        while (m_i < m_s.size()) {
            char c = m_s[m_i];
            if (c == '\n') {
                ++m_i;
                ++m_line;
                // Points at the first byte after the line break, so that byte gets column 1 once
                // it is read.
                m_line_start = m_i;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_i;
            } else {
                break;
            }
        }
    }
    // Position after the bytes read so far (the last byte read).
    Position here() const {
        return {m_line, static_cast<std::uint32_t>(m_i - m_line_start)};
    }
    // Position of the next byte, as if it were read.
    Position next() const {
        // Clamped to the text's size, so that the column never points past the last byte.
        std::size_t at = std::min(m_i + 1, m_s.size());
        return {m_line, static_cast<std::uint32_t>(at - m_line_start)};
    }
    // For a fault whose byte has been consumed, or for the end of the text. error_next is for a
    // byte that was only looked at: in "[1 2]" the reader stands before the 2, and the message
    // names column 4. Choosing the wrong one shifts the reported column by one.
    Error error_here(std::string_view message) const { return fail(std::string(message) + position_text(here())); }
    Error error_next(std::string_view message) const { return fail(std::string(message) + position_text(next())); }

    Result<std::string> read_string();  // m_i at the opening quotation mark
    Result<Value> read_number();
    Result<Value> read_word(std::string_view word, Value v);
    Status read_key(Frame& frame);  // m_i at the key's first byte after white space
    void attach(Frame& frame, Value v);

    std::string_view m_s;
    Repeats m_repeats;
    std::size_t m_i = 0;
    std::uint32_t m_line = 1;
    std::size_t m_line_start = 0;
};

// Returns the decoded text and leaves m_i just after the closing quotation mark. Each round copies
// a plain run, then handles the one byte that ended it: the closing quotation mark, a control
// character, a UTF-8 sequence or an escape.
Result<std::string> Reader::read_string() {
    ++m_i;  // opening quotation mark
    std::string out;
    for (;;) {
        // Copy a run of plain ASCII at once.
        std::size_t run = m_i;
        while (run < m_s.size()) {
            unsigned char c = static_cast<unsigned char>(m_s[run]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++run;
        }
        out.append(m_s.data() + m_i, run - m_i);
        m_i = run;
        if (at_end()) return error_here("EOF while parsing a string");
        unsigned char c = static_cast<unsigned char>(m_s[m_i]);
        if (c == '"') {
            ++m_i;
            return out;
        }
        if (c < 0x20) {
            ++m_i;
            return error_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (c >= 0x80) {
            // One UTF-8 sequence: no overlong forms, no surrogates, nothing above U+10FFFF.
            std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
            // C0 and C1 could only begin overlong forms, and bytes above F4 only code points past
            // the Unicode range. The length test comes first in the chain of checks because the
            // continuation bytes are read without another one.
            bool good = length != 0 && c >= 0xC2 && c <= 0xF4 && m_i + length <= m_s.size();
            if (good) {
                unsigned char c1 = static_cast<unsigned char>(m_s[m_i + 1]);
                unsigned low = 0x80, high = 0xBF;
                // Only the second byte has a range that depends on the first: after E0 and F0 a
                // smaller one would be overlong, after ED a larger one would be a surrogate, and
                // after F4 a larger one would pass U+10FFFF. Later bytes take the full 80 to BF.
                if (c == 0xE0) low = 0xA0;
                if (c == 0xED) high = 0x9F;
                if (c == 0xF0) low = 0x90;
                if (c == 0xF4) high = 0x8F;
                good = c1 >= low && c1 <= high;
                for (std::size_t k = 2; good && k < length; ++k) {
                    unsigned char ck = static_cast<unsigned char>(m_s[m_i + k]);
                    good = ck >= 0x80 && ck <= 0xBF;
                }
            }
            if (!good) {
                // Consumes just the first byte of the sequence, so the error names where the bad
                // sequence starts.
                ++m_i;
                return error_here("invalid UTF-8 in string");
            }
            out.append(m_s.data() + m_i, length);
            m_i += length;
            continue;
        }
        // An escape.
        ++m_i;
        if (at_end()) return error_here("EOF while parsing a string");
        char e = m_s[m_i++];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            // Reads four hexadecimal digits and moves past them. With fewer than four bytes left
            // it moves to the end of the text, which makes the callers' at_end() test choose the
            // EOF message.
            auto hex4 = [&]() -> std::optional<unsigned> {
                if (m_i + 4 > m_s.size()) {
                    m_i = m_s.size();
                    return std::nullopt;
                }
                unsigned v = 0;
                for (int k = 0; k < 4; ++k) {
                    char h = m_s[m_i++];
                    v <<= 4;
                    if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
                    else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
                    else return std::nullopt;
                }
                return v;
            };
            auto unit = hex4();
            if (!unit) return error_here(at_end() ? "EOF while parsing a string" : "invalid escape");
            unsigned code = *unit;
            // A low surrogate has a meaning only as the second half of a pair, and that half is
            // consumed below, so one met here stands alone.
            if (code >= 0xDC00 && code <= 0xDFFF) return error_here("lone trailing surrogate in hex escape");
            if (code >= 0xD800 && code <= 0xDBFF) {
                // Both bytes are checked before hex4 runs again, so a high surrogate followed by
                // any other text is reported as lone and not as a bad escape.
                if (m_i + 2 > m_s.size() || m_s[m_i] != '\\' || m_s[m_i + 1] != 'u') {
                    return error_here("lone leading surrogate in hex escape");
                }
                m_i += 2;
                auto second = hex4();
                if (!second) return error_here(at_end() ? "EOF while parsing a string" : "invalid escape");
                if (*second < 0xDC00 || *second > 0xDFFF) return error_here("lone leading surrogate in hex escape");
                code = 0x10000 + ((code - 0xD800) << 10) + (*second - 0xDC00);
            }
            // Encodes the code point as one to four UTF-8 bytes. Surrogates were refused or joined
            // above, so the three-byte case cannot write one. 0x1F600 takes the last case and
            // becomes F0 9F 98 80.
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            break;
        }
        default:
            return error_here("invalid escape");
        }
    }
}

// Called by run with m_i at "-" or a digit. It walks the JSON number grammar and stops at the
// first byte that cannot continue it; judging that byte is left to the caller.
Result<Value> Reader::read_number() {
    std::size_t start = m_i;
    if (m_s[m_i] == '-') ++m_i;
    if (at_end()) return error_here("EOF while parsing a value");
    // A leading zero stands alone. In "[01]" the number ends after the 0, and run then reports the
    // 1 where it wants a comma or a bracket.
    if (m_s[m_i] == '0') {
        ++m_i;
    } else if (is_digit(m_s[m_i])) {
        while (!at_end() && is_digit(m_s[m_i])) ++m_i;
    } else {
        return error_next("invalid number");
    }
    if (!at_end() && m_s[m_i] == '.') {
        ++m_i;
        if (at_end()) return error_here("EOF while parsing a value");
        if (!is_digit(m_s[m_i])) return error_next("invalid number");
        while (!at_end() && is_digit(m_s[m_i])) ++m_i;
    }
    if (!at_end() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
        ++m_i;
        if (!at_end() && (m_s[m_i] == '+' || m_s[m_i] == '-')) ++m_i;
        if (at_end()) return error_here("EOF while parsing a value");
        if (!is_digit(m_s[m_i])) return error_next("invalid number");
        while (!at_end() && is_digit(m_s[m_i])) ++m_i;
    }
    std::string_view literal = m_s.substr(start, m_i - start);
    // Integers within 64 bits skip the conversion. Longer ones are accepted as long as their
    // double is finite, while "1e400" is refused; an underflow such as "1e-400" reads as 0 and
    // passes.
    if (!integer_value(literal) && std::isinf(literal_to_double(literal))) return error_here("number out of range");
    // The literal is stored as written, so no digits are lost here and the record readers can
    // still tell 1 from 1.0.
    return Value::number_literal(std::string(literal));
}

Result<Value> Reader::read_word(std::string_view word, Value v) {
    for (char c : word) {
        if (at_end()) return error_here("EOF while parsing a value");
        if (m_s[m_i] != c) {
            // The byte that does not match is consumed so that the error names it. A byte after a
            // full word, as in "truex", is not seen here; run reports it.
            ++m_i;
            return error_here("expected ident");
        }
        ++m_i;
    }
    return v;
}

// Reads a key and its colon and leaves the name in frame.key, where it waits until attach stores
// the finished value under it. run needs this done before it reads a member's value.
Status Reader::read_key(Frame& frame) {
    if (at_end()) return error_here("EOF while parsing an object");
    if (m_s[m_i] != '"') return error_next("key must be a string");
    auto key = read_string();
    if (!key.ok()) return std::move(key).take_error();
    frame.key = std::move(key).value();
    skip_white_space();
    if (at_end()) return error_here("EOF while parsing an object");
    if (m_s[m_i] != ':') return error_next("expected `:`");
    ++m_i;
    return ok();
}

// Puts a finished value into its container. With LastWins a repeated key keeps its first place and
// takes the newest value: {"a":1,"b":2,"a":3} becomes a = 3, b = 2. Otherwise repeats are all kept
// as separate members, which is how Fields::read can report a duplicate.
void Reader::attach(Frame& frame, Value v) {
    Value& parent = frame.value;
    if (parent.kind == Kind::Array) {
        parent.items.push_back(std::move(v));
        return;
    }
    if (m_repeats == Repeats::LastWins) {
        auto& members = parent.members;
        constexpr std::size_t indexed_from = 16;
        // Small objects are searched directly; from 16 members on a hash index takes over, so that
        // a large object does not cost a full scan for each key.
        if (members.size() < indexed_from) {
            for (auto& member : members) {
                if (member.first == frame.key) {
                    member.second = std::move(v);
                    return;
                }
            }
        } else {
            // Built once, when the object first reaches the limit. Members are only appended or
            // overwritten in place, so the stored indexes stay right.
            if (frame.index.empty()) {
                for (std::size_t k = 0; k < members.size(); ++k) frame.index.emplace(members[k].first, k);
            }
            // The index gets a copy of the key, because the last line of this method moves
            // frame.key into the new member.
            auto [it, inserted] = frame.index.emplace(frame.key, members.size());
            if (!inserted) {
                members[it->second].second = std::move(v);
                return;
            }
        }
    }
    parent.members.emplace_back(std::move(frame.key), std::move(v));
}

// Reads the whole text as one value without recursion. The outer loop reads a scalar or opens a
// container; the inner loop hands each finished value to the container on top of the stack and
// closes those that end with it. It returns when a value finishes with no container open.
Result<Value> Reader::run() {
    std::vector<Frame> stack;
    stack.reserve(16);
    for (;;) {
        // A value is expected here.
        skip_white_space();
        if (at_end()) return error_here("EOF while parsing a value");
        char c = m_s[m_i];
        Value v;
        bool complete = true;
        switch (c) {
        case '[':
        case '{': {
            // Tested before the bracket is consumed and before the check for an empty container,
            // so with 127 containers open even "[]" is refused.
            if (stack.size() >= max_depth) return error_next("recursion limit exceeded");
            ++m_i;
            Frame frame;
            frame.value.kind = c == '[' ? Kind::Array : Kind::Object;
            skip_white_space();
            char close = c == '[' ? ']' : '}';
            if (!at_end() && m_s[m_i] == close) {
                ++m_i;
                // An empty container is finished at once and never goes on the stack.
                v = std::move(frame.value);
                break;
            }
            if (c == '{') {
                // The first key is read before the frame is pushed, so each object on the stack
                // already has the key for its next value.
                if (auto s = read_key(frame); !s.ok()) return std::move(s).take_error();
            }
            stack.push_back(std::move(frame));
            complete = false;
            break;
        }
        case '"': {
            auto s = read_string();
            if (!s.ok()) return std::move(s).take_error();
            v = Value::from_string(std::move(s).value());
            break;
        }
        case 't':
        case 'f':
        case 'n': {
            auto w = c == 't' ? read_word("true", Value::from_bool(true))
                   : c == 'f' ? read_word("false", Value::from_bool(false))
                              : read_word("null", Value::null());
            if (!w.ok()) return std::move(w).take_error();
            v = std::move(w).value();
            break;
        }
        default:
            if (c == '-' || is_digit(c)) {
                auto n = read_number();
                if (!n.ok()) return std::move(n).take_error();
                v = std::move(n).value();
                break;
            }
            return error_next("expected value");
        }
        if (!complete) continue;

        // A value is complete: close every container that ends with it.
        for (;;) {
            // Set before white space is skipped, so the position is that of the value's own last
            // byte: the last digit of a number, or the closing bracket of a container.
            v.end = here();
            if (stack.empty()) {
                skip_white_space();
                if (!at_end()) return error_next("trailing characters");
                return v;
            }
            // The reference holds while this round runs, as nothing is pushed here. On a closing
            // bracket the value is moved out before pop_back destroys the frame.
            Frame& top = stack.back();
            attach(top, std::move(v));
            bool is_array = top.value.kind == Kind::Array;
            skip_white_space();
            if (at_end()) return error_here(is_array ? "EOF while parsing a list" : "EOF while parsing an object");
            char d = m_s[m_i];
            if (d == ',') {
                ++m_i;
                skip_white_space();
                // After the comma another element must follow. If the text ends here instead, the
                // next read reports the EOF: read_key for an object, the outer loop for an array.
                if (!at_end() && m_s[m_i] == (is_array ? ']' : '}')) return error_next("trailing comma");
                if (!is_array) {
                    if (auto s = read_key(top); !s.ok()) return std::move(s).take_error();
                }
                break;  // the next value of this container
            }
            if (d == (is_array ? ']' : '}')) {
                ++m_i;
                v = std::move(top.value);
                stack.pop_back();
                // The closed container is now itself the finished value, so the next round
                // attaches it to its parent. For "[[1]]" this happens twice before the result is
                // returned.
                continue;
            }
            return error_next(is_array ? "expected `,` or `]`" : "expected `,` or `}`");
        }
    }
}

// ---- Writer helpers ----------------------------------------------------------------------

// Shortest text that reads back to d: integral values below 1e16 as "123.0", small ones as
// "0.00123", others with an exponent ("1e300", "1.5e-7").
void append_double(std::string& out, double d) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buffer[64];
    // to_chars without a precision gives the shortest digits that read back to d. The rest of the
    // function only moves the decimal point, so it cannot change the value.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    bool negative = !sci.empty() && sci[0] == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    // from_chars does not accept a leading "+", so it is stepped over.
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    int length = static_cast<int>(digits.size());
    int point = exponent + 1;  // digits before the decimal point
    if (negative) out += '-';
    // An integral value: 1500 arrives as "1.5e+03", digits "15" and point 4, so two zeros and ".0"
    // follow. The limit of 16 sends 1e16, with point 17, to the exponent form.
    if (point >= length && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
}

// A number value in plain form: integers in the 64-bit ranges as decimal, others as the
// shortest text of their double.
void append_number(std::string& out, const std::string& literal) {
    if (auto n = integer_value(literal)) {
        // An integer has no negative zero, so "-0" is written as a double to keep its sign.
        if (n->negative && n->magnitude == 0) {
            out += "-0.0";
            return;
        }
        if (n->negative) out += '-';
        out += std::to_string(n->magnitude);
        return;
    }
    // Reached by fractions, exponents and integers beyond 64 bits. The last kind is rounded:
    // 18446744073709551616 is written as 1.8446744073709552e19.
    append_double(out, literal_to_double(literal));
}

std::string_view expected_elements(std::size_t count) { return count == 1 ? " element" : " elements"; }

std::string quoted_list(const std::vector<std::string_view>& names) {
    if (names.empty()) return "there are no fields";
    std::string out = names.size() == 1 ? "expected " : "expected one of ";
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k) out += ", ";
        out += '`';
        out += names[k];
        out += '`';
    }
    return out;
}

// How a text is shown in a description: quoted, with the few escapes a reader needs.
std::string debug_string(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\u{%x}", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

template <typename T>
Result<T> read_integer(const Value& value, std::string_view expected) {
    // A fraction or an exponent makes it a type error even when the value is whole, so 1.0 is
    // refused. An integer that does not fit T is an invalid value instead.
    if (!value.is_number() || !value.is_integer_literal()) return invalid_type(value, expected);
    auto n = integer_value(value.text);
    bool fits = false;
    T out{};
    if (n) {
        if (n->negative) {
            if constexpr (std::is_signed_v<T>) {
                // magnitude <= 2^63 here; compare against the type's most negative value.
                std::uint64_t limit = static_cast<std::uint64_t>(-(static_cast<std::int64_t>(std::numeric_limits<T>::min()) + 1)) + 1;
                // limit is the magnitude of the type's lowest value, 2147483648 for i32. It is
                // worked out from min + 1, because negating the lowest value itself would overflow
                // for i64.
                if (n->magnitude <= limit) {
                    fits = true;
                    // Subtracts 1 before negating and once more after, so a magnitude of 2^63
                    // reaches the lowest i64 without an overflow on the way.
                    out = n->magnitude == 0 ? T{0} : static_cast<T>(-static_cast<std::int64_t>(n->magnitude - 1) - 1);
                }
            } else if (n->magnitude == 0) {
                // "-0" is the one literal with a minus sign that an unsigned type takes; out is
                // already 0.
                fits = true;
            }
        } else if (n->magnitude <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            fits = true;
            out = static_cast<T>(n->magnitude);
        }
    }
    if (!fits) return invalid_value(value, expected);
    return out;
}

}  // namespace

// ---- Value -------------------------------------------------------------------------------

Value Value::from_bool(bool b) {
    Value v;
    v.kind = Kind::Boolean;
    v.boolean = b;
    return v;
}

Value Value::from_string(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}

// Numbers are held as text, so a value built from 5 equals one parsed from "5".
Value Value::from_int(std::int64_t n) { return number_literal(std::to_string(n)); }
Value Value::from_uint(std::uint64_t n) { return number_literal(std::to_string(n)); }

// The text is not checked here. Callers must pass a valid JSON number, since the writer and the
// integer readers work from this text.
Value Value::number_literal(std::string literal) {
    Value v;
    v.kind = Kind::Number;
    v.text = std::move(literal);
    return v;
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind = Kind::Array;
    v.items = std::move(items);
    return v;
}

Value Value::object(std::vector<std::pair<std::string, Value>> members) {
    Value v;
    v.kind = Kind::Object;
    v.members = std::move(members);
    return v;
}

bool Value::is_integer_literal() const { return kind == Kind::Number && integer_literal(text); }

// Searches from the back, so of repeated keys the last one answers, as it does in the sorted
// writer and in keep_last_of_repeats. The pointer refers into members and does not survive the
// adding or removing of a member.
const Value* Value::find(std::string_view key) const {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

Value* Value::find(std::string_view key) {
    // The constness removed here was added only for the call: the object itself is not const in
    // this overload.
    return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

// Whatever else the value was, it becomes an object first, and its old contents are lost. An
// existing key keeps its place; a new one goes to the end.
void Value::set(std::string key, Value value) {
    if (kind != Kind::Object) {
        *this = Value::object();
    }
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    members.emplace_back(std::move(key), std::move(value));
}

Value::~Value() {
    // Besides saving work for scalars, this ends the chain: values destroyed by the loop below
    // arrive here without children.
    if (items.empty() && members.empty()) return;
    std::vector<Value> pending;
    take_children(*this, pending);
    // Every value gives up its children to the list before it dies, so no destructor runs more
    // than one level deep, whatever the depth of the tree.
    while (!pending.empty()) {
        Value v = std::move(pending.back());
        pending.pop_back();
        take_children(v, pending);
    }
}

Value::Value(const Value& other) : kind(other.kind), boolean(other.boolean), text(other.text), end(other.end) {
    // Pairs of a source and its copy whose children are still to be made.
    std::vector<std::pair<const Value*, Value*>> pending;
    pending.emplace_back(&other, this);
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        if (!from->items.empty()) {
            to->items.reserve(from->items.size());
            for (const Value& item : from->items) to->items.push_back(shallow_copy(item));
            // Pointers to the new children are taken only after all of them are in place. Taken
            // during the first loop, they would depend on the vector never moving its elements.
            for (std::size_t k = 0; k < from->items.size(); ++k) {
                if (!from->items[k].items.empty() || !from->items[k].members.empty())
                    pending.emplace_back(&from->items[k], &to->items[k]);
            }
        }
        if (!from->members.empty()) {
            to->members.reserve(from->members.size());
            for (const auto& member : from->members) to->members.emplace_back(member.first, shallow_copy(member.second));
            for (std::size_t k = 0; k < from->members.size(); ++k) {
                const Value& child = from->members[k].second;
                if (!child.items.empty() || !child.members.empty())
                    pending.emplace_back(&child, &to->members[k].second);
            }
        }
    }
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The copy is complete before the target changes, so a failed allocation leaves the target
        // as it was, and other may be a part of this value.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // The old contents go last, so that `v = std::move(v.items[0])` stays valid; their
        // destructor frees them without recursion.
        Value old(std::move(*this));
        kind = other.kind;
        boolean = other.boolean;
        text = std::move(other.text);
        items = std::move(other.items);
        members = std::move(other.members);
        end = other.end;
        // Makes sure that the source keeps no children, so that its destructor takes the short way
        // out.
        other.items.clear();
        other.members.clear();
    }
    return *this;
}

// Numbers compare by their literal, so 1 and 1.0 differ, and object members compare in order.
// Positions are ignored. Values that may differ in key order should go through make_canonical
// first.
bool operator==(const Value& a, const Value& b) {
    std::vector<std::pair<const Value*, const Value*>> pending;
    pending.emplace_back(&a, &b);
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x->kind != y->kind) return false;
        switch (x->kind) {
        case Kind::Null: break;
        case Kind::Boolean:
            if (x->boolean != y->boolean) return false;
            break;
        case Kind::Number:
        case Kind::String:
            if (x->text != y->text) return false;
            break;
        case Kind::Array:
            if (x->items.size() != y->items.size()) return false;
            for (std::size_t k = 0; k < x->items.size(); ++k) pending.emplace_back(&x->items[k], &y->items[k]);
            break;
        case Kind::Object:
            if (x->members.size() != y->members.size()) return false;
            for (std::size_t k = 0; k < x->members.size(); ++k) {
                if (x->members[k].first != y->members[k].first) return false;
                pending.emplace_back(&x->members[k].second, &y->members[k].second);
            }
            break;
        }
    }
    return true;
}

// Applies to a finished tree the rule that LastWins applies while reading: {"a":1,"b":2,"a":3}
// becomes a = 3, b = 2, at every level.
void keep_last_of_repeats(Value& value) {
    std::vector<Value*> pending{&value};
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        if (v->kind == Kind::Object && v->members.size() > 1) {
            auto& members = v->members;
            std::unordered_map<std::string_view, std::size_t> first;  // key → index of its first member
            std::vector<std::pair<std::string, Value>> kept;
            bool repeats = false;
            // A first pass only looks for a repeat, so an object without one is left untouched and
            // nothing is rebuilt.
            for (std::size_t k = 0; k < members.size() && !repeats; ++k)
                repeats = !first.emplace(members[k].first, k).second;
            if (repeats) {
                // The pass above stored indexes into members; from here on the map holds places in
                // kept, so it has to start empty.
                first.clear();
                std::vector<std::size_t> slot(members.size());
                for (std::size_t k = 0; k < members.size(); ++k) {
                    auto [it, inserted] = first.emplace(members[k].first, kept.size());
                    if (inserted) {
                        kept.emplace_back(members[k].first, Value());
                    }
                    slot[k] = it->second;
                }
                // Runs in member order, so a later value overwrites an earlier one in the same
                // slot. For keys a, b, a the slots are 0, 1, 0.
                for (std::size_t k = 0; k < members.size(); ++k) kept[slot[k]].second = std::move(members[k].second);
                // The map's keys are views of the names in members, which the next line replaces.
                first.clear();
                members = std::move(kept);  // the moved-from values are empty: nothing deep is freed here
            }
        }
        // Children are listed only after the object was rebuilt; pointers taken earlier would
        // refer to the replaced members.
        for (Value& item : v->items) pending.push_back(&item);
        for (auto& member : v->members) pending.push_back(&member.second);
    }
}

// Sorts the members of every object by the bytes of their keys, so that objects with the same
// content in another order compare equal and are written alike. Array order and number literals
// stay as they are.
void make_canonical(Value& value) {
    // Has to come first: std::sort does not keep equal keys in order, so after sorting nobody
    // could tell which repeat was the last.
    keep_last_of_repeats(value);
    std::vector<Value*> pending{&value};
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        std::sort(v->members.begin(), v->members.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (Value& item : v->items) pending.push_back(&item);
        for (auto& member : v->members) pending.push_back(&member.second);
    }
}

void forget_positions(Value& value) {
    std::vector<Value*> pending{&value};
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        v->end = Position{};
        for (Value& item : v->items) pending.push_back(&item);
        for (auto& member : v->members) pending.push_back(&member.second);
    }
}

// ---- Reading and writing text ------------------------------------------------------------

Result<Value> parse(std::string_view text, Repeats repeats) { return Reader(text, repeats).run(); }

std::string write(const Value& value, KeyOrder order) {
    Writer w;
    w.value(value, order);
    return w.take();
}

// Appends the text in quotation marks, copying stretches that need no escape in one piece; run
// marks where the pending stretch starts. UTF-8 bytes go through as they are and are not
// validated.
void write_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, k - run);
        run = k + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

// Runs before every key and value and decides on the comma. m_first has one flag per open
// container, true until its first entry. A value that follows a key takes none, as the key has
// already placed it.
void Writer::separate() {
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back()) m_text += ',';
        m_first.back() = false;
    }
}

Writer& Writer::begin_object() {
    separate();
    // Called before the new flag is pushed, because the comma belongs to the surrounding
    // container.
    m_text += '{';
    m_first.push_back(true);
    return *this;
}

Writer& Writer::end_object() {
    m_text += '}';
    // Needs a matching begin_object. The surrounding container's flag was cleared when this object
    // began, so its next entry gets a comma.
    m_first.pop_back();
    return *this;
}

Writer& Writer::begin_array() {
    separate();
    m_text += '[';
    m_first.push_back(true);
    return *this;
}

Writer& Writer::end_array() {
    m_text += ']';
    m_first.pop_back();
    return *this;
}

Writer& Writer::key(std::string_view name) {
    separate();
    write_string(m_text, name);
    m_text += ':';
    // Exactly one value must follow; its call to separate uses up this flag.
    m_after_key = true;
    return *this;
}

Writer& Writer::string(std::string_view text) {
    separate();
    write_string(m_text, text);
    return *this;
}

Writer& Writer::number(std::int64_t n) {
    separate();
    m_text += std::to_string(n);
    return *this;
}

Writer& Writer::number(std::uint64_t n) {
    separate();
    m_text += std::to_string(n);
    return *this;
}

Writer& Writer::number_double(double n) {
    separate();
    append_double(m_text, n);
    return *this;
}

Writer& Writer::boolean(bool b) {
    separate();
    m_text += b ? "true" : "false";
    return *this;
}

Writer& Writer::null() {
    separate();
    m_text += "null";
    return *this;
}

// The text goes in unchecked and must be one complete JSON value, or the whole output stops being
// valid JSON.
Writer& Writer::raw(std::string_view json_text) {
    separate();
    m_text += json_text;
    return *this;
}

// Writes a tree of any depth with a stack of its own. It goes through the same begin, key and end
// calls as other users of the writer, so it can also add a tree inside a container that is already
// open.
Writer& Writer::value(const Value& root, KeyOrder order) {
    // One frame per open container; `order` lists the members to write (sorted, one per key)
    // for objects written in key order.
    struct Frame {
        const Value* value;
        std::vector<std::size_t> order;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto open = [&](const Value& v) {
        if (v.kind == Kind::Array) {
            begin_array();
            stack.push_back({&v, {}, 0});
        } else {
            begin_object();
            Frame frame{&v, {}, 0};
            if (order == KeyOrder::Sorted) {
                auto& o = frame.order;
                o.resize(v.members.size());
                for (std::size_t k = 0; k < o.size(); ++k) o[k] = k;
                // Stable, so that repeated keys stay in member order and the last of each group is
                // the last one given. The loop below depends on that.
                std::stable_sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) {
                    return v.members[a].first < v.members[b].first;
                });
                // Of repeated keys the last one stands.
                std::size_t kept = 0;
                for (std::size_t k = 0; k < o.size(); ++k) {
                    // Skips an entry whose successor has the same key: for members a, b, a the
                    // sorted indexes 0, 2, 1 shrink to 2, 1.
                    if (k + 1 < o.size() && v.members[o[k]].first == v.members[o[k + 1]].first) continue;
                    o[kept++] = o[k];
                }
                o.resize(kept);
            }
            stack.push_back(std::move(frame));
        }
    };
    auto scalar = [&](const Value& v) {
        switch (v.kind) {
        case Kind::Null: null(); break;
        case Kind::Boolean: boolean(v.boolean); break;
        case Kind::String: string(v.text); break;
        case Kind::Number:
            separate();
            // Writes from the stored literal and not through number(), which takes only 64-bit
            // integers. separate has to be called by hand for that reason.
            append_number(m_text, v.text);
            break;
        default: break;
        }
    };
    if (root.kind != Kind::Array && root.kind != Kind::Object) {
        scalar(root);
        return *this;
    }
    open(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Value& v = *top.value;
        const Value* child = nullptr;
        if (v.kind == Kind::Array) {
            if (top.next < v.items.size()) child = &v.items[top.next++];
        } else if (order == KeyOrder::Sorted) {
            if (top.next < top.order.size()) {
                const auto& member = v.members[top.order[top.next++]];
                key(member.first);
                child = &member.second;
            }
        } else if (top.next < v.members.size()) {
            // In declaration order all members are written, repeated keys included.
            const auto& member = v.members[top.next++];
            key(member.first);
            child = &member.second;
        }
        if (!child) {
            if (v.kind == Kind::Array) end_array();
            else end_object();
            stack.pop_back();
            continue;
        }
        // Opening may move the stack's frames, so top must not be used after this line. The tree's
        // own values do not move.
        if (child->kind == Kind::Array || child->kind == Kind::Object) open(*child);
        else scalar(*child);
    }
    return *this;
}

// ---- Reading records ---------------------------------------------------------------------

std::string where(const Value& value) {
    if (value.end.line == 0) return {};
    return position_text(value.end);
}

Error error_at(const Value& value, std::string message) { return fail(std::move(message) + where(value)); }

std::string describe(const Value& value) {
    switch (value.kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return value.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Number: {
        // Integers are shown as written and other numbers as their double, so 1e2 appears as
        // floating point `100.0`.
        if (value.is_integer_literal()) return "integer `" + value.text + "`";
        std::string shown;
        append_double(shown, literal_to_double(value.text));
        return "floating point `" + shown + "`";
    }
    case Kind::String: return "string " + debug_string(value.text);
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    return "value";
}

// For the string "x" where a u32 was wanted, the message reads: invalid type: string "x", expected
// u32, followed by the position if there is one.
Error invalid_type(const Value& value, std::string_view expected) {
    return error_at(value, "invalid type: " + describe(value) + ", expected " + std::string(expected));
}

Error invalid_value(const Value& value, std::string_view expected) {
    return error_at(value, "invalid value: " + describe(value) + ", expected " + std::string(expected));
}

Error invalid_length(const Value& value, std::size_t length, std::string_view expected) {
    return error_at(value, "invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Result<std::int64_t> read_i64(const Value& value) { return read_integer<std::int64_t>(value, "i64"); }
Result<std::uint64_t> read_u64(const Value& value) { return read_integer<std::uint64_t>(value, "u64"); }
Result<std::int32_t> read_i32(const Value& value) { return read_integer<std::int32_t>(value, "i32"); }
Result<std::uint32_t> read_u32(const Value& value) { return read_integer<std::uint32_t>(value, "u32"); }
Result<std::uint16_t> read_u16(const Value& value) { return read_integer<std::uint16_t>(value, "u16"); }
Result<std::uint8_t> read_u8(const Value& value) { return read_integer<std::uint8_t>(value, "u8"); }

// Integer literals are accepted too; those a double cannot hold exactly are rounded.
Result<double> read_f64(const Value& value) {
    if (!value.is_number()) return invalid_type(value, "f64");
    return literal_to_double(value.text);
}

Result<bool> read_bool(const Value& value) {
    if (value.kind != Kind::Boolean) return invalid_type(value, "a boolean");
    return value.boolean;
}

Result<std::string> read_string(const Value& value) {
    if (!value.is_string()) return invalid_type(value, "a string");
    return value.text;
}

// Sorts a record's values into one slot per field of the shape, from an object by name or from an
// array by place. It keeps pointers to the value and the shape, so both must outlive the Fields.
Result<Fields> Fields::read(const Value& value, const RecordShape& shape) {
    Fields fields;
    fields.m_record = &value;
    fields.m_shape = &shape;
    fields.m_values.assign(shape.fields.size(), nullptr);
    auto field_index = [&](std::string_view key) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < shape.fields.size(); ++k)
            if (shape.fields[k] == key) return k;
        return std::nullopt;
    };
    if (value.is_object()) {
        for (const auto& [key, member] : value.members) {
            auto k = field_index(key);
            if (!k) {
                if (shape.unknown == UnknownKeys::Refuse)
                    return error_at(member, "unknown field `" + key + "`, " + quoted_list(shape.fields));
                // An ignored key is skipped before the duplicate test, so it may occur more than
                // once.
                continue;
            }
            // Can only fire when the members still hold repeats; a tree read with LastWins has
            // none left.
            if (fields.m_values[*k]) return error_at(member, "duplicate field `" + key + "`");
            fields.m_values[*k] = &member;
        }
        return fields;
    }
    if (value.is_array()) {
        std::size_t count = shape.fields.size();
        // Only fields at the end may be left out of an array: with 4 fields and an optional tail
        // of 1, 3 items are enough and the fourth slot stays null. The min keeps the unsigned
        // subtraction from wrapping.
        std::size_t least = count - std::min(shape.optional_tail, count);
        std::size_t given = value.items.size();
        if (given < least) {
            return invalid_length(value, given,
                "struct " + std::string(shape.name) + " with " + std::to_string(count) + std::string(expected_elements(count)));
        }
        if (given > count) {
            // A parsed record points at the first surplus item. One without positions has no place
            // to name, so its message gives the length instead.
            if (value.end.line != 0) return error_at(value.items[count], "trailing characters");
            return invalid_length(value, given, "fewer elements in array");
        }
        for (std::size_t k = 0; k < given; ++k) fields.m_values[k] = &value.items[k];
        return fields;
    }
    return invalid_type(value, "struct " + std::string(shape.name));
}

// Null means that the field was left out or that the shape has no such name. A JSON null that was
// given comes back as a value of Kind::Null.
const Value* Fields::get(std::string_view field) const {
    for (std::size_t k = 0; k < m_shape->fields.size(); ++k)
        if (m_shape->fields[k] == field) return m_values[k];
    return nullptr;
}

Result<const Value*> Fields::require(std::string_view field) const {
    const Value* v = get(field);
    // The missing field has no position of its own, so the error carries the end of the record. An
    // explicit null counts as present.
    if (!v) return error_at(*m_record, "missing field `" + std::string(field) + "`");
    return v;
}

}  // namespace eluvora::json
