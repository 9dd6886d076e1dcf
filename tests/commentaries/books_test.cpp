// Stored PDFs found by the digest of their decoded bytes: the commentary books of a book list
// and the PDF a citation names.
#include "commentaries/books.hpp"
#include "commentary_test_support.hpp"
#include "support/base64.hpp"
#include "support/sha256.hpp"

#include <gtest/gtest.h>

namespace eluvora::commentaries {
namespace {

// Stores study resources in a temporary library and checks which of them the two lookups accept.
// Each PDF is kept as base64 inside a JSON document, and a lookup compares the SHA-256 of the
// decoded bytes with the digest it was given. The book list also demands the book's name with
// ".pdf" added, whereas a citation treats its title as a preference. Row ids rise with each
// insert, so a later add is the newer resource.
class StoredPdfs : public ::testing::Test {
protected:
    // Adds a study resource; `format` null stores no document (a text resource).
    std::int64_t add(const std::string& name, const char* format, const std::string& data_json) {
        auto insert = library.db.prepare("INSERT INTO study_resources(name,text,created_at,document) VALUES(?1,'',0,?2)");
        EXPECT_TRUE(insert.ok());
        insert->bind(1, name);
        // A parameter left unbound is NULL in SQLite, which gives the text resource its missing
        // document. The data is spliced in as raw JSON, so callers bring their own quotes or pass
        // null.
        if (format)
            insert->bind(2, std::string(R"({"format":")") + format + R"(","data":)" + data_json + "}");
        EXPECT_TRUE(insert->run().ok());
        return library.db.last_insert_rowid();
    }
    std::int64_t add_pdf(const std::string& name, const std::string& bytes) {
        return add(name, "pdf", "\"" + encode_base64(bytes) + "\"");
    }
    Result<std::optional<std::int64_t>> cited(const std::string& title, const std::string& sha) {
        return find_cited_pdf(library.path, title, sha);
    }

    testing::Library library;
    const std::string book = "%PDF-1.4 a commentary book";
    const std::string other = "%PDF-1.4 another book";
};

TEST_F(StoredPdfs, BooksCountOnlyUnderTheirNameWithTheirBytes) {
    const std::string list = R"([{"id":"john-notes","name":"Notes on John","author":"x","sha256":")" + sha256_hex(book) +
                             R"("},{"id":"acts-notes","name":"Notes on Acts","sha256":")" + sha256_hex(other) + R"("}])";
    auto found = [&](std::optional<std::string> id) {
        auto books = get_downloaded_commentary_books(library.path, id, list);
        EXPECT_TRUE(books.ok()) << books.error();
        std::string text;
        for (const auto& [key, resource] : *books) text += key + "=" + std::to_string(resource) + " ";
        return text;
    };
    EXPECT_EQ(found(std::nullopt), "");
    add_pdf("Notes on John.pdf", other);                 // the name with other bytes
    add_pdf("notes on john.pdf", book);                  // the bytes under another name
    add("Notes on John.pdf", "epub", "\"" + encode_base64(book) + "\"");
    EXPECT_EQ(found(std::nullopt), "");
    const std::int64_t john = add_pdf("Notes on John.pdf", book);
    EXPECT_EQ(found(std::nullopt), "john-notes=" + std::to_string(john) + " ");
    EXPECT_EQ(found("john-notes"), "john-notes=" + std::to_string(john) + " ");
    EXPECT_EQ(found("John-Notes"), "");
    // The bytes of this book are in the library, but under the name of the John notes, so they do
    // not count.
    EXPECT_EQ(found("acts-notes"), "");

    // An entry without a digest makes the call fail instead of being skipped.
    EXPECT_FALSE(get_downloaded_commentary_books(library.path, std::nullopt, R"([{"id":"a","name":"b"}])").ok());
    EXPECT_TRUE(parse_commentary_books(commentary_books_text()).ok());
}

TEST_F(StoredPdfs, CitationsPreferTheTitleThenTheNewest) {
    const std::int64_t older = add_pdf("First.pdf", book);
    const std::int64_t newer = add_pdf("Second.pdf", book);
    add("Broken.pdf", "pdf", "\"not base64!\"");
    add("Notes.txt", nullptr, "");
    std::string upper = sha256_hex(book);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    EXPECT_EQ(*cited("First.pdf", sha256_hex(book)), older);
    EXPECT_EQ(*cited("Unknown title", upper), newer);
    // The title matches a resource whose data does not decode. That row is passed over without an
    // error, and the newest PDF with the right bytes answers instead.
    EXPECT_EQ(*cited("Broken.pdf", sha256_hex(book)), newer);
    EXPECT_EQ(*cited("First.pdf", sha256_hex(other)), std::nullopt);
    EXPECT_EQ(*cited("First.pdf", "not a digest"), std::nullopt);

    add("Null.pdf", "pdf", "null");
    // No stored resource has this digest, so no match can answer the search. A null where the
    // base64 text belongs makes the lookup fail, unlike the undecodable text above, which is
    // merely no match.
    auto invalid = cited("Unknown title", sha256_hex(other));
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error(), "Invalid type");
}

}  // namespace
}  // namespace eluvora::commentaries
