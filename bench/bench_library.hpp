// Libraries the search and chapter benchmarks run on: the built-in KJV alone, or a reader's large
// library of ten Bibles (the built-in KJV and WEB and eight copies of them under other names and
// abbreviations, every verse in the search index) with 2,000 notes whose texts are runs of verses.
#pragma once

#include "notes/note.hpp"
#include "storage/database.hpp"
#include "support/json.hpp"
#include "translations/builtin_bibles.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace eluvora::bench {

inline void must(const Status& status, const char* what) {
    if (!status.ok()) {
        std::fprintf(stderr, "%s: %s\n", what, status.error().c_str());
        std::exit(1);
    }
}

template <typename T>
T must(Result<T> result, const char* what) {
    if (!result.ok()) {
        std::fprintf(stderr, "%s: %s\n", what, result.error().c_str());
        std::exit(1);
    }
    return std::move(result).value();
}

// The built-in Bibles installed at `path`; with `kjv_only`, the WEB removed again.
inline void make_builtin_library(const std::string& path, bool kjv_only) {
    auto db = must(library::open_library_for_command(path), "open");
    must(library::install_builtin_bibles(db), "install built-in Bibles");
    if (kjv_only) must(db.exec("DELETE FROM translations WHERE abbreviation<>'KJV';"), "remove the WEB");
}

// Ten Bibles and 2,000 notes: the built-in two, then copies of each until there are `bibles`.
inline void make_large_library(const std::string& path, int bibles = 10, int notes = 2000) {
    make_builtin_library(path, false);
    auto db = must(library::open_library_for_command(path), "open");
    must(sqlite::in_transaction(db, [&]() -> Status {
             for (int copy = 2; copy < bibles; ++copy) {
                 const std::string source = copy % 2 == 0 ? "KJV" : "WEB";
                 const std::string suffix = std::to_string(copy);
                 TRY(db.exec("INSERT INTO translations(name, abbreviation, language, attribution, direction) "
                             "SELECT name || ' " + suffix + "', abbreviation || '" + suffix +
                             "', language, attribution, direction FROM translations WHERE abbreviation='" + source + "';"));
                 const std::string id = std::to_string(db.last_insert_rowid());
                 const std::string from = "(SELECT id FROM translations WHERE abbreviation='" + source + "')";
                 TRY(db.exec("INSERT INTO books SELECT " + id + ", code, name, ordinal FROM books WHERE translation_id=" + from + ";"));
                 TRY(db.exec("INSERT INTO chapters SELECT " + id + ", book_code, number, content FROM chapters WHERE translation_id=" + from + ";"));
                 TRY(db.exec("INSERT INTO verses(translation_id, book_code, chapter, label, ordinal, text) SELECT " + id +
                             ", book_code, chapter, label, ordinal, text FROM verses WHERE translation_id=" + from +
                             " ORDER BY rowid;"));
             }
             return ok();
         }),
         "copy Bibles");
    // Each note holds the texts of ten verses of the KJV, from a different place for each note.
    auto verses = must(db.prepare("SELECT group_concat(text, ' ') FROM verses WHERE rowid BETWEEN ?1 AND ?1 + 9 AND "
                                  "translation_id=(SELECT id FROM translations WHERE abbreviation='KJV')"),
                       "prepare");
    must(sqlite::in_transaction(db, [&]() -> Status {
             for (int n = 0; n < notes; ++n) {
                 TRY(verses.reset());
                 verses.bind(1, static_cast<std::int64_t>(n) * 15 + 1);
                 if (!TRY(verses.step()) || verses.is_null(0)) return fail("no verses for a note");
                 std::string text = verses.column_text(0);
                 std::string document = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":)";
                 json::write_string(document, text);
                 document += "}]}]}";
                 notes::SaveNoteRequest request;
                 request.title = "Study " + std::to_string(n);
                 request.content = TRY(json::parse(document));
                 TRY(notes::store_note(db, request));
             }
             return ok();
         }),
         "notes");
}

}  // namespace eluvora::bench
