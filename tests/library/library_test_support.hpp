// Shared pieces of the library tests: a temporary folder per test, libraries built at any
// older schema version from the step texts themselves, and small query helpers that turn
// rows into text so that tables can be compared whole.
#pragma once

#include "library/database.hpp"
#include "library/migrations.hpp"
#include "support/sqlite.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace eluvora::library::testing {

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 ("eluvora-library-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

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

}  // namespace eluvora::library::testing
