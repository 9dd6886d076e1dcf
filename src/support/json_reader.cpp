// The strict JSON reader: one pass over the text with an explicit stack (never recursing past
// 127 levels), numbers kept as their literal text, and errors that name the line and column
// (positions count bytes, 1-based, and name the last byte read when the fault was found).
#include "support/json.hpp"

#include "support/json_internal.hpp"
#include "support/unicode.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace eluvora::json {

namespace {

using detail::integer_value;
using detail::is_digit;
using detail::literal_to_double;
using detail::position_text;

constexpr std::size_t max_depth = 127;

// Whether any of the 8 bytes in w needs a look in a string: `"`, `\`, a control character or
// a byte of a UTF-8 sequence. Exact for the word as a whole, whatever the byte order.
bool has_string_special(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t high = 0x8080808080808080u;
    std::uint64_t quote = w ^ (ones * '"');
    std::uint64_t backslash = w ^ (ones * '\\');
    std::uint64_t zero_byte = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash);
    std::uint64_t below_space = (w - ones * 0x20) & ~w;
    return ((zero_byte | below_space) & high) != 0 || (w & high) != 0;
}

// Appends a run of string text. Fresh memory for a very long run (a file sent as one Base64
// argument) is asked for in huge pages where the system offers them: faulting it in 4 KiB at
// a time costs far more than the copy.
void append_run(std::string& out, const char* run, std::size_t length) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t large = std::size_t{32} << 20;
    if (length >= large && out.capacity() - out.size() < length) {
        out.reserve(out.size() + length);
        // Only whole pages inside the string's own buffer are advised; the advice is a hint
        // and its failure changes nothing.
        static const long page_size = sysconf(_SC_PAGESIZE);
        if (page_size > 0) {
            const auto page = static_cast<std::uintptr_t>(page_size);
            auto begin = (reinterpret_cast<std::uintptr_t>(out.data() + out.size()) + page - 1) & ~(page - 1);
            auto end = reinterpret_cast<std::uintptr_t>(out.data() + out.size() + length) & ~(page - 1);
            if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        }
    }
#endif
    out.append(run, length);
}

// The reader builds each value where it will stay until its container closes: scalars are
// read straight into their slot, and the children of every open container wait on one shared
// stack (one for array items, one for object members) until the container closes, when they
// move once into a vector of exactly their count.
class Reader {
public:
    Reader(std::string_view text, Repeats repeats) : m_s(text), m_repeats(repeats) {}

    Result<Value> run();

protected:
    struct Frame {
        Kind kind = Kind::Array;
        std::size_t start = 0;  // where this container's children begin on their stack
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

    Status read_string(std::string& out);  // m_i at the opening quotation mark
    Status read_number(Value& v);
    Status read_word(std::string_view word);
    Status read_key();  // m_i at the key's first byte after white space; the member goes on its stack
    void open_frame(Kind kind);
    Frame& top() { return m_frames[m_depth - 1]; }
    // Where the next value goes: the root, a new item of the open array, or the value of the
    // open object's member whose key was just read.
    Value& next_slot();
    // The value completed last at this depth: the root, the open array's last item or the
    // open object's last member value.
    Value& last_slot();
    // Moves the open container's children into it; gives the container's value.
    Value& close_container();
    void keep_last(Frame& frame);

    std::string_view m_s;
    Repeats m_repeats;
    std::size_t m_i = 0;
    std::uint32_t m_line = 1;
    std::size_t m_line_start = 0;

    Value m_root;
    std::vector<Value> m_items;                              // items of the open arrays
    std::vector<std::pair<std::string, Value>> m_members;    // members of the open objects
    std::vector<Frame> m_frames;                             // kept for reuse: [0, m_depth) are open
    std::size_t m_depth = 0;
    // Set by the cursor, which reads one value at a time inside containers it walks itself:
    // how many of them are open around the value, and that text may follow it.
    std::size_t m_outer_depth = 0;
    bool m_one_of_many = false;
};

Status Reader::read_string(std::string& out) {
    ++m_i;  // opening quotation mark
    const char* s = m_s.data();
    const std::size_t size = m_s.size();
    std::size_t span = m_i;  // first byte not yet copied to out: unescaped text is copied in runs
    for (;;) {
        // Skip plain ASCII and whole UTF-8 sequences; stop at a quotation mark, an escape or a fault.
        for (;;) {
            while (m_i + 8 <= size) {
                std::uint64_t w;
                std::memcpy(&w, s + m_i, 8);
                if (has_string_special(w)) break;
                m_i += 8;
            }
            while (m_i < size) {
                unsigned char c = static_cast<unsigned char>(s[m_i]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++m_i;
            }
            if (m_i >= size) break;
            unsigned char c = static_cast<unsigned char>(s[m_i]);
            if (c < 0x80) break;
            // One UTF-8 sequence: no overlong forms, no surrogates, nothing above U+10FFFF.
            char32_t scalar;
            const std::size_t length = unicode::decode_utf8(m_s, m_i, scalar);
            if (length == 0) {
                ++m_i;
                return error_here("invalid UTF-8 in string");
            }
            m_i += length;
        }
        if (at_end()) return error_here("EOF while parsing a string");
        unsigned char c = static_cast<unsigned char>(s[m_i]);
        if (c == '"') {
            append_run(out, s + span, m_i - span);
            ++m_i;
            return ok();
        }
        if (c < 0x20) {
            ++m_i;
            return error_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        // An escape.
        append_run(out, s + span, m_i - span);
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
            char utf8[4];
            std::size_t length;
            if (code < 0x80) {
                utf8[0] = static_cast<char>(code);
                length = 1;
            } else if (code < 0x800) {
                utf8[0] = static_cast<char>(0xC0 | (code >> 6));
                utf8[1] = static_cast<char>(0x80 | (code & 0x3F));
                length = 2;
            } else if (code < 0x10000) {
                utf8[0] = static_cast<char>(0xE0 | (code >> 12));
                utf8[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                utf8[2] = static_cast<char>(0x80 | (code & 0x3F));
                length = 3;
            } else {
                utf8[0] = static_cast<char>(0xF0 | (code >> 18));
                utf8[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                utf8[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                utf8[3] = static_cast<char>(0x80 | (code & 0x3F));
                length = 4;
            }
            out.append(utf8, length);
            break;
        }
        default:
            return error_here("invalid escape");
        }
        span = m_i;
    }
}

Status Reader::read_number(Value& v) {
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
    bool integer = true;
    if (!at_end() && m_s[m_i] == '.') {
        integer = false;
        ++m_i;
        if (at_end()) return error_here("EOF while parsing a value");
        if (!is_digit(m_s[m_i])) return error_next("invalid number");
        while (!at_end() && is_digit(m_s[m_i])) ++m_i;
    }
    if (!at_end() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
        integer = false;
        ++m_i;
        if (!at_end() && (m_s[m_i] == '+' || m_s[m_i] == '-')) ++m_i;
        if (at_end()) return error_here("EOF while parsing a value");
        if (!is_digit(m_s[m_i])) return error_next("invalid number");
        while (!at_end() && is_digit(m_s[m_i])) ++m_i;
    }
    std::string_view literal = m_s.substr(start, m_i - start);
    // An integer literal of up to 18 digits is within the 64-bit range and always finite.
    bool short_integer = integer && literal.size() - (literal[0] == '-' ? 1 : 0) <= 18;
    if (!short_integer && !integer_value(literal) && std::isinf(literal_to_double(literal)))
        return error_here("number out of range");
    v.kind = Kind::Number;
    v.text.assign(literal.data(), literal.size());
    return ok();
}

Status Reader::read_word(std::string_view word) {
    for (char c : word) {
        if (at_end()) return error_here("EOF while parsing a value");
        if (m_s[m_i] != c) {
            ++m_i;
            return error_here("expected ident");
        }
        ++m_i;
    }
    return ok();
}

Status Reader::read_key() {
    if (at_end()) return error_here("EOF while parsing an object");
    if (m_s[m_i] != '"') return error_next("key must be a string");
    m_members.emplace_back(std::string(), Value());
    if (auto s = read_string(m_members.back().first); !s.ok()) return s;
    skip_white_space();
    if (at_end()) return error_here("EOF while parsing an object");
    if (m_s[m_i] != ':') return error_next("expected `:`");
    ++m_i;
    return ok();
}

void Reader::open_frame(Kind kind) {
    if (m_depth == m_frames.size()) m_frames.emplace_back();
    Frame& frame = m_frames[m_depth++];
    frame.kind = kind;
    frame.start = kind == Kind::Array ? m_items.size() : m_members.size();
    if (!frame.index.empty()) frame.index.clear();
}

Value& Reader::next_slot() {
    if (m_depth == 0) return m_root;
    if (top().kind == Kind::Array) return m_items.emplace_back();
    return m_members.back().second;
}

Value& Reader::last_slot() {
    if (m_depth == 0) return m_root;
    if (top().kind == Kind::Array) return m_items.back();
    return m_members.back().second;
}

Value& Reader::close_container() {
    Frame& frame = top();
    --m_depth;
    if (frame.kind == Kind::Array) {
        auto first = m_items.begin() + static_cast<std::ptrdiff_t>(frame.start);
        std::vector<Value> items(std::make_move_iterator(first), std::make_move_iterator(m_items.end()));
        m_items.erase(first, m_items.end());
        Value& slot = last_slot();
        slot.items = std::move(items);
        return slot;
    }
    auto first = m_members.begin() + static_cast<std::ptrdiff_t>(frame.start);
    std::vector<std::pair<std::string, Value>> members(std::make_move_iterator(first),
                                                       std::make_move_iterator(m_members.end()));
    m_members.erase(first, m_members.end());
    Value& slot = last_slot();
    slot.members = std::move(members);
    return slot;
}

// The member just read repeats an earlier key: its value takes the first one's place.
void Reader::keep_last(Frame& frame) {
    std::size_t earlier = m_members.size() - 1 - frame.start;  // members before the one just read
    const std::string& key = m_members.back().first;
    auto replace = [&](std::size_t at) {
        m_members[at].second = std::move(m_members.back().second);
        m_members.pop_back();
    };
    constexpr std::size_t indexed_from = 16;
    if (earlier < indexed_from) {
        for (std::size_t k = frame.start; k + 1 < m_members.size(); ++k) {
            if (m_members[k].first == key) return replace(k);
        }
        return;
    }
    if (frame.index.empty()) {
        for (std::size_t k = 0; k < earlier; ++k) frame.index.emplace(m_members[frame.start + k].first, k);
    }
    auto [it, inserted] = frame.index.emplace(key, earlier);
    if (!inserted) replace(frame.start + it->second);
}

Result<Value> Reader::run() {
    m_frames.reserve(16);
    for (;;) {
        // A value is expected here.
        skip_white_space();
        if (at_end()) return error_here("EOF while parsing a value");
        char c = m_s[m_i];
        Value* done = nullptr;  // the value completed here, if any
        switch (c) {
        case '[':
        case '{': {
            if (m_outer_depth + m_depth >= max_depth) return error_next("recursion limit exceeded");
            ++m_i;
            Value& slot = next_slot();
            slot.kind = c == '[' ? Kind::Array : Kind::Object;
            skip_white_space();
            char close = c == '[' ? ']' : '}';
            if (!at_end() && m_s[m_i] == close) {
                ++m_i;
                done = &slot;
                break;
            }
            open_frame(slot.kind);
            if (c == '{') {
                if (auto s = read_key(); !s.ok()) return std::move(s).take_error();
            }
            break;
        }
        case '"': {
            Value& slot = next_slot();
            slot.kind = Kind::String;
            if (auto s = read_string(slot.text); !s.ok()) return std::move(s).take_error();
            done = &slot;
            break;
        }
        case 't':
        case 'f':
        case 'n': {
            auto s = read_word(c == 't' ? "true" : c == 'f' ? "false" : "null");
            if (!s.ok()) return std::move(s).take_error();
            Value& slot = next_slot();
            if (c != 'n') {
                slot.kind = Kind::Boolean;
                slot.boolean = c == 't';
            }
            done = &slot;
            break;
        }
        default:
            if (c == '-' || is_digit(c)) {
                Value& slot = next_slot();
                if (auto s = read_number(slot); !s.ok()) return std::move(s).take_error();
                done = &slot;
                break;
            }
            return error_next("expected value");
        }
        if (!done) continue;

        // A value is complete: close every container that ends with it.
        for (;;) {
            done->end = here();
            if (m_depth == 0) {
                if (m_one_of_many) return std::exchange(m_root, Value());
                skip_white_space();
                if (!at_end()) return error_next("trailing characters");
                return std::move(m_root);
            }
            Frame& frame = top();
            bool is_array = frame.kind == Kind::Array;
            if (!is_array && m_repeats == Repeats::LastWins) keep_last(frame);
            skip_white_space();
            if (at_end()) return error_here(is_array ? "EOF while parsing a list" : "EOF while parsing an object");
            char d = m_s[m_i];
            if (d == ',') {
                ++m_i;
                skip_white_space();
                if (!at_end() && m_s[m_i] == (is_array ? ']' : '}')) return error_next("trailing comma");
                if (!is_array) {
                    if (auto s = read_key(); !s.ok()) return std::move(s).take_error();
                }
                break;  // the next value of this container
            }
            if (d == (is_array ? ']' : '}')) {
                ++m_i;
                done = &close_container();
                continue;
            }
            return error_next(is_array ? "expected `,` or `]`" : "expected `,` or `}`");
        }
    }
}

}  // namespace

Result<Value> parse(std::string_view text, Repeats repeats) { return Reader(text, repeats).run(); }

// The cursor is the reader itself, walking the outer containers by hand and reading each
// inner value with the reader's own loop from where it stands.
class Cursor::Impl : public Reader {
public:
    explicit Impl(std::string_view text) : Reader(text, Repeats::Keep) { m_one_of_many = true; }

    using Reader::at_end;
    using Reader::error_here;
    using Reader::error_next;
    using Reader::m_i;
    using Reader::m_s;
    using Reader::read_string;
    using Reader::skip_white_space;

    struct Open {
        Kind kind;
        bool first;
    };
    std::vector<Open> open;
    bool started = false;

    Status enter(char opening, Kind kind) {
        skip_white_space();
        if (at_end()) return error_here("EOF while parsing a value");
        if (m_s[m_i] != opening) return error_next(kind == Kind::Array ? "expected `[`" : "expected `{`");
        if (open.size() >= max_depth) return error_next("recursion limit exceeded");
        ++m_i;
        open.push_back({kind, true});
        started = true;
        return ok();
    }

    // Past the separator before the next element of the innermost container: true when there
    // is one, false (the container closed) when not.
    Result<bool> advance() {
        Open& here_open = open.back();
        const bool is_array = here_open.kind == Kind::Array;
        const char close = is_array ? ']' : '}';
        skip_white_space();
        if (at_end()) return error_here(is_array ? "EOF while parsing a list" : "EOF while parsing an object");
        if (m_s[m_i] == close) {
            ++m_i;
            open.pop_back();
            return false;
        }
        if (!here_open.first) {
            if (m_s[m_i] != ',') return error_next(is_array ? "expected `,` or `]`" : "expected `,` or `}`");
            ++m_i;
            skip_white_space();
            if (!at_end() && m_s[m_i] == close) return error_next("trailing comma");
        }
        here_open.first = false;
        return true;
    }

    Result<Value> value() {
        started = true;
        m_outer_depth = open.size();
        return run();
    }
};

Cursor::Cursor(std::string_view text) : m_impl(std::make_unique<Impl>(text)) {}
Cursor::~Cursor() = default;

Result<Kind> Cursor::peek() {
    Impl& r = *m_impl;
    r.skip_white_space();
    if (r.at_end()) return r.error_here("EOF while parsing a value");
    switch (r.m_s[r.m_i]) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Boolean;
    case 'n': return Kind::Null;
    default: return Kind::Number;  // or a fault, which reading the value reports
    }
}

Status Cursor::begin_object() { return m_impl->enter('{', Kind::Object); }
Status Cursor::begin_array() { return m_impl->enter('[', Kind::Array); }

Result<bool> Cursor::next_member(std::string& key) {
    Impl& r = *m_impl;
    if (r.open.empty() || r.open.back().kind != Kind::Object) return r.error_here("not inside an object");
    if (!TRY(r.advance())) return false;
    key.clear();
    if (r.m_s[r.m_i] != '"') return r.error_next("key must be a string");
    TRY(r.read_string(key));
    r.skip_white_space();
    if (r.at_end()) return r.error_here("EOF while parsing an object");
    if (r.m_s[r.m_i] != ':') return r.error_next("expected `:`");
    ++r.m_i;
    return true;
}

Result<bool> Cursor::next_item() {
    Impl& r = *m_impl;
    if (r.open.empty() || r.open.back().kind != Kind::Array) return r.error_here("not inside an array");
    return r.advance();
}

Result<Value> Cursor::value() { return m_impl->value(); }

Status Cursor::skip() {
    TRY(m_impl->value());
    return ok();
}

std::size_t Cursor::offset() {
    m_impl->skip_white_space();
    return m_impl->m_i;
}

std::string_view Cursor::text() const { return m_impl->m_s; }

Status Cursor::finish() {
    Impl& r = *m_impl;
    if (!r.open.empty()) return r.error_here("EOF while parsing a value");
    r.skip_white_space();
    if (!r.at_end()) return r.error_next("trailing characters");
    return ok();
}

}  // namespace eluvora::json
