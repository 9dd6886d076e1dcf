// Whole commentary books kept as PDF study documents, found again by the SHA-256 of their
// decoded bytes: which books of the built-in list of downloadable commentary books are in the
// library, and which stored PDF a note's citation points to. The library keeps no digest of a
// study document, so every search decodes and hashes its candidates, newest first.
#pragma once

#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::commentaries {

// The native reading of one entry of the built-in book list (other keys are the interface's).
struct CommentaryBook {
    std::string id;
    std::string name;
    std::string sha256;
};

// The built-in list text (a JSON array); read on every call of the command.
std::string_view commentary_books_text();
Result<std::vector<CommentaryBook>> parse_commentary_books(std::string_view text);

// The newest PDF resource (named exactly `name`, when given) whose decoded bytes hash to
// `digest` (compared exactly: pass it in lower case). A candidate whose data is not text is
// "Invalid type"; one whose data is not Base64 is passed over.
Result<std::optional<std::int64_t>> find_stored_pdf(sqlite::Database& db, const std::optional<std::string>& name,
                                                    std::string_view digest);

// The PDF a citation names: one with the title and bytes, else the newest with the bytes.
Result<std::optional<std::int64_t>> find_cited_pdf(const std::string& library_path, const std::string& title,
                                                   std::string_view sha256);

// Book id → resource id for the books of `books_text` stored under "<name>.pdf" with their
// bytes, only the book `id` when one is given.
Result<std::map<std::string, std::int64_t>> get_downloaded_commentary_books(const std::string& library_path,
                                                                            const std::optional<std::string>& id,
                                                                            std::string_view books_text =
                                                                                commentary_books_text());

}  // namespace eluvora::commentaries
