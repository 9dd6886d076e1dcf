// The compact JSON writer: the program's escapes, no white space, members in stored or key
// order, and numbers in their plain form.
#include "support/json.hpp"

#include "support/json_internal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace eluvora::json {

namespace detail {

// Shortest text that reads back to d: integral values below 1e16 as "123.0", small ones as
// "0.00123", others with an exponent ("1e300", "1.5e-7").
void append_double(std::string& out, double d) {
    // JSON has no spelling for NaN or the infinities, so they are written as null.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // The shortest scientific form of a double takes at most 24 characters, such as
    // -1.7976931348623157e+308, so the conversion cannot run out of room.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    bool negative = !sci.empty() && sci[0] == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t e_at = sci.find('e');
    // Splits the number into bare digits and a decimal exponent: 0.00123 arrives as "1.23e-03" and
    // gives "123" and -3.
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over; a minus is left for
    // it to read.
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    int length = static_cast<int>(digits.size());
    int point = exponent + 1;  // digits before the decimal point
    if (negative) out += '-';
    // All digits lie before the point, and zeros fill the gap: 1200 has digits "12" and point 4,
    // giving "1200.0". The ".0" marks the number as a double; 1e16 has point 17 and takes the
    // exponent form.
    if (point >= length && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        // The point falls inside the digits: "125" with point 2 gives "12.5".
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // For 0.00123 the point is -2, so two zeros come before "123". The smallest power of ten
        // written this way is 0.00001; 1e-6 has point -5 and goes to the exponent form.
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

}  // namespace detail

void append_ecmascript_number(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (d == 0) {  // both zeros
        out += '0';
        return;
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = sci[0] == '-';
    if (negative) sci.remove_prefix(1);
    const std::size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // digits before the decimal point
    if (negative) out += '-';
    // Integral values of up to 21 digits are written out in full: 1e20 has n = 21 and becomes a 1
    // with twenty zeros, while 1e21 has n = 22 and becomes "1e+21".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 1e-6 has n = -5 and gives "0.000001"; 1e-7 has n = -6 and falls through to "1e-7".
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        // Unlike append_double, this form has an explicit plus sign, so the sign and the magnitude
        // of n - 1 are written separately.
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(n - 1 >= 0 ? n - 1 : 1 - n);
    }
}

namespace {

// An integer beyond 2^53 is no longer exact in a double.
constexpr std::uint64_t EXACT_IN_DOUBLE = std::uint64_t{1} << 53;

// A member name that an ECMAScript object keeps among its array indexes: "0", or digits
// without a leading zero up to 4294967294.
std::optional<std::uint32_t> array_index(std::string_view name) {
    // Ten digits are enough for the largest index and keep the sum below far from overflowing. "0"
    // passes, "01" does not.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // 4294967295 is an ordinary name in ECMAScript, since an array's length must itself fit in 32
    // bits.
    if (n > 4294967294u) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// The members an ECMAScript engine keeps of `picked` (indexes into the object's members, in
// the order they would be written): one per key, the last value at the first key's place, then
// the array indexes moved ahead in numeric order.
void ecmascript_order(const Value& object, std::vector<std::size_t>& picked) {
    std::vector<std::size_t> kept;
    kept.reserve(picked.size());
    std::unordered_map<std::string_view, std::size_t> place;  // only for large objects
    // Up to 32 members a scan of kept does the job without building a hash table; beyond that the
    // table avoids quadratic time.
    const bool large = picked.size() > 32;
    for (std::size_t index : picked) {
        const std::string& name = object.members[index].first;
        bool repeated = false;
        if (large) {
            auto [at, fresh] = place.try_emplace(name, kept.size());
            // Overwriting the entry in place gives the last value at the first key's position: for
            // the names b, a, b the indexes 0, 1, 2 become 2, 1.
            if (!fresh) kept[at->second] = index;
            repeated = !fresh;
        } else {
            for (std::size_t& earlier : kept)
                if (object.members[earlier].first == name) {
                    earlier = index;
                    repeated = true;
                    break;
                }
        }
        if (!repeated) kept.push_back(index);
    }
    // Two ordinary names compare as equivalent, so the stable sort leaves them in their order: b,
    // 10, a, 2 becomes 2, 10, b, a. After key sorting, where "10" precedes "2", this still puts 2
    // first.
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        auto ia = array_index(object.members[a].first);
        auto ib = array_index(object.members[b].first);
        if (ia && ib) return *ia < *ib;
        return ia.has_value() && !ib.has_value();
    });
    picked = std::move(kept);
}

using detail::append_double;
using detail::literal_to_double;

// A number value in plain form: an integer literal in decimal, digit for digit whatever its
// size (a document's identifiers and counts beyond 64 bits must not come back rounded to a
// double), any other number as the shortest text of its double.
void append_number(std::string& out, const std::string& literal) {
    if (!detail::integer_literal(literal)) {
        append_double(out, literal_to_double(literal));
        return;
    }
    const bool negative = literal[0] == '-';
    // Leading zeros are dropped but one digit is kept, so "007" becomes "7" and "000" becomes "0".
    std::string_view digits = std::string_view(literal).substr(negative ? 1 : 0);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (negative && digits == "0") {
        out += "-0.0";  // negative zero is no integer: it keeps its sign as a double
        return;
    }
    if (negative) out += '-';
    out += digits;
}

}  // namespace

std::string write(const Value& value, KeyOrder order) {
    Writer w;
    w.value(value, order);
    return w.take();
}

void write_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Start of the bytes not yet copied. Plain stretches are appended in one piece when an escape
    // or the end is reached: for a"b, "a" goes out at the quote and "b" after the loop.
    std::size_t run = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        // The unsigned byte matters: as a signed char, UTF-8 bytes from 0x80 up would be negative
        // and look like control characters. They are copied unchanged.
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

// Runs before every key and value to place commas. A value right after its key needs none.
// Otherwise the innermost container's flag says whether this is its first entry; at top level
// nothing is written.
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
    // Must come before the push, so that the comma is decided by the parent's flag and not by the
    // new container's.
    separate();
    m_text += '{';
    m_first.push_back(true);
    return *this;
}

Writer& Writer::end_object() {
    m_text += '}';
    // Each end call must match an open begin call, since popping an empty vector is undefined. The
    // parent's flag was cleared when this container began, so its next entry gets a comma.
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
    // Tells separate to omit the comma before the value, which must be the next thing written.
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
    // Negating in unsigned arithmetic also works for the smallest i64, where -n would overflow.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // An ECMAScript reader would hold the integer as a double, so it is written already rounded:
    // 9007199254740993 becomes 9007199254740992. Up to 2^53 the decimal digits are exact.
    if (m_form == Form::ECMAScript && magnitude > EXACT_IN_DOUBLE) append_ecmascript_number(m_text, static_cast<double>(n));
    else m_text += std::to_string(n);
    return *this;
}

Writer& Writer::number(std::uint64_t n) {
    separate();
    if (m_form == Form::ECMAScript && n > EXACT_IN_DOUBLE) append_ecmascript_number(m_text, static_cast<double>(n));
    else m_text += std::to_string(n);
    return *this;
}

Writer& Writer::number_double(double n) {
    // The two forms differ for integral values: 3 is written "3" in the ECMAScript form and "3.0"
    // otherwise.
    separate();
    if (m_form == Form::ECMAScript) append_ecmascript_number(m_text, n);
    else append_double(m_text, n);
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

// The text is inserted unchecked; it must be exactly one complete JSON value, because separate
// counts it as one entry.
Writer& Writer::raw(std::string_view json_text) {
    separate();
    m_text += json_text;
    return *this;
}

// Walks the tree with an explicit stack, so nesting depth costs heap and not call stack. Frames
// point into root, which must not change meanwhile.
Writer& Writer::value(const Value& root, KeyOrder order) {
    // One frame per open container; `order` lists the members to write (sorted, one per key)
    // for objects written in key order.
    struct Frame {
        const Value* value;
        std::vector<std::size_t> order;
        std::size_t next = 0;
        bool ordered = false;  // `order` lists the members to write
    };
    std::vector<Frame> stack;
    auto open = [&](const Value& v) {
        if (v.kind == Kind::Array) {
            begin_array();
            stack.push_back({&v, {}, 0});
        } else {
            begin_object();
            Frame frame{&v, {}, 0, order == KeyOrder::Sorted || m_form == Form::ECMAScript};
            // The ECMAScript form drops repeats even in stored order, so it starts from the list
            // of all member indexes and lets ecmascript_order reduce it.
            if (order != KeyOrder::Sorted && frame.ordered) {
                frame.order.resize(v.members.size());
                for (std::size_t k = 0; k < frame.order.size(); ++k) frame.order[k] = k;
            }
            if (order == KeyOrder::Sorted) {
                auto& o = frame.order;
                o.resize(v.members.size());
                for (std::size_t k = 0; k < o.size(); ++k) o[k] = k;
                // Stability keeps repeated keys in stored order, so the last of each run is the
                // latest one.
                std::stable_sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) {
                    return v.members[a].first < v.members[b].first;
                });
                // Of repeated keys the last one stands.
                std::size_t kept = 0;
                for (std::size_t k = 0; k < o.size(); ++k) {
                    // An index is skipped while the next has the same name: keys a, b, a sort to
                    // 0, 2, 1 and shrink to 2, 1.
                    if (k + 1 < o.size() && v.members[o[k]].first == v.members[o[k + 1]].first) continue;
                    o[kept++] = o[k];
                }
                o.resize(kept);
            }
            if (m_form == Form::ECMAScript) ecmascript_order(v, frame.order);
            stack.push_back(std::move(frame));
        }
    };
    auto scalar = [&](const Value& v) {
        switch (v.kind) {
        case Kind::Null: null(); break;
        case Kind::Boolean: boolean(v.boolean); break;
        case Kind::String: string(v.text); break;
        case Kind::Number:
            // Numbers are held as text and appended directly, bypassing number(), so the comma has
            // to be handled here.
            separate();
            if (m_form == Form::ECMAScript) append_ecmascript_number(m_text, literal_to_double(v.text));
            else append_number(m_text, v.text);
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
        // This reference dies when open pushes a frame, so next is advanced before the child is
        // opened. v and child refer to the tree and stay valid.
        Frame& top = stack.back();
        const Value& v = *top.value;
        const Value* child = nullptr;
        if (v.kind == Kind::Array) {
            if (top.next < v.items.size()) child = &v.items[top.next++];
        } else if (top.ordered) {
            if (top.next < top.order.size()) {
                const auto& member = v.members[top.order[top.next++]];
                key(member.first);
                child = &member.second;
            }
        } else if (top.next < v.members.size()) {
            const auto& member = v.members[top.next++];
            key(member.first);
            child = &member.second;
        }
        // No child left means the container is complete; the loop then resumes its parent at the
        // entry after it.
        if (!child) {
            if (v.kind == Kind::Array) end_array();
            else end_object();
            stack.pop_back();
            continue;
        }
        if (child->kind == Kind::Array || child->kind == Kind::Object) open(*child);
        else scalar(*child);
    }
    return *this;
}

}  // namespace eluvora::json
