// The refresh of the public content catalog and its cache file.
#include "catalogs/public_catalog.hpp"

#include <atomic>
#include <fstream>
#include <system_error>

namespace eluvora::catalogs {

namespace {

// The whole file when it holds at most the limit; nothing otherwise.
std::optional<std::string> read_limited(const std::filesystem::path& path, std::uint64_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    const auto got = static_cast<std::uint64_t>(in.gcount());
    if (got > limit) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

std::optional<ContentCatalog> accept(std::string_view bytes, const downloads::ContentHosting& hosting) {
    auto catalog = parse_content_catalog(bytes);
    if (!catalog.ok()) return std::nullopt;
    if (!validate_content_catalog(catalog.value(), hosting).ok()) return std::nullopt;
    return std::move(catalog).value();
}

// Writes under a temporary name and renames it over the cache file, so the cache file is
// always a whole earlier response; any failure leaves it as it was and is ignored.
void write_cache_file(const std::filesystem::path& library_dir, const std::filesystem::path& cache_path,
                      std::string_view bytes) {
    std::error_code error;
    std::filesystem::create_directories(library_dir, error);
    if (error) return;
    std::filesystem::path temporary = cache_path;
    temporary.replace_extension("json.tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) return;
    }
    std::filesystem::rename(temporary, cache_path, error);
}

}  // namespace

PublicCatalogSource PublicCatalogSource::program() {
    return {public_catalog_cache(), downloads::program_download_engine(), downloads::load_content_hosting(),
            [] { return std::chrono::steady_clock::now(); }};
}

SharedContentCatalog load_public_content_catalog(const std::filesystem::path& library_dir, PublicCatalogSource& source) {
    const std::filesystem::path cache_path = library_dir / PUBLIC_CATALOG_FILE_NAME;
    PublicCatalogCache& cache = source.cache;
    {
        std::unique_lock guard(cache.lock);
        const auto now = source.now();
        if (cache.refreshed_at && now - *cache.refreshed_at < public_catalog_refresh_interval) {
            SharedContentCatalog current = cache.catalog;
            guard.unlock();
            return current ? current : load_bundled_content_catalog();
        }
        cache.refreshed_at = now;
        if (!cache.catalog) {
            // The file's age plays no part: a valid cache stands until a fetch replaces it.
            if (auto bytes = read_limited(cache_path, PUBLIC_CATALOG_MAX_BYTES))
                if (auto catalog = accept(*bytes, source.hosting))
                    cache.catalog = std::make_shared<const ContentCatalog>(std::move(*catalog));
        }
    }

    // A cancel flag of its own that nothing sets: this fetch is no download operation.
    const std::atomic<bool> never_cancelled{false};
    for (const std::string* host : {&source.hosting.base_url, &source.hosting.fallback_url}) {
        auto body = source.engine.download_bytes(*host + "/catalog.json", PUBLIC_CATALOG_MAX_BYTES, never_cancelled, nullptr);
        if (!body.ok()) continue;
        const std::string_view bytes = body->view();
        auto catalog = accept(bytes, source.hosting);
        if (!catalog) continue;
        auto shared = std::make_shared<const ContentCatalog>(std::move(*catalog));
        {
            std::lock_guard guard(cache.lock);
            cache.catalog = shared;
        }
        write_cache_file(library_dir, cache_path, bytes);
        return shared;
    }
    return current_content_catalog(cache);
}

PublicCatalogSource& program_source() {
    static PublicCatalogSource source = PublicCatalogSource::program();
    return source;
}

SharedContentCatalog load_public_content_catalog(const std::filesystem::path& library_dir) {
    return load_public_content_catalog(library_dir, program_source());
}

Result<std::string> get_public_content_catalog(const std::string& library_path, PublicCatalogSource& source) {
    const std::filesystem::path directory = std::filesystem::path(library_path).parent_path();
    if (directory.empty()) return fail("Missing library directory.");
    SharedContentCatalog catalog = load_public_content_catalog(directory, source);
    // The shared catalog is immutable, so it is written straight from the shared reference.
    return content_catalog_json(*catalog);
}

Result<std::string> get_public_content_catalog(const std::string& library_path) {
    return get_public_content_catalog(library_path, program_source());
}

}  // namespace eluvora::catalogs
