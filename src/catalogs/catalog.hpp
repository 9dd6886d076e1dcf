// The built-in 66-book catalog (codes, publishers' codes, English and Amharic names, chapter
// counts, audio slugs, canonical numbers) with its index by code; and the catalog Bible record
// that every Bible catalog lists, with the hosted object it may name.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// ---- Book catalog ---------------------------------------------------------------------

struct CatalogBook {
    std::string code;         // USFM code, the library's ("GEN" … "REV")
    std::string source_code;  // "sourceCode": publishers' code ("SOL" for SNG)
    std::string name;         // English display name
    std::uint32_t chapters = 0;
    std::string audio_slug;   // "audioSlug"
    std::uint32_t number = 0; // canonical position, 1 to 66
    std::string amharic_name; // "amharicName"

    friend bool operator==(const CatalogBook&, const CatalogBook&) = default;
};

// The built-in text (a JSON array of 66 objects).
std::string_view book_catalog_text();
// Reads a catalog text; the built-in one is read once by builtin_book_list().
Result<std::vector<CatalogBook>> read_book_catalog(std::string_view text);
// The shared list, parsed on first use and read in place afterwards. A built-in text that
// does not read stops the program ("Built-in book catalog must be valid").
const std::vector<CatalogBook>& builtin_book_list();
// A copy of the 66 entries in catalog order, owned by the caller.
std::vector<CatalogBook> builtin_books();

struct BookIndexEntry {
    std::uint32_t chapters = 0;
    std::uint32_t number = 0;
};
// (chapters, number) of a book by its code, compared exactly; nothing for any other text.
std::optional<BookIndexEntry> find_book_index(std::string_view code);

// ---- Catalog Bible record -------------------------------------------------------------

// One file on the content host.
struct HostedObject {
    std::string object_key;  // "objectKey"
    std::string sha256;      // 64 lower-case hexadecimal digits
    std::uint64_t download_bytes = 0;  // "downloadBytes"

    // An object {objectKey, sha256, downloadBytes} (other keys skipped, a repeat refused) or
    // an array of the three values in that order.
    static Result<HostedObject> deserialize(const json::Value& value);

    friend bool operator==(const HostedObject&, const HostedObject&) = default;
};

// One installable Bible edition as every catalog lists it. Keys that are none of the
// eighteen fields are kept in `extra`, in ascending key order, with their JSON values.
struct CatalogBible {
    std::string id;
    std::string name;
    std::string abbreviation;
    std::string language;
    std::string language_name;  // "languageName"
    std::string description;
    std::string attribution;
    std::string license;
    std::string license_url;    // "licenseUrl"
    std::string source_url;     // "sourceUrl"
    std::optional<std::string> download_url;  // "downloadUrl"
    std::optional<std::string> format;        // "json", "vpl", "usx", "wordproject"
    std::optional<std::string> vpl_file;      // "vplFile"
    std::uint64_t book_count = 0;             // "bookCount"
    std::optional<std::uint64_t> download_bytes;  // "downloadBytes"
    std::string direction = "ltr";
    std::optional<std::uint64_t> chapter_count;   // "chapterCount"
    std::map<std::string, json::Value> extra;
    std::optional<std::int64_t> installed_id;     // "installedId"

    // Reads one record from a JSON object (field repeated → "duplicate field", required
    // field absent → "missing field", checked in field order after the whole object).
    static Result<CatalogBible> deserialize(const json::Value& value);
    // The record as a JSON object value (absent optionals as null).
    json::Value to_value() const;
    // Writes the record into a reply: the declared field order, `extra` in key order
    // between "chapterCount" and "installedId", absent optionals as null.
    void serialize(json::Writer& writer) const;
    std::string serialize() const;

    friend bool operator==(const CatalogBible&, const CatalogBible&) = default;
};

// A JSON array of catalog records, read element by element.
Result<std::vector<CatalogBible>> read_catalog_bibles(const json::Value& value);

// The hosted object a catalog record names: "objectKey" and "sha256" from `extra`, the
// size from `downloadBytes`. None when any of the three is missing or unreadable.
std::optional<HostedObject> hosted_object_of(const CatalogBible& entry);

}  // namespace eluvora::scripture
