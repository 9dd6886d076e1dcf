// Reading and removing installed commentaries: the source list (and which sources comment on
// a book), the quotations that apply to one verse, and the removal of a source.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::commentaries {

struct CommentarySource {
    std::int64_t id = 0;
    std::string name;
    std::string sha256;
    bool covers_book = true;  // no book asked, or a non-blank quotation stored in that book

    void serialize(json::Writer& writer) const;
};

// One quotation that applies to the asked verse. (source_id, start_verse, entry_index) names
// it within a chapter, so the interface shows a ranged quotation once across several verses.
struct PassageCommentaryEntry {
    std::int64_t source_id = 0;
    std::uint32_t start_verse = 0;
    std::uint64_t entry_index = 0;  // position among all quotations stored with the passage
    std::string author;
    std::string quote;
    std::string source;
    std::optional<std::uint32_t> end_verse;
    // The quotation's emphasis as its package gave it ({"quote": stretches}, compact JSON),
    // written as "emphasis" after the record's own keys; none for a quotation without.
    std::optional<std::string> emphasis;

    void serialize(json::Writer& writer) const;
};

struct PassageCommentaries {
    std::vector<CommentarySource> sources;
    std::vector<PassageCommentaryEntry> entries;

    void serialize(json::Writer& writer) const;
};

// Every installed source in ascending id. "Blank" quotations (only tab, line feed, carriage
// return and space) do not make a source cover a book.
Result<std::vector<CommentarySource>> list_commentary_sources(sqlite::Database& db,
                                                              const std::optional<std::string>& book_code);

Result<std::vector<CommentarySource>> get_commentary_sources(const std::string& library_path,
                                                             const std::optional<std::string>& book_code);

// The quotations stored at the verse, and those stored earlier in the chapter whose range
// reaches it, by source, start verse and stored position. "Invalid commentary passage." for a
// code that is not 3 of A–Z/0–9, a chapter outside 1–200 or a verse outside 1–999.
Result<PassageCommentaries> get_passage_commentaries(const std::string& library_path, const std::string& book_code,
                                                     std::uint32_t chapter, std::uint32_t verse);

// Deletes the source and, through the cascade, its passages. An unknown id is no failure.
Status remove_passage_commentaries(const std::string& library_path, std::int64_t id);

}  // namespace eluvora::commentaries
