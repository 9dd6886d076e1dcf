// The content catalog: what the program's own content host serves for download (Bible
// archives, audio book archives and chapter files, each with its URL, size and SHA-256), its
// validation against the content hosting settings, the built-in copy compiled into the
// program, and the process-wide current catalog that every reader goes through.
//
// A catalog is read, validated, and only then shared; from then on it is immutable and handed
// out by reference count, never copied.
#pragma once

#include "downloads/content_hosting.hpp"
#include "catalogs/catalog.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::catalogs {

using scripture::CatalogBible;

struct ContentAudioChapter {
    std::uint32_t chapter = 0;
    std::string url;
    std::uint64_t bytes = 0;
    std::string sha256;
    friend bool operator==(const ContentAudioChapter&, const ContentAudioChapter&) = default;
};

struct ContentAudioBook {
    std::uint32_t number = 0;
    std::string code;
    std::string name;
    std::string source_url;           // "sourceUrl"
    std::uint64_t chapter_count = 0;  // "chapterCount"
    std::string download_url;         // "downloadUrl"
    std::uint64_t download_bytes = 0; // "downloadBytes"
    std::string sha256;
    std::vector<ContentAudioChapter> chapters;
    friend bool operator==(const ContentAudioBook&, const ContentAudioBook&) = default;
};

struct ContentAudioEdition {
    std::string id;
    std::string name;
    std::string abbreviation;
    std::string language;
    std::string translation;
    std::string narrator;
    std::string timing;
    std::string directory;
    std::string provider;
    std::string source_url;        // "sourceUrl"
    std::uint64_t book_count = 0;  // "bookCount"
    std::vector<std::string> text_edition_ids;  // "textEditionIds"
    std::string license_url;       // "licenseUrl"
    std::string attribution;
    std::vector<ContentAudioBook> books;
    friend bool operator==(const ContentAudioEdition&, const ContentAudioEdition&) = default;
};

struct ContentCatalog {
    std::uint32_t schema = 0;
    std::string revision;
    std::vector<CatalogBible> bibles;
    std::vector<ContentAudioEdition> audio;
    friend bool operator==(const ContentCatalog&, const ContentCatalog&) = default;
};

using SharedContentCatalog = std::shared_ptr<const ContentCatalog>;

// Reads a catalog from bytes: every key of the four records required (absent, repeated, of
// another type or null refused), unknown keys skipped, each record also readable as an array
// of its values in table order; strings must be valid UTF-8; only white space may follow.
Result<ContentCatalog> parse_content_catalog(std::string_view bytes);

// The message of the first rule that fails ("Unsupported content catalog.", "Invalid Bible
// download metadata.", "Invalid audio edition metadata.", "Invalid audio book metadata.",
// "Invalid audio chapter metadata."), in catalog order; success otherwise.
Status validate_content_catalog(const ContentCatalog& catalog, const downloads::ContentHosting& hosting);
Status validate_content_catalog(const ContentCatalog& catalog);

// One file entry: size 1 to 200,000,000, a 64-digit hexadecimal digest, an absolute URL that
// is a trusted content URL and whose normalised path begins with the prefix.
bool is_catalog_download_url(std::string_view url, std::uint64_t size, std::string_view digest,
                             std::string_view path_prefix, const downloads::ContentHosting& hosting);

// Writes the catalog in the reply format: records' keys in table order, compact.
void write_content_catalog(json::Writer& writer, const ContentCatalog& catalog);
std::string content_catalog_json(const ContentCatalog& catalog);

// The built-in text and its one-time reading; a text that does not read or validate stops the
// program ("Bundled content catalog must be valid" / "Bundled content downloads must be valid").
std::string_view bundled_content_catalog_text();
SharedContentCatalog load_bundled_content_catalog();

// The process-wide current catalog: the one the public catalog refresh last accepted, with
// the time its last refresh began. One lock guards both; no file or network work under it.
struct PublicCatalogCache {
    std::mutex lock;
    SharedContentCatalog catalog;
    std::optional<std::chrono::steady_clock::time_point> refreshed_at;
};
PublicCatalogCache& public_catalog_cache();

// The cache's catalog when present, else the built-in one. Never fails.
SharedContentCatalog current_content_catalog();
SharedContentCatalog current_content_catalog(PublicCatalogCache& cache);

}  // namespace eluvora::catalogs
