// The prepared library the program carries, against the first-use install it stands in for, and
// the one case where a library starts from it: no library file at all.
#include "translations/bibles_test_support.hpp"

#include "app/run.hpp"
#include "storage/database.hpp"
#include "support/clock.hpp"
#include "translations/builtin_bibles.hpp"
#include "translations/json_bible.hpp"
#include "translations/prepared_library.hpp"

#include <brotli/encode.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace eluvora::library {
namespace {

using bibles_testing::envelope;
using bibles_testing::error_of;
using bibles_testing::read_file;
using bibles_testing::TempFolder;

sqlite::Database open_library(const std::string& path) {
    auto db = open_library_for_command(path);
    EXPECT_TRUE(db.ok()) << error_of(db);
    return std::move(db).value();
}

// Every row of a query, each column tagged with its storage class so that 1, 1.0, "1" and a
// blob of "1" all differ.
std::vector<std::string> rows(sqlite::Database& db, const std::string& sql) {
    std::vector<std::string> out;
    auto statement = db.prepare(sql);
    EXPECT_TRUE(statement.ok()) << sql << ": " << error_of(statement);
    if (!statement.ok()) return out;
    while (statement->step().value()) {
        std::string row;
        sqlite3_stmt* handle = statement->handle();
        for (int i = 0; i < statement->column_count(); ++i) {
            const int type = sqlite3_column_type(handle, i);
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle, i));
            row += std::to_string(type) + ":" + std::string(bytes ? bytes : "", sqlite3_column_bytes(handle, i)) + "|";
        }
        out.push_back(std::move(row));
    }
    return out;
}

// The whole file as SQL sees it: the version, the journal mode, sqlite_master as stored, and
// every table's rows in rowid order (full-text index shadow tables included; a virtual table
// is read through them).
std::map<std::string, std::vector<std::string>> whole_library(sqlite::Database& db) {
    std::map<std::string, std::vector<std::string>> out;
    out["user_version"] = rows(db, "PRAGMA user_version");
    out["journal_mode"] = rows(db, "PRAGMA journal_mode");
    out["sqlite_master"] = rows(db, "SELECT * FROM sqlite_master ORDER BY rowid");
    auto tables = db.prepare("SELECT name, sql LIKE '%WITHOUT ROWID%' FROM sqlite_master WHERE type='table' "
                             "AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name");
    EXPECT_TRUE(tables.ok());
    while (tables->step().value()) {
        const std::string name = tables->column_text(0);
        const bool without_rowid = tables->column_int64(1) != 0;
        out[name] = rows(db, "SELECT * FROM \"" + name + "\"" + (without_rowid ? "" : " ORDER BY rowid"));
    }
    return out;
}

std::string brotli(std::string_view bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                      &size, reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

std::vector<std::string> left_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PreparedLibrary : public ::testing::Test {
protected:
    void SetUp() override { set_clock_for_testing([] { return Milliseconds{1'780'000'000'000}; }); }
    void TearDown() override { set_clock_for_testing({}); }
};

// The carried file, stamped now, is what the install writes into an empty library: the same
// schema in sqlite_master and the same rows, rowids and index pages in every table.
TEST_F(PreparedLibrary, CarriedLibraryIsWhatTheInstallWrites) {
    TempFolder folder;
    const std::string installed = folder.file("installed/library.sqlite");
    const std::string prepared = folder.file("prepared/library.sqlite");
    ASSERT_TRUE(get_library(installed).ok());

    auto started = start_from_prepared_library(prepared, app::carried_prepared_library());
    ASSERT_TRUE(started.ok()) << error_of(started);
    EXPECT_TRUE(*started);
    EXPECT_EQ(left_in(folder.file("prepared")), (std::vector<std::string>{"library.sqlite"}));
    auto listed = get_library(prepared);
    ASSERT_TRUE(listed.ok()) << error_of(listed);
    EXPECT_EQ(listed->serialize(), get_library(installed)->serialize());

    auto a = open_library(installed);
    auto b = open_library(prepared);
    const auto expected = whole_library(a);
    const auto actual = whole_library(b);
    ASSERT_GT(expected.size(), 10u);
    EXPECT_GT(expected.at("verses").size(), 60000u);
    EXPECT_EQ(rows(b, "SELECT catalog_id, downloaded_at FROM catalog_installs ORDER BY catalog_id"),
              (std::vector<std::string>{"3:kjv|1:1780000000000|", "3:web|1:1780000000000|"}));
    for (const auto& [name, content] : expected) {
        ASSERT_TRUE(actual.count(name)) << name;
        EXPECT_TRUE(actual.at(name) == content) << name << ": " << actual.at(name).size() << " rows against " << content.size();
    }
    EXPECT_EQ(actual.size(), expected.size());
    auto check = b.exec("INSERT INTO verse_search(verse_search) VALUES('integrity-check');");
    EXPECT_TRUE(check.ok()) << error_of(check);
}

// A small prepared library of its own, made the ordinary way: one Bible and both built-in
// ids handled, so that a listing from it can only have come from it.
std::string small_prepared_library(TempFolder& folder) {
    const std::string path = folder.file("source/library.sqlite");
    const std::string package = envelope(R"({"GEN":{"name":"Genesis","chapters":{"1":{"1":"In the beginning"}}}})");
    EXPECT_TRUE(scripture::import_json_bible(path, {"Prepared", "PRE", "en", "Test attribution", "ltr"}, package).ok());
    {
        auto db = open_library(path);
        EXPECT_TRUE(db.exec("INSERT INTO bundled_resources(id) VALUES('kjv'),('web'); PRAGMA wal_checkpoint(TRUNCATE);").ok());
    }
    return brotli(read_file(path));
}

// Only a library that does not exist starts from the prepared one: an existing file or a stray
// write-ahead log is left to the install of the first listing, and a damaged prepared text
// fails leaving nothing behind.
TEST_F(PreparedLibrary, OnlyAMissingLibraryStartsFromThePreparedOne) {
    TempFolder source;
    const std::string small = small_prepared_library(source);
    const std::string damaged = small.substr(0, small.size() / 2);
    struct Case {
        const char* name;
        std::string prepared;
        const char* before;  // "library" (an empty library), "wal" (a stray log) or ""
        bool started;
        std::vector<std::string> abbreviations;
        std::string error;
    };
    const std::vector<Case> cases{
        {"missing library", small, "", true, {"PRE"}, ""},
        {"existing empty library", small, "library", false, {"KJV", "WEB"}, ""},
        {"stray write-ahead log", small, "wal", false, {"KJV", "WEB"}, ""},
        {"nothing prepared", "", "", false, {"KJV", "WEB"}, ""},
        {"damaged prepared text", damaged, "", false, {}, "The prepared library could not be decompressed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("data/library.sqlite");
        if (std::string_view(c.before) == "library") open_library(path);
        if (std::string_view(c.before) == "wal") {
            std::filesystem::create_directories(folder.file("data"));
            std::ofstream(path + "-wal") << "";
        }
        auto started = start_from_prepared_library(path, c.prepared);
        if (!c.error.empty()) {
            EXPECT_EQ(error_of(started), c.error);
            EXPECT_EQ(left_in(folder.file("data")), std::vector<std::string>{});
            continue;
        }
        ASSERT_TRUE(started.ok()) << error_of(started);
        EXPECT_EQ(*started, c.started);
        auto listed = get_library(path);
        ASSERT_TRUE(listed.ok()) << error_of(listed);
        std::vector<std::string> abbreviations;
        for (const LibraryTranslation& t : listed->translations) abbreviations.push_back(t.abbreviation);
        EXPECT_EQ(abbreviations, c.abbreviations);
    }
}

// A start killed in the middle of the copy leaves its partial file (and the logs SQLite kept
// beside it while the install times were stamped); the next start, whether it copies again or
// finds a library, removes them and nothing else.
TEST_F(PreparedLibrary, PartialCopiesOfAnEarlierStartAreRemoved) {
    TempFolder source;
    const std::string small = small_prepared_library(source);
    const std::vector<std::string> stale{"library.sqlite.part-1765931000123456789", "library.sqlite.part-1765931000123456789-wal",
                                         "library.sqlite.part-1765931000123456789-shm", "library.sqlite.part-42-journal"};
    const std::vector<std::string> kept{"library.sqlite.part-", "library.sqlite.part-12x", "library.sqlite.partial",
                                        "other.sqlite.part-42", "notes.txt"};
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "library exists" : "no library yet");
        TempFolder folder;
        const std::string path = folder.file("data/library.sqlite");
        if (existing) open_library(path);
        std::filesystem::create_directories(folder.file("data"));
        for (const std::string& name : stale) std::ofstream(folder.file("data/" + name)) << "partial";
        for (const std::string& name : kept) std::ofstream(folder.file("data/" + name)) << "kept";
        auto started = start_from_prepared_library(path, small);
        ASSERT_TRUE(started.ok()) << error_of(started);
        EXPECT_EQ(*started, !existing);
        std::vector<std::string> expected = kept;
        expected.push_back("library.sqlite");
        std::vector<std::string> left;
        for (const std::string& name : left_in(folder.file("data")))
            if (!name.starts_with("library.sqlite-")) left.push_back(name);  // the library's own logs
        std::sort(expected.begin(), expected.end());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, expected);
    }
}

// At the program's start the copy is made on a thread of its own, and a command that opens the
// library meanwhile waits for it instead of creating an empty library the copy may not replace.
TEST_F(PreparedLibrary, CommandsAtTheStartWaitForTheCopy) {
    TempFolder source;
    const std::string small = small_prepared_library(source);
    TempFolder folder;
    const std::string path = folder.file("data/library.sqlite");
    start_from_prepared_library_in_background(path, small);
    auto listed = get_library(path);
    ASSERT_TRUE(listed.ok()) << error_of(listed);
    ASSERT_EQ(listed->translations.size(), 1u);
    EXPECT_EQ(listed->translations[0].abbreviation, "PRE");
}

}  // namespace
}  // namespace eluvora::library
