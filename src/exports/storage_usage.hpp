// How much disk the library file (with its write-ahead log) and the user's media files take.
// Only attributes are read: no database is opened and no folder is created.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <string>

namespace eluvora::exports {

struct StorageUsage {
    std::uint64_t database_bytes = 0;  // library file + "-wal" file; a missing one counts 0
    std::uint64_t media_bytes = 0;     // regular files directly inside "media"; links and folders skipped

    // {"databaseBytes", "device": null, "mediaBytes"}, in that order (the desktop knows no free space).
    std::string serialize() const;
};

// Measures beside `library_path`. Fails with "Missing media directory." when the path has no
// folder, and with the system's text when "media" exists but cannot be listed.
Result<StorageUsage> get_storage_usage(const std::string& library_path);

}  // namespace eluvora::exports
