// The publisher archive route over archives built in the test: every fault an archive from
// outside can carry, the tests against the catalog entry, the about-page notice, the
// published checksum, and the built-in JSON route's coverage tests.
#include "catalogs/hosted.hpp"
#include "support/sha256.hpp"
#include "translations/builtin_bibles.hpp"
#include "translations/catalog_install.hpp"

#include "translations/bibles_test_support.hpp"
#include "translations/usx_test_support.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace eluvora::scripture {
namespace {

using bibles_testing::error_of;
using bibles_testing::make_zip;
using bibles_testing::ZipItem;
using usx_testing::book_usx;

// The flag for calls that must run to their end. Being const, it can be shared between tests,
// because no test can set it and so cancel another; the cancel cases make their own flag.
const std::atomic<bool> not_cancelled{false};

// The entry that the cases start from. Chapter count, download size and extra are left alone, so a
// test sets only those it is about. The VPL file name is set for USX entries as well, where the
// tests expect it to have no effect.
CatalogBible edition(const std::string& format, std::uint64_t books) {
    CatalogBible entry;
    entry.id = "pub-test";
    entry.name = "Publisher Test";
    entry.abbreviation = "PBT";
    entry.language = "en";
    entry.format = format;
    entry.vpl_file = "bible_vpl.txt";
    entry.book_count = books;
    entry.download_url = "https://publisher.test/pbt.zip";
    return entry;
}

// Rewrites the sizes or CRC-32 that both headers of the named entry declare.
enum class Field { Crc = 0, UncompressedSize = 8 };
// Works on its own copy of the archive and patches it in place, so no length or offset moves. A
// Field's value is its distance from the CRC-32: the uncompressed size lies 8 bytes on, behind the
// CRC and the compressed size. That gives 14 + 8 = 22 in a local header and 16 + 8 = 24 in a
// central one.
std::string forge(std::string zip, const std::string& name, Field field, std::uint32_t value) {
    // The letters "PK" can also turn up inside compressed data, so a hit counts only when the full
    // four-byte signature follows. The ++at moves past the hit; without it the same one would be
    // found forever.
    for (std::size_t at = 0; (at = zip.find("PK", at)) != std::string::npos; ++at) {
        std::size_t header, name_at, field_at;
        // In a local header the CRC-32 is at byte 14 and the name at 30; in a central directory
        // header they are at 16 and 46. Patching both keeps the two in agreement, so the only
        // contradiction left is with the data itself.
        if (zip.compare(at, 4, "PK\x03\x04") == 0) header = 30, name_at = at + 30, field_at = at + 14;
        else if (zip.compare(at, 4, "PK\x01\x02") == 0) header = 46, name_at = at + 46, field_at = at + 16;
        else continue;
        (void)header;
        // Compares only as many bytes as the given name has, so an entry whose name merely begins
        // with it matches too. The callers pass archives with a single entry.
        if (zip.compare(name_at, name.size(), name) != 0) continue;
        // Copies the value in the host's byte order, which is the order of the ZIP fields on a
        // little-endian machine.
        std::memcpy(zip.data() + field_at + static_cast<std::size_t>(field), &value, 4);
    }
    return zip;
}

// Every case is read against the same entry, a USX edition of one book, so the expected sentence
// depends on the archive alone.
TEST(PublisherArchive, ArchiveFaults) {
    const std::string oba = book_usx("OBA");
    // One byte more than 40,000,000. A run of a single letter deflates to very little, so the
    // archive stays small while its declared size is over the limit.
    const std::string big(40'000'001, 'a');
    struct Case {
        const char* what;
        std::string zip;
        const char* error;
    };
    std::vector<ZipItem> many;
    // The names f0.txt to f200.txt all differ because libzip refuses to add a name twice. None of
    // them is a Bible text, so the expected sentence also shows that the entry count is judged
    // before the lack of text.
    for (int i = 0; i < 201; ++i) many.push_back({"f" + std::to_string(i) + ".txt", "x"});
    // The entry really holds more than 5000 bytes, yet both headers declare 100.
    const std::string lying = forge(make_zip({{"OBA.usx", oba + std::string(5000, ' ')}}), "OBA.usx",
                                    Field::UncompressedSize, 100);
    const std::string bad_crc = forge(make_zip({{"OBA.usx", oba}}), "OBA.usx", Field::Crc, 0x12345678);
    // "a/../../OBA.usx" goes down one folder and up two, so it ends above the root. The link and
    // the 40 MB file would not be chosen as Bible text, and neither archive holds any, yet the
    // answers name the link and the size: these tests cover each entry, not just the selected
    // ones. In the last case both books are sound and only the count, 2 against 1, is wrong.
    const Case cases[] = {
        {"not a ZIP", "not a zip at all", "The publisher did not send a valid Bible ZIP file."},
        {"201 entries", make_zip(many), "This Bible archive has too many entries."},
        {"climbing name", make_zip({{"a/../../OBA.usx", oba}}), "This archive contains an unsafe path."},
        {"absolute name", make_zip({{"/OBA.usx", oba}}), "This archive contains an unsafe path."},
        {"backslash climb", make_zip({{"..\\OBA.usx", oba}}), "This archive contains an unsafe path."},
        {"drive name", make_zip({{"C:OBA.usx", oba}}), "This archive contains an unsafe path."},
        {"symbolic link, even unselected", make_zip({{"link", "/etc/passwd", true, 0120777}}),
         "Bible archives cannot contain symbolic links."},
        {"declared size over 40 MB, unselected", make_zip({{"big.bin", big}}),
         "The expanded Bible archive exceeds its supported size."},
        {"inflates past its declared size", lying, "This Bible archive failed its integrity check."},
        {"CRC mismatch", bad_crc, "This Bible archive failed its integrity check."},
        {"not UTF-8", make_zip({{"OBA.usx", "<usx>\xff</usx>"}}), "The publisher Bible text is not valid UTF-8."},
        {"book count", make_zip({{"OBA.usx", oba}, {"JUD.usx", book_usx("JUD")}}),
         "Expected 1 books, but the publisher archive contains 2. Nothing was installed."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(read_publisher_archive(edition("usx", 1), c.zip, not_cancelled)), c.error) << c.what;
}

// The archives here are well formed; what fails is their content measured against the catalog
// entry, so each case brings its own entry.
TEST(PublisherArchive, EntryTests) {
    struct Case {
        const char* what;
        CatalogBible entry;
        std::vector<ZipItem> items;
        // Null where the end of the sentence comes from the USX reader; the loop then checks only
        // the file name in front.
        const char* error;
    };
    CatalogBible vpl = edition("vpl", 1);
    CatalogBible counted = edition("usx", 1);
    // Tobit without a chapter count is refused as an unexpected book. With a count of 2, the
    // three-chapter Tobit gets as far as the total and fails there, 3 against 2.
    counted.chapter_count = 2;
    CatalogBible amharic = edition("usx", 1);
    // The New Testament rule hangs on this id: the language is still "en", and Obadiah is accepted
    // under the id pub-test in BooksAndNotice.
    amharic.id = "amh-nt";
    CatalogBible attributed = edition("usx", 1);
    // The presence of the key is what demands a notice, even with a null value. The page
    // x_ABOUT.htm in that case does not satisfy it, as its name is in capitals.
    attributed.extra["sourceId"] = json::Value::null();
    // Holds chapters 1, 3 and 2. The number of chapters is right for Joel, so a reader that merely
    // counted them would accept it.
    const std::string joel_out_of_order =
        "<usx version=\"3.0\"><book code=\"JOL\" style=\"id\"/><chapter number=\"1\"/><para style=\"p\"><verse "
        "number=\"1\"/>a</para><chapter number=\"3\"/><para style=\"p\"><verse number=\"1\"/>b</para><chapter "
        "number=\"2\"/><para style=\"p\"><verse number=\"1\"/>c</para></usx>";
    // The two payloads lie in different folders, so they are matched by the last part of the name,
    // and exactly: BIBLE_VPL.txt does not count, nor does a USX file stand in for it. The repeated
    // book comes with a book count of 2, so the count fits and the repetition is the only fault.
    const Case cases[] = {
        {"two payloads", vpl, {{"a/bible_vpl.txt", "OBA 1:1 a"}, {"b/bible_vpl.txt", "OBA 1:1 a"}},
         "This archive repeats its Bible payload."},
        {"payload name differs in case", vpl, {{"BIBLE_VPL.txt", "OBA 1:1 a"}, {"OBA.usx", book_usx("OBA")}},
         "The publisher archive has no Bible text."},
        {"payload parse failure", vpl, {{"bible_vpl.txt", "OBA 1 a"}}, "Invalid publisher reference on line 1."},
        {"book repeated", edition("usx", 2), {{"a.usx", book_usx("OBA")}, {"b.usx", book_usx("OBA")}},
         "This archive repeats a Bible book. Nothing was installed."},
        {"book outside the catalog", edition("usx", 1), {{"TOB.usx", book_usx("TOB")}},
         "The catalog archive contains an unexpected book."},
        {"chapters out of order", edition("usx", 1), {{"JOL.usx", joel_out_of_order}},
         "The publisher archive has incomplete chapters for Joel. Nothing was installed."},
        {"chapter missing", edition("usx", 1), {{"JOL.usx", book_usx("JOL", 2)}},
         "The publisher archive has incomplete chapters for Joel. Nothing was installed."},
        {"Old Testament in amh-nt", amharic, {{"OBA.usx", book_usx("OBA")}},
         "This Amharic catalog edition contains only the New Testament."},
        {"chapter total", counted, {{"TOB.usx", book_usx("TOB", 3)}},
         "Expected 2 published chapters, but the archive contains 3. Nothing was installed."},
        {"no notice", attributed, {{"OBA.usx", book_usx("OBA")}, {"x_ABOUT.htm", "<p>Notice</p>"}},
         "This publisher archive has no attribution notice. Nothing was installed."},
        {"USX failure named", edition("usx", 1), {{"dir/oba.USX", "<usx><book/></usx>"}}, nullptr},
    };
    for (const Case& c : cases) {
        std::string error = error_of(read_publisher_archive(c.entry, make_zip(c.items), not_cancelled));
        // For "dir/oba.USX" the message starts with "oba.USX: ": the folder is dropped and the
        // spelling kept.
        if (c.error) EXPECT_EQ(error, c.error) << c.what;
        else EXPECT_TRUE(error.starts_with("oba.USX: ")) << c.what << ": " << error;
    }
    // The flag is set before the call and the archive holds the one book the entry expects, so the
    // sentence can only come from the cancel test.
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(error_of(read_publisher_archive(edition("usx", 1), make_zip({{"OBA.usx", book_usx("OBA")}}), cancelled)),
              "Download cancelled.");
}

TEST(PublisherArchive, BooksAndNotice) {
    CatalogBible vpl = edition("vpl", 2);
    vpl.extra["sourceId"] = json::Value::from_string("pbt");
    // Of the three about pages, the second gives the notice: the first is passed over, and the
    // last holds nothing but a blank. The entity and the two no-break spaces in
    // "&copy;&nbsp;&nbsp;2020" come out as the sign and one plain space.
    const std::string zip = make_zip({
        {"x/bible_vpl.txt", "OBA 1:1 Vision\nJUD 1:1 Jude"},
        {"a_about.html", "<html><head><title>About</title></head><body><p>First <b>notice</b></p></body></html>"},
        {"b_about.htm", "<p>Second &copy;&nbsp;&nbsp;2020 &amp; <i>later</i></p>"},
        {"c_about.htm", "<p> </p>"},
        {"OBA.usx", book_usx("OBA")},  // not selected in a verse-per-line archive
    });
    auto result = read_publisher_archive(vpl, zip, not_cancelled);
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result->files.size(), 2u);
    // The verse lines name Obadiah first, but the files come back sorted by name, each book made
    // into a USX file named after its code.
    EXPECT_EQ(result->files[0].name, "JUD.usx");
    EXPECT_EQ(result->files[1].name, "OBA.usx");
    EXPECT_EQ(result->install.catalog_id, "pub-test");
    EXPECT_EQ(result->install.source_url, "https://publisher.test/pbt.zip");
    EXPECT_EQ(result->install.sha256, sha256_hex(zip));
    EXPECT_EQ(result->install.publisher_notice, "Second \u00A9 2020 & later");

    // USX names in any case, an introduction before chapter 1, directories skipped.
    std::string introduced = book_usx("OBA");
    // Replacing zero characters at the first "<chapter" inserts the paragraph in front of it.
    introduced.replace(introduced.find("<chapter"), 0, "<para style=\"ip\">Introduction</para>");
    // The entry expects one book, so counting the folder entry "books/" as a file would fail the
    // read.
    auto usx = read_publisher_archive(edition("usx", 1), make_zip({{"books/", ""}, {"books/Oba.UsX", introduced}}),
                                      not_cancelled);
    ASSERT_TRUE(usx.ok()) << usx.error();
    EXPECT_EQ(usx->files[0].name, "Oba.UsX");
    EXPECT_FALSE(usx->install.publisher_notice);
}

// Tags are taken out before entities are decoded; in the other order "&lt;&gt;" would turn into a
// tag and vanish. A tag leaves a gap, so "A<b>b</b>c" reads "A b c", and runs of white space
// shrink to one space with none at the ends.
TEST(PublisherArchive, NoticeText) {
    // Numeric entities may be decimal or hexadecimal with a small x: "&#65;&#x42;" gives "AB".
    // Zero, the surrogate D800, a capital X, a sign and a missing semicolon each count as bad, and
    // entity names are case-sensitive.
    const std::pair<const char*, const char*> cases[] = {
        {"<head><title>x</title></head><p>A<b>b</b>c</p>", "A b c"},
        {"before </head> after", "after"},
        {"a > b", "a > b"},
        {"&lt;&gt;&amp;&apos;&quot; &reg;&ndash;&mdash;&hellip; &#65;&#x42;", "<>&'\" \u00AE\u2013\u2014\u2026 AB"},
        // One bad entity leaves every entity of the page as written.
        {"&amp; &bogus;", "&amp; &bogus;"},
        {"&amp; &#0;", "&amp; &#0;"},
        {"&amp; &#xD800;", "&amp; &#xD800;"},
        {"&amp; &#X41;", "&amp; &#X41;"},
        {"&amp; &#-1;", "&amp; &#-1;"},
        {"&amp; &open", "&amp; &open"},
        {"&AMP;", "&AMP;"},
        {"<b></b> \n\t ", ""},
    };
    for (const auto& [page, notice] : cases) EXPECT_EQ(publisher_notice_text(page), notice) << page;
}

// One entry is changed from step to step, so the order matters: each refusal must have a single
// cause.
TEST(PublisherArchive, PublishedChecksum) {
    CatalogBible entry = edition("usx", 1);
    const std::string bytes = "archive bytes";
    EXPECT_TRUE(check_publisher_checksum(entry, bytes).ok());
    entry.extra["sha256"] = json::Value::from_uint(5);  // not a text: no test
    EXPECT_TRUE(check_publisher_checksum(entry, bytes).ok());
    entry.extra["sha256"] = json::Value::from_string(sha256_hex(bytes));
    EXPECT_TRUE(check_publisher_checksum(entry, bytes).ok());
    // 14 against the 13 bytes at hand. The checksum still matches, so the size alone brings the
    // refusal.
    entry.download_bytes = bytes.size() + 1;
    EXPECT_EQ(error_of(check_publisher_checksum(entry, bytes)),
              "The downloaded file does not match its published checksum. Nothing was installed.");
    // Takes the wrong size away again, so that the next refusal comes from the checksum.
    entry.download_bytes.reset();
    entry.extra["sha256"] = json::Value::from_string(sha256_hex("other"));
    EXPECT_EQ(error_of(check_publisher_checksum(entry, bytes)),
              "The downloaded file does not match its published checksum. Nothing was installed.");
}

TEST(JsonBibleAsset, BuiltInRouteAndCoverage) {
    CatalogBible kjv;
    for (const CatalogBible& entry : hosted_catalog().bibles)
        if (entry.id == "kjv") kjv = entry;
    // Without a match kjv would still be an empty entry, and the checks below would be about
    // something else.
    ASSERT_EQ(kjv.id, "kjv");
    // Whatever its format says, a built-in id is read from the program's own archive.
    kjv.format = "vpl";
    EditionSources sources = EditionSources::program();
    auto result = install_catalog_edition(kjv, not_cancelled, nullptr, sources);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->files.size(), 66u);
    EXPECT_EQ(result->install.source_url, "bundled://kjv");
    // The hash covers the whole built-in archive, not just the part that holds this edition.
    EXPECT_EQ(result->install.sha256, sha256_hex(library::builtin_bibles_archive()));

    CatalogBible more_books = kjv;
    // One more than the 66 books read above.
    more_books.book_count = 67;
    EXPECT_EQ(error_of(install_json_bible_asset(more_books, not_cancelled, nullptr, sources)),
              "Bible book coverage does not match the catalog.");
    CatalogBible more_chapters = kjv;
    // One more than the 1189 chapters of the 66 books; the book count is left right so that the
    // chapter test is reached.
    more_chapters.chapter_count = 1190;
    EXPECT_EQ(error_of(install_json_bible_asset(more_chapters, not_cancelled, nullptr, sources)),
              "Bible chapter coverage does not match the catalog.");
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(error_of(install_json_bible_asset(kjv, cancelled, nullptr, sources)), "Download cancelled.");

    // With an id that is not built in, the format decides the route. Clearing extra removes any
    // object key and checksum, which the package in HostedJsonPackage carries.
    CatalogBible hosted = kjv;
    hosted.id = "not-built-in";
    hosted.format = "json";
    hosted.extra.clear();
    EXPECT_EQ(error_of(install_catalog_edition(hosted, not_cancelled, nullptr, sources)), "Invalid JSON Bible asset.");
}

}  // namespace
}  // namespace eluvora::scripture
