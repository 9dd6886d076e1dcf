// The note editor's save request and its stored text form, as a draft keeps it in
// note_drafts.request:
//
//   {"id":ID|null,"position":{"translationId":…,"bookCode":…,"chapter":…}|null,
//    "verses":[…],"title":"…","content":VALUE,"tags":[…],"notebookId":ID|null}
//
// compact, always all seven members in this order; objects inside "content" in ascending byte
// order of their keys. This file fixes the form only: limits on titles, tags, verses and the
// document are the notes subsystem's checks.
#pragma once

#include "storage/records.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::notes {

struct SaveNoteRequest {
    std::optional<std::int64_t> id;                    // none: a new note
    std::optional<library::ReadingPosition> position;  // none: a note without passage
    std::vector<std::string> verses;
    std::string title;
    json::Value content;  // the document, canonical (one member per key, keys in byte order)
    std::vector<std::string> tags;
    std::optional<std::int64_t> notebook_id;  // none: Unfiled

    // Reads the record from a value: an object (keys matched by match_save_note_request_key;
    // unknown keys skipped, a repeated field refused, "verses", "title" and "content"
    // required) or an array of 5 to 7 field values in field order.
    static Result<SaveNoteRequest> deserialize(const json::Value& value);
    // Appends the text form. Cannot fail.
    void serialize(json::Writer& writer) const;
    std::string serialize() const;

    bool operator==(const SaveNoteRequest&) const = default;
};

// Reads a stored request text; a refusal is the JSON reader's text with line and column.
Result<SaveNoteRequest> parse_save_note_request(std::string_view text);

// Writes the member "position" into the object being written: null or the position object.
void write_position_field(json::Writer& writer, const std::optional<library::ReadingPosition>& position);

enum class SaveNoteRequestKey { id, position, verses, title, content, tags, notebookId, other };

// Exact, case-sensitive byte comparison. Any other key gives `other`, whose value is skipped.
SaveNoteRequestKey match_save_note_request_key(std::string_view key);

}  // namespace eluvora::notes
