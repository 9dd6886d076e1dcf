// install_translation and import_usx on real library files: every refusal in its order, with
// nothing written; the rows written, their ordinals and the search index; ids never reused;
// catalog provenance and abbreviation takeover; the request's JSON reading.
#include "translations/install.hpp"

#include "storage/records.hpp"
#include "support/clock.hpp"
#include "support/json.hpp"
#include "usx_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using eluvora::scripture::CatalogInstall;
using eluvora::scripture::ImportRequest;
using eluvora::scripture::install_translation;
using eluvora::scripture::UsxFile;
using namespace eluvora::usx_testing;

// These sentences are compared whole by expect_refused, so a change of wording in the install code
// has to be made here too.
const std::string FIELD_LIMITS = "Provide a translation name, abbreviation, and language within the field limits.";
const std::string FILE_COUNT = "Select between 1 and 200 USX files.";
const std::string SIZE_LIMITS = "USX imports are limited to 5 MB per file and 30 MB in total.";
const std::string ALREADY_INSTALLED =
    "A translation with this abbreviation and language is already installed. Use a different abbreviation for another "
    "edition.";

// Pads a document with a comment so that it is exactly `size` bytes.
std::string padded(std::string document, std::size_t size) {
    // The filler goes in before the closing tag, so the document stays well formed. The 7 is the
    // length of the comment's two markers, 4 and 3: a document of 100 bytes padded to 200 gets 93
    // filler bytes. The size asked for must be at least 7 more than the document's, since the
    // subtraction is unsigned.
    std::size_t end = document.rfind("</usx>");
    std::size_t filler = size - document.size() - 7;
    document.insert(end, "<!--" + std::string(filler, 'x') + "-->");
    EXPECT_EQ(document.size(), size);
    return document;
}

// What a refused install must leave as it was: every install table and the id counter.
std::string install_tables(eluvora::sqlite::Database& db) {
    // Everything comes back as one row of text, so a single string comparison covers it. Including
    // last_id means that a refused install may not use up an id either.
    return rows(db,
                "SELECT (SELECT COUNT(*) FROM translations),(SELECT COUNT(*) FROM books),(SELECT COUNT(*) FROM chapters),"
                "(SELECT COUNT(*) FROM verses),(SELECT COUNT(*) FROM verse_search),(SELECT last_id FROM translation_ids),"
                "(SELECT COUNT(*) FROM catalog_installs),(SELECT COUNT(*) FROM removed_bible_study)");
}

// Takes the tables' state before and after on the same connection, around one attempt. A failed
// ASSERT here leaves only this helper, so the calling test goes on with its next case.
void expect_refused(TempLibrary& library, const ImportRequest& request, const std::string& sentence,
                    const std::optional<CatalogInstall>& catalog = std::nullopt) {
    auto db = library.open();
    std::string before = install_tables(db);
    auto id = install_translation(db, request, catalog);
    ASSERT_FALSE(id.ok()) << "installed as " << *id;
    EXPECT_EQ(id.error(), sentence);
    EXPECT_EQ(install_tables(db), before);
}

// Opens its own connection and lets it go on return, so a caller that wants to look at the rows
// opens the library again.
std::int64_t install(TempLibrary& library, const ImportRequest& request,
                     const std::optional<CatalogInstall>& catalog = std::nullopt) {
    auto db = library.open();
    auto id = install_translation(db, request, catalog);
    // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
    // by hand. The 0 then also fails the callers' greater-than-zero checks.
    if (!id.ok()) {
        ADD_FAILURE() << id.error();
        return 0;
    }
    return *id;
}

// The accepted cases share one library, so each row has its own abbreviation. Otherwise a later
// case could be refused as already installed instead of for its metadata.
TEST(InstallTranslation, ChecksMetadataFirst) {
    struct Case {
        eluvora::scripture::TranslationMetadata metadata;
        std::string error;          // empty: accepted
        std::string stored = "";    // name|abbreviation|language|attribution|direction when accepted
    };
    // 200 characters is the longest name accepted. Abbreviation, language and attribution are
    // tried the same way, with 32, 64 and 20000 accepted and one more refused.
    const std::string n200(200, 'n');
    const std::string a20000(20000, 'a');
    // Surrounding white space is removed before the length is checked: a space, 200 letters and a
    // line break make 202 characters, yet they pass and 200 are stored. The no-break and
    // ideographic spaces count as white space too, so the first name is empty. The direction is
    // not trimmed or case-folded, so " ltr" and "LTR" are both refused.
    const std::vector<Case> cases = {
        {{" \t\u00a0\u3000", "A", "en", "", "ltr"}, FIELD_LIMITS},
        {{" " + n200 + "\n", "B", "en", "", "ltr"}, "", n200 + "|B|en||ltr"},
        {{n200 + "n", "C", "en", "", "ltr"}, FIELD_LIMITS},
        {{"N", " " + std::string(32, 'd') + " ", "en", "", "ltr"}, "", "N|" + std::string(32, 'd') + "|en||ltr"},
        {{"N", std::string(33, 'e'), "en", "", "ltr"}, FIELD_LIMITS},
        {{"N", "F", "\u2028", "", "ltr"}, FIELD_LIMITS},
        {{"N", "G", std::string(64, 'l'), "", "rtl"}, "", "N|G|" + std::string(64, 'l') + "||rtl"},
        {{"N", "H", std::string(65, 'l'), "", "ltr"}, FIELD_LIMITS},
        {{"N", "I", "en", "  " + a20000 + "\t", "ltr"}, "", "N|I|en|" + a20000 + "|ltr"},
        {{"N", "J", "en", a20000 + "a", "ltr"}, FIELD_LIMITS},
        {{"N", "K", "en", "", " ltr"}, "Invalid text direction."},
        {{"N", "L", "en", "", "LTR"}, "Invalid text direction."},
        // The field limits come before the direction.
        {{"", "M", "en", "", "up"}, FIELD_LIMITS},
    };
    TempLibrary library;
    for (const auto& c : cases) {
        ImportRequest request = request_for({file_for("GEN")});
        request.metadata = c.metadata;
        if (!c.error.empty()) {
            expect_refused(library, request, c.error);
            continue;
        }
        std::int64_t id = install(library, request);
        // Reads the row back to check that the trimmed values were stored, not just accepted.
        auto db = library.open();
        EXPECT_EQ(rows(db, "SELECT name,abbreviation,language,attribution,direction FROM translations WHERE id=" +
                               std::to_string(id)),
                  c.stored);
    }
}

TEST(InstallTranslation, LimitsFileCountAndSizes) {
    TempLibrary library;
    expect_refused(library, request_for({}), FILE_COUNT);

    std::vector<UsxFile> many;
    for (int i = 0; i < 201; ++i) {
        // Makes 201 different three-character codes: 0 gives P00, 99 gives P99, 100 gives Q00 and
        // 200 gives R00. They must differ, or the 200 files installed below would be refused as
        // duplicate books.
        std::string code = std::string(1, static_cast<char>('P' + i / 100)) + (i % 100 < 10 ? "0" : "") + std::to_string(i % 100);
        many.push_back(file_for(code, 1, 1));
    }
    expect_refused(library, request_for(many), FILE_COUNT);
    // One file fewer is exactly 200, the most that is accepted.
    many.pop_back();
    EXPECT_GT(install(library, request_for(many, "MANY")), 0);

    // The limit is counted in decimal bytes, not in units of 1024: 5,000,000 is accepted and
    // 5,000,001 refused.
    const std::size_t five_mb = 5'000'000;
    expect_refused(library, request_for({{"GEN.usx", padded(book_usx("GEN"), five_mb + 1)}}), SIZE_LIMITS);
    EXPECT_GT(install(library, request_for({{"GEN.usx", padded(book_usx("GEN"), five_mb)}}, "ONE")), 0);

    // Six files of 5,000,000 bytes reach the total of 30,000,000 exactly, with none over its own
    // limit, so only the total is being tried.
    std::vector<UsxFile> six;
    for (std::string code : {"GEN", "EXO", "LEV", "NUM", "DEU", "JOS"}) six.push_back({code + ".usx", padded(book_usx(code), five_mb)});
    EXPECT_GT(install(library, request_for(six, "SIX")), 0);
    // The content isn't USX at all, but sizes are checked before parsing, so the total is what
    // gets reported.
    six.push_back({"JDG.usx", "x"});  // one byte over 30,000,000 in all
    expect_refused(library, request_for(six, "SEVEN"), SIZE_LIMITS);
}

TEST(InstallTranslation, ReportsTheFirstFileThatFails) {
    // Each request in this test is refused and writes nothing, so one library serves them all
    // without a case affecting the next.
    TempLibrary library;
    expect_refused(library, request_for({{"GEN.usx", ""}}), "GEN.usx: The USX file is empty.");
    // A size violation in the last file is reported before the first file is parsed.
    expect_refused(library, request_for({{"GEN.usx", "<broken"}, {"EXO.usx", std::string(5'000'001, ' ')}}), SIZE_LIMITS);
    // The first parse error wins, even when later files would be duplicates.
    expect_refused(library,
                   request_for({file_for("GEN"), file_for("EXO"), {"bad.usx", "<usx version=\"5\"/>"}, file_for("LEV"),
                                file_for("LEV")}),
                   "bad.usx: USX version '5' is unsupported. Use USX 2 or 3.");
    // The repeated book is not next to the first one, so comparing neighbouring files would not be
    // enough to find it.
    expect_refused(library, request_for({file_for("GEN"), file_for("EXO"), file_for("GEN")}),
                   "Duplicate book GEN. Select only one file per book.");
    // Codes are upper-cased by the parser, so "gen" is the same book as "GEN".
    expect_refused(library, request_for({file_for("GEN"), {"lower.usx", book_usx("gen")}}),
                   "Duplicate book GEN. Select only one file per book.");
}

TEST(InstallTranslation, WritesBooksChaptersAndVersesInCanonicalOrder) {
    TempLibrary library;
    // The files are given out of order on purpose. The stored ordinals must follow the canon, with
    // the unknown code ZZZ placed after Revelation and kept rather than refused.
    std::vector<UsxFile> files = {file_for("REV", 1, 2), file_for("ZZZ", 1, 1), file_for("GEN", 2, 2), file_for("MAT", 1, 1)};
    // Gives this book a name unlike its code, so the query below can tell the two columns apart.
    files[2].content = book_usx("GEN", 2, 2, "Genesis");
    std::int64_t id = install(library, request_for(files));
    auto db = library.open();
    EXPECT_EQ(rows(db, "SELECT code,name,ordinal FROM books WHERE translation_id=" + std::to_string(id) + " ORDER BY ordinal"),
              "GEN|Genesis|0\nMAT|MAT|1\nREV|REV|2\nZZZ|ZZZ|3");
    // Verse ordinals run on through a whole book and start again at 0 for the next: GEN 2:1
    // follows two verses of chapter 1 and gets 2, while REV 1:1 gets 0.
    EXPECT_EQ(rows(db, "SELECT book_code,chapter,label,ordinal,text FROM verses WHERE book_code IN ('GEN','REV') ORDER BY "
                       "book_code,ordinal"),
              "GEN|1|1|0|GEN 1:1\nGEN|1|2|1|GEN 1:2\nGEN|2|1|2|GEN 2:1\nGEN|2|2|3|GEN 2:2\nREV|1|1|0|REV 1:1\nREV|1|2|1|REV 1:2");
    // Each stored chapter is exactly what Chapter::serialize wrote, and reads back.
    auto content = rows(db, "SELECT content FROM chapters WHERE book_code='MAT' AND number=1");
    auto chapter = eluvora::library::Chapter::deserialize(content);
    ASSERT_TRUE(chapter.ok()) << chapter.error();
    EXPECT_EQ(chapter->serialize(), content);
    // The insert trigger fills the search index.
    EXPECT_EQ(rows(db, "SELECT v.book_code||' '||v.chapter||':'||v.label FROM verse_search s JOIN verses v ON v.rowid=s.rowid "
                       "WHERE verse_search MATCH 'zzz'"),
              "ZZZ 1:1");
}

// Verses go in statements of many rows: counts either side of a statement's rows, and a
// statement that spans books, still give every verse its row in document order (rowid order)
// and its place in the search index.
TEST(InstallTranslation, WritesEveryVerseRowAndIndexesItAcrossStatementBoundaries) {
    using eluvora::scripture::VERSE_ROWS_PER_STATEMENT;
    // Taken from the install code's constant, so the cases below stay on the boundary if the
    // number of rows per statement changes.
    const int rows_per_statement = static_cast<int>(VERSE_ROWS_PER_STATEMENT);
    struct Book {
        std::string code;
        int chapters;
        int verses;
    };
    // The first four cases stay in one chapter and go just below, onto and just past one full
    // statement. In the last, GEN always holds more verses than one statement takes. With 100
    // rows, for example, it would have 3 times 34, or 102, so its last 2 would share a statement
    // with the start of EXO.
    const std::vector<std::vector<Book>> cases = {
        {{"GEN", 1, 1}},
        {{"GEN", 1, rows_per_statement - 1}},
        {{"GEN", 1, rows_per_statement}},
        {{"GEN", 1, rows_per_statement + 1}},
        {{"GEN", 3, rows_per_statement / 3 + 1}, {"EXO", 2, rows_per_statement / 2}, {"LEV", 1, 2}},
    };
    for (const auto& books : cases) {
        // A new library for each case, because the queries below read the whole verses table
        // without naming a translation.
        TempLibrary library;
        std::vector<UsxFile> files;
        std::string expected;
        for (const Book& book : books) {
            files.push_back(file_for(book.code, book.chapters, book.verses));
            // Set once per book and not per chapter, in step with the ordinals the install writes.
            int ordinal = 0;
            for (int c = 1; c <= book.chapters; ++c)
                for (int v = 1; v <= book.verses; ++v)
                    expected += (expected.empty() ? "" : "\n") + book.code + "|" + std::to_string(c) + "|" +
                                std::to_string(v) + "|" + std::to_string(ordinal++) + "|" + book.code + " " +
                                std::to_string(c) + ":" + std::to_string(v);
        }
        const std::string label = books.front().code + " " + std::to_string(books.front().verses) + " verses";
        install(library, request_for(files));
        auto db = library.open();
        // Ordering by rowid shows the order in which the rows went in. Sorting by book and ordinal
        // would hide rows that were written out of order.
        EXPECT_EQ(rows(db, "SELECT book_code,chapter,label,ordinal,text FROM verses ORDER BY rowid"), expected) << label;
        // Each verse's text starts with its book code, so searching for the code must find
        // chapters times verses rows. A verse missing from the index lowers the count.
        for (const Book& book : books)
            EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM verse_search WHERE verse_search MATCH '" + book.code + "'"),
                      std::to_string(book.chapters * book.verses))
                << label;
        // The index holds exactly the verses' text, row for row.
        EXPECT_TRUE(db.exec("INSERT INTO verse_search(verse_search, rank) VALUES('integrity-check', 1)").ok()) << label;
    }
}

TEST(InstallTranslation, RefusesAnInstalledAbbreviationAndNeverReusesIds) {
    TempLibrary library;
    // The same abbreviation may be installed twice when the languages differ, as the next line
    // does with "fr".
    std::int64_t first = install(library, request_for({file_for("GEN")}, "KJV", "en"));
    std::int64_t second = install(library, request_for({file_for("GEN")}, "KJV", "fr"));
    EXPECT_EQ(second, first + 1);
    // Both parts are compared without regard to case, so "kjv" with "EN" meets the installed KJV
    // in "en".
    expect_refused(library, request_for({file_for("GEN")}, "kjv", "EN"), ALREADY_INSTALLED);
    {
        auto db = library.open();
        // Removes the translation with the highest id, the one case where SQLite's default choice
        // of one more than the largest rowid would hand the same id out again.
        ASSERT_TRUE(db.exec("DELETE FROM translations WHERE id=" + std::to_string(second)).ok());
    }
    // With 1 and 2 used and 2 deleted, the next id must be 3, because the counter in
    // translation_ids outlives the row.
    EXPECT_EQ(install(library, request_for({file_for("GEN")}, "KJV", "fr")), second + 1);
}

TEST(InstallTranslation, ACatalogInstallUnderAClockBefore1970LeavesNothing) {
    TempLibrary library;
    CatalogInstall catalog{"kjv", "bundled://kjv", std::string(64, 'a'), std::nullopt};
    // One millisecond before 1970. A catalog install records its download time, so it depends on
    // the clock, and a time before the epoch makes it fail.
    eluvora::set_clock_for_testing([] { return eluvora::Milliseconds{-1}; });
    expect_refused(library, request_for({file_for("GEN")}, "KJV", "en"), "second time provided was later than self", catalog);
    // The test clock stays set until it is replaced, so it is cleared here before other tests run.
    eluvora::set_clock_for_testing({});
}

TEST(InstallTranslation, RecordsCatalogInstallsAndTakesOverARemovedAbbreviation) {
    TempLibrary library;
    // A fixed time makes downloaded_at predictable; the same number is expected in the provenance
    // row below.
    eluvora::set_clock_for_testing([] { return eluvora::Milliseconds{1'700'000'000'123}; });
    CatalogInstall catalog{"kjv", "bundled://kjv", std::string(64, 'a'), std::nullopt};
    {
        auto db = library.open();
        // Both records name the catalog id kjv and differ in language. Only the first holds a
        // complete study record. The second is an empty object, which would fail to read if it
        // were wrongly given back.
        ASSERT_TRUE(db.exec("INSERT INTO removed_bible_study VALUES('OLD','en','kjv','{\"notes\":[],\"drafts\":[],"
                            "\"highlights\":[],\"history\":[{\"book\":\"GEN\",\"chapter\":1,\"date\":5}],\"position\":null}');"
                            "INSERT INTO removed_bible_study VALUES('X','fr','kjv','{}')")
                        .ok());
    }
    std::int64_t id = install(library, request_for({file_for("GEN")}, "KJV", "en"), catalog);
    eluvora::set_clock_for_testing({});
    auto db = library.open();
    // The request asked for KJV, but the removed record is matched by catalog id and language, and
    // its abbreviation OLD replaces the requested one.
    EXPECT_EQ(rows(db, "SELECT abbreviation FROM translations WHERE id=" + std::to_string(id)), "OLD");
    EXPECT_EQ(rows(db, "SELECT catalog_id,translation_id,source_url,sha256,downloaded_at FROM catalog_installs"),
              "kjv|" + std::to_string(id) + "|bundled://kjv|" + std::string(64, 'a') + "|1700000000123");
    // The record was given back and deleted; the one of another language was not touched.
    EXPECT_EQ(rows(db, "SELECT translation_id,book_code,chapter,visited_at FROM reading_history"),
              std::to_string(id) + "|GEN|1|5");
    EXPECT_EQ(rows(db, "SELECT abbreviation,language FROM removed_bible_study"), "X|fr");
    // The provenance row is a plain insert: the same catalog id again fails, and nothing remains.
    ASSERT_TRUE(db.exec("UPDATE translations SET abbreviation='MOVED'").ok());
    // KJV in "en" is free at this point, so the request gets past the abbreviation check and fails
    // only on the repeated catalog id. The count of 1 below shows that no second translation was
    // kept.
    auto again = install_translation(db, request_for({file_for("GEN")}, "KJV", "en"), catalog);
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().find("UNIQUE constraint failed: catalog_installs.catalog_id"), std::string::npos) << again.error();
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM translations"), "1");
}

TEST(InstallTranslation, LeavesNothingWhenTheGiveBackFails) {
    TempLibrary library;
    {
        auto db = library.open();
        // This record has no catalog id, so abbreviation and language alone tie it to the install,
        // and "kjv" matches "KJV". Its JSON stops after notes, which makes giving it back fail.
        ASSERT_TRUE(db.exec("INSERT INTO removed_bible_study VALUES('KJV','en',NULL,'{\"notes\":[]}')").ok());
    }
    auto db = library.open();
    std::string before = install_tables(db);
    // Calls the install directly instead of through expect_refused, because the error is checked
    // in parts: its start and the position phrase, with the column left open.
    auto id = install_translation(db, request_for({file_for("GEN")}, "kjv", "en"), std::nullopt);
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(id.error().rfind("missing field `drafts`", 0), 0u) << id.error();
    EXPECT_NE(id.error().find(" at line 1 column "), std::string::npos) << id.error();
    // The whole install is undone, including the id it would have used, and the removed record is
    // still there for a later attempt.
    EXPECT_EQ(install_tables(db), before);
}

TEST(ImportUsx, CreatesTheLibraryFolderAndInstalls) {
    TempLibrary library;
    // Neither of the two folders exists yet, so the import has to create both before it can open
    // the library file.
    std::string path = (library.folder() / "nested" / "deeper" / "library.sqlite").string();
    auto id = eluvora::scripture::import_usx(path, request_for({file_for("GEN")}));
    ASSERT_TRUE(id.ok()) << id.error();
    EXPECT_EQ(*id, 1);
    // The second call opens the file again by its path and meets the first translation, which
    // shows that the first install was saved to disk.
    auto again = eluvora::scripture::import_usx(path, request_for({file_for("GEN")}));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), ALREADY_INSTALLED);
}

TEST(ImportUsx, ReadsTheRequestStrictly) {
    struct Case {
        std::string json;
        std::string error;  // empty: read
    };
    // Unknown fields are skipped at both levels, and a struct may also be written as an array of
    // its fields in order, as the second case does throughout. Missing, repeated, null or wrongly
    // typed fields are refused, and so is an array of the wrong length.
    const std::vector<Case> cases = {
        {R"({"metadata":{"name":"N","abbreviation":"A","language":"en","attribution":"","direction":"ltr","x":1},)"
         R"("files":[{"name":"GEN.usx","content":"<usx/>","size":3}],"extra":[1,{}]})", ""},
        {R"([["N","A","en","","ltr"],[["GEN.usx","<usx/>"]]])", ""},
        {R"({"metadata":{"name":"N","language":"en"},"files":[]})", "missing field `abbreviation`"},
        {R"({"files":[]})", "missing field `metadata`"},
        {R"({"metadata":["N","A","en","","ltr"],"files":[],"files":[]})", "duplicate field `files`"},
        {R"({"metadata":["N","A","en","","ltr"],"files":null})", "invalid type: null"},
        {R"({"metadata":["N","A","en",""],"files":[]})", "invalid length 4, expected struct TranslationMetadata with 5 elements"},
        {R"({"metadata":["N","A","en","",5],"files":[]})", "invalid type: integer"},
        {R"("request")", "invalid type: string \"request\", expected struct ImportRequest"},
    };
    for (const auto& c : cases) {
        // Each text must be valid JSON, even the one that repeats a key, so a refusal below comes
        // from reading the request and not from the parser.
        auto value = eluvora::json::parse(c.json);
        ASSERT_TRUE(value.ok()) << value.error();
        auto request = eluvora::scripture::read_import_request(*value);
        if (c.error.empty()) {
            ASSERT_TRUE(request.ok()) << c.json << ": " << request.error();
            // Both accepted spellings carry the same values, so one set of checks serves the
            // object form and the array form.
            EXPECT_EQ(request->metadata.abbreviation, "A");
            ASSERT_EQ(request->files.size(), 1u);
            EXPECT_EQ(request->files[0].content, "<usx/>");
        } else {
            ASSERT_FALSE(request.ok()) << c.json;
            // Only the start is compared, so each case names the reason and leaves out whatever
            // detail follows it.
            EXPECT_EQ(request.error().rfind(c.error, 0), 0u) << c.json << ": " << request.error();
        }
    }
}

}  // namespace
