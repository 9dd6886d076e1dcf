// The records of the two backups and their one JSON form.
//
// A study backup's data (`StudyBackupData`) holds everything the user made in the library;
// its entries refer to each other by text keys ("note-12", "resource-3", "bible-1",
// "commentary-2", a draft by its own key, a notebook by its name), never by row ids. A notes
// backup (`NoteBackup`) holds the notes alone.
//
// Writing is compact, members in the order of the structs below; generic values (note and
// draft documents, removed-Bible elements) are written with every object's members in
// ascending byte order. Reading takes members in any order, skips unknown members (the
// commentary records refuse them), refuses a member given twice, and accepts most records as
// an array of their values in member order. The readers check form only: counts, keys,
// dates and cross references are the restores' checks.
#pragma once

#include "commentaries/records.hpp"
#include "documents/records.hpp"
#include "personal/records.hpp"
#include "storage/saved_passage.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::backup {

using personal::SavedPassage;

// One note in portable form: its passage named by abbreviation and language, its notebook by
// name.
struct BackupNote {
    std::optional<std::string> link_key;
    std::optional<SavedPassage> passage;
    std::string title;
    json::Value content;  // canonical: one member per key
    std::vector<std::string> tags;
    std::optional<std::string> notebook;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    // An object (only title, content, createdAt and updatedAt required) or an array of the
    // eight values.
    static Result<BackupNote> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
    // The eight members into an object already begun.
    void write_members(json::Writer& out) const;
};

// A study backup's note: its key in front of the note's members, in one flat object. Only the
// object form is read.
struct StudyBackupNote {
    std::string key;
    BackupNote note;

    static Result<StudyBackupNote> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct BackupNotebook {
    std::string name;
    static Result<BackupNotebook> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct BackupResource {
    std::string key;
    std::string name;
    std::string text;
    std::int64_t created_at = 0;
    std::optional<documents::ResourceDocument> document;

    static Result<BackupResource> deserialize(const json::Value& value);
    // The same from a value the caller gives up: the texts move out of it instead of being
    // copied (a restore reads some 135 MB of them).
    static Result<BackupResource> deserialize(json::Value&& value);
    void serialize(json::Writer& out) const;
    // The record with `text_` in place of its own text (which then need not be held).
    void serialize(json::Writer& out, std::string_view text_) const;
};

struct BackupDraft {
    std::string key;
    std::optional<std::string> note_key;
    std::optional<SavedPassage> passage;
    std::optional<std::string> notebook;
    std::string title;
    std::vector<std::string> tags;
    json::Value content;  // canonical; any value, null included
    std::int64_t updated_at = 0;

    static Result<BackupDraft> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct BackupTranslation {
    std::string key;
    std::string abbreviation;
    std::string language;

    static Result<BackupTranslation> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct BackupPosition {
    std::string translation_key;
    std::string book_code;
    std::uint32_t chapter = 0;
    std::int64_t updated_at = 0;

    static Result<BackupPosition> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct BackupHistory {
    std::string translation_key;
    std::string book_code;
    std::uint32_t chapter = 0;
    std::int64_t visited_at = 0;

    static Result<BackupHistory> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

// A highlighted verse: the position members of its chapter and time at its own level, then
// the verse label and colour. Only the object form is read.
struct BackupHighlight {
    BackupPosition at;
    std::string verse;
    std::string color;

    static Result<BackupHighlight> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct BackupListening {
    std::string id;
    double position = 0;
    std::optional<std::string> file_name;

    static Result<BackupListening> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct ReadingBackup {
    std::vector<BackupHighlight> highlights;
    std::vector<BackupHistory> history;
    std::vector<BackupPosition> positions;
    std::vector<BackupListening> listening;

    static Result<ReadingBackup> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

// An imported commentary source with its passages; unknown members are refused here and in
// the passages.
struct BackupCommentary {
    std::string key;
    std::string name;
    std::string source_sha256;
    std::string content_sha256;
    std::vector<commentaries::CommentaryPassage> passages;
    // Read from a backup's text one passage at a time, the passages are checked and let go, and
    // this names their array in that text (which outlives the record); the restore reads them
    // again from it, one source at a time, when it installs the source. Empty when `passages`
    // holds them.
    std::string_view passages_text;
    // Whether an entry of those passages has an end verse (a range), noted as they were read.
    bool passages_have_ranges = false;

    static Result<BackupCommentary> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

// A passage of a backed-up source: {bookCode, chapter, verse, entries} or the array of the
// four, no other member.
Result<commentaries::CommentaryPassage> read_commentary_passage(const json::Value& value);

struct StudyBackupData {
    std::vector<StudyBackupNote> notes;
    std::vector<BackupNotebook> notebooks;
    std::vector<BackupResource> resources;
    std::vector<BackupDraft> drafts;
    std::vector<BackupTranslation> translations;
    personal::PersonalLibrary personal;
    std::vector<personal::DailyProgress> daily_progress;
    std::optional<ReadingBackup> reading;
    std::vector<json::Value> removed_bible_study;  // held as read; the restore reads each one
    std::vector<BackupCommentary> commentaries;

    // An object (notes to translations required, the rest defaulting to empty) or an array
    // of five to ten values in member order.
    static Result<StudyBackupData> deserialize(const json::Value& value);
    // Members one to eight always; removedBibleStudy and commentaries only when not empty.
    // `resource_text`, when given, answers the text of resource number i, written in place of
    // the record's own: the export reads large texts straight into the output that way.
    using ResourceText = std::function<std::string_view(std::size_t)>;
    void serialize(json::Writer& out, const ResourceText& resource_text = {}) const;
    std::string serialize(const ResourceText& resource_text = {}) const;
    // About the length of the written text, for reserving it (resource texts as held).
    std::size_t size_estimate() const;
};

// The notes backup file: {"format":"eluvora-notes","version":1,"notes":[…]}.
struct NoteBackup {
    std::string format;
    std::uint32_t version = 0;
    std::vector<BackupNote> notes;

    static Result<NoteBackup> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
    std::string serialize() const;
};

// A generic value as the backups keep it: one member per key, the last one given.
json::Value canonical_copy(const json::Value& value);

}  // namespace eluvora::backup
