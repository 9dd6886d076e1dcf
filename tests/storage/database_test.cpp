// Opening the library: new files, up-to-date files, newer and broken versions, failed
// steps, concurrent first opens, and the folder a command creates before it opens.
#include "library/library_test_support.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

using namespace eluvora;
using namespace eluvora::library;
using namespace eluvora::library::testing;

namespace {

const std::string NEWER = "This Bible library was created by a newer version of Eluvora.";

void set_version(const std::string& path, std::int64_t version) {
    auto db = open_raw(path);
    exec_ok(db, "PRAGMA user_version = " + std::to_string(version) + ";");
}

}  // namespace

TEST(OpenLibrary, NewFileIsCreatedAtTheCurrentVersionWithItsSettings) {
    TempFolder folder;
    std::string path = folder.file("library.sqlite");
    auto db = must(open_library_database(path));
    EXPECT_EQ(*read_user_version(db), 19u);
    EXPECT_EQ(scalar(db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(scalar(db, "PRAGMA busy_timeout"), 10000);
    EXPECT_EQ(rows(db, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(rows(db, "SELECT * FROM translation_ids"), std::vector<std::string>{"1|0"});
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM verse_search"), 0);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM note_search"), 0);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM resource_search"), 0);
    // The migration committed: a second connection sees version 18.
    auto other = open_raw(path);
    EXPECT_EQ(scalar(other, "PRAGMA user_version"), 19);
}

TEST(OpenLibrary, UpToDateFileIsReturnedWithoutAnyWrite) {
    TempFolder folder;
    std::string path = folder.file("library.sqlite");
    { auto db = must(open_library_database(path)); }
    std::string before = file_bytes(path);
    {
        auto db = must(open_library_database(path));
        EXPECT_EQ(*read_user_version(db), 19u);
    }
    EXPECT_EQ(file_bytes(path), before);
}

TEST(OpenLibrary, AnOlderFileInTheRollbackJournalIsSwitchedToTheWriteAheadLogOnce) {
    TempFolder folder;
    std::string path = folder.file("library.sqlite");
    { auto db = make_library_at(path, 9); }
    { auto db = open_raw(path); EXPECT_EQ(rows(db, "PRAGMA journal_mode"), std::vector<std::string>{"delete"}); }
    { auto db = must(open_library_database(path)); }
    // The mode is the file's own: a plain connection finds it, and finds the migrated schema
    // after the program's connections have closed.
    auto db = open_raw(path);
    EXPECT_EQ(rows(db, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 19);
}

// A call's connection is usually the last one open, and its close must not delete the log and
// its index for the next call to make again; it empties the log instead, so that the library
// file alone, copied while no connection is open, holds every commit.
TEST(OpenLibrary, TheLogFilesStayBetweenConnectionsAndTheFileAloneHoldsEveryCommit) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    const auto inode = [](const std::string& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? static_cast<long long>(info.st_ino) : -1LL;
    };
    {
        auto db = must(open_library_database(path));
        exec_ok(db, "INSERT INTO translations(id,name,abbreviation,language,attribution,direction) "
                    "VALUES(7,'Kept','KPT','en','','ltr');");
    }
    const long long wal = inode(path + "-wal"), shm = inode(path + "-shm");
    ASSERT_NE(wal, -1) << "the log was deleted on the last close";
    ASSERT_NE(shm, -1) << "the log's index was deleted on the last close";
    EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
    for (int call = 0; call < 3; ++call) {
        auto db = must(open_library_database(path));
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM translations"), 1);
    }
    EXPECT_EQ(inode(path + "-wal"), wal);
    EXPECT_EQ(inode(path + "-shm"), shm);
    EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);

    // The file alone, without its log and index, is the whole library.
    const std::string copy = folder.file("copy.sqlite");
    std::filesystem::copy_file(path, copy);
    auto plain = open_raw(copy);
    EXPECT_EQ(rows(plain, "SELECT abbreviation FROM translations"), std::vector<std::string>{"KPT"});
    EXPECT_EQ(scalar(plain, "PRAGMA user_version"), 19);
}

// With the log kept between connections, every connection still sees every commit: one opened
// while another is open, one opened after it closed, and a copy made with "VACUUM INTO" while the
// commits still sit in the log (another connection open, so none has been checkpointed).
TEST(OpenLibrary, KeptLogFilesHideNoCommitFromAnotherConnectionOrACopy) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    const auto add = [](sqlite::Database& db, int id) {
        exec_ok(db, "INSERT INTO translations(id,name,abbreviation,language,attribution,direction) VALUES(" +
                        std::to_string(id) + ",'T" + std::to_string(id) + "','A" + std::to_string(id) + "','en','','ltr');");
    };
    must(open_library_database(path));  // made and closed: the log and its index are kept, empty
    auto holder = must(open_library_database(path));
    {
        auto writer = must(open_library_database(path));
        add(writer, 1);
        auto reader = must(open_library_database(path));
        EXPECT_EQ(scalar(reader, "SELECT count(*) FROM translations"), 1);
        add(reader, 2);
        EXPECT_EQ(scalar(writer, "SELECT count(*) FROM translations"), 2);
    }
    EXPECT_GT(std::filesystem::file_size(path + "-wal"), 0u) << "the commits are still in the log";
    const std::string copy = folder.file("copy.sqlite");
    exec_ok(holder, "VACUUM INTO '" + copy + "';");
    {
        auto plain = open_raw(copy);
        EXPECT_EQ(rows(plain, "SELECT id FROM translations ORDER BY id"), (std::vector<std::string>{"1", "2"}));
    }
    add(holder, 3);
    holder = must(open_library_database(path));  // the old holder closes after the new one opened
    EXPECT_EQ(scalar(holder, "SELECT count(*) FROM translations"), 3);
}

// A process that ends without closing its connection (a crash) leaves its log and index behind
// with what it committed; the next open finds every commit and none of its open transaction, and
// once that connection closes, the file alone holds the library again and the log is empty.
TEST(OpenLibrary, AProcessThatDiesWithItsConnectionOpenLosesNoCommit) {
    TempFolder folder;
    const std::string path = folder.file("library.sqlite");
    must(open_library_database(path));
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto opened = open_library_database(path);
        if (!opened.ok()) ::_exit(2);
        auto db = std::move(opened).value();
        for (int id = 1; id <= 50; ++id)
            if (!db.exec("INSERT INTO translations(id,name,abbreviation,language,attribution,direction) VALUES(" +
                         std::to_string(id) + ",'T','A" + std::to_string(id) + "','en','','ltr');")
                     .ok())
                ::_exit(3);
        if (!db.exec("BEGIN; INSERT INTO translations(id,name,abbreviation,language,attribution,direction) "
                     "VALUES(99,'Open','OPEN','en','','ltr');")
                 .ok())
            ::_exit(4);
        ::_exit(0);  // no close, no checkpoint, no rollback
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u) << "the commits were left in the log";
    {
        auto db = must(open_library_database(path));
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM translations"), 50);
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM translations WHERE id=99"), 0);
        EXPECT_EQ(rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
    EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
    const std::string copy = folder.file("copy.sqlite");
    std::filesystem::copy_file(path, copy);
    auto plain = open_raw(copy);
    EXPECT_EQ(scalar(plain, "SELECT count(*) FROM translations"), 50);
}

TEST(OpenLibrary, NewerOrNegativeVersionIsRefusedAndTheFileLeftAlone) {
    struct Case {
        std::int64_t version;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {20, NEWER},
        {2147483647, NEWER},
        {-1, "out of range integral type conversion attempted: the stored schema version -1 does "
             "not fit an unsigned 32-bit integer"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::string path = folder.file("library.sqlite");
        { auto db = make_library_at(path, 9); }
        set_version(path, c.version);
        std::string before = file_bytes(path);
        auto opened = open_library_database(path);
        ASSERT_FALSE(opened.ok()) << c.version;
        EXPECT_EQ(opened.error(), c.expected);
        EXPECT_EQ(file_bytes(path), before) << c.version;
    }
}

TEST(OpenLibrary, FailedStepKeepsTheOldVersionAndFailsAgainNextTime) {
    // A version-6 note attached to a passage but with no verses violates the CHECK of the
    // table rebuilt by step 7.
    TempFolder folder;
    std::string path = folder.file("library.sqlite");
    {
        auto db = make_library_at(path, 6);
        exec_ok(db, "INSERT INTO translations VALUES (1, 'Test', 'TST', 'en', '', 'ltr');"
                    "INSERT INTO books VALUES (1, 'GEN', 'Genesis', 1);"
                    "INSERT INTO chapters VALUES (1, 'GEN', 1, '{\"number\":1,\"content\":[]}');"
                    "INSERT INTO notes(translation_id, book_code, chapter, verses, title, content,"
                    " plain_text, created_at, updated_at) VALUES (1, 'GEN', 1, '[]', 't', '{}', '', 1, 1);");
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto opened = open_library_database(path);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().rfind("CHECK constraint failed", 0), 0u) << opened.error();
        auto db = open_raw(path);
        EXPECT_EQ(scalar(db, "PRAGMA user_version"), 6);
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('notes_v7', 'note_drafts')"), 0);
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM notes"), 1);
    }
}

TEST(OpenLibrary, ConcurrentFirstOpensMigrateOnce) {
    TempFolder folder;
    std::string path = folder.file("library.sqlite");
    constexpr int openers = 6;
    std::vector<std::string> errors(openers);
    std::vector<std::thread> threads;
    for (int i = 0; i < openers; ++i) {
        threads.emplace_back([&, i] {
            auto db = open_library_database(path);
            if (!db.ok()) errors[i] = db.error();
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& error : errors) EXPECT_EQ(error, "");
    auto db = open_raw(path);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 19);
    EXPECT_EQ(rows(db, "SELECT * FROM translation_ids"), std::vector<std::string>{"1|0"});
}

TEST(OpenLibrary, BadPathsAreRefusedWithTheirSentences) {
    TempFolder folder;
    std::string not_utf8 = folder.file("lib\xff.sqlite");
    auto opened = open_library_database(not_utf8);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "Invalid path: " + folder.file("lib\xEF\xBF\xBD.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(not_utf8));

    std::string with_nul = folder.file("a") + std::string(1, '\0') + "b";
    opened = open_library_database(with_nul);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().rfind("Invalid path: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("a")));

    std::string missing_folder = folder.file("missing/library.sqlite");
    opened = open_library_database(missing_folder);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "unable to open database file: " + missing_folder);
}

TEST(OpenLibrary, CommandRoadCreatesTheMissingFolders) {
    TempFolder folder;
    std::string path = folder.file("a/b/c/library.sqlite");
    auto db = must(open_library_for_command(path));
    EXPECT_EQ(*read_user_version(db), 19u);
    // An existing folder is no error.
    EXPECT_TRUE(prepare_library_folder(path).ok());
    // A bare file name has no folder to create.
    EXPECT_TRUE(prepare_library_folder("library.sqlite").ok());

    std::ofstream(folder.file("plain-file")) << "x";
    auto blocked = open_library_for_command(folder.file("plain-file/sub/library.sqlite"));
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), "Not a directory (os error 20)");
}

TEST(OpenLibrary, EveryDueStepRunsInOneTransaction) {
    // A version-9 library runs steps 10 to 18 in one transaction: a table that step 11
    // cannot create makes it fail after step 10 ran, and step 10 is rolled back with it.
    TempFolder folder;
    std::string path = folder.file("library.sqlite");
    {
        auto db = make_library_at(path, 9);
        exec_ok(db, "CREATE TABLE personal_items(id TEXT);");
    }
    auto opened = open_library_database(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "table personal_items already exists");
    auto db = open_raw(path);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 9);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE name = 'note_search'"), 0);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM pragma_table_info('notes') WHERE name = 'link_key'"), 0);
}
