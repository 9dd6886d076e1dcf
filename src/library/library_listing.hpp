// The library listing: every installed translation with its books and chapters, and the
// newest reading position. The command get_library, which first installs the built-in
// Bibles, lives with the translations (translations/builtin_bibles.hpp).
#pragma once

#include "storage/records.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::library {

struct LibraryBook {
    std::string code;
    std::string name;
    std::vector<std::uint32_t> chapters;  // ascending; 0 first when the book has an introduction
};

struct LibraryTranslation {
    std::int64_t id = 0;
    std::string name;
    std::string abbreviation;
    std::string language;
    std::string attribution;
    std::string direction;
    std::vector<LibraryBook> books;  // in book order
};

struct Library {
    std::vector<LibraryTranslation> translations;  // by name, byte order
    std::optional<ReadingPosition> position;       // the one saved last

    // {"translations":[{"id","name","abbreviation","language","attribution","direction",
    //   "books":[{"code","name","chapters":[…]}]}],"position":null|{…}}, compact.
    std::string serialize() const;
};

// Every translation with its books and chapter numbers, and the newest reading position.
// Reads outside any transaction; a failure is the database's message.
Result<Library> load_library(sqlite::Database& db);

}  // namespace eluvora::library
