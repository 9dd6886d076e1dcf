// Lookup and decompression of the embedded files.
#include "host/embedded_files.hpp"

#include "host/embedded_table.hpp"
#include "support/ascii.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstring>
#include <utility>

namespace eluvora::host {

namespace {

// Must match tools/embed.cpp.
std::uint64_t path_hash(std::uint32_t seed, std::string_view key) {
    std::uint64_t h = 14695981039346656037ull ^ (static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull);
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

EmbeddedFile view(const generated::TableEntry& entry) {
    return {entry.path, std::string_view(generated::blob + entry.offset, entry.compressed_size), entry.size};
}

}  // namespace

std::optional<EmbeddedFile> find_embedded_file(std::string_view path) {
    if (generated::table_size == 0) return std::nullopt;
    std::uint32_t seed = generated::seeds[path_hash(0, path) % generated::seed_count];
    const auto& entry = generated::table[path_hash(seed, path) % generated::table_size];
    if (path != entry.path) return std::nullopt;
    return view(entry);
}

std::vector<EmbeddedFile> embedded_files() {
    std::vector<EmbeddedFile> out;
    out.reserve(generated::table_size);
    for (std::size_t i = 0; i < generated::table_size; ++i) out.push_back(view(generated::table[i]));
    return out;
}

Result<std::string> decompress(const EmbeddedFile& file) {
    std::string out(file.size, '\0');
    std::size_t size = out.size();
    auto status = BrotliDecoderDecompress(file.compressed.size(), reinterpret_cast<const uint8_t*>(file.compressed.data()),
                                          &size, reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) {
        return fail("The embedded file " + std::string(file.path) + " could not be decompressed.");
    }
    return out;
}

std::optional<std::string> embedded_file(std::string_view path) {
    auto file = find_embedded_file(path);
    if (!file) return std::nullopt;
    auto data = decompress(*file);
    if (!data.ok()) return std::nullopt;
    return std::move(data).value();
}

std::string_view bridge_script() {
    for (std::size_t i = 0; i < generated::raw_size; ++i) {
        if (std::strcmp(generated::raw[i].name, "bridge") == 0) {
            return {generated::blob + generated::raw[i].offset, generated::raw[i].size};
        }
    }
    return {};
}

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 33> types{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".avif", "image/avif"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".pfb", "application/x-font-type1"},
        {".bcmap", "application/octet-stream"},
        {".gz", "application/gzip"},
        {".txt", "text/plain; charset=utf-8"},
        {".md", "text/markdown; charset=utf-8"},
        {".xml", "application/xml"},
        {".pdf", "application/pdf"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".webm", "video/webm"},
        {".mp4", "video/mp4"},
        {".m4a", "audio/mp4"},
        {".wav", "audio/wav"},
    }};
    if (path.ends_with("/LICENSE") || path.ends_with("/LICENCE")) return "text/plain; charset=utf-8";
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    const std::string extension = ascii::to_lower(path.substr(dot));
    for (const auto& [ext, type] : types) {
        if (ext == extension) return type;
    }
    return "application/octet-stream";
}

}  // namespace eluvora::host
