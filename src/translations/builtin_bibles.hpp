// The command get_library and the first-use install of the Bibles compiled into the program:
// on the first listing that finds a built-in Bible neither installed nor marked in
// bundled_resources, it is read from the built-in archive, installed through the shared
// install routine and marked, so that it never comes back once removed.
#pragma once

#include "catalogs/catalog.hpp"
#include "library/library_listing.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"
#include "translations/install.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace eluvora::library {

// The ZIP archive of built-in Bibles compiled into the program, read in place.
std::string_view builtin_bibles_archive();

// Where the first-use install takes its Bibles from: the built-in entries in catalog order
// and the archive holding them. builtin_bible_source() is the program's own.
struct BuiltinBibleSource {
    std::vector<scripture::CatalogBible> entries;
    std::string_view archive;
};
BuiltinBibleSource builtin_bible_source();

// Reads one built-in Bible from an archive of built-in Bibles: a "json" edition from the
// entry "{id}.json", a "wordproject" edition from the nested publisher archive "{id}.zip".
Result<std::vector<scripture::UsxFile>> read_bundled_bible(const scripture::CatalogBible& edition,
                                                           std::string_view archive);
Result<std::vector<scripture::UsxFile>> read_bundled_bible(const scripture::CatalogBible& edition);

// The first-use install. Each Bible commits on its own: at the first failure the walk stops,
// the Bibles handled before stay installed and marked, and the failed one is tried again by
// the next call.
Status install_builtin_bibles(sqlite::Database& db, const BuiltinBibleSource& source);
Status install_builtin_bibles(sqlite::Database& db);

// Command get_library: folder, open, first-use install, listing.
Result<Library> get_library(const std::string& path);

}  // namespace eluvora::library
