// get_library and the first-use install of the built-in Bibles, import_json_bible, and the
// built-in KJV read back through get_chapter against Debian's own module.
#include "translations/bibles_test_support.hpp"

#include "support/route_call.hpp"
#include "translations/builtin_bibles.hpp"
#include "translations/routes.hpp"
#include "storage/database.hpp"
#include "library/library_listing.hpp"
#include "library/reading.hpp"
#include "catalogs/hosted.hpp"
#include "translations/json_bible.hpp"
#include "translations/usx.hpp"
#include "support/sha256.hpp"
#include "support/zip.hpp"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace eluvora::library {
namespace {

using bibles_testing::envelope;
using bibles_testing::error_of;
using bibles_testing::make_zip;
using bibles_testing::TempFolder;

// A non-fatal EXPECT is used because googletest's ASSERT macros work only in functions returning
// void. The handle is moved out of the result, so the caller owns the connection for as long as
// its variable lives.
sqlite::Database open_library(const std::string& path) {
    auto db = open_library_for_command(path);
    EXPECT_TRUE(db.ok()) << error_of(db);
    return std::move(db).value();
}

// Collects the first column of each row as text, in the order the query yields it. Comparisons
// that depend on order therefore need an ORDER BY, and a count comes back as a string such as "2".
std::vector<std::string> column(sqlite::Database& db, const std::string& sql) {
    std::vector<std::string> out;
    auto statement = db.prepare(sql);
    EXPECT_TRUE(statement.ok()) << sql;
    while (statement->step().value()) out.push_back(statement->column_text(0));
    return out;
}

// The returned fields are positional: name, abbreviation, language, attribution, direction. The
// name is derived from the abbreviation, so metadata("kjv", "EN") is listed as "Test kjv".
// Language and direction pass through unchanged, which lets a test supply odd case or an invalid
// value.
scripture::TranslationMetadata metadata(const std::string& abbreviation, const std::string& language = "en",
                                        const std::string& direction = "ltr") {
    return {"Test " + abbreviation, abbreviation, language, "Test attribution", direction};
}

// One book with one verse, enough to be a valid package. Tests also place it under the entry names
// of the built-in Bibles, where only the bookkeeping of the install matters and not the text.
const std::string small_package = envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":{"1":"In the beginning"}}}})");

// The archive compiled into the program holds exactly the built-in list, deflated, in order.
TEST(BuiltinBiblesArchive, HoldsExactlyTheBuiltInList) {
    auto archive = zip::Archive::open_memory(builtin_bibles_archive());
    ASSERT_TRUE(archive.ok()) << error_of(archive);
    std::vector<std::string> names;
    // Names are gathered by entry index, so the later comparison checks the order of the archive
    // as well as its contents.
    for (std::uint64_t i = 0; i < archive->entry_count(); ++i) {
        auto entry = archive->entry(i);
        ASSERT_TRUE(entry.ok());
        EXPECT_EQ(entry->compression_method, ZIP_CM_DEFLATE) << entry->name;
        names.push_back(entry->name);
    }
    std::vector<std::string> expected;
    for (const std::string& id : scripture::hosted_catalog().bundled) expected.push_back(id + ".json");
    EXPECT_EQ(names, expected);
    // The literal list pins the catalog itself. Comparing the archive only with the catalog would
    // still pass if both gained or lost the same Bible.
    EXPECT_EQ(expected, (std::vector<std::string>{"kjv.json", "web.json"}));
}

// The first use on an empty library installs both built-in Bibles from the embedded archive,
// once even when two first listings run at the same moment.
TEST(GetLibrary, FirstUseInstallsBothBuiltInBiblesOnce) {
    TempFolder folder;
    const std::string path = folder.file("nested/library.sqlite");
    // The optional starts empty and the thread constructs the result in it. It may be read only
    // after the join below, which orders the thread's write before this thread's reads.
    std::optional<Result<Library>> concurrent;
    std::thread other([&] { concurrent.emplace(get_library(path)); });
    auto first = get_library(path);
    // The join has to come before the first ASSERT: a failing ASSERT returns from the test, and
    // destroying a std::thread that is still joinable terminates the program.
    other.join();
    ASSERT_TRUE(first.ok()) << error_of(first);
    ASSERT_TRUE(concurrent->ok()) << error_of(*concurrent);
    // Whichever call did the installing, both must answer with the same finished library, never
    // one that holds only the first Bible.
    EXPECT_EQ((*concurrent)->serialize(), first->serialize());
    ASSERT_EQ(first->translations.size(), 2u);
    EXPECT_EQ(first->translations[0].name, "King James Version");
    EXPECT_EQ(first->translations[1].name, "World English Bible");
    for (const LibraryTranslation& t : first->translations) {
        ASSERT_EQ(t.books.size(), 66u) << t.name;
        EXPECT_EQ(t.direction, "ltr");
        EXPECT_EQ(t.books.front().code, "GEN");
        EXPECT_EQ(t.books.front().name, "Genesis");
        EXPECT_EQ(t.books.back().code, "REV");
        // 1189 is the sum over all 66 books, so a chapter dropped from any book shows up here even
        // though the book count stays right.
        std::size_t chapters = 0;
        for (const LibraryBook& book : t.books) chapters += book.chapters.size();
        EXPECT_EQ(chapters, 1189u) << t.name;
        // Index 18 is the nineteenth book, which also checks that books are listed in Bible order
        // and not by the byte order of their codes.
        EXPECT_EQ(t.books[18].chapters.size(), 150u);  // Psalms
        EXPECT_EQ(t.books[18].chapters.front(), 1u);
    }
    EXPECT_FALSE(first->position);
    // The ending closes the last translation and the translations list, then shows that a missing
    // position is written as an explicit null and not left out.
    EXPECT_TRUE(first->serialize().ends_with(R"(]}],"position":null})"));

    auto db = open_library(path);
    EXPECT_EQ(column(db, "SELECT id FROM bundled_resources ORDER BY id"), (std::vector<std::string>{"kjv", "web"}));
    // Both install rows carry the digest of the whole embedded archive, not of their own entry, so
    // the two expected rows differ only in id and source.
    const std::string digest = sha256_hex(builtin_bibles_archive());
    EXPECT_EQ(column(db, "SELECT catalog_id || ' ' || source_url || ' ' || sha256 FROM catalog_installs ORDER BY catalog_id"),
              (std::vector<std::string>{"kjv bundled://kjv " + digest, "web bundled://web " + digest}));

    auto second = get_library(path);
    ASSERT_TRUE(second.ok()) << error_of(second);
    EXPECT_EQ(second->serialize(), first->serialize());
    EXPECT_EQ(column(db, "SELECT count(*) FROM translations"), (std::vector<std::string>{"2"}));

    // Removed by the user, a built-in Bible does not come back.
    ASSERT_TRUE(db.exec("DELETE FROM translations WHERE abbreviation = 'KJV'").ok());
    // The delete above names only the translations table. The listing opens the library by path
    // while db is still open, so it works from the committed state and must not take the missing
    // KJV as a reason to install again.
    auto third = get_library(path);
    ASSERT_TRUE(third.ok()) << error_of(third);
    ASSERT_EQ(third->translations.size(), 1u);
    EXPECT_EQ(third->translations[0].abbreviation, "WEB");
}

// The user's Bible is stored as "kjv" and "EN" while the built-in one is "KJV", so the match that
// suppresses the install has to ignore letter case.
TEST(GetLibrary, SameAbbreviationAndLanguageSuppressesTheInstall) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    auto own = scripture::import_json_bible(path, metadata("kjv", "EN"), small_package);
    ASSERT_TRUE(own.ok()) << error_of(own);
    auto listed = get_library(path);
    ASSERT_TRUE(listed.ok()) << error_of(listed);
    ASSERT_EQ(listed->translations.size(), 2u);
    EXPECT_EQ(listed->translations[0].name, "Test kjv");  // untouched: one book, its own name
    EXPECT_EQ(listed->translations[0].books.size(), 1u);
    EXPECT_EQ(listed->translations[1].abbreviation, "WEB");
    auto db = open_library(path);
    // Both ids are marked although only one Bible was installed: a mark means that the id has been
    // dealt with, not that its Bible is present. The install record below names only web for the
    // same reason.
    EXPECT_EQ(column(db, "SELECT id FROM bundled_resources ORDER BY id"), (std::vector<std::string>{"kjv", "web"}));
    EXPECT_EQ(column(db, "SELECT catalog_id FROM catalog_installs"), (std::vector<std::string>{"web"}));
}

// A failing second Bible fails the call; the first stays installed and marked, and the next
// call retries only the second.
TEST(InstallBuiltinBibles, FailureStopsTheWalkAndIsRetried) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    // The entries stay the real built-in ones and only the archive is swapped, so the replacement
    // must use the entry names those editions look for, kjv.json and web.json.
    BuiltinBibleSource source = builtin_bible_source();
    ASSERT_EQ(source.entries.size(), 2u);
    // The first entry is importable and the second is JSON without the rest of a package, so the
    // failure comes after one complete install.
    const std::string broken = make_zip({{"kjv.json", small_package}, {"web.json", "{\"format\":1}"}});
    source.archive = broken;
    {
        // The inner scope closes this connection before the retry. The second attempt then has to
        // learn from the stored marks what is already done, not from anything held by the
        // connection.
        auto db = open_library(path);
        auto failed = install_builtin_bibles(db, source);
        EXPECT_TRUE(error_of(failed).starts_with("Invalid Bible package: ")) << error_of(failed);
        EXPECT_EQ(column(db, "SELECT id FROM bundled_resources"), (std::vector<std::string>{"kjv"}));
        EXPECT_EQ(column(db, "SELECT abbreviation FROM translations"), (std::vector<std::string>{"KJV"}));
    }
    // This archive differs from the broken one and so has another digest. The check on web's
    // install record below then proves that the row came from the retry. The kjv.json entry is
    // present again but must be skipped, because its id is already marked.
    const std::string fixed = make_zip({{"kjv.json", small_package}, {"web.json", small_package}});
    source.archive = fixed;
    auto db = open_library(path);
    auto done = install_builtin_bibles(db, source);
    ASSERT_TRUE(done.ok()) << error_of(done);
    EXPECT_EQ(column(db, "SELECT abbreviation FROM translations ORDER BY abbreviation"), (std::vector<std::string>{"KJV", "WEB"}));
    EXPECT_EQ(column(db, "SELECT sha256 FROM catalog_installs WHERE catalog_id = 'web'"),
              (std::vector<std::string>{sha256_hex(fixed)}));

    // An archive with no entries is still a ZIP that opens, so the error is about the missing
    // entry and names the file expected for the first edition.
    const std::string missing = make_zip({});
    EXPECT_EQ(error_of(read_bundled_bible(source.entries[0], missing)), "Missing kjv.json in the resource ZIP.");
}

// A Bible and its mark are written together: when the mark cannot be written (as when the
// program is killed between the two), the Bible is not installed either, so no later listing
// finds a Bible that its first-use install never recorded.
TEST(InstallBuiltinBibles, ABibleIsNeverInstalledWithoutItsMark) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    BuiltinBibleSource source = builtin_bible_source();
    ASSERT_EQ(source.entries.size(), 2u);
    const std::string archive = make_zip({{"kjv.json", small_package}, {"web.json", small_package}});
    source.archive = archive;
    auto db = open_library(path);
    // A TEMP trigger exists only on the connection that created it, so the install must run on
    // this same db. The WHEN clause lets kjv through and refuses web. RAISE(ABORT) undoes just the
    // refused insert, so removing web's Bible as well depends on the install's own transaction.
    ASSERT_TRUE(db.exec("CREATE TEMP TRIGGER refuse_web BEFORE INSERT ON bundled_resources WHEN NEW.id = 'web' "
                        "BEGIN SELECT RAISE(ABORT, 'the mark was not written'); END;")
                    .ok());
    auto failed = install_builtin_bibles(db, source);
    // The trigger's message is searched for inside the error, which leaves the surrounding wording
    // of the database error open.
    EXPECT_NE(error_of(failed).find("the mark was not written"), std::string::npos) << error_of(failed);
    // All three tables must agree on kjv alone. A web row in translations or catalog_installs
    // would mean that part of the second install outlived its refused mark.
    EXPECT_EQ(column(db, "SELECT id FROM bundled_resources"), (std::vector<std::string>{"kjv"}));
    EXPECT_EQ(column(db, "SELECT abbreviation FROM translations"), (std::vector<std::string>{"KJV"}));
    EXPECT_EQ(column(db, "SELECT catalog_id FROM catalog_installs"), (std::vector<std::string>{"kjv"}));
}

// Each step repairs just enough of the input to reach the next check, so the expected errors also
// fix their order: outer ZIP, nested entry, catalog metadata, then size and digest, and finally
// the import. Reordering the steps changes which error appears.
TEST(ReadBundledBible, PublisherArchiveChecksBeforeImport) {
    // This is a copy, so the changes below affect only this edition and not the built-in source.
    scripture::CatalogBible edition = builtin_bible_source().entries[0];
    edition.id = "wordproject-am";
    edition.format = "wordproject";
    // The built-in record names its hosted package; this edition starts without an object.
    edition.extra.erase("objectKey");
    edition.extra.erase("sha256");
    edition.download_bytes.reset();
    const std::string nested = make_zip({{"GEN/1.htm", "<html></html>", false}});
    const std::string outer = make_zip({{"wordproject-am.zip", nested}});
    EXPECT_EQ(error_of(read_bundled_bible(edition, "not a zip")), "Invalid bundled Bible ZIP.");
    EXPECT_EQ(error_of(read_bundled_bible(edition, make_zip({{"other.zip", nested}}))), "Missing bundled publisher archive.");
    EXPECT_EQ(error_of(read_bundled_bible(edition, outer)), "Invalid bundled publisher metadata.");
    edition.extra["objectKey"] = json::Value::from_string("bibles/wordproject-am.zip");
    edition.extra["sha256"] = json::Value::from_string(sha256_hex(nested));
    // The digest is correct and the size is one byte too large, so only the size comparison can
    // cause this failure.
    edition.download_bytes = nested.size() + 1;
    EXPECT_EQ(error_of(read_bundled_bible(edition, outer)),
              "Resource checksum or size does not match the catalog. Nothing was installed.");
    // The false flags here and on the inner page go with the page's text being readable in the
    // outer bytes, which the search below relies on to find the byte to change.
    std::string corrupted = make_zip({{"wordproject-am.zip", nested, false}});
    const auto at = corrupted.find("<html>");
    ASSERT_NE(at, std::string::npos);
    // Replacing one character keeps the length the same but breaks the checksum the ZIP holds for
    // the entry. With the right size restored below, the failure is reported as an integrity error
    // and not as a catalog mismatch.
    corrupted[at] = '[';
    edition.download_bytes = nested.size();
    EXPECT_EQ(error_of(read_bundled_bible(edition, corrupted)), "Bundled publisher archive failed its integrity check.");
    // Checked, the nested archive goes to the publisher import with the edition's book list.
    EXPECT_EQ(error_of(read_bundled_bible(edition, outer)), "Missing publisher book list.");
}

TEST(ReadBundledBible, PublisherArchiveBecomesBooks) {
    scripture::CatalogBible edition = builtin_bible_source().entries[0];
    edition.id = "wordproject-am";
    edition.format = "wordproject";
    // The path inside the archive, 01/1.htm, is also the ending of the page address in the book
    // list below, which ties the page to book 1, chapter 1.
    const std::string nested = make_zip({{"01/1.htm", "<div id=\"textBody\"><p><span class=\"verse\" id=\"1\">1</span> Text</p></div>"}});
    edition.extra["objectKey"] = json::Value::from_string("bibles/wordproject-am.zip");
    edition.extra["sha256"] = json::Value::from_string(sha256_hex(nested));
    edition.download_bytes = nested.size();
    // One row of the book list: number, code, name and the address of a page. The page itself
    // never mentions Genesis, so the book name checked below can only come from this row.
    edition.extra["books"] = json::Value::array({json::Value::array({json::Value::from_int(1), json::Value::from_string("GEN"),
                                                                     json::Value::from_string("Genesis"),
                                                                     json::Value::from_string("https://publisher.example/01/1.htm")})});
    const auto files = read_bundled_bible(edition, make_zip({{"wordproject-am.zip", nested}}));
    ASSERT_TRUE(files.ok()) << files.error();
    ASSERT_EQ(files->size(), 1u);
    const auto book = scripture::parse_usx_book((*files)[0].content);
    ASSERT_TRUE(book.ok()) << book.error();
    EXPECT_EQ(book->name, "Genesis");
    // The number in the verse span becomes the label "1" and is kept out of the text, which is
    // just "Text" with the space after the span removed.
    EXPECT_EQ(book->verses, (std::vector<scripture::ParsedVerse>{{"1", 1, "Text"}}));
}

TEST(LoadLibrary, ByteOrderOfNamesAndTheNewestPosition) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    // The import order is the reverse of the expected listing. In byte order "Z" (0x5A) comes
    // before "a" (0x61), so Zion is listed first, where a case-insensitive sort would put apple
    // first.
    for (const std::string name : {"apple", "Zion"}) {
        auto meta = metadata(name);
        meta.name = name;
        ASSERT_TRUE(scripture::import_json_bible(path, meta, small_package).ok());
    }
    auto db = open_library(path);
    auto listed = load_library(db);
    ASSERT_TRUE(listed.ok()) << error_of(listed);
    ASSERT_EQ(listed->translations.size(), 2u);
    EXPECT_EQ(listed->translations[0].name, "Zion");
    EXPECT_EQ(listed->translations[1].name, "apple");
    for (const LibraryTranslation& t : listed->translations)
        ASSERT_TRUE(save_reading_position(path, ReadingPosition{t.id, "GEN", 1}, false).ok());
    // The positions were saved through the path, so the listing has to be loaded again to see
    // them. The loop ended with apple, at index 1, and that position must win over Zion's.
    listed = load_library(db);
    ASSERT_TRUE(listed->position);
    EXPECT_EQ(listed->position->translation_id, listed->translations[1].id);  // saved last
}

// ---- import_json_bible ----

TEST(ImportJsonBible, InstallsAndRefusesWritingNothing) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    auto first = scripture::import_json_bible(path, metadata("ABC"), small_package);
    ASSERT_TRUE(first.ok()) << error_of(first);

    struct Case {
        scripture::TranslationMetadata metadata;
        std::string package;
        std::string error;
    };
    // The cases share one library and run in order. The first collides with ABC apart from letter
    // case. The third has both a bad direction and the bad label "07" and must report the label,
    // so the package is checked before the direction. The last, a verse of 99,000 characters, has
    // an empty error and must install.
    const std::vector<Case> cases = {
        {metadata("abc", "EN"), small_package,
         "A translation with this abbreviation and language is already installed. Use a different abbreviation for another edition."},
        {metadata("NEW", "en", "LTR"), small_package, "Invalid text direction."},
        {metadata("NEW", "en", "LTR"), envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":{"07":"v"}}}})"),
         "Invalid JSON verse label."},
        {metadata("NEW"), envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":{"1":")" + std::string(99'000, 'a') + R"("}}}})"),
         ""},
    };
    for (const Case& c : cases) {
        auto result = scripture::import_json_bible(path, c.metadata, c.package);
        if (c.error.empty()) {
            EXPECT_TRUE(result.ok()) << error_of(result);
            // The refused imports in between must not disturb the ids: the new translation gets a
            // higher one than the first.
            EXPECT_GT(*result, *first);
        } else {
            EXPECT_EQ(error_of(result), c.error);
        }
    }
    // One book whose USX passes 5 MB although the package is under 30 MB.
    std::string verses = "{";
    // 60 verses of 90,000 characters make 5,400,000, above the 5 MB limit for one file and far
    // below 30 MB in total. Each verse is shorter than the 99,000 characters accepted above, so
    // verse length cannot be what is refused.
    for (int v = 1; v <= 60; ++v) verses += std::string(v > 1 ? "," : "") + "\"" + std::to_string(v) + "\":\"" + std::string(90'000, 'w') + "\"";
    auto big = scripture::import_json_bible(path, metadata("BIG"),
                                            envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":)" + verses + "}}}}"));
    EXPECT_EQ(error_of(big), "USX imports are limited to 5 MB per file and 30 MB in total.");
    auto db = open_library(path);
    // Only the two successful imports left a row. The refused cases and the oversized book wrote
    // no translation.
    EXPECT_EQ(column(db, "SELECT abbreviation FROM translations ORDER BY id"), (std::vector<std::string>{"ABC", "NEW"}));
}

TEST(ImportJsonBible, RouteReadsItsArguments) {
    TempFolder folder;
    commands::AppHandle handle;
    handle.library_path = folder.file("library.sqlite");
    eluvora::testing::RouteCaller caller(commands::translations_routes());
    caller.app().library_path = handle.library_path;
    // Folds every outcome into one string: a failure gets the prefix "error ", and an unregistered
    // route is reported by name rather than called, so the checks below can work on prefixes.
    auto call = [&](const std::string& args) -> std::string {
        if (!caller.route("import_json_bible")) return "no route";
        auto answer = caller.call("import_json_bible", args);
        return answer.ok() ? *answer : "error " + answer.error();
    };
    const std::string meta = R"({"name":"N","abbreviation":"A","language":"en","attribution":"","direction":"ltr"})";
    EXPECT_TRUE(call(R"({"metadata":)" + meta + "}").starts_with("error invalid args `contents`"));
    EXPECT_FALSE(std::filesystem::exists(handle.library_path));  // the library was not touched
    // The package is itself JSON but travels as a string argument, so the writer has to quote and
    // escape it before it is placed in the arguments.
    json::Writer contents;
    contents.string(small_package);
    const std::string id = call(R"({"metadata":)" + meta + R"(,"contents":)" + contents.take() + "}");
    EXPECT_FALSE(id.starts_with("error")) << id;
    // The answer is the bare new id, so it parses directly as a number.
    EXPECT_GT(std::stoll(id), 0);
}

// ---- The built-in King James Version against Debian's module ----

std::string diatheke_plain(const std::string& module, const std::string& key) {
    // The key goes last because diatheke takes everything after -k as part of it, which lets "John
    // 3:16" pass as two words. Error output is dropped, so a missing program or module shows up as
    // text without the expected prefix, which the callers assert on.
    FILE* pipe = popen(("diatheke -b " + module + " -f plain -k " + key + " 2>/dev/null").c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The verse as the module prints it, its paragraph mark ("¶ ") being the start of a
// paragraph of the stored chapter rather than text.
TEST(BuiltInKjv, JohnThreeSixteenAsDebiansModuleHasIt) {
    const std::string printed = diatheke_plain("engKJV2006eb", "John 3:16");
    const std::string prefix = "John 3:16: ";
    ASSERT_TRUE(printed.starts_with(prefix)) << "diatheke printed: " << printed;
    // The prefix is 11 bytes, so the verse runs from byte 11 to the first newline. Any further
    // lines diatheke prints are left out.
    std::string verse = printed.substr(prefix.size(), printed.find('\n') - prefix.size());
    while (!verse.empty() && verse.back() == ' ') verse.pop_back();
    const std::string mark = "\xC2\xB6 ";
    // Recorded before the mark is erased, because the last check needs to know whether the module
    // opened a paragraph here.
    const bool opens_paragraph = verse.starts_with(mark);
    if (opens_paragraph) verse.erase(0, mark.size());
    ASSERT_TRUE(verse.starts_with("For God so loved the world")) << verse;

    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    auto listed = get_library(path);
    ASSERT_TRUE(listed.ok()) << error_of(listed);
    const LibraryTranslation& kjv = listed->translations[0];
    ASSERT_EQ(kjv.abbreviation, "KJV");
    auto db = open_library(path);
    // The verses table holds plain text, so it must equal the printed verse exactly once the mark
    // and trailing spaces are gone.
    EXPECT_EQ(column(db, "SELECT text FROM verses WHERE translation_id = " + std::to_string(kjv.id) +
                             " AND book_code = 'JHN' AND chapter = 3 AND label = '16'"),
              (std::vector<std::string>{verse}));
    auto chapter = get_chapter(path, ReadingPosition{kjv.id, "JHN", 3});
    ASSERT_TRUE(chapter.ok()) << error_of(chapter);
    json::Writer quoted;
    quoted.string(verse);
    const std::string text = quoted.take();
    // The closing quote is cut off because the text in the chapter tree may continue after the
    // verse's last character. The opening quote stays, so the match must still begin where a JSON
    // string begins.
    EXPECT_NE(chapter->serialize().find(text.substr(0, text.size() - 1)), std::string::npos) << verse;
    const std::string opening = R"({"type":"element","tag":"para","attributes":{"style":"p"},"children":[)"
                                R"({"type":"element","tag":"verse","attributes":{"number":"16","style":"v"},"children":[]})";
    // Checks both directions: a paragraph must open at verse 16 if the module marks one there, and
    // must not if it doesn't.
    EXPECT_EQ(chapter->serialize().find(opening) != std::string::npos, opens_paragraph);
}

// Every book of a built-in Bible as the install parses it, in byte order of the codes.
std::vector<scripture::UsxBook> builtin_books(const std::string& entry_name) {
    std::vector<scripture::UsxBook> books;
    auto archive = zip::Archive::open_memory(builtin_bibles_archive());
    EXPECT_TRUE(archive.ok());
    // Each EXPECT is followed by an explicit return because it only records the failure. Callers
    // get an empty or short list and stop at their own check for 66 books.
    if (!archive.ok()) return books;
    auto index = archive->find(entry_name);
    EXPECT_TRUE(index);
    if (!index) return books;
    auto reader = archive->open(*index);
    EXPECT_TRUE(reader.ok());
    if (!reader.ok()) return books;
    auto package = reader->read_at_most(30'000'000);
    EXPECT_TRUE(package.ok());
    if (!package.ok()) return books;
    auto files = scripture::convert_json_bible(*package);
    EXPECT_TRUE(files.ok()) << error_of(files);
    if (!files.ok()) return books;
    for (const scripture::UsxFile& file : *files) {
        auto book = scripture::parse_usx_book(file.content);
        EXPECT_TRUE(book.ok()) << file.name << ": " << error_of(book);
        // A book that fails to parse is left out, so the caller's count of 66 catches it too.
        if (book.ok()) books.push_back(std::move(*book));
    }
    return books;
}

// The result refers into the caller's vector, which has to outlive it. An unknown code records a
// failure and falls back to the first book, so the vector must not be empty; callers assert its
// size first.
const scripture::UsxBook& book_of(const std::vector<scripture::UsxBook>& books, std::string_view code) {
    auto found = std::find_if(books.begin(), books.end(), [&](const scripture::UsxBook& b) { return b.code == code; });
    EXPECT_NE(found, books.end()) << code;
    return found == books.end() ? books.front() : *found;
}

// engWEB2015eb keeps its glossary in the entry of Revelation 22:21: the verse ends with itself,
// and no verse of either Bible is anywhere near that long (the longest are under 600 bytes).
TEST(BuiltInBibles, EveryVerseIsOnlyItsVerse) {
    for (const char* entry : {"kjv.json", "web.json"}) {
        const auto books = builtin_books(entry);
        ASSERT_EQ(books.size(), 66u) << entry;
        std::size_t verses = 0;
        for (const scripture::UsxBook& book : books)
            for (const scripture::ParsedVerse& verse : book.verses) {
                ++verses;
                EXPECT_LT(verse.text.size(), 1000u) << entry << " " << book.code << " " << verse.chapter << ":" << verse.label;
            }
        // The lower bound keeps the length check from passing merely because few or no verses were
        // parsed.
        EXPECT_GT(verses, 31000u) << entry;
        if (std::string(entry) == "web.json") {
            const scripture::ParsedVerse& last = book_of(books, "REV").verses.back();
            EXPECT_EQ(last.chapter, 22u);
            EXPECT_EQ(last.label, "21");
            EXPECT_EQ(last.text, "The grace of the Lord Jesus Christ be with all the saints. Amen.");
        }
    }
}

// The KJV's paragraph marks are paragraphs of the chapter tree, never characters of its text:
// the paragraphs of Genesis 1 open where Debian's module prints "¶" (and at verse 1).
TEST(BuiltInKjv, ParagraphMarksAreParagraphsNotText) {
    const std::string printed = diatheke_plain("engKJV2006eb", "Genesis 1");
    // Verse 1 is put in by hand, since the chapter's first paragraph opens there whether or not
    // the module prints a mark.
    std::vector<std::string> marked = {"1"};
    // The loop header has no step of its own; moving past the 10 bytes of "Genesis 1:" in the body
    // is what makes it advance. For a line starting "Genesis 1:6: ¶", the label is "6", and the
    // four bytes after it (colon, space and the two bytes of the mark) match.
    for (std::size_t at = 0; (at = printed.find("Genesis 1:", at)) != std::string::npos;) {
        at += std::string_view("Genesis 1:").size();
        const std::size_t colon = printed.find(':', at);
        const std::string label = printed.substr(at, colon - at);
        if (printed.compare(colon, 4, ": \xC2\xB6") == 0) marked.push_back(label);
    }
    // Without output from diatheke only the hand-written "1" would be in the list, so this stops
    // the test with the printed text.
    ASSERT_GT(marked.size(), 3u) << "diatheke printed: " << printed;

    const auto books = builtin_books("kjv.json");
    ASSERT_EQ(books.size(), 66u);
    const std::string mark = "\xC2\xB6";
    for (const scripture::UsxBook& book : books) {
        for (const scripture::ParsedVerse& verse : book.verses)
            EXPECT_EQ(verse.text.find(mark), std::string::npos) << book.code << " " << verse.chapter << ":" << verse.label;
        // The tree is searched as well as the verses, since it can hold text that belongs to no
        // verse.
        for (const Chapter& chapter : book.chapters)
            for (const ContentNode& node : chapter.content)
                EXPECT_EQ(scripture::node_text(node).find(mark), std::string::npos) << book.code << " " << chapter.number;
    }
    std::vector<std::string> opening;
    const Chapter& genesis_1 = book_of(books, "GEN").chapters.front();
    ASSERT_EQ(genesis_1.number, 1u);
    for (const ContentNode& node : genesis_1.content) {
        // The order of the two conditions matters: the style is looked up only on paragraphs, and
        // at() throws if the attribute is absent.
        if (node.tag != "para" || node.attributes.at("style") != "p") continue;
        ASSERT_FALSE(node.children.empty());
        ASSERT_EQ(node.children.front().tag, "verse");
        opening.push_back(node.children.front().attributes.at("number"));
    }
    EXPECT_EQ(opening, marked);
}

// Every chapter the install stores is already the answer's text, so get_chapter answers it
// unread; and the answer through the route is the text written again from its tree, byte for
// byte, for the longest chapter and a short one of each Bible.
TEST(BuiltInBibles, StoredChaptersAreAnsweredAsTheWriterWritesThem) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    auto listed = get_library(path);
    ASSERT_TRUE(listed.ok()) << error_of(listed);
    ASSERT_EQ(listed->translations.size(), 2u);
    {
        auto db = open_library(path);
        auto select = db.prepare("SELECT translation_id, book_code, number, content FROM chapters");
        ASSERT_TRUE(select.ok());
        std::size_t chapters = 0;
        while (select->step().value()) {
            ++chapters;
            // The view points into the statement's current row and is valid only until the next
            // step, so all its uses stay inside this iteration.
            const std::string_view stored = select->column_text_view(3);
            auto read = Chapter::deserialize(stored);
            ASSERT_TRUE(read.ok()) << error_of(read);
            const std::string place = select->column_text(1) + " " + select->column_text(2);
            EXPECT_EQ(read->serialize(), stored) << place;
            // The round trip shows that the text is canonical; this checks that the predicate
            // recognises it as such.
            EXPECT_TRUE(Chapter::is_canonical_text(stored)) << place;
        }
        // 2 × 1189 is 2378 stored chapters, which rules out a loop that passed by reading too few
        // rows.
        EXPECT_EQ(chapters, 2 * 1189u);
    }
    eluvora::testing::RouteCaller caller;
    caller.app().library_path = path;
    for (const LibraryTranslation& translation : listed->translations) {
        for (const ReadingPosition& position : {ReadingPosition{translation.id, "PSA", 119}, ReadingPosition{translation.id, "MRK", 16}}) {
            auto before = get_chapter(path, position);
            ASSERT_TRUE(before.ok()) << error_of(before);
            auto answer = caller.call("get_chapter", "{\"position\":" + position.serialize() + "}");
            ASSERT_TRUE(answer.ok()) << error_of(answer);
            // The left side comes through the route and the right side is serialized from the
            // parsed chapter, so a single differing byte between stored and rewritten text fails
            // here.
            EXPECT_EQ(*answer, before->serialize()) << translation.abbreviation << " " << position.book_code;
        }
    }
}

}  // namespace
}  // namespace eluvora::library
