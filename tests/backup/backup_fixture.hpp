// Shared pieces of the backup tests: libraries in temporary folders seeded with the same two
// small Bibles, commands called through the real dispatcher, envelopes around exported data,
// and a fingerprint of a library's files to show that a call wrote nothing.
#pragma once

#include "storage/database.hpp"
#include "support/json.hpp"
#include "support/sha256.hpp"
#include "support/sqlite.hpp"
#include "support/temp_folder.hpp"
#include "support/route_call.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace eluvora::backup::testing {

inline constexpr const char* BACKUP_ID = "0b6f2c1e-93a4-4d5b-8e7f-1a2b3c4d5e6f";

// translation 1 "TST" (en): JHN "John" chapter 3 with labels 1..5
// translation 2 "SEC" (am): GEN "Genesis" chapter 1 with labels 1, 2, 2a, 3
inline void seed_bibles(const std::string& path) {
    auto db = library::open_library_for_command(path);
    ASSERT_TRUE(db.ok()) << db.error();
    auto done = db->exec(R"(
        INSERT INTO translations VALUES (1, 'Test Bible', 'TST', 'en', '', 'ltr');
        INSERT INTO translations VALUES (2, 'Second Bible', 'SEC', 'am', '', 'rtl');
        INSERT INTO books VALUES (1, 'JHN', 'John', 43), (2, 'GEN', 'Genesis', 1);
        INSERT INTO chapters VALUES (1, 'JHN', 3, '{"number":3,"content":[]}'), (2, 'GEN', 1, '{"number":1,"content":[]}');
        INSERT INTO verses VALUES (1, 'JHN', 3, '1', 1, 'a'), (1, 'JHN', 3, '2', 2, 'b'), (1, 'JHN', 3, '3', 3, 'c'),
                                  (1, 'JHN', 3, '4', 4, 'd'), (1, 'JHN', 3, '5', 5, 'e'),
                                  (2, 'GEN', 1, '1', 1, 'h'), (2, 'GEN', 1, '2', 2, 'i'),
                                  (2, 'GEN', 1, '2a', 3, 'j'), (2, 'GEN', 1, '3', 4, 'k');
    )");
    ASSERT_TRUE(done.ok()) << done.error();
}

// The SHA-256 of the library file and its write-ahead log: equal before and after a call
// only when the call wrote nothing.
inline std::string fingerprint(const std::string& path) {
    std::string all;
    for (const std::string& file : {path, path + "-wal"}) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        all += sha256_hex(bytes.str());
    }
    return all;
}

// A study backup file around exported data.
inline std::string envelope(const std::string& data, int version = 3, const std::string& backup_id = BACKUP_ID) {
    return R"({"format":"eluvora-study","version":)" + std::to_string(version) + R"(,"backupId":")" + backup_id +
           R"(","data":)" + data + R"(,"preferences":{"theme":"light"},"workspaces":{"saved":[],"last":null}})";
}

// Command arguments carrying one text member.
inline std::string contents_argument(const std::string& contents) {
    json::Writer out;
    out.begin_object().key("contents").string(contents).end_object();
    return out.take();
}

class BackupLibrary : public ::testing::Test {
protected:
    BackupLibrary() {
        path = m_root.file("a/library.sqlite");
        other_path = m_root.file("b/library.sqlite");
    }
    void SetUp() override {
        seed_bibles(path);
        seed_bibles(other_path);
    }

    // Calls a command on the library at `library`.
    Result<std::string> call(const std::string& library, const std::string& name, const std::string& args = "{}") {
        caller.app().library_path = library;
        return caller.call(name, args);
    }
    std::string call_ok(const std::string& library, const std::string& name, const std::string& args = "{}") {
        auto answer = call(library, name, args);
        EXPECT_TRUE(answer.ok()) << name << " " << args << ": " << (answer.ok() ? "" : answer.error());
        return answer.ok() ? answer.value() : std::string();
    }
    void exec(const std::string& library, const std::string& sql) {
        auto db = library::open_library_for_command(library);
        ASSERT_TRUE(db.ok()) << db.error();
        auto done = db->exec(sql);
        ASSERT_TRUE(done.ok()) << done.error();
    }
    // Every row of a query, columns joined by "|" (NULL as "∅").
    std::vector<std::string> rows(const std::string& library, const std::string& sql) {
        std::vector<std::string> out;
        auto db = library::open_library_for_command(library);
        EXPECT_TRUE(db.ok());
        if (!db.ok()) return out;
        auto statement = db->prepare(sql);
        EXPECT_TRUE(statement.ok()) << (statement.ok() ? "" : statement.error());
        if (!statement.ok()) return out;
        while (true) {
            auto row = statement->step();
            if (!row.ok() || !*row) break;
            std::string line;
            for (int c = 0; c < statement->column_count(); ++c) {
                if (c) line += "|";
                line += statement->is_null(c) ? "∅" : statement->column_text(c);
            }
            out.push_back(line);
        }
        return out;
    }

    std::string path;
    std::string other_path;
    eluvora::testing::RouteCaller caller;

private:
    test_support::TempFolder m_root;
};

}  // namespace eluvora::backup::testing
