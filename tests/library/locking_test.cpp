// A writer that cannot get SQLite's write lock within the 10000 ms busy timeout fails with
// SQLite's message and stores nothing: a save, a highlight list and a first open that must
// migrate, each against another connection holding the lock for longer than that.
#include "library_test_support.hpp"

#include <chrono>
#include <future>

using namespace eluvora;
using namespace eluvora::library;
using namespace eluvora::library::testing;

TEST(Locking, WritersWaitTheBusyTimeoutThenFailWithSqlitesMessage) {
    TempFolder folder;
    std::string library = folder.file("library.sqlite");
    std::string old_library = folder.file("old.sqlite");
    add_test_bible(library);
    { auto db = make_library_at(old_library, 9); }

    // Other writers hold the write lock (readers may still read) for the whole test.
    auto holder = open_raw(library);
    exec_ok(holder, "BEGIN IMMEDIATE; INSERT INTO bundled_resources VALUES ('held');");
    auto old_holder = open_raw(old_library);
    exec_ok(old_holder, "BEGIN IMMEDIATE; CREATE TABLE held(x);");

    auto started = std::chrono::steady_clock::now();
    auto save = std::async(std::launch::async, [&] {
        return answer(invoke(library, "save_reading_position", R"({"position":[1,"GEN",1]})"));
    });
    auto highlight = std::async(std::launch::async, [&] {
        return answer(invoke(library, "set_highlights", R"({"position":[1,"GEN",1],"verses":["1","2"],"color":"blue"})"));
    });
    auto migrate = std::async(std::launch::async, [&] {
        auto opened = open_library_database(old_library);
        return opened.ok() ? std::string("opened") : opened.error();
    });
    // Reading is not blocked by a pending write.
    EXPECT_EQ(answer(invoke(library, "get_reading_history")), "[]");

    EXPECT_EQ(save.get(), "error: database is locked");
    EXPECT_EQ(highlight.get(), "error: database is locked");
    EXPECT_EQ(migrate.get(), "database is locked");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(9900));

    holder.rollback();
    old_holder.rollback();
    auto db = open_raw(library);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM reading_positions"), 0);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM highlights"), 0);
    auto old_db = open_raw(old_library);
    EXPECT_EQ(scalar(old_db, "PRAGMA user_version"), 9);
    // Once the lock is free the same calls succeed.
    EXPECT_EQ(answer(invoke(library, "save_reading_position", R"({"position":[1,"GEN",1]})")), "null");
    EXPECT_TRUE(open_library_database(old_library).ok());
}
