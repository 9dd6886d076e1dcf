// Restoring the removed-Bible study records of a study backup.
#include "backup/removed_restore.hpp"

#include "support/unicode.hpp"
#include "translations/reattach_study.hpp"
#include "translations/removed_study.hpp"

namespace eluvora::backup {
namespace {

// Merges the removed-Bible records of a study backup into the library's table. Each element is
// read, checked and given the local draft keys, then merged with the row stored for the same
// abbreviation and language and written back. If a matching translation is installed, the study is
// reattached to it straight after. Elements go through one at a time and share only the database,
// so a second element for the same pair merges with the first one's result.
const json::RecordShape ARCHIVE_SHAPE{"RemovedArchive", {"abbreviation", "language", "catalogId", "data"}};

struct RemovedArchive {
    std::string abbreviation;
    std::string language;
    std::optional<std::string> catalog_id;
    scripture::RemovedStudy data;
};

// The element read on its own; the reader's message names no line and column, since the
// element's place in the file says nothing to the user.
Result<RemovedArchive> read_removed_archive(const json::Value& element) {
    // A copy, because forgetting the positions changes the value and the element belongs to the
    // caller.
    json::Value value = element;
    json::forget_positions(value);
    auto fields = TRY(json::Fields::read(value, ARCHIVE_SHAPE));
    RemovedArchive archive;
    archive.abbreviation = TRY(json::required_field(fields, "abbreviation", json::read_string));
    archive.language = TRY(json::required_field(fields, "language", json::read_string));
    archive.catalog_id = TRY(json::read_optional<std::string>(fields.get("catalogId"), json::read_string));
    archive.data = TRY(json::required_field(fields, "data", scripture::read_removed_study));
    return archive;
}

// The limit counts bytes and is inclusive: with 32, sixteen two-byte letters pass and seventeen do
// not. Empty text counts against neither limit, so the blank test has to turn it away.
bool valid_name(std::string_view text, std::size_t max_bytes) {
    return text.size() <= max_bytes && !unicode::is_blank(text);
}

Result<std::optional<std::int64_t>> installed_translation(sqlite::Database& db, const RemovedArchive& archive) {
    // Names match without regard to ASCII case, or the catalogue id matches an install. When
    // several translations qualify, the lowest id wins.
    auto find = TRY(db.prepare(
        "SELECT id FROM translations WHERE (abbreviation=?1 COLLATE NOCASE AND language=?2 COLLATE NOCASE) "
        "OR id IN (SELECT translation_id FROM catalog_installs WHERE catalog_id=?3) ORDER BY id LIMIT 1"));
    find.bind(1, archive.abbreviation).bind(2, archive.language).bind(3, archive.catalog_id);
    if (!TRY(find.step())) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(find.column_int64(0));
}

Status restore_one(sqlite::Database& db, RemovedArchive archive, const std::map<std::string, std::string>& draft_keys) {
    TRY(scripture::validate_removed_study(archive.data));
    if (!valid_name(archive.abbreviation, 32) || !valid_name(archive.language, 64) ||
        (archive.catalog_id && archive.catalog_id->size() > 200))
        return fail("This backup contains an invalid removed Bible study record.");
    // Anchors whose key is not in the map keep it: with {a: b}, anchor a becomes b and c stays c.
    if (!draft_keys.empty()) {
        for (auto& anchor : archive.data.drafts)
            if (auto mapped = draft_keys.find(anchor.key); mapped != draft_keys.end()) anchor.key = mapped->second;
    }

    scripture::RemovedStudy study = std::move(archive.data);
    {
        auto stored = TRY(db.prepare("SELECT data FROM removed_bible_study WHERE abbreviation=?1 AND language=?2"));
        stored.bind(1, archive.abbreviation).bind(2, archive.language);
        if (TRY(stored.step())) {
            // The text view belongs to the statement's current row, so it is parsed before the
            // statement goes out of scope.
            auto kept = TRY(scripture::parse_removed_study(stored.column_text_view(0)));
            scripture::merge_removed_study(kept, std::move(study));
            study = std::move(kept);
        }
    }
    // The data may be replaced outright because it already contains the merge. The stored
    // catalogue id wins over the backup's, which only fills a NULL.
    auto upsert = TRY(db.prepare(
        "INSERT INTO removed_bible_study(abbreviation,language,catalog_id,data) VALUES(?1,?2,?3,?4) "
        "ON CONFLICT(abbreviation,language) DO UPDATE SET "
        "catalog_id=COALESCE(removed_bible_study.catalog_id,excluded.catalog_id), data=excluded.data"));
    upsert.bind(1, archive.abbreviation).bind(2, archive.language).bind(3, archive.catalog_id);
    upsert.bind(4, TRY(scripture::serialize(study)));
    TRY(upsert.run());

    // Comes after the upsert: the call receives the names but not the study, so the merged row
    // must already be in the table.
    if (auto translation = TRY(installed_translation(db, archive)))
        TRY(scripture::reattach_removed_study(db, *translation, archive.abbreviation, archive.language,
                                              archive.catalog_id));
    return ok();
}

}  // namespace

Status restore_removed_bible_study(sqlite::Database& db, const std::vector<json::Value>& elements,
                                   const std::map<std::string, std::string>& draft_keys) {
    // Checked before any element is read, so an oversized list changes nothing.
    if (elements.size() > MAX_REMOVED_BIBLE_RECORDS)
        return fail("This backup contains too many removed Bible study records.");
    for (const json::Value& element : elements) {
        auto archive = TRY(read_removed_archive(element));
        TRY(restore_one(db, std::move(archive), draft_keys));
    }
    return ok();
}

}  // namespace eluvora::backup
