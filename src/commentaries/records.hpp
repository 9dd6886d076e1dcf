// Commentary records: a quotation (`CommentaryEntry`), one verse of a source with its
// quotations (`CommentaryPassage`), their compact JSON form, the rules every stored source
// keeps, and the content checksum that names a source independently of its file's layout.
//
// The written form is a contract shared with the built-in commentary catalog and with study
// backups: the same passages always give the same bytes, hence the same digest.
//
//   entry    {"author":…,"quote":…,"source":…[,"endVerse":N]}   (no endVerse member when absent)
//   passage  {"bookCode":"JHN","chapter":3,"verse":16,"entries":[entry,…]}
//   list     [passage,…]  — compact: no white space outside strings
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::commentaries {

// One quotation. `end_verse`, when present, is the last verse of its range in the passage's
// chapter.
struct CommentaryEntry {
    std::string author;
    std::string quote;
    std::string source;
    std::optional<std::uint32_t> end_verse;

    // The reading rules of stored data and backups: an object with author, quote and source
    // (strings), endVerse absent, null or an unsigned 32-bit integer; any other key, or a key
    // given twice, is refused. The array form [author, quote, source(, endVerse)] is read too.
    static Result<CommentaryEntry> deserialize(const json::Value& value);
    void serialize(json::Writer& writer) const;

    friend bool operator==(const CommentaryEntry&, const CommentaryEntry&) = default;
};

// One verse of a source with its quotations in their given order.
struct CommentaryPassage {
    std::string book_code;
    std::uint32_t chapter = 0;
    std::uint32_t verse = 0;
    std::vector<CommentaryEntry> entries;

    void serialize(json::Writer& writer) const;

    friend bool operator==(const CommentaryPassage&, const CommentaryPassage&) = default;
};

// Limits of a source.
inline constexpr std::size_t MAX_COMMENTARY_PASSAGES = 100'000;
inline constexpr std::size_t MAX_COMMENTARY_ENTRIES = 2000;
inline constexpr std::uint32_t MAX_COMMENTARY_CHAPTER = 200;
inline constexpr std::uint32_t MAX_COMMENTARY_VERSE = 999;
inline constexpr std::size_t MAX_COMMENTARY_AUTHOR_BYTES = 2000;
inline constexpr std::size_t MAX_COMMENTARY_SOURCE_BYTES = 4000;
inline constexpr std::size_t MAX_COMMENTARY_QUOTE_BYTES = 1'000'000;

// The entries list as stored in passage_commentaries.data: "[entry,…]".
std::string commentary_entries_json(const std::vector<CommentaryEntry>& entries);
// The passage list in the written form; the text the content checksum hashes.
std::string commentary_passages_json(const std::vector<CommentaryPassage>& passages);

// SHA-256 of commentary_passages_json(passages), 64 lower-case hexadecimal digits. Callers
// pass validated (hence ascending) lists.
std::string commentary_content_sha256(const std::vector<CommentaryPassage>& passages);

// Checks a whole source, stopping at the first failure:
//   "Expected 1–100,000 commentary passages."
//   "Invalid, unordered or repeated commentary reference."  (code, chapter, verse, order)
//   "Invalid commentary quotations."                         (entry counts and limits)
Status validate_commentary_passages(const std::vector<CommentaryPassage>& passages);

// Reads a stored entries list (a JSON array of entries; only white space may follow).
// Failures are the JSON reader's text.
Result<std::vector<CommentaryEntry>> parse_commentary_entries(std::string_view text);

}  // namespace eluvora::commentaries
