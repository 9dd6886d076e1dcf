// The merged Bible catalog over hand-made sources (each case's rows visible in the test), the
// program's own lists, and the installed marks over a real library file.
#include "catalogs/bible_catalog.hpp"
#include "storage/database.hpp"
#include "catalogs/hosted.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace eluvora::catalogs {
namespace {

// Builds a minimal record: only the fields the merge and the install marks look at are set here,
// and the rest keep their defaults. Leaving out the language gives "en", so Amharic rows must pass
// "am" explicitly.
CatalogBible row(std::string id, std::string abbreviation, std::string language = "en") {
    CatalogBible b;
    b.id = std::move(id);
    b.abbreviation = std::move(abbreviation);
    b.language = std::move(language);
    b.book_count = 66;
    return b;
}

// Takes the record by value and returns the changed copy, so calls can wrap row() inline in a
// list. Setting a key that is already in extra replaces its value.
CatalogBible with(CatalogBible b, std::string key, json::Value value) {
    b.extra[key] = std::move(value);
    return b;
}

json::Value strings(std::vector<std::string> items) {
    std::vector<json::Value> values;
    for (auto& s : items) values.push_back(json::Value::from_string(s));
    return json::Value::array(std::move(values));
}

// Reduces a list to its ids in list order, so one comparison checks both which entries are present
// and how they are ordered.
std::vector<std::string> ids(const std::vector<CatalogBible>& list) {
    std::vector<std::string> out;
    for (const auto& b : list) out.push_back(b.id);
    return out;
}

// Returns a reference into the caller's list, so that list must outlive the result; passing a
// temporary list would leave it dangling.
const CatalogBible& find(const std::vector<CatalogBible>& list, const std::string& id) {
    for (const auto& b : list)
        if (b.id == id) return b;
    // Throwing makes a missing id fail the test that asked for it, and lets a test check for
    // presence with EXPECT_NO_THROW.
    throw std::runtime_error("no " + id);
}

// An empty result means the key is absent, which stays distinct from a key that is present with a
// JSON null value.
std::optional<json::Value> extra(const CatalogBible& b, const std::string& key) {
    auto found = b.extra.find(key);
    if (found == b.extra.end()) return std::nullopt;
    return found->second;
}

struct Sources {
    std::vector<CatalogBible> content, hosted, builtin, wordproject;
    // The order of these ids matters: the expected results start with kjv and then web, whatever
    // their places in the other lists.
    std::vector<std::string> builtin_ids{"kjv", "web"};
    // The braces fill the merge's input by position, so content, hosted, ids, built-in and
    // WordProject must stay in this order. Four of the five have the same type, and swapping them
    // would still compile.
    std::vector<CatalogBible> merge() const { return merge_bible_catalog({content, hosted, builtin_ids, builtin, wordproject}); }
};

// Each row sets up one rule. ebible-eng-asv has three different abbreviations across the lists,
// amh-nt has the same one in two, wordproject-am appears in both content and WordProject with
// different providers, web exists only as a hosted row, and lonely has no counterpart anywhere.
Sources sample() {
    Sources s;
    s.content = {with(row("ebible-eng-asv", "ASV"), "provider", json::Value::from_string("eBible.org")),
                 row("kjv", "KJV"),
                 with(row("wordproject-am", "WP-AM", "am"), "provider", json::Value::from_string("Content host")),
                 with(row("amh-nt", "AMH", "am"), "provider", json::Value::from_string("Mine")),
                 with(row("lonely", "LONE"), "legacyAbbreviations", strings({"OLD"}))};
    CatalogBible hosted_kjv = row("kjv", "KJV");
    hosted_kjv.download_url = "bundled://kjv";
    CatalogBible hosted_web = row("web", "WEB");
    hosted_web.download_url = "bundled://web";
    // amh-1954 is hosted but is not among builtin_ids, so it must not show up in the merged list.
    s.hosted = {with(row("amh-1954", "AMH54", "am"), "legacyAbbreviations", strings({"AMH"})), hosted_kjv,
                row("ebible-eng-asv", "ENG-ASV"), hosted_web};
    s.builtin = {row("amh-nt", "AMH", "am"), row("kjv", "KJV"), row("ebible-eng-asv", "EBIBLE-ASV")};
    s.wordproject = {with(row("wordproject-kj", "WP-KJ"), "provider", json::Value::from_string("WordProject")),
                     with(row("wordproject-am", "WP-AM", "am"), "provider", json::Value::from_string("WordProject"))};
    return s;
}

TEST(MergedBibleCatalog, OrderCompanionsProvidersAndAppendedEditions) {
    const auto merged = sample().merge();
    // wordproject-am keeps its place from the content list although a WordProject row exists for
    // it; only wordproject-kj, which content lacks, goes to the end.
    EXPECT_EQ(ids(merged), (std::vector<std::string>{"kjv", "web", "ebible-eng-asv", "wordproject-am", "amh-nt", "lonely",
                                                     "wordproject-kj"}))
        << "built-in Bibles first in their list's order; only built-in hosted Bibles are listed; WordProject appended";
    EXPECT_EQ(find(merged, "kjv").download_url, "bundled://kjv") << "the hosted record replaces the content one";
    // Content calls this Bible ASV, hosted ENG-ASV and the built-in list EBIBLE-ASV. Only ENG-ASV
    // is recorded, so the search stops at the first companion found.
    EXPECT_EQ(extra(find(merged, "ebible-eng-asv"), "legacyAbbreviations"), strings({"ENG-ASV"}))
        << "the hosted companion is taken before the built-in lists";
    EXPECT_EQ(extra(find(merged, "wordproject-am"), "provider"), json::Value::from_string("WordProject"));
    EXPECT_FALSE(extra(find(merged, "amh-nt"), "legacyAbbreviations")) << "the companion's abbreviation is the same";
    EXPECT_EQ(extra(find(merged, "amh-nt"), "provider"), json::Value::from_string("Mine"));
    EXPECT_EQ(extra(find(merged, "lonely"), "legacyAbbreviations"), strings({"OLD"}));
    // The seven are the five content rows, web from the hosted list and wordproject-kj.
    EXPECT_EQ(merged.size(), 7u) << "wordproject-am is listed once";
}

TEST(MergedBibleCatalog, BuiltInBiblesComeFromTheHostedCatalogWhenTheContentCatalogLacksThem) {
    Sources s = sample();
    s.content.clear();
    const auto merged = s.merge();
    // With no content rows, the built-in list's amh-nt and ebible-eng-asv are not listed either:
    // that list only supplies companions and adds no entries. Both WordProject rows are now
    // appended, in their own order.
    EXPECT_EQ(ids(merged), (std::vector<std::string>{"kjv", "web", "wordproject-kj", "wordproject-am"}));
}

TEST(MergedBibleCatalog, ProgramListsGiveTheBuiltInBiblesFirstAndEveryWordProjectEdition) {
    const auto merged = bible_catalog();
    // Stops the test before the fixed indexes below could read past the end.
    ASSERT_GE(merged.size(), 2u);
    EXPECT_EQ(merged[0].id, "kjv");
    EXPECT_EQ(merged[0].download_url, "bundled://kjv");
    EXPECT_EQ(merged[1].id, "web");
    for (const CatalogBible& entry : wordproject_catalog()) EXPECT_NO_THROW(find(merged, entry.id)) << entry.id;
    EXPECT_EQ(extra(find(merged, "wordproject-am"), "provider"), json::Value::from_string("WordProject"));
    EXPECT_GE(builtin_bible_catalog().size(), wordproject_catalog().size() + 2);
}

class InstalledMarks : public ::testing::Test {
protected:
    // The tests run against a real library file in a fresh folder, so rows from one test can't be
    // seen by another.
    void SetUp() override {
        auto opened = library::open_library_for_command(path());
        ASSERT_TRUE(opened.ok()) << opened.error();
        // The database has no value until the library has opened, which is why it is held in an
        // optional; after a failed open it stays empty.
        db.emplace(std::move(opened).value());
    }
    std::string path() const { return folder.file("data/library.sqlite"); }
    // The values are pasted straight into the SQL text, so arguments must not contain a single
    // quote. Giving a catalog id also adds an install row that ties the translation to that
    // catalog entry.
    void translation(int id, const std::string& abbreviation, const std::string& language,
                     std::optional<std::string> catalog_id = std::nullopt) {
        ASSERT_TRUE(db->exec("INSERT INTO translations VALUES(" + std::to_string(id) + ",'n','" + abbreviation + "','" +
                             language + "','','ltr')")
                        .ok());
        if (catalog_id) {
            ASSERT_TRUE(db->exec("INSERT INTO catalog_installs VALUES('" + *catalog_id + "'," + std::to_string(id) +
                                 ",'u','s',0)")
                            .ok());
        }
    }
    // The entry order is part of the test: amh-1954 has AMH as an earlier abbreviation and stands
    // before amh-nt, whose current abbreviation is AMH.
    std::vector<CatalogBible> marked() {
        std::vector<CatalogBible> entries = {
            with(row("amh-1954", "AMH54", "am"), "legacyAbbreviations", strings({"AMH"})), row("kjv", "KJV"),
            row("amh-nt", "AMH", "am"), row("web", "WEB")};
        auto status = mark_installed_bibles(*db, entries);
        // EXPECT is used because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(status.ok());
        return entries;
    }
    // Declared before db so that db is destroyed first, while the folder object still exists.
    test_support::TempFolder folder;
    std::optional<sqlite::Database> db;
};

TEST_F(InstalledMarks, MatchRules) {
    translation(1, "AMH", "am");            // earlier abbreviation of the first matching entry
    translation(2, "other", "xx", "kjv");   // the catalog id wins over the abbreviation
    translation(3, "web", "EN");            // ASCII case ignored
    translation(4, "WEB-OLD", "en", "web"); // a later match overwrites
    translation(5, "NONE", "en");
    auto entries = marked();
    EXPECT_EQ(entries[0].installed_id, 1);
    EXPECT_EQ(entries[1].installed_id, 2);
    EXPECT_EQ(entries[2].installed_id, std::nullopt) << "amh-1954 comes first";
    // Translation 3 matches web by abbreviation and translation 4 by its install row, so the mark
    // goes from 3 to 4. Translation 5 matches nothing and leaves no mark.
    EXPECT_EQ(entries[3].installed_id, 4);
}

TEST_F(InstalledMarks, EmptyLibraryMarksNothing) {
    for (const auto& entry : marked()) EXPECT_EQ(entry.installed_id, std::nullopt);
}

TEST(GetBibleCatalog, NeedsALibraryDirectory) {
    // A bare file name has no directory part, and that alone is enough for the error.
    auto reply = get_bible_catalog("library.sqlite");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "Missing library directory.");
}

}  // namespace
}  // namespace eluvora::catalogs
