// The commentary queries. Both read commands run their statements on one connection without
// an enclosing transaction: each statement reads a consistent state on its own.
#include "commentaries/queries.hpp"

#include "commentaries/records.hpp"
#include "storage/database.hpp"
#include "support/ascii.hpp"
#include "support/emphasis.hpp"

namespace eluvora::commentaries {

// Answers what the interface asks about stored commentaries and turns the answers into JSON. For a
// verse, the arguments are checked, the full source list is read, and then each passage row that
// starts at the verse or may reach it is parsed and filtered quotation by quotation. Emphasis is
// looked up per row and attached by position, so the stored order of quotations ties the two
// tables together. The results own their text, so they outlive the connection that each command
// opens for itself.
void CommentarySource::serialize(json::Writer& writer) const {
    writer.begin_object();
    writer.key("id").number(id);
    writer.key("name").string(name);
    writer.key("sha256").string(sha256);
    writer.key("coversBook").boolean(covers_book);
    writer.end_object();
}

void PassageCommentaryEntry::serialize(json::Writer& writer) const {
    writer.begin_object();
    writer.key("sourceId").number(source_id);
    writer.key("startVerse").number(start_verse);
    writer.key("entryIndex").number(entry_index);
    writer.key("author").string(author);
    writer.key("quote").string(quote);
    writer.key("source").string(source);
    if (end_verse) writer.key("endVerse").number(*end_verse);
    // The emphasis is already JSON text, so it goes in raw; written as a string it would arrive
    // quoted and escaped.
    if (emphasis) writer.key("emphasis").raw(*emphasis);
    writer.end_object();
}

void PassageCommentaries::serialize(json::Writer& writer) const {
    writer.begin_object();
    writer.key("sources").begin_array();
    for (const CommentarySource& s : sources) s.serialize(writer);
    writer.end_array();
    writer.key("entries").begin_array();
    for (const PassageCommentaryEntry& e : entries) e.serialize(writer);
    writer.end_array();
    writer.end_object();
}

Result<std::vector<CommentarySource>> list_commentary_sources(sqlite::Database& db,
                                                              const std::optional<std::string>& book_code) {
    // With a NULL book the first test is true and each source counts as covering. Otherwise one
    // quotation with text left after trimming is enough: a book whose only quote is a line feed
    // and a space gives 0.
    auto select = TRY(db.prepare(
        "SELECT s.id,s.name,s.sha256, ?1 IS NULL OR EXISTS ("
        "SELECT 1 FROM passage_commentaries p WHERE p.source_id=s.id AND p.book_code=?1 "
        "AND EXISTS (SELECT 1 FROM json_each(p.data) "
        "WHERE trim(json_extract(value,'$.quote'),char(9,10,13,32)) <> '')"
        ") FROM commentary_sources s ORDER BY s.id"));
    select.bind(1, book_code);
    std::vector<CommentarySource> sources;
    while (TRY(select.step()))
        sources.push_back({select.column_int64(0), select.column_text(1), select.column_text(2),
                           select.column_int64(3) != 0});
    return sources;
}

Result<std::vector<CommentarySource>> get_commentary_sources(const std::string& library_path,
                                                             const std::optional<std::string>& book_code) {
    auto db = TRY(library::open_library_for_command(library_path));
    return list_commentary_sources(db, book_code);
}

Result<PassageCommentaries> get_passage_commentaries(const std::string& library_path, const std::string& book_code,
                                                     std::uint32_t chapter, std::uint32_t verse) {
    auto db = TRY(library::open_library_for_command(library_path));
    // Checked after the library is opened, so a failure to open is reported ahead of bad
    // arguments.
    if (!ascii::is_book_code(book_code) || chapter < 1 || chapter > MAX_COMMENTARY_CHAPTER || verse < 1 || verse > MAX_COMMENTARY_VERSE)
        return fail("Invalid commentary passage.");

    PassageCommentaries result;
    result.sources = TRY(list_commentary_sources(db, book_code));
    // This picks whole rows, not quotations. Asked for verse 17, a row at verse 16 comes back if
    // any one of its entries has endVerse 17 or more, together with its entries that stop at 16;
    // the loop below drops those.
    auto select = TRY(db.prepare(
        "SELECT source_id,verse,data FROM passage_commentaries WHERE book_code=?1 AND chapter=?2 "
        "AND (verse=?3 OR (verse<?3 AND EXISTS (SELECT 1 FROM json_each(data) "
        "WHERE json_extract(value,'$.endVerse')>=?3))) ORDER BY source_id,verse"));
    // The emphasis a package gave the passage's quotations, by the passage's key.
    auto marks = TRY(db.prepare(
        "SELECT data FROM commentary_emphasis WHERE source_id=?1 AND book_code=?2 AND chapter=?3 AND verse=?4"));
    select.bind(1, book_code).bind(2, chapter).bind(3, verse);
    while (TRY(select.step())) {
        const std::int64_t source_id = select.column_int64(0);
        const std::int64_t start = select.column_int64(1);
        // The query caps the verse at the asked one but lets negative values through, and the
        // casts to 32 bits below would wrap them.
        if (start < 0 || start > MAX_COMMENTARY_VERSE) return fail("Error converting column 1 (verse): out of range");
        const auto entries = TRY(parse_commentary_entries(select.column_text_view(2)));
        // The passage's emphasis, one object per stored quotation; a row that does not fit its
        // quotations shows them plain.
        std::optional<json::Value> emphasis;
        // The statement is reused for each row, and SQLite refuses new bindings on a statement
        // that has been stepped but not reset.
        TRY(marks.reset());
        marks.bind(1, source_id).bind(2, book_code).bind(3, chapter).bind(4, start);
        if (TRY(marks.step()))
            if (auto read = json::parse(marks.column_text_view(0)); read.ok() && read->is_array() && read->items.size() == entries.size())
                emphasis = std::move(read).value();
        for (std::size_t index = 0; index < entries.size(); ++index) {
            const CommentaryEntry& entry = entries[index];
            // A quotation without a range ends where it starts. For a row at 16 and asked verse
            // 17, an entry without endVerse gives 16 and is skipped, while one with endVerse 18 is
            // kept.
            const std::uint32_t last = entry.end_verse.value_or(static_cast<std::uint32_t>(start));
            if (last < verse) continue;
            std::optional<std::string> marked;
            // Checked against its own quotation, so one bad mark costs only that quotation its
            // emphasis; a wrong count above drops the marks of the whole row.
            if (emphasis && emphasis::valid_emphasis(emphasis->items[index], {{"quote", entry.quote}}))
                marked = json::write(emphasis->items[index]);
            // The index counts skipped entries too, so a ranged quotation keeps the same identity
            // whichever verse is asked.
            result.entries.push_back({source_id, static_cast<std::uint32_t>(start), index, entry.author, entry.quote,
                                      entry.source, entry.end_verse, std::move(marked)});
        }
    }
    return result;
}

Status remove_passage_commentaries(const std::string& library_path, std::int64_t id) {
    auto db = TRY(library::open_library_for_command(library_path));
    // A single statement, so the source and the rows its cascade removes go together or not at
    // all.
    auto remove = TRY(db.prepare("DELETE FROM commentary_sources WHERE id=?1"));
    remove.bind(1, id);
    return remove.run();
}

}  // namespace eluvora::commentaries
