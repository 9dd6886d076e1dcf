// The note document walk. Each node is checked in this order: depth, shape, "content",
// "marks", then its own rules by type (attributes, leaf or must-have-children, root only);
// a container checks each child's type before descending into it, one child at a time, so
// the first fault in document order is the one reported.
//
// | node               | modes | children                                   | text it adds            |
// |--------------------|-------|--------------------------------------------|-------------------------|
// | doc                | both  | block, at least one; root only             | its children's          |
// | paragraph, heading | both  | inline, may be empty                       | children's, then "\n"   |
// | blockquote         | both  | block, at least one                        | children's              |
// | bulletList         | both  | listItem, at least one                     | children's              |
// | orderedList        | both  | listItem, at least one                     | children's              |
// | listItem           | both  | paragraph first, then block                | children's              |
// | text               | both  | leaf                                       | its "text"              |
// | hardBreak          | both  | leaf                                       | "\n"                    |
// | passageCitation    | both  | leaf                                       | citation display text   |
// | table              | note  | tableRow, at least one                     | children's              |
// | tableRow           | note  | 1 to 48 tableCell / tableHeader            | children's              |
// | tableCell/Header   | note  | heading, paragraph, lists, blockquote, hr  | children's              |
// | horizontalRule     | note  | leaf                                       | "\n"                    |
// | link               | note  | text and hardBreak, at least one           | children's              |
// | noteLink           | note  | leaf                                       | its label               |
// | pdfCitation        | note  | leaf                                       | "title · p. 3–5"        |
// | wordStudyContext   | note  | leaf, never the root                       | attachment text, "\n"   |
#include "notes/document.hpp"

#include "notes/attachments.hpp"
#include "support/unicode.hpp"
#include "support/ascii.hpp"
#include "support/decimal.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace eluvora::notes {
namespace {

// Checks a parsed note document by recursion and gathers its plain text on the way.
// validate_note_document checks the root's type and starts validate_note_node at depth 0, which
// calls itself for each child and passes the same string along, so text is collected in document
// order. Helpers decide which types, marks, children and attributes the vocabulary permits;
// citations and word studies go to the attachment functions. The first error returns straight up
// through the recursion, and the text gathered so far is dropped. After a full walk the text is
// trimmed and its length checked.
constexpr const char* UNSUPPORTED = "This document contains unsupported formatting.";
constexpr const char* TOO_DEEP = "This document is nested too deeply.";
// The root is at depth 0, so 33 levels pass. The limit also bounds the recursion, and with it the
// stack that a document can use.
constexpr unsigned MAX_DEPTH = 32;

Error unsupported() { return fail(UNSUPPORTED); }

enum class NodeType {
    Doc, Paragraph, Heading, Blockquote, BulletList, OrderedList, ListItem, Text, HardBreak, PassageCitation,
    Table, TableRow, TableCell, TableHeader, HorizontalRule, Link, NoteLink, PdfCitation, WordStudyContext
};

// Gives nullopt for an unknown name and for a note-only name in a manuscript alike, so callers
// treat both as unsupported.
std::optional<NodeType> node_type(std::string_view name, Vocabulary vocabulary) {
    struct Entry {
        std::string_view name;
        NodeType type;
        bool note_only;
    };
    static constexpr Entry TYPES[] = {
        {"doc", NodeType::Doc, false},
        {"paragraph", NodeType::Paragraph, false},
        {"heading", NodeType::Heading, false},
        {"blockquote", NodeType::Blockquote, false},
        {"bulletList", NodeType::BulletList, false},
        {"orderedList", NodeType::OrderedList, false},
        {"listItem", NodeType::ListItem, false},
        {"text", NodeType::Text, false},
        {"hardBreak", NodeType::HardBreak, false},
        {"passageCitation", NodeType::PassageCitation, false},
        {"table", NodeType::Table, true},
        {"tableRow", NodeType::TableRow, true},
        {"tableCell", NodeType::TableCell, true},
        {"tableHeader", NodeType::TableHeader, true},
        {"horizontalRule", NodeType::HorizontalRule, true},
        {"link", NodeType::Link, true},
        {"noteLink", NodeType::NoteLink, true},
        {"pdfCitation", NodeType::PdfCitation, true},
        {"wordStudyContext", NodeType::WordStudyContext, true},
    };
    for (const Entry& e : TYPES) {
        if (e.name == name) {
            if (e.note_only && vocabulary == Vocabulary::Manuscript) return std::nullopt;
            return e.type;
        }
    }
    return std::nullopt;
}

// The vocabulary test here must agree with the note_only flags in node_type; a new block type
// needs an entry in both places.
bool is_block(NodeType t, Vocabulary vocabulary) {
    switch (t) {
        case NodeType::Paragraph:
        case NodeType::Heading:
        case NodeType::Blockquote:
        case NodeType::BulletList:
        case NodeType::OrderedList:
            return true;
        case NodeType::Table:
        case NodeType::HorizontalRule:
        case NodeType::WordStudyContext:
            return vocabulary == Vocabulary::Note;
        default:
            return false;
    }
}

bool is_inline(NodeType t, Vocabulary vocabulary) {
    switch (t) {
        case NodeType::Text:
        case NodeType::HardBreak:
        case NodeType::PassageCitation:
            return true;
        case NodeType::Link:
        case NodeType::NoteLink:
        case NodeType::PdfCitation:
            return vocabulary == Vocabulary::Note;
        default:
            return false;
    }
}

// Needs no vocabulary, since cells themselves exist in notes alone. Narrower than is_block: a
// table or a word study cannot stand inside a cell.
bool is_cell_content(NodeType t) {
    return t == NodeType::Heading || t == NodeType::Paragraph || t == NodeType::BulletList ||
           t == NodeType::Blockquote || t == NodeType::OrderedList || t == NodeType::HorizontalRule;
}

bool mark_allowed(std::string_view type, Vocabulary vocabulary) {
    if (type == "bold" || type == "italic" || type == "underline") return true;
    if (vocabulary == Vocabulary::Manuscript) return false;
    return type == "code" || type == "strikethrough" || type == "subscript" || type == "superscript" ||
           type == "textStyle";
}

// A JSON integer: written without fraction or exponent, non-negative, within 64 bits.
std::optional<std::uint64_t> json_integer(const json::Value* value) {
    // Takes a null pointer as well, so the result of attribute() can be passed in directly and a
    // missing attribute reads as no number.
    if (!value || !value->is_number() || !value->is_integer_literal()) return std::nullopt;
    return parse_decimal<std::uint64_t>(value->text);
}

std::optional<double> json_number(const json::Value* value) {
    if (!value || !value->is_number()) return std::nullopt;
    char* end = nullptr;
    double out = std::strtod(value->text.c_str(), &end);
    // Text that strtod reads only in part gives nullopt rather than the value of the part it read.
    if (end != value->text.c_str() + value->text.size()) return std::nullopt;
    return out;
}

// An absent number is out of range, so one call covers a missing attribute, a wrong type and a
// wrong value. After true, the caller may dereference the optional.
bool in_range(std::optional<std::uint64_t> n, std::uint64_t low, std::uint64_t high) {
    return n && *n >= low && *n <= high;
}

// Returns null when "attrs" is missing, when it is not an object, or when it lacks the key;
// callers need not tell these apart.
const json::Value* attribute(const json::Value& node, std::string_view key) {
    const json::Value* attrs = node.find("attrs");
    if (!attrs || !attrs->is_object()) return nullptr;
    return attrs->find(key);
}

// substr clips to the length of the text, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

Status check_link(const json::Value& node) {
    const json::Value* href = attribute(node, "href");
    if (!href || !href->is_string()) return unsupported();
    const std::string& h = href->text;
    if (h.size() > 2000 || unicode::has_control_character(h)) return unsupported();
    if (!starts_with(h, "https://") && !starts_with(h, "http://") && !starts_with(h, "mailto:")) return unsupported();
    return ok();
}

// The returned view points into the label held by `node`, so it is valid only while that JSON
// value lives unchanged.
Result<std::string_view> check_note_link(const json::Value& node) {
    const json::Value* key = attribute(node, "key");
    const json::Value* label = attribute(node, "label");
    if (!key || !key->is_string() || !ascii::is_hex_text(key->text, 32)) return unsupported();
    if (!label || !label->is_string()) return unsupported();
    const std::string& l = label->text;
    if (unicode::is_blank(l) || unicode::count_scalars(l) > 200 || unicode::has_control_character(l)) return unsupported();
    return std::string_view(l);
}

Result<std::string> check_pdf_citation(const json::Value& node) {
    const json::Value* title = attribute(node, "title");
    if (!title || !title->is_string()) return unsupported();
    const std::string& t = title->text;
    // The title's limit is 800 bytes, unlike the note-link label, whose limit is counted in
    // Unicode scalars.
    if (unicode::is_blank(t) || t.size() > 800 || unicode::has_control_character(t)) return unsupported();
    auto first = json_integer(attribute(node, "firstPage"));
    if (!in_range(first, 1, 10000)) return unsupported();
    auto last = json_integer(attribute(node, "lastPage"));
    // The first page is the lower bound, so a range such as 5 to 3 is refused. Reading *first
    // relies on the check before it.
    if (!in_range(last, *first, 10000)) return unsupported();
    auto top = json_number(attribute(node, "top"));
    // Both ends are included. A number too large for a double, such as 1e999, becomes infinity and
    // fails the upper bound.
    if (!top || !(*top >= 0.0 && *top <= 1.0)) return unsupported();
    const json::Value* sha256 = attribute(node, "sha256");
    if (!sha256 || !sha256->is_string() || !ascii::is_hex_text(sha256->text, 64)) return unsupported();
    // The text holds the title and pages; "top" and "sha256" are checked but add nothing. Pages 3
    // to 3 give "p. 3", pages 3 to 5 give "p. 3–5".
    std::string text = t;
    text += " \u00B7 p. ";
    text += std::to_string(*first);
    if (*last != *first) {
        text += "\u2013";
        text += std::to_string(*last);
    }
    return text;
}

// Which children a container accepts; `first` is the child's index.
bool child_allowed(NodeType parent, NodeType child, std::size_t index, Vocabulary vocabulary) {
    switch (parent) {
        case NodeType::Doc:
        case NodeType::Blockquote:
            return is_block(child, vocabulary);
        case NodeType::Paragraph:
        case NodeType::Heading:
            return is_inline(child, vocabulary);
        case NodeType::BulletList:
        case NodeType::OrderedList:
            return child == NodeType::ListItem;
        case NodeType::ListItem:
            // The first child must be a paragraph, so a list nested in an item is accepted from
            // index 1 on but refused at index 0.
            return index == 0 ? child == NodeType::Paragraph : is_block(child, vocabulary);
        case NodeType::Table:
            return child == NodeType::TableRow;
        case NodeType::TableRow:
            return child == NodeType::TableCell || child == NodeType::TableHeader;
        case NodeType::TableCell:
        case NodeType::TableHeader:
            return is_cell_content(child);
        case NodeType::Link:
            return child == NodeType::Text || child == NodeType::HardBreak;
        default:
            return false;
    }
}

// A type not named here counts as a container and then needs at least one child unless
// may_be_empty names it, so a new leaf type must be added to this list.
bool is_leaf(NodeType t) {
    return t == NodeType::Text || t == NodeType::HardBreak || t == NodeType::PassageCitation ||
           t == NodeType::HorizontalRule || t == NodeType::NoteLink || t == NodeType::PdfCitation ||
           t == NodeType::WordStudyContext;
}

// Other containers need a child, so an empty table cell has to hold something like an empty
// paragraph.
bool may_be_empty(NodeType t) { return t == NodeType::Paragraph || t == NodeType::Heading; }

// The type of a child as its parent sees it, before descending: an object with a string
// "type" that this vocabulary knows.
std::optional<NodeType> child_type(const json::Value& child, Vocabulary vocabulary) {
    if (!child.is_object()) return std::nullopt;
    const json::Value* type = child.find("type");
    if (!type || !type->is_string()) return std::nullopt;
    return node_type(type->text, vocabulary);
}

}  // namespace

// Works on one node and recurses for its children. `text` is only ever appended to, and after a
// failure it may hold the text of nodes already passed, so a caller must not use it then.
Status validate_note_node(const json::Value& node, unsigned depth, std::string& text, Vocabulary vocabulary) {
    // 1. Depth first, before anything else about this node.
    if (depth > MAX_DEPTH) return fail(TOO_DEEP);

    // 2. Shape.
    if (!node.is_object() || node.members.empty()) return unsupported();
    const json::Value* type_value = node.find("type");
    if (!type_value || !type_value->is_string()) return unsupported();

    // 3. Children.
    static const json::Value NO_CHILDREN = json::Value::array();
    const json::Value* content = node.find("content");
    if (content && !content->is_array()) return unsupported();
    // A missing "content" reads as an empty list. The static empty array gives the reference
    // something lasting to bind to, and neither case copies the children.
    const std::vector<json::Value>& children = content ? content->items : NO_CHILDREN.items;

    // 4. Marks.
    const std::string& type_name = type_value->text;
    if (const json::Value* marks = node.find("marks")) {
        // Uses the raw name because the type is resolved later. Elsewhere even an empty "marks"
        // array is refused, while a hardBreak may carry marks in a manuscript but not in a note.
        bool holder = type_name == "text" || (type_name == "hardBreak" && vocabulary == Vocabulary::Manuscript);
        if (!holder || !marks->is_array()) return unsupported();
        for (const json::Value& mark : marks->items) {
            if (!mark.is_object()) return unsupported();
            const json::Value* mark_type = mark.find("type");
            if (!mark_type || !mark_type->is_string() || !mark_allowed(mark_type->text, vocabulary)) return unsupported();
        }
    }

    // 5. The node's own rules.
    std::optional<NodeType> type = node_type(type_name, vocabulary);
    // For a child this cannot fail, as its parent has already resolved the same name; it matters
    // for the node the walk starts from.
    if (!type) return unsupported();
    // A node fills at most one of these two. The view avoids copying text that already lies in the
    // JSON, which outlives this call.
    std::string own_text;       // composed text (citations, attachments)
    std::string_view own_view;  // text taken as stored (text nodes, note-link labels)
    bool line_after = false;
    switch (*type) {
        case NodeType::Doc:
            if (depth != 0) return unsupported();
            break;
        case NodeType::Paragraph:
            line_after = true;
            break;
        case NodeType::Heading: {
            auto level = json_integer(attribute(node, "level"));
            // A missing level is refused too, since there is no default. Level 4 passes in a note
            // and fails in a manuscript.
            if (!in_range(level, 1, vocabulary == Vocabulary::Manuscript ? 3 : 6)) return unsupported();
            line_after = true;
            break;
        }
        case NodeType::OrderedList: {
            const json::Value* attrs = node.find("attrs");
            // Missing or null "attrs", or "attrs" without "start", are accepted. A "start" that is
            // present must be a valid integer, so a null one is refused.
            if (attrs && !attrs->is_null()) {
                if (!attrs->is_object()) return unsupported();
                if (const json::Value* start = attrs->find("start")) {
                    if (!in_range(json_integer(start), 1, 2147483647)) return unsupported();
                }
            }
            break;
        }
        case NodeType::Text: {
            const json::Value* t = node.find("text");
            if (!t || !t->is_string() || t->text.empty()) return unsupported();
            own_view = t->text;
            break;
        }
        case NodeType::HardBreak:
        case NodeType::HorizontalRule:
            own_text = "\n";
            break;
        case NodeType::PassageCitation: {
            const json::Value* attrs = node.find("attrs");
            if (!attrs) return unsupported();
            auto passage = read_passage_citation_attrs(*attrs);
            // The reader's detailed message is replaced by the general one. A passage that can be
            // read but breaks a content rule keeps the citation message, passed on by TRY on the
            // next line.
            if (!passage.ok()) return unsupported();
            own_text = TRY(validate_passage_citation(*passage));
            break;
        }
        case NodeType::Link:
            TRY(check_link(node));
            break;
        case NodeType::NoteLink:
            own_view = TRY(check_note_link(node));
            break;
        case NodeType::PdfCitation:
            own_text = TRY(check_pdf_citation(node));
            break;
        case NodeType::WordStudyContext: {
            if (depth == 0) return unsupported();
            const json::Value* attrs = node.find("attrs");
            if (!attrs) return unsupported();
            own_text = TRY(validate_word_study_attachment(*attrs));
            // The attachment text ends without a line feed; adding one here keeps the next block
            // from running on in the same line.
            own_text += '\n';
            break;
        }
        default:
            break;
    }
    if (is_leaf(*type)) {
        // Tests the number of children, not the presence of "content", so a leaf with an empty
        // "content" array passes.
        if (!children.empty()) return unsupported();
    } else if (children.empty() && !may_be_empty(*type)) {
        return unsupported();
    }

    // 6. Children, one at a time: type check, then descent.
    if (*type == NodeType::TableRow && children.size() > 48) return unsupported();
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto kind = child_type(children[i], vocabulary);
        // Comes before the child's own depth check: at depth 33 a child of a wrong type is
        // reported as unsupported formatting, an allowed one as nested too deeply.
        if (!kind || !child_allowed(*type, *kind, i, vocabulary)) return unsupported();
        // The child appends to the same string before this node adds its own part, which keeps the
        // text in reading order.
        TRY(validate_note_node(children[i], depth + 1, text, vocabulary));
    }

    // 7. The node's own contribution.
    text += own_view;
    text += own_text;
    // Follows the children's text, so the line ends after it. A paragraph of "Hi", a hardBreak and
    // "there" adds "Hi", a line feed, "there" and a final line feed.
    if (line_after) text += '\n';
    return ok();
}

Result<std::string> validate_note_document(const json::Value& document, EmptyDocument empty, Vocabulary vocabulary) {
    // A value that is not an object yields a null type, so it gets the same message as an object
    // of another type.
    const json::Value* type = document.is_object() ? document.find("type") : nullptr;
    if (!type || !type->is_string() || type->text != "doc") return fail("Expected a text document.");
    std::string text;
    TRY(validate_note_node(document, 0, text, vocabulary));
    std::string trimmed(unicode::trim(text));
    // A document of empty paragraphs collects nothing but line feeds and is empty once trimmed.
    // `empty` then decides between an error and returning the empty text.
    if (trimmed.empty()) {
        if (empty == EmptyDocument::Refused) return fail("Write something before saving your note.");
        return trimmed;
    }
    // Counted in Unicode scalars after trimming, so the line feed after the last paragraph costs
    // nothing. Text composed for citations, links and word studies counts towards the limit like
    // typed text.
    std::size_t characters = unicode::count_scalars(trimmed);
    if (vocabulary == Vocabulary::Manuscript) {
        if (characters > 200000) return fail("Keep manuscripts under 200,000 characters.");
    } else if (characters > 100000) {
        return fail("Keep notes under 100,000 characters.");
    }
    return trimmed;
}

}  // namespace eluvora::notes
