// Shared by the JSON files only (value, reader, writer, record fields): the number literal
// helpers and the position text of errors. Not part of the JSON interface.
#pragma once

#include "support/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eluvora::json::detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An integer literal: -?(0|[1-9][0-9]*). Anything else is not an integer literal.
bool integer_literal(std::string_view t);

// An integer literal within the i64 or u64 range. `negative` tells which side it lies on.
struct IntegerValue {
    bool negative = false;
    std::uint64_t magnitude = 0;
};
std::optional<IntegerValue> integer_value(std::string_view literal);

// A number literal as a double. Locale-independent. Overflow gives ±infinity, underflow 0.
double literal_to_double(std::string_view literal);

// Shortest text that reads back to d (see the writer).
void append_double(std::string& out, double d);

inline std::string position_text(Position p) {
    return " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
}

}  // namespace eluvora::json::detail
