// Reading ZIP archives on libzip: entries in central-directory order with their stored names,
// declared sizes, host system and external attributes, and bounded reads of stored or
// deflated entries whose CRC-32 is checked when their end is reached.
//
// Failures of the reader itself read "invalid Zip archive: <reason>" (a damaged directory,
// local header or data) or "unsupported Zip archive: <reason>" (a compression method or an
// encryption that is not supported); callers that have their own sentences use those instead.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace eluvora::zip {

// Host systems of the "version made by" field that matter to us.
inline constexpr std::uint8_t HOST_UNIX = 3;

struct Entry {
    std::uint64_t index = 0;
    std::string name;                    // as stored, byte for byte (no encoding guess)
    std::uint64_t size = 0;              // declared uncompressed size
    std::uint64_t compressed_size = 0;
    std::uint16_t compression_method = 0;
    bool encrypted = false;
    std::uint8_t host_system = 0;        // "version made by", high byte
    std::uint32_t external_attributes = 0;

    // Made on Unix with the file-type bits of a symbolic link.
    bool is_symbolic_link() const;
    // The stored name ends with "/".
    bool is_directory() const;
};

// One entry opened for reading. Reads decompress; the CRC-32 is checked when the end is read.
class EntryReader {
public:
    EntryReader(EntryReader&&) noexcept;
    EntryReader& operator=(EntryReader&&) noexcept;
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;
    ~EntryReader();

    // Up to `capacity` bytes into `buffer`; 0 at the end. A damaged stream or a CRC mismatch
    // at the end is the reader's description.
    Result<std::size_t> read(char* buffer, std::size_t capacity);
    // Reads until the end, but never more than max_bytes + 1 bytes, so that the caller can
    // tell "exactly max_bytes" from "more". The CRC-32 is checked only when the end is reached
    // within that bound.
    Result<std::string> read_at_most(std::uint64_t max_bytes);

private:
    friend class Archive;
    explicit EntryReader(::zip_file* file) : m_file(file) {}
    ::zip_file* m_file = nullptr;
};

// An open archive. Not copyable; movable. An archive opened on memory reads those bytes in
// place: they must outlive the archive and every reader opened from it.
class Archive {
public:
    static Result<Archive> open_memory(std::string_view bytes);
    static Result<Archive> open_file(const std::string& path);

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive();

    std::uint64_t entry_count() const;
    // Directory facts of one entry (no data is read).
    Result<Entry> entry(std::uint64_t index) const;
    // The index of the entry stored under exactly this name, if any.
    std::optional<std::uint64_t> find(std::string_view name) const;
    // Opens the entry for reading: checks its local header, method and encryption.
    Result<EntryReader> open(std::uint64_t index) const;

private:
    explicit Archive(::zip* archive) : m_archive(archive) {}
    ::zip* m_archive = nullptr;
};

// A stored name that could leave the folder it is extracted into: a NUL character, an
// absolute name ("/", "\" or a drive prefix such as "C:"), or a ".." that climbs above the
// root ("/" and "\" both separate; "." parts are ignored).
bool is_unsafe_entry_name(std::string_view name);

}  // namespace eluvora::zip
