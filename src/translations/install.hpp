// The one routine every translation enters the library by: USX imports, the JSON Bible
// package, the built-in Bibles and catalog downloads all build an ImportRequest and call
// install_translation, which checks everything, parses every book and writes the translation
// in one transaction. Also the command import_usx.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// Verse rows written by one INSERT statement. The full-text index trigger costs far more
// per statement than per row (a whole Bible's rows one to a statement index in several
// times the time of the same rows in a few statements), so a translation's verses go in
// statements of many rows.
inline constexpr std::size_t VERSE_ROWS_PER_STATEMENT = 1000;

// The translation's descriptive fields, as the request carries them (untrimmed).
struct TranslationMetadata {
    std::string name;
    std::string abbreviation;
    std::string language;
    std::string attribution;
    std::string direction;  // "ltr" or "rtl"
};

// One USX document; name only prefixes its parse errors.
struct UsxFile {
    std::string name;
    std::string content;
};

// The most bytes of USX text one import takes.
inline constexpr std::size_t MAX_USX_TOTAL_BYTES = 30'000'000;
// The most bytes of import_usx's request as JSON text when it comes through an upload: every
// byte of text becomes at most six in a JSON string ("\u0001"), and a megabyte holds the
// metadata and the file names.
inline constexpr std::size_t MAX_USX_REQUEST_UPLOAD_BYTES = 6 * MAX_USX_TOTAL_BYTES + 1'000'000;

// The argument "request" of import_usx, and the input of install_translation for every caller.
struct ImportRequest {
    TranslationMetadata metadata;
    std::vector<UsxFile> files;
};

// Where a catalog or built-in install came from; recorded in catalog_installs.
struct CatalogInstall {
    std::string catalog_id;
    std::string source_url;
    std::string sha256;
    std::optional<std::string> publisher_notice;  // already appended to the attribution by the caller
};

// Record readers: object form (fields in any order, unknown keys skipped, repeats refused)
// or array form in field order.
Result<TranslationMetadata> read_translation_metadata(const json::Value& value);
Result<UsxFile> read_usx_file(const json::Value& value);
Result<ImportRequest> read_import_request(const json::Value& value);

// Installs one translation and returns its new id. The connection must not be inside a
// transaction; the routine begins and ends its own. On any error the library is unchanged:
// nothing is written before every file has parsed, and the transaction is rolled back at
// the first failure inside it. Study data kept for a removed copy of the same translation
// is given back inside the same transaction. `with_install`, when given, writes what belongs
// with the translation (a record that it was handled) in that transaction too, after it.
using WithInstall = std::function<Status(sqlite::Database&)>;
Result<std::int64_t> install_translation(sqlite::Database& db, const ImportRequest& request,
                                         const std::optional<CatalogInstall>& catalog,
                                         const WithInstall& with_install = {});

// "<file name>: <error>".
std::string prefix_error_with_file_name(std::string_view file_name, std::string_view error);

// The abbreviation a removed copy of this catalog edition had in this language, if any.
Result<std::optional<std::string>> find_removed_abbreviation(sqlite::Database& db, std::string_view catalog_id,
                                                             std::string_view language);
// Whether this abbreviation and language (ASCII case ignored) is installed.
Result<bool> translation_exists(sqlite::Database& db, std::string_view abbreviation, std::string_view language);
// Raises the never-reused id counter and returns the new id.
Result<std::int64_t> allocate_translation_id(sqlite::Database& db);

// Command import_usx: opens the library at path (creating its folder) and installs the request.
Result<std::int64_t> import_usx(const std::string& path, const ImportRequest& request);

}  // namespace eluvora::scripture
