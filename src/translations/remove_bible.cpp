// The removal of one translation and its study archive, in one transaction.
#include "translations/remove_bible.hpp"

#include "notes/save_note_request.hpp"
#include "storage/database.hpp"
#include "support/json.hpp"
#include "translations/removed_study.hpp"

#include <optional>

namespace eluvora::scripture {

namespace {

// Gathers where the study of one translation points, stores that as a record and then deletes the
// translation. The command claims the download slot before the library is opened, and the inner
// function does the database work on one connection. Its steps share a single RemovedStudy: the
// queries fill it, the record of an earlier removal is merged in, and its checked text is written
// before anything is detached or deleted. That order matters, because the gathering queries need
// the rows as they were, and an error at any step ends the removal with the library unchanged.
struct Translation {
    std::string abbreviation;
    std::string language;
    std::optional<std::string> catalog_id;
};

// Turns the JSON text of a note's verses column into labels: ["3","4"] gives two, [] gives none.
// Text that cannot be read this way fails the whole removal, so no note loses its place silently.
Result<std::vector<std::string>> read_verse_labels(std::string_view text) {
    json::Value value = TRY(json::parse(text));
    return json::read_list<std::string>(value, json::read_string);
}

// Steps 4 to 17 of the removal, inside the caller's transaction.
Status remove_in_transaction(sqlite::Database& db, std::int64_t id) {
    // The left join keeps a translation that has no catalog_installs row; its catalog_id is then
    // null and the optional stays empty. Without a row at all the id is unknown, and the removal
    // stops before it has written anything.
    auto lookup = TRY(db.prepare(
        "SELECT t.abbreviation,t.language,ci.catalog_id FROM translations t LEFT JOIN catalog_installs ci "
        "ON ci.translation_id=t.id WHERE t.id=?1"));
    lookup.bind(1, id);
    if (!TRY(lookup.step())) return fail("This Bible is no longer installed.");
    Translation translation{lookup.column_text(0), lookup.column_text(1), lookup.column_optional_text(2)};

    RemovedStudy gathered;
    {
        struct Row {
            std::string link_key, book;
            std::uint32_t chapter;
            std::string verses;
        };
        // Rows are collected as raw text first and their labels parsed once the query has run out.
        std::vector<Row> rows;
        auto notes = TRY(db.prepare("SELECT link_key,book_code,chapter,verses FROM notes WHERE translation_id=?1"));
        notes.bind(1, id);
        while (TRY(notes.step()))
            rows.push_back({notes.column_text(0), notes.column_text(1),
                            static_cast<std::uint32_t>(notes.column_int64(2)), notes.column_text(3)});
        for (Row& row : rows)
            gathered.notes.push_back({std::move(row.link_key), std::move(row.book), row.chapter,
                                      TRY(read_verse_labels(row.verses))});
    }
    {
        // The drafts are read to the end before the first update. The loop below rewrites the very
        // column the query filters on, and SQLite does not define what a running SELECT sees of
        // rows changed under it.
        std::vector<std::pair<std::string, std::string>> rows;
        // A draft's translation is known only from the JSON of its request. A draft without a
        // position gives NULL here, which equals no id, so it is neither gathered nor rewritten.
        auto drafts =
            TRY(db.prepare("SELECT key,request FROM note_drafts WHERE json_extract(request,'$.position.translationId')=?1"));
        drafts.bind(1, id);
        while (TRY(drafts.step())) rows.emplace_back(drafts.column_text(0), drafts.column_text(1));
        for (auto& [key, text] : rows) {
            notes::SaveNoteRequest request = TRY(notes::parse_save_note_request(text));
            if (!request.position) continue;
            library::ReadingPosition position = std::move(*request.position);
            // Moving the value out leaves the optional engaged, so it needs the reset for the
            // request to be written back without a position. The verses are cleared for a like
            // reason: a moved-from vector has no promised content.
            request.position.reset();
            std::vector<std::string> verses = std::move(request.verses);
            request.verses.clear();
            // The key is copied, not moved, because the update below still binds it.
            gathered.drafts.push_back({key, position.book_code, position.chapter, std::move(verses)});
            auto update = TRY(db.prepare("UPDATE note_drafts SET request=?1 WHERE key=?2"));
            update.bind(1, request.serialize()).bind(2, key);
            TRY(update.step());
        }
    }
    {
        // The join fetches the verse text the highlight was made on, which is gone once the
        // translation is deleted. A highlight whose label matches no verse yields no row and is
        // left out of the record.
        auto highlights = TRY(db.prepare(
            "SELECT h.book_code,h.chapter,h.verse,h.color,h.updated_at,v.text FROM highlights h JOIN verses v ON "
            "v.translation_id=h.translation_id AND v.book_code=h.book_code AND v.chapter=h.chapter AND "
            "v.label=h.verse WHERE h.translation_id=?1"));
        highlights.bind(1, id);
        while (TRY(highlights.step()))
            gathered.highlights.push_back({highlights.column_text(0),
                                           static_cast<std::uint32_t>(highlights.column_int64(1)),
                                           highlights.column_text(2), highlights.column_text(3),
                                           highlights.column_int64(4), highlights.column_text(5)});
    }
    {
        auto history = TRY(db.prepare("SELECT book_code,chapter,visited_at FROM reading_history WHERE translation_id=?1"));
        history.bind(1, id);
        while (TRY(history.step()))
            gathered.history.push_back({history.column_text(0), static_cast<std::uint32_t>(history.column_int64(1)),
                                        history.column_int64(2)});
    }
    {
        auto position = TRY(db.prepare("SELECT book_code,chapter,updated_at FROM reading_positions WHERE translation_id=?1"));
        position.bind(1, id);
        if (TRY(position.step()))
            gathered.position = ChapterRecord{position.column_text(0), static_cast<std::uint32_t>(position.column_int64(1)),
                                              position.column_int64(2)};
    }
    {
        // What was just gathered is the first record of the merge, so it wins over the stored one:
        // a verse highlighted in both keeps the highlight of the copy being removed now. Entries
        // found only in the stored record are kept.
        auto stored = TRY(db.prepare("SELECT data FROM removed_bible_study WHERE abbreviation=?1 AND language=?2"));
        stored.bind(1, translation.abbreviation).bind(2, translation.language);
        if (TRY(stored.step())) merge_removed_study(gathered, TRY(parse_removed_study(stored.column_text_view(0))));
    }
    // A record over its limits is refused here, so that no later install can fail on it.
    std::string data = TRY(checked_removed_study_json(gathered));
    // Replacing the old data loses nothing, since the merge above has already taken it in. The
    // catalog id is replaced too, and becomes null when this copy has none.
    auto store = TRY(db.prepare(
        "INSERT INTO removed_bible_study VALUES(?1,?2,?3,?4) ON CONFLICT(abbreviation,language) DO UPDATE SET "
        "catalog_id=excluded.catalog_id,data=excluded.data"));
    store.bind(1, translation.abbreviation).bind(2, translation.language).bind(3, translation.catalog_id).bind(4, data);
    TRY(store.step());
    // Notes reference their chapter with a cascading delete: detached first, they survive it.
    auto detach =
        TRY(db.prepare("UPDATE notes SET translation_id=NULL,book_code=NULL,chapter=NULL,verses='[]' WHERE translation_id=?1"));
    detach.bind(1, id);
    TRY(detach.step());
    // This comes last because the queries above read rows belonging to the translation. The stored
    // record is keyed by abbreviation and language, not by this id, so it does not depend on the
    // deleted row.
    auto remove = TRY(db.prepare("DELETE FROM translations WHERE id=?1"));
    remove.bind(1, id);
    TRY(remove.step());
    return ok();
}

}  // namespace

std::string remove_bible_operation_id(std::int64_t translation_id) {
    return "remove-bible-" + std::to_string(translation_id);
}

Status remove_translation(const std::string& library_path, std::int64_t translation_id) {
    sqlite::Database db = TRY(library::open_library_for_command(library_path));
    // An immediate transaction: it writes, and a deferred one that read first could not take
    // the write lock later while another connection writes (SQLite refuses that upgrade at
    // once instead of waiting out the busy timeout).
    return sqlite::in_transaction(db, [&] { return remove_in_transaction(db, translation_id); });
}

// A slot that cannot be claimed ends the command before the library is opened. The status is
// computed before the operation object is destroyed, so the slot covers the whole transaction.
Status remove_bible(const std::string& library_path, downloads::DownloadManager& manager, std::int64_t translation_id) {
    // Held until the removal has ended, whatever its outcome.
    downloads::DownloadOperation operation =
        TRY(downloads::begin_download_operation(manager, remove_bible_operation_id(translation_id)));
    return remove_translation(library_path, translation_id);
}

}  // namespace eluvora::scripture
