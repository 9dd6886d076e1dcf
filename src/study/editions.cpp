/*
 * Reads the edition catalog built into the program, tells from the install table which editions
 * are present, and installs one from its archive. The catalog supplies the id, digest, record
 * count and attribution that the installer checks against or stores, and the install row it writes
 * is what the later lookups compare with the catalog. The catalog is held in one static list,
 * while installed state lives only in the database passed in.
 */
#include "study/editions.hpp"

#include "catalogs/hosted.hpp"
#include "downloads/download_slot.hpp"
#include "support/fatal.hpp"
#include "support/json.hpp"

#include <mutex>

// Two symbols mark the start and the end of the embedded text; its length is their distance, so no
// terminating zero is relied on.
extern "C" const char eluvora_data_study_editions_json[];
extern "C" const char eluvora_data_study_editions_json_end[];

namespace eluvora::study {

std::string_view study_edition_catalog_text() {
    return {eluvora_data_study_editions_json,
            static_cast<std::size_t>(eluvora_data_study_editions_json_end - eluvora_data_study_editions_json)};
}

Result<std::vector<Edition>> read_study_edition_catalog(std::string_view text) {
    auto value = TRY(json::parse(text));
    return json::read_list<Edition>(value, [](const json::Value& item) -> Result<Edition> {
        static const json::RecordShape shape{"Edition", {"id", "records", "attribution"}};
        auto fields = TRY(json::Fields::read(item, shape));
        Edition edition;
        edition.id = TRY(json::required_field(fields, "id", json::read_string));
        edition.records = TRY(json::required_field(fields, "records", json::read_u64));
        edition.attribution = TRY(json::required_field(fields, "attribution", json::read_string));
        // Read from the same JSON object as the fields above, since the archive's keys stand
        // beside them and not in a nested object.
        edition.object = TRY(scripture::HostedObject::deserialize(item));
        return edition;
    });
}

// The list is built on the first call, once even with several threads, and lives until the program
// ends, so references and pointers into it may be kept.
const std::vector<Edition>& study_edition_catalog() {
    static const std::vector<Edition> catalog =
        expect_ok(read_study_edition_catalog(study_edition_catalog_text()), "Valid study editions catalog");
    return catalog;
}

const Edition* find_study_edition(std::string_view id) {
    for (const Edition& edition : study_edition_catalog())
        if (edition.id == id) return &edition;
    return nullptr;
}

// The digest must match as well as the id: a row left by another archive of the same edition gives
// false. EXISTS yields one row holding 0 or 1, so the answer is in the column and not in whether a
// row came back.
Result<bool> is_study_resource_installed(sqlite::Database& db, std::string_view id, std::string_view sha256) {
    auto statement = TRY(db.prepare("SELECT EXISTS(SELECT 1 FROM study_resource_install WHERE id=?1 AND sha256=?2)"));
    statement.bind(1, id).bind(2, sha256);
    if (!TRY(statement.step())) return false;
    return statement.column_int64(0) != 0;
}

Result<std::vector<std::string>> installed_study_editions(sqlite::Database& db, const std::vector<Edition>& catalog) {
    std::vector<std::string> installed;
    for (const Edition& edition : catalog)
        if (TRY(is_study_resource_installed(db, edition.id, edition.object.sha256))) installed.push_back(edition.id);
    return installed;
}

Result<std::vector<std::string>> installed_study_editions(sqlite::Database& db) {
    return installed_study_editions(db, study_edition_catalog());
}

namespace {

// One line of "entries.jsonl": [lookup, data], the lookup a string written without
// escapes, so it can be taken from the line as it stands.
struct EditionRecord {
    // Points into the line it was read from, so the record must be used while the unpacked entries
    // text is still alive.
    std::string_view lookup;
    std::string data;  // canonical compact JSON
};

// For a line starting ["G25", the opening quote is at 1 and the closing one at 5, so the lookup is
// the 3 bytes from 2, G25. The line is parsed first, which ensures that the first quote found
// belongs to the first item once that is known to be a string.
Result<EditionRecord> read_edition_line(std::string_view line) {
    auto value = TRY(json::parse(line));
    if (!value.is_array()) return json::invalid_type(value, "a tuple of size 2");
    if (value.items.size() != 2) return json::invalid_length(value, value.items.size(), "a tuple of size 2");
    const json::Value& lookup = value.items[0];
    if (!lookup.is_string()) return json::invalid_type(lookup, "a borrowed string");
    // The lookup's text between its quotes in the line: the first string of the line.
    const std::size_t open = line.find('"');
    // Stops at a quote or a backslash, whichever comes first. A backslash means the lookup is
    // written with an escape, so its bytes in the line would differ from its value, and the line
    // is refused.
    const std::size_t close = line.find_first_of("\"\\", open + 1);
    if (open == std::string_view::npos || close == std::string_view::npos || line[close] == '\\')
        return json::error_at(lookup, "invalid type: string " + lookup.text + ", expected a borrowed string");
    json::Value data = std::move(value.items[1]);
    json::make_canonical(data);
    return EditionRecord{line.substr(open + 1, close - open - 1), json::write(data)};
}

}  // namespace

Status install_study_edition(sqlite::Database& db, const Edition& edition, std::string_view archive,
                             const std::atomic<bool>& cancel) {
    // Verifying and unpacking come before the transaction, so a bad archive fails before the
    // database is touched.
    TRY(scripture::verify_catalog_resource(edition.object, archive));
    const std::string entries = TRY(scripture::read_resource_zip_entry(archive, "entries.jsonl", MAX_EDITION_ENTRIES_BYTES));

    TRY(db.begin());
    // Kept in a lambda so that each TRY inside returns to the single rollback below and does not
    // leave the function with the transaction open.
    const auto work = [&]() -> Status {
        auto clear = TRY(db.prepare("DELETE FROM study_edition_entries WHERE edition=?1"));
        TRY(clear.bind(1, edition.id).run());
        auto insert = TRY(db.prepare("INSERT INTO study_edition_entries(edition,lookup,data) VALUES(?1,?2,?3)"));
        std::uint64_t count = 0;
        std::size_t at = 0;
        while (at < entries.size()) {
            std::size_t end = entries.find('\n', at);
            // A last line without a newline ends at the end of the text. After a final newline the
            // loop stops, so no empty line follows; an empty line elsewhere goes to the JSON
            // reader like any other.
            if (end == std::string::npos) end = entries.size();
            std::string_view line = std::string_view(entries).substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            at = end + 1;
            TRY(scripture::downloads::check_download_cancelled(cancel));
            auto record = TRY(read_edition_line(line));
            // SQLite needs a statement reset before it takes new bindings, and this one is reused
            // for each line.
            TRY(insert.reset());
            TRY(insert.bind(1, edition.id).bind(2, record.lookup).bind(3, record.data).run());
            ++count;
        }
        // Catches an entries file that reads well but is short or too long: 2 lines against a
        // catalog count of 3 undo the whole install.
        if (count != edition.records) return fail("Study edition record count differs from its catalog.");
        // Written only after the count agrees. A reinstall updates the existing row, so each id
        // keeps one digest.
        auto record = TRY(db.prepare(
            "INSERT INTO study_resource_install(id,sha256,attribution) VALUES(?1,?2,?3) ON CONFLICT(id) DO UPDATE SET "
            "sha256=excluded.sha256,attribution=excluded.attribution"));
        TRY(record.bind(1, edition.id).bind(2, edition.object.sha256).bind(3, edition.attribution).run());
        TRY(scripture::downloads::check_download_cancelled(cancel));
        return db.commit();
    };
    Status done = work();
    // Also reached when the commit itself fails, so the transaction is not left open for the next
    // user of the connection.
    if (!done.ok()) db.rollback();
    return done;
}

}  // namespace eluvora::study
