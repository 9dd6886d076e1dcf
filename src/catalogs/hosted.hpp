// The hosted resource catalog: the Bible editions, audio chapters and study package published
// on the content host for this program, and the ids of the Bibles that are also built into
// the program. hosted_catalog_bibles gives each edition the address it is installed from.
#pragma once

#include "catalogs/catalog.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// One hosted audio chapter; its file's keys stand in the same JSON object.
struct AudioAsset {
    std::string edition_id;  // "editionId"
    std::string book_code;   // "bookCode"
    std::uint32_t chapter = 0;
    HostedObject object;
};

struct HostedCatalog {
    std::vector<CatalogBible> bibles;
    std::vector<AudioAsset> audio;
    std::optional<HostedObject> study;
    std::vector<std::string> bundled;  // ids of the Bibles built into the program
};

// The built-in text.
std::string_view hosted_catalog_text();
// Reads a catalog text ("bibles", "audio" and "bundled" required, "study" an object, array or
// null, other top-level keys skipped, a repeated field refused).
Result<HostedCatalog> read_hosted_catalog(std::string_view text);
// The built-in catalog, read once per process; a text that does not read stops the program
// ("Valid hosted resource catalog").
const HostedCatalog& hosted_catalog();

// A copy of every hosted Bible in catalog order: built-in ids get "bundled://<id>"; others
// the hosted address of their object, or, when none can be built, no address and the extra
// "unavailableReason" "Resource hosting is being prepared.". Never fails.
std::vector<CatalogBible> hosted_catalog_bibles();
// The same over a given catalog and resource-base settings text.
std::vector<CatalogBible> hosted_catalog_bibles(const HostedCatalog& catalog, std::string_view resource_base_text);

// ---- Hosted resources ------------------------------------------------------------------

// The bytes have exactly the object's size and their digest equals its "sha256" exactly
// (no case folding); else "Resource checksum or size does not match the catalog. Nothing was
// installed.".
Status verify_catalog_resource(const HostedObject& object, std::string_view bytes);

// The one text payload stored at the root of a resource ZIP archive under exactly this name.
// Every entry is visited (names and attributes only, except the wanted one): more than 200
// entries, an unsafe name or a symbolic link anywhere refuses the archive; the payload is
// never expanded past limit + 1 bytes and must be valid UTF-8 with a good CRC-32.
Result<std::string> read_resource_zip_entry(std::string_view archive, std::string_view entry_name, std::uint64_t limit);
// The same for a payload the archive may leave out: none when no entry has the name.
Result<std::optional<std::string>> read_optional_resource_zip_entry(std::string_view archive, std::string_view entry_name,
                                                                    std::uint64_t limit);

}  // namespace eluvora::scripture
