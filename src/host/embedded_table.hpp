// The generated embedded file table, as tools/embed.cpp writes it (one generated source per
// build). Only src/host/embedded_files.cpp reads these names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eluvora::host::generated {

struct TableEntry {
    const char* path;             // absolute, "/index.html"
    std::uint64_t offset;         // of the Brotli data in the blob
    std::uint64_t compressed_size;
    std::uint64_t size;           // decompressed
};

struct RawEntry {
    const char* name;
    std::uint64_t offset;
    std::uint64_t size;
};

extern const char* const blob;
extern const std::size_t blob_size;
extern const TableEntry table[];  // in perfect-hash slot order
extern const std::size_t table_size;
extern const std::uint32_t seeds[];
extern const std::size_t seed_count;
extern const RawEntry raw[];
extern const std::size_t raw_size;

}  // namespace eluvora::host::generated
