// reattach_removed_study: for each kept record that matches the new translation, the anchors
// that find their place again are written back and dropped from the record; the rest is kept.
// A record emptied this way is deleted.
#include "translations/reattach_study.hpp"

#include "notes/note.hpp"
#include "notes/save_note_request.hpp"
#include "translations/removed_study.hpp"
#include "support/json.hpp"

namespace eluvora::scripture {

namespace {

// One stored record, copied out of the query before anything is written. The abbreviation and
// language are the record's own, which identify it for the later update or delete; a record found
// through its catalog id may have another abbreviation than the new translation.
struct KeptRow {
    std::string abbreviation;
    std::string language;
    std::string data;
};

// EXISTS yields exactly one row holding 0 or 1, so callers read the column without first asking
// whether a row came back.
constexpr std::string_view CHAPTER_EXISTS =
    "SELECT EXISTS(SELECT 1 FROM chapters WHERE translation_id=?1 AND book_code=?2 AND number=?3)";
constexpr std::string_view VERSE_EXISTS =
    "SELECT EXISTS(SELECT 1 FROM verses WHERE translation_id=?1 AND book_code=?2 AND chapter=?3 AND label=?4)";

// Steps a bound EXISTS lookup and resets it for the next anchor: whether it found its row.
Result<bool> exists_and_reset(sqlite::Statement& lookup) {
    TRY(lookup.step());
    // The column must be read before the reset, which ends the current row.
    const bool found = lookup.column_int64(0) != 0;
    TRY(lookup.reset());
    return found;
}

// Without the reset the next bind on the same statement would be refused by SQLite, as these
// statements are reused inside loops.
Status run_and_reset(sqlite::Statement& statement) {
    TRY(statement.run());
    return statement.reset();
}

// The chapter and verse lookups, prepared once and reused for every anchor of a give-back:
// a kept record may hold many thousands of anchors.
class Places {
public:
    // A factory instead of a public constructor, because preparing a statement can fail and a
    // constructor could not return that as a Result.
    static Result<Places> prepare(sqlite::Database& db) {
        auto chapter = TRY(db.prepare(CHAPTER_EXISTS));
        auto verse = TRY(db.prepare(VERSE_EXISTS));
        return Places(std::move(chapter), std::move(verse));
    }

    Result<bool> chapter_exists(std::int64_t translation_id, std::string_view book_code, std::uint32_t chapter) {
        m_chapter.bind(1, translation_id).bind(2, book_code).bind(3, chapter);
        return exists_and_reset(m_chapter);
    }

    // All or nothing: with labels 3, 4 and 5, a translation that lacks verse 4 gives false, and
    // the whole anchor stays in the record. Stops at the first label that is missing.
    Result<bool> passage_exists(std::int64_t translation_id, std::string_view book_code, std::uint32_t chapter,
                                const std::vector<std::string>& labels) {
        // Needed for an empty label list, which stands for the chapter alone: the loop below would
        // then check nothing and the answer would be true even for a missing chapter.
        if (!TRY(chapter_exists(translation_id, book_code, chapter))) return false;
        for (const std::string& label : labels) {
            m_verse.bind(1, translation_id).bind(2, book_code).bind(3, chapter).bind(4, label);
            if (!TRY(exists_and_reset(m_verse))) return false;
        }
        return true;
    }

private:
    Places(sqlite::Statement chapter, sqlite::Statement verse) : m_chapter(std::move(chapter)), m_verse(std::move(verse)) {}

    sqlite::Statement m_chapter;
    sqlite::Statement m_verse;
};

// Notes still detached whose passage exists are linked to the new translation.
Result<std::vector<NoteAnchor>> give_back_notes(sqlite::Database& db, Places& places, std::int64_t id,
                                                std::vector<NoteAnchor> anchors) {
    // Collects only the anchors that still wait for a place. An anchor left out of it, whether
    // written back or no longer needed, disappears from the record when the caller stores the
    // result.
    std::vector<NoteAnchor> kept;
    if (anchors.empty()) return kept;
    auto select = TRY(db.prepare("SELECT translation_id FROM notes WHERE link_key=?1"));
    auto update = TRY(db.prepare(
        "UPDATE notes SET translation_id=?1,book_code=?2,chapter=?3,verses=?4 WHERE link_key=?5 AND translation_id IS NULL"));
    for (NoteAnchor& anchor : anchors) {
        select.bind(1, anchor.link_key);
        const bool found = TRY(select.step());
        // Column 0 is looked at only when a row was found, and before the reset below. A NULL
        // translation_id is what marks a note as detached.
        const bool detached = found && select.is_null(0);
        TRY(select.reset());
        if (!found) continue;     // the note was deleted
        if (!detached) continue;  // the note has a passage again
        // The text of the verses is not compared here, unlike for highlights: a note goes back as
        // soon as its chapter and labels exist.
        if (!TRY(places.passage_exists(id, anchor.book, anchor.chapter, anchor.verses))) {
            kept.push_back(std::move(anchor));
            continue;
        }
        // Book, chapter and verses are written together with the translation id, so the note takes
        // the anchor's whole passage. The statement repeats the NULL condition, so a note that
        // already has a passage is never overwritten.
        update.bind(1, id).bind(2, anchor.book).bind(3, anchor.chapter).bind(4, notes::write_note_verses(anchor.verses));
        update.bind(5, anchor.link_key);
        TRY(run_and_reset(update));
    }
    return kept;
}

// Drafts whose request has no passage get the anchor's passage in the new translation.
Result<std::vector<DraftAnchor>> give_back_drafts(sqlite::Database& db, Places& places, std::int64_t id,
                                                  std::vector<DraftAnchor> anchors) {
    std::vector<DraftAnchor> kept;
    if (anchors.empty()) return kept;
    auto select = TRY(db.prepare("SELECT request FROM note_drafts WHERE key=?1"));
    auto update = TRY(db.prepare("UPDATE note_drafts SET request=?1 WHERE key=?2"));
    for (DraftAnchor& anchor : anchors) {
        select.bind(1, anchor.key);
        const bool found = TRY(select.step());
        // The text is copied into a string of its own before the reset, because the row it comes
        // from is gone afterwards.
        const std::string stored = found ? select.column_text(0) : std::string();
        TRY(select.reset());
        if (!found) continue;  // the draft is gone
        // A stored draft that cannot be parsed ends the whole give-back with its error instead of
        // being skipped.
        notes::SaveNoteRequest request = TRY(notes::parse_save_note_request(stored));
        if (request.position) continue;  // the draft points somewhere again
        if (!TRY(places.passage_exists(id, anchor.book, anchor.chapter, anchor.verses))) {
            kept.push_back(std::move(anchor));
            continue;
        }
        // Only the position and the verses are replaced; the request is then serialized as a
        // whole, so the other fields go back as they were parsed.
        request.position = library::ReadingPosition{id, anchor.book, anchor.chapter};
        request.verses = anchor.verses;
        update.bind(1, request.serialize()).bind(2, anchor.key);
        TRY(run_and_reset(update));
    }
    return kept;
}

// A highlight goes back only onto a verse with the same label and the very same text.
Result<std::vector<HighlightAnchor>> give_back_highlights(sqlite::Database& db, std::int64_t id,
                                                          std::vector<HighlightAnchor> anchors) {
    std::vector<HighlightAnchor> kept;
    if (anchors.empty()) return kept;
    // The text is part of the lookup, so a verse whose wording differs in the new translation does
    // not match and its highlight stays in the record. A separate chapter check is not needed, as
    // the verse row itself must exist.
    auto same_verse = TRY(db.prepare(
        "SELECT EXISTS(SELECT 1 FROM verses WHERE translation_id=?1 AND book_code=?2 AND chapter=?3 AND label=?4 "
        "AND text=?5)"));
    // A highlight already in the table that conflicts with this one stays as it is. The anchor
    // still counts as given back and leaves the record.
    auto insert = TRY(db.prepare("INSERT INTO highlights VALUES(?1,?2,?3,?4,?5,?6) ON CONFLICT DO NOTHING"));
    for (HighlightAnchor& anchor : anchors) {
        same_verse.bind(1, id).bind(2, anchor.book).bind(3, anchor.chapter).bind(4, anchor.verse).bind(5, anchor.text);
        if (!TRY(exists_and_reset(same_verse))) {
            kept.push_back(std::move(anchor));
            continue;
        }
        insert.bind(1, id).bind(2, anchor.book).bind(3, anchor.chapter).bind(4, anchor.verse).bind(5, anchor.color);
        insert.bind(6, anchor.updated_at);
        TRY(run_and_reset(insert));
    }
    return kept;
}

// Works by chapter alone, without verse labels; entries whose chapter is missing from the new
// translation stay in the record.
Result<std::vector<ChapterRecord>> give_back_history(sqlite::Database& db, Places& places, std::int64_t id,
                                                     std::vector<ChapterRecord> entries) {
    std::vector<ChapterRecord> kept;
    if (entries.empty()) return kept;
    // A chapter visited again since the removal keeps the later of the two dates: 500 in the table
    // against 300 in the record stays 500, and 300 against 500 becomes 500.
    auto insert = TRY(db.prepare(
        "INSERT INTO reading_history VALUES(?1,?2,?3,?4) ON CONFLICT(translation_id,book_code,chapter) DO UPDATE SET "
        "visited_at=MAX(visited_at,excluded.visited_at)"));
    for (ChapterRecord& entry : entries) {
        if (!TRY(places.chapter_exists(id, entry.book, entry.chapter))) {
            kept.push_back(std::move(entry));
            continue;
        }
        insert.bind(1, id).bind(2, entry.book).bind(3, entry.chapter).bind(4, entry.date);
        TRY(run_and_reset(insert));
    }
    return kept;
}

// The returned value is what the record should still hold: the same position when its chapter is
// missing, nothing when there was none or when it was given back.
Result<std::optional<ChapterRecord>> give_back_position(sqlite::Database& db, Places& places, std::int64_t id,
                                                        std::optional<ChapterRecord> position) {
    if (!position) return position;
    if (!TRY(places.chapter_exists(id, position->book, position->chapter))) return position;
    // A reading position already in the table wins over the kept one, which is dropped from the
    // record all the same. The statement runs once, so it needs no reset.
    auto insert = TRY(db.prepare("INSERT INTO reading_positions VALUES(?1,?2,?3,?4) ON CONFLICT DO NOTHING"));
    insert.bind(1, id).bind(2, position->book).bind(3, position->chapter).bind(4, position->date);
    TRY(insert.run());
    return std::optional<ChapterRecord>{};
}

}  // namespace

// For a single question from outside: each call prepares both lookups anew. Code that asks about
// many anchors should hold one Places instead, as reattach_removed_study does.
Result<bool> chapter_exists(sqlite::Database& db, std::int64_t translation_id, std::string_view book_code,
                            std::uint32_t chapter) {
    Places places = TRY(Places::prepare(db));
    return places.chapter_exists(translation_id, book_code, chapter);
}

// Follows the same rule as the member it calls: every label must exist, and an empty list asks
// about the chapter only.
Result<bool> passage_exists(sqlite::Database& db, std::int64_t translation_id, std::string_view book_code,
                            std::uint32_t chapter, const std::vector<std::string>& labels) {
    Places places = TRY(Places::prepare(db));
    return places.passage_exists(translation_id, book_code, chapter, labels);
}

// Opens no transaction of its own. An error returned midway comes after earlier anchors and
// records may already have been written, so undoing them is up to a transaction held by the
// caller.
Status reattach_removed_study(sqlite::Database& db, std::int64_t translation_id, std::string_view abbreviation,
                              std::string_view language, const std::optional<std::string>& catalog_id) {
    std::vector<KeptRow> rows;
    {
        // The language must match in either case; then the abbreviation or the catalog id is
        // enough. A NULL id on either side matches nothing, so a translation without one finds
        // records by abbreviation only. The block closes this query before the loop below changes
        // the same table.
        auto select = TRY(db.prepare(
            "SELECT abbreviation,language,data FROM removed_bible_study WHERE language=?2 AND (abbreviation=?1 OR "
            "(catalog_id IS NOT NULL AND catalog_id=?3))"));
        select.bind(1, abbreviation).bind(2, language).bind(3, catalog_id);
        while (TRY(select.step())) rows.push_back({select.column_text(0), select.column_text(1), select.column_text(2)});
    }
    // The usual case of no kept record ends here, before the lookups are prepared.
    if (rows.empty()) return ok();
    Places places = TRY(Places::prepare(db));
    for (const KeptRow& row : rows) {
        // Parsing and validation come before the first write for this record, so a damaged one
        // fails with none of its anchors applied.
        RemovedStudy study = TRY(parse_removed_study(row.data));
        TRY(validate_removed_study(study));
        // Built up from what each step could not place. The parts of study are moved into the
        // steps, so study must not be read after them.
        RemovedStudy kept;
        kept.notes = TRY(give_back_notes(db, places, translation_id, std::move(study.notes)));
        kept.drafts = TRY(give_back_drafts(db, places, translation_id, std::move(study.drafts)));
        kept.highlights = TRY(give_back_highlights(db, translation_id, std::move(study.highlights)));
        kept.history = TRY(give_back_history(db, places, translation_id, std::move(study.history)));
        kept.position = TRY(give_back_position(db, places, translation_id, std::move(study.position)));
        // Nothing is waiting any more, so the row is deleted rather than stored empty.
        if (kept.empty()) {
            auto remove = TRY(db.prepare("DELETE FROM removed_bible_study WHERE abbreviation=?1 AND language=?2"));
            remove.bind(1, row.abbreviation).bind(2, row.language);
            TRY(remove.run());
        } else {
            // The remainder replaces the old data under the record's own key, so it can be tried
            // again with a later translation. Anchors given back now are absent from it and are
            // not applied a second time.
            std::string data = TRY(checked_removed_study_json(kept));
            auto update = TRY(db.prepare("UPDATE removed_bible_study SET data=?1 WHERE abbreviation=?2 AND language=?3"));
            update.bind(1, data).bind(2, row.abbreviation).bind(3, row.language);
            TRY(update.run());
        }
    }
    return ok();
}

}  // namespace eluvora::scripture
