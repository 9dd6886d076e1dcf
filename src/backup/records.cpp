// JSON mapping of the backup records.
#include "backup/records.hpp"

#include "support/json_list.hpp"

namespace eluvora::backup {
namespace {

using json::Fields;
using json::RecordShape;
using json::Value;
using json::Writer;

const RecordShape NOTE_SHAPE{"BackupNote",
                             {"linkKey", "passage", "title", "content", "tags", "notebook", "createdAt", "updatedAt"}};
const RecordShape STUDY_NOTE_SHAPE{
    "StudyBackupNote",
    {"key", "linkKey", "passage", "title", "content", "tags", "notebook", "createdAt", "updatedAt"}};
const RecordShape NOTEBOOK_SHAPE{"BackupNotebook", {"name"}};
const RecordShape RESOURCE_SHAPE{"BackupResource", {"key", "name", "text", "createdAt", "document"}, json::UnknownKeys::Skip, 1};
const RecordShape DRAFT_SHAPE{"BackupDraft",
                              {"key", "noteKey", "passage", "notebook", "title", "tags", "content", "updatedAt"}};
const RecordShape TRANSLATION_SHAPE{"BackupTranslation", {"key", "abbreviation", "language"}};
const RecordShape POSITION_SHAPE{"BackupPosition", {"translationKey", "bookCode", "chapter", "updatedAt"}};
const RecordShape HISTORY_SHAPE{"BackupHistory", {"translationKey", "bookCode", "chapter", "visitedAt"}};
const RecordShape HIGHLIGHT_SHAPE{"BackupHighlight",
                                  {"translationKey", "bookCode", "chapter", "updatedAt", "verse", "color"}};
const RecordShape LISTENING_SHAPE{"BackupListening", {"id", "position", "fileName"}};
const RecordShape READING_SHAPE{"ReadingBackup", {"highlights", "history", "positions", "listening"}};
const RecordShape DATA_SHAPE{"StudyBackupData",
                             {"notes", "notebooks", "resources", "drafts", "translations", "personal", "dailyProgress",
                              "reading", "removedBibleStudy", "commentaries"},
                             json::UnknownKeys::Skip,
                             5};
const RecordShape COMMENTARY_SHAPE{
    "BackupCommentary", {"key", "name", "sourceSha256", "contentSha256", "passages"}, json::UnknownKeys::Refuse};
const RecordShape PASSAGE_SHAPE{"CommentaryPassage", {"bookCode", "chapter", "verse", "entries"}, json::UnknownKeys::Refuse};
const RecordShape NOTE_BACKUP_SHAPE{"NoteBackup", {"format", "version", "notes"}};

template <typename F>
auto field(const Fields& fields, std::string_view name, F&& reader) {
    return json::required_field(fields, name, std::forward<F>(reader));
}

Result<std::vector<std::string>> read_strings(const Value& value) {
    return json::read_list<std::string>(value, json::read_string);
}

Result<std::optional<std::string>> optional_string(const Fields& fields, std::string_view name) {
    return json::read_optional<std::string>(fields.get(name), json::read_string);
}

Result<std::optional<SavedPassage>> optional_passage(const Fields& fields) {
    const Value* value = fields.get("passage");
    if (!value) return std::optional<SavedPassage>{};
    return personal::read_optional_passage(*value);
}

void write_strings(Writer& out, const std::vector<std::string>& texts) {
    out.begin_array();
    for (const auto& text : texts) out.string(text);
    out.end_array();
}

// The eight note members from fields already gathered (of either note record).
Result<BackupNote> note_from_fields(const Fields& fields) {
    BackupNote note;
    note.link_key = TRY(optional_string(fields, "linkKey"));
    note.passage = TRY(optional_passage(fields));
    note.title = TRY(field(fields, "title", json::read_string));
    note.content = canonical_copy(*TRY(fields.require("content")));
    if (const Value* tags = fields.get("tags")) note.tags = TRY(read_strings(*tags));
    note.notebook = TRY(optional_string(fields, "notebook"));
    note.created_at = TRY(field(fields, "createdAt", json::read_i64));
    note.updated_at = TRY(field(fields, "updatedAt", json::read_i64));
    return note;
}

Result<BackupPosition> position_from_fields(const Fields& fields, std::string_view time_field) {
    BackupPosition position;
    position.translation_key = TRY(field(fields, "translationKey", json::read_string));
    position.book_code = TRY(field(fields, "bookCode", json::read_string));
    position.chapter = TRY(field(fields, "chapter", json::read_u32));
    position.updated_at = TRY(field(fields, time_field, json::read_i64));
    return position;
}

void write_position_members(Writer& out, const BackupPosition& position, std::string_view time_field) {
    out.key("translationKey").string(position.translation_key);
    out.key("bookCode").string(position.book_code);
    out.key("chapter").number(position.chapter);
    out.key(time_field).number(position.updated_at);
}

template <typename T>
Result<std::vector<T>> read_records(const Value& value) {
    return json::read_list<T>(value, [](const Value& item) { return T::deserialize(item); });
}

}  // namespace

json::Value canonical_copy(const json::Value& value) {
    json::Value copy = value;
    json::keep_last_of_repeats(copy);
    return copy;
}

// ---- Notes -------------------------------------------------------------------------------

Result<BackupNote> BackupNote::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, NOTE_SHAPE));
    return note_from_fields(fields);
}

void BackupNote::write_members(Writer& out) const {
    out.key("linkKey").optional_string(link_key);
    personal::serialize_passage_field(out, passage);
    out.key("title").string(title);
    out.key("content").value(content);
    out.key("tags");
    write_strings(out, tags);
    out.key("notebook").optional_string(notebook);
    out.key("createdAt").number(created_at);
    out.key("updatedAt").number(updated_at);
}

void BackupNote::serialize(Writer& out) const {
    out.begin_object();
    write_members(out);
    out.end_object();
}

Result<StudyBackupNote> StudyBackupNote::deserialize(const Value& value) {
    if (!value.is_object()) return json::invalid_type(value, "struct StudyBackupNote");
    // The key is looked for first, so a note without one is refused for that before anything
    // else of it is judged.
    const Value* key = nullptr;
    for (const auto& [name, member] : value.members) {
        if (name != "key") continue;
        if (key) return json::error_at(member, "duplicate field `key`");
        key = &member;
    }
    if (!key) return json::error_at(value, "missing field `key`");
    StudyBackupNote note;
    note.key = TRY(json::read_string(*key));
    auto fields = TRY(Fields::read(value, STUDY_NOTE_SHAPE));
    note.note = TRY(note_from_fields(fields));
    return note;
}

void StudyBackupNote::serialize(Writer& out) const {
    out.begin_object();
    out.key("key").string(key);
    note.write_members(out);
    out.end_object();
}

Result<BackupNotebook> BackupNotebook::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, NOTEBOOK_SHAPE));
    return BackupNotebook{TRY(field(fields, "name", json::read_string))};
}

void BackupNotebook::serialize(Writer& out) const {
    out.begin_object();
    out.key("name").string(name);
    out.end_object();
}

// ---- Resources, drafts, translations -----------------------------------------------------

Result<BackupResource> BackupResource::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, RESOURCE_SHAPE));
    BackupResource resource;
    resource.key = TRY(field(fields, "key", json::read_string));
    resource.name = TRY(field(fields, "name", json::read_string));
    resource.text = TRY(field(fields, "text", json::read_string));
    resource.created_at = TRY(field(fields, "createdAt", json::read_i64));
    resource.document = TRY(json::read_optional<documents::ResourceDocument>(fields.get("document"),
                                                                             documents::read_resource_document));
    return resource;
}

Result<BackupResource> BackupResource::deserialize(Value&& value) {
    auto fields = TRY(Fields::read(value, RESOURCE_SHAPE));
    BackupResource resource;
    resource.key = TRY(field(fields, "key", json::read_string));
    resource.name = TRY(field(fields, "name", json::read_string));
    resource.text = TRY(json::take_string(*TRY(fields.require("text", value))));
    resource.created_at = TRY(field(fields, "createdAt", json::read_i64));
    if (Value* document = fields.get("document", value); document && !document->is_null())
        resource.document = TRY(documents::take_resource_document(*document));
    return resource;
}

void BackupResource::serialize(Writer& out) const { serialize(out, text); }

void BackupResource::serialize(Writer& out, std::string_view text_) const {
    out.begin_object();
    out.key("key").string(key);
    out.key("name").string(name);
    out.key("text").string(text_);
    out.key("createdAt").number(created_at);
    documents::write_document_field(out, document);
    out.end_object();
}

Result<BackupDraft> BackupDraft::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, DRAFT_SHAPE));
    BackupDraft draft;
    draft.key = TRY(field(fields, "key", json::read_string));
    draft.note_key = TRY(optional_string(fields, "noteKey"));
    draft.passage = TRY(optional_passage(fields));
    draft.notebook = TRY(optional_string(fields, "notebook"));
    draft.title = TRY(field(fields, "title", json::read_string));
    draft.tags = TRY(field(fields, "tags", read_strings));
    draft.content = canonical_copy(*TRY(fields.require("content")));
    draft.updated_at = TRY(field(fields, "updatedAt", json::read_i64));
    return draft;
}

void BackupDraft::serialize(Writer& out) const {
    out.begin_object();
    out.key("key").string(key);
    out.key("noteKey").optional_string(note_key);
    personal::serialize_passage_field(out, passage);
    out.key("notebook").optional_string(notebook);
    out.key("title").string(title);
    out.key("tags");
    write_strings(out, tags);
    out.key("content").value(content);
    out.key("updatedAt").number(updated_at);
    out.end_object();
}

Result<BackupTranslation> BackupTranslation::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, TRANSLATION_SHAPE));
    BackupTranslation translation;
    translation.key = TRY(field(fields, "key", json::read_string));
    translation.abbreviation = TRY(field(fields, "abbreviation", json::read_string));
    translation.language = TRY(field(fields, "language", json::read_string));
    return translation;
}

void BackupTranslation::serialize(Writer& out) const {
    out.begin_object();
    out.key("key").string(key);
    out.key("abbreviation").string(abbreviation);
    out.key("language").string(language);
    out.end_object();
}

// ---- Reading data ------------------------------------------------------------------------

Result<BackupPosition> BackupPosition::deserialize(const Value& value) {
    return position_from_fields(TRY(Fields::read(value, POSITION_SHAPE)), "updatedAt");
}

void BackupPosition::serialize(Writer& out) const {
    out.begin_object();
    write_position_members(out, *this, "updatedAt");
    out.end_object();
}

Result<BackupHistory> BackupHistory::deserialize(const Value& value) {
    auto position = TRY(position_from_fields(TRY(Fields::read(value, HISTORY_SHAPE)), "visitedAt"));
    return BackupHistory{std::move(position.translation_key), std::move(position.book_code), position.chapter,
                         position.updated_at};
}

void BackupHistory::serialize(Writer& out) const {
    out.begin_object();
    write_position_members(out, BackupPosition{translation_key, book_code, chapter, visited_at}, "visitedAt");
    out.end_object();
}

Result<BackupHighlight> BackupHighlight::deserialize(const Value& value) {
    if (!value.is_object()) return json::invalid_type(value, "struct BackupHighlight");
    auto fields = TRY(Fields::read(value, HIGHLIGHT_SHAPE));
    BackupHighlight highlight;
    highlight.verse = TRY(field(fields, "verse", json::read_string));
    highlight.color = TRY(field(fields, "color", json::read_string));
    highlight.at = TRY(position_from_fields(fields, "updatedAt"));
    return highlight;
}

void BackupHighlight::serialize(Writer& out) const {
    out.begin_object();
    write_position_members(out, at, "updatedAt");
    out.key("verse").string(verse);
    out.key("color").string(color);
    out.end_object();
}

Result<BackupListening> BackupListening::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, LISTENING_SHAPE));
    BackupListening listening;
    listening.id = TRY(field(fields, "id", json::read_string));
    listening.position = TRY(field(fields, "position", json::read_f64));
    listening.file_name = TRY(optional_string(fields, "fileName"));
    return listening;
}

void BackupListening::serialize(Writer& out) const {
    out.begin_object();
    out.key("id").string(id);
    out.key("position").number_double(position);
    out.key("fileName").optional_string(file_name);
    out.end_object();
}

Result<ReadingBackup> ReadingBackup::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, READING_SHAPE));
    ReadingBackup reading;
    reading.highlights = TRY(field(fields, "highlights", read_records<BackupHighlight>));
    reading.history = TRY(field(fields, "history", read_records<BackupHistory>));
    reading.positions = TRY(field(fields, "positions", read_records<BackupPosition>));
    reading.listening = TRY(field(fields, "listening", read_records<BackupListening>));
    return reading;
}

void ReadingBackup::serialize(Writer& out) const {
    out.begin_object();
    out.key("highlights");
    json::write_list(out, highlights);
    out.key("history");
    json::write_list(out, history);
    out.key("positions");
    json::write_list(out, positions);
    out.key("listening");
    json::write_list(out, listening);
    out.end_object();
}

// ---- Commentaries -----------------------------------------------------------------------

Result<commentaries::CommentaryPassage> read_commentary_passage(const Value& value) {
    auto fields = TRY(Fields::read(value, PASSAGE_SHAPE));
    commentaries::CommentaryPassage passage;
    passage.book_code = TRY(field(fields, "bookCode", json::read_string));
    passage.chapter = TRY(field(fields, "chapter", json::read_u32));
    passage.verse = TRY(field(fields, "verse", json::read_u32));
    passage.entries = TRY(field(fields, "entries", [](const Value& list) {
        return json::read_list<commentaries::CommentaryEntry>(
            list, [](const Value& entry) { return commentaries::CommentaryEntry::deserialize(entry); });
    }));
    return passage;
}

Result<BackupCommentary> BackupCommentary::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, COMMENTARY_SHAPE));
    BackupCommentary commentary;
    commentary.key = TRY(field(fields, "key", json::read_string));
    commentary.name = TRY(field(fields, "name", json::read_string));
    commentary.source_sha256 = TRY(field(fields, "sourceSha256", json::read_string));
    commentary.content_sha256 = TRY(field(fields, "contentSha256", json::read_string));
    commentary.passages = TRY(field(fields, "passages", [](const Value& list) {
        return json::read_list<commentaries::CommentaryPassage>(list, read_commentary_passage);
    }));
    return commentary;
}

void BackupCommentary::serialize(Writer& out) const {
    out.begin_object();
    out.key("key").string(key);
    out.key("name").string(name);
    out.key("sourceSha256").string(source_sha256);
    out.key("contentSha256").string(content_sha256);
    out.key("passages").begin_array();
    for (const auto& passage : passages) passage.serialize(out);
    out.end_array();
    out.end_object();
}

// ---- The whole study backup --------------------------------------------------------------

Result<StudyBackupData> StudyBackupData::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, DATA_SHAPE));
    StudyBackupData data;
    data.notes = TRY(field(fields, "notes", read_records<StudyBackupNote>));
    data.notebooks = TRY(field(fields, "notebooks", read_records<BackupNotebook>));
    data.resources = TRY(field(fields, "resources", read_records<BackupResource>));
    data.drafts = TRY(field(fields, "drafts", read_records<BackupDraft>));
    data.translations = TRY(field(fields, "translations", read_records<BackupTranslation>));
    if (const Value* personal = fields.get("personal")) data.personal = TRY(personal::PersonalLibrary::deserialize(*personal));
    if (const Value* days = fields.get("dailyProgress")) data.daily_progress = TRY(read_records<personal::DailyProgress>(*days));
    if (const Value* reading = fields.get("reading"); reading && !reading->is_null())
        data.reading = TRY(ReadingBackup::deserialize(*reading));
    if (const Value* removed = fields.get("removedBibleStudy")) {
        if (!removed->is_array()) return json::invalid_type(*removed, "a sequence");
        data.removed_bible_study = removed->items;
    }
    if (const Value* sources = fields.get("commentaries")) data.commentaries = TRY(read_records<BackupCommentary>(*sources));
    return data;
}

void StudyBackupData::serialize(Writer& out, const ResourceText& resource_text) const {
    out.begin_object();
    out.key("notes");
    json::write_list(out, notes);
    out.key("notebooks");
    json::write_list(out, notebooks);
    out.key("resources").begin_array();
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (resource_text) resources[i].serialize(out, resource_text(i));
        else resources[i].serialize(out);
    }
    out.end_array();
    out.key("drafts");
    json::write_list(out, drafts);
    out.key("translations");
    json::write_list(out, translations);
    out.key("personal");
    personal.serialize(out);
    out.key("dailyProgress");
    json::write_list(out, daily_progress);
    out.key("reading");
    if (reading) reading->serialize(out);
    else out.null();
    if (!removed_bible_study.empty()) {
        out.key("removedBibleStudy").begin_array();
        for (const Value& element : removed_bible_study) out.value(element, json::KeyOrder::Sorted);
        out.end_array();
    }
    if (!commentaries.empty()) {
        out.key("commentaries");
        json::write_list(out, commentaries);
    }
    out.end_object();
}

std::size_t StudyBackupData::size_estimate() const {
    // Generous per record: reserved pages that are never written cost no memory, while a text
    // that outgrows its reserve is copied whole into one twice its size.
    std::size_t estimate = 64 * 1024 + (notes.size() + drafts.size()) * 1024;
    for (const BackupResource& resource : resources) estimate += resource.text.size() + resource.name.size() + 256;
    if (reading)
        estimate += (reading->highlights.size() + reading->history.size() + reading->positions.size() +
                     reading->listening.size()) * 160;
    return estimate;
}

std::string StudyBackupData::serialize(const ResourceText& resource_text) const {
    Writer out;
    // The text is reserved at about its final size: grown by doubling, a text near 150 MB would
    // be copied and its fresh pages faulted in several times over.
    out.text().reserve(size_estimate());
    serialize(out, resource_text);
    return out.take();
}

// ---- The notes backup file ---------------------------------------------------------------

Result<NoteBackup> NoteBackup::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, NOTE_BACKUP_SHAPE));
    NoteBackup backup;
    backup.format = TRY(field(fields, "format", json::read_string));
    backup.version = TRY(field(fields, "version", json::read_u32));
    backup.notes = TRY(field(fields, "notes", read_records<BackupNote>));
    return backup;
}

void NoteBackup::serialize(Writer& out) const {
    out.begin_object();
    out.key("format").string(format);
    out.key("version").number(version);
    out.key("notes");
    json::write_list(out, notes);
    out.end_object();
}

std::string NoteBackup::serialize() const {
    Writer out;
    serialize(out);
    return out.take();
}

}  // namespace eluvora::backup
