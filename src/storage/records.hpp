// What a reader looks at: a chapter's address (ReadingPosition), a stored chapter (Chapter)
// and the tree of its content (ContentNode), with their exact JSON forms. The stored text of a
// chapter (chapters.content) is exactly what Chapter::serialize writes:
//
//   {"number":N,"content":[NODE,...]}
//   NODE = {"type":"text","text":"..."}
//        | {"type":"element","tag":"...","attributes":{"name":"value",...},"children":[NODE,...]}
//
// compact, members in this order, attributes in byte order of their names.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::library {

// A chapter of one installed translation: {"translationId","bookCode","chapter"}. Any id, any
// book code (compared exactly) and any chapter number are valid values; whether the chapter
// exists is for the operation that uses the position to find out.
struct ReadingPosition {
    std::int64_t translation_id = 0;
    std::string book_code;
    std::uint32_t chapter = 0;  // 0: the book's introduction

    // Object form (other members ignored) or array form [translationId, bookCode, chapter].
    static Result<ReadingPosition> deserialize(const json::Value& value);
    // The object {"translationId":…,"bookCode":…,"chapter":…}, compact.
    void serialize(json::Writer& writer) const;
    std::string serialize() const;

    bool operator==(const ReadingPosition&) const = default;
};

// One node of a chapter's content: a run of text, or an element with its attributes (one per
// name, ordered by name byte by byte) and its children. A node owns its subtree.
struct ContentNode {
    enum class Type { Text, Element };
    Type type = Type::Text;
    std::string text;  // Type::Text
    std::string tag;   // Type::Element
    std::map<std::string, std::string> attributes;
    std::vector<ContentNode> children;

    static ContentNode text_node(std::string text);
    static ContentNode element(std::string tag, std::map<std::string, std::string> attributes = {},
                               std::vector<ContentNode> children = {});

    // Appends the JSON array of the nodes.
    static void serialize(const std::vector<ContentNode>& nodes, json::Writer& writer);
    // Reads a JSON array of nodes. Members a variant does not define are dropped.
    static Result<std::vector<ContentNode>> deserialize(const json::Value& value);

    bool operator==(const ContentNode&) const = default;
};

struct Chapter {
    std::uint32_t number = 0;
    std::vector<ContentNode> content;

    // The stored text. Cannot fail.
    std::string serialize() const;
    // Reads a stored chapter text; refusals are the JSON reader's text with line and column.
    static Result<Chapter> deserialize(std::string_view text);
    static Result<Chapter> deserialize(const json::Value& value);
    // Whether the text is exactly what serialize writes for the chapter it reads as, checked in
    // one pass without building the tree: such a text can be answered as it is stored. False
    // for every other text, readable or not (those go through deserialize and serialize).
    static bool is_canonical_text(std::string_view text);

    bool operator==(const Chapter&) const = default;
};

}  // namespace eluvora::library
