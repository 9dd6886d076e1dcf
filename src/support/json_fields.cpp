// Reading records from JSON values: the error texts of the header's table, scalar readers
// with their bounds, and a record's fields from its object or array form.
#include "support/json.hpp"

#include "support/json_internal.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace eluvora::json {

namespace {

using detail::append_double;
using detail::integer_value;
using detail::literal_to_double;
using detail::position_text;

// The leading space lets the text follow the count directly, as in "with 2 elements"; both
// literals are static, so the returned view stays valid.
std::string_view expected_elements(std::size_t count) { return count == 1 ? " element" : " elements"; }

// Ends the unknown-field error. One name gives "expected `a`", two give "expected one of `a`,
// `b`", and a shape without fields gets a sentence of its own.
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
    // Reading bytes as unsigned matters: with a signed char, UTF-8 bytes from 0x80 up would be
    // negative and fall under the c < 0x20 test.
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

// Shared by all the integer readers. A value of another kind, or a number with a fraction or
// exponent such as 2.0, is an invalid type; an integer literal that does not fit T is an invalid
// value.
template <typename T>
Result<T> read_integer(const Value& value, std::string_view expected) {
    if (!value.is_number() || !value.is_integer_literal()) return invalid_type(value, expected);
    // Empty when the literal lies outside both 64-bit ranges, for example 99999999999999999999.
    // `fits` then stays false and the error is still about the value, not its type.
    auto n = integer_value(value.text);
    bool fits = false;
    T out{};
    if (n) {
        if (n->negative) {
            if constexpr (std::is_signed_v<T>) {
                // magnitude <= 2^63 here; compare against the type's most negative value.
                std::uint64_t limit = static_cast<std::uint64_t>(-(static_cast<std::int64_t>(std::numeric_limits<T>::min()) + 1)) + 1;
                // `limit` is the magnitude of T's minimum. For i32 it is -(-2147483648 + 1) + 1 =
                // 2147483648; adding 1 before negating keeps the i64 minimum from overflowing.
                if (n->magnitude <= limit) {
                    fits = true;
                    // Negates without ever forming +2^63, which i64 cannot hold: magnitude 2^63
                    // becomes 2^63 - 1, then -(2^63 - 1), then -2^63. Zero is taken apart so that
                    // magnitude - 1 does not wrap.
                    out = n->magnitude == 0 ? T{0} : static_cast<T>(-static_cast<std::int64_t>(n->magnitude - 1) - 1);
                }
            } else if (n->magnitude == 0) {
                // Negative zero is the only negative an unsigned type accepts; `out` already holds
                // 0.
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

std::string where(const Value& value) {
    if (value.end.line == 0) return {};
    return position_text(value.end);
}

Error error_at(const Value& value, std::string message) { return fail(std::move(message) + where(value)); }

std::string shown_text(std::string_view text) {
    if (text.size() <= MAX_SHOWN_BYTES) return std::string(text);
    // text[cut] is the first byte left out. While it is a UTF-8 continuation byte the cut moves
    // back: with a three-byte character at bytes 99 to 101, the cut goes from 100 to 99 and the
    // whole character is dropped.
    std::size_t cut = MAX_SHOWN_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "\u2026";
}

std::string describe(const Value& value) {
    switch (value.kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return value.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Number: {
        if (value.is_integer_literal()) return "integer `" + shown_text(value.text) + "`";
        std::string shown;
        // Shown as the double it reads to, not as its literal, so the quoted text can differ from
        // the source.
        append_double(shown, literal_to_double(value.text));
        return "floating point `" + shown + "`";
    }
    // Shortened before escaping, so the limit counts the string's own bytes and the quoted form
    // may be longer.
    case Kind::String: return "string " + debug_string(shown_text(value.text));
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    return "value";
}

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

Result<std::string> take_string(Value& value) {
    if (!value.is_string()) return invalid_type(value, "a string");
    // The kind stays String, so a later read of this value succeeds and finds the emptied text
    // instead of failing.
    return std::move(value.text);
}

// The result holds pointers into `value` and to `shape`, so both must outlive it, and the record's
// members or items must not be added, removed or moved meanwhile.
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
                    return error_at(member, "unknown field `" + shown_text(key) + "`, " + quoted_list(shape.fields));
                continue;
            }
            // A null pointer means "not seen yet". A member given as JSON null still has an
            // address, so {"a":null,"a":1} is refused as well.
            if (fields.m_values[*k]) return error_at(member, "duplicate field `" + key + "`");
            fields.m_values[*k] = &member;
        }
        return fields;
    }
    if (value.is_array()) {
        std::size_t count = shape.fields.size();
        // The shortest array form accepted: with 3 fields and an optional tail of 1, 2 or 3 items
        // pass. The min keeps the unsigned subtraction from wrapping.
        std::size_t least = count - std::min(shape.optional_tail, count);
        std::size_t given = value.items.size();
        if (given < least) {
            return invalid_length(value, given,
                "struct " + std::string(shape.name) + " with " + std::to_string(count) + std::string(expected_elements(count)));
        }
        if (given > count) {
            // A line number means the array came from text, so the error points at the first
            // surplus item instead of the array's end.
            if (value.end.line != 0) return error_at(value.items[count], "trailing characters");
            return invalid_length(value, given, "fewer elements in array");
        }
        // Trailing fields left out keep their null pointer and read as absent, just as in the
        // object form.
        for (std::size_t k = 0; k < given; ++k) fields.m_values[k] = &value.items[k];
        return fields;
    }
    return invalid_type(value, "struct " + std::string(shape.name));
}

// A name that is not in the shape also gives null, so callers cannot tell it from an absent field.
const Value* Fields::get(std::string_view field) const {
    for (std::size_t k = 0; k < m_shape->fields.size(); ++k)
        if (m_shape->fields[k] == field) return m_values[k];
    return nullptr;
}

// Only absence fails here. A field given as JSON null is returned, and its reader decides whether
// null is acceptable.
Result<const Value*> Fields::require(std::string_view field) const {
    const Value* v = get(field);
    if (!v) return error_at(*m_record, "missing field `" + std::string(field) + "`");
    return v;
}

Value* Fields::get(std::string_view field, Value& record) const {
    // The fields point into the record they were read from; given that record as a value the
    // caller may change, its parts may be changed too.
    if (&record != m_record) std::abort();
    // An absent field stays null through the cast.
    return const_cast<Value*>(get(field));
}

Result<Value*> Fields::require(std::string_view field, Value& record) const {
    // Run first so that an absent field returns its error; the lookup below then finds a non-null
    // pointer and checks that `record` is the right one.
    TRY(require(field));
    return get(field, record);
}

}  // namespace eluvora::json
