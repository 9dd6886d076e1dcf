// install_catalog_bible, which turns a catalog entry and its converted books into one install.
#pragma once

#include "catalogs/catalog.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"
#include "translations/install.hpp"

#include <cstdint>
#include <vector>

namespace eluvora::scripture {

// Installs a catalog edition's books with the entry's metadata and the install's provenance.
// A publisher notice is appended to the attribution after two line feeds and the line
// "Publisher notice". Every failure is install_translation's; nothing is written then.
Result<std::int64_t> install_catalog_bible(sqlite::Database& db, const CatalogBible& entry,
                                           std::vector<UsxFile> files, const CatalogInstall& install);

}  // namespace eluvora::scripture
