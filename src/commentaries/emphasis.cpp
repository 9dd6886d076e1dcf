/*
 * Checks a package's emphasis list against its parsed passages and stores it in a table of its
 * own. read_commentary_emphasis moves through elements and passages together in one forward pass,
 * and store_commentary_emphasis inserts the resulting rows under a source id. Reading touches no
 * database, so a bad list fails before anything is written. The passages must be sorted by book
 * code, chapter and verse.
 */
#include "commentaries/emphasis.hpp"

#include "support/emphasis.hpp"
#include "support/json.hpp"

#include <algorithm>
#include <tuple>

namespace eluvora::commentaries {

namespace {

Error mismatch() { return fail("The commentary passages do not match the download catalog."); }

std::optional<std::uint32_t> small_number(const json::Value* value) {
    if (!value) return std::nullopt;
    auto read = json::read_u32(*value);
    if (!read.ok()) return std::nullopt;
    return *read;
}

}  // namespace

Result<std::vector<PassageEmphasis>> read_commentary_emphasis(std::string_view text,
                                                              const std::vector<CommentaryPassage>& passages) {
    auto document = json::parse(text);
    if (!document.ok() || !document->is_array()) return mismatch();
    std::vector<PassageEmphasis> rows;
    auto next = passages.begin();
    for (const json::Value& element : document->items) {
        // Four members, together with the four lookups below succeeding, leave no room for an
        // unknown or repeated key.
        if (!element.is_object() || element.members.size() != 4) return mismatch();
        const json::Value* code = element.find("bookCode");
        const auto chapter = small_number(element.find("chapter"));
        const auto verse = small_number(element.find("verse"));
        const json::Value* entries = element.find("entries");
        if (!code || !code->is_string() || !chapter || !verse || !entries || !entries->is_array()) return mismatch();
        // The passages are ascending, and so must the elements be: each is looked for after
        // the previous one's passage.
        const auto key = std::tie(code->text, *chapter, *verse);
        next = std::find_if(next, passages.end(), [&](const CommentaryPassage& p) {
            return std::tie(p.book_code, p.chapter, p.verse) >= key;
        });
        if (next == passages.end() || std::tie(next->book_code, next->chapter, next->verse) != key ||
            entries->items.size() != next->entries.size())
            return mismatch();
        bool any = false;
        for (std::size_t i = 0; i < entries->items.size(); ++i) {
            const json::Value& emphasis = entries->items[i];
            // An empty object holds the place of a quotation without emphasis, keeping index i the
            // same in both lists.
            if (emphasis.is_object() && emphasis.members.empty()) continue;
            if (!emphasis::valid_emphasis(emphasis, {{"quote", next->entries[i].quote}})) return mismatch();
            any = true;
        }
        if (!any) return mismatch();
        rows.push_back({code->text, *chapter, *verse, json::write(*entries)});
        // Stepping past the match makes a repeat fail: after John 3:16, a second 3:16 lands on a
        // later passage or the end.
        ++next;
    }
    return rows;
}

Status store_commentary_emphasis(sqlite::Database& db, std::int64_t source_id, const std::vector<PassageEmphasis>& rows) {
    if (rows.empty()) return ok();
    auto insert = TRY(db.prepare(
        "INSERT INTO commentary_emphasis(source_id,book_code,chapter,verse,data) VALUES(?1,?2,?3,?4,?5)"));
    for (const PassageEmphasis& row : rows) {
        // SQLite refuses new bindings on a statement that has run until it is reset.
        TRY(insert.reset());
        TRY(insert.bind(1, source_id).bind(2, row.book_code).bind(3, row.chapter).bind(4, row.verse).bind(5, row.data).run());
    }
    return ok();
}

}  // namespace eluvora::commentaries
