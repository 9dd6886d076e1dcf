// Study editions: downloadable bodies of keyed study records kept in study_edition_entries
// (the treasury "tsk", keyed by verse, and the lexicons "step-lexicons", keyed by Strong's
// number), the built-in catalog that names their archives, the installer that replaces an
// edition's records from its archive's "entries.jsonl", and which editions are installed.
#pragma once

#include "catalogs/catalog.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::study {

inline constexpr std::uint64_t MAX_EDITION_ENTRIES_BYTES = 48'000'000;

struct Edition {
    std::string id;
    std::string attribution;
    scripture::HostedObject object;
    std::uint64_t records = 0;
};

// The built-in text: a JSON array of edition objects.
std::string_view study_edition_catalog_text();
// Reads a catalog text: "id", "records" and "attribution" by name, the archive from
// "objectKey", "sha256" and "downloadBytes"; other keys are skipped.
Result<std::vector<Edition>> read_study_edition_catalog(std::string_view text);
// The built-in catalog, read once; an unreadable text stops the program.
const std::vector<Edition>& study_edition_catalog();
// The catalog edition with exactly this id, or null.
const Edition* find_study_edition(std::string_view id);

Result<bool> is_study_resource_installed(sqlite::Database& db, std::string_view id, std::string_view sha256);

// The ids, in catalog order, of the editions installed with the catalog's digest.
Result<std::vector<std::string>> installed_study_editions(sqlite::Database& db);
Result<std::vector<std::string>> installed_study_editions(sqlite::Database& db, const std::vector<Edition>& catalog);

// Verifies the archive against the edition's object, reads its "entries.jsonl" and replaces
// the edition's records and install row in one transaction; the cancel flag is read before
// each line and before the commit. Every failure leaves the library as it was.
Status install_study_edition(sqlite::Database& db, const Edition& edition, std::string_view archive,
                             const std::atomic<bool>& cancel);

}  // namespace eluvora::study
