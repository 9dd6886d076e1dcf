// Storing and listing personal items and daily progress.
#include "personal/store.hpp"

#include "storage/database.hpp"
#include "personal/validation.hpp"

namespace eluvora::personal {
namespace {

// Bounds the listing, not the table: older rows stay stored but are not returned.
constexpr int DAILY_PROGRESS_LISTED = 4000;

std::int64_t kind_limit(PersonalItemKind kind) {
    switch (kind) {
        case PersonalItemKind::Plan: return 100;
        case PersonalItemKind::Bookmark: return 2000;
        case PersonalItemKind::Sermon: return 200;
    }
    // A limit of 0 is met by any count, so a value outside the enumerators could not be stored.
    return 0;
}

// Every row's data text, fetched and finished before anything is parsed.
Result<std::vector<std::string>> read_data_column(sqlite::Database& db, std::string_view sql) {
    auto statement = TRY(db.prepare(sql));
    std::vector<std::string> texts;
    while (TRY(statement.step())) texts.push_back(statement.column_text(0));
    return texts;
}

}  // namespace

// All checks come before the one writing statement, so a refusal leaves the table as it was. The
// lookups sit in their own blocks, which ends each statement before the next is prepared.
Status store_personal_item(sqlite::Database& db, const PersonalItem& item, StoreMode mode) {
    TRY(validate_personal_item(item));
    const std::string_view kind = kind_text(item.kind());
    const std::string& id = item.id();
    {
        auto existing = TRY(db.prepare("SELECT kind FROM personal_items WHERE id=?1"));
        existing.bind(1, id);
        // The id is the key across all kinds, so a bookmark cannot take the id of a stored plan,
        // in either mode.
        if (TRY(existing.step())) {
            if (existing.column_text_view(0) != kind)
                return fail("This saved identifier belongs to a different item type.");
            // Merge keeps the stored row and returns before the limit is counted, so restoring
            // known items succeeds even when their kind is full.
            if (mode == StoreMode::Merge) return ok();
        }
    }
    {
        // Leaves out the item's own row so that a full list can still be edited: with 2000
        // bookmarks stored, saving one of them again counts 1999 and passes, while a new one
        // counts 2000 and is refused.
        auto count = TRY(db.prepare("SELECT COUNT(*) FROM personal_items WHERE kind=?1 AND id<>?2"));
        count.bind(1, kind).bind(2, id);
        TRY(count.step());
        if (count.column_int64(0) >= kind_limit(item.kind())) return fail("The saved item limit has been reached.");
    }
    const std::string data = item.serialize();
    // The upsert changes only data, so the row keeps its rowid and its place in the listing;
    // INSERT OR REPLACE could give it a new one. The WHERE repeats the kind check inside the
    // statement.
    auto insert = TRY(db.prepare(
        mode == StoreMode::Replace
            ? "INSERT INTO personal_items(id,kind,data) VALUES(?1,?2,?3) ON CONFLICT(id) DO UPDATE SET "
              "data=excluded.data WHERE personal_items.kind=excluded.kind"
            : "INSERT OR IGNORE INTO personal_items(id,kind,data) VALUES(?1,?2,?3)"));
    insert.bind(1, id).bind(2, kind).bind(3, data);
    return insert.run();
}

Result<PersonalLibrary> load_personal_items(sqlite::Database& db) {
    const auto texts = TRY(read_data_column(db, "SELECT data FROM personal_items ORDER BY rowid DESC"));
    PersonalLibrary library;
    for (const std::string& text : texts) {
        PersonalItem item = TRY(PersonalItem::deserialize(std::string_view(text)));
        // Sorts by the type of the record read from the JSON, not by the kind column. The item is
        // moved from, so it must not be used afterwards.
        std::visit(
            [&](auto&& record) {
                using T = std::decay_t<decltype(record)>;
                // These tests must be if constexpr: each list takes one record type, so the other
                // two branches would not compile.
                if constexpr (std::is_same_v<T, ReadingPlan>) library.plans.push_back(std::move(record));
                if constexpr (std::is_same_v<T, PassageBookmark>) library.bookmarks.push_back(std::move(record));
                if constexpr (std::is_same_v<T, SermonProject>) library.sermons.push_back(std::move(record));
            },
            std::move(item.item));
    }
    return library;
}

Status store_daily_progress(sqlite::Database& db, const DailyProgress& progress, StoreMode mode) {
    // The step is unsigned, so this allows 0 to 4.
    if (!is_valid_iso_date(progress.date) || progress.prayer_step >= 5) return fail("Invalid daily reading progress.");
    json::Writer out;
    progress.serialize(out);
    auto statement = TRY(db.prepare(mode == StoreMode::Replace
                                        ? "INSERT INTO daily_progress(date,data) VALUES(?1,?2) ON CONFLICT(date) DO "
                                          "UPDATE SET data=excluded.data"
                                        : "INSERT OR IGNORE INTO daily_progress(date,data) VALUES(?1,?2)"));
    statement.bind(1, progress.date).bind(2, out.text());
    return statement.run();
}

Result<std::vector<DailyProgress>> load_daily_progress(sqlite::Database& db) {
    // Dates of the form YYYY-MM-DD sort as text in calendar order: "2024-02-01" comes before
    // "2024-10-01".
    const auto texts = TRY(read_data_column(
        db, "SELECT data FROM daily_progress ORDER BY date DESC LIMIT " + std::to_string(DAILY_PROGRESS_LISTED)));
    std::vector<DailyProgress> days;
    days.reserve(texts.size());
    for (const std::string& text : texts) days.push_back(TRY(DailyProgress::deserialize(std::string_view(text))));
    return days;
}

Status save_personal_item(const std::string& path, const PersonalItem& entry) {
    auto db = TRY(library::open_library_for_command(path));
    // The transaction holds the lookup, the count and the write together, so no other connection
    // can add a row between the count and the insert.
    return sqlite::in_transaction(db, [&] { return store_personal_item(db, entry, StoreMode::Replace); });
}

Status delete_personal_item(const std::string& path, const std::string& kind, const std::string& id) {
    auto db = TRY(library::open_library_for_command(path));
    TRY(validate_saved_item_id(id));
    if (!parse_kind(kind)) return fail("Invalid saved item type.");
    // Both must match: a known id given with the wrong kind deletes nothing and still succeeds.
    auto statement = TRY(db.prepare("DELETE FROM personal_items WHERE kind=?1 AND id=?2"));
    statement.bind(1, kind).bind(2, id);
    return statement.run();
}

Result<PersonalLibrary> get_personal_library(const std::string& path) {
    auto db = TRY(library::open_library_for_command(path));
    return load_personal_items(db);
}

Status save_daily_progress(const std::string& path, const DailyProgress& progress) {
    auto db = TRY(library::open_library_for_command(path));
    // Needs no transaction of its own: this is a single statement, which SQLite applies whole or
    // not at all.
    return store_daily_progress(db, progress, StoreMode::Replace);
}

Result<std::vector<DailyProgress>> get_daily_progress(const std::string& path) {
    auto db = TRY(library::open_library_for_command(path));
    return load_daily_progress(db);
}

}  // namespace eluvora::personal
