// install_commentary_source and the read-back of a stored source.
#include "commentaries/sources.hpp"

#include "commentaries/catalog.hpp"
#include "support/unicode.hpp"

#include <limits>

namespace eluvora::commentaries {

namespace {

// Stores a checked commentary source with its passages, and reads stored passages back. Installing
// checks metadata and passages, compares the content digest with the catalog, then looks for a
// source with the same checksum. If one exists, its rows are loaded and hashed again to tell a
// repeat from a conflict; otherwise the source row is written first and its passages after it.
// Every check comes before the first insert, but a failed insert can leave earlier rows behind, so
// the caller's transaction must undo them.
constexpr std::size_t MAX_SOURCE_NAME_BYTES = 500;

bool valid_checksum(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::string lower_hex(std::string_view text) {
    std::string out(text);
    // Digits stay as they are and only A to F move: 'C' is 2 past 'A', so it becomes 'c'.
    for (char& c : out)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// SQLite integers have 64 bits, and a bare cast would wrap: 4294967296 would turn into chapter 0.
// Such values fail with the column named instead.
Result<std::uint32_t> column_u32(const sqlite::Statement& row, int column, std::string_view name) {
    const std::int64_t value = row.column_int64(column);
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        return fail("Error converting column " + std::to_string(column) + " (" + std::string(name) +
                    "): integer " + std::to_string(value) + " out of range for u32");
    return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<CommentaryPassage> read_commentary_passage_row(const sqlite::Statement& row) {
    CommentaryPassage passage;
    // Not wrapped in TRY, because the reader's message has to gain the column's name before it is
    // returned.
    auto entries = parse_commentary_entries(row.column_text_view(3));
    if (!entries.ok()) return fail("Error converting column 3 (data): " + entries.error());
    passage.entries = std::move(entries).value();
    passage.book_code = row.column_text(0);
    passage.chapter = TRY(column_u32(row, 1, "chapter"));
    passage.verse = TRY(column_u32(row, 2, "verse"));
    return passage;
}

Result<std::vector<CommentaryPassage>> load_commentary_passages(sqlite::Database& db, std::int64_t source_id) {
    // The order matches the one validation demands, so rows read back hash to the same digest as
    // the list that was installed.
    auto select = TRY(db.prepare(
        "SELECT book_code,chapter,verse,data FROM passage_commentaries WHERE source_id=?1 "
        "ORDER BY book_code,chapter,verse"));
    select.bind(1, source_id);
    std::vector<CommentaryPassage> passages;
    while (TRY(select.step())) passages.push_back(TRY(read_commentary_passage_row(select)));
    return passages;
}

Result<InstalledCommentarySource> install_commentary_source(sqlite::Database& db, std::string_view name,
                                                            std::string_view sha256,
                                                            const std::vector<CommentaryPassage>& passages) {
    if (unicode::is_blank(name) || name.size() > MAX_SOURCE_NAME_BYTES || !valid_checksum(sha256))
        return fail("Invalid commentary source metadata.");
    TRY(validate_commentary_passages(passages));
    // One case for both the catalog comparison and the lookup; otherwise the same checksum in
    // capitals would miss the stored row.
    const std::string key = lower_hex(sha256);
    const std::string content = commentary_content_sha256(passages);

    // A source the catalog publishes must carry the published content, whichever road it took.
    for (const CommentaryCatalogEntry& entry : commentary_catalog()) {
        if (entry.source_sha256 != key) continue;
        if (entry.content_sha256 != content) return fail("The commentary content does not match its published source.");
        break;
    }

    auto existing = TRY(db.prepare("SELECT id FROM commentary_sources WHERE sha256=?1"));
    existing.bind(1, key);
    if (TRY(existing.step())) {
        const std::int64_t id = existing.column_int64(0);
        const auto stored = TRY(load_commentary_passages(db, id));
        // Only content is compared. A repeat under another name returns the existing id and leaves
        // the stored name alone.
        if (commentary_content_sha256(stored) == content) return InstalledCommentarySource{id, false};
        return fail("This commentary source conflicts with the installed copy.");
    }

    auto source = TRY(db.prepare("INSERT INTO commentary_sources(name,sha256) VALUES(?1,?2)"));
    source.bind(1, name).bind(2, key);
    TRY(source.run());
    // Read before the passages go in, since later inserts on this connection can change the last
    // row id.
    const std::int64_t id = db.last_insert_rowid();
    auto insert = TRY(db.prepare(
        "INSERT INTO passage_commentaries(source_id,book_code,chapter,verse,data) VALUES(?1,?2,?3,?4,?5)"));
    for (const CommentaryPassage& passage : passages) {
        const std::string data = commentary_entries_json(passage.entries);
        insert.bind(1, id).bind(2, passage.book_code).bind(3, passage.chapter).bind(4, passage.verse).bind(5, data);
        TRY(insert.run());
        // Makes the statement ready for the next passage's bindings, so one prepared insert serves
        // the whole list.
        TRY(insert.reset());
    }
    return InstalledCommentarySource{id, true};
}

}  // namespace eluvora::commentaries
