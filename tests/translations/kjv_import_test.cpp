// Real USX: the King James Version that Debian ships for SWORD (engKJV2006eb), converted into
// 66 USX 3 books, parsed and imported whole. Verse counts per book are checked against the
// module's own entries, sample verse texts against diatheke's plain rendering of the same
// module, and the search index against the verses table.
#include "storage/records.hpp"
#include "translations/install.hpp"
#include "translations/usx.hpp"
#include "sword_usx.hpp"
#include "usx_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace eluvora;
using namespace eluvora::usx_testing;

// An empty imp means the module could not be read; a filled imp with no files means the conversion
// to USX failed. SetUp checks the two in that order, so the failure tells which step broke.
struct Kjv {
    std::string imp;
    std::vector<scripture::UsxFile> files;
};

// The module is read and converted on the first call, and the static keeps the result for later
// tests in the same process. A failure is kept as well and is not tried again.
const Kjv& kjv() {
    static const Kjv converted = [] {
        Kjv k;
        auto imp = eluvora::testing::read_sword_module("engKJV2006eb");
        if (!imp.ok()) return k;
        k.imp = std::move(imp).value();
        auto files = eluvora::testing::imp_to_usx(k.imp);
        if (files.ok()) k.files = std::move(files).value();
        return k;
    }();
    return converted;
}

// diatheke's plain text of one verse, white space collapsed: the text after "<key>: ".
std::string diatheke_verse(const std::string& key, const std::string& label) {
    // The key sits between single quotes in a shell command, so it must not contain one itself.
    // The label is passed separately because diatheke prints its own form of the reference: asked
    // for "1John 4:8", it answers under "I John 4:8".
    std::string command = "diatheke -b engKJV2006eb -f plain -k '" + key + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> block;
    std::size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), pipe)) > 0) out.append(block.data(), n);
    ::pclose(pipe);
    std::size_t at = out.find(label + ": ");
    // The output is returned inside the text, so the failed comparison in the test shows what
    // diatheke printed.
    if (at == std::string::npos) return "(not found in: " + out + ")";
    // The text starts after the label and the two characters ": ", so for "John 3:16" that is 11
    // characters past the match. If no newline follows, the length becomes far too large and
    // substr cuts it at the end of the output.
    std::string line = out.substr(at + label.size() + 2, out.find('\n', at) - at - label.size() - 2);
    std::string collapsed;
    for (char c : line) {
        bool space = c == ' ' || c == '\t' || c == '\r';
        // A space is dropped at the start of the text or after another space, which leaves at most
        // one at the end for the loop below to remove.
        if (space && (collapsed.empty() || collapsed.back() == ' ')) continue;
        collapsed += space ? ' ' : c;
    }
    while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    return collapsed;
}

class KjvImport : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing module fails the tests instead of skipping them. A fatal assertion in SetUp
        // also keeps the test body from running on empty data.
        ASSERT_FALSE(kjv().imp.empty()) << "mod2imp engKJV2006eb failed: scripts/setup.sh installs libsword-utils and sword-text-kjv";
        ASSERT_EQ(kjv().files.size(), 66u);
    }
};

TEST_F(KjvImport, EveryBookParsesWithTheModulesVerses) {
    // The map is not const because operator[] is used for the lookup: a book code the module does
    // not have gives 0 and shows up as a wrong count.
    std::map<std::string, std::size_t> expected = eluvora::testing::imp_verse_counts(kjv().imp);
    std::size_t verses = 0;
    std::size_t chapters = 0;
    for (const auto& file : kjv().files) {
        auto book = scripture::parse_usx_book(file.content);
        ASSERT_TRUE(book.ok()) << file.name << ": " << book.error();
        EXPECT_EQ(book->verses.size(), expected[book->code]) << book->code;
        EXPECT_LE(file.content.size(), 5'000'000u) << file.name;
        // Chapter 0 holds the title paragraphs before the first chapter, so only numbers above 0
        // are counted; the comparison adds 1 or 0.
        for (const auto& chapter : book->chapters) chapters += chapter.number > 0;
        verses += book->verses.size();
    }
    EXPECT_EQ(verses, 31102u);
    EXPECT_EQ(chapters, 1189u);
}

TEST_F(KjvImport, ImportsAllSixtySixBooks) {
    TempLibrary library;
    scripture::ImportRequest request = request_for(kjv().files, "KJV", "en");
    request.metadata.name = "King James Version";
    auto id = scripture::import_usx(library.path(), request);
    ASSERT_TRUE(id.ok()) << id.error();
    auto db = library.open();
    const std::string t = std::to_string(*id);

    // Books in canonical order, named from their toc2 paragraphs.
    EXPECT_EQ(rows(db, "SELECT COUNT(*),MIN(ordinal),MAX(ordinal) FROM books WHERE translation_id=" + t), "66|0|65");
    EXPECT_EQ(rows(db, "SELECT code||':'||name FROM books WHERE ordinal IN (0,18,39,65) ORDER BY ordinal"),
              "GEN:Genesis\nPSA:Psalms\nMAT:Matthew\nREV:Revelation");

    // Verses per book, as the module has them.
    std::map<std::string, std::size_t> expected = eluvora::testing::imp_verse_counts(kjv().imp);
    // This list follows the order of sword_book_names, while the query sorts by ordinal. One
    // comparison therefore checks the count of each book and the order of the books.
    std::string expected_counts;
    for (const auto& book : eluvora::testing::sword_book_names()) {
        if (!expected_counts.empty()) expected_counts += "\n";
        expected_counts += std::string(book.code) + "|" + std::to_string(expected[std::string(book.code)]);
    }
    EXPECT_EQ(rows(db, "SELECT b.code,(SELECT COUNT(*) FROM verses v WHERE v.translation_id=b.translation_id AND "
                       "v.book_code=b.code) FROM books b ORDER BY b.ordinal"),
              expected_counts);

    // Sample verse texts, against diatheke's rendering of the same module.
    struct Sample {
        // One verse under three names: key is what diatheke is asked for, label is the reference
        // it prints before the text, and code, chapter and verse find the stored row.
        std::string key, label, code;
        int chapter;
        std::string verse;
    };
    const std::vector<Sample> samples = {
        {"Gen 1:1", "Genesis 1:1", "GEN", 1, "1"},          {"Gen 1:4", "Genesis 1:4", "GEN", 1, "4"},
        {"Exo 17:16", "Exodus 17:16", "EXO", 17, "16"},     {"Esther 8:9", "Esther 8:9", "EST", 8, "9"},
        {"Ps 3:1", "Psalms 3:1", "PSA", 3, "1"},            {"Ps 119:9", "Psalms 119:9", "PSA", 119, "9"},
        {"Matt 5:3", "Matthew 5:3", "MAT", 5, "3"},         {"John 3:16", "John 3:16", "JHN", 3, "16"},
        {"1John 4:8", "I John 4:8", "1JN", 4, "8"},         {"Rev 22:21", "Revelation of John 22:21", "REV", 22, "21"},
    };
    for (const auto& sample : samples) {
        std::string stored = rows(db, "SELECT text FROM verses WHERE translation_id=" + t + " AND book_code='" + sample.code +
                                          "' AND chapter=" + std::to_string(sample.chapter) + " AND label='" + sample.verse + "'");
        EXPECT_EQ(stored, diatheke_verse(sample.key, sample.label)) << sample.key;
    }
    // This text is written out by hand, so one check does not depend on diatheke.
    EXPECT_EQ(rows(db, "SELECT text FROM verses WHERE book_code='GEN' AND chapter=1 AND label='1'"),
              "In the beginning God created the heaven and the earth.");

    // The insert trigger indexed every verse.
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM verse_search"), "31102");
    // The same verses are found in two ways, by the word in the search index and by scanning the
    // stored text. The join works because a search row has the rowid of its verse.
    EXPECT_EQ(rows(db, "SELECT group_concat(v.book_code||' '||v.chapter||':'||v.label) FROM verse_search s JOIN verses v "
                       "ON v.rowid=s.rowid WHERE verse_search MATCH 'nicodemus'"),
              rows(db, "SELECT group_concat(book_code||' '||chapter||':'||label) FROM verses WHERE text LIKE '%Nicodemus%'"));
    // With AND, all three words must occur in the same verse, in whatever order they stand.
    EXPECT_NE(rows(db, "SELECT group_concat(v.book_code||' '||v.chapter||':'||v.label) FROM verse_search s JOIN verses v "
                       "ON v.rowid=s.rowid WHERE verse_search MATCH 'loved AND world AND begotten'")
                  .find("JHN 3:16"),
              std::string::npos);

    // Every stored chapter reads back.
    auto statement = db.prepare("SELECT book_code,number,content FROM chapters WHERE translation_id=" + t);
    ASSERT_TRUE(statement.ok());
    std::size_t chapters = 0;
    while (*statement->step()) {
        // The text is read through a view and parsed before the next step, since SQLite may
        // release a column's text when the statement moves on.
        auto chapter = library::Chapter::deserialize(statement->column_text_view(2));
        ASSERT_TRUE(chapter.ok()) << statement->column_text(0) << " " << statement->column_int64(1) << ": " << chapter.error();
        ++chapters;
    }
    EXPECT_EQ(chapters, 1189u + 66u);  // each book's title paragraphs form its chapter 0
}

}  // namespace
