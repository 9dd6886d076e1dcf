// Shared pieces of the library tests: a temporary folder per test, libraries built at any
// older schema version from the step texts themselves, and small query helpers that turn
// rows into text so that tables can be compared whole.
#pragma once

#include "library/routes.hpp"
#include "storage/database.hpp"
#include "storage/migrations.hpp"
#include "support/clock.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"
#include "support/route_call.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace eluvora::library::testing {

using test_support::TempFolder;

inline sqlite::Database must(Result<sqlite::Database> result) {
    if (!result.ok()) ADD_FAILURE() << result.error();
    return std::move(result).value();
}

// A plain connection with foreign keys on, as the program's own connections have them,
// without any migration.
inline sqlite::Database open_raw(const std::string& path) {
    auto db = must(sqlite::Database::open(path));
    EXPECT_TRUE(db.exec("PRAGMA foreign_keys = ON;").ok());
    return db;
}

// A library file at `version`, built by running steps 1..version exactly as an older
// program did.
inline sqlite::Database make_library_at(const std::string& path, std::uint32_t version) {
    auto db = open_raw(path);
    EXPECT_TRUE(db.exec("BEGIN IMMEDIATE;").ok());
    for (std::uint32_t step = 1; step <= version; ++step) {
        auto ran = run_sql_batch(db, LIBRARY_MIGRATIONS[step - 1]);
        EXPECT_TRUE(ran.ok()) << "step " << step << ": " << (ran.ok() ? "" : ran.error());
    }
    EXPECT_TRUE(db.exec("COMMIT;").ok());
    return db;
}

inline void exec_ok(sqlite::Database& db, const std::string& sql) {
    auto done = db.exec(sql);
    ASSERT_TRUE(done.ok()) << sql << ": " << (done.ok() ? "" : done.error());
}

// Every row of a query, each as its columns' text joined by "|" (NULL shown as "∅").
inline std::vector<std::string> rows(sqlite::Database& db, const std::string& sql) {
    std::vector<std::string> out;
    auto statement = db.prepare(sql);
    if (!statement.ok()) {
        ADD_FAILURE() << sql << ": " << statement.error();
        return out;
    }
    while (true) {
        auto row = statement->step();
        if (!row.ok()) {
            ADD_FAILURE() << sql << ": " << row.error();
            return out;
        }
        if (!*row) break;
        std::string line;
        for (int column = 0; column < statement->column_count(); ++column) {
            if (column > 0) line += "|";
            line += statement->is_null(column) ? "∅" : statement->column_text(column);
        }
        out.push_back(line);
    }
    return out;
}

inline std::int64_t scalar(sqlite::Database& db, const std::string& sql) {
    auto statement = db.prepare(sql);
    if (!statement.ok()) {
        ADD_FAILURE() << sql << ": " << statement.error();
        return -1;
    }
    auto row = statement->step();
    if (!row.ok() || !*row) {
        ADD_FAILURE() << sql << ": no row";
        return -1;
    }
    return statement->column_int64(0);
}

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small library of two translations, written as the install writes them:
//   1 "TST" en ltr: GEN (introduction, 1, 2), EXO 1, PSA 23      2 "SEC" am rtl: GEN 1
inline constexpr const char* GEN_1 =
    R"({"number":1,"content":[{"type":"element","tag":"para","attributes":{"style":"p"},"children":[)"
    R"({"type":"element","tag":"verse","attributes":{"number":"1","sid":"GEN 1:1","style":"v"},"children":[]},)"
    R"({"type":"text","text":"In the beginning God created the heaven and the earth."}]}]})";

inline void add_test_bible(const std::string& path) {
    auto db = must(open_library_database(path));
    exec_ok(db, std::string(R"sql(
        INSERT INTO translations VALUES (1, 'Test Bible', 'TST', 'en', '', 'ltr');
        INSERT INTO translations VALUES (2, 'Second Bible', 'SEC', 'am', 'Public domain', 'rtl');
        UPDATE translation_ids SET last_id = 2;
        INSERT INTO books VALUES (1, 'GEN', 'Genesis', 1), (1, 'EXO', 'Exodus', 2), (1, 'PSA', 'Psalms', 19),
                                 (2, 'GEN', 'ዘፍጥረት', 1);
        INSERT INTO chapters VALUES (1, 'GEN', 0, '{"number":0,"content":[]}'),
                                    (1, 'GEN', 1, ')sql") + GEN_1 + R"sql('),
                                    (1, 'GEN', 2, '{"number":2,"content":[]}'),
                                    (1, 'EXO', 1, '{"number":1,"content":[]}'),
                                    (1, 'PSA', 23, '{"number":23,"content":[]}'),
                                    (2, 'GEN', 1, '{"number":1,"content":[]}');
        INSERT INTO verses VALUES (1, 'GEN', 1, '1', 1, 'In the beginning God created the heaven and the earth.'),
                                  (1, 'GEN', 1, '2', 2, 'And the earth was without form, and void.'),
                                  (1, 'GEN', 1, '3', 3, 'And God said, Let there be light.'),
                                  (1, 'GEN', 2, '1', 32, 'Thus the heavens and the earth were finished.'),
                                  (1, 'EXO', 1, '1', 1, 'Now these are the names.'),
                                  (1, 'PSA', 23, '1', 1, 'The LORD is my shepherd; I shall not want.'),
                                  (2, 'GEN', 1, '1', 1, 'በመጀመሪያ');
    )sql");
}

// Runs one command of the library's routes through the dispatcher, as a task on the worker
// pool: the body reads its arguments from the JSON object text and answers JSON text or a
// sentence.
inline Result<std::string> invoke(const std::string& library_path, const std::string& name,
                                  const std::string& args = "{}") {
    eluvora::testing::RouteCaller caller(commands::library_routes());
    caller.app().library_path = library_path;
    const commands::Route* route = caller.route(name);
    if (!route) {
        ADD_FAILURE() << name << " is not routed";
        return fail("not routed");
    }
    EXPECT_EQ(route->runs, commands::Runs::Task) << name;
    return caller.call(name, args);
}

// The answer's JSON text, or "error: <sentence>".
inline std::string answer(const Result<std::string>& result) {
    return result.ok() ? *result : "error: " + result.error();
}

// A test on add_test_bible's library in a folder of its own, under a clock that reads m_now;
// `call` runs one library command on it and gives its answer.
class TestBibleLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        add_test_bible(m_path);
        set_clock_for_testing([this] { return m_now.load(); });
    }
    void TearDown() override { set_clock_for_testing({}); }

    std::string call(const std::string& name, const std::string& args = "{}") {
        return answer(invoke(m_path, name, args));
    }

    TempFolder m_folder;
    std::string m_path = m_folder.file("library.sqlite");
    std::atomic<Milliseconds> m_now{1'700'000'000'000};
};

}  // namespace eluvora::library::testing
