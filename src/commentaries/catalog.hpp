// The built-in commentary catalog: the published reference for the commentary packages of the
// content host. Downloads find an entry by its id and check the package against it; every
// install refuses a source that claims an entry's source checksum with other content.
//
// The text is written at build time by the content host builder from the packages it makes,
// so every size, count and digest below describes a real file.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::commentaries {

struct CommentaryCatalogEntry {
    std::string id;             // matched exactly, case included
    std::string name;           // becomes the installed source's name
    std::string description;
    std::string download_url;   // <content host>/study/commentaries/<id>/v1/commentary.zip
    std::uint64_t download_bytes = 0;
    std::string sha256;         // of the package file
    std::string source_sha256;  // of the package's "commentary.json"
    std::string content_sha256; // commentary_content_sha256 of the passages read from it
    std::uint64_t passage_count = 0;
    std::uint64_t entry_count = 0;
    std::string source_url;
    std::string license_url;
    std::string attribution;
};

// Reads a catalog text (a JSON array of entries; keys outside the record are skipped).
Result<std::vector<CommentaryCatalogEntry>> parse_commentary_catalog(std::string_view text);

// The built-in list, read once per process and shared read-only. A built-in text that does
// not read stops the program.
const std::vector<CommentaryCatalogEntry>& commentary_catalog();

// The first entry with this id, or null.
const CommentaryCatalogEntry* find_commentary_catalog_entry(std::string_view id);

}  // namespace eluvora::commentaries
