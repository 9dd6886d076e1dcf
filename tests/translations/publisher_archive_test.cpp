// Publisher chapter archives: the book list, the archive's limits and layout, the checks on
// books, and a whole Bible made from Debian's KJV SWORD module as chapter pages in UTF-8 and
// windows-1252, imported and compared verse by verse with the module.
#include "catalogs/book_order.hpp"
#include "translations/usx.hpp"
#include "translations/wordproject.hpp"

#include "translations/bibles_test_support.hpp"
#include "translations/kjv_pages.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace eluvora::scripture {
namespace {

using bibles_testing::error_of;
using bibles_testing::make_zip;
using bibles_testing::ZipItem;
using namespace publisher_testing;

// Packs one ZIP entry for each page that kjv_pages makes, so the whole-Bible test imports pages
// built from the same verses it then compares against. The encoding flag is only handed on; the
// test gives kjv_book_list the same value.
std::string kjv_archive(const std::vector<ModuleVerse>& verses, bool windows_1252) {
    std::vector<ZipItem> items;
    for (auto& [name, content] : kjv_pages(verses, windows_1252)) items.push_back({name, content});
    return make_zip(items);
}

// The number goes through from_uint, so this helper cannot produce a negative or fractional one.
// The Format test writes those objects out by hand.
json::Value book_json(std::uint32_t number, const std::string& code, const std::string& name, const std::string& url) {
    return json::Value::object({{"number", json::Value::from_uint(number)},
                                {"code", json::Value::from_string(code)},
                                {"name", json::Value::from_string(name)},
                                {"sourceUrl", json::Value::from_string(url)}});
}

// An empty vector still yields a "books" key holding an empty array, which is a valid list of no
// books. That differs from passing no fields, which is refused as a missing list.
std::map<std::string, json::Value> fields_with(std::vector<json::Value> books) {
    return {{"books", json::Value::array(std::move(books))}};
}

// Number 1 is what ties this book to page folders such as "01", "kj/01" and "B01". The folder in
// the URL need not equal the folder in the archive.
const std::map<std::string, json::Value> genesis = fields_with({book_json(1, "GEN", "Genesis", "https://publisher.example/kj/01/1.htm")});

// The links go in a paragraph outside textBody, so link text such as "2" stays out of the verse
// text. Empty verses leave a textBody with nothing to read, which the "empty page" case relies on.
std::string page(const std::string& verses, const std::string& links = "") {
    return "<html><head><meta charset=\"utf-8\"></head><body><p>" + links + "</p><div id=\"textBody\"><p>" + verses +
           "</p></div></body></html>";
}
// The chapter number is part of the verse text, so a test can tell from an imported verse which
// page it came from.
std::string verse_page(int chapter, const std::string& links = "") {
    return page("<span class=\"verse\" id=\"1\">1</span> Chapter " + std::to_string(chapter) + " text.", links);
}

// The flag is never set, so imports made through this helper run to their end. The cancellation
// checks call import_publisher_archive directly with a flag of their own.
Result<std::vector<UsxFile>> import(const std::map<std::string, json::Value>& fields, const std::string& zip) {
    static const std::atomic<bool> not_cancelled{false};
    return import_publisher_archive(fields, zip, not_cancelled);
}

TEST(PublisherBookList, Format) {
    // A missing "books" field and a malformed one have different sentences. This line pins the
    // first, the loop below the second.
    EXPECT_EQ(error_of(read_publisher_book_list({})), "Missing publisher book list.");
    // The values are, in order: null, an object where an array belongs, a negative number, a
    // fraction, a book without sourceUrl, a book with "number" twice, and a positional book with
    // two items instead of four. The repeated key must be refused although 1 and 2 would each be
    // valid alone.
    const std::vector<json::Value> invalid = {
        json::Value::null(),
        json::Value::object({}),
        json::Value::array({json::Value::object({{"number", json::Value::from_int(-1)}, {"code", json::Value::from_string("GEN")},
                                                 {"name", json::Value::from_string("G")}, {"sourceUrl", json::Value::from_string("u")}})}),
        json::Value::array({json::Value::object({{"number", json::Value::number_literal("1.5")}, {"code", json::Value::from_string("GEN")},
                                                 {"name", json::Value::from_string("G")}, {"sourceUrl", json::Value::from_string("u")}})}),
        json::Value::array({json::Value::object({{"number", json::Value::from_int(1)}, {"code", json::Value::from_string("GEN")},
                                                 {"name", json::Value::from_string("G")}})}),
        json::Value::array({json::Value::object({{"number", json::Value::from_int(1)}, {"number", json::Value::from_int(2)},
                                                 {"code", json::Value::from_string("GEN")}, {"name", json::Value::from_string("G")},
                                                 {"sourceUrl", json::Value::from_string("u")}})}),
        json::Value::array({json::Value::array({json::Value::from_int(1), json::Value::from_string("GEN")})}),
    };
    for (const json::Value& value : invalid)
        EXPECT_EQ(error_of(read_publisher_book_list({{"books", value}})), "Invalid publisher book list.") << json::describe(value);
    // An unknown key is tolerated, unlike a repeated known one.
    json::Value extra_key = book_json(2, "EXO", "Exodus", "https://p.example/02/1.htm");
    extra_key.members.push_back({"testament", json::Value::from_string("old")});
    // The second book uses the positional form: number, code, name, source URL. Its number is the
    // largest a 32-bit unsigned integer holds, and its URL "u" passes because the list reader does
    // not check URLs; that fault appears only on import.
    const auto books = read_publisher_book_list(fields_with(
        {extra_key, json::Value::array({json::Value::from_uint(4294967295u), json::Value::from_string("LEV"),
                                        json::Value::from_string("Leviticus"), json::Value::from_string("u")})}));
    ASSERT_TRUE(books.ok()) << books.error();
    ASSERT_EQ(books->size(), 2u);
    EXPECT_EQ((*books)[0].code, "EXO");
    EXPECT_EQ((*books)[1].number, 4294967295u);
    EXPECT_EQ((*books)[1].name, "Leviticus");
}

TEST(PublisherArchive, LayoutAndSelection) {
    std::vector<ZipItem> kj, b_names, html;
    // The same fifty pages are stored under three naming schemes, so any difference between the
    // results comes from the entry names alone.
    for (int c = 1; c <= 50; ++c) {
        kj.push_back({"kj/01/" + std::to_string(c) + ".htm", verse_page(c)});
        char name[32];
        // Zero padding gives C001 to C050, so this layout tests both the letter prefix and leading
        // zeros in the page number.
        std::snprintf(name, sizeof name, "B01/C%03d.htm", c);
        b_names.push_back({name, verse_page(c)});
        html.push_back({"01/" + std::to_string(c) + ".html", verse_page(c)});
    }
    // Folder 02 belongs to no listed book. This content has no verse markup and would be refused
    // as a chapter, so the successful import shows that pages of unlisted books do not stop it.
    kj.push_back({"kj/02/1.htm", "not a page at all \x81"});
    // A directory entry and a stylesheet are not chapter pages; they must be passed over without
    // failing the import.
    kj.push_back({"kj/01/", ""});
    kj.push_back({"kj/style.css", "p {}"});
    const auto from_kj = import(genesis, make_zip(kj));
    ASSERT_TRUE(from_kj.ok()) << from_kj.error();
    ASSERT_EQ(from_kj->size(), 1u);
    EXPECT_EQ((*from_kj)[0].name, "GEN.usx");
    const auto book = parse_usx_book((*from_kj)[0].content);
    ASSERT_TRUE(book.ok()) << book.error();
    EXPECT_EQ(book->verses.size(), 50u);
    // Each page holds one verse, so index 49 is the only verse of chapter 50.
    EXPECT_EQ(book->verses[49].text, "Chapter 50 text.");
    const auto from_b = import(genesis, make_zip(b_names));
    ASSERT_TRUE(from_b.ok()) << from_b.error();
    // Equal content shows that entry names leave no trace in the USX.
    EXPECT_EQ((*from_b)[0].content, (*from_kj)[0].content);
    // "1.html" is not a chapter page name, as the page number test also pins, so Genesis ends up
    // with no pages at all.
    EXPECT_EQ(error_of(import(genesis, make_zip(html))), "The publisher archive is missing Genesis. Nothing was installed.");
}

TEST(PublisherArchive, RefusedArchives) {
    const std::string one = verse_page(1);
    // Serves two limits: thirty copies exceed the total for the archive, and one copy with a
    // single byte added, 5,000,001 bytes, exceeds the size of a page.
    const std::string big(5'000'000, ' ');
    std::vector<ZipItem> thirty;
    // The thirty entries declare 30 x 5,000,000 = 150,000,000 bytes. Their names are not chapter
    // pages, so the total must count entries the import would not otherwise use.
    for (int k = 0; k < 30; ++k) thirty.push_back({"pad/" + std::to_string(k), big});
    std::vector<ZipItem> too_many;
    // The entries are empty, so only their count can cause the refusal.
    for (int k = 0; k < 5001; ++k) too_many.push_back({"x/" + std::to_string(k), "", false});
    // Both books claim number 1, but the pages of a number serve only one book. The error
    // therefore names the second.
    const std::map<std::string, json::Value> two_genesis =
        fields_with({book_json(1, "GEN", "Genesis", "https://p.example/01/1.htm"), book_json(1, "GEX", "Second", "https://p.example/01/1.htm")});
    const std::map<std::string, json::Value> bad_url = fields_with({book_json(1, "GEN", "Genesis", "no url")});
    struct Case {
        const char* fault;
        std::map<std::string, json::Value> fields;
        std::string zip;
        std::string sentence;
    };
    // Several cases differ from a valid archive by one detail. Mode 0120777 carries the Unix file
    // type for a symbolic link. In the gap case, pages 1, 2 and 4 match the links, so only the run
    // of chapter numbers reveals that 3 is absent. In the next case pages 1 and 2 have no gap, and
    // only the link to 3 shows a loss; the two sentences differ by "has missing chapters" and "is
    // missing chapters".
    const std::vector<Case> cases = {
        {"not a zip", genesis, "PK no", "The publisher did not send a Bible ZIP archive."},
        {"5001 entries", genesis, make_zip(too_many), "This Bible archive has too many entries."},
        {"climbing name", genesis, make_zip({{"01/1.htm", one}, {"../x.htm", "x"}}), "This archive contains an unsafe path."},
        {"symbolic link", genesis, make_zip({{"01/1.htm", one}, {"docs/link", "/etc/passwd", true, 0120777}}),
         "Bible archives cannot contain symbolic links."},
        {"declared total", genesis, make_zip(thirty), "This Bible archive exceeds its supported expansion size."},
        {"big page", genesis, make_zip({{"01/1.htm", big + "x"}}), "The publisher chapter exceeds its supported size."},
        {"undecodable page", genesis, make_zip({{"01/1.htm", one}, {"01/2.htm", "<meta charset=utf-8>\x81"}}),
         "01/2.htm: The publisher text contains invalid characters."},
        {"empty page", genesis, make_zip({{"01/1.htm", page("")}}), "01/1.htm: The publisher chapter is empty."},
        {"repeated chapter", genesis, make_zip({{"01/1.htm", one}, {"kj/01/C1.htm", one}}), "This archive repeats a Bible chapter."},
        {"bad source URL", bad_url, make_zip({{"01/1.htm", one}}), "Invalid publisher page URL."},
        {"gap the links agree with", genesis,
         make_zip({{"01/1.htm", verse_page(1, "<a href=\"2.htm\">2</a><a href=\"4.htm\">4</a>")}, {"01/2.htm", verse_page(2)}, {"01/4.htm", verse_page(4)}}),
         "The publisher archive has missing chapters for Genesis. Nothing was installed."},
        {"linked chapter absent", genesis,
         make_zip({{"01/1.htm", verse_page(1, "<a href=\"3.htm\">3</a>")}, {"01/2.htm", verse_page(2)}}),
         "The publisher archive is missing chapters for Genesis. Nothing was installed."},
        {"two books, one number", two_genesis, make_zip({{"01/1.htm", one}}), "The publisher archive is missing Second. Nothing was installed."},
        {"empty archive, a book listed", genesis, make_zip({}), "The publisher archive is missing Genesis. Nothing was installed."},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(import(c.fields, c.zip)), c.sentence) << c.fault;

    // The entry must be stored uncompressed, so that "Chapter 1" stands literally in the ZIP
    // bytes. In compressed data find could return npos, and the index would be out of range.
    // Flipping the lowest bit turns "C" into "B".
    std::string corrupted = make_zip({{"01/1.htm", one + std::string(2000, 'x'), false}});
    corrupted[corrupted.find("Chapter 1")] ^= 1;  // stored data no longer matches its CRC-32
    EXPECT_EQ(error_of(import(genesis, corrupted)), "This Bible archive failed its integrity check.");

    // With no books listed, an empty archive is a success with no files. The same archive fails
    // above once Genesis is listed.
    EXPECT_TRUE(import(fields_with({}), make_zip({}))->empty());
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(error_of(import_publisher_archive(genesis, make_zip({{"01/1.htm", one}}), cancelled)), "Download cancelled.");
    // The flag is still set here, yet the book list error wins: the list is read before
    // cancellation is looked at.
    EXPECT_EQ(error_of(import_publisher_archive({}, make_zip({{"01/1.htm", one}}), cancelled)), "Missing publisher book list.");
}

TEST(PublisherArchiveKjv, WholeBibleVerseByVerse) {
    const std::vector<ModuleVerse> module = read_kjv_module();
    // An absent module fails the test instead of skipping it. The bound lies a little under the
    // 31,102 verses of the KJV, so a partly read module is caught too.
    ASSERT_GT(module.size(), 31'000u) << "the KJV SWORD module (sword-text-kjv, libsword-utils) is not installed";
    // Books count from 0 in the module, so 65 is the last of 66.
    ASSERT_EQ(module.back().book, 65u);
    for (const bool windows_1252 : {false, true}) {
        SCOPED_TRACE(windows_1252 ? "windows-1252" : "UTF-8");
        const auto files = import(kjv_book_list(66, windows_1252), kjv_archive(module, windows_1252));
        ASSERT_TRUE(files.ok()) << files.error();
        ASSERT_EQ(files->size(), 66u);
        // This position runs on across files and is not reset for each book, so the imported files
        // must come in the module's book order.
        std::size_t next = 0, mismatches = 0;
        for (const UsxFile& file : *files) {
            const auto book = parse_usx_book(file.content);
            ASSERT_TRUE(book.ok()) << file.name << ": " << book.error();
            for (const ParsedVerse& verse : book->verses) {
                ASSERT_LT(next, module.size());
                const ModuleVerse& expected = module[next++];
                // The codes stand four characters apart and are three long: book 1 starts at
                // offset 4.
                EXPECT_EQ(book->code, CANONICAL_BOOK_CODES.substr(expected.book * 4, 3));
                if (verse.chapter != expected.chapter || verse.label != expected.label || verse.text != expected.text) {
                    // Each mismatch is counted but only the first three are printed, because one
                    // lost verse would shift the rest and flood the log.
                    if (++mismatches <= 3)
                        ADD_FAILURE() << file.name << " " << verse.chapter << ":" << verse.label << " \"" << verse.text << "\" expected "
                                      << expected.chapter << ":" << expected.label << " \"" << expected.text << "\"";
                }
            }
        }
        // The loops visit only imported verses, so verses lost from the end would go unnoticed
        // without this check.
        EXPECT_EQ(next, module.size());
        EXPECT_EQ(mismatches, 0u);
    }
}

}  // namespace
}  // namespace eluvora::scripture
