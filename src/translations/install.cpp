// install_translation: every check that needs no database runs first (metadata, file count and
// sizes, parsing every book, duplicate books, canonical order), so no lock is held while files
// are parsed; then one write transaction writes the translation and gives back any study
// data kept for a removed copy of it.
#include "translations/install.hpp"

#include "storage/database.hpp"
#include "catalogs/book_order.hpp"
#include "translations/reattach_study.hpp"
#include "translations/usx.hpp"
#include "support/clock.hpp"
#include "support/unicode.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

namespace eluvora::scripture {

namespace {

// The order of the names is part of the input format: a record may also arrive as an array in
// field order, such as ["Some Bible","SB","en","","ltr"], so moving a name here would shift values
// into other fields.
const json::RecordShape metadata_shape{"TranslationMetadata", {"name", "abbreviation", "language", "attribution", "direction"}};
const json::RecordShape usx_file_shape{"UsxFile", {"name", "content"}};
const json::RecordShape request_shape{"ImportRequest", {"metadata", "files"}};

// The refusal messages in install_translation spell these limits out as 200 files, 5 MB and 30 MB,
// so a changed value needs its sentence changed too. Megabytes are decimal, and a file of exactly
// 5,000,000 bytes still passes.
constexpr std::size_t MAX_FILES = 200;
constexpr std::size_t MAX_FILE_BYTES = 5'000'000;
constexpr std::size_t MAX_TOTAL_BYTES = MAX_USX_TOTAL_BYTES;

const char* const FIELD_LIMITS = "Provide a translation name, abbreviation, and language within the field limits.";

// Both ends are inclusive and the size is in bytes, not characters: 200 bytes hold only 100
// letters of two bytes each.
bool within(std::string_view text, std::size_t minimum, std::size_t maximum) {
    return text.size() >= minimum && text.size() <= maximum;
}

// A chapter as it will be stored: its number and its compact JSON text.
struct StoredChapter {
    std::uint32_t number;
    std::string content;
};
// By book code (codes are distinct by the time this is filled).
using StoredChapters = std::unordered_map<std::string, std::vector<StoredChapter>>;

// One verse row waiting for its statement: the book's code and the verse stay where the
// install holds them.
struct VerseRow {
    // Both pointers borrow from the books vector, which must not be grown, sorted or freed until
    // write_verses has bound the last row.
    const std::string* book_code;
    const ParsedVerse* verse;
    std::int64_t ordinal;
};

// "INSERT INTO verses VALUES (?,?,?,?,?,?),…" for `count` rows.
std::string verse_insert_sql(std::size_t count) {
    std::string sql = "INSERT INTO verses VALUES ";
    // Each further row adds 14 characters, its comma included, and the first adds 13, so three
    // rows need 41 of the 42 reserved.
    sql.reserve(sql.size() + count * 14);
    for (std::size_t k = 0; k < count; ++k) sql += k ? ",(?,?,?,?,?,?)" : "(?,?,?,?,?,?)";
    return sql;
}

// The verse rows in document order, VERSE_ROWS_PER_STATEMENT to a statement (fewer when the
// connection allows fewer parameters), so that they keep the rowids one row per statement
// would give them.
Status write_verses(sqlite::Database& db, std::int64_t id, const std::vector<VerseRow>& rows) {
    // This must equal the number of question marks per row in verse_insert_sql and the number of
    // binds in the loop below.
    constexpr std::size_t columns = 6;
    // Passing -1 reads the limit without changing it. A limit of 999 parameters gives 999 / 6 =
    // 166 rows per statement, while 32766 would allow 5461 and so leaves the 1000 in force. The
    // lower bound of 1 keeps the loop's step from becoming zero.
    const auto parameters = static_cast<std::size_t>(sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    const std::size_t per_statement = std::max<std::size_t>(1, std::min(VERSE_ROWS_PER_STATEMENT, parameters / columns));
    // Prepared at the first full block and reused for the others; only a shorter last block gets a
    // statement of its own. With 1000 rows per statement, 2300 rows run the full one twice and
    // then one made for 300. With no rows, nothing is prepared.
    std::optional<sqlite::Statement> full;
    for (std::size_t start = 0; start < rows.size(); start += per_statement) {
        const std::size_t count = std::min(per_statement, rows.size() - start);
        std::optional<sqlite::Statement> rest;
        if (count == per_statement && !full) full.emplace(TRY(db.prepare(verse_insert_sql(count))));
        if (count != per_statement) rest.emplace(TRY(db.prepare(verse_insert_sql(count))));
        sqlite::Statement& insert = count == per_statement ? *full : *rest;
        // Parameters are numbered from 1 across the whole statement, so the second row starts at 7
        // and the third at 13.
        int parameter = 1;
        for (std::size_t k = start; k < start + count; ++k) {
            const VerseRow& row = rows[k];
            // The INSERT names no columns, so these six values must follow the column order of the
            // verses table: translation, book, chapter, label, ordinal, text.
            insert.bind(parameter, id).bind(parameter + 1, *row.book_code).bind(parameter + 2, row.verse->chapter);
            insert.bind(parameter + 3, row.verse->label).bind(parameter + 4, row.ordinal).bind(parameter + 5, row.verse->text);
            parameter += static_cast<int>(columns);
        }
        TRY(insert.run());
        TRY(insert.reset());
    }
    return ok();
}

// The rows of one install, written with statements prepared once for the transaction.
Status write_books(sqlite::Database& db, std::int64_t id, const std::vector<UsxBook>& books,
                   const StoredChapters& chapters) {
    // Neither statement names its columns, so a change to the books or chapters table must be
    // matched in the order of the binds below.
    auto insert_book = TRY(db.prepare("INSERT INTO books VALUES (?1, ?2, ?3, ?4)"));
    auto insert_chapter = TRY(db.prepare("INSERT INTO chapters VALUES (?1, ?2, ?3, ?4)"));
    std::vector<VerseRow> verses;
    // The ordinal is simply the position in the vector, which is why the caller has to sort the
    // books before calling.
    std::int64_t book_ordinal = 0;
    for (const UsxBook& book : books) {
        insert_book.bind(1, id).bind(2, book.code).bind(3, book.name).bind(4, book_ordinal++);
        TRY(insert_book.run());
        TRY(insert_book.reset());
        // at() throws for an unknown code. install_translation makes an entry for each parsed
        // book, even one without chapters, so the lookup finds one.
        for (const StoredChapter& chapter : chapters.at(book.code)) {
            insert_chapter.bind(1, id).bind(2, book.code).bind(3, chapter.number).bind(4, chapter.content);
            TRY(insert_chapter.run());
            TRY(insert_chapter.reset());
        }
        // Verse ordinals start again at 0 in each book, but the rows of all books go into one
        // list, so a statement may span the end of one book and the start of the next.
        std::int64_t verse_ordinal = 0;
        for (const ParsedVerse& verse : book.verses) verses.push_back({&book.code, &verse, verse_ordinal++});
    }
    return write_verses(db, id, verses);
}

}  // namespace

// The first missing or mistyped field ends the reading with its error. Lengths and the two
// permitted directions are left to install_translation, so any string passes here.
Result<TranslationMetadata> read_translation_metadata(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, metadata_shape));
    TranslationMetadata metadata;
    metadata.name = TRY(json::required_field(fields, "name", json::read_string));
    metadata.abbreviation = TRY(json::required_field(fields, "abbreviation", json::read_string));
    metadata.language = TRY(json::required_field(fields, "language", json::read_string));
    metadata.attribution = TRY(json::required_field(fields, "attribution", json::read_string));
    metadata.direction = TRY(json::required_field(fields, "direction", json::read_string));
    return metadata;
}

Result<UsxFile> read_usx_file(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, usx_file_shape));
    UsxFile file;
    file.name = TRY(json::required_field(fields, "name", json::read_string));
    file.content = TRY(json::required_field(fields, "content", json::read_string));
    return file;
}

// Each nested part goes through its own reader. How many files there are and how large they may be
// is not judged here but in install_translation.
Result<ImportRequest> read_import_request(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, request_shape));
    ImportRequest request;
    request.metadata = TRY(json::required_field(fields, "metadata", read_translation_metadata));
    request.files = TRY(json::required_field(fields, "files", [](const json::Value& list) {
        return json::read_list<UsxFile>(list, read_usx_file);
    }));
    return request;
}

std::string prefix_error_with_file_name(std::string_view file_name, std::string_view error) {
    std::string out(file_name);
    out += ": ";
    out += error;
    return out;
}

Result<std::optional<std::string>> find_removed_abbreviation(sqlite::Database& db, std::string_view catalog_id,
                                                             std::string_view language) {
    // Only the first matching row is read. No row is an ordinary answer, returned as an empty
    // optional inside a successful result, so callers can tell it from a database error.
    auto statement = TRY(db.prepare("SELECT abbreviation FROM removed_bible_study WHERE catalog_id=?1 AND language=?2"));
    statement.bind(1, catalog_id).bind(2, language);
    if (!TRY(statement.step())) return std::optional<std::string>{};
    return std::optional<std::string>(statement.column_text(0));
}

Result<bool> translation_exists(sqlite::Database& db, std::string_view abbreviation, std::string_view language) {
    // EXISTS yields exactly one row holding 0 or 1, so only a failure of step matters and not what
    // it returns. Nothing in the SQL folds case: the comparison follows the collation of the
    // columns.
    auto statement =
        TRY(db.prepare("SELECT EXISTS(SELECT 1 FROM translations WHERE abbreviation = ?1 AND language = ?2)"));
    statement.bind(1, abbreviation).bind(2, language);
    TRY(statement.step());
    return statement.column_int64(0) != 0;
}

Result<std::int64_t> allocate_translation_id(sqlite::Database& db) {
    // The larger of the counter and the highest stored id is raised by one: counter 7 with highest
    // id 9 gives 10, counter 12 with highest id 9 gives 13. COALESCE covers an empty table, where
    // MAX(id) is NULL and would make the whole sum NULL.
    auto statement = TRY(db.prepare(
        "UPDATE translation_ids SET last_id=MAX(last_id,(SELECT COALESCE(MAX(id),0) FROM translations))+1 "
        "WHERE singleton=1 RETURNING last_id"));
    // RETURNING gives a row for each updated row, so no row means that there is no counter row to
    // raise.
    if (!TRY(statement.step())) return fail("The translation id counter is missing from the library.");
    std::int64_t id = statement.column_int64(0);
    TRY(statement.run());  // finish the statement so the update is complete
    return id;
}

Result<std::int64_t> install_translation(sqlite::Database& db, const ImportRequest& request,
                                         const std::optional<CatalogInstall>& catalog, const WithInstall& with_install) {
    const TranslationMetadata& metadata = request.metadata;
    // Limits are checked on the trimmed copies, so a name of spaces alone counts as empty. The
    // abbreviation stays changeable because the transaction may replace it.
    std::string name(unicode::trim(metadata.name));
    std::string abbreviation(unicode::trim(metadata.abbreviation));
    std::string language(unicode::trim(metadata.language));
    std::string attribution(unicode::trim(metadata.attribution));
    if (!within(name, 1, 200) || !within(abbreviation, 1, 32) || attribution.size() > 20000 ||
        !within(language, 1, 64))
        return fail(FIELD_LIMITS);
    // The direction is compared as it came, without trimming, so " ltr" is refused.
    if (metadata.direction != "ltr" && metadata.direction != "rtl") return fail("Invalid text direction.");
    if (request.files.empty() || request.files.size() > MAX_FILES) return fail("Select between 1 and 200 USX files.");
    // The sum is taken only after each file has passed its own limit, so it is at most 200 ×
    // 5,000,000 = 1,000,000,000 and cannot overflow.
    std::size_t total = 0;
    for (const UsxFile& file : request.files) {
        if (file.content.size() > MAX_FILE_BYTES)
            return fail("USX imports are limited to 5 MB per file and 30 MB in total.");
    }
    for (const UsxFile& file : request.files) total += file.content.size();
    if (total > MAX_TOTAL_BYTES) return fail("USX imports are limited to 5 MB per file and 30 MB in total.");

    // Each book's chapter trees are written out as their stored text as soon as the book has
    // parsed, and released: only one book's tree is held at a time, and the transaction below
    // does nothing but insert.
    std::vector<UsxBook> books;
    books.reserve(request.files.size());
    StoredChapters chapters;
    for (const UsxFile& file : request.files) {
        auto book = parse_usx_book(file.content);
        if (!book.ok()) return fail(prefix_error_with_file_name(file.name, book.error()));
        // The code comes from the parsed document and not from the file name, so a duplicate shows
        // only after parsing.
        if (chapters.count(book->code)) return fail("Duplicate book " + book->code + ". Select only one file per book.");
        // This creates the entry that both marks the code as seen for the check above and serves
        // write_books later.
        std::vector<StoredChapter>& stored = chapters[book->code];
        stored.reserve(book->chapters.size());
        for (const library::Chapter& chapter : book->chapters) stored.push_back({chapter.number, chapter.serialize()});
        // The verses, code and name stay in the book, since write_books still reads them.
        book->chapters.clear();
        book->chapters.shrink_to_fit();
        books.push_back(std::move(book).value());
    }
    // Files may come in any order. Sorting does not disturb the stored chapters, which are found
    // by code, and no pointers into the books exist yet.
    sort_books_canonically(books);

    return sqlite::in_transaction(db, [&]() -> Result<std::int64_t> {
        if (catalog) {
            // The abbreviation of the removed copy replaces the requested one before anything uses
            // it. If that copy was called "AB2" and the request says "AB", the check for an
            // installed twin, the insert and the return of study data all work with "AB2".
            auto removed = TRY(find_removed_abbreviation(db, catalog->catalog_id, language));
            if (removed) abbreviation = std::move(*removed);
        }
        if (TRY(translation_exists(db, abbreviation, language)))
            return fail("A translation with this abbreviation and language is already installed. Use a different "
                        "abbreviation for another edition.");
        // Raising the counter inside the transaction means that a later failure takes the new id
        // back as well.
        std::int64_t id = TRY(allocate_translation_id(db));
        auto insert = TRY(db.prepare(
            "INSERT INTO translations(id,name,abbreviation,language,attribution,direction) VALUES (?1,?2,?3,?4,?5,?6)"));
        insert.bind(1, id).bind(2, name).bind(3, abbreviation).bind(4, language).bind(5, attribution);
        insert.bind(6, metadata.direction);
        TRY(insert.run());
        TRY(write_books(db, id, books, chapters));
        // Left empty for a user's own import, which then also writes no row to catalog_installs.
        std::optional<std::string> catalog_id;
        if (catalog) catalog_id = catalog->catalog_id;
        TRY(reattach_removed_study(db, id, abbreviation, language, catalog_id));
        if (catalog) {
            Milliseconds now = TRY(current_time_millis());
            auto record = TRY(db.prepare(
                "INSERT INTO catalog_installs(catalog_id,translation_id,source_url,sha256,downloaded_at) "
                "VALUES(?1,?2,?3,?4,?5)"));
            record.bind(1, catalog->catalog_id).bind(2, id).bind(3, catalog->source_url).bind(4, catalog->sha256);
            record.bind(5, now);
            TRY(record.run());
        }
        // An empty std::function tests as false, which is the default. An error from the callback
        // undoes the whole install.
        if (with_install) TRY(with_install(db));
        return id;
    });
}

// Passing no catalog skips both the lookup of a removed copy's abbreviation and the catalog
// record.
Result<std::int64_t> import_usx(const std::string& path, const ImportRequest& request) {
    auto db = TRY(library::open_library_for_command(path));
    return install_translation(db, request, std::nullopt);
}

}  // namespace eluvora::scripture
