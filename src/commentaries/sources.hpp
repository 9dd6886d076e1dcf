// Installing and reading back commentary sources. A source reaches the library by three
// roads — a user's file, a downloaded catalog package and a study backup being restored — and
// all of them store it through install_commentary_source, the one writer of these tables:
//
//   commentary_sources    id INTEGER PRIMARY KEY · name TEXT · sha256 TEXT UNIQUE (source checksum)
//   passage_commentaries  source_id → commentary_sources(id) ON DELETE CASCADE · book_code ·
//                         chapter · verse · data (the entries list, compact JSON)
#pragma once

#include "commentaries/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace eluvora::commentaries {

struct InstalledCommentarySource {
    std::int64_t id = 0;
    bool added = false;  // false: the same source was already installed and nothing was written
};

// Checks and stores one source inside the caller's transaction (it never begins, commits or
// rolls back). `sha256` is the source checksum (the SHA-256 of the file the source came from),
// accepted in either case and stored in lower case; the name is stored unchanged.
//   "Invalid commentary source metadata."                          blank or >500-byte name, bad checksum
//   validate_commentary_passages' sentences
//   "The commentary content does not match its published source." the catalog names the checksum
//                                                                  with another content checksum
//   "This commentary source conflicts with the installed copy."   same checksum, other content
//   SQLite's message                                               any database failure
// On any failure the caller rolls back and nothing of the source stays.
Result<InstalledCommentarySource> install_commentary_source(sqlite::Database& db, std::string_view name,
                                                            std::string_view sha256,
                                                            const std::vector<CommentaryPassage>& passages);

// One source's passages in ascending (book code, chapter, verse) order; empty when the source
// has no rows. Failures are the database's text (a stored entries list that does not read is
// a conversion failure of its column).
Result<std::vector<CommentaryPassage>> load_commentary_passages(sqlite::Database& db, std::int64_t source_id);

// Reads one row of "SELECT book_code,chapter,verse,data …" into a passage.
Result<CommentaryPassage> read_commentary_passage_row(const sqlite::Statement& row);

}  // namespace eluvora::commentaries
