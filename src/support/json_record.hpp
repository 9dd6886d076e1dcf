// A record's JSON form declared once: a table of {name, member, rule} rows from which its
// reader, its writer and its shape (the names Fields::read checks) all come, so that adding a
// field is one line and no second list of names can fall out of step with the first.
//
//   const auto NOTEBOOK = json::record("BackupNotebook", json::field("name", &BackupNotebook::name));
//   NOTEBOOK.read(value)         object or array form, the errors of json.hpp
//   NOTEBOOK.write(out, record)  compact, members in the table's order
//   NOTEBOOK.read_in_member_order(value)   the object form in the document's order (below)
//
// Fields are read in the table's order, so that of several faults the first row's is the
// one reported. How a value is read and written follows its type (Codec below): strings,
// the integer widths, booleans, doubles, generic values (one member per key, the last one
// given; written with sorted keys), lists, optionals (null or absent: none) and any record
// with deserialize/serialize of its own.
#pragma once

#include "support/json.hpp"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace eluvora::json {

template <typename T>
struct Codec {
    static Result<T> read(const Value& value)
        requires requires(const Value& v) { T::deserialize(v); }
    {
        return T::deserialize(value);
    }
    static void write(Writer& out, const T& record)
        requires requires(Writer& w, const T& r) { r.serialize(w); }
    {
        record.serialize(out);
    }
};

// Whether a type is read or written by its codec (a field of another type names its own).
template <typename T>
concept CodecReads = requires(const Value& v) { Codec<T>::read(v); };
template <typename T>
concept CodecWrites = requires(Writer& w, const T& t) { Codec<T>::write(w, t); };

template <>
struct Codec<std::string> {
    static Result<std::string> read(const Value& value) { return read_string(value); }
    static void write(Writer& out, const std::string& text) { out.string(text); }
};

template <>
struct Codec<bool> {
    static Result<bool> read(const Value& value) { return read_bool(value); }
    static void write(Writer& out, bool b) { out.boolean(b); }
};

template <>
struct Codec<double> {
    static Result<double> read(const Value& value) { return read_f64(value); }
    static void write(Writer& out, double n) { out.number_double(n); }
};

template <>
struct Codec<std::int64_t> {
    static Result<std::int64_t> read(const Value& value) { return read_i64(value); }
    static void write(Writer& out, std::int64_t n) { out.number(n); }
};

template <>
struct Codec<std::uint64_t> {
    static Result<std::uint64_t> read(const Value& value) { return read_u64(value); }
    static void write(Writer& out, std::uint64_t n) { out.number(n); }
};

template <>
struct Codec<std::uint32_t> {
    static Result<std::uint32_t> read(const Value& value) { return read_u32(value); }
    static void write(Writer& out, std::uint32_t n) { out.number(n); }
};

template <>
struct Codec<std::uint8_t> {
    static Result<std::uint8_t> read(const Value& value) { return read_u8(value); }
    static void write(Writer& out, std::uint8_t n) { out.number(static_cast<std::uint64_t>(n)); }
};

// A generic value as records keep it: one member per key, the last one given in the first
// one's place; written with every object's members in ascending byte order.
template <>
struct Codec<Value> {
    static Result<Value> read(const Value& value) {
        Value copy = value;
        keep_last_of_repeats(copy);
        return copy;
    }
    static void write(Writer& out, const Value& value) { out.value(value, KeyOrder::Sorted); }
};

template <typename T>
struct Codec<std::optional<T>> {
    static Result<std::optional<T>> read(const Value& value)
        requires CodecReads<T>
    {
        if (value.is_null()) return std::optional<T>{};
        return std::optional<T>(TRY(Codec<T>::read(value)));
    }
    static void write(Writer& out, const std::optional<T>& value)
        requires CodecWrites<T>
    {
        if (value) Codec<T>::write(out, *value);
        else out.null();
    }
};

template <typename T>
struct Codec<std::vector<T>> {
    static Result<std::vector<T>> read(const Value& value)
        requires CodecReads<T>
    {
        return read_list<T>(value, [](const Value& item) { return Codec<T>::read(item); });
    }
    static void write(Writer& out, const std::vector<T>& items)
        requires CodecWrites<T>
    {
        out.begin_array();
        for (const T& item : items) Codec<T>::write(out, item);
        out.end_array();
    }
};

// Whether a field may be left out of the object form (its member then keeps its default;
// an optional member always may: absent reads as none).
enum class Presence { Required, MayBeAbsent };
// Whether a field is always written, or only when it holds something (an optional with a
// value, a list with items).
enum class Output { Always, WhenSet };

template <typename R, typename T>
struct Field {
    using Record = R;
    using Type = T;
    std::string_view name;
    T R::*member;
    Presence presence;
    Output output = Output::Always;
    // In place of the type's own reading and writing, for a field with a rule of its own.
    Result<T> (*reader)(const Value&) = nullptr;
    void (*writer)(Writer&, const T&) = nullptr;
};

template <typename T>
inline constexpr bool is_optional_v = false;
template <typename T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <typename R, typename T>
constexpr Field<R, T> field(std::string_view name, T R::*member, Presence presence = Presence::Required,
                            Output output = Output::Always, Result<T> (*reader)(const Value&) = nullptr,
                            void (*writer)(Writer&, const T&) = nullptr) {
    if (is_optional_v<T>) presence = Presence::MayBeAbsent;
    return Field<R, T>{name, member, presence, output, reader, writer};
}

template <typename R, typename... F>
class RecordTable {
public:
    RecordTable(std::string_view name, UnknownKeys unknown, std::size_t optional_tail, std::tuple<F...> fields)
        : m_fields(std::move(fields)) {
        m_shape.name = name;
        m_shape.unknown = unknown;
        m_shape.optional_tail = optional_tail;
        std::apply([&](const auto&... f) { (m_shape.fields.push_back(f.name), ...); }, m_fields);
    }

    const RecordShape& shape() const { return m_shape; }
    const std::vector<std::string_view>& names() const { return m_shape.fields; }

    Result<R> read(const Value& value) const {
        auto fields = TRY(Fields::read(value, m_shape));
        R record{};
        TRY(read_into(fields, record));
        return record;
    }

    // The object form read member by member, in the document's order: of several faults the
    // first member's is reported, a field given again is refused where it is given again, and
    // the missing fields come last, in the table's order. For a record whose reader has always
    // answered so; the other forms are read as read() reads them.
    Result<R> read_in_member_order(const Value& value) const {
        if (!value.is_object()) return read(value);
        R record{};
        std::array<bool, sizeof...(F)> seen{};
        for (const auto& entry : value.members) {
            // Named, not bound: the lambda below cannot capture a structured binding in C++20 as
            // clang 14 reads it.
            const auto& key = entry.first;
            const auto& member = entry.second;
            Status status = eluvora::ok();
            bool matched = false;
            std::size_t index = 0;
            auto visit = [&](const auto& f) {
                if (matched) return;
                if (f.name != key) {
                    ++index;
                    return;
                }
                matched = true;
                if (seen[index]) {
                    status = error_at(member, "duplicate field `" + key + "`");
                    return;
                }
                seen[index] = true;
                status = read_value(member, f, record);
            };
            std::apply([&](const auto&... f) { (visit(f), ...); }, m_fields);
            if (!matched && m_shape.unknown == UnknownKeys::Refuse) return Fields::read(value, m_shape).take_error();
            TRY(status);
        }
        Status missing = eluvora::ok();
        std::size_t index = 0;
        std::apply(
            [&](const auto&... f) {
                ((missing.ok() && !seen[index] && f.presence == Presence::Required
                      ? (void)(missing = error_at(value, "missing field `" + std::string(f.name) + "`"))
                      : (void)0,
                  ++index),
                 ...);
            },
            m_fields);
        TRY(missing);
        return record;
    }

    // The table's fields from fields gathered under a wider shape (a record that holds this
    // one's members beside its own at one level).
    Status read_into(const Fields& fields, R& record) const {
        Status status = eluvora::ok();
        std::apply([&](const auto&... f) { ((status.ok() ? (void)(status = read_one(fields, f, record)) : (void)0), ...); },
                   m_fields);
        return status;
    }

    void write(Writer& out, const R& record) const {
        out.begin_object();
        write_members(out, record);
        out.end_object();
    }

    // The members into an object already begun. `special(name, out)`, when given, may write a
    // field itself (key included) and answer true.
    template <typename Special = std::nullptr_t>
    void write_members(Writer& out, const R& record, Special&& special = nullptr) const {
        std::apply([&](const auto&... f) { (write_one(out, f, record, special), ...); }, m_fields);
    }

private:
    template <typename T>
    static Status read_one(const Fields& fields, const Field<R, T>& f, R& record) {
        const Value* value = fields.get(f.name);
        if (!value) {
            if (f.presence == Presence::Required) return fields.require(f.name).take_error();
            return eluvora::ok();
        }
        return read_value(*value, f, record);
    }

    template <typename T>
    static Status read_value(const Value& value, const Field<R, T>& f, R& record) {
        if (f.reader) {
            record.*f.member = TRY(f.reader(value));
        } else {
            if constexpr (CodecReads<T>) record.*f.member = TRY(Codec<T>::read(value));
            else std::abort();  // a field of a type without a codec names its reader
        }
        return eluvora::ok();
    }

    template <typename T, typename Special>
    static void write_one(Writer& out, const Field<R, T>& f, const R& record, Special& special) {
        const T& member = record.*f.member;
        if constexpr (!std::is_same_v<std::decay_t<Special>, std::nullptr_t>) {
            if (special(f.name, out)) return;
        }
        if (f.output == Output::WhenSet) {
            if constexpr (is_optional_v<T>) {
                if (!member) return;
            } else if constexpr (requires { member.empty(); }) {
                if (member.empty()) return;
            }
        }
        out.key(f.name);
        if (f.writer) {
            f.writer(out, member);
        } else {
            if constexpr (CodecWrites<T>) Codec<T>::write(out, member);
            else std::abort();  // a field of a type without a codec names its writer
        }
    }

    RecordShape m_shape;
    std::tuple<F...> m_fields;
};

// A record's table: its name in errors, then its fields in order.
template <typename First, typename... Rest>
    requires requires { typename First::Record; }
auto record(std::string_view name, First first, Rest... rest) {
    return RecordTable<typename First::Record, First, Rest...>(name, UnknownKeys::Skip, 0,
                                                               std::tuple<First, Rest...>(first, rest...));
}
// The same with unknown keys refused, or with fields the array form may leave off its end.
template <typename First, typename... Rest>
auto record(std::string_view name, UnknownKeys unknown, std::size_t optional_tail, First first, Rest... rest) {
    return RecordTable<typename First::Record, First, Rest...>(name, unknown, optional_tail,
                                                               std::tuple<First, Rest...>(first, rest...));
}

}  // namespace eluvora::json
