// Finding stored PDFs by content for the commentary books and for citations.
#include "commentaries/books.hpp"

#include "storage/database.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"
#include "support/sha256.hpp"

#include <sqlite3.h>

// The second symbol marks the position just past the list's last byte; the distance between the
// two addresses is the length, so no terminator is needed.
extern "C" const char eluvora_data_commentary_books_json[];
extern "C" const char eluvora_data_commentary_books_json_end[];

namespace eluvora::commentaries {

namespace {

const json::RecordShape book_shape{"Book", {"id", "name", "sha256"}};

Result<CommentaryBook> read_book(const json::Value& value) {
    if (!value.is_object()) return json::invalid_type(value, "struct Book");
    auto fields = TRY(json::Fields::read(value, book_shape));
    CommentaryBook book;
    book.id = TRY(json::required_field(fields, "id", json::read_string));
    book.name = TRY(json::required_field(fields, "name", json::read_string));
    book.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    return book;
}

}  // namespace

std::string_view commentary_books_text() {
    return {eluvora_data_commentary_books_json,
            static_cast<std::size_t>(eluvora_data_commentary_books_json_end - eluvora_data_commentary_books_json)};
}

Result<std::vector<CommentaryBook>> parse_commentary_books(std::string_view text) {
    auto value = TRY(json::parse(text));
    return json::read_list<CommentaryBook>(value, read_book);
}

Result<std::optional<std::int64_t>> find_stored_pdf(sqlite::Database& db, const std::optional<std::string>& name,
                                                    std::string_view digest) {
    // A null ?1 switches the name filter off, so one statement serves both kinds of search.
    // Descending ids let the loop return at its first match, which is then the newest.
    auto select = TRY(db.prepare(
        "SELECT id, json_extract(document, '$.data') FROM study_resources "
        "WHERE (?1 IS NULL OR name = ?1) AND json_extract(document, '$.format') = 'pdf' ORDER BY id DESC"));
    select.bind(1, name);
    while (TRY(select.step())) {
        // Tested before the text is read, because SQLite would convert another type to text on
        // request. A document without "$.data" gives NULL here and ends the search with an error,
        // even if an older row would match.
        if (sqlite3_column_type(select.handle(), 1) != SQLITE_TEXT) return fail("Invalid type");
        // Only one decoded PDF is held at a time.
        const auto bytes = decode_base64_strict(select.column_text_view(1));
        if (!bytes) continue;
        if (sha256_hex(*bytes) == digest) return std::optional<std::int64_t>(select.column_int64(0));
    }
    return std::optional<std::int64_t>();
}

Result<std::optional<std::int64_t>> find_cited_pdf(const std::string& library_path, const std::string& title,
                                                   std::string_view sha256) {
    auto db = TRY(library::open_library_for_command(library_path));
    // sha256_hex is compared exactly, so a citation's "AB12" has to become "ab12" first.
    std::string digest(sha256);
    for (char& c : digest)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Trying the title first limits the hashing to PDFs of that name. Only a search that finds
    // nothing falls through to all PDFs; an error is returned at once.
    if (auto titled = TRY(find_stored_pdf(db, title, digest))) return titled;
    return find_stored_pdf(db, std::nullopt, digest);
}

Result<std::map<std::string, std::int64_t>> get_downloaded_commentary_books(const std::string& library_path,
                                                                            const std::optional<std::string>& id,
                                                                            std::string_view books_text) {
    const auto books = TRY(parse_commentary_books(books_text));
    auto db = TRY(library::open_library_for_command(library_path));
    std::map<std::string, std::int64_t> found;
    for (const CommentaryBook& book : books) {
        // An id that is not in the list leaves the map empty and is no error.
        if (id && *id != book.id) continue;
        // The stored name must be the book's name plus ".pdf", and the list's digest is passed on
        // unchanged, so it has to be lower case already. Books without a match are simply absent
        // from the map.
        if (auto resource = TRY(find_stored_pdf(db, book.name + ".pdf", book.sha256))) found[book.id] = *resource;
    }
    return found;
}

}  // namespace eluvora::commentaries
