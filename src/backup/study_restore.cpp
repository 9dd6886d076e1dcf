// Reading, checking and merging a study backup.
#include "backup/study_restore.hpp"

#include "backup/lookups.hpp"
#include "backup/reading.hpp"
#include "backup/removed_restore.hpp"
#include "backup/study_export.hpp"
#include "commentaries/records.hpp"
#include "commentaries/sources.hpp"
#include "documents/validation.hpp"
#include "notes/attachments.hpp"
#include "notes/document.hpp"
#include "notes/note.hpp"
#include "notes/notebooks.hpp"
#include "personal/store.hpp"
#include "personal/validation.hpp"
#include "storage/database.hpp"
#include "study_backup_format.hpp"
#include "support/ascii.hpp"
#include "support/fatal.hpp"
#include "support/unicode.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

namespace eluvora::backup {
namespace {

// Shared by the title and content limits in validate_backup_note_content. Drafts go through the
// same function, so an oversized draft is reported with this sentence too.
constexpr std::string_view OVERSIZED_NOTE = "This backup contains an oversized note.";
// Covers two cases in merge_drafts: a negative update time and a notebook that the backup itself
// does not list.
constexpr std::string_view INVALID_DRAFT = "This backup has an invalid draft.";

// The names drive both ways of reading the envelope. A name added here also needs a branch in
// read_envelope: read_members hands over the names the shape lists, and one without a branch ends
// the program through unread_member.
const json::RecordShape ARCHIVE_SHAPE{"Archive", {"format", "version", "backupId", "data"}};

// These limits are compared with `>`, so a list of exactly this length passes: 200 notebooks are
// accepted and 201 refused. The limits for notes, drafts, resources and commentaries come from the
// export's header.
constexpr std::size_t MAX_NOTEBOOKS = 200;
constexpr std::size_t MAX_TRANSLATIONS = 5000;
constexpr std::size_t MAX_DAILY_PROGRESS = 4000;

// Tests length and alphabet: 36 bytes, each a hex digit of either case or a hyphen. The id is
// built into the keys of restored drafts, so this also bounds what can end up in those keys.
bool valid_backup_id(std::string_view id) {
    if (id.size() != 36) return false;
    for (char c : id) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '-') return false;
    }
    return true;
}

// ---- Checks before the transaction -------------------------------------------------------

Status check_version_gates(const Archive& archive) {
    // Each gate ties a kind of data to the lowest version that may carry it. Version 4 is also
    // bound the other way and must hold at least one commentary source: an empty list fails at
    // version 4 but passes at version 5. From version 2 on, the reading data has to be present.
    const StudyBackupData& data = archive.data;
    const std::uint32_t version = archive.version;
    if (version <= 6) {
        for (const auto& sermon : data.personal.sermons)
            if (sermon.manuscript) return fail("Sermon manuscripts require backup version 7.");
    }
    if (version <= 5) {
        // Both forms of a source are covered. One read member by member by read_commentary has an
        // empty `passages` and carries its finding in passages_have_ranges; the loops below look
        // at sources whose passages are held in memory.
        for (const auto& source : data.commentaries) {
            if (source.passages_have_ranges) return fail("Commentary ranges require backup version 6.");
            for (const auto& passage : source.passages)
                for (const auto& entry : passage.entries)
                    if (entry.end_verse) return fail("Commentary ranges require backup version 6.");
        }
    }
    if (version == 4 && data.commentaries.empty()) return fail("This backup is missing its commentary sources.");
    if (version <= 3 && !data.commentaries.empty()) return fail("Commentary sources require backup version 4.");
    if (version <= 2 && !data.removed_bible_study.empty())
        return fail("Removed Bible study data requires backup version 3.");
    // A "reading" member given as null is read as absent, so it passes the reader and is refused
    // here for version 2 and later.
    if (version >= 2 && !data.reading) return fail("This backup is missing its reading data.");
    return ok();
}

// One identifier set serves all three lists, so a plan and a bookmark with the same id are refused
// just as two plans would be. The items are copied for the check and the library itself stays
// unchanged.
Status validate_personal_library_backup(const personal::PersonalLibrary& library) {
    if (library.plans.size() > 100 || library.bookmarks.size() > 2000 || library.sermons.size() > 200)
        return fail("This library exceeds the supported saved item limits.");
    std::unordered_set<std::string> ids;
    auto check = [&](personal::PersonalItem item) -> Status {
        TRY(personal::validate_personal_item(item));
        if (!ids.insert(item.id()).second) return fail("Duplicate saved item identifier.");
        return ok();
    };
    for (const auto& plan : library.plans) TRY(check(personal::PersonalItem{plan}));
    for (const auto& bookmark : library.bookmarks) TRY(check(personal::PersonalItem{bookmark}));
    for (const auto& sermon : library.sermons) TRY(check(personal::PersonalItem{sermon}));
    return ok();
}

// Dates must be unique, so the merge meets one record per day and its result does not hang on the
// order of the list. Prayer step 4 passes and 5 is refused.
Status check_daily_progress(const std::vector<personal::DailyProgress>& days) {
    if (days.size() > MAX_DAILY_PROGRESS) return fail("This backup exceeds the supported daily progress limit.");
    std::unordered_set<std::string> dates;
    for (const auto& day : days) {
        if (!personal::is_valid_iso_date(day.date) || day.prayer_step >= 5)
            return fail("Invalid daily reading progress.");
        if (!dates.insert(day.date).second) return fail("This backup has duplicate daily progress dates.");
    }
    return ok();
}

// Each text 1 to 100 bytes and not repeated within its list.
template <typename T, typename Key>
Status check_unique_keys(const std::vector<T>& items, Key key_of) {
    // The merge files its results in the summary under these keys. A repeated key would overwrite
    // the local id of the first record, and whatever refers to that key would then point at the
    // second.
    std::unordered_set<std::string> seen;
    seen.reserve(items.size());
    for (const T& item : items) {
        std::string key = key_of(item);
        if (key.empty() || key.size() > 100) return fail("This backup has an invalid identifier.");
        if (!seen.insert(std::move(key)).second) return fail("This backup has duplicate identifiers.");
    }
    return ok();
}

// Checks the backup's notebook names and returns their comparison keys, which the merge keeps in
// order to test the notebook references of notes and drafts. A name that cannot be normalized
// fails with the normalizer's own error.
Result<std::unordered_set<std::string>> check_unique_notebook_names(const std::vector<BackupNotebook>& notebooks) {
    std::unordered_set<std::string> keys;
    for (const auto& notebook : notebooks)
        keys.insert(notes::notebook_name_key(TRY(notes::normalize_notebook_name(notebook.name))));
    // A set smaller than the list means that two names gave the same key, even if they are written
    // differently.
    if (keys.size() < notebooks.size()) return fail("This backup has duplicate notebooks.");
    return keys;
}

// ---- The merge ---------------------------------------------------------------------------

struct ResolvedPassage {
    library::ReadingPosition position;
    std::vector<std::string> verses;
};

// The state that the merge steps share. `db` and `archive` are references, so both must outlive
// the merge; the archive stays const, and a step that has to adapt a record works on a copy.
struct Merge {
    sqlite::Database& db;
    const Archive& archive;
    // Comparison keys of the notebooks the backup lists, not of those in the local library.
    std::unordered_set<std::string> notebook_keys;
    // More than a report: the steps look up in it the local ids that earlier steps gave to the
    // backup's keys.
    StudyRestoreSummary summary;
    // Local notes found through their link key whose stored form differs from the backup's.
    std::unordered_map<std::int64_t, notes::Note> changed_notes;
};

// A backup note's stored texts, made once for its checks and its row.
struct NoteTexts {
    std::string content;     // compact JSON, sorted members
    std::string plain_text;  // the document's plain text
};

// A notebook that exists only in the local library does not count, because a reference has to be
// satisfied by the backup's own list.
bool backup_has_notebook(const Merge& merge, const std::string& name) {
    return merge.notebook_keys.count(notes::notebook_name_key(std::string(unicode::trim(name)))) > 0;
}

// Turns a passage named by translation abbreviation and language into one that uses this library's
// translation id. No passage gives an empty optional, which is not an error. A passage whose
// translation is not installed fails, and with it the whole restore.
Result<std::optional<ResolvedPassage>> resolve_backup_passage(sqlite::Database& db,
                                                              const std::optional<SavedPassage>& passage) {
    if (!passage) return std::optional<ResolvedPassage>{};
    TRY(notes::validate_passage_citation(notes::BackupPassage{passage->abbreviation, passage->language,
                                                              passage->book_code, passage->book_name,
                                                              passage->chapter, passage->verses}));
    auto translation = TRY(find_translation_id(db, passage->abbreviation, passage->language));
    if (!translation) return fail(import_first_sentence(passage->abbreviation, passage->language));
    library::ReadingPosition position{*translation, passage->book_code, passage->chapter};
    // The verses are checked against the library's own translation, and the list this returns is
    // the one that gets stored.
    auto verses = TRY(notes::validate_note_verses(db, position, passage->verses));
    return std::optional<ResolvedPassage>(ResolvedPassage{std::move(position), std::move(verses)});
}

// Used for notes and drafts alike; `empty` decides whether a document without content is accepted.
// The title limit counts Unicode scalars after trimming, so 200 accented letters in precomposed
// form pass although they take more than 200 bytes. The content limit counts bytes of the
// serialized document.
Result<NoteTexts> validate_backup_note_content(const notes::SaveNoteRequest& request, notes::EmptyDocument empty) {
    if (unicode::count_scalars(unicode::trim(request.title)) > 200) return fail(std::string(OVERSIZED_NOTE));
    NoteTexts texts;
    // Serialized once here and handed back, so that the size checked is the size of the text that
    // merge_notes stores.
    texts.content = notes::document_text(request.content);
    if (texts.content.size() > 1000000) return fail(std::string(OVERSIZED_NOTE));
    texts.plain_text = TRY(notes::validate_note_document(request.content, empty, notes::Vocabulary::Note));
    return texts;
}

// The request a backup note or draft is stored with.
Result<notes::SaveNoteRequest> note_request(Merge& merge, const std::optional<SavedPassage>& passage,
                                            const std::string& title, const json::Value& content,
                                            const std::vector<std::string>& tags,
                                            const std::optional<std::string>& notebook) {
    // Translates the backup's references into local ones and leaves `id` unset, which merge_drafts
    // fills in. Looking up the notebook can write to the library, so this has to run inside the
    // restore's transaction.
    notes::SaveNoteRequest request;
    if (auto resolved = TRY(resolve_backup_passage(merge.db, passage))) {
        request.position = std::move(resolved->position);
        request.verses = std::move(resolved->verses);
    }
    request.tags = TRY(notes::validate_note_tags(tags));
    if (notebook) request.notebook_id = TRY(notes::find_or_create_notebook(merge.db, *notebook));
    request.title = title;
    request.content = content;
    return request;
}

// Must run before the notes and drafts, whose notebook lookup would otherwise create the missing
// notebooks itself, and these would then not be counted as added.
Status merge_notebooks(Merge& merge) {
    auto exists = TRY(merge.db.prepare("SELECT EXISTS(SELECT 1 FROM notebooks WHERE name_key=?1)"));
    for (const auto& notebook : merge.archive.data.notebooks) {
        std::string key = notes::notebook_name_key(std::string(unicode::trim(notebook.name)));
        // The statement is reused for each notebook and must be reset before it is bound again.
        // The other loops of the merge do the same with theirs.
        TRY(exists.reset());
        exists.bind(1, key);
        TRY(exists.step());
        // Read before find_or_create_notebook is called, because afterwards the notebook exists
        // either way and the count of added ones could no longer be told.
        bool existed = exists.column_int64(0) != 0;
        TRY(notes::find_or_create_notebook(merge.db, notebook.name));
        if (!existed) ++merge.summary.added_notebooks;
    }
    return ok();
}

// Adds no translations: it records which local translation stands for each key of the backup.
Status merge_translations(Merge& merge) {
    for (const auto& translation : merge.archive.data.translations) {
        if (translation.abbreviation.empty() || translation.abbreviation.size() > 800 ||
            translation.language.empty() || translation.language.size() > 800)
            return fail("This backup has invalid Bible metadata.");
        // A translation that is not installed is kept as an empty value instead of failing, and
        // the summary writes it as null. Only a note or draft whose passage needs that translation
        // makes the restore fail.
        merge.summary.translations[translation.key] =
            TRY(find_translation_id(merge.db, translation.abbreviation, translation.language));
    }
    return ok();
}

// Documents are compared through their serialized text, so the order of members in the JSON makes
// no difference. The request's title is trimmed first because note_columns trims it before
// storing, and the untrimmed one would look changed.
bool same_note(const notes::Note& local, const notes::SaveNoteRequest& request) {
    std::optional<std::int64_t> translation;
    if (request.position) translation = request.position->translation_id;
    return notes::document_text(local.content) == notes::document_text(request.content) &&
           local.title == unicode::trim(request.title) && local.tags == request.tags &&
           local.notebook_id == request.notebook_id && local.translation_id == translation;
}

// The columns of a backup note as the note store builds them from its request (whose tags and
// verses note_request has already checked and put in their stored order).
NoteColumns note_columns(const notes::SaveNoteRequest& request, std::string content, std::int64_t created_at) {
    // The content comes in already serialized by validate_backup_note_content, so a large document
    // is not written out a second time here.
    NoteColumns columns;
    if (request.position) {
        columns.translation_id = request.position->translation_id;
        columns.book_code = request.position->book_code;
        columns.chapter = request.position->chapter;
    }
    columns.verses = notes::write_note_verses(request.verses);
    columns.title = std::string(unicode::trim(request.title));
    columns.content = std::move(content);
    columns.tags = notes::write_string_list(request.tags);
    columns.created_at = created_at;
    columns.notebook_id = request.notebook_id;
    return columns;
}

// Gives each backup note a local id, either that of a note already in the library or that of a new
// row, and files it in summary.notes for the drafts step. A note found in the library is left as
// it is. One found by link key whose content differs is remembered in changed_notes, so that
// drafts can follow the local state.
Status merge_notes(Merge& merge) {
    auto by_link_key = TRY(merge.db.prepare("SELECT id FROM notes WHERE link_key=?1"));
    // The row in one statement, with the backup's times and link key (a fresh one when the note
    // has none, as the note store gives one), so that the search index takes each note once.
    auto insert = TRY(merge.db.prepare(
        "INSERT INTO notes (translation_id, book_code, chapter, verses, title, content, plain_text, created_at, "
        "updated_at, tags, notebook_id, link_key) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, COALESCE(?12, lower(hex(randomblob(16)))))"));
    for (const auto& entry : merge.archive.data.notes) {
        const BackupNote& note = entry.note;
        // Equal times are accepted, as for a note that was not edited after it was made.
        if (note.created_at < 0 || note.updated_at < note.created_at) return fail("This backup has invalid note dates.");
        if (note.notebook && !backup_has_notebook(merge, *note.notebook))
            return fail("This backup refers to a missing notebook.");
        // Built and checked before the library is searched, so even a note that is already present
        // must be valid and have its translation installed.
        auto request = TRY(note_request(merge, note.passage, note.title, note.content, note.tags, note.notebook));
        NoteTexts texts = TRY(validate_backup_note_content(request, notes::EmptyDocument::Refused));

        // A link key identifies the note by itself, whatever its text has become since the backup.
        // The lookup also sees rows inserted earlier in this loop, so two backup notes with one
        // link key end up with the same local id.
        if (note.link_key) {
            TRY(notes::validate_note_link_key(*note.link_key));
            TRY(by_link_key.reset());
            by_link_key.bind(1, *note.link_key);
            if (TRY(by_link_key.step())) {
                const std::int64_t local_id = by_link_key.column_int64(0);
                auto local = TRY(notes::load_note(merge.db, local_id));
                // The local version is kept from before the drafts step, which puts the backup's
                // drafts for this note on it.
                if (local && !same_note(*local, request)) merge.changed_notes.insert_or_assign(local_id, std::move(*local));
                merge.summary.notes[entry.key] = local_id;
                continue;
            }
        }
        NoteColumns columns = note_columns(request, std::move(texts.content), note.created_at);
        // Without a link key there is nothing but the stored columns to recognize the note by. A
        // note that has a key but was not found by it skips this search and is inserted, even if
        // an identical one exists.
        if (!note.link_key) {
            if (auto found = TRY(find_identical_note(merge.db, columns))) {
                merge.summary.notes[entry.key] = *found;
                continue;
            }
        }
        TRY(insert.reset());
        insert.bind(1, columns.translation_id).bind(2, columns.book_code).bind(3, columns.chapter);
        insert.bind(4, columns.verses).bind(5, columns.title).bind_unowned(6, columns.content);
        // The content and plain text are bound without a copy. `columns` and `texts` live until
        // the end of this pass of the loop, after the insert has run, and must not be changed
        // before that.
        insert.bind_unowned(7, texts.plain_text).bind(8, note.created_at).bind(9, note.updated_at);
        insert.bind(10, columns.tags).bind(11, columns.notebook_id).bind(12, note.link_key);
        TRY(insert.run());
        ++merge.summary.added_notes;
        // Has to be read directly after the insert, since another insert on this connection would
        // replace the value.
        merge.summary.notes[entry.key] = merge.db.last_insert_rowid();
    }
    return ok();
}

// A resource counts as present when name, text and document are all equal. The creation time is
// not compared, so a match keeps the local one, and the sermons of the backup are linked to the
// existing row.
Status merge_resources(Merge& merge) {
    // `IS` treats two NULL values as equal. With `=`, a stored resource without a document could
    // not be found, and restoring it again would add a second copy.
    auto find = TRY(merge.db.prepare("SELECT id FROM study_resources WHERE name=?1 AND text=?2 AND document IS ?3 LIMIT 1"));
    auto insert = TRY(merge.db.prepare("INSERT INTO study_resources(name,text,created_at,document) VALUES (?1,?2,?3,?4)"));
    for (const auto& resource : merge.archive.data.resources) {
        TRY(documents::validate_resource_document(resource.name, resource.text, resource.document));
        if (resource.created_at < 0) return fail("This backup has invalid resource dates.");
        std::optional<std::string> document;
        if (resource.document) document = documents::stored_document_text(*resource.document);
        // The texts stay in the archive and in `document` while both statements run: bound
        // without a copy, as large as a document's text can be.
        TRY(find.reset());
        find.bind(1, resource.name).bind_unowned(2, resource.text);
        if (document) find.bind_unowned(3, *document);
        if (TRY(find.step())) {
            merge.summary.resources[resource.key] = find.column_int64(0);
            continue;
        }
        TRY(insert.reset());
        insert.bind(1, resource.name).bind_unowned(2, resource.text).bind(3, resource.created_at);
        if (document) insert.bind_unowned(4, *document);
        TRY(insert.run());
        ++merge.summary.added_resources;
        merge.summary.resources[resource.key] = merge.db.last_insert_rowid();
    }
    return ok();
}

bool is_hex_checksum(std::string_view text) { return ascii::is_hex_text(text, 64); }

// Installs one backed-up source, or finds it installed, once its passages give the checksum
// the backup names.
Result<std::vector<commentaries::CommentaryPassage>> read_passages_text(std::string_view text);

// Checks come first and the install last, so nothing of a source is written when its content does
// not match its checksum. The result carries the local id and whether the source was added or
// already there.
Result<commentaries::InstalledCommentarySource> restore_backup_commentary(sqlite::Database& db,
                                                                          const BackupCommentary& source) {
    constexpr std::string_view MISMATCH = "Commentary backup checksum does not match its content.";
    if (!is_hex_checksum(source.content_sha256)) return fail(std::string(MISMATCH));
    // A source read from the text holds its passages only while it is installed.
    std::vector<commentaries::CommentaryPassage> read_again;
    // Non-empty text marks a source read member by member, whose passages were not kept. Even an
    // empty passage list has the text `[]`, so the test holds for it as well. A failure here is
    // reported with the sentence for an unreadable file, as read_archive would do.
    if (!source.passages_text.empty()) {
        auto passages = read_passages_text(source.passages_text);
        if (!passages.ok()) return fail(std::string(STUDY_BACKUP_INVALID));
        read_again = std::move(passages).value();
    }
    // Both choices are existing objects, so the reference binds to one of them and the passages
    // are not copied.
    const auto& passages = source.passages_text.empty() ? source.passages : read_again;
    // The named checksum is lowered first because is_hex_checksum has let it through as the file
    // wrote it, and an upper-case one would differ from the computed text by case alone.
    if (commentaries::commentary_content_sha256(passages) != ascii::to_lower(source.content_sha256))
        return fail(std::string(MISMATCH));
    return commentaries::install_commentary_source(db, source.name, source.source_sha256, passages);
}

Status merge_commentaries(Merge& merge) {
    for (const auto& source : merge.archive.data.commentaries) {
        auto installed = TRY(restore_backup_commentary(merge.db, source));
        merge.summary.commentaries[source.key] = installed.id;
        if (installed.added) ++merge.summary.added_commentaries;
    }
    return ok();
}

// A local draft as the drafts step searches it: its key, and its request read and written
// again (none when the stored request does not read).
struct LocalDraft {
    std::string key;
    std::optional<notes::SaveNoteRequest> request;
    std::string request_text;
};

// Newest first, which matters to both users of the list: each takes the first draft that fits, so
// the most recently updated one wins. The list is loaded once, before the drafts step inserts
// anything, and does not grow with the drafts restored.
Result<std::vector<LocalDraft>> load_local_drafts(sqlite::Database& db) {
    std::vector<LocalDraft> out;
    auto rows = TRY(db.prepare("SELECT key, request FROM note_drafts ORDER BY updated_at DESC"));
    while (TRY(rows.step())) {
        LocalDraft draft{rows.column_text(0), std::nullopt, {}};
        // Writing the request again after reading it gives the same form that merge_drafts gets
        // from serialize(), so the two texts can be compared directly. A stored request that does
        // not read stays in the list without one and is passed over by both searches.
        if (auto read = notes::parse_save_note_request(rows.column_text_view(1)); read.ok()) {
            draft.request_text = read->serialize();
            draft.request = std::move(read).value();
        }
        out.push_back(std::move(draft));
    }
    return out;
}

// The draft's request put on the local state of a note that differs from the backup's.
void rebase_on_local_note(notes::SaveNoteRequest& request, const notes::Note& local,
                          const std::vector<LocalDraft>& local_drafts) {
    // A local draft of the same note is newer work than the note, so its whole request replaces
    // the backup's. merge_drafts then finds that same text among the local drafts, maps the
    // backup's key to the existing draft and inserts nothing.
    for (const auto& draft : local_drafts) {
        if (draft.request && draft.request->id == local.id) {
            request = *draft.request;
            return;
        }
    }
    request.title = local.title;
    request.content = local.content;
    request.tags = local.tags;
    request.verses = local.verses;
    // Cleared first, so that a local note without a translation leaves the draft without a
    // position. The backup's passage would otherwise remain and check_draft_passage would refuse
    // the draft.
    request.position.reset();
    if (local.translation_id)
        request.position = library::ReadingPosition{*local.translation_id, local.book_code.value_or(""),
                                                    local.chapter.value_or(0)};
}

// Compares the draft with the note as it now stands in the library, not as the backup describes
// it. A note that cannot be found counts as a mismatch.
Status check_draft_passage(sqlite::Database& db, std::int64_t note_id, const notes::SaveNoteRequest& request) {
    auto note = TRY(notes::load_note(db, note_id));
    bool matches = false;
    if (note) {
        // A draft without a position matches only a note that has no translation, book or chapter
        // at all. The verses are compared in both cases.
        if (!request.position) {
            matches = !note->translation_id && !note->book_code && !note->chapter;
        } else {
            matches = note->translation_id == request.position->translation_id &&
                      note->book_code == request.position->book_code && note->chapter == request.position->chapter;
        }
        matches = matches && note->verses == request.verses;
    }
    if (!matches) return fail("This draft's passage does not match its note.");
    return ok();
}

// For each backup draft this finds the local note, builds the request, puts it on the local
// version if that note differs, checks the result, and then either reuses an equal local draft or
// inserts a new one. It relies on summary.notes and changed_notes, so merge_notes must have run
// before.
Status merge_drafts(Merge& merge) {
    auto local_drafts = TRY(load_local_drafts(merge.db));
    auto key_exists = TRY(merge.db.prepare("SELECT EXISTS(SELECT 1 FROM note_drafts WHERE key=?1)"));
    auto insert = TRY(merge.db.prepare("INSERT INTO note_drafts(key,note_id,request,updated_at) VALUES (?1,?2,?3,?4)"));
    const auto& drafts = merge.archive.data.drafts;
    for (std::size_t index = 0; index < drafts.size(); ++index) {
        const BackupDraft& draft = drafts[index];
        if (draft.updated_at < 0) return fail(std::string(INVALID_DRAFT));
        if (draft.notebook && !backup_has_notebook(merge, *draft.notebook)) return fail(std::string(INVALID_DRAFT));
        std::optional<std::int64_t> note_id;
        // A draft without a note key belongs to a note that was not saved yet: its id stays empty
        // and the comparison with a note's passage is skipped.
        if (draft.note_key) {
            auto found = merge.summary.notes.find(*draft.note_key);
            if (found == merge.summary.notes.end()) return fail("This draft refers to a missing note.");
            note_id = found->second;
        }
        auto request = TRY(note_request(merge, draft.passage, draft.title, draft.content, draft.tags, draft.notebook));
        request.id = note_id;
        if (note_id) {
            if (auto changed = merge.changed_notes.find(*note_id); changed != merge.changed_notes.end())
                rebase_on_local_note(request, changed->second, local_drafts);
        }
        // Runs after the rebase, so it checks the request that will be stored, which may hold
        // local content. A draft may have an empty document, which merge_notes refuses for a note.
        TRY(validate_backup_note_content(request, notes::EmptyDocument::Allowed));
        if (request.id) TRY(check_draft_passage(merge.db, *request.id, request));
        std::string request_text = request.serialize();

        // Looks for a local draft with exactly the same request. Pointing at it avoids a second
        // copy, and the pointer stays valid because the list is not changed in this loop.
        const LocalDraft* existing = nullptr;
        for (const auto& local : local_drafts) {
            if (local.request && local.request_text == request_text) {
                existing = &local;
                break;
            }
        }
        if (existing) {
            merge.summary.drafts[draft.key] = existing->key;
            continue;
        }
        // The key follows from the backup id and the draft's place in the list: index 3 gives
        // `restored-<backup id>-3`. Restoring the same file again gives the same key, so the order
        // of the drafts must be kept while reading.
        std::string key = "restored-" + merge.archive.backup_id + "-" + std::to_string(index);
        TRY(key_exists.reset());
        key_exists.bind(1, key);
        TRY(key_exists.step());
        // A draft already stored under this key came from an earlier restore of the same backup
        // and may have been edited since. It is left alone, and the summary still maps the
        // backup's key to it.
        if (key_exists.column_int64(0) == 0) {
            TRY(insert.reset());
            insert.bind(1, key).bind(2, request.id).bind(3, request_text).bind(4, draft.updated_at);
            TRY(insert.run());
            ++merge.summary.added_drafts;
        }
        merge.summary.drafts[draft.key] = key;
    }
    return ok();
}

Status merge_daily_progress(Merge& merge) {
    for (const auto& day : merge.archive.data.daily_progress)
        TRY(personal::store_daily_progress(merge.db, day, personal::StoreMode::Merge));
    return ok();
}

// A sermon names its resources by the numbers they had in the library that was backed up. Number 7
// is looked up as `resource-7`, and if that resource now has id 42, 42 is stored. A number without
// a restored resource is dropped rather than left pointing at an unrelated local row. The order of
// the others is kept.
std::vector<std::int64_t> remap_sermon_resource_ids(const std::vector<std::int64_t>& ids,
                                                    const std::map<std::string, std::int64_t>& resources) {
    std::vector<std::int64_t> out;
    for (std::int64_t id : ids) {
        auto found = resources.find("resource-" + std::to_string(id));
        if (found != resources.end()) out.push_back(found->second);
    }
    return out;
}

Status merge_personal_items(Merge& merge) {
    const auto& library = merge.archive.data.personal;
    for (const auto& plan : library.plans)
        TRY(personal::store_personal_item(merge.db, personal::PersonalItem{plan}, personal::StoreMode::Merge));
    for (const auto& bookmark : library.bookmarks)
        TRY(personal::store_personal_item(merge.db, personal::PersonalItem{bookmark}, personal::StoreMode::Merge));
    // Copied on purpose: the archive is const and the resource ids must be replaced before the
    // sermon is stored.
    for (personal::SermonProject sermon : library.sermons) {
        sermon.resource_ids = remap_sermon_resource_ids(sermon.resource_ids, merge.summary.resources);
        TRY(personal::store_personal_item(merge.db, personal::PersonalItem{std::move(sermon)}, personal::StoreMode::Merge));
    }
    return ok();
}

// The order carries the dependencies: notebooks before the notes and drafts that name them, notes
// before the drafts written on them, resources before the sermons that link to them, and drafts
// before the removed Bible study data, which is given the drafts' new keys. The first failing step
// ends the merge; undoing what was already written is left to restore_study_backup.
Status merge_all(Merge& merge) {
    TRY(merge_notebooks(merge));
    TRY(merge_translations(merge));
    if (merge.archive.data.reading) TRY(restore_reading_backup(merge.db, *merge.archive.data.reading, merge.summary));
    TRY(merge_notes(merge));
    TRY(merge_resources(merge));
    TRY(merge_commentaries(merge));
    TRY(merge_drafts(merge));
    TRY(merge_daily_progress(merge));
    TRY(merge_personal_items(merge));
    TRY(restore_removed_bible_study(merge.db, merge.archive.data.removed_bible_study, merge.summary.drafts));
    return ok();
}

// Writes one member whose value is an object with the backup's keys as names. `write_value` must
// write exactly one value per call, or the JSON comes out malformed.
template <typename Map, typename WriteValue>
void write_map(json::Writer& out, std::string_view name, const Map& map, WriteValue write_value) {
    out.key(name).begin_object();
    for (const auto& [key, value] : map) {
        out.key(key);
        write_value(value);
    }
    out.end_object();
}

}  // namespace

// The text form of the summary. Notes, resources and commentaries map the backup's keys to numeric
// local ids, while drafts map to text keys. A translation that is not installed is written as
// null, so its key still appears.
std::string StudyRestoreSummary::serialize() const {
    json::Writer out;
    out.begin_object();
    auto number = [&](std::int64_t n) { out.number(n); };
    write_map(out, "notes", notes, number);
    write_map(out, "resources", resources, number);
    write_map(out, "commentaries", commentaries, number);
    write_map(out, "drafts", drafts, [&](const std::string& key) { out.string(key); });
    write_map(out, "translations", translations, [&](const std::optional<std::int64_t>& id) {
        if (id) out.number(*id);
        else out.null();
    });
    out.key("addedNotes").number(added_notes);
    out.key("addedNotebooks").number(added_notebooks);
    out.key("addedResources").number(added_resources);
    out.key("addedCommentaries").number(added_commentaries);
    out.key("addedDrafts").number(added_drafts);
    out.key("addedHighlights").number(added_highlights);
    out.key("mergedHistory").number(merged_history);
    out.key("addedReadingPositions").number(added_reading_positions);
    out.key("addedListeningPositions").number(added_listening_positions);
    write_map(out, "listeningIds", listening_ids, [&](const std::string& id) { out.string(id); });
    out.end_object();
    return out.take();
}

namespace {

// ---- Reading the file in one pass ----------------------------------------------------------
//
// The envelope, the data and the reading data are walked member by member; every record of
// their lists is read from the text, one at a time, with its own reader. Only the record being
// read is ever a tree. The array forms of the three outer records are read whole, as rare as
// they are.

// A member's value read as one record. The value is the reader's to take apart.
template <typename T, typename Read>
Result<T> read_one(json::Cursor& cursor, Read&& read) {
    auto value = TRY(cursor.value());
    return read(std::move(value));
}

// A list: an array whose items each read with `read`.
template <typename T, typename Read>
Result<std::vector<T>> read_list(json::Cursor& cursor, Read&& read) {
    // Looked at before the array is entered, so that a value of another kind gives this message.
    // Items are kept in file order, which the keys of restored drafts depend on.
    if (TRY(cursor.peek()) != json::Kind::Array) return fail("invalid type, expected a sequence");
    TRY(cursor.begin_array());
    std::vector<T> out;
    while (TRY(cursor.next_item())) out.push_back(TRY(read_one<T>(cursor, read)));
    return out;
}

// Records whose reader can take their value apart (T::deserialize(json::Value&&)) take it.
template <typename T>
Result<std::vector<T>> read_records(json::Cursor& cursor) {
    return read_list<T>(cursor, [](json::Value&& item) { return T::deserialize(std::move(item)); });
}

// The members of an object, each by name: `read_member(name)` for the shape's names, the
// others skipped; a name given twice, or one of the first `required` missing, fails. The
// caller picks by name, never by place, so the records' order can change under it.
template <typename ReadMember>
Status read_members(json::Cursor& cursor, const json::RecordShape& shape, std::size_t required,
                    ReadMember&& read_member) {
    // The order of the shape's names matters only for `required`, which counts from the front; the
    // file may give its members in whatever order it likes. `read_member` must consume exactly one
    // value, because the cursor goes on from where it stops.
    const std::vector<std::string_view>& names = shape.fields;
    TRY(cursor.begin_object());
    std::vector<bool> seen(names.size(), false);
    std::string key;
    while (TRY(cursor.next_member(key))) {
        const auto found = std::find(names.begin(), names.end(), key);
        if (found == names.end()) {
            TRY(cursor.skip());
            continue;
        }
        const auto index = static_cast<std::size_t>(found - names.begin());
        // Refused before the second value is read, so it cannot replace the first.
        if (seen[index]) return fail("duplicate field `" + key + "`");
        seen[index] = true;
        TRY(read_member(*found));
    }
    // Checked once the object has ended, since a required member may come last. With four names
    // and `required` at 4, an envelope without its third name fails here with the message "missing
    // field `backupId`".
    for (std::size_t k = 0; k < required; ++k)
        if (!seen[k]) return fail("missing field `" + std::string(names[k]) + "`");
    return ok();
}

// Guards against a mistake in the program, not in the file. The readers get here only with a name
// taken from the shape, after unknown names were skipped or refused, so it means that a shape has
// a name for which the reader has no branch.
[[noreturn]] void unread_member(std::string_view record, std::string_view name) {
    fail_fast(std::string(record) + " names a member its streaming reader does not read: " + std::string(name));
}

// Null gives an empty optional, an object is read list by list, and a value of another kind goes
// whole to the record's own reader. In the object form all the names of the shape are required.
Result<std::optional<ReadingBackup>> read_reading(json::Cursor& cursor) {
    const json::Kind kind = TRY(cursor.peek());
    if (kind == json::Kind::Null) {
        TRY(cursor.skip());
        return std::optional<ReadingBackup>{};
    }
    if (kind != json::Kind::Object)
        return std::optional<ReadingBackup>(TRY(read_one<ReadingBackup>(cursor, ReadingBackup::deserialize)));
    ReadingBackup reading;
    const json::RecordShape& shape = reading_backup_shape();
    TRY(read_members(cursor, shape, shape.fields.size(), [&](std::string_view name) -> Status {
        if (name == "highlights") reading.highlights = TRY(read_records<BackupHighlight>(cursor));
        else if (name == "history") reading.history = TRY(read_records<BackupHistory>(cursor));
        else if (name == "positions") reading.positions = TRY(read_records<BackupPosition>(cursor));
        else if (name == "listening") reading.listening = TRY(read_records<BackupListening>(cursor));
        else unread_member(shape.name, name);
        return ok();
    }));
    return std::optional<ReadingBackup>(std::move(reading));
}

// The passages of a source again, from the text of their array.
Result<std::vector<commentaries::CommentaryPassage>> read_passages_text(std::string_view text) {
    // The second reading of text that read_commentary has already been through.
    // restore_backup_commentary calls it for one source at a time, so the passages of several
    // sources are not in memory together.
    json::Cursor cursor(text);
    auto passages = TRY(read_list<commentaries::CommentaryPassage>(
        cursor, [](json::Value&& item) { return read_commentary_passage(item); }));
    TRY(cursor.finish());
    return passages;
}

// A commentary source in its object form, member by member, its passages one at a time: each
// is read and checked, then let go, and the source keeps where their array lies in the text.
// Members outside the record are refused, as the record's own reader refuses them.
Result<BackupCommentary> read_commentary(json::Cursor& cursor) {
    // The object form has its own loop instead of read_members because an unknown name must fail
    // here, where read_members would skip it.
    if (TRY(cursor.peek()) != json::Kind::Object)
        return read_one<BackupCommentary>(cursor, [](json::Value&& value) { return BackupCommentary::deserialize(value); });
    const json::RecordShape& shape = commentary_shape();
    const std::vector<std::string_view>& names = shape.fields;
    BackupCommentary source;
    std::vector<bool> seen(names.size(), false);
    TRY(cursor.begin_object());
    std::string key;
    while (TRY(cursor.next_member(key))) {
        const auto found = std::find(names.begin(), names.end(), key);
        if (found == names.end()) return fail("unknown field `" + key + "`");
        const auto index = static_cast<std::size_t>(found - names.begin());
        if (seen[index]) return fail("duplicate field `" + key + "`");
        seen[index] = true;
        const std::string_view name = *found;
        if (name == "key") {
            source.key = TRY(read_one<std::string>(cursor, json::read_string));
        } else if (name == "name") {
            source.name = TRY(read_one<std::string>(cursor, json::read_string));
        } else if (name == "sourceSha256") {
            source.source_sha256 = TRY(read_one<std::string>(cursor, json::read_string));
        } else if (name == "contentSha256") {
            source.content_sha256 = TRY(read_one<std::string>(cursor, json::read_string));
        } else if (name == "passages") {
            if (TRY(cursor.peek()) != json::Kind::Array) return fail("invalid type, expected a sequence");
            // Taken before the array is entered, so that the text kept below includes its opening
            // bracket and can be read again as a complete array.
            const std::size_t start = cursor.offset();
            TRY(cursor.begin_array());
            while (TRY(cursor.next_item())) {
                const auto passage = TRY(read_one<commentaries::CommentaryPassage>(
                    cursor, [](json::Value&& item) { return read_commentary_passage(item); }));
                // The passage is gone after this pass of the loop, so what the version check needs
                // to know about ranges has to be noted now.
                for (const auto& entry : passage.entries)
                    if (entry.end_verse) source.passages_have_ranges = true;
            }
            source.passages_text = cursor.text().substr(start, cursor.offset() - start);
        } else {
            unread_member(shape.name, name);
        }
    }
    for (std::size_t k = 0; k < names.size(); ++k)
        if (!seen[k]) return fail("missing field `" + std::string(names[k]) + "`");
    return source;
}

Result<StudyBackupData> read_data(json::Cursor& cursor) {
    // A value that is not an object is read as a whole by the record's own reader, which also
    // decides whether it is acceptable.
    if (TRY(cursor.peek()) != json::Kind::Object)
        return read_one<StudyBackupData>(cursor, StudyBackupData::deserialize);
    StudyBackupData data;
    // The members before the array form's optional tail are required, the rest default to
    // empty (null only where "reading" takes it).
    const json::RecordShape& shape = study_data_shape();
    // The required count leaves out the optional tail: with ten names and a tail of four, the
    // first six must be present. An optional member that is missing leaves its list empty or its
    // value unset.
    TRY(read_members(cursor, shape, shape.fields.size() - shape.optional_tail, [&](std::string_view name) -> Status {
        if (name == "notes") {
            data.notes = TRY(read_records<StudyBackupNote>(cursor));
        } else if (name == "notebooks") {
            data.notebooks = TRY(read_records<BackupNotebook>(cursor));
        } else if (name == "resources") {
            data.resources = TRY(read_records<BackupResource>(cursor));
        } else if (name == "drafts") {
            data.drafts = TRY(read_records<BackupDraft>(cursor));
        } else if (name == "translations") {
            data.translations = TRY(read_records<BackupTranslation>(cursor));
        } else if (name == "personal") {
            data.personal = TRY(read_one<personal::PersonalLibrary>(cursor, personal::PersonalLibrary::deserialize));
        } else if (name == "dailyProgress") {
            data.daily_progress = TRY(read_records<personal::DailyProgress>(cursor));
        } else if (name == "reading") {
            data.reading = TRY(read_reading(cursor));
        } else if (name == "removedBibleStudy") {
            // The items are kept as plain JSON. Their content is left to
            // restore_removed_bible_study, which gets the list as the last step of the merge.
            data.removed_bible_study = TRY(read_list<json::Value>(
                cursor, [](json::Value&& item) -> Result<json::Value> { return std::move(item); }));
        } else if (name == "commentaries") {
            if (TRY(cursor.peek()) != json::Kind::Array) return fail("invalid type, expected a sequence");
            TRY(cursor.begin_array());
            while (TRY(cursor.next_item())) data.commentaries.push_back(TRY(read_commentary(cursor)));
        } else {
            unread_member(shape.name, name);
        }
        return ok();
    }));
    return data;
}

// Reads an envelope that is not an object, from a tree of the whole value. All four fields are
// required, as they are in the member by member reading.
Result<Archive> archive_from_value(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, ARCHIVE_SHAPE));
    Archive archive;
    archive.format = TRY(json::required_field(fields, "format", json::read_string));
    archive.version = TRY(json::required_field(fields, "version", json::read_u32));
    archive.backup_id = TRY(json::required_field(fields, "backupId", json::read_string));
    archive.data = TRY(json::required_field(fields, "data", StudyBackupData::deserialize));
    return archive;
}

// Reads the envelope without judging it: an unsupported format or version still gives an archive,
// and check_archive refuses it later.
Result<Archive> read_envelope(std::string_view contents) {
    json::Cursor cursor(contents);
    if (TRY(cursor.peek()) != json::Kind::Object) {
        auto archive = TRY(read_one<Archive>(cursor, archive_from_value));
        TRY(cursor.finish());
        return archive;
    }
    Archive archive;
    TRY(read_members(cursor, ARCHIVE_SHAPE, ARCHIVE_SHAPE.fields.size(), [&](std::string_view name) -> Status {
        if (name == "format") archive.format = TRY(read_one<std::string>(cursor, json::read_string));
        else if (name == "version") archive.version = TRY(read_one<std::uint32_t>(cursor, json::read_u32));
        else if (name == "backupId") archive.backup_id = TRY(read_one<std::string>(cursor, json::read_string));
        else if (name == "data") archive.data = TRY(read_data(cursor));
        else unread_member(ARCHIVE_SHAPE.name, name);
        return ok();
    }));
    // Ends the reading in both branches, so that the contents have to be one value and not a value
    // followed by more text.
    TRY(cursor.finish());
    return archive;
}

}  // namespace

// Replaces the detailed reading errors with a single sentence for the user. Messages such as
// "missing field" from the readers above therefore stop here.
Result<Archive> read_archive(std::string_view contents) {
    auto archive = read_envelope(contents);
    if (!archive.ok()) return fail(std::string(STUDY_BACKUP_INVALID));
    return archive;
}

// The checks that need no database, from the cheapest to those that walk the lists. The format,
// version and id come first, so a file of another kind is reported as unsupported and not by some
// detail of its data. Notebook names are checked separately by the callers, one of which needs the
// resulting keys.
Status check_archive(const Archive& archive) {
    const StudyBackupData& data = archive.data;
    if (archive.format != STUDY_FORMAT || archive.version < OLDEST_STUDY_VERSION || archive.version > NEWEST_STUDY_VERSION ||
        !valid_backup_id(archive.backup_id))
        return fail("This study backup format or version is not supported.");
    TRY(check_version_gates(archive));
    TRY(validate_personal_library_backup(data.personal));
    TRY(check_daily_progress(data.daily_progress));
    if (data.notes.size() > MAX_BACKUP_NOTES || data.drafts.size() > MAX_BACKUP_DRAFTS ||
        data.notebooks.size() > MAX_NOTEBOOKS || data.resources.size() > MAX_BACKUP_RESOURCES ||
        data.translations.size() > MAX_TRANSLATIONS || data.commentaries.size() > MAX_BACKUP_COMMENTARIES)
        return fail("This study backup exceeds the supported limits.");
    TRY(check_unique_keys(data.notes, [](const StudyBackupNote& note) { return note.key; }));
    TRY(check_unique_keys(data.resources, [](const BackupResource& resource) { return resource.key; }));
    TRY(check_unique_keys(data.commentaries, [](const BackupCommentary& source) { return source.key; }));
    // A second pass over the commentaries, by source checksum in lower case, so that one source
    // listed twice is refused even if its checksums differ in case or its keys differ.
    TRY(check_unique_keys(data.commentaries,
                          [](const BackupCommentary& source) { return ascii::to_lower(source.source_sha256); }));
    TRY(check_unique_keys(data.drafts, [](const BackupDraft& draft) { return draft.key; }));
    TRY(check_unique_keys(data.translations, [](const BackupTranslation& translation) { return translation.key; }));
    return ok();
}

// Runs the checks that restore_study_backup makes before its transaction, without a library. What
// the merge checks while it writes, such as note dates, note documents and draft references, is
// not covered here.
Status check_restorable(const Archive& archive) {
    TRY(check_archive(archive));
    TRY(check_unique_notebook_names(archive.data.notebooks));
    return ok();
}

// Control runs in three stages: the text is read into an archive, the archive is checked on its
// own, and then it is merged inside one transaction. Failures in the first two stages leave the
// library untouched, and a failure in the third rolls everything back, so a backup is restored
// whole or not at all. `db` must not be inside a transaction when this is called.
Result<StudyRestoreSummary> restore_study_backup(sqlite::Database& db, std::string_view contents, RestoreEnd end) {
    // Measured before parsing, so an oversized text costs nothing more. Exactly 150,000,000 bytes
    // still pass.
    if (contents.size() > MAX_STUDY_BACKUP_BYTES) return fail("Choose a study backup under 150 MB.");
    auto archive = TRY(read_archive(contents));
    TRY(check_archive(archive));
    auto notebook_keys = TRY(check_unique_notebook_names(archive.data.notebooks));

    // The write lock is taken when the transaction begins: one that began by reading could
    // not wait for it later and would fail at once whenever another connection writes. A
    // preview takes the same lock, so it sees and reports exactly what a restore would do.
    TRY(db.begin());
    // The merge refers to `db` and to the local `archive`, both of which outlive it. The summary
    // and the changed notes start out empty.
    Merge merge{db, archive, std::move(notebook_keys), {}, {}};
    // The error is kept while the transaction is rolled back, so the caller learns why the merge
    // stopped.
    if (auto merged = merge_all(merge); !merged.ok()) {
        db.rollback();
        return std::move(merged).take_error();
    }
    // The counts in a preview's summary are those a restore would give, but the ids of added rows
    // belong to rows that this rollback removes. They must not be used to open anything.
    if (end == RestoreEnd::Preview) {
        TRY(db.exec("ROLLBACK"));
        return std::move(merge.summary);
    }
    // A commit that fails can leave the transaction open. The rollback ends it, so the connection
    // is usable again and nothing is kept.
    if (auto committed = db.commit(); !committed.ok()) {
        db.rollback();
        return std::move(committed).take_error();
    }
    // Moved explicitly because a member of a local object is not moved on return by itself, and
    // its maps would be copied.
    return std::move(merge.summary);
}

// Opens a connection for this one restore and commits at the end; the connection is closed when
// the function returns.
Result<StudyRestoreSummary> restore_study(const std::string& library_path, std::string_view contents) {
    auto db = TRY(library::open_library_for_command(library_path));
    return restore_study_backup(db, contents, RestoreEnd::Commit);
}

// Runs the full merge on its own connection and undoes it at the end. It therefore fails for the
// same reasons as a restore would, including a library that another connection keeps locked.
Result<StudyRestoreSummary> preview_study_restore(const std::string& library_path, std::string_view contents) {
    auto db = TRY(library::open_library_for_command(library_path));
    // The preview's writes are rolled back: a small page cache lets them spill to the log instead
    // of being held in memory beside the record being read.
    TRY(db.exec("PRAGMA cache_size = -256"));
    return restore_study_backup(db, contents, RestoreEnd::Preview);
}

}  // namespace eluvora::backup
