// The six-field passage record {abbreviation, language, bookCode, bookName, chapter, verses}:
// a passage named by translation abbreviation and language rather than by a library row id.
// Plans, bookmarks, sermon quotations, media items and backups all carry it in this one form.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::personal {

struct SavedPassage {
    std::string abbreviation;
    std::string language;
    std::string book_code;
    std::string book_name;
    std::uint32_t chapter = 0;
    std::vector<std::string> verses;  // verse labels; empty for the whole chapter

    bool operator==(const SavedPassage&) const = default;

    // An object with the six members (read in the order given, others skipped, a member given
    // twice refused, all six required) or an array of the six values in order.
    // Null is refused: callers whose passage is optional test for null first.
    static Result<SavedPassage> deserialize(const json::Value& value);
    // The object, members in field order.
    void serialize(json::Writer& out) const;
};

// The member "passage": null when there is none, else the six-member object.
void serialize_passage_field(json::Writer& out, const std::optional<SavedPassage>& passage);

// An optional passage: null gives none, anything else is read as the record.
Result<std::optional<SavedPassage>> read_optional_passage(const json::Value& value);

}  // namespace eluvora::personal
