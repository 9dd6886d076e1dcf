// The study data of a removed translation, kept as one JSON record in
// removed_bible_study.data until a copy of the translation is installed again:
//
//   {"notes":[{"link_key","book","chapter","verses":[…]}…],
//    "drafts":[{"key","book","chapter","verses":[…]}…],
//    "highlights":[{"book","chapter","verse","color","updated_at","text"}…],
//    "history":[{"book","chapter","date"}…],
//    "position":{"book","chapter","date"}|null}
//
// compact, members in this order, snake-case keys. Removal, backup, restore and the give-back
// on reinstall all use these routines, so keys, order and limits are the same everywhere.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// Where a note pointed; the note is found again by its link key.
struct NoteAnchor {
    std::string link_key;
    std::string book;
    std::uint32_t chapter = 0;
    std::vector<std::string> verses;

    bool operator==(const NoteAnchor&) const = default;
};

// Where an autosaved draft pointed.
struct DraftAnchor {
    std::string key;
    std::string book;
    std::uint32_t chapter = 0;
    std::vector<std::string> verses;

    bool operator==(const DraftAnchor&) const = default;
};

// One highlighted verse, with the text it was made on: it is given back only onto a verse
// with the same label and the very same text.
struct HighlightAnchor {
    std::string book;
    std::uint32_t chapter = 0;
    std::string verse;
    std::string color;
    std::int64_t updated_at = 0;
    std::string text;

    bool operator==(const HighlightAnchor&) const = default;
};

// A chapter with a time stamp: a history entry (visited_at) or the position (updated_at).
struct ChapterRecord {
    std::string book;
    std::uint32_t chapter = 0;
    std::int64_t date = 0;

    // {"book":…,"chapter":…,"date":…}
    void serialize(json::Writer& writer) const;

    bool operator==(const ChapterRecord&) const = default;
};

struct RemovedStudy {
    std::vector<NoteAnchor> notes;
    std::vector<DraftAnchor> drafts;
    std::vector<HighlightAnchor> highlights;
    std::vector<ChapterRecord> history;
    std::optional<ChapterRecord> position;

    bool empty() const {
        return notes.empty() && drafts.empty() && highlights.empty() && history.empty() && !position;
    }
    bool operator==(const RemovedStudy&) const = default;
};

// Reads a stored record text. Does not check limits. Failure: the JSON reader's text with
// line and column.
Result<RemovedStudy> parse_removed_study(std::string_view text);
// The same rules over a value already parsed (a record inside a backup).
Result<RemovedStudy> read_removed_study(const json::Value& value);

// The compact text form. Cannot fail when writing to memory; the Result is kept for callers
// that pass a failure on.
Result<std::string> serialize(const RemovedStudy& study);

// Every limit of the record, in order; the first breach gives
// "This backup contains invalid removed Bible study data.".
Status validate_removed_study(const RemovedStudy& study);

// What every writer of removed_bible_study.data stores: the record checked, then its text.
// A record that breaks its limits is never stored, so no later install of that translation
// can fail on it.
Result<std::string> checked_removed_study_json(const RemovedStudy& study);

// Makes `first` the union of both records, one entry per key in ascending key order (notes by
// link key, drafts by key, highlights by book, chapter and verse, history by book and
// chapter; texts bytewise, chapters as numbers). Where both hold a key the first record's
// entry stays whole; within one record a later entry beats an earlier one. The position is
// the first's, else the second's. Nothing is checked; `second` is consumed.
void merge_removed_study(RemovedStudy& first, RemovedStudy&& second);

enum class RemovedStudyMember { Notes, Drafts, Highlights, History, Position, None };
// Exact, case-sensitive: "notes", "drafts", "highlights", "history", "position"; else None.
RemovedStudyMember match_removed_study_key(std::string_view key);

enum class HighlightAnchorMember { Book, Chapter, Verse, Color, UpdatedAt, Text, None };
// Exact, case-sensitive: "book", "chapter", "verse", "color", "updated_at", "text"; else None.
HighlightAnchorMember match_highlight_anchor_key(std::string_view key);

}  // namespace eluvora::scripture
