// Small sources for the commentary tests and a library file in a temporary folder.
#pragma once

#include "commentaries/records.hpp"
#include "storage/database.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eluvora::commentaries::testing {

// Makes commentary records with short defaults, and opens a real library database on disk for
// tests that need one. A test names just the fields it cares about.
inline CommentaryEntry entry(std::string author, std::string quote, std::string source = "s",
                             std::optional<std::uint32_t> end_verse = std::nullopt) {
    return {std::move(author), std::move(quote), std::move(source), end_verse};
}

inline CommentaryPassage passage(std::string code, std::uint32_t chapter, std::uint32_t verse,
                                 std::vector<CommentaryEntry> entries = {entry("A", "q")}) {
    return {std::move(code), chapter, verse, std::move(entries)};
}

// An open library (migrated) in a fresh folder.
struct Library {
    // Members are built in this order: the path needs the folder and the database needs the path.
    // Destruction runs backwards, so the database closes before its folder goes.
    test_support::TempFolder folder;
    std::string path = folder.file("library.sqlite");
    sqlite::Database db = [this] {
        auto opened = library::open_library_database(path);
        if (!opened.ok()) ADD_FAILURE() << opened.error();
        return std::move(opened).value();
    }();

    std::int64_t count(const std::string& table) {
        // SQLite cannot bind a table name as a parameter, so it is joined into the statement.
        auto statement = db.prepare("SELECT count(*) FROM " + table);
        EXPECT_TRUE(statement.ok());
        EXPECT_TRUE(*statement->step());
        return statement->column_int64(0);
    }
};

}  // namespace eluvora::commentaries::testing
