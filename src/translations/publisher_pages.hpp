// Publisher chapter pages: one HTML page per chapter, as WordProject publishes its editions.
// Decoding the page's bytes to text (UTF-8 with the publisher's stray windows-1252 bytes, byte
// order marks, meta declarations through the Encoding Standard's label table), parsing it with
// gumbo, reading the chapter's verses, and finding the links to the book's other chapters.
//
// Pages come from outside, so nothing here may be steered into unbounded work by them: gumbo
// records no errors (its error records copy the open-element stack), its tree lives in an
// arena that is dropped whole (gumbo frees its tree recursively), and every walk of the tree
// here keeps its own stack instead of recursing.
#pragma once

#include "support/result.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace eluvora::scripture {

// One verse of one page, in page order. The label is 1 to 30 ASCII letters, digits or "-";
// the text's words are joined by single spaces (it may be empty).
struct PublisherVerse {
    std::string label;
    std::string text;

    bool operator==(const PublisherVerse&) const = default;
};

// A parsed HTML document. Movable, not copyable; the tree lives as long as the document.
class HtmlDocument {
public:
    // A page with more start tags than this is not parsed (no real chapter page comes near).
    static constexpr std::size_t max_start_tags = 50'000;

    // Parses UTF-8 text as a whole HTML document (WHATWG tree construction). A text beyond the
    // start-tag bound, or whose tree outgrows the parser's memory bound, gives a document
    // without a tree: root() is null.
    static HtmlDocument parse(std::string_view text);

    HtmlDocument(HtmlDocument&&) noexcept;
    HtmlDocument& operator=(HtmlDocument&&) noexcept;
    ~HtmlDocument();

    const GumboInternalNode* root() const;

    struct Arena;

private:
    HtmlDocument() = default;
    std::unique_ptr<Arena> m_arena;
    GumboInternalOutput* m_output = nullptr;
};

// The chapter a page file name, URL path or link names: "1.htm", "C012.htm", "../01/5.htm#top"
// name chapters 1, 12 and 5; the number must lie in 1 to 200. None for anything else.
std::optional<std::uint32_t> parse_chapter_page_number(std::string_view text);

// The page's text. Fails with "The publisher text contains invalid characters.".
Result<std::string> decode_publisher_page(std::string_view bytes);

// The verses of a parsed chapter page, repeats included, in marker order. A document without
// a tree fails with "The publisher page is too complex to read.".
Result<std::vector<PublisherVerse>> parse_publisher_chapter_page(const HtmlDocument& document);

// The pages of the same book that this page links to (same host, https, same folder, link text
// ending in the chapter's number), ascending by chapter, plus the base page itself when its
// name is a chapter page. Fails with "Invalid publisher page URL." when base_url is no URL.
Result<std::map<std::uint32_t, std::string>> collect_chapter_page_links(const HtmlDocument& document,
                                                                        std::string_view base_url);

}  // namespace eluvora::scripture
