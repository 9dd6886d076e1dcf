// The two structured nodes of a note document: passage citations (a Bible passage named by
// translation abbreviation and language) and word-study attachments (a Greek word study of a
// verse of John 1). Reads and checks them and builds the plain text each adds to the note.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace eluvora::notes {

// The six-field passage record as a passage citation's attributes carry it.
struct BackupPassage {
    std::string abbreviation;
    std::string language;
    std::string book_code;
    std::string book_name;
    std::uint32_t chapter = 0;
    std::vector<std::string> verses;
};

// Reads a "passageCitation" node's "attrs": an object with the six keys (others ignored, each
// known key once) or an array of exactly six values in field order. Fails with the reader's
// text, which the document walk reports as unsupported formatting.
Result<BackupPassage> read_passage_citation_attrs(const json::Value& attrs);

// Checks a citation's texts, book code and verse labels; gives its display text such as
// "John 3:16–17 (ABC)" or "This passage citation is invalid.".
Result<std::string> validate_passage_citation(const BackupPassage& passage);

// Checks a "wordStudyContext" node's "attrs" and its twelve-key "data"; gives the attachment's
// text (lines joined by line feeds, none at the end) or "This word-study attachment is invalid.".
Result<std::string> validate_word_study_attachment(const json::Value& attrs);

// The compact verse-label list of a passage citation: runs of consecutive numbers joined with
// an en dash, runs separated by ", ".
std::string citation_verse_list(const std::vector<std::string>& labels);

}  // namespace eluvora::notes
