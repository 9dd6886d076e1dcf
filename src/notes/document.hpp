// The note document: the rich-text JSON tree of a note (and, with a narrower vocabulary, of a
// sermon manuscript). One walk checks every node, mark and attribute and builds the
// document's plain text, which is what the note store keeps for search and display.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <string>

namespace eluvora::notes {

enum class EmptyDocument { Refused, Allowed };
enum class Vocabulary { Note, Manuscript };

// Checks a whole document (root of type "doc") and gives its plain text, trimmed of white
// space at both ends, or the sentence of the first fault in document order. Nodes lying more
// than 32 levels below the root are refused with "This document is nested too deeply."; the
// walk never goes deeper than that, whatever the input. Writes nothing, keeps no state.
Result<std::string> validate_note_document(const json::Value& document, EmptyDocument empty, Vocabulary vocabulary);

// One node and its subtree at the given depth, its text appended to `text`.
Status validate_note_node(const json::Value& node, unsigned depth, std::string& text, Vocabulary vocabulary);

}  // namespace eluvora::notes
