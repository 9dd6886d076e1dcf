// The daily reading's verses are quoted from the built-in World English Bible: every reflection's
// verse and every Scripture prayer's passage in the interface's daily texts must be the text the
// library holds for them, so a change to either side shows here.
#include "translations/bibles_test_support.hpp"

#include "storage/database.hpp"
#include "translations/builtin_bibles.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace eluvora::library {
namespace {

using bibles_testing::error_of;
using bibles_testing::read_file;
using bibles_testing::TempFolder;

// The library is built once for the suite and shared through static members, because installing
// the built-in Bibles for each test would repeat the same work. The tests only read from it, so
// their order doesn't matter.
class DailyTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        // The database file lies inside folder_, so the folder has to exist first and outlive the
        // connection.
        auto db = open_library_for_command(folder_->file("library.sqlite"));
        ASSERT_TRUE(db.ok()) << error_of(db);
        database_ = new sqlite::Database(std::move(db).value());
        auto installed = install_builtin_bibles(*database_);
        ASSERT_TRUE(installed.ok()) << error_of(installed);
        texts_ = nlohmann::json::parse(read_file(ELUVORA_SOURCE_DIR "/web/src/personal/daily/dailyTexts.json"));
    }
    static void TearDownTestSuite() {
        // Deleted in the reverse order of creation: the database lets go of its file before the
        // folder that holds it goes.
        delete database_;
        delete folder_;
    }

    // The World English Bible's text of one verse label, or "" when the label is not there.
    static std::string web_verse(const std::string& book, int chapter, const std::string& label) {
        // The label is compared as text and in full, so a verse stored under a joined label such
        // as "3-4" would be found by "3-4" but not by "3".
        auto statement = database_->prepare(
            "SELECT v.text FROM verses v JOIN translations t ON t.id = v.translation_id "
            "WHERE t.abbreviation = 'WEB' AND v.book_code = ?1 AND v.chapter = ?2 AND v.label = ?3");
        EXPECT_TRUE(statement.ok()) << error_of(statement);
        statement->bind(1, book).bind(2, chapter).bind(3, label);
        // A step that yields no row gives the empty string instead of a failure, and leaves it to
        // the callers to report the missing verse with their own context.
        return statement->step().value() ? statement->column_text(0) : std::string();
    }

    static inline TempFolder* folder_ = nullptr;
    static inline sqlite::Database* database_ = nullptr;
    static inline nlohmann::json texts_;
};

TEST_F(DailyTexts, ThirtyReflectionsQuoteTheirWorldEnglishBibleVerse) {
    const auto& reflections = texts_.at("reflections");
    ASSERT_EQ(reflections.size(), 30u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < reflections.size(); ++i) {
        const auto& reflection = reflections[i];
        char id[32];
        // The ids follow the array's order with two digits: index 0 must be reflection-01 and
        // index 29 reflection-30. Moving or inserting an entry means renumbering those after it.
        std::snprintf(id, sizeof id, "reflection-%02zu", i + 1);
        EXPECT_EQ(reflection.at("id"), id);
        ids.insert(reflection.at("id").get<std::string>());
        // The verse is passed on as the label string found in the JSON, with no conversion to a
        // number. The other fields convert implicitly, and a value of the wrong JSON type throws,
        // which fails the test.
        const std::string expected = web_verse(reflection.at("book"), reflection.at("chapter"), reflection.at("verse"));
        // Checked apart from the comparison below, since a label the library lacks and an empty
        // verseText would otherwise count as equal.
        EXPECT_FALSE(expected.empty()) << id;
        EXPECT_EQ(reflection.at("verseText").get<std::string>(), expected) << id;
        EXPECT_EQ(reflection.at("devotional").size(), 2u) << id;
        EXPECT_FALSE(reflection.at("title").get<std::string>().empty()) << id;
        EXPECT_FALSE(reflection.at("reflection").get<std::string>().empty()) << id;
    }
    // The set drops repeats, so a smaller size means that two reflections share an id.
    EXPECT_EQ(ids.size(), 30u);
}

TEST_F(DailyTexts, FourteenScripturePrayersQuoteTheirPassage) {
    const auto& prayers = texts_.at("scripturePrayers");
    ASSERT_EQ(prayers.size(), 14u);
    for (const auto& prayer : prayers) {
        const std::string reference = prayer.at("reference");
        std::string expected;
        // Both ends are included, and each number becomes a label: firstVerse 1 and lastVerse 3
        // look up "1", "2" and "3". Each verse of a passage therefore needs its own label in the
        // library.
        for (int verse = prayer.at("firstVerse"); verse <= prayer.at("lastVerse").get<int>(); ++verse) {
            const std::string text = web_verse(prayer.at("book"), prayer.at("chapter"), std::to_string(verse));
            EXPECT_FALSE(text.empty()) << reference << ":" << verse;
            // The line break goes in only once there is text before it, so three verses give two
            // breaks, with none at the start or the end.
            expected += (expected.empty() ? "" : "\n") + text;
        }
        EXPECT_EQ(prayer.at("verses").get<std::string>(), expected) << reference;
    }
}

}  // namespace
}  // namespace eluvora::library
