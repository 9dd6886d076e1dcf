// Full-text search of the library: verses (by words, phrases or a chapter reference) and the
// study material (notes and study documents). Searching only reads the library.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::library {

inline constexpr std::size_t MAX_SEARCH_QUERY_CHARS = 200;
inline constexpr std::size_t SEARCH_PAGE_SIZE = 30;

enum class SearchScope { All, Bible, Notes, Resources };

struct SearchOptions {
    SearchScope scope = SearchScope::All;
    std::uint32_t offset = 0;
    std::optional<std::int64_t> translation_id;
    std::optional<std::string> book_code;

    // Object form (unknown keys refused) or an array of up to four values in field order.
    static Result<SearchOptions> deserialize(const json::Value& value);
};

struct VerseHit {
    std::int64_t translation_id = 0;
    std::string book_code;
    std::uint32_t chapter = 0;
    std::string book_name;
    std::string abbreviation;
    std::string language;
    std::string direction;
    std::string verse;
    std::string text;
};

struct VerseSearchResult {
    std::vector<VerseHit> verses;
    bool has_more = false;
    bool has_translations = false;
};

struct StudyNoteHit {
    std::int64_t id = 0;
    std::string title;
    std::string text;
    std::optional<std::string> notebook;
};

struct StudyResourceHit {
    std::int64_t id = 0;
    std::string name;
    std::string text;
    std::uint64_t section = 0;
};

struct StudySearchResult {
    VerseSearchResult verse_part;
    std::vector<StudyNoteHit> notes;
    std::vector<StudyResourceHit> resources;
    bool more_notes = false;
    bool more_resources = false;
};

struct ResourceSection {
    std::string title;
    std::string text;
};

struct SearchReference {
    std::string book_key;
    std::uint32_t chapter = 0;
    std::optional<std::string> verse;
};

// The pieces of the match expression; pure.
std::vector<std::string> search_tokens(std::string_view text);
std::string reference_book_key(std::string_view text);
Status push_match_segment(std::string_view segment, bool is_phrase, std::vector<std::string>& parts);
Result<std::string> build_match_query(std::string_view query);
std::optional<SearchReference> parse_search_reference(std::string_view trimmed_query);

Result<std::vector<ResourceSection>> read_resource_sections(const json::Value& value);
std::uint64_t section_for_match(std::string_view highlighted_text, const std::vector<ResourceSection>& sections);

Result<VerseSearchResult> search_verses(sqlite::Database& db, std::string_view query, const SearchOptions& options);
Result<StudySearchResult> run_study_search(sqlite::Database& db, std::string_view query, const SearchOptions& options);

// The commands: open the library at path, search, close.
Result<VerseSearchResult> search_bible(const std::string& path, const std::string& query, const SearchOptions& options);
Result<StudySearchResult> search_study(const std::string& path, const std::string& query, const SearchOptions& options);

std::string serialize(const VerseSearchResult& result);
std::string serialize(const StudySearchResult& result);

}  // namespace eluvora::library
