// The library listing: translations by name with their books and chapter numbers, and the
// newest reading position. It reads committed data outside any transaction.
#include "library/library_listing.hpp"

#include "storage/database.hpp"

namespace eluvora::library {

// load_library fills a Library in three stages, and serialize turns it into JSON without touching
// the database again. All translations are read first, then two statements are run again for each
// translation and each book, and last comes the single newest position. The first failure ends the
// load, so a caller gets a whole Library or an error, not a part of one.
std::string Library::serialize() const {
    json::Writer w;
    w.begin_object().key("translations").begin_array();
    for (const LibraryTranslation& t : translations) {
        w.begin_object();
        w.key("id").number(t.id);
        w.key("name").string(t.name);
        w.key("abbreviation").string(t.abbreviation);
        w.key("language").string(t.language);
        w.key("attribution").string(t.attribution);
        w.key("direction").string(t.direction);
        w.key("books").begin_array();
        for (const LibraryBook& book : t.books) {
            w.begin_object().key("code").string(book.code).key("name").string(book.name).key("chapters").begin_array();
            for (std::uint32_t chapter : book.chapters) w.number(chapter);
            w.end_array().end_object();
        }
        w.end_array().end_object();
    }
    // The key is written whether or not a position exists, so a library nobody has read in still
    // answers with "position":null.
    w.end_array().key("position");
    if (position) position->serialize(w);
    else w.null();
    w.end_object();
    return w.take();
}

Result<Library> load_library(sqlite::Database& db) {
    Library library;
    auto translations = TRY(db.prepare("SELECT id, name, abbreviation, language, attribution, direction FROM translations ORDER BY name"));
    while (TRY(translations.step())) {
        LibraryTranslation t;
        t.id = translations.column_int64(0);
        t.name = translations.column_text(1);
        t.abbreviation = translations.column_text(2);
        t.language = translations.column_text(3);
        t.attribution = translations.column_text(4);
        t.direction = translations.column_text(5);
        library.translations.push_back(std::move(t));
    }
    // Both statements are prepared once, outside the loop, and only given new parameters inside
    // it.
    auto books = TRY(db.prepare("SELECT code, name FROM books WHERE translation_id = ?1 ORDER BY ordinal"));
    auto chapters = TRY(db.prepare("SELECT number FROM chapters WHERE translation_id = ?1 AND book_code = ?2 ORDER BY number"));
    for (LibraryTranslation& t : library.translations) {
        // SQLite refuses new parameters on a statement that has been stepped and not reset, so the
        // reset must come before bind.
        TRY(books.reset());
        books.bind(1, t.id);
        while (TRY(books.step())) t.books.push_back(LibraryBook{books.column_text(0), books.column_text(1), {}});
        // The loop above has finished adding books, so these references into the vector stay
        // valid.
        for (LibraryBook& book : t.books) {
            TRY(chapters.reset());
            chapters.bind(1, t.id).bind(2, book.code);
            while (TRY(chapters.step())) book.chapters.push_back(TRY(stored_chapter_number(chapters, 0)));
        }
    }
    auto position = TRY(db.prepare(
        "SELECT translation_id, book_code, chapter FROM reading_positions ORDER BY updated_at DESC LIMIT 1"));
    // No row here is no failure: position stays empty.
    if (TRY(position.step())) {
        ReadingPosition p;
        p.translation_id = position.column_int64(0);
        p.book_code = position.column_text(1);
        p.chapter = TRY(stored_chapter_number(position, 2));
        library.position = std::move(p);
    }
    return library;
}

}  // namespace eluvora::library
