// install_commentary_source, the one writer of every road a source takes: its metadata
// rules, recognising an installed source, refusing a conflicting copy or a tampered catalog
// source, and reading a stored source back.
#include "commentaries/catalog.hpp"
#include "commentaries/sources.hpp"
#include "commentary_test_support.hpp"

#include <gtest/gtest.h>

namespace eluvora::commentaries {
namespace {

using testing::entry;
using testing::Library;
using testing::passage;

// Installs sources into temporary libraries and checks the outcome through the returned result,
// the row counts, direct SQL and a read back. The tests go through the helper install, which
// supplies the transaction that install_commentary_source is run in. The checksum acts as a
// source's identity: a second install under the same one is compared with what is stored, and one
// listed in the catalog is held to the published content.
const std::string CHECKSUM = "ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12";

// A refusal comes back through in_transaction after the rollback, so the zero row counts checked
// after a refusal describe the library as a caller finds it, not the moment at which the installer
// stopped.
Result<InstalledCommentarySource> install(Library& library, std::string_view name, std::string_view sha256,
                                          const std::vector<CommentaryPassage>& passages) {
    // As every caller does: one transaction, rolled back on a refusal.
    return sqlite::in_transaction(library.db, [&] { return install_commentary_source(library.db, name, sha256, passages); });
}

TEST(CommentaryInstall, MetadataRules) {
    const std::string refused = "Invalid commentary source metadata.";
    // "é" is two bytes: 250 of them are 500 bytes.
    std::string name_500;
    for (int i = 0; i < 250; ++i) name_500 += "\xC3\xA9";
    struct Case {
        std::string name;
        std::string sha256;
        bool accepted;
    };
    // The name limit counts bytes: adding "a" makes 501 bytes, though just 251 characters. The bad
    // checksums have 63 digits, 65 digits, and 64 characters with a "g" that is not hexadecimal.
    const std::vector<Case> cases{
        {name_500, CHECKSUM, true},
        {name_500 + "a", CHECKSUM, false},
        {" \t ", CHECKSUM, false},
        {"", CHECKSUM, false},
        {"Notes", CHECKSUM.substr(1), false},
        {"Notes", CHECKSUM + "0", false},
        {"Notes", "g" + CHECKSUM.substr(1), false},
    };
    for (const Case& c : cases) {
        // A new library for each case keeps the source accepted in the first one out of the later
        // counts, which expect zero.
        Library library;
        auto result = install(library, c.name, c.sha256, {passage("JHN", 3, 16)});
        EXPECT_EQ(result.ok(), c.accepted) << c.name.size() << " " << c.sha256;
        if (!c.accepted) {
            EXPECT_EQ(result.error(), refused);
            EXPECT_EQ(library.count("commentary_sources"), 0);
        }
    }
}

TEST(CommentaryInstall, SameSourceAgainChangesNothingAndConflictIsRefused) {
    Library library;
    // The second quotation holds a line break, a slash, a quotation mark and a range end, so the
    // comparison at the end of the test also covers escaping and the optional field.
    const std::vector<CommentaryPassage> passages{passage("1CO", 13, 4, {entry("Paul", "Love is patient")}),
                                                  passage("JHN", 3, 16, {entry("A", "q\n/\"", "s", 18)})};
    std::string upper = CHECKSUM;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    auto first = install(library, "Mine", upper, passages);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_TRUE(first->added);
    auto stored = library.db.prepare("SELECT name,sha256 FROM commentary_sources");
    ASSERT_TRUE(stored.ok() && *stored->step());
    EXPECT_EQ(stored->column_text(0), "Mine");
    // Given in capitals but stored in lower case, which lets the lower-case checksum below find
    // the same source.
    EXPECT_EQ(stored->column_text(1), CHECKSUM);

    // The checksum decides and the name does not: the call succeeds with the existing id, and
    // added is false.
    auto again = install(library, "Another name", CHECKSUM, passages);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->id, first->id);
    EXPECT_FALSE(again->added);
    EXPECT_EQ(library.count("commentary_sources"), 1);
    EXPECT_EQ(library.count("passage_commentaries"), 2);

    auto changed = passages;
    // One letter changes case, enough to conflict because the content must match exactly.
    changed[1].entries[0].quote = "Q\n/\"";
    auto conflict = install(library, "Mine", CHECKSUM, changed);
    ASSERT_FALSE(conflict.ok());
    EXPECT_EQ(conflict.error(), "This commentary source conflicts with the installed copy.");
    EXPECT_EQ(library.count("passage_commentaries"), 2);

    auto loaded = load_commentary_passages(library.db, first->id);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, passages);
    // An id without passages gives an empty list, not an error.
    EXPECT_EQ(load_commentary_passages(library.db, first->id + 1)->size(), 0u);
}

TEST(CommentaryInstall, TamperedCatalogSourceIsRefused) {
    ASSERT_FALSE(commentary_catalog().empty());
    const CommentaryCatalogEntry& published = commentary_catalog().front();
    Library library;
    // Claims the published source checksum (even in capitals) but carries other content.
    std::string claimed = published.source_sha256;
    for (char& c : claimed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The library is empty, so this refusal comes from comparing the content with the catalog, not
    // with an installed copy.
    auto result = install(library, published.name, claimed, {passage("PSA", 23, 1, {entry("Someone", "Not this")})});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "The commentary content does not match its published source.");
    EXPECT_EQ(library.count("commentary_sources"), 0);
    EXPECT_EQ(library.count("passage_commentaries"), 0);
}

TEST(CommentaryInstall, StoredDataReadsWithTrailingWhiteSpaceOnly) {
    Library library;
    auto installed = install(library, "Mine", CHECKSUM, {passage("JHN", 3, 16)});
    ASSERT_TRUE(installed.ok());
    // C++ turns \n into a real line break before SQLite sees the statement, so the stored JSON
    // gains a space and a line break.
    ASSERT_TRUE(library.db.exec("UPDATE passage_commentaries SET data=data||' \n'").ok());
    auto loaded = load_commentary_passages(library.db, installed->id);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->at(0).entries.at(0), entry("A", "q"));

    // The text now ends in a space, a line break and "x": white space is skipped, but the letter
    // after it makes the whole load fail.
    ASSERT_TRUE(library.db.exec("UPDATE passage_commentaries SET data=data||'x'").ok());
    auto broken = load_commentary_passages(library.db, installed->id);
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().find("trailing characters"), std::string::npos) << broken.error();
}

}  // namespace
}  // namespace eluvora::commentaries
