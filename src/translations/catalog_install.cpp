// A catalog edition's install request: the entry's metadata, the publisher notice, the books.
#include "translations/catalog_install.hpp"

namespace eluvora::scripture {

Result<std::int64_t> install_catalog_bible(sqlite::Database& db, const CatalogBible& entry,
                                           std::vector<UsxFile> files, const CatalogInstall& install) {
    ImportRequest request;
    request.metadata.name = entry.name;
    request.metadata.abbreviation = entry.abbreviation;
    request.metadata.language = entry.language;
    request.metadata.attribution = entry.attribution;
    if (install.publisher_notice) request.metadata.attribution += "\n\nPublisher notice\n" + *install.publisher_notice;
    request.metadata.direction = entry.direction;
    request.files = std::move(files);
    return install_translation(db, request, install);
}

}  // namespace eluvora::scripture
