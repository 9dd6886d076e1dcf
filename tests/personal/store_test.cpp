// The personal item and daily progress stores and their commands, on a real library file,
// called through the routed command bodies.
#include "storage/database.hpp"
#include "support/route_call.hpp"
#include "support/temp_folder.hpp"
#include "media/routes.hpp"
#include "personal/routes.hpp"
#include "personal/store.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace eluvora;
using namespace eluvora::personal;
using eluvora::testing::call_route;

namespace {

std::string passage_json() {
    return R"({"abbreviation":"KJV","language":"en","bookCode":"JHN","bookName":"John","chapter":3,"verses":[]})";
}

// The id and title are pasted in without escaping, so they must not contain quotes or backslashes.
// The day has one completed entry for its one passage.
std::string plan_entry(const std::string& id, const std::string& title = "Plan") {
    return R"({"kind":"plan","item":{"id":")" + id + R"(","title":")" + title +
           R"(","startDate":"2024-03-09","days":[{"passages":[)" + passage_json() + R"(],"completed":[null]}],"archived":false}})";
}

std::string bookmark_entry(const std::string& id) {
    return R"({"kind":"bookmark","item":{"id":")" + id + R"(","title":"","passage":)" + passage_json() + R"(,"createdAt":1}})";
}

std::string sermon_entry(const std::string& id) {
    return R"({"kind":"sermon","item":{"id":")" + id +
           R"(","title":"S","outline":"","notes":"","quotations":[],"noteKeys":[],"resourceIds":[],"updatedAt":1}})";
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and no
// library file.
class PersonalStore : public ::testing::Test {
protected:
    // Only sets the paths. Neither the data folder nor the library file is created here, so the
    // first command or open() has to cope with their absence.
    void SetUp() override {
        app.library_path = (folder.path() / "data" / "library.sqlite").string();
        app.data_dir = (folder.path() / "data").string();
    }
    Result<std::string> call(const std::string& name, const std::string& args = "{}") {
        return call_route(app, name, args);
    }
    // Folds success and failure into one string: "null" when the item was saved, otherwise the
    // error sentence. One EXPECT_EQ can then check either outcome.
    std::string save(const std::string& entry) {
        auto reply = call("save_personal_item", R"({"entry":)" + entry + "}");
        return reply.ok() ? *reply : reply.error();
    }
    // Opens the same file the commands use, so a test can prepare or damage rows behind their
    // back.
    sqlite::Database open() { return library::open_library_for_command(app.library_path).value(); }
    // Inserts items of one kind straight through the store, in one transaction.
    void fill(const std::function<std::string(int)>& entry, int count) {
        // A failed ASSERT_TRUE in this helper returns from fill only; the calling test is marked
        // as failed but runs on.
        auto db = open();
        ASSERT_TRUE(sqlite::in_transaction(db, [&]() -> Status {
                        for (int i = 0; i < count; ++i) {
                            // The text from entry(i) lives only to the end of this statement, so
                            // the item must own whatever it keeps from it.
                            auto item = PersonalItem::deserialize(std::string_view(entry(i)));
                            if (!item.ok()) return std::move(item).take_error();
                            TRY(store_personal_item(db, *item, StoreMode::Replace));
                        }
                        return ok();
                    }).ok());
    }

    eluvora::test_support::TempFolder folder;
    commands::AppHandle app;
};

}  // namespace

TEST_F(PersonalStore, FreshLibraryAnswersEveryStartUpList) {
    EXPECT_EQ(*call("get_personal_library"), R"({"plans":[],"bookmarks":[],"sermons":[]})");
    EXPECT_EQ(*call("get_daily_progress"), "[]");
}

// Saving A again keeps its old place, so the plans read C, A, with A renamed. Only deleting A and
// saving it anew moves it to the front. Bookmark B was saved between them but appears in its own
// list.
TEST_F(PersonalStore, ListsNewestFirstAndReplacesInPlace) {
    EXPECT_EQ(save(plan_entry("A")), "null");
    EXPECT_EQ(save(bookmark_entry("B")), "null");
    EXPECT_EQ(save(plan_entry("C")), "null");
    EXPECT_EQ(save(plan_entry("A", "Renamed")), "null");
    auto library = PersonalLibrary::deserialize(json::parse(*call("get_personal_library")).value());
    ASSERT_TRUE(library.ok()) << library.error();
    ASSERT_EQ(library->plans.size(), 2u);
    EXPECT_EQ(library->plans[0].id, "C");
    EXPECT_EQ(library->plans[1].id, "A");
    EXPECT_EQ(library->plans[1].title, "Renamed");
    ASSERT_EQ(library->bookmarks.size(), 1u);
    EXPECT_EQ(library->bookmarks[0].id, "B");

    // Deleting and saving again puts it first.
    EXPECT_EQ(*call("delete_personal_item", R"({"kind":"plan","id":"A"})"), "null");
    EXPECT_EQ(save(plan_entry("A")), "null");
    library = PersonalLibrary::deserialize(json::parse(*call("get_personal_library")).value());
    EXPECT_EQ(library->plans[0].id, "A");
}

TEST_F(PersonalStore, IdOfAnotherKindIsRefusedAndUnchanged) {
    // Ids are shared by all kinds, so a bookmark cannot take a plan's id. The title checked below
    // shows that the refused save left the plan as it was.
    EXPECT_EQ(save(plan_entry("shared", "Mine")), "null");
    EXPECT_EQ(save(bookmark_entry("shared")), "This saved identifier belongs to a different item type.");
    auto library = *get_personal_library(app.library_path);
    ASSERT_EQ(library.plans.size(), 1u);
    EXPECT_EQ(library.plans[0].title, "Mine");
    EXPECT_TRUE(library.bookmarks.empty());
}

TEST_F(PersonalStore, MergeKeepsTheStoredItem) {
    EXPECT_EQ(save(plan_entry("A", "Library's")), "null");
    auto db = open();
    auto incoming = PersonalItem::deserialize(std::string_view(plan_entry("A", "Backup's"))).value();
    // Merge reports success although it keeps the stored title and drops the incoming one; callers
    // cannot tell from the status that nothing was replaced.
    EXPECT_TRUE(store_personal_item(db, incoming, StoreMode::Merge).ok());
    auto other_kind = PersonalItem::deserialize(std::string_view(bookmark_entry("A"))).value();
    // Keeping the stored item does not relax the rule on kinds: a clash is still an error in this
    // mode.
    EXPECT_EQ(store_personal_item(db, other_kind, StoreMode::Merge).error(),
              "This saved identifier belongs to a different item type.");
    auto fresh = PersonalItem::deserialize(std::string_view(plan_entry("N", "New"))).value();
    EXPECT_TRUE(store_personal_item(db, fresh, StoreMode::Merge).ok());
    auto library = *load_personal_items(db);
    ASSERT_EQ(library.plans.size(), 2u);
    // N was inserted later, so it lists first and the kept A comes second.
    EXPECT_EQ(library.plans[1].title, "Library's");
    EXPECT_EQ(library.plans[0].title, "New");
}

TEST_F(PersonalStore, PerKindLimits) {
    // Fills p0 to p99, exactly the plan limit. Saving p7 again still works because it adds no row,
    // while p100 would be the 101st plan.
    fill([](int i) { return plan_entry("p" + std::to_string(i)); }, 100);
    EXPECT_EQ(save(plan_entry("p7", "Again")), "null");
    EXPECT_EQ(save(plan_entry("p100")), "The saved item limit has been reached.");
    // The hundred plans do not count against bookmarks. These are b0 to b1998, so b1999 is the
    // 2,000th and is accepted through the command, and b2000 is refused. Sermons follow the same
    // pattern with a limit of 200.
    fill([](int i) { return bookmark_entry("b" + std::to_string(i)); }, 1999);
    EXPECT_EQ(save(bookmark_entry("b1999")), "null");
    EXPECT_EQ(save(bookmark_entry("b2000")), "The saved item limit has been reached.");
    fill([](int i) { return sermon_entry("s" + std::to_string(i)); }, 199);
    EXPECT_EQ(save(sermon_entry("s199")), "null");
    EXPECT_EQ(save(sermon_entry("s200")), "The saved item limit has been reached.");
}

TEST_F(PersonalStore, CommandArgumentsAndSentences) {
    // An argument the readers refuse never runs the command.
    auto bad = call("save_personal_item", R"({"entry":{"kind":"Plan","item":{}}})");
    ASSERT_FALSE(bad.ok());
    // rfind with position 0 tests for a prefix; the reader's own message follows it and is left
    // open.
    EXPECT_EQ(bad.error().rfind("invalid args `entry` for command `save_personal_item`: ", 0), 0u) << bad.error();
    // SetUp creates no file and nothing was saved earlier in this test, so its absence shows that
    // the arguments are read before the library is opened.
    EXPECT_FALSE(std::filesystem::exists(app.library_path));
    // A repeated member of an argument: the later value stands.
    EXPECT_EQ(save(R"({"kind":"plan","item":{"id":"x","title":"First","title":"Second","startDate":"2024-03-09","days":[{"passages":[)" +
                   passage_json() + R"(],"completed":[null]}],"archived":false}})"),
              "null");
    // call_route parses arguments with LastWins, so the item reader sees a single title. The same
    // text given directly to PersonalItem::deserialize would fail as a duplicate field.
    EXPECT_EQ(get_personal_library(app.library_path)->plans[0].title, "Second");
    // Validation's sentence, and nothing written.
    EXPECT_EQ(save(plan_entry("bad id")), "Invalid saved item identifier.");
    EXPECT_EQ(get_personal_library(app.library_path)->plans.size(), 1u);

    // Here kind is checked by the command itself, so a wrong name gives a plain sentence instead
    // of the "invalid args" prefix that a bad entry gets.
    EXPECT_EQ(call("delete_personal_item", R"({"kind":"Plan","id":"x"})").error(), "Invalid saved item type.");
    // Both arguments are wrong and the identifier's sentence comes back, so the id is checked
    // before the kind.
    EXPECT_EQ(call("delete_personal_item", R"({"kind":"Plan","id":""})").error(), "Invalid saved item identifier.");
    // The id x belongs to a plan, so a delete naming another kind removes nothing yet still
    // succeeds, as does one for an unknown id.
    EXPECT_EQ(*call("delete_personal_item", R"({"kind":"bookmark","id":"x"})"), "null");
    EXPECT_EQ(get_personal_library(app.library_path)->plans.size(), 1u);
    EXPECT_EQ(*call("delete_personal_item", R"({"kind":"sermon","id":"missing"})"), "null");
}

TEST_F(PersonalStore, UnreadableRowFailsTheWholeListing) {
    EXPECT_EQ(save(plan_entry("A")), "null");
    auto db = open();
    // Writes the row by SQL, bypassing the checks made on saving. Its item has only an id, so
    // title is the first field found missing.
    ASSERT_TRUE(db.exec(R"(INSERT INTO personal_items(id,kind,data) VALUES('B','plan','{"kind":"plan","item":{"id":"B"}}'))").ok());
    // Plan A is still readable, but one bad row fails the whole reply; the list is not returned
    // without it.
    auto listing = call("get_personal_library");
    ASSERT_FALSE(listing.ok());
    EXPECT_NE(listing.error().find("missing field `title`"), std::string::npos) << listing.error();
    EXPECT_NE(listing.error().find("line 1 column"), std::string::npos) << listing.error();
    ASSERT_TRUE(db.exec("UPDATE personal_items SET data='{\"kind\":\"plan\",\"item\":" + std::string("{}} trailing'") + " WHERE id='B'").ok());
    EXPECT_FALSE(call("get_personal_library").ok());
}

TEST_F(PersonalStore, DailyProgressSaveReplaceMergeAndCut) {
    // The progress is pasted in as raw JSON, so a case can use the object or the array form.
    // Replies are folded into one string as in save.
    auto save_day = [&](const std::string& progress) {
        auto reply = call("save_daily_progress", R"({"progress":)" + progress + "}");
        return reply.ok() ? *reply : reply.error();
    };
    EXPECT_EQ(save_day(R"({"date":"2024-02-29","devotionalCompleted":false,"prayerStep":4,"updatedAt":0,"x":1})"), "null");
    // Same date, so the row is replaced, even though updatedAt is no newer and prayerStep drops
    // from 4 to 2.
    EXPECT_EQ(save_day(R"(["2024-02-29",true,2,0])"), "null");
    EXPECT_EQ(*call("get_daily_progress"), R"([{"date":"2024-02-29","devotionalCompleted":true,"prayerStep":2,"updatedAt":0}])");
    // In turn: 29 February in a common year, month 13, month 0, year 0, missing zero padding, a
    // time after the date, and an empty text.
    for (const char* date : {"2023-02-29", "2024-13-01", "2024-00-10", "0000-01-01", "2024-2-9", "2024-02-29T00:00", ""}) {
        EXPECT_EQ(save_day(R"({"date":")" + std::string(date) + R"(","devotionalCompleted":true,"prayerStep":1,"updatedAt":1})"),
                  "Invalid daily reading progress.")
            << date;
    }
    // Step 5 fits the field's 8 bits and is read, then validation refuses it; step 4 was accepted
    // above. The values in the next loop fail earlier, while the argument is read, and so get the
    // other message.
    EXPECT_EQ(save_day(R"(["2024-03-01",true,5,0])"), "Invalid daily reading progress.");
    for (const char* bad : {R"(["2024-03-01",true,256,0])", R"(["2024-03-01",true,-1,0])", R"(["2024-03-01",true,1,-1])",
                            R"(["2024-03-01",true,1,1.5])"}) {
        EXPECT_EQ(save_day(bad).rfind("invalid args `progress`", 0), 0u) << bad;
    }

    auto db = open();
    // This record has a later updatedAt than the stored one, 9 against 0, yet Merge keeps the
    // stored step 2: the times are not compared.
    auto first = DailyProgress{"2024-02-29", false, 1, 9};
    EXPECT_TRUE(store_daily_progress(db, first, StoreMode::Merge).ok());
    EXPECT_EQ(load_daily_progress(db)->front().prayer_step, 2);

    // 4,001 dates: the oldest is never listed; a bad row beyond the newest 4,000 is never read.
    ASSERT_TRUE(sqlite::in_transaction(db, [&]() -> Status {
                    // Days 0 to 3999 give the years 3000 to 6999. Day 4000 gives 3000 + 0 - 1001 =
                    // 1999, so the oldest date is inserted last and insertion order cannot pass
                    // for date order. With the row for 2024-02-29 the table holds 4,002 dates, and
                    // both 1999 and 2024 fall outside the newest 4,000.
                    for (int day = 0; day < 4001; ++day) {
                        // Ten characters of date and the terminating zero.
                        char date[11];
                        std::snprintf(date, sizeof date, "%04d-01-01", 3000 + day % 4000 + (day == 4000 ? -1001 : 0));
                        TRY(store_daily_progress(db, DailyProgress{date, false, 0, 0}, StoreMode::Replace));
                    }
                    return ok();
                }).ok());
    ASSERT_TRUE(db.exec("UPDATE daily_progress SET data='{}' WHERE date='1999-01-01'").ok());
    auto days = load_daily_progress(db);
    ASSERT_TRUE(days.ok()) << days.error();
    EXPECT_EQ(days->size(), 4000u);
    EXPECT_EQ(days->front().date, "6999-01-01");
    EXPECT_EQ(days->back().date, "3000-01-01");
    // The same kind of damage to the newest date lies inside the listed range, so now the whole
    // listing fails.
    ASSERT_TRUE(db.exec("UPDATE daily_progress SET data='{\"date\":\"6999-01-01\"}' WHERE date='6999-01-01'").ok());
    auto failed = call("get_daily_progress");
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("missing field `devotionalCompleted`"), std::string::npos) << failed.error();
}

TEST(PersonalAndMediaRoutes, FifteenTaskCommands) {
    std::set<std::string> names;
    auto routes = commands::personal_routes();
    for (auto& route : commands::media_routes()) routes.push_back(std::move(route));
    for (const commands::Route& route : routes) {
        names.insert(std::string(route.name));
        EXPECT_EQ(route.runs, commands::Runs::Task) << route.name;
    }
    // Compares the full set, so adding, removing or renaming a command in either route list means
    // changing this list too.
    EXPECT_EQ(names, (std::set<std::string>{"get_personal_library", "save_personal_item", "delete_personal_item",
                                            "save_daily_progress", "get_daily_progress", "get_media_library",
                                            "get_media_source", "import_media_file", "save_media_position",
                                            "delete_media_file", "get_audio_chapter", "download_audio_chapter",
                                            "download_audio_edition", "download_wordproject_audio_book",
                                            "get_android_audio_queue"}));
}
