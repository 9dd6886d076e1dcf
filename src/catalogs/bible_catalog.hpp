// The merged Bible catalog: every Bible edition the program can install, as one list built
// afresh at each call from the current content catalog, the hosted resource catalog (whose
// built-in Bibles are listed in their own right) and three lists compiled into the program
// (the built-in Bible list and the eBible list as companions, the WordProject list as
// providers and appended editions), the built-in Bibles first. get_bible_catalog then marks
// each entry with the library translation installed from it or matching it.
#pragma once

#include "catalogs/public_catalog.hpp"
#include "catalogs/catalog.hpp"
#include "support/sqlite.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace eluvora::catalogs {

// One JSON array of catalog records; only JSON white space may follow it.
Result<std::vector<CatalogBible>> parse_catalog_bibles(std::string_view text);

// The built-in list, then the eBible list, then the WordProject list, read once per process;
// a list that does not read stops the program.
const std::vector<CatalogBible>& builtin_bible_catalog();
const std::vector<CatalogBible>& wordproject_catalog();

struct BibleCatalogSources {
    const std::vector<CatalogBible>& content;      // the current content catalog's Bibles
    const std::vector<CatalogBible>& hosted;       // hosted_catalog_bibles()
    const std::vector<std::string>& builtin_ids;   // the hosted catalog's "bundled" list, in rank order
    const std::vector<CatalogBible>& builtin;      // builtin_bible_catalog()
    const std::vector<CatalogBible>& wordproject;  // wordproject_catalog()
};

// The merge over given sources; see the file comment. Never fails.
std::vector<CatalogBible> merge_bible_catalog(const BibleCatalogSources& sources);
// The merge over the program's own sources and the current content catalog.
std::vector<CatalogBible> bible_catalog();

// Sets installedId on the first entry each library translation matches: by the catalog id it
// was installed from, else by language and abbreviation or an earlier abbreviation (ASCII
// case ignored). A later translation matching the same entry overwrites it.
Status mark_installed_bibles(sqlite::Database& db, std::vector<CatalogBible>& entries);

// The command: refresh the content catalog, merge, mark installed entries, reply as a JSON
// array. Failures: "Missing library directory.", the folder's system error, the library's
// opening sentence, or the database's text.
Result<std::string> get_bible_catalog(const std::string& library_path, PublicCatalogSource& source);
Result<std::string> get_bible_catalog(const std::string& library_path);

}  // namespace eluvora::catalogs
