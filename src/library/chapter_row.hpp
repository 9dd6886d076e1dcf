// The leading fields of every listed row that names a chapter of an installed translation (a
// highlight, a visited chapter, a verse found): translation id, book code, chapter, book name,
// abbreviation, language and direction, read from the first seven columns of a row and
// written under their JSON keys. `Row` is any record with those seven members.
#pragma once

#include "storage/database.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace eluvora::library {

// Columns 0..6 of the current row, in the order above; a chapter outside the unsigned 32-bit
// range fails with STORED_CHAPTER_OUT_OF_RANGE.
template <typename Row>
Status read_chapter_columns(const sqlite::Statement& statement, Row& row) {
    row.translation_id = statement.column_int64(0);
    row.book_code = statement.column_text(1);
    row.chapter = TRY(stored_chapter_number(statement, 2));
    row.book_name = statement.column_text(3);
    row.abbreviation = statement.column_text(4);
    row.language = statement.column_text(5);
    row.direction = statement.column_text(6);
    return ok();
}

// "translationId" · "bookCode" · "chapter" · "bookName" · "abbreviation" · "language" ·
// "direction", into the object `out` has open.
template <typename Row>
void write_chapter_keys(json::Writer& out, const Row& row) {
    out.key("translationId").number(row.translation_id);
    out.key("bookCode").string(row.book_code);
    out.key("chapter").number(row.chapter);
    out.key("bookName").string(row.book_name);
    out.key("abbreviation").string(row.abbreviation);
    out.key("language").string(row.language);
    out.key("direction").string(row.direction);
}

}  // namespace eluvora::library
