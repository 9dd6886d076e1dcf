// Shared pieces of the install tests: a library in a temporary folder, small USX books, and
// queries that turn rows into text so that whole tables compare at once.
#pragma once

#include "storage/database.hpp"
#include "translations/install.hpp"
#include "support/sqlite.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace eluvora::usx_testing {

// A library file in a temporary folder of its own.
class TempLibrary {
public:
    const std::filesystem::path& folder() const { return m_folder.path(); }
    std::string path() const { return m_folder.file("library.sqlite"); }

    sqlite::Database open() const {
        auto db = library::open_library_database(path());
        if (!db.ok()) ADD_FAILURE() << db.error();
        return std::move(db).value();
    }

private:
    test_support::TempFolder m_folder;
};

// A USX 3 book: chapters 1..chapters, each with verses 1..verses reading "<code> c:v".
inline std::string book_usx(const std::string& code, int chapters = 1, int verses = 2, const std::string& name = "") {
    std::string out = "<usx version=\"3.0\"><book code=\"" + code + "\" style=\"id\"/>";
    if (!name.empty()) out += "<para style=\"toc2\">" + name + "</para>";
    for (int c = 1; c <= chapters; ++c) {
        out += "<chapter number=\"" + std::to_string(c) + "\" style=\"c\"/><para style=\"p\">";
        for (int v = 1; v <= verses; ++v)
            out += "<verse number=\"" + std::to_string(v) + "\" style=\"v\"/>" + code + " " + std::to_string(c) + ":" +
                   std::to_string(v) + " ";
        out += "</para>";
    }
    return out + "</usx>";
}

inline scripture::ImportRequest request_for(std::vector<scripture::UsxFile> files, const std::string& abbreviation = "TST",
                                            const std::string& language = "en") {
    scripture::ImportRequest request;
    request.metadata = {"Test Bible", abbreviation, language, "Public domain", "ltr"};
    request.files = std::move(files);
    return request;
}

inline scripture::UsxFile file_for(const std::string& code, int chapters = 1, int verses = 2) {
    return {code + ".usx", book_usx(code, chapters, verses)};
}

// Every row of a query as "a|b|c", rows joined by "\n".
inline std::string rows(sqlite::Database& db, const std::string& sql) {
    auto statement = db.prepare(sql);
    if (!statement.ok()) {
        ADD_FAILURE() << statement.error();
        return {};
    }
    std::string out;
    while (true) {
        auto row = statement->step();
        if (!row.ok()) {
            ADD_FAILURE() << row.error();
            return out;
        }
        if (!*row) break;
        if (!out.empty()) out += "\n";
        for (int i = 0; i < statement->column_count(); ++i) {
            if (i) out += "|";
            out += statement->is_null(i) ? std::string("NULL") : statement->column_text(i);
        }
    }
    return out;
}

}  // namespace eluvora::usx_testing
