// The commentary file a user imports (and the "commentary.json" of a catalog package):
//
//   {"John 3:16": [{"author":"A","quote":"q","source":"s"}, {…,"endVerse":18}], …}
//
//   reference  "<book name> <chapter>:<verse>", split at the last space, then the first ":";
//              the book name resolves through the book aliases, chapter 1–200 and verse
//              1–999 in canonical decimal
//   file       leading U+FEFF characters skipped; 1 to 100,000 members; a member named twice
//              keeps its later value; at most 80,000,000 bytes
#pragma once

#include "commentaries/records.hpp"
#include "support/result.hpp"

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace eluvora::commentaries {

inline constexpr std::size_t MAX_COMMENTARY_FILE_BYTES = 80'000'000;

struct CommentaryReference {
    std::string book_code;
    std::uint32_t chapter = 0;
    std::uint32_t verse = 0;
};

// Reads the file into passages in ascending (code bytes, chapter, verse) order. Limits of
// the quotations themselves are the installer's.
Result<std::vector<CommentaryPassage>> parse_commentary_file(std::string_view text);

// One reference; `cache` keeps each book-name text's code for the file being read.
Result<CommentaryReference> parse_commentary_reference(std::string_view reference,
                                                       std::map<std::string, std::string, std::less<>>& cache);

// Reads the file and installs it as one source named `name`, its source checksum the SHA-256
// of `contents` as received. A file already imported is a success that changes nothing. On
// any failure the library is unchanged.
Status import_passage_commentaries(const std::string& library_path, std::string_view name, std::string_view contents);

}  // namespace eluvora::commentaries
