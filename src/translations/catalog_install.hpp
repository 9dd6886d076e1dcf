// Catalog installs: turning one catalog entry into installable books (built in, hosted JSON
// package, publisher ZIP of chapter pages, publisher chapter pages one by one, publisher
// archive of USX books or one verse-per-line text), the install request made of them, and the
// command download_catalog_bible that runs the lot inside the one download operation.
#pragma once

#include "catalogs/catalog.hpp"
#include "downloads/download_slot.hpp"
#include "downloads/engine.hpp"
#include "host/windows.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"
#include "translations/install.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// Installs a catalog edition's books with the entry's metadata and the install's provenance.
// A publisher notice is appended to the attribution after two line feeds and the line
// "Publisher notice". Every failure is install_translation's; nothing is written then.
// `with_install` is install_translation's: written in the install's own transaction.
Result<std::int64_t> install_catalog_bible(sqlite::Database& db, const CatalogBible& entry,
                                           std::vector<UsxFile> files, const CatalogInstall& install,
                                           const WithInstall& with_install = {});

// What a catalog edition gives: its books and where they came from.
struct CatalogEdition {
    std::vector<UsxFile> files;
    CatalogInstall install;
};

// Fixed limits of the catalog routes, in bytes.
inline constexpr std::uint64_t PUBLISHER_ZIP_MAX_BYTES = 20'000'000;
inline constexpr std::uint64_t PUBLISHER_PAGE_MAX_BYTES = 5'000'000;
inline constexpr std::uint64_t PUBLISHER_PAGES_MAX_BYTES = 60'000'000;
inline constexpr std::uint64_t HOSTED_JSON_MAX_BYTES = 30'000'000;
inline constexpr std::uint64_t PUBLISHER_ARCHIVE_MAX_ENTRIES = 200;
inline constexpr std::uint64_t PUBLISHER_ENTRY_MAX_DECLARED = 40'000'000;
inline constexpr std::uint64_t PUBLISHER_ARCHIVE_MAX_DECLARED = 120'000'000;
inline constexpr std::uint64_t PUBLISHER_ENTRY_MAX_READ = 20'000'000;
inline constexpr std::uint64_t PUBLISHER_ARCHIVE_MAX_READ = 30'000'000;

// Everything an edition install reaches outside itself: the engine every download goes
// through (its settings also name the resource base of hosted objects), the ids of the Bibles
// built into the program, and the archive holding them.
struct EditionSources {
    const eluvora::downloads::DownloadEngine& engine;
    std::vector<std::string> builtin_ids;
    std::string_view builtin_archive;

    static EditionSources program();
};

// Fetches, checks and converts one catalog edition; writes nothing anywhere. The route comes
// from the entry: a built-in id, format "json", format "wordproject" (".zip" address: one
// archive, else one page per chapter), any other format a publisher archive. The cancel flag
// is read during every transfer and at the routes' test points ("Download cancelled.").
Result<CatalogEdition> install_catalog_edition(const CatalogBible& edition, const std::atomic<bool>& cancel,
                                               host::Channel* progress, const EditionSources& sources);
// The two JSON routes (built in and hosted), with the coverage tests against the entry.
Result<CatalogEdition> install_json_bible_asset(const CatalogBible& edition, const std::atomic<bool>& cancel,
                                                host::Channel* progress, const EditionSources& sources);
// A publisher ZIP of USX books or of one verse-per-line text, with optional about pages that
// give the publisher's notice.
Result<CatalogEdition> install_publisher_archive(const CatalogBible& edition, const std::atomic<bool>& cancel,
                                                 host::Channel* progress, const eluvora::downloads::DownloadEngine& engine);
// The archive part of the route above, over bytes already downloaded and checked.
Result<CatalogEdition> read_publisher_archive(const CatalogBible& edition, std::string_view bytes,
                                              const std::atomic<bool>& cancel);

// The published checksum a publisher entry may carry (extra "sha256" as a JSON text, with
// downloadBytes or else the size received): verify_published_checksum's sentence on a mismatch.
Status check_publisher_checksum(const CatalogBible& edition, std::string_view bytes);

// The attribution text of one about page: markup stripped, entities decoded (all or, when any
// is unknown or broken, none), words joined by single spaces.
std::string publisher_notice_text(std::string_view page);

// Command download_catalog_bible over a given catalog and sources: finds the entry, claims the
// slot, converts the edition and installs it; answers the new translation id. The slot is
// free again on every path before the answer is returned.
Result<std::int64_t> download_catalog_bible(const std::string& library_path, downloads::DownloadManager& manager,
                                            const std::vector<CatalogBible>& catalog, std::string_view catalog_id,
                                            std::string operation_id, host::Channel* progress,
                                            const EditionSources& sources);

}  // namespace eluvora::scripture
