// Reading data in a study backup: the check, the export's collection and the restore's merge.
#include "backup/reading.hpp"

#include "storage/database.hpp"
#include "storage/highlight_color.hpp"
#include "support/ascii.hpp"

#include <cmath>
#include <string_view>
#include <tuple>
#include <unordered_set>

namespace eluvora::backup {
namespace {

constexpr std::string_view BAD_DATE = "This backup contains an invalid reading date.";
constexpr std::string_view BAD_HIGHLIGHTS = "This backup has invalid or duplicate highlights.";
constexpr std::string_view BAD_LISTENING = "This backup has invalid or duplicate listening positions.";
// One full day, and the limit itself is allowed: a position of 86400 passes
// validate_reading_backup, while 86400.5 is refused.
constexpr double MAX_LISTENING_SECONDS = 86400;

// Both ends are allowed: 0 and MAX_BACKUP_TIME pass, while -1 and MAX_BACKUP_TIME + 1 fail.
bool valid_time(std::int64_t time) { return time >= 0 && time <= MAX_BACKUP_TIME; }

// The identity of a record in its list, as one text: its fields joined by a byte that no
// UTF-8 text holds.
std::string identity(std::string_view translation_key, std::string_view book_code, std::uint32_t chapter,
                     std::string_view verse = {}) {
    // The 16 spare bytes cover the three separators and the chapter's digits, at most ten for a
    // 32-bit number, so the appends stay within the reserve.
    std::string out;
    out.reserve(translation_key.size() + book_code.size() + verse.size() + 16);
    // The separators keep neighbouring fields from running together: without them chapter 1 with
    // verse "12" and chapter 11 with verse "2" would both end in "112" and count as duplicates.
    out.append(translation_key).push_back('\xff');
    out.append(book_code).push_back('\xff');
    out.append(std::to_string(chapter)).push_back('\xff');
    out.append(verse);
    return out;
}

// Accepts 1 to 100 bytes of ASCII letters, digits and hyphens. The length is tested first, so the
// loop over the characters is short for any input.
bool valid_listening_id(std::string_view id) {
    if (id.empty() || id.size() > 100) return false;
    for (char c : id)
        if (!ascii::is_alphanumeric(c) && c != '-') return false;
    return true;
}

// 64 hexadecimal digits, a full stop and one of the media extensions, nothing more.
bool valid_media_file_name(std::string_view name) {
    // 66 is the 64 digits, the full stop and at least one byte of extension. The size test must
    // come first, because name[64], the digit loop and substr(65) rely on it to stay within the
    // text.
    if (name.size() < 66 || name[64] != '.') return false;
    for (std::size_t k = 0; k < 64; ++k)
        if (!ascii::is_hex_digit(name[k])) return false;
    // The extension is everything after the stop and must match exactly: "mp3" passes, while "MP3"
    // and "mp3.bak" do not.
    std::string_view extension = name.substr(65);
    for (std::string_view allowed : {"mp3", "m4a", "ogg", "wav", "mp4", "webm"})
        if (extension == allowed) return true;
    return false;
}

// The export's side of the key: id 12 becomes "bible-12". The restore does not take the number
// back out of it; it looks the whole key up in the summary's translations, since the same Bible
// may have another id in the receiving library.
std::string translation_key(std::int64_t id) { return "bible-" + std::to_string(id); }

// The query of resolve_reading_chapter, prepared once for a whole restore.
Result<sqlite::Statement> prepare_chapter_exists(sqlite::Database& db) {
    return db.prepare("SELECT EXISTS(SELECT 1 FROM chapters WHERE translation_id=?1 AND book_code=?2 AND number=?3)");
}

// The chapter of an installed Bible that a record's translation key, book and chapter name.
Result<std::int64_t> resolve_reading_chapter(sqlite::Statement& exists, const StudyRestoreSummary& summary,
                                             const std::string& key, const std::string& book_code,
                                             std::uint32_t chapter) {
    // There are three outcomes: a key missing from the map is unknown to the backup, a key present
    // without an id names a Bible that is not installed here, and a key with an id goes on to the
    // chapter check. The map must therefore be filled before any reading record is restored.
    auto found = summary.translations.find(key);
    if (found == summary.translations.end()) return fail("This reading record refers to an unknown Bible.");
    if (!found->second)
        return fail("Install the Bible editions used by the reading records before restoring this backup.");
    // The statement is reused for many records, and SQLite refuses new bindings on a statement
    // that has been stepped but not reset.
    TRY(exists.reset());
    exists.bind(1, *found->second).bind(2, book_code).bind(3, chapter);
    // SELECT EXISTS gives exactly one row whether or not the chapter is there, so the answer is
    // the 0 or 1 in its column and not the presence of a row.
    TRY(exists.step());
    if (exists.column_int64(0) == 0)
        return fail("The backed-up chapter " + book_code + " " + std::to_string(chapter) +
                    " is not in your installed Bible.");
    return *found->second;
}

// resolve_reading_chapter over one restore's records, which come chapter by chapter: the
// chapter found last is not looked up again (nothing the restore writes changes the answer).
class ChapterResolver {
public:
    // The statement is owned here, but the summary is held by reference and must outlive the
    // resolver.
    ChapterResolver(sqlite::Statement exists, const StudyRestoreSummary& summary)
        : m_exists(std::move(exists)), m_summary(summary) {}

    Result<std::int64_t> resolve(const std::string& key, const std::string& book_code, std::uint32_t chapter) {
        // The chapter number is compared first because it is the cheapest test and the one most
        // likely to differ between neighbouring records. Fifty highlights in a row from one
        // chapter cost one query.
        if (m_known && chapter == m_chapter && key == m_key && book_code == m_book_code) return m_translation;
        // The remembered chapter is dropped before its fields are replaced one by one and is valid
        // again only after the last of them, so an early return in between cannot leave a mixture
        // that a later record would match.
        m_known = false;
        m_translation = TRY(resolve_reading_chapter(m_exists, m_summary, key, book_code, chapter));
        m_key = key;
        m_book_code = book_code;
        m_chapter = chapter;
        m_known = true;
        return m_translation;
    }

private:
    sqlite::Statement m_exists;
    const StudyRestoreSummary& m_summary;
    bool m_known = false;
    std::string m_key, m_book_code;
    std::uint32_t m_chapter = 0;
    std::int64_t m_translation = 0;
};

// Empty means either that no item has this id or that its data holds no file name; the caller
// treats both alike. A database error is returned as a failure and not as empty.
Result<std::optional<std::string>> media_item_file_name(sqlite::Database& db, const std::string& id) {
    auto read = TRY(db.prepare("SELECT json_extract(data,'$.fileName') FROM media_items WHERE id=?1"));
    read.bind(1, id);
    if (!TRY(read.step()) || read.is_null(0)) return std::optional<std::string>{};
    return std::optional<std::string>(read.column_text(0));
}

Result<std::optional<std::string>> media_item_with_file(sqlite::Database& db, const std::string& file_name) {
    // Several items may hold the same file. Ordering by id makes the choice repeatable: the lowest
    // id is taken each time.
    auto find = TRY(db.prepare(
        "SELECT id FROM media_items WHERE json_extract(data,'$.fileName')=?1 ORDER BY id LIMIT 1"));
    find.bind(1, file_name);
    if (!TRY(find.step())) return std::optional<std::string>{};
    return std::optional<std::string>(find.column_text(0));
}

// The local media item a backed-up playback position belongs to.
Result<std::string> local_listening_id(sqlite::Database& db, const BackupListening& record) {
    // Stays empty when the record has no file name or no local item holds that file. The id alone
    // is not enough to match by, since it may stand for another recording in this library.
    std::optional<std::string> by_name;
    if (record.file_name) by_name = TRY(media_item_with_file(db, *record.file_name));
    auto local_file = TRY(media_item_file_name(db, record.id));
    // The id exists here and has a file. If the record names no file or the same one, the id is
    // kept. If it names another, the position goes to the item that holds that file; with no such
    // item the restore fails, because keeping the id would attach the position to the wrong
    // recording.
    if (local_file) {
        if (!record.file_name || *record.file_name == *local_file) return record.id;
        if (by_name) return *by_name;
        return fail("A recording ID in this backup belongs to a different local file.");
    }
    // No local file contradicts the id here. An item holding the named file is preferred;
    // otherwise the backup's own id is kept, so a position can be stored before its media item
    // exists.
    return by_name ? *by_name : record.id;
}

}  // namespace

Status validate_reading_backup(const ReadingBackup& reading) {
    // The counts come before the per-record work, which bounds the size of the set and the loops
    // below. A list exactly at its limit passes.
    if (reading.highlights.size() > MAX_BACKUP_HIGHLIGHTS || reading.history.size() > MAX_BACKUP_HISTORY ||
        reading.positions.size() > MAX_BACKUP_POSITIONS || reading.listening.size() > MAX_BACKUP_LISTENING)
        return fail("This backup exceeds the supported reading-data limits.");

    // One set serves all four lists. It is cleared between them because their identities could
    // otherwise collide, although repeats matter only within one list.
    std::unordered_set<std::string> seen;
    seen.reserve(reading.highlights.size());
    for (const auto& highlight : reading.highlights) {
        if (!valid_time(highlight.at.updated_at)) return fail(std::string(BAD_DATE));
        if (highlight.verse.empty() || highlight.verse.size() > 32 || !library::is_valid_highlight_color(highlight.color))
            return fail(std::string(BAD_HIGHLIGHTS));
        // The colour is not part of the identity, so two highlights on one verse are duplicates
        // even when their colours differ.
        if (!seen.insert(identity(highlight.at.translation_key, highlight.at.book_code, highlight.at.chapter,
                                  highlight.verse))
                 .second)
            return fail(std::string(BAD_HIGHLIGHTS));
    }
    seen.clear();
    for (const auto& entry : reading.history) {
        if (!valid_time(entry.visited_at)) return fail(std::string(BAD_DATE));
        if (!seen.insert(identity(entry.translation_key, entry.book_code, entry.chapter)).second)
            return fail("This backup has duplicate reading history.");
    }
    seen.clear();
    for (const auto& position : reading.positions) {
        if (!valid_time(position.updated_at)) return fail(std::string(BAD_DATE));
        // Each Bible has one saved passage, so the key alone is the identity: two positions in
        // different books of the same Bible are refused.
        if (!seen.insert(position.translation_key).second) return fail("This backup has duplicate saved passages.");
    }
    seen.clear();
    for (const auto& record : reading.listening) {
        if (!valid_listening_id(record.id)) return fail(std::string(BAD_LISTENING));
        // The finite test is needed for NaN, for which both range comparisons are false and which
        // would otherwise pass.
        if (!std::isfinite(record.position) || record.position < 0 || record.position > MAX_LISTENING_SECONDS)
            return fail(std::string(BAD_LISTENING));
        if (record.file_name && !valid_media_file_name(*record.file_name)) return fail(std::string(BAD_LISTENING));
        if (!seen.insert(record.id).second) return fail(std::string(BAD_LISTENING));
    }
    return ok();
}

Result<ReadingBackup> collect_reading_backup(sqlite::Database& db) {
    // Every column is read by its type: a stored value of another type fails the export with
    // the database layer's text instead of being written as 0 or cut to an integer.
    ReadingBackup reading;
    {
        // The limit is one more than MAX_BACKUP_HIGHLIGHTS. A library with 150000 highlights
        // yields 100001 rows, which the check at the end refuses, instead of a backup silently cut
        // at 100000. The other three queries do the same with their own maximum, so each limit
        // must change together with its constant.
        auto rows = TRY(db.prepare("SELECT translation_id,book_code,chapter,updated_at,verse,color FROM highlights "
                                   "ORDER BY translation_id,book_code,chapter,verse LIMIT 100001"));
        while (TRY(rows.step())) {
            BackupHighlight highlight;
            highlight.at = {translation_key(TRY(rows.integer(0))), TRY(rows.text(1)),
                            TRY(library::stored_chapter_number(rows, 2)), TRY(rows.integer(3))};
            highlight.verse = TRY(rows.text(4));
            highlight.color = TRY(rows.text(5));
            reading.highlights.push_back(std::move(highlight));
        }
    }
    {
        // Latest visits come first; the remaining columns settle equal times so that an unchanged
        // library exports in the same order.
        auto rows = TRY(db.prepare("SELECT translation_id,book_code,chapter,visited_at FROM reading_history "
                                   "ORDER BY visited_at DESC,translation_id,book_code,chapter LIMIT 100001"));
        while (TRY(rows.step()))
            reading.history.push_back({translation_key(TRY(rows.integer(0))), TRY(rows.text(1)),
                                       TRY(library::stored_chapter_number(rows, 2)), TRY(rows.integer(3))});
    }
    {
        auto rows = TRY(db.prepare("SELECT translation_id,book_code,chapter,updated_at FROM reading_positions "
                                   "ORDER BY translation_id LIMIT 5001"));
        while (TRY(rows.step()))
            reading.positions.push_back({translation_key(TRY(rows.integer(0))), TRY(rows.text(1)),
                                         TRY(library::stored_chapter_number(rows, 2)), TRY(rows.integer(3))});
    }
    {
        // The media item's present file name wins, and the name stored with the position is used
        // when the item is gone or has none. The left join keeps positions without a media item in
        // the backup.
        auto rows = TRY(db.prepare("SELECT p.id,p.position,COALESCE(json_extract(m.data,'$.fileName'),p.file_name) "
                                   "FROM media_positions p LEFT JOIN media_items m ON m.id=p.id "
                                   "ORDER BY p.id LIMIT 10001"));
        while (TRY(rows.step()))
            reading.listening.push_back({TRY(rows.text(0)), TRY(rows.real(1)), TRY(rows.optional_text(2))});
    }
    // Running the restore's own check here makes the export fail at once instead of producing a
    // backup that could not be restored.
    TRY(validate_reading_backup(reading));
    return reading;
}

Status restore_reading_backup(sqlite::Database& db, const ReadingBackup& reading, StudyRestoreSummary& summary) {
    // Checked before the first insert. Failures further down can come after rows have been
    // written, and nothing here undoes them: that is left to the caller's transaction, which must
    // be rolled back on any failure.
    TRY(validate_reading_backup(reading));

    ChapterResolver chapters(TRY(prepare_chapter_exists(db)), summary);
    auto verse_exists = TRY(db.prepare(
        "SELECT EXISTS(SELECT 1 FROM verses WHERE translation_id=?1 AND book_code=?2 AND chapter=?3 AND label=?4)"));
    // A highlight already on the verse keeps its colour and date, and the backup's is dropped.
    auto insert_highlight = TRY(db.prepare(
        "INSERT INTO highlights VALUES(?1,?2,?3,?4,?5,?6) "
        "ON CONFLICT(translation_id,book_code,chapter,verse) DO NOTHING"));
    for (const auto& highlight : reading.highlights) {
        const BackupPosition& at = highlight.at;
        std::int64_t translation = TRY(chapters.resolve(at.translation_key, at.book_code, at.chapter));
        TRY(verse_exists.reset());
        verse_exists.bind(1, translation).bind(2, at.book_code).bind(3, at.chapter).bind(4, highlight.verse);
        TRY(verse_exists.step());
        if (verse_exists.column_int64(0) == 0)
            return fail("A backed-up highlight refers to a verse missing from the installed edition.");
        TRY(insert_highlight.reset());
        insert_highlight.bind(1, translation).bind(2, at.book_code).bind(3, at.chapter).bind(4, highlight.verse);
        insert_highlight.bind(5, highlight.color).bind(6, at.updated_at);
        TRY(insert_highlight.run());
        // The count is 1 for a new row and 0 when the conflict clause skipped it, so the summary
        // tells what was really added. It must be read before the next insert replaces it.
        summary.added_highlights += static_cast<std::uint64_t>(db.changes());
    }

    // With a stored visit at 500, a backup visit at 700 replaces it and counts as merged, while
    // one at 500 or 300 changes nothing and counts 0. New rows are counted as merged too.
    auto insert_history = TRY(db.prepare(
        "INSERT INTO reading_history VALUES(?1,?2,?3,?4) ON CONFLICT(translation_id,book_code,chapter) "
        "DO UPDATE SET visited_at=excluded.visited_at WHERE excluded.visited_at>reading_history.visited_at"));
    for (const auto& entry : reading.history) {
        std::int64_t translation =
            TRY(chapters.resolve(entry.translation_key, entry.book_code, entry.chapter));
        TRY(insert_history.reset());
        insert_history.bind(1, translation).bind(2, entry.book_code).bind(3, entry.chapter).bind(4, entry.visited_at);
        TRY(insert_history.run());
        summary.merged_history += static_cast<std::uint64_t>(db.changes());
    }

    // The conflict is on the Bible alone: a library that already has a place in it keeps that
    // place, even if the backup's is in another book or is later.
    auto insert_position = TRY(db.prepare(
        "INSERT INTO reading_positions VALUES(?1,?2,?3,?4) ON CONFLICT(translation_id) DO NOTHING"));
    for (const auto& position : reading.positions) {
        std::int64_t translation =
            TRY(chapters.resolve(position.translation_key, position.book_code, position.chapter));
        TRY(insert_position.reset());
        insert_position.bind(1, translation).bind(2, position.book_code).bind(3, position.chapter);
        insert_position.bind(4, position.updated_at);
        TRY(insert_position.run());
        summary.added_reading_positions += static_cast<std::uint64_t>(db.changes());
    }

    // Two backup ids can lead to the same local item through its file name. The first record then
    // sets the position and the second is skipped without being counted.
    auto insert_listening = TRY(db.prepare(
        "INSERT INTO media_positions(id,position,file_name) VALUES(?1,?2,?3) ON CONFLICT(id) DO NOTHING"));
    for (const auto& record : reading.listening) {
        std::string local = TRY(local_listening_id(db, record));
        TRY(insert_listening.reset());
        insert_listening.bind(1, local).bind(2, record.position).bind(3, record.file_name);
        TRY(insert_listening.run());
        summary.added_listening_positions += static_cast<std::uint64_t>(db.changes());
        // Recorded even when the insert was skipped, and also when both ids are equal, so every
        // listening record of the backup has an entry.
        summary.listening_ids[record.id] = local;
    }
    return ok();
}

}  // namespace eluvora::backup
