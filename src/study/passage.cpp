/*
 * Gathers what the library stores about one verse into a PassageStudy, turns that into JSON, and
 * looks up lexicon senses by Strong's number. The get_ functions open the library and hand it to
 * their read_ partners, which do the work on an open database. Rows hold JSON text, so reading one
 * means a query, a parse and a deserialize. A row that isn't there leaves its part of the answer
 * empty, while a failed statement or a row that can't be read ends the whole call with that error.
 */
#include "study/passage.hpp"

#include "storage/database.hpp"
#include "study/editions.hpp"
#include "study/package.hpp"
#include "support/json_list.hpp"
#include "support/unicode.hpp"
#include "support/ascii.hpp"
#include "support/emphasis.hpp"

#include <sqlite3.h>

#include <algorithm>

namespace eluvora::study {

namespace {

// The passage is checked before any query uses it. The verse stays text: its number is worked out
// just for the range test, and the queries bind the characters as given, so "07" passes here but
// looks for a verse stored as "07", not "7".
bool valid_passage(std::string_view book_code, std::uint32_t chapter, std::string_view verse) {
    if (!ascii::is_book_code(book_code)) return false;
    if (chapter < 1 || chapter > 200) return false;
    if (verse.empty()) return false;
    std::uint64_t value = 0;
    for (char c : verse) {
        if (!ascii::is_digit(c)) return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps the value below 10,000 however long the text is, so it
        // can't overflow: "1000" stops at its fourth digit, while "0016" passes as 16.
        if (value >= 1000) return false;
    }
    return true;
}

// T needs a static deserialize taking a json::Value. A parse error and a record that does not fit
// both come back to the caller as the failed Result.
template <typename T>
Result<T> read_stored(std::string_view text) {
    auto value = TRY(json::parse(text));
    return T::deserialize(value);
}

// The array's length picks the form: ["a"] is plain text, ["a","b"] is text a with reference b. An
// empty array, a third item or an item that is no string is an error, which fails the whole
// treasury list.
Result<TreasuryPart> read_treasury_part(const json::Value& value) {
    if (value.is_array() && value.items.size() == 1 && value.items[0].is_string())
        return TreasuryPart{value.items[0].text, std::nullopt};
    if (value.is_array() && value.items.size() == 2 && value.items[0].is_string() && value.items[1].is_string())
        return TreasuryPart{value.items[0].text, value.items[1].text};
    return json::error_at(value, "data did not match any variant of untagged enum TreasuryPart");
}

// Bound by the plain-number lookup in read_step_lexicon. The lettered lookup there spells the same
// id inside its SQL, so the two must change together.
const std::string_view LEXICON_EDITION = "step-lexicons";

// The reads of one passage study share one read transaction: they then see one state of the
// tables, the package before a new install or after it and never half of each, and the file's
// lock is taken once instead of once per statement. It only reads, so it never needs the write
// lock; a caller already inside a transaction keeps its own.
class ReadSnapshot {
public:
    explicit ReadSnapshot(sqlite::Database& db) : m_db(db) {
        // SQLite's autocommit flag is nonzero when no transaction is open, so BEGIN runs only
        // then. If BEGIN fails, m_owned stays false and the reads go on without a shared snapshot.
        // A plain BEGIN is deferred: the snapshot starts with the first read, not here.
        m_owned = sqlite3_get_autocommit(db.handle()) != 0 && db.exec("BEGIN").ok();
    }
    // Runs on early error returns too. Statements declared after the snapshot are destroyed before
    // it, so they are finished by the time COMMIT runs. A destructor can't return a Status, so the
    // result is dropped.
    ~ReadSnapshot() {
        if (m_owned) (void)m_db.exec("COMMIT");
    }
    // A copy would carry m_owned along and send a second COMMIT for one BEGIN.
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    // A reference, so the database must outlive the snapshot.
    sqlite::Database& m_db;
    // True only when this object's own BEGIN succeeded, which makes the COMMIT its duty.
    bool m_owned = false;
};

}  // namespace

// Writes the same one- or two-item array that read_treasury_part accepts.
void TreasuryPart::serialize(json::Writer& out) const {
    out.begin_array().string(text);
    if (reference) out.string(*reference);
    out.end_array();
}

// Every key is written whatever was found: a verse without tagging gives null, and an empty list
// gives an empty array.
std::string PassageStudy::serialize() const {
    json::Writer out;
    out.begin_object();
    out.key("installed").boolean(installed);
    out.key("attribution").string(attribution);
    out.key("tagged");
    if (tagged) tagged->serialize(out);
    else out.null();
    out.key("entries").begin_array();
    for (const StrongEntry& entry : entries) entry.serialize_with_emphasis(out);
    out.end_array();
    out.key("references");
    json::write_list(out, references);
    out.key("installedEditions").begin_array();
    for (const std::string& id : installed_editions) out.string(id);
    out.end_array();
    out.key("treasury");
    json::write_list(out, treasury);
    out.key("referencesInstalled").boolean(references_installed);
    out.end_object();
    return out.take();
}

// All seven texts are required. The definition has to be read before the emphasis, because the
// stretches are checked against it.
Result<LexiconSense> LexiconSense::deserialize(const json::Value& value) {
    static const json::RecordShape shape{
        "LexiconSense", {"tag", "related", "lemma", "transliteration", "morphology", "gloss", "definition"}};
    auto fields = TRY(json::Fields::read(value, shape));
    LexiconSense sense;
    sense.tag = TRY(json::required_field(fields, "tag", json::read_string));
    sense.related = TRY(json::required_field(fields, "related", json::read_string));
    sense.lemma = TRY(json::required_field(fields, "lemma", json::read_string));
    sense.transliteration = TRY(json::required_field(fields, "transliteration", json::read_string));
    sense.morphology = TRY(json::required_field(fields, "morphology", json::read_string));
    sense.gloss = TRY(json::required_field(fields, "gloss", json::read_string));
    sense.definition = TRY(json::required_field(fields, "definition", json::read_string));
    // The definition's emphasis, a key the sense does not list (an edition without it, or with
    // one that does not fit, reads as before).
    if (const json::Value* emphasis = value.is_object() ? value.find("emphasis") : nullptr)
        if (emphasis::valid_emphasis(*emphasis, {{"definition", sense.definition}})) sense.emphasis = json::write(*emphasis);
    return sense;
}

void LexiconSense::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("tag").string(tag);
    out.key("related").string(related);
    out.key("lemma").string(lemma);
    out.key("transliteration").string(transliteration);
    out.key("morphology").string(morphology);
    out.key("gloss").string(gloss);
    out.key("definition").string(definition);
    // The emphasis is already JSON text, so it goes out raw; written as a string it would arrive
    // quoted and escaped.
    if (emphasis) out.key("emphasis").raw(*emphasis);
    out.end_object();
}

// Gives the row's JSON unparsed. An empty optional inside a successful Result means the verse has
// no row; a failed Result means the query itself failed.
Result<std::optional<std::string>> load_tagged_verse(sqlite::Database& db, std::string_view book_code,
                                                     std::uint32_t chapter, std::string_view verse) {
    auto statement = TRY(db.prepare("SELECT data FROM strongs_verses WHERE book_code=?1 AND chapter=?2 AND verse=?3"));
    statement.bind(1, book_code).bind(2, chapter).bind(3, verse);
    if (!TRY(statement.step())) return std::optional<std::string>{};
    return std::optional<std::string>(statement.column_text(0));
}

Result<std::vector<TreasuryPart>> load_treasury_entries(sqlite::Database& db, std::string_view book_code,
                                                        std::uint32_t chapter, std::string_view verse) {
    // The lookup key has the form "GEN 1:3". The chapter is printed without leading zeros, while
    // the verse is joined on as given.
    const std::string key = std::string(book_code) + " " + std::to_string(chapter) + ":" + std::string(verse);
    auto statement = TRY(db.prepare("SELECT data FROM study_edition_entries WHERE edition=?1 AND lookup=?2"));
    statement.bind(1, "tsk").bind(2, key);
    // No row gives an empty list, whether the edition is absent or just has nothing for this
    // verse.
    if (!TRY(statement.step())) return std::vector<TreasuryPart>{};
    auto value = TRY(json::parse(statement.column_text_view(0)));
    return json::read_list<TreasuryPart>(value, read_treasury_part);
}

Result<PassageStudy> read_passage_study(sqlite::Database& db, std::string_view book_code, std::uint32_t chapter,
                                        std::string_view verse) {
    // Refused before the snapshot begins, so a bad passage reads no table.
    if (!valid_passage(book_code, chapter, verse)) return fail("Invalid study passage.");
    const ReadSnapshot snapshot(db);
    PassageStudy study;
    {
        // A missing install row leaves installed false and the attribution empty, but the reads
        // below still run.
        auto statement = TRY(db.prepare("SELECT attribution FROM study_resource_install WHERE id='kjv-study'"));
        if (TRY(statement.step())) {
            study.installed = true;
            study.attribution = statement.column_text(0);
        }
    }
    // The entries depend on the tagged verse: without one, neither statement below is prepared and
    // the entries stay empty.
    if (auto stored = TRY(load_tagged_verse(db, book_code, chapter, verse))) {
        study.tagged = TRY(read_stored<TaggedVerse>(*stored));
        auto statement = TRY(db.prepare("SELECT data FROM strongs_entries WHERE number=?1"));
        auto marks = TRY(db.prepare("SELECT data FROM strongs_emphasis WHERE number=?1"));
        // A number the verse lists again gives the entry already read: within the one snapshot
        // its row cannot have changed.
        std::vector<std::pair<std::string_view, std::optional<std::size_t>>> seen;
        // Entries follow the order of the numbers, repeats included, and a number without a row is
        // skipped. With G1, G2, G1 and no row for G2, the entries are G1, G1, so positions in the
        // two lists need not match. The views in seen point into this list, which must not change
        // during the loop.
        for (const std::string& number : study.tagged->numbers) {
            const auto earlier = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == number; });
            if (earlier != seen.end()) {
                if (earlier->second) {
                    // Copied first, so that the move takes from the copy and the earlier position
                    // keeps its entry.
                    StrongEntry again = study.entries[*earlier->second];
                    study.entries.push_back(std::move(again));
                }
                continue;
            }
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            TRY(statement.reset());
            statement.bind(1, number);
            // Stays empty when there is no row, so a repeat of a missing number is skipped without
            // a second query.
            std::optional<std::size_t> found;
            if (TRY(statement.step())) {
                // The size before the push is the index the new entry will get.
                found = study.entries.size();
                StrongEntry entry = TRY(StrongEntry::read_stored(statement.column_text_view(0)));
                // The installer checked the emphasis against these texts; a row that no longer
                // fits them (an entry replaced by hand) shows them plain.
                TRY(marks.reset());
                marks.bind(1, number);
                if (TRY(marks.step()))
                    if (auto emphasis = json::parse(marks.column_text_view(0));
                        emphasis.ok() && emphasis::valid_emphasis(*emphasis, {{"definition", entry.definition}, {"usage", entry.usage}}))
                        entry.emphasis = json::write(*emphasis);
                study.entries.push_back(std::move(entry));
            }
            seen.emplace_back(number, found);
        }
    }
    {
        // Ties in votes fall back to rowid, so the cut at 100 picks the same rows each time the
        // table is unchanged.
        auto statement = TRY(db.prepare(
            "SELECT data FROM cross_reference_data WHERE book_code=?1 AND chapter=?2 AND verse=?3 ORDER BY votes "
            "DESC,rowid LIMIT 100"));
        statement.bind(1, book_code).bind(2, chapter).bind(3, verse);
        std::vector<std::string> rows;
        while (TRY(statement.step())) rows.push_back(statement.column_text(0));
        // One row that can't be read fails the whole study rather than being left out.
        for (const std::string& row : rows) study.references.push_back(TRY(read_stored<CrossReference>(row)));
    }
    {
        // The first row answers: the table, up to a million rows, is never counted.
        auto statement = TRY(db.prepare("SELECT EXISTS(SELECT 1 FROM cross_reference_data)"));
        // EXISTS yields one row holding 0 or 1, so the value decides, not the presence of a row.
        study.references_installed = TRY(statement.step()) && statement.column_int64(0) != 0;
    }
    study.installed_editions = TRY(installed_study_editions(db));
    study.treasury = TRY(load_treasury_entries(db, book_code, chapter, verse));
    return study;
}

Result<PassageStudy> get_passage_study(const std::string& path, std::string_view book_code, std::uint32_t chapter,
                                       std::string_view verse) {
    // The library is opened before the passage is checked, so a failure to open it is reported
    // first.
    auto db = TRY(library::open_library_for_command(path));
    return read_passage_study(db, book_code, chapter, verse);
}

// Splits the number into prefix, digits and an optional letter. "g0025" becomes G, 25 and no
// letter, and looks up "G25"; "G25a" becomes G, 25 and A, and searches the tags for "G0025A".
Result<std::vector<LexiconSense>> read_step_lexicon(sqlite::Database& db, std::string_view number) {
    const Error refused = fail("Enter a Greek or Hebrew Strong\u2019s number.");
    std::string text(unicode::trim(number));
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (text.empty() || static_cast<unsigned char>(text[0]) >= 0x80) return refused;
    const char prefix = text[0];
    std::string_view rest = std::string_view(text).substr(1);
    // Counts capitals from the end. "G25AB" gives two and is refused; "G2A5" gives none, and its A
    // then fails the digit test.
    std::size_t letters = 0;
    while (letters < rest.size() && rest[rest.size() - 1 - letters] >= 'A' && rest[rest.size() - 1 - letters] <= 'Z')
        ++letters;
    const std::string_view digits = rest.substr(0, rest.size() - letters);
    // Five digits at most keep the value under 100,000. Leading zeros count, so "G000025" is
    // refused.
    if ((prefix != 'G' && prefix != 'H') || letters > 1 || digits.empty() || digits.size() > 5) return refused;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (!ascii::is_digit(c)) return refused;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    std::vector<LexiconSense> senses;
    if (letters == 0) {
        auto statement = TRY(db.prepare("SELECT data FROM study_edition_entries WHERE edition=?1 AND lookup=?2"));
        statement.bind(1, LEXICON_EDITION).bind(2, std::string(1, prefix) + std::to_string(value));
        if (!TRY(statement.step())) return senses;
        auto stored = TRY(json::parse(statement.column_text_view(0)));
        return json::read_list<LexiconSense>(stored, LexiconSense::deserialize);
    }
    // The tags are searched with at least four digits: 25 becomes "0025", and a five-digit number
    // stays as it is.
    std::string padded = std::to_string(value);
    if (padded.size() < 4) padded.insert(0, 4 - padded.size(), '0');
    const std::string key = std::string(1, prefix) + padded + rest.back();
    // json_each turns each entry's array into one row per sense, and instr drops entries that
    // don't contain the key at all. The space added to the tag lets a tag that is just "G0025A"
    // match, while "G0025AB" does not. The key holds only letters and digits, so it brings no LIKE
    // wildcard.
    auto statement = TRY(db.prepare(
        "SELECT sense.value FROM study_edition_entries e, json_each(e.data) sense\n"
        "         WHERE e.edition='step-lexicons' AND instr(e.data, ?1)>0\n"
        "         AND (json_extract(sense.value,'$.tag') || ' ') LIKE (?1 || ' %')"));
    statement.bind(1, key);
    while (TRY(statement.step())) senses.push_back(TRY(read_stored<LexiconSense>(statement.column_text_view(0))));
    return senses;
}

// As with the passage, the library opens before the number is checked.
Result<std::vector<LexiconSense>> get_step_lexicon(const std::string& path, std::string_view number) {
    auto db = TRY(library::open_library_for_command(path));
    return read_step_lexicon(db, number);
}

}  // namespace eluvora::study
