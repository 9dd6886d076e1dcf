// The alias table is read from its built-in text at every lookup (lookups are few: one per
// key of a bare JSON Bible and per distinct commentary book name), so no parsed copy is kept.
#include "catalogs/aliases.hpp"

#include "catalogs/catalog.hpp"
#include "support/fatal.hpp"
#include "support/json.hpp"
#include "support/unicode.hpp"
#include "support/decimal.hpp"


#include <charconv>
#include <map>
#include <utility>

extern "C" const char eluvora_data_book_aliases_json[];
extern "C" const char eluvora_data_book_aliases_json_end[];

namespace eluvora::scripture {

std::string_view book_aliases_text() {
    return {eluvora_data_book_aliases_json,
            static_cast<std::size_t>(eluvora_data_book_aliases_json_end - eluvora_data_book_aliases_json)};
}

namespace {

// Names the interface's own book table shows (web/src/native/books.ts) where the catalog writes
// another name; tried after the catalog.
constexpr std::pair<std::string_view, std::string_view> INTERFACE_BOOK_NAMES[] = {{"Song of Songs", "SNG"}};

// The table as an ordered map; a table that does not read is a broken build.
std::map<std::string, std::string, std::less<>> read_alias_table() {
    auto parsed = json::parse(book_aliases_text(), json::Repeats::LastWins);
    if (!parsed.ok() || !parsed->is_object()) fail_fast("Valid book aliases");
    std::map<std::string, std::string, std::less<>> table;
    for (auto& [key, value] : parsed->members) {
        if (!value.is_string()) fail_fast("Valid book aliases");
        table[key] = value.text;
    }
    return table;
}

}  // namespace

std::string normalize_book_name(std::string_view text) {
    std::string out;
    unicode::for_each_scalar(unicode::to_lower(text), [&](char32_t c, std::string_view bytes) {
        if (c != 0xFFFD && unicode::is_alphanumeric(c)) out += bytes;
    });
    return out;
}

Result<std::string> resolve_book_alias(std::string_view name) { return resolve_book_alias(name, BookNames::Catalog); }

Result<std::string> resolve_book_alias(std::string_view name, BookNames names) {
    const auto table = read_alias_table();
    const std::string normal = normalize_book_name(name);
    if (auto found = table.find(normal); found != table.end()) return found->second;
    for (const CatalogBook& book : builtin_book_list()) {
        if (normalize_book_name(book.code) == normal || normalize_book_name(book.source_code) == normal ||
            normalize_book_name(book.name) == normal)
            return book.code;
    }
    if (names == BookNames::CatalogAndInterface)
        for (const auto& [shown, code] : INTERFACE_BOOK_NAMES)
            if (normalize_book_name(shown) == normal) return std::string(code);
    return fail("Unknown Bible book '" + std::string(name) + "'. Use a normalized package with an explicit book code.");
}

Result<std::uint32_t> parse_canonical_number(std::string_view reference, std::string_view text, std::uint32_t max) {
    auto refuse = [&] { return fail("Invalid commentary reference: " + std::string(reference)); };
    const auto number = parse_decimal<std::uint32_t>(text, PlusSign::Allowed);
    if (!number) return refuse();
    const std::uint32_t value = *number;
    if (value < 1 || value > max) return refuse();
    if (std::to_string(value) != text) return refuse();
    return value;
}

}  // namespace eluvora::scripture
