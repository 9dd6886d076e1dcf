// The USX parser: one USX 2 or 3 document (one book) becomes the book's code and name, the
// content tree of each chapter as it will be stored, and the plain text of every verse, or one
// English sentence that says what is wrong with it. A pure function: no files, no database.
//
// Three stages, each finished before the next begins:
//   1. reading: XML events become a ContentNode tree (at most 500,000 events, each attribute
//      counting as one; no element at document depth 64 or more, so that every stored chapter
//      can be read back);
//   2. book level: root, version, book code and name; the root's children split into chapters
//      at chapter milestones (chapter 0 is the introduction, kept only when it has content);
//   3. verse pass: verse milestones found in each chapter and their texts gathered, leaving
//      out notes, headings and alternate numbers.
#pragma once

#include "storage/records.hpp"
#include "support/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace eluvora::scripture {

// At most this many reader events are handled per document, the end of input included; each
// attribute of a tag counts as one more.
inline constexpr std::uint32_t USX_MAX_EVENTS = 500'000;
// The deepest document depth an element may have (the root is depth 1). A stored chapter
// leaves the root out, and the chapter reader reads elements down to stored depth 62.
inline constexpr std::size_t USX_MAX_ELEMENT_DEPTH = 63;

struct ParsedVerse {
    std::string label;          // the milestone's "number" as written (1 to 32 bytes)
    std::uint32_t chapter = 0;  // at least 1
    std::string text;           // words joined by single spaces; may be empty

    bool operator==(const ParsedVerse&) const = default;
};

struct UsxBook {
    std::string code;  // upper-cased "code" of the book element: three ASCII letters or digits
    std::string name;  // from the toc2, h or toc1 paragraph, else the code
    std::vector<library::Chapter> chapters;  // document order; number 0 is the introduction
    std::vector<ParsedVerse> verses;         // document order, across chapters
};

// Parses one USX document. On failure nothing partial is returned.
Result<UsxBook> parse_usx_book(std::string_view content);

// The book name styles, in the order they are consulted.
inline constexpr std::string_view USX_BOOK_NAME_STYLES[] = {"toc2", "h", "toc1"};

// For each style in order, the first "para" of nodes (not their descendants) with that style;
// its text trimmed of white space is the name when not empty. None when no style gives one.
std::optional<std::string> find_usx_book_name(const std::vector<library::ContentNode>& nodes,
                                              std::span<const std::string_view> styles);

// Walks nodes for verse milestones and text. open_verse is an index into verses; labels holds
// the labels already started in this chapter. Verse texts are gathered raw (not yet joined).
Status collect_usx_verses(const std::vector<library::ContentNode>& nodes, std::string_view book_code,
                          std::uint32_t chapter, std::optional<std::size_t>& open_verse,
                          std::unordered_set<std::string>& labels, std::vector<ParsedVerse>& verses);

// Whether the node is, or holds at any depth, an element "verse" with a "number" attribute.
bool contains_verse_start(const library::ContentNode& node);

// All text below the node in document order, nothing left out, nothing added.
std::string node_text(const library::ContentNode& node);

}  // namespace eluvora::scripture
