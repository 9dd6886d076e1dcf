// The files the program carries (the web interface and the host's test pages under
// "/__test/"), each stored Brotli-compressed and found by a perfect hash of its absolute path.
// A lookup decompresses the whole file; nothing is kept decompressed.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::host {

struct EmbeddedFile {
    std::string_view path;        // "/index.html"
    std::string_view compressed;  // Brotli data
    std::uint64_t size = 0;       // decompressed
};

// The entry for an absolute path ("/" included), or nullopt.
std::optional<EmbeddedFile> find_embedded_file(std::string_view path);
// Every entry, in table order.
std::vector<EmbeddedFile> embedded_files();
// The decompressed bytes; a failure means a broken build.
Result<std::string> decompress(const EmbeddedFile& file);
// The decompressed bytes of a path, or nullopt when it is not in the table.
std::optional<std::string> embedded_file(std::string_view path);

// The page bridge script, carried as it was written.
std::string_view bridge_script();

// The content type a file is served with, by its extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace eluvora::host
