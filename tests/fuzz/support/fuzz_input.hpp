// What the fuzz targets share: the input as text, the target's keywords (its dictionary),
// JSON trees and ZIP archives built from fuzz bytes so that the fuzzer gets past the first
// check of a structured format, and a scratch library for the targets that install.
//
// A target that takes structured input reads an input whose first byte is STRUCTURED as a
// recipe for a tree or an archive, and any other input as the file itself, so that real files
// (the seeds) and their mutations are read as they are.
#pragma once

#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::fuzz {

inline constexpr std::uint8_t STRUCTURED = 0x01;

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The entries of a libFuzzer dictionary file (`name="value"` or `"value"` lines, "\\", "\""
// and "\xNN" escapes), read once per path; a value written with JSON quotes ("\"key\"") is
// given without them. A missing or unreadable file stops the target.
const std::vector<std::string>& keywords(const char* dictionary_path);

// Stops the target with a message: a property of the reader did not hold.
[[noreturn]] void property_failed(std::string_view what, std::string_view detail);

// One JSON value built from the provider: objects (keys mostly keywords, sometimes repeated),
// arrays, strings (keywords or raw bytes, which may be invalid UTF-8 or lone surrogates),
// numbers at the edges of the integer types, booleans and null, at most max_depth deep.
std::string json_from(FuzzedDataProvider& provider, const std::vector<std::string>& words, int max_depth = 10);

// Text made of up to max_pieces keywords and short runs of raw bytes, in the order the provider
// gives them: a page or a line built from the format's own pieces.
std::string pieces_from(FuzzedDataProvider& provider, const std::vector<std::string>& words, std::size_t max_pieces);

// The input as JSON text: the recipe's tree when it starts with STRUCTURED, else the bytes.
std::string json_input(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& words);

// One entry of an archive to build: a directory when the name ends in "/".
struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    bool symbolic_link = false;
};

// A ZIP archive of the entries, written by libzip (names stored byte for byte; a repeated
// name is left out, as libzip refuses it).
std::string make_zip(const std::vector<ZipEntry>& entries);

// An archive built from the provider: up to max_entries entries whose names are keywords
// (sometimes with a suffix) or raw bytes, whose data comes from `data` (or raw bytes when it is
// empty), and then sometimes one byte changed or the archive cut short.
std::string zip_from(FuzzedDataProvider& provider, const std::vector<std::string>& words, std::size_t max_entries,
                     const std::function<std::string(FuzzedDataProvider&)>& data = {});

// A library file made once (opened and migrated by the program's own open), copied into
// place before each input so that no input sees what an earlier one wrote. Connections run
// without the write-ahead log, so the file alone is the library.
class ScratchLibrary {
public:
    ScratchLibrary();
    ~ScratchLibrary();
    ScratchLibrary(const ScratchLibrary&) = delete;
    ScratchLibrary& operator=(const ScratchLibrary&) = delete;

    // The path of a fresh copy of the migrated library.
    const std::string& fresh();
    // A connection to a fresh copy; the target stops when it cannot open.
    sqlite::Database open_fresh();

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_template;
    std::string m_path;
};

}  // namespace eluvora::fuzz
