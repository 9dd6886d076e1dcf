// The library schema as the ordered list of steps that build it. Step N takes a file at
// schema version N-1 to version N; a new file runs all of them. Files in the field were
// upgraded by exactly these statements, so a step's text never changes once released:
// later steps copy tables with "SELECT *" and writers insert by position.
#pragma once

#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace eluvora::library {

inline constexpr std::uint32_t LIBRARY_SCHEMA_VERSION = 19;

// LIBRARY_MIGRATIONS[N - 1] is step N. Each ends with the statement that records its version.
extern const std::array<std::string_view, LIBRARY_SCHEMA_VERSION> LIBRARY_MIGRATIONS;

// Runs one SQL text as a batch: its statements are prepared and run one after another in
// text order; a statement that yields rows is stepped once and its rows ignored. The first
// failure ends the batch with SQLite's message (statements before it stay applied inside
// whatever transaction the caller holds).
Status run_sql_batch(sqlite::Database& db, std::string_view sql);

}  // namespace eluvora::library
