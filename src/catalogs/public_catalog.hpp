// The public content catalog: keeps the current content catalog in step with "/catalog.json"
// on the content host (base URL, then fallback URL), at most once in 900 seconds, with the
// last good response kept in "public-content-catalog.json" in the library directory. Every
// failure passes in silence: the answer is then the cached, the earlier or the built-in catalog.
#pragma once

#include "catalogs/content_catalog.hpp"
#include "downloads/engine.hpp"

#include <chrono>
#include <filesystem>
#include <functional>

namespace eluvora::catalogs {

inline constexpr std::chrono::seconds public_catalog_refresh_interval{900};
inline constexpr std::uint64_t PUBLIC_CATALOG_MAX_BYTES = 2'000'000;
inline constexpr const char* PUBLIC_CATALOG_FILE_NAME = "public-content-catalog.json";

// Where a refresh looks and what it counts time with; the program's uses the process-wide
// cache, the program's download engine and hosting settings, and the monotonic clock.
struct PublicCatalogSource {
    PublicCatalogCache& cache;
    const downloads::DownloadEngine& engine;
    downloads::ContentHosting hosting;
    std::function<std::chrono::steady_clock::time_point()> now;

    static PublicCatalogSource program();
};

// The program's source, made once.
PublicCatalogSource& program_source();

// Never fails and reports nothing; may block on file and network work (never under the lock).
SharedContentCatalog load_public_content_catalog(const std::filesystem::path& library_dir, PublicCatalogSource& source);
SharedContentCatalog load_public_content_catalog(const std::filesystem::path& library_dir);

// The command: the library path's parent directory ("Missing library directory." without
// one), then the catalog as compact JSON.
Result<std::string> get_public_content_catalog(const std::string& library_path, PublicCatalogSource& source);
Result<std::string> get_public_content_catalog(const std::string& library_path);

}  // namespace eluvora::catalogs
