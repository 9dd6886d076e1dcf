// Book names to library book codes: the built-in alias table of names in normal form
// (English names and abbreviations, other languages in Latin letters, Ge'ez script), with the
// 66-book catalog as fallback; and the canonical-decimal reader of commentary references.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace eluvora::scripture {

// The built-in alias table text (a JSON object from normal-form name to book code).
std::string_view book_aliases_text();

// Full Unicode lower-casing (final sigma included), then only the alphabetic or numeric
// characters (Alphabetic, or general category Nd, Nl, No) are kept, in order.
std::string normalize_book_name(std::string_view text);

// The book code for a name written by a person or a program ("1 Corinthians", "Gen.",
// "ኦሪት ዘፍጥረት"). Fails with "Unknown Bible book '<name>'. Use a normalized package with an
// explicit book code." quoting the name as passed.
Result<std::string> resolve_book_alias(std::string_view name);
// Which names a reader takes: the catalog's table and books only (a Bible package's bare book
// names), or those and the names the interface itself shows (a commentary file, which people
// write with the names they read).
enum class BookNames { Catalog, CatalogAndInterface };
Result<std::string> resolve_book_alias(std::string_view name, BookNames names);

// A chapter or verse number in canonical decimal between 1 and max. Any failure reads
// "Invalid commentary reference: <reference>".
Result<std::uint32_t> parse_canonical_number(std::string_view reference, std::string_view text, std::uint32_t max);

}  // namespace eluvora::scripture
