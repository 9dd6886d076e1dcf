// The strict JSON reader: one pass over the text with an explicit stack (never recursing past
// 127 levels), numbers kept as their literal text, and errors that name the line and column
// (positions count bytes, 1-based, and name the last byte read when the fault was found).
#include "support/json.hpp"

#include "support/json_internal.hpp"
#include "support/unicode.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace eluvora::json {

namespace {

using detail::is_digit;
using detail::position_text;

constexpr std::size_t max_depth = 127;

class Reader {
public:
    Reader(std::string_view text, Repeats repeats) : m_s(text), m_repeats(repeats) {}

    Result<Value> run();

private:
    struct Frame {
        Value value;
        std::string key;  // objects: the key of the member being read
        std::unordered_map<std::string, std::size_t> index;  // LastWins on large objects
    };

    bool at_end() const { return m_i >= m_s.size(); }
    void skip_white_space() {
        while (m_i < m_s.size()) {
            char c = m_s[m_i];
            if (c == '\n') {
                ++m_i;
                ++m_line;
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
        std::size_t at = std::min(m_i + 1, m_s.size());
        return {m_line, static_cast<std::uint32_t>(at - m_line_start)};
    }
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
            char32_t scalar;
            const std::size_t length = unicode::decode_utf8(m_s, m_i, scalar);
            if (length == 0) {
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
            if (code >= 0xDC00 && code <= 0xDFFF) return error_here("lone trailing surrogate in hex escape");
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (m_i + 2 > m_s.size() || m_s[m_i] != '\\' || m_s[m_i + 1] != 'u') {
                    return error_here("lone leading surrogate in hex escape");
                }
                m_i += 2;
                auto second = hex4();
                if (!second) return error_here(at_end() ? "EOF while parsing a string" : "invalid escape");
                if (*second < 0xDC00 || *second > 0xDFFF) return error_here("lone leading surrogate in hex escape");
                code = 0x10000 + ((code - 0xD800) << 10) + (*second - 0xDC00);
            }
            unicode::append_utf8(out, code);
            break;
        }
        default:
            return error_here("invalid escape");
        }
    }
}

Result<Value> Reader::read_number() {
    std::size_t start = m_i;
    if (m_s[m_i] == '-') ++m_i;
    if (at_end()) return error_here("EOF while parsing a value");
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
    if (!detail::integer_value(literal) && std::isinf(detail::literal_to_double(literal))) return error_here("number out of range");
    return Value::number_literal(std::string(literal));
}

Result<Value> Reader::read_word(std::string_view word, Value v) {
    for (char c : word) {
        if (at_end()) return error_here("EOF while parsing a value");
        if (m_s[m_i] != c) {
            ++m_i;
            return error_here("expected ident");
        }
        ++m_i;
    }
    return v;
}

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

void Reader::attach(Frame& frame, Value v) {
    Value& parent = frame.value;
    if (parent.kind == Kind::Array) {
        parent.items.push_back(std::move(v));
        return;
    }
    if (m_repeats == Repeats::LastWins) {
        auto& members = parent.members;
        constexpr std::size_t indexed_from = 16;
        if (members.size() < indexed_from) {
            for (auto& member : members) {
                if (member.first == frame.key) {
                    member.second = std::move(v);
                    return;
                }
            }
        } else {
            if (frame.index.empty()) {
                for (std::size_t k = 0; k < members.size(); ++k) frame.index.emplace(members[k].first, k);
            }
            auto [it, inserted] = frame.index.emplace(frame.key, members.size());
            if (!inserted) {
                members[it->second].second = std::move(v);
                return;
            }
        }
    }
    parent.members.emplace_back(std::move(frame.key), std::move(v));
}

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
            if (stack.size() >= max_depth) return error_next("recursion limit exceeded");
            ++m_i;
            Frame frame;
            frame.value.kind = c == '[' ? Kind::Array : Kind::Object;
            skip_white_space();
            char close = c == '[' ? ']' : '}';
            if (!at_end() && m_s[m_i] == close) {
                ++m_i;
                v = std::move(frame.value);
                break;
            }
            if (c == '{') {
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
            v.end = here();
            if (stack.empty()) {
                skip_white_space();
                if (!at_end()) return error_next("trailing characters");
                return v;
            }
            Frame& top = stack.back();
            attach(top, std::move(v));
            bool is_array = top.value.kind == Kind::Array;
            skip_white_space();
            if (at_end()) return error_here(is_array ? "EOF while parsing a list" : "EOF while parsing an object");
            char d = m_s[m_i];
            if (d == ',') {
                ++m_i;
                skip_white_space();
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
                continue;
            }
            return error_next(is_array ? "expected `,` or `]`" : "expected `,` or `}`");
        }
    }
}

}  // namespace

Result<Value> parse(std::string_view text, Repeats repeats) { return Reader(text, repeats).run(); }

}  // namespace eluvora::json
