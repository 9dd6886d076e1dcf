// Strict JSON: one value type that keeps what the record readers need (members in their
// order with repeats, the literal form of numbers, where each value ended in the text), a
// reader that never recurses past 127 levels, a compact writer with the program's exact
// escapes, and small helpers so that each record's mapping is a few lines.
//
// Error texts follow one pattern, with " at line L column C" appended when the value was read
// from text (values built from command arguments carry no position):
//   missing field `content`            duplicate field `number`
//   invalid type: string "x", expected u32
//   invalid value: integer `4294967296`, expected u32
//   invalid length 1, expected struct Chapter with 2 elements
//   unknown variant `Text`, expected `text` or `element`
//   trailing characters                recursion limit exceeded
//
// Why not the JSON library the build already finds (nlohmann_json, used by build tools): the
// page, stored records and backups rely on these exact texts and positions; a record must see a
// repeated member (nlohmann keeps only one) and a number's literal form ("1.0" is not "1" to a
// checksum over the text); and its exceptions carry texts of their own.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eluvora::json {

// Where a value ends in its source text (1-based). line == 0: not read from text.
struct Position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

enum class Kind { Null, Boolean, Number, String, Array, Object };

// One JSON value. A number keeps its literal text, so that 2, 2.0 and 2e0 stay distinct and
// integers of any size are read exactly. An object keeps every member in order, repeats
// included; see Repeats for how the reader fills it.
struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // string contents, or the number's literal text
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;
    Position end;

    Value() = default;
    static Value null() { return Value(); }
    static Value from_bool(bool b);
    static Value from_string(std::string s);
    static Value from_int(std::int64_t n);
    static Value from_uint(std::uint64_t n);
    static Value number_literal(std::string literal);
    static Value array(std::vector<Value> items = {});
    static Value object(std::vector<std::pair<std::string, Value>> members = {});

    bool is_null() const { return kind == Kind::Null; }
    bool is_string() const { return kind == Kind::String; }
    bool is_array() const { return kind == Kind::Array; }
    bool is_object() const { return kind == Kind::Object; }
    bool is_number() const { return kind == Kind::Number; }
    // A number written without fraction or exponent.
    bool is_integer_literal() const;

    // The last member with this key, or null when absent.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Adds or replaces (keeps one member per key; the value moves to the end when new).
    void set(std::string key, Value value);

    // Frees deep trees without recursion.
    ~Value();
    Value(const Value&);
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
};

bool operator==(const Value& a, const Value& b);  // structural; positions ignored

// How the reader treats a key given twice in one object.
enum class Repeats {
    Keep,      // keep every member: record readers then refuse a field named twice
    LastWins,  // keep one member per key, the last value standing in the first one's place
};

// Reads exactly one value; only white space may surround it. Arrays and objects nest at most
// 127 deep ("recursion limit exceeded"). Errors carry line and column.
Result<Value> parse(std::string_view text, Repeats repeats = Repeats::Keep);

// A pull reader over one text, for documents too large to hold as one tree: the caller walks
// the outer objects and arrays itself and reads each value inside them whole with value(), so
// that only one element at a time is a tree. The rules are parse's (Repeats::Keep): strict
// syntax, at most 127 levels counted from the outermost value, line and column in errors.
// finish() checks that only white space follows the outermost value.
class Cursor {
public:
    explicit Cursor(std::string_view text);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // The kind of the value that starts next (a number or a fault reads as Number; reading
    // it tells which).
    Result<Kind> peek();
    // Enter the object or array that starts next.
    Status begin_object();
    Status begin_array();
    // In the innermost open object: true with the next member's key read (its value comes
    // next), false when the object closed.
    Result<bool> next_member(std::string& key);
    // In the innermost open array: true when another item comes next, false when it closed.
    Result<bool> next_item();
    // The next value, read whole.
    Result<Value> value();
    // Reads past the next value, which must be well-formed.
    Status skip();
    Status finish();
    // Where the cursor stands in the text, past any white space: the first byte of the next
    // value or separator. A value's text is the bytes between offset() before and after it.
    std::size_t offset();
    // The whole text the cursor reads.
    std::string_view text() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Turns a tree read with Repeats::Keep into what Repeats::LastWins would have read: in each
// object one member per key, the last value standing in the first one's place. Iterative.
void keep_last_of_repeats(Value& value);
// A generic value in canonical form: keep_last_of_repeats, then each object's members in
// ascending byte order of their keys, at every level. Iterative.
void make_canonical(Value& value);
// Clears every position, for values that did not come from stored text (command arguments):
// their errors then name no line and column, and an over-long array form reads as
// "invalid length N, expected fewer elements in array".
void forget_positions(Value& value);

// Compact text. Object members are written in their stored order (KeyOrder::Sorted: in
// ascending byte order of their keys, one member per key, the last one standing). Numbers
// are written plainly: integers in decimal, digit for digit as they were read whatever their
// size, any other number as the shortest text that reads back to the same double ("1.5",
// "100000.0", "1e300").
enum class KeyOrder { AsStored, Sorted };
std::string write(const Value& value, KeyOrder order = KeyOrder::AsStored);

// How a writer spells numbers and orders a read value's members.
//  - Program: as above (integers digit for digit, "100000.0", members as `value` is asked).
//  - ECMAScript: the text a JavaScript engine gives when it reads the program's text and writes
//    it back (JSON.parse, then JSON.stringify): every number as the shortest form of its double
//    ("100000", "1e+300", "1.5e-7", a negative zero as "0", an integer beyond 2^53 rounded), and
//    of a read value's members one per key, the last value at the first key's place, the keys
//    that are array indexes ("0", "17") first in numeric order. Strings are the same in both.
//    Files the interface used to write itself keep their exact bytes when the program writes them.
enum class Form { Program, ECMAScript };

// The ECMAScript form of a number (Number.prototype.toString; "null" when not finite).
void append_ecmascript_number(std::string& out, double d);

// Compact writer for records: members in field order, the program's escapes, no white space.
class Writer {
public:
    Writer() = default;
    explicit Writer(Form form) : m_form(form) {}
    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    Writer& key(std::string_view name);
    Writer& string(std::string_view text);
    Writer& number(std::int64_t n);
    Writer& number(std::uint64_t n);
    Writer& number(int n) { return number(static_cast<std::int64_t>(n)); }
    Writer& number(std::uint32_t n) { return number(static_cast<std::uint64_t>(n)); }
    Writer& number_double(double n);  // shortest text that reads back to n
    Writer& boolean(bool b);
    Writer& null();
    Writer& value(const Value& v, KeyOrder order = KeyOrder::Sorted);
    // Appends already-written compact JSON text as the next value.
    Writer& raw(std::string_view json_text);
    template <typename T>
    Writer& optional_string(const std::optional<T>& v) { return v ? string(*v) : null(); }

    std::string& text() { return m_text; }
    std::string take() { return std::move(m_text); }

private:
    void separate();
    std::string m_text;
    std::vector<bool> m_first;  // per open container: no member written yet
    bool m_after_key = false;
    Form m_form = Form::Program;
};

// Appends a JSON string literal with the program's escapes.
void write_string(std::string& out, std::string_view text);

// ---- Reading records -------------------------------------------------------------------

// " at line L column C" for a value read from text, empty otherwise.
std::string where(const Value& value);
// Builds "<message>" + where(value).
Error error_at(const Value& value, std::string message);
// How a value is described in "invalid type" errors: `string "x"`, `integer `5``, `map`, ...
// A long text or number is shown by its first MAX_SHOWN_BYTES bytes and "…".
std::string describe(const Value& value);
// The most of a value's text an error quotes.
inline constexpr std::size_t MAX_SHOWN_BYTES = 100;
// A text as an error quotes it: whole when it is short, otherwise its first MAX_SHOWN_BYTES
// bytes (cut before a UTF-8 sequence, never inside one) followed by "…".
std::string shown_text(std::string_view text);
Error invalid_type(const Value& value, std::string_view expected);
Error invalid_value(const Value& value, std::string_view expected);
Error invalid_length(const Value& value, std::size_t length, std::string_view expected);

// Scalars. Integers must be integer literals within the range (`expected` names the type
// in errors: "i64", "u32", ...).
Result<std::int64_t> read_i64(const Value& value);
Result<std::uint64_t> read_u64(const Value& value);
Result<std::int32_t> read_i32(const Value& value);
Result<std::uint32_t> read_u32(const Value& value);
Result<std::uint16_t> read_u16(const Value& value);
Result<std::uint8_t> read_u8(const Value& value);
Result<double> read_f64(const Value& value);
Result<bool> read_bool(const Value& value);
Result<std::string> read_string(const Value& value);
// read_string for a value its reader owns and gives up: the text moves out (the value keeps
// an empty string), where a copy of a text as large as a document's would cost about as much
// as reading it from the file.
Result<std::string> take_string(Value& value);
// Null → nullopt; otherwise the reader's result.
template <typename T, typename F>
Result<std::optional<T>> read_optional(const Value* value, F&& reader) {
    if (!value || value->is_null()) return std::optional<T>{};
    auto r = reader(*value);
    if (!r.ok()) return std::move(r).take_error();
    return std::optional<T>(std::move(r).value());
}
// A list: must be an array; each element read with reader.
template <typename T, typename F>
Result<std::vector<T>> read_list(const Value& value, F&& reader) {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.items.size());
    for (const Value& item : value.items) {
        auto r = reader(item);
        if (!r.ok()) return std::move(r).take_error();
        out.push_back(std::move(r).value());
    }
    return out;
}

// A record's shape: its name in errors ("ReadingPosition", written as "struct <name>"; a
// variant's shape is named "variant ContentNode::Text"), its fields in order, and whether
// unknown keys are refused. Fields keeps a pointer to it: shapes are static constants.
enum class UnknownKeys { Skip, Refuse };
struct RecordShape {
    std::string_view name;
    std::vector<std::string_view> fields;
    UnknownKeys unknown = UnknownKeys::Skip;
    // Fields the array form may leave out at its end (optional trailing fields).
    std::size_t optional_tail = 0;
};

// The fields of one record, gathered from its object or its array form:
//  - object form: unknown keys skipped (or refused: "unknown field `x`, expected one of ..."),
//    a field named twice refused ("duplicate field `x`");
//  - array form: field values by position; too few → "invalid length N, expected struct
//    <name> with K elements"; too many → "trailing characters" (text) or
//    "invalid length N, expected fewer elements in array" (argument);
//  - anything else → "invalid type: ..., expected struct <name>".
class Fields {
public:
    static Result<Fields> read(const Value& value, const RecordShape& shape);

    // The field's value, or null when absent (or given as JSON null: see is_null on it).
    const Value* get(std::string_view field) const;
    // The field's value or "missing field `x`" (positioned at the record's end).
    Result<const Value*> require(std::string_view field) const;
    // get() for a reader that owns `record`, the very value these fields were read from, and
    // may take it apart (with take_string).
    Value* get(std::string_view field, Value& record) const;
    Result<Value*> require(std::string_view field, Value& record) const;
    const Value& record() const { return *m_record; }

private:
    const Value* m_record = nullptr;
    const RecordShape* m_shape = nullptr;
    std::vector<const Value*> m_values;  // by field index
};

// Reads a required field with a reader: missing → "missing field", otherwise reader(value).
template <typename F>
auto required_field(const Fields& fields, std::string_view name, F&& reader) -> decltype(reader(std::declval<const Value&>())) {
    auto v = fields.require(name);
    if (!v.ok()) return std::move(v).take_error();
    return reader(**v);
}

}  // namespace eluvora::json
