// JSON mapping of the backup records.
#include "backup/records.hpp"

#include "support/json_record.hpp"

namespace eluvora::backup {
namespace {

using json::Fields;
using json::Output;
using json::Presence;
using json::RecordShape;
using json::Value;
using json::Writer;
using commentaries::CommentaryPassage;

// Fits the shared document reader to the signature that the RESOURCE table expects, since the
// document type belongs to another namespace.
Result<std::optional<documents::ResourceDocument>> read_document(const Value& value) {
    return json::read_optional<documents::ResourceDocument>(&value, documents::read_resource_document);
}

// The counterpart of read_document. A resource without a document is written with an explicit
// null, which reads back as no document.
void write_document(Writer& out, const std::optional<documents::ResourceDocument>& document) {
    if (document) documents::write_stored_document(out, *document);
    else out.null();
}

Result<std::vector<CommentaryPassage>> read_passages(const Value& value) {
    return json::read_list<CommentaryPassage>(value, read_commentary_passage);
}

// Removed-Bible elements are held exactly as read, repeats and all: the restore judges each.
Result<std::vector<Value>> read_as_given(const Value& value) {
    // Only the outer array is judged. The elements are copied unread, so a malformed one passes
    // here and is left to the restore.
    if (!value.is_array()) return json::invalid_type(value, "a sequence");
    return value.items;
}

// A shape holding the members of several tables at one level, in order.
RecordShape joined_shape(std::string_view name, std::initializer_list<const std::vector<std::string_view>*> parts) {
    // Copies the names and not the tables, but the names are string views, so the text they point
    // to must live as long as the shape. String literals in the tables meet that.
    RecordShape shape{name, {}};
    for (const auto* part : parts) shape.fields.insert(shape.fields.end(), part->begin(), part->end());
    return shape;
}

// Each record's fields, once: the order here is the order they are written and read in.
const auto NOTE = json::record(
    "BackupNote", json::field("linkKey", &BackupNote::link_key), json::field("passage", &BackupNote::passage),
    json::field("title", &BackupNote::title), json::field("content", &BackupNote::content),
    json::field("tags", &BackupNote::tags, Presence::MayBeAbsent), json::field("notebook", &BackupNote::notebook),
    json::field("createdAt", &BackupNote::created_at), json::field("updatedAt", &BackupNote::updated_at));
// Has to stay above STUDY_NOTE_SHAPE, as NOTE does: objects at this level are initialised in the
// order they are written, and joined_shape reads both lists while the program starts.
const std::vector<std::string_view> KEY{"key"};
// The key followed by the eight names of NOTE, all in one object. A member added to NOTE becomes
// part of this shape by itself, but must not be called "key".
const RecordShape STUDY_NOTE_SHAPE = joined_shape("StudyBackupNote", {&KEY, &NOTE.names()});
const auto NOTEBOOK = json::record("BackupNotebook", json::field("name", &BackupNotebook::name));
// BackupResource::deserialize for an rvalue repeats these fields by hand, so a member added or
// changed here has to be changed there as well. Unknown members are skipped, unlike in the
// commentary tables.
const auto RESOURCE = json::record(
    "BackupResource", json::UnknownKeys::Skip, 1, json::field("key", &BackupResource::key),
    json::field("name", &BackupResource::name), json::field("text", &BackupResource::text),
    json::field("createdAt", &BackupResource::created_at),
    json::field("document", &BackupResource::document, Presence::MayBeAbsent, Output::Always, read_document, write_document));
const auto DRAFT = json::record(
    "BackupDraft", json::field("key", &BackupDraft::key), json::field("noteKey", &BackupDraft::note_key),
    json::field("passage", &BackupDraft::passage), json::field("notebook", &BackupDraft::notebook),
    json::field("title", &BackupDraft::title), json::field("tags", &BackupDraft::tags),
    json::field("content", &BackupDraft::content), json::field("updatedAt", &BackupDraft::updated_at));
const auto TRANSLATION = json::record("BackupTranslation", json::field("key", &BackupTranslation::key),
                                      json::field("abbreviation", &BackupTranslation::abbreviation),
                                      json::field("language", &BackupTranslation::language));
// Serves two purposes: the records of the positions list, and the first four members of a
// highlight. A change here changes both forms.
const auto POSITION = json::record("BackupPosition", json::field("translationKey", &BackupPosition::translation_key),
                                   json::field("bookCode", &BackupPosition::book_code),
                                   json::field("chapter", &BackupPosition::chapter),
                                   json::field("updatedAt", &BackupPosition::updated_at));
// Has the same place fields as POSITION but names its time visitedAt, so the two tables cannot be
// shared.
const auto HISTORY = json::record("BackupHistory", json::field("translationKey", &BackupHistory::translation_key),
                                  json::field("bookCode", &BackupHistory::book_code),
                                  json::field("chapter", &BackupHistory::chapter),
                                  json::field("visitedAt", &BackupHistory::visited_at));
// A highlight's own members follow its position's at the same level; they are read first.
const auto HIGHLIGHT = json::record("BackupHighlight", json::field("verse", &BackupHighlight::verse),
                                    json::field("color", &BackupHighlight::color));
// Lists the position's four names and then the highlight's two, the order in which
// BackupHighlight::serialize writes them. Both tables must be defined above it.
const RecordShape HIGHLIGHT_SHAPE = joined_shape("BackupHighlight", {&POSITION.names(), &HIGHLIGHT.names()});
const auto LISTENING = json::record("BackupListening", json::field("id", &BackupListening::id),
                                    json::field("position", &BackupListening::position),
                                    json::field("fileName", &BackupListening::file_name));
// Reads and writes the four lists without judging their contents; ranges, dates and repeats are
// left to validate_reading_backup.
const auto READING = json::record("ReadingBackup", json::field("highlights", &ReadingBackup::highlights),
                                  json::field("history", &ReadingBackup::history),
                                  json::field("positions", &ReadingBackup::positions),
                                  json::field("listening", &ReadingBackup::listening));
// An unknown member is an error here and in COMMENTARY, so a new member in either makes the backup
// unreadable to code that lacks it.
const auto PASSAGE = json::record(
    "CommentaryPassage", json::UnknownKeys::Refuse, 0, json::field("bookCode", &CommentaryPassage::book_code),
    json::field("chapter", &CommentaryPassage::chapter), json::field("verse", &CommentaryPassage::verse),
    json::field("entries", &CommentaryPassage::entries));
// The passages are of a type from the commentaries namespace, which is read by a free function, so
// the field names its reader here.
const auto COMMENTARY = json::record(
    "BackupCommentary", json::UnknownKeys::Refuse, 0, json::field("key", &BackupCommentary::key),
    json::field("name", &BackupCommentary::name), json::field("sourceSha256", &BackupCommentary::source_sha256),
    json::field("contentSha256", &BackupCommentary::content_sha256),
    json::field("passages", &BackupCommentary::passages, Presence::Required, Output::Always, read_passages));
// The array form may stop after translations; removedBibleStudy and commentaries are written
// only when they hold something, so that a backup without them reads as it always did.
const auto DATA = json::record(
    "StudyBackupData", json::UnknownKeys::Skip, 5, json::field("notes", &StudyBackupData::notes),
    json::field("notebooks", &StudyBackupData::notebooks), json::field("resources", &StudyBackupData::resources),
    json::field("drafts", &StudyBackupData::drafts), json::field("translations", &StudyBackupData::translations),
    json::field("personal", &StudyBackupData::personal, Presence::MayBeAbsent),
    json::field("dailyProgress", &StudyBackupData::daily_progress, Presence::MayBeAbsent),
    json::field("reading", &StudyBackupData::reading),
    json::field("removedBibleStudy", &StudyBackupData::removed_bible_study, Presence::MayBeAbsent, Output::WhenSet,
                read_as_given),
    json::field("commentaries", &StudyBackupData::commentaries, Presence::MayBeAbsent, Output::WhenSet));
// The format and version are only carried across as values. Comparing them with the expected ones
// is left to whoever reads the backup.
const auto NOTE_BACKUP = json::record("NoteBackup", json::field("format", &NoteBackup::format),
                                      json::field("version", &NoteBackup::version),
                                      json::field("notes", &NoteBackup::notes));

}  // namespace

// These three return references to the tables' own shapes, which last as long as the program. Code
// that runs while another source file's globals are being initialised cannot count on the tables
// being built yet.
const json::RecordShape& study_data_shape() { return DATA.shape(); }
const json::RecordShape& reading_backup_shape() { return READING.shape(); }
const json::RecordShape& commentary_shape() { return COMMENTARY.shape(); }

// keep_last_of_repeats changes its argument in place, so it is given a copy and the caller's value
// keeps its repeated members as read.
json::Value canonical_copy(const json::Value& value) {
    json::Value copy = value;
    json::keep_last_of_repeats(copy);
    return copy;
}

// ---- Notes -------------------------------------------------------------------------------

Result<BackupNote> BackupNote::deserialize(const Value& value) { return NOTE.read(value); }

// Writes the members without the braces, so that StudyBackupNote can put its own key into the same
// object ahead of them.
void BackupNote::write_members(Writer& out) const { NOTE.write_members(out, *this); }

void BackupNote::serialize(Writer& out) const {
    out.begin_object();
    write_members(out);
    out.end_object();
}

Result<StudyBackupNote> StudyBackupNote::deserialize(const Value& value) {
    // The search below walks the object's members, so the array form has to be refused first.
    if (!value.is_object()) return json::invalid_type(value, "struct StudyBackupNote");
    // The key is looked for first, so a note without one is refused for that before anything
    // else of it is judged.
    const Value* key = nullptr;
    // The loop goes on after finding the key instead of stopping, because a second one must be
    // refused: with {"key":"a","key":"b"} the error is placed at the second member.
    for (const auto& [name, member] : value.members) {
        if (name != "key") continue;
        if (key) return json::error_at(member, "duplicate field `key`");
        key = &member;
    }
    if (!key) return json::error_at(value, "missing field `key`");
    StudyBackupNote note;
    note.key = TRY(json::read_string(*key));
    // The joined shape makes "key" a known name while the fields are sorted out. NOTE then picks
    // its own eight members out of them, and the key, already read above, is left alone.
    TRY(NOTE.read_into(TRY(Fields::read(value, STUDY_NOTE_SHAPE)), note.note));
    return note;
}

void StudyBackupNote::serialize(Writer& out) const {
    out.begin_object();
    // The key comes first and the note's members follow, matching the order in STUDY_NOTE_SHAPE.
    out.key("key").string(key);
    note.write_members(out);
    out.end_object();
}

Result<BackupNotebook> BackupNotebook::deserialize(const Value& value) { return NOTEBOOK.read(value); }

void BackupNotebook::serialize(Writer& out) const { NOTEBOOK.write(out, *this); }

// ---- Resources, drafts, translations -----------------------------------------------------

Result<BackupResource> BackupResource::deserialize(const Value& value) { return RESOURCE.read(value); }

// Chosen when the caller gives the value up, for example through std::move; a const or named value
// goes to the table's reading above and stays whole. The caller must not expect the text or
// document to be in the value afterwards.
Result<BackupResource> BackupResource::deserialize(Value&& value) {
    // The table's rules, but the two large members move out of the value instead of being
    // copied.
    auto fields = TRY(Fields::read(value, RESOURCE.shape()));
    BackupResource resource;
    // The members are taken in the order of RESOURCE, and each failure returns at once, so of
    // several faulty members the first in that order is reported.
    resource.key = TRY(json::required_field(fields, "key", json::read_string));
    resource.name = TRY(json::required_field(fields, "name", json::read_string));
    resource.text = TRY(json::take_string(*TRY(fields.require("text", value))));
    resource.created_at = TRY(json::required_field(fields, "createdAt", json::read_i64));
    // An absent document and a null one both leave the field empty. Written out again, either
    // becomes null.
    if (Value* document = fields.get("document", value); document && !document->is_null())
        resource.document = TRY(documents::take_resource_document(*document));
    return resource;
}

// Without a substitute the resource's own text is written, through the same path as a substituted
// one.
void BackupResource::serialize(Writer& out) const { serialize(out, text); }

// The text given takes the place of the stored one and everything else comes from the record. A
// caller can thus write a text held elsewhere without first copying it into the resource.
void BackupResource::serialize(Writer& out, std::string_view text_) const {
    out.begin_object();
    // The table offers each member by name. Returning true says that the callback has written it,
    // key included; returning false leaves it to the table. Returning true without writing would
    // drop the member.
    RESOURCE.write_members(out, *this, [&](std::string_view name, Writer& w) {
        if (name != "text") return false;
        w.key(name).string(text_);
        return true;
    });
    out.end_object();
}

Result<BackupDraft> BackupDraft::deserialize(const Value& value) { return DRAFT.read(value); }

void BackupDraft::serialize(Writer& out) const { DRAFT.write(out, *this); }

Result<BackupTranslation> BackupTranslation::deserialize(const Value& value) { return TRANSLATION.read(value); }

void BackupTranslation::serialize(Writer& out) const { TRANSLATION.write(out, *this); }

// ---- Reading data ------------------------------------------------------------------------

Result<BackupPosition> BackupPosition::deserialize(const Value& value) { return POSITION.read(value); }

void BackupPosition::serialize(Writer& out) const { POSITION.write(out, *this); }

Result<BackupHistory> BackupHistory::deserialize(const Value& value) { return HISTORY.read(value); }

void BackupHistory::serialize(Writer& out) const { HISTORY.write(out, *this); }

Result<BackupHighlight> BackupHighlight::deserialize(const Value& value) {
    // The highlight's members come from two tables, so only the object form is read; an array is
    // refused before its elements are looked at.
    if (!value.is_object()) return json::invalid_type(value, "struct BackupHighlight");
    // Read once and shared by both tables. Of the six members, HIGHLIGHT takes verse and color and
    // POSITION takes the other four into the nested record. Reading with either table's own shape
    // would make the other's names unknown.
    auto fields = TRY(Fields::read(value, HIGHLIGHT_SHAPE));
    BackupHighlight highlight;
    // A record with both a bad verse and a bad chapter is refused for the verse, since this table
    // is read first.
    TRY(HIGHLIGHT.read_into(fields, highlight));
    TRY(POSITION.read_into(fields, highlight.at));
    return highlight;
}

void BackupHighlight::serialize(Writer& out) const {
    out.begin_object();
    // Writing goes the other way round from reading: the position's members come first, as in
    // HIGHLIGHT_SHAPE. The nesting of the position exists in memory only; the text has one flat
    // object.
    POSITION.write_members(out, at);
    HIGHLIGHT.write_members(out, *this);
    out.end_object();
}

Result<BackupListening> BackupListening::deserialize(const Value& value) { return LISTENING.read(value); }

void BackupListening::serialize(Writer& out) const { LISTENING.write(out, *this); }

Result<ReadingBackup> ReadingBackup::deserialize(const Value& value) { return READING.read(value); }

void ReadingBackup::serialize(Writer& out) const { READING.write(out, *this); }

// ---- Commentaries -----------------------------------------------------------------------

Result<CommentaryPassage> read_commentary_passage(const Value& value) { return PASSAGE.read(value); }

Result<BackupCommentary> BackupCommentary::deserialize(const Value& value) { return COMMENTARY.read(value); }

void BackupCommentary::serialize(Writer& out) const { COMMENTARY.write(out, *this); }

// ---- The whole study backup --------------------------------------------------------------

Result<StudyBackupData> StudyBackupData::deserialize(const Value& value) { return DATA.read(value); }

// The resource_text function, when set, supplies the text of each resource by its index; when it
// is empty, the stored texts are written and the table does all the work.
void StudyBackupData::serialize(Writer& out, const ResourceText& resource_text) const {
    out.begin_object();
    DATA.write_members(out, *this, [&](std::string_view name, Writer& w) {
        // Resources are replaced only when a text source was given. Every other member, or an
        // unset source, falls back to the table.
        if (name != "resources" || !resource_text) return false;
        w.key(name).begin_array();
        // The index passed on is the place in this vector, so whoever supplies the texts must
        // number them in the same order, and the vector must not change during the writing.
        for (std::size_t i = 0; i < resources.size(); ++i) resources[i].serialize(w, resource_text(i));
        w.end_array();
        return true;
    });
    out.end_object();
}

// The result is only a hint for the reserve: too low a figure costs copying and too high a one
// address space, but neither changes the text. Three notes, one draft and no more give 65536 + 4 *
// 1024 = 69632 bytes.
std::size_t StudyBackupData::size_estimate() const {
    // Generous per record: reserved pages that are never written cost no memory, while a text
    // that outgrows its reserve is copied whole into one twice its size.
    std::size_t estimate = 64 * 1024 + (notes.size() + drafts.size()) * 1024;
    // A resource with a text of 1000 bytes and a name of 10 adds 1266. The length is that of the
    // stored text.
    for (const BackupResource& resource : resources) estimate += resource.text.size() + resource.name.size() + 256;
    // Reading data is optional and must be tested before its lists are counted. Its records are
    // short and alike, so a flat 160 bytes each is used: ten highlights add 1600.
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

Result<NoteBackup> NoteBackup::deserialize(const Value& value) { return NOTE_BACKUP.read(value); }

void NoteBackup::serialize(Writer& out) const { NOTE_BACKUP.write(out, *this); }

// Gives the whole backup as one text; the overload above writes into a writer the caller already
// holds.
std::string NoteBackup::serialize() const {
    Writer out;
    serialize(out);
    return out.take();
}

}  // namespace eluvora::backup
