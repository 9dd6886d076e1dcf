// Gathering a study backup from the library.
#include "backup/study_export.hpp"

#include "backup/file_rules.hpp"
#include "backup/reading.hpp"
#include "study_backup_format.hpp"
#include "backup/study_restore.hpp"
#include "commentaries/records.hpp"
#include "commentaries/sources.hpp"
#include "notes/note.hpp"
#include "notes/save_note_request.hpp"
#include "personal/store.hpp"
#include "storage/database.hpp"
#include "translations/removed_study.hpp"

#include "support/ascii.hpp"

#include <map>
#include <optional>

namespace eluvora::backup {
namespace {

// Gathers the whole library into one StudyBackupData and writes it as text, as an outline of keys,
// or as the pieces of a backup file. The path-based exports run in in_read_transaction, where
// collect fills the record but leaves the resource texts in the database, and write_backup later
// fetches them by id. That works only while both steps share one transaction and the ids stay in
// the order of the resources. Notebooks are collected first because notes and drafts need their
// names.
constexpr std::string_view OVER_LIMITS = "Study backups support up to 2,000 notes, 2,000 drafts, 100 resources and 150 MB.";

using NotebookNames = std::map<std::int64_t, std::string>;

// An id without a notebook gives no name instead of an error, so the note or draft is exported as
// belonging to none.
std::optional<std::string> notebook_name(const NotebookNames& names, std::optional<std::int64_t> id) {
    if (!id) return std::nullopt;
    auto found = names.find(*id);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

// A passage named by its translation's abbreviation and language and its book's name.
Result<SavedPassage> lookup_passage_names(sqlite::Database& db, std::int64_t translation_id,
                                          const std::string& book_code, std::uint32_t chapter,
                                          const std::vector<std::string>& verses) {
    auto find = TRY(db.prepare("SELECT t.abbreviation, t.language, b.name FROM translations t "
                               "JOIN books b ON b.translation_id=t.id WHERE t.id=?1 AND b.code=?2"));
    find.bind(1, translation_id).bind(2, book_code);
    // The join needs both the translation and the book. If either is gone, this error travels up
    // and ends the export; the passage is not dropped silently.
    if (!TRY(find.step())) return fail("Query returned no rows");
    return SavedPassage{TRY(find.text(0)), TRY(find.text(1)), book_code, TRY(find.text(2)), chapter, verses};
}

Result<NotebookNames> collect_notebooks(sqlite::Database& db, std::vector<BackupNotebook>& out) {
    NotebookNames names;
    auto rows = TRY(db.prepare("SELECT id, name FROM notebooks ORDER BY id"));
    while (TRY(rows.step())) {
        // The name goes to two places: copied into the map for later lookups, then moved into the
        // output list.
        std::string name = TRY(rows.text(1));
        names.emplace(TRY(rows.integer(0)), name);
        out.push_back({std::move(name)});
    }
    return names;
}

Status collect_notes(sqlite::Database& db, const NotebookNames& names, std::vector<StudyBackupNote>& out) {
    // One row more than the 2,000 allowed is enough for collect to notice the excess without
    // reading a much larger table.
    auto rows = TRY(db.prepare(std::string(notes::NOTE_SELECT) + " ORDER BY n.id LIMIT 2001"));
    while (TRY(rows.step())) {
        auto note = TRY(notes::note_from_row(rows));
        StudyBackupNote entry;
        // Built from the row id, so note 7 becomes "note-7". collect_drafts spells its note
        // references the same way, and the two must stay alike.
        entry.key = "note-" + std::to_string(note.id);
        entry.note.link_key = note.link_key;
        entry.note.title = std::move(note.title);
        entry.note.content = std::move(note.content);
        entry.note.tags = std::move(note.tags);
        entry.note.created_at = note.created_at;
        entry.note.updated_at = note.updated_at;
        entry.note.notebook = notebook_name(names, note.notebook_id);
        // Only title, content and tags have been moved out of the note by now; the translation id,
        // book code, chapter and verses used below are still intact.
        out.push_back(std::move(entry));
        // The passage is looked up once the row is done with: the lookup uses the connection.
        if (note.translation_id) {
            out.back().note.passage = TRY(lookup_passage_names(db, *note.translation_id, note.book_code.value_or(""),
                                                               note.chapter.value_or(0), note.verses));
        }
    }
    return ok();
}

// Resource texts left in the library while the rest is gathered: the export reads each one
// straight into its output, so the largest records are not held twice.
struct DeferredTexts {
    // One id per collected resource, in the same order, so that position i here is resource i in
    // the record.
    std::vector<std::int64_t> ids;
    std::size_t bytes = 0;
};

// With `deferred` given, the record's text stays empty and only its id and size are noted; with
// null, the text is read into the record.
Status collect_resources(sqlite::Database& db, std::vector<BackupResource>& out, DeferredTexts* deferred) {
    // The cast makes length() count bytes instead of characters: in UTF-8 "é" is one character but
    // two bytes. Both queries return five columns in the same places, so the code below serves
    // either.
    auto rows = TRY(db.prepare(deferred ? "SELECT id, name, length(CAST(text AS BLOB)), created_at, document FROM study_resources "
                                          "ORDER BY id LIMIT 101"
                                        : "SELECT id, name, text, created_at, document FROM study_resources ORDER BY id LIMIT 101"));
    while (TRY(rows.step())) {
        BackupResource resource;
        const std::int64_t id = TRY(rows.integer(0));
        resource.key = "resource-" + std::to_string(id);
        resource.name = TRY(rows.text(1));
        if (deferred) {
            deferred->ids.push_back(id);
            deferred->bytes += static_cast<std::size_t>(TRY(rows.integer(2)));
        } else {
            resource.text = TRY(rows.text(2));
        }
        resource.created_at = TRY(rows.integer(3));
        // NULL means the resource has no document. One that is stored but cannot be parsed fails
        // the export, with the column, counted from zero, named in the message.
        if (!rows.is_null(4)) {
            auto document = documents::parse_resource_document(rows.column_text_view(4));
            if (!document.ok())
                return fail("Error converting column 4: " + document.error());
            resource.document = std::move(document).value();
        }
        out.push_back(std::move(resource));
    }
    return ok();
}

Status collect_translations(sqlite::Database& db, std::vector<BackupTranslation>& out) {
    // No row limit here, unlike the notes, drafts and resources. The "bible-" keys come from the
    // row ids.
    auto rows = TRY(db.prepare("SELECT id, abbreviation, language FROM translations ORDER BY id"));
    while (TRY(rows.step()))
        out.push_back({"bible-" + std::to_string(TRY(rows.integer(0))), TRY(rows.text(1)), TRY(rows.text(2))});
    return ok();
}

Status collect_drafts(sqlite::Database& db, const NotebookNames& names, std::vector<BackupDraft>& out) {
    struct Row {
        std::string key;
        notes::SaveNoteRequest request;
        std::int64_t updated_at;
    };
    // The rows are read to the end and their statement closed before any passage lookup runs on
    // the same connection.
    std::vector<Row> rows_read;
    {
        auto rows = TRY(db.prepare("SELECT key, request, updated_at FROM note_drafts ORDER BY key LIMIT 2001"));
        while (TRY(rows.step()))
            rows_read.push_back({TRY(rows.text(0)), TRY(notes::parse_save_note_request(TRY(rows.text(1)))),
                                 TRY(rows.integer(2))});
    }
    for (Row& row : rows_read) {
        BackupDraft draft;
        draft.key = std::move(row.key);
        // The key is formed from the request's id alone; whether that note is among the exported
        // ones is not checked here.
        if (row.request.id) draft.note_key = "note-" + std::to_string(*row.request.id);
        if (row.request.position) {
            const auto& position = *row.request.position;
            draft.passage = TRY(lookup_passage_names(db, position.translation_id, position.book_code, position.chapter,
                                                     row.request.verses));
        }
        // As with notes, a notebook that no longer exists leaves the draft without one.
        draft.notebook = notebook_name(names, row.request.notebook_id);
        draft.title = std::move(row.request.title);
        draft.tags = std::move(row.request.tags);
        draft.content = std::move(row.request.content);
        draft.updated_at = row.updated_at;
        out.push_back(std::move(draft));
    }
    return ok();
}

}  // namespace

Result<std::vector<json::Value>> collect_removed_bible_study(sqlite::Database& db) {
    std::vector<json::Value> out;
    auto rows = TRY(db.prepare("SELECT abbreviation,language,catalog_id,data FROM removed_bible_study "
                               "ORDER BY abbreviation,language"));
    while (TRY(rows.step())) {
        auto study = TRY(scripture::parse_removed_study(rows.column_text_view(3)));
        // The element is rebuilt from the read record, so it holds exactly the record's fields.
        auto data = TRY(json::parse(TRY(scripture::serialize(study))));
        json::Value element = json::Value::object();
        // The members are set in ascending byte order, the order in which backups write generic
        // values. A missing catalogue id is written as null, not left out.
        element.set("abbreviation", json::Value::from_string(rows.column_text(0)));
        element.set("catalogId", rows.is_null(2) ? json::Value::null() : json::Value::from_string(rows.column_text(2)));
        element.set("data", std::move(data));
        element.set("language", json::Value::from_string(rows.column_text(1)));
        // The data was parsed from a text of its own, so its positions would mean nothing within
        // the backup.
        json::forget_positions(element);
        out.push_back(std::move(element));
    }
    return out;
}

Result<std::vector<BackupCommentary>> collect_backup_commentaries(sqlite::Database& db) {
    struct Source {
        std::int64_t id;
        std::string name, sha256;
    };
    std::vector<Source> sources;
    {
        // Up to 101 rows, one past the 100 allowed, which is all the size check below needs.
        auto rows = TRY(db.prepare("SELECT id,name,sha256 FROM commentary_sources ORDER BY id LIMIT 101"));
        while (TRY(rows.step())) sources.push_back({TRY(rows.integer(0)), TRY(rows.text(1)), TRY(rows.text(2))});
    }
    // Refused before any passage is read, so an oversized library costs one query.
    if (sources.size() > MAX_BACKUP_COMMENTARIES) return fail("Study backups support up to 100 commentary sources.");
    std::vector<BackupCommentary> out;
    out.reserve(sources.size());
    for (Source& source : sources) {
        auto passages = TRY(commentaries::load_commentary_passages(db, source.id));
        // A stored source that fails validation stops the export here, before it can get into a
        // backup.
        TRY(commentaries::validate_commentary_passages(passages));
        BackupCommentary commentary;
        commentary.key = "commentary-" + std::to_string(source.id);
        commentary.name = std::move(source.name);
        commentary.source_sha256 = std::move(source.sha256);
        // The hash is taken from the passages just loaded, and must be computed before the next
        // statement moves them away.
        commentary.content_sha256 = commentaries::commentary_content_sha256(passages);
        commentary.passages = std::move(passages);
        out.push_back(std::move(commentary));
    }
    return out;
}

namespace {

Result<StudyBackupData> collect(sqlite::Database& db, DeferredTexts* deferred) {
    StudyBackupData data;
    auto names = TRY(collect_notebooks(db, data.notebooks));
    TRY(collect_notes(db, names, data.notes));
    TRY(collect_resources(db, data.resources, deferred));
    TRY(collect_translations(db, data.translations));
    TRY(collect_drafts(db, names, data.drafts));
    data.personal = TRY(personal::load_personal_items(db));
    data.daily_progress = TRY(personal::load_daily_progress(db));
    data.reading = TRY(collect_reading_backup(db));
    data.removed_bible_study = TRY(collect_removed_bible_study(db));
    data.commentaries = TRY(collect_backup_commentaries(db));
    // The queries stop one row past each limit, so 2,001 collected notes mean "too many", not an
    // exact count.
    if (data.notes.size() > MAX_BACKUP_NOTES || data.drafts.size() > MAX_BACKUP_DRAFTS ||
        data.resources.size() > MAX_BACKUP_RESOURCES)
        return fail(std::string(OVER_LIMITS));
    return data;
}

// The compact text, each deferred resource text read by its id inside the same transaction.
Result<std::string> write_backup(sqlite::Database& db, const StudyBackupData& data, const DeferredTexts& deferred,
                                 json::Form form = json::Form::Program) {
    json::Writer out(form);
    // The estimate sees the deferred texts as empty, so their bytes are added, plus a sixteenth
    // for the growth from JSON escapes: 1,600,000 bytes reserve another 100,000.
    out.text().reserve(data.size_estimate() + deferred.bytes + deferred.bytes / 16);
    auto read = TRY(db.prepare("SELECT text FROM study_resources WHERE id=?1"));
    // The callback can return only a view, not an error. The first failure is kept here, later
    // calls answer empty text, and the result is examined once serialize returns.
    std::optional<Error> failure;
    data.serialize(out, [&](std::size_t index) -> std::string_view {
        if (failure) return {};
        // The statement is reused for each resource and must be reset before it is bound again.
        // The reset also ends the view handed out by the previous call, so the writer must have
        // finished with that text.
        if (auto reset = read.reset(); !reset.ok()) {
            failure = std::move(reset).take_error();
            return {};
        }
        // The index is the resource's position in the record. at() throws on a mismatch instead of
        // reading past the end.
        read.bind(1, deferred.ids.at(index));
        auto row = read.step();
        if (!row.ok()) failure = std::move(row).take_error();
        else if (!*row) failure = fail("Query returned no rows");
        if (failure) return {};
        auto text = read.text_view(0);
        if (!text.ok()) failure = std::move(text).take_error();
        return failure ? std::string_view() : *text;
    });
    // After a failure the text has empty strings where resources belong, so it is dropped and the
    // error returned.
    if (failure) return std::move(*failure);
    return out.take();
}

}  // namespace

// Keeps the resource texts in the record and opens no transaction; a caller that needs one
// consistent state must hold its own.
Result<StudyBackupData> collect_study_backup(sqlite::Database& db) { return collect(db, nullptr); }

namespace {

// Runs `work` on the gathered record inside one read transaction (every query sees the same
// state; with the write-ahead log, writers on other connections go on meanwhile and never wait
// for the export), committed when it succeeds and rolled back otherwise.
template <typename Work>
auto in_read_transaction(const std::string& library_path, Work work) -> decltype(work(std::declval<sqlite::Database&>(),
                                                                                      std::declval<StudyBackupData&>(),
                                                                                      std::declval<DeferredTexts&>())) {
    auto db = TRY(library::open_library_for_command(library_path));
    // A deferred transaction takes its snapshot at the first read, which is the first query of
    // collect.
    TRY(db.exec("BEGIN DEFERRED"));
    DeferredTexts deferred;
    auto data = collect(db, &deferred);
    if (!data.ok()) {
        db.rollback();
        return std::move(data).take_error();
    }
    // Runs before the commit because the work may still fetch deferred texts, and these must match
    // the record.
    auto done = work(db, *data, deferred);
    if (!done.ok()) {
        db.rollback();
        return done;
    }
    if (auto committed = db.exec("COMMIT"); !committed.ok()) {
        db.rollback();
        return std::move(committed).take_error();
    }
    return done;
}

// The version the data calls for, tested from the highest down so that the newest feature decides.
// Removed-Bible study alone gives 3; add a commentary and it is 4, or 6 if one of its entries has
// an end verse. A sermon with a manuscript gives 7 whatever else is there.
std::uint32_t data_version(const StudyBackupData& data) {
    for (const auto& sermon : data.personal.sermons)
        if (sermon.manuscript && !sermon.manuscript->is_null()) return 7;
    for (const auto& source : data.commentaries)
        for (const auto& passage : source.passages)
            for (const auto& entry : passage.entries)
                if (entry.end_verse) return 6;
    if (!data.commentaries.empty()) return 4;
    if (!data.removed_bible_study.empty()) return 3;
    return 2;
}

// A UUID's text: five groups of 8, 4, 4, 4 and 12 hexadecimal digits joined by "-".
bool uuid_text(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Each dash follows a group: digits fill 0 to 7, so the first dash is at 8, then four more
        // digits put the next at 13, and so on to 23.
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        if (dash ? text[k] != '-' : !ascii::is_hex_digit(text[k])) return false;
    }
    return true;
}

// What read_envelope learned. `after_id` is a byte offset into the envelope, where
// make_study_backup_file cuts it to insert the data.
struct EnvelopeHead {
    std::uint32_t version = 0;
    std::string backup_id;
    std::size_t after_id = 0;  // where the text goes on after backupId's value
};

// The interface's envelope: one object whose first members are exactly
// {"format":"eluvora-study","version":N,"backupId":"<uuid>" as its writer spells them, and no
// "data" member.
std::optional<EnvelopeHead> read_envelope(std::string_view envelope) {
    auto value = json::parse(envelope);
    // At least three members are required, which makes the fixed indexes below valid.
    if (!value.ok() || !value->is_object() || value->members.size() < 3) return std::nullopt;
    const auto& members = value->members;
    if (members[0].first != "format" || !members[0].second.is_string() || members[0].second.text != STUDY_FORMAT) return std::nullopt;
    if (members[1].first != "version" || !members[1].second.is_number()) return std::nullopt;
    auto version = json::read_u32(members[1].second);
    if (!version.ok() || *version < OLDEST_STUDY_VERSION || *version > NEWEST_STUDY_VERSION) return std::nullopt;
    if (members[2].first != "backupId" || !members[2].second.is_string() || !uuid_text(members[2].second.text)) return std::nullopt;
    // The data is inserted later under this name, and a second one would make a file the readers
    // refuse.
    for (const auto& member : members)
        if (member.first == "data") return std::nullopt;
    // The head is written afresh and compared byte for byte, so an envelope with extra spaces or
    // other escapes is refused. Its length is then exactly the offset at which to cut.
    json::Writer head(json::Form::ECMAScript);
    head.begin_object().key("format").string(STUDY_FORMAT).key("version").number(*version).key("backupId").string(members[2].second.text);
    const std::string& prefix = head.text();  // the object left open
    // A comma must follow, so the envelope needs a fourth member; one that closes right after
    // backupId is refused.
    if (envelope.substr(0, prefix.size()) != prefix || envelope.size() <= prefix.size() || envelope[prefix.size()] != ',')
        return std::nullopt;
    return EnvelopeHead{*version, members[2].second.text, prefix.size()};
}

}  // namespace

// Lists the version and the keys in collection order. make_study_backup_file compares this text as
// a whole, so a record added or removed shows up, while an edited title does not.
std::string study_backup_outline(const StudyBackupData& data) {
    json::Writer out;
    out.begin_object().key("version").number(data_version(data));
    auto keys = [&](std::string_view name, const auto& records) {
        out.key(name).begin_array();
        for (const auto& record : records) out.string(record.key);
        out.end_array();
    };
    keys("translations", data.translations);
    keys("resources", data.resources);
    keys("notes", data.notes);
    keys("drafts", data.drafts);
    out.end_object();
    return out.take();
}

Result<std::string> get_study_backup(const std::string& library_path) {
    return in_read_transaction(library_path, [](sqlite::Database& db, StudyBackupData& data, DeferredTexts& deferred) -> Result<std::string> {
        std::string text = TRY(write_backup(db, data, deferred));
        // The size is known only once the text is written, so an oversized library is refused
        // after the work is done.
        if (text.size() > MAX_STUDY_BACKUP_BYTES) return fail(std::string(OVER_LIMITS));
        return text;
    });
}

// No resource text is read at all here: the outline needs only the keys, and the deferred texts
// are left in the database.
Result<std::string> get_study_backup_outline(const std::string& library_path) {
    return in_read_transaction(library_path, [](sqlite::Database&, StudyBackupData& data, DeferredTexts&) -> Result<std::string> {
        return study_backup_outline(data);
    });
}

Result<StudyBackupFile> make_study_backup_file(const std::string& library_path, std::string_view envelope,
                                               std::string_view outline, std::string_view invalid) {
    // Checked before the library is opened, so a malformed envelope costs no query.
    auto head = read_envelope(envelope);
    if (!head) return fail(std::string(invalid));
    return in_read_transaction(library_path, [&](sqlite::Database& db, StudyBackupData& data, DeferredTexts& deferred) -> Result<StudyBackupFile> {
        // The outline is made again from the present state; any difference means the envelope was
        // prepared for other records.
        if (study_backup_outline(data) != outline) return fail(std::string(STUDY_BACKUP_CHANGED));
        // The envelope may claim a higher version than the data needs, but not a lower one: data
        // needing 4 passes under 6 and fails under 3.
        if (head->version < data_version(data)) return fail(std::string(invalid));
        // A backup that its restore would refuse, on the screen or in the program, is never
        // written. The record is only lent to the check: the archive holds it for the check's
        // length and hands it back.
        Archive archive{std::string(STUDY_FORMAT), head->version, head->backup_id, std::move(data)};
        // The resource texts are still deferred, so the record being checked holds them as empty.
        auto restorable = check_backup_before_writing(archive);
        // Handed back before the result is examined, because write_backup below serializes `data`.
        data = std::move(archive.data);
        TRY(restorable);
        StudyBackupFile file;
        file.data = TRY(write_backup(db, data, deferred, json::Form::ECMAScript));
        if (file.data.size() > MAX_STUDY_BACKUP_BYTES) return fail(std::string(OVER_LIMITS));
        // The file is head, data and tail in a row. The head ends after the backupId value, and
        // the tail starts with the comma that read_envelope insisted on, so the joined text stays
        // one valid object.
        file.head.assign(envelope.substr(0, head->after_id));
        file.head += ",\"data\":";
        file.tail.assign(envelope.substr(head->after_id));
        // The data alone passed the limit above; this check adds the envelope's own members, which
        // can still push the whole file over it.
        if (file.size() > MAX_STUDY_BACKUP_BYTES) return fail("Choose a study backup under 150 MB.");
        return file;
    });
}

}  // namespace eluvora::backup
