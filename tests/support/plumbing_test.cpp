// The shared plumbing: SQLite wrapper (messages, transactions, bindings), error texts, the
// injectable clock, fail-fast termination and the worker pool.
#include "runtime/worker_pool.hpp"
#include "support/clock.hpp"
#include "support/fatal.hpp"
#include "support/os_error.hpp"
#include "support/sqlite.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

using namespace eluvora;

namespace {

using test_support::TempFolder;

std::int64_t count_rows(sqlite::Database& db) {
    auto s = db.prepare("SELECT count(*) FROM t");
    EXPECT_TRUE(s.ok());
    EXPECT_TRUE(*s->step());
    return s->column_int64(0);
}

}  // namespace

TEST(Sqlite, TransactionsCommitOrLeaveNothing) {
    TempFolder folder;
    auto db = sqlite::Database::open(folder.file("t.sqlite"));
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL)").ok());

    auto insert = [&](std::int64_t id) -> Status {
        auto s = TRY(db->prepare("INSERT INTO t (id, name) VALUES (?, ?)"));
        s.bind(1, id).bind(2, "n");
        return s.run();
    };
    auto failed = sqlite::in_transaction(*db, [&]() -> Status {
        TRY(insert(1));
        TRY(insert(2));
        return insert(1);
    });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "UNIQUE constraint failed: t.id");
    EXPECT_EQ(count_rows(*db), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(db->handle())) << "the transaction was left open";

    auto stored = sqlite::in_transaction(*db, [&]() -> Status {
        TRY(insert(1));
        return insert(2);
    });
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(count_rows(*db), 2);
    EXPECT_EQ(db->last_insert_rowid(), 2);
}

TEST(Sqlite, MessagesAreSqlitesOwn) {
    TempFolder folder;
    auto db = sqlite::Database::open(folder.file("t.sqlite"));
    ASSERT_TRUE(db.ok());
    auto bad = db->prepare("SELEC 1");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "near \"SELEC\": syntax error");
    ASSERT_TRUE(db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL)").ok());
    auto s = db->prepare("INSERT INTO t (id, name) VALUES (?, ?)");
    ASSERT_TRUE(s.ok());
    s->bind(1, std::int64_t{1}).bind_null(2);
    auto step = s->step();
    ASSERT_FALSE(step.ok());
    EXPECT_EQ(step.error(), "NOT NULL constraint failed: t.name");
    // A binding past the last parameter is reported by the next step.
    auto range = db->prepare("SELECT ?");
    ASSERT_TRUE(range.ok());
    range->bind(2, std::int64_t{1});
    auto stepped = range->step();
    ASSERT_FALSE(stepped.ok());
    EXPECT_EQ(stepped.error(), "column index out of range");

    auto missing = sqlite::Database::open(folder.file("no/such/t.sqlite"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "unable to open database file");
}

TEST(Sqlite, ReadsWhatItBinds) {
    auto db = sqlite::Database::open(":memory:");
    ASSERT_TRUE(db.ok());
    auto s = db->prepare("SELECT ?, ?, ?, ?, ?");
    ASSERT_TRUE(s.ok());
    std::string with_nul("a\0b", 3);
    s->bind(1, std::int64_t{-9223372036854775807 - 1}).bind(2, 0.5).bind(3, with_nul).bind(4, std::optional<std::int64_t>())
        .bind_blob(5, std::string_view("\x00\xFF", 2));
    ASSERT_TRUE(*s->step());
    EXPECT_EQ(s->column_int64(0), -9223372036854775807 - 1);
    EXPECT_EQ(s->column_double(1), 0.5);
    EXPECT_EQ(s->column_text(2), with_nul);
    EXPECT_TRUE(s->is_null(3));
    EXPECT_EQ(s->column_optional_int64(3), std::nullopt);
    EXPECT_EQ(s->column_text(4), std::string("\x00\xFF", 2));
    EXPECT_FALSE(*s->step());
}

// A value written in place keeps its length and storage class; bytes past its end, a missing
// row and a number are refused.
TEST(Sqlite, WritesAStoredValueInPlace) {
    auto db = sqlite::Database::open(":memory:");
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec("CREATE TABLE t(v); INSERT INTO t VALUES ('......'), (x'000000'), (7)").ok());
    {
        auto text = db->write_value("t", "v", 1);
        ASSERT_TRUE(text.ok()) << text.error();
        EXPECT_TRUE(text->write("ab", 0).ok());
        EXPECT_TRUE(text->write("yz", 4).ok());
        EXPECT_FALSE(text->write("!!", 5).ok());  // past the end: nothing of it written
        EXPECT_TRUE(text->close().ok());
        auto blob = db->write_value("t", "v", 2);
        ASSERT_TRUE(blob.ok());
        EXPECT_TRUE(blob->write("\x01\x02", 1).ok());
    }  // closed by its destructor
    auto rows = db->prepare("SELECT typeof(v), hex(v) FROM t ORDER BY rowid");
    ASSERT_TRUE(rows.ok());
    std::vector<std::string> stored;
    while (*rows->step()) stored.push_back(rows->column_text(0) + " " + rows->column_text(1));
    EXPECT_EQ(stored, (std::vector<std::string>{"text 61622E2E797A", "blob 000102", "integer 37"}));
    EXPECT_FALSE(db->write_value("t", "v", 3).ok());
    EXPECT_FALSE(db->write_value("t", "v", 4).ok());
}

TEST(OsError, DescriptionThenNumber) {
    EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied (os error 13)");
}

TEST(Clock, TestsCanReplaceIt) {
    Milliseconds before = now_ms();
    EXPECT_GT(before, 1'600'000'000'000);  // after September 2020
    Milliseconds t = 1000;
    set_clock_for_testing([&] { return t++; });
    EXPECT_EQ(now_ms(), 1000);
    EXPECT_EQ(now_ms(), 1001);
    set_clock_for_testing({});
    EXPECT_GE(now_ms(), before);
}

TEST(Clock, StampsRefuseAClockBefore1970) {
    set_clock_for_testing([] { return Milliseconds{0}; });
    EXPECT_EQ(current_time_millis().value(), 0);
    set_clock_for_testing([] { return Milliseconds{-1}; });
    auto refused = current_time_millis();
    set_clock_for_testing({});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "second time provided was later than self");
}

TEST(FailFastDeathTest, ReportsThenEndsAtOnce) {
    EXPECT_DEATH(fail_fast("broken built-in text"), "eluvora: fatal: broken built-in text");
    Result<int> broken = fail("no such table: verses");
    EXPECT_DEATH(expect_ok(std::move(broken), "reading the built-in Bible"),
                 "reading the built-in Bible: no such table: verses");
    EXPECT_EQ(expect_ok(Result<int>(4), "fine"), 4);
}

TEST(WorkerPool, RunsBlockingTasksSideBySide) {
    runtime::WorkerPool pool(8, std::chrono::milliseconds(50));
    std::atomic<int> inside{0}, most{0}, done{0};
    for (int k = 0; k < 4; ++k) {
        pool.spawn([&] {
            int now = ++inside;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Each task waits for all four to be running: a pool that ran them one by one
            // would never get past this.
            for (int spin = 0; spin < 2000 && most.load() < 4; ++spin) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --inside;
            ++done;
        });
    }
    pool.wait_idle();
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(most.load(), 4);
}

// A burst of tasks: a pool that already has one idle thread gets two tasks that block and then a
// quick one. Each must get its own thread; the quick one must not wait behind the blocked ones.
TEST(WorkerPool, QuickTaskDoesNotWaitBehindBlockedTasksInABurst) {
    runtime::WorkerPool pool(8, std::chrono::seconds(60));
    pool.spawn([] {});
    pool.wait_idle();  // one thread now waits, idle

    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::latch both_blocked(2);
    auto blocked = [&] {
        both_blocked.count_down();
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released; });
    };
    std::promise<void> quick_ran;
    auto quick_done = quick_ran.get_future();
    pool.spawn(blocked);
    pool.spawn(blocked);
    pool.spawn([&] { quick_ran.set_value(); });

    // The bound only keeps a faulty pool from hanging the test: a sound one answers at once.
    bool ran = quick_done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    bool both = both_blocked.try_wait();
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    pool.wait_idle();
    EXPECT_TRUE(ran) << "the quick task waited for a blocked one";
    EXPECT_TRUE(both);
}

// A burst larger than a lane's threads: every thread of the shared lane waits (as writers wait on
// the library's write lock) and more tasks queue behind them. A read sent after the burst runs at
// once in its own lane; the queued tasks still run once the lane frees up.
TEST(WorkerPool, ReadRunsBesideAFullSharedLane) {
    runtime::WorkerPool pool(2, std::chrono::seconds(60));
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::latch both_blocked(2);
    std::vector<int> order;
    auto blocked = [&] {
        both_blocked.count_down();
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released; });
    };
    pool.spawn(blocked);
    pool.spawn(blocked);
    for (int k = 0; k < 5; ++k)
        pool.spawn([&, k] {
            std::lock_guard lock(mutex);
            order.push_back(k);
        });
    both_blocked.wait();
    std::promise<void> read_ran;
    auto read_done = read_ran.get_future();
    pool.spawn([&] { read_ran.set_value(); }, runtime::Lane::Reads);

    // The bound only keeps a faulty pool from hanging the test: a sound one answers at once.
    bool ran = read_done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    bool queued_waited = false;
    {
        std::lock_guard lock(mutex);
        queued_waited = order.empty();
        released = true;
    }
    changed.notify_all();
    pool.wait_idle();
    EXPECT_TRUE(ran) << "the read waited behind the shared lane's queue";
    EXPECT_TRUE(queued_waited) << "the shared lane ran more tasks than its threads";
    EXPECT_EQ(order.size(), 5u);
}
