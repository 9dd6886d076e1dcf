// Removing a Bible and getting its study back: the merge of two removed-study records, the
// removal on a real library (one transaction, the archive row, detached notes and drafts, the
// slot), its refusals leaving the library as it was, and reinstalling by each install route.
#include "translations/catalog_install.hpp"
#include "translations/json_bible.hpp"
#include "translations/remove_bible.hpp"
#include "translations/removed_study.hpp"
#include "notes/save_note_request.hpp"

#include "translations/bibles_test_support.hpp"
#include "translations/usx_test_support.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace eluvora::scripture {
namespace {

using bibles_testing::error_of;
using usx_testing::rows;
using usx_testing::TempLibrary;

// Fills all 32 characters with the same letter. A letter from a to f makes a valid link key,
// because the record accepts 32 hex digits only, and the first character alone is enough to tell
// two keys apart.
std::string key(char c) { return std::string(32, c); }

// Fixes the time and the verse text, so two marks on the same verse differ in colour alone. The
// merge test uses the colour to say which entry an anchor came from.
HighlightAnchor mark(const std::string& book, std::uint32_t chapter, const std::string& verse, const std::string& color) {
    return {book, chapter, verse, color, 1, "text"};
}

TEST(MergeRemovedStudy, FirstRecordWinsAndKeysComeOutOrdered) {
    RemovedStudy first;
    // Key b stands before key a, so the sorted result can't come from input order. Key a also
    // occurs in the second record with another passage; its label "first" must survive there.
    first.notes = {{key('b'), "GEN", 1, {"1"}}, {key('a'), "GEN", 2, {"first"}}};
    // GEN 2:10 occurs twice here and once more in the second record. Inside one record the last
    // entry wins, so "later" replaces "first", and then it also beats "second".
    first.highlights = {mark("GEN", 10, "1", "first"), mark("GEN", 2, "10", "first"), mark("GEN", 2, "10", "later")};
    // "gen" and "GEN" count as different books, since keys are compared byte by byte. Both entries
    // for chapter 1 therefore stay in the merged history.
    first.history = {{"gen", 1, 5}, {"GEN", 1, 1}};
    RemovedStudy second;
    second.notes = {{key('a'), "EXO", 9, {"second"}}, {key('c'), "LEV", 1, {"1"}}};
    // Drafts come from the second record alone and in reverse order, which shows that the sorting
    // also covers a list the first record left empty.
    second.drafts = {{"z", "GEN", 1, {"1"}}, {"a", "GEN", 1, {"1"}}};
    second.highlights = {mark("GEN", 2, "10", "second"), mark("GEN", 2, "2", "second")};
    second.history = {{"GEN", 1, 99}, {"GEN", 2, 3}};
    second.position = ChapterRecord{"EXO", 3, 7};

    // The merge works in place: the first record becomes the result and the second is given up to
    // it, so nothing below reads the second again.
    merge_removed_study(first, std::move(second));
    std::vector<std::string> notes;
    for (const NoteAnchor& note : first.notes) notes.push_back(note.link_key.substr(0, 1) + ":" + note.verses[0]);
    EXPECT_EQ(notes, (std::vector<std::string>{"a:first", "b:1", "c:1"}));
    // Has to stop the test on a wrong size, because the next line indexes the list.
    ASSERT_EQ(first.drafts.size(), 2u);
    EXPECT_EQ(first.drafts[0].key, "a");
    std::vector<std::string> marks;
    for (const HighlightAnchor& h : first.highlights)
        marks.push_back(std::to_string(h.chapter) + ":" + h.verse + ":" + h.color);
    // Chapters as numbers, labels as text ("10" before "2"); within one record the later entry.
    EXPECT_EQ(marks, (std::vector<std::string>{"2:10:later", "2:2:second", "10:1:first"}));
    std::vector<std::string> history;
    for (const ChapterRecord& h : first.history) history.push_back(h.book + std::to_string(h.chapter) + "@" + std::to_string(h.date));
    // Upper case sorts before lower case; the first record's date stays though the second's is later.
    EXPECT_EQ(history, (std::vector<std::string>{"GEN1@1", "GEN2@3", "gen1@5"}));
    // The first record had no position, so it takes the second one's. The block below covers the
    // other case, where both have one and the first stays.
    EXPECT_EQ(first.position, (ChapterRecord{"EXO", 3, 7}));

    RemovedStudy with_position;
    with_position.position = ChapterRecord{"GEN", 1, 1};
    RemovedStudy other;
    other.position = ChapterRecord{"EXO", 1, 1};
    merge_removed_study(with_position, std::move(other));
    EXPECT_EQ(with_position.position->book, "GEN");
}

// GEN 1 (verses 1 and 2) and JHN 3:16.
std::vector<UsxFile> books() {
    // The study data in these tests is tied to this text: the highlights lie on GEN 1:2 and JHN
    // 3:16, and there is deliberately no GEN 2, so an entry for that chapter finds no place.
    return {{"GEN.usx", "<usx version=\"3.0\"><book code=\"GEN\"/><chapter number=\"1\"/><para style=\"p\"><verse "
                        "number=\"1\"/>In the beginning.<verse number=\"2\"/>The earth was formless.</para></usx>"},
            {"JHN.usx", "<usx version=\"3.0\"><book code=\"JHN\"/><chapter number=\"3\"/><para style=\"p\"><verse "
                        "number=\"16\"/>For God so loved the world.</para></usx>"}};
}

// Holds the same verses with the same wording as books(). The wording matters, because a highlight
// is given back only where the verse text still equals the text recorded with it.
const char* const PACKAGE = R"({"format":"eluvora-json","version":1,"books":{)"
                            R"("GEN":{"name":"Genesis","chapters":{"1":{"1":"In the beginning.","2":"The earth was formless."}}},)"
                            R"("JHN":{"name":"John","chapters":{"3":{"16":"For God so loved the world."}}}}})";

// GoogleTest builds a new fixture for each test, so every test starts with its own library and a
// free download slot.
class RemoveBible : public ::testing::Test {
protected:
    // A failed ASSERT leaves this helper but not the test that called it. The test is marked as
    // failed and goes on with its next statement.
    void exec(const std::string& sql) {
        auto done = db.exec(sql);
        ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
    }
    // Uses EXPECT because ASSERT needs a function that returns void. After a failed import the
    // caller gets 0 and the failure is already recorded.
    std::int64_t install() {
        auto id = import_usx(library.path(), usx_testing::request_for(books(), "RTB", "en"));
        EXPECT_TRUE(id.ok()) << id.error();
        return id.ok() ? *id : 0;
    }
    // A note, a draft, two highlights, history and the position in the translation, a note
    // and a draft elsewhere.
    void study(std::int64_t id) {
        const std::string t = std::to_string(id);
        exec("INSERT INTO notes(translation_id,book_code,chapter,verses,title,content,plain_text,created_at,updated_at,"
             "link_key) VALUES(" + t + ",'GEN',1,'[\"1\",\"2\"]','Creation','{}','',1,2,'" + key('a') + "')");
        // The translation id sits inside the request's JSON and not in a column of its own, so the
        // removal has to read the request to find out that this draft belongs to the Bible.
        exec("INSERT INTO note_drafts VALUES('draft-1',NULL,'{\"id\":null,\"position\":{\"translationId\":" + t +
             ",\"bookCode\":\"JHN\",\"chapter\":3},\"verses\":[\"16\"],\"title\":\"Love\",\"content\":{},\"tags\":[\"t\"],"
             "\"notebookId\":null}',5)");
        // Points at an id 1000 higher, which is another translation. The removal must leave this
        // draft's position and verses as they are.
        exec("INSERT INTO note_drafts VALUES('draft-other',NULL,'{\"id\":null,\"position\":{\"translationId\":" +
             std::to_string(id + 1000) + ",\"bookCode\":\"JHN\",\"chapter\":3},\"verses\":[\"16\"],\"title\":\"\","
             "\"content\":{},\"tags\":[],\"notebookId\":null}',5)");
        exec("INSERT INTO highlights VALUES(" + t + ",'GEN',1,'2','green',10),(" + t + ",'JHN',3,'16','yellow',11)");
        exec("INSERT INTO reading_history VALUES(" + t + ",'GEN',1,20),(" + t + ",'JHN',3,21)");
        exec("INSERT INTO reading_positions VALUES(" + t + ",'JHN',3,30)");
    }
    std::string archive() { return rows(db, "SELECT abbreviation,language,IFNULL(catalog_id,'-'),data FROM removed_bible_study"); }
    // Everything a removal could change, to show a refused one changed nothing.
    std::string snapshot() {
        // Whole rows are read, so a changed time or request text shows up as well as a missing
        // row. Translations are only counted.
        return rows(db, "SELECT COUNT(*) FROM translations") + "/" + rows(db, "SELECT * FROM notes") + "/" +
               rows(db, "SELECT * FROM note_drafts") + "/" + rows(db, "SELECT * FROM highlights") + "/" + archive();
    }

    // Must be declared before db, whose initialiser opens it. Members are destroyed in reverse
    // order, so the connection closes before the library goes.
    TempLibrary library;
    sqlite::Database db = library.open();
    downloads::DownloadManager manager;
};

TEST_F(RemoveBible, SetsStudyAsideInOneRowAndGivesItBackOnEveryInstallRoute) {
    // The archive holds an earlier removal under other letter cases (stored after this install,
    // which would otherwise have taken it back).
    RemovedStudy stored;
    // Clashes on purpose with the green highlight that study() puts on GEN 1:2. The text matches
    // books(), so the pink one could be given back if the merge let it win.
    stored.highlights = {{"GEN", 1, "2", "pink", 1, "The earth was formless."}};
    stored.history = {{"GEN", 2, 3}};
    // Must lose to the JHN 3 position gathered at removal, because the fresh record goes first in
    // the merge.
    stored.position = ChapterRecord{"GEN", 1, 4};

    struct Route {
        const char* name;
        std::function<Result<std::int64_t>()> install;
    };
    // Has the abbreviation and language of the other two routes, so the archive row is found by
    // those. The row's "old-catalog" id matches none of the installs.
    CatalogBible entry;
    entry.id = "rtb-catalog";
    entry.name = "Round Trip";
    entry.abbreviation = "RTB";
    entry.language = "en";
    // Each route is a lambda so that it runs only in its own turn of the loop, after the removal.
    // The first two open the library by path; the catalog route works on the fixture's connection.
    const Route routes[] = {
        {"USX", [&] { return import_usx(library.path(), usx_testing::request_for(books(), "RTB", "en")); }},
        {"JSON", [&] { return import_json_bible(library.path(), {"Round Trip", "RTB", "en", "", "ltr"}, PACKAGE); }},
        {"catalog", [&] { return install_catalog_bible(db, entry, books(), {"rtb-catalog", "https://x.test/", std::string(64, '0'), std::nullopt}); }},
    };
    std::int64_t id = install();
    study(id);
    // The JSON goes straight into an SQL literal, which works because this record contains no
    // single quote. The row is keyed rtb/EN while the installed Bible is RTB/en, so the match has
    // to ignore case.
    exec("INSERT INTO removed_bible_study VALUES('rtb','EN','old-catalog','" + *serialize(stored) + "')");
    // The rounds form a chain: each removes the copy installed by the one before, so the JSON
    // round removes the USX copy. Anything lost in one round is missing in the next.
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        ASSERT_TRUE(remove_bible(library.path(), manager, id).ok());
        EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM translations"), "0");
        // The note keeps its row, title and link key and loses only its passage. The link key is
        // what the archived anchor uses to find it again.
        EXPECT_EQ(rows(db, "SELECT id IS NOT NULL,translation_id IS NULL,book_code IS NULL,chapter IS NULL,verses,title,link_key FROM notes"),
                  "1|1|1|1|[]|Creation|" + key('a'));
        // Reads the draft with the request parser, which shows that the rewritten JSON is still a
        // valid request and not just similar text.
        auto draft = notes::parse_save_note_request(rows(db, "SELECT request FROM note_drafts WHERE key='draft-1'"));
        ASSERT_TRUE(draft.ok());
        EXPECT_FALSE(draft->position);
        EXPECT_TRUE(draft->verses.empty());
        EXPECT_EQ(draft->title, "Love");
        EXPECT_NE(rows(db, "SELECT request FROM note_drafts WHERE key='draft-other'").find("\"verses\":[\"16\"]"), std::string::npos);
        // Proves that the removal gave its slot back. The slot taken here is released when the
        // temporary result dies at the end of the statement, so the next round can take it.
        EXPECT_TRUE(downloads::begin_download_operation(manager, "free").ok());

        auto installed = route.install();
        ASSERT_TRUE(installed.ok()) << installed.error();
        id = *installed;
        const std::string t = std::to_string(id);
        EXPECT_EQ(rows(db, "SELECT translation_id,book_code,chapter,verses FROM notes"), t + "|GEN|1|[\"1\",\"2\"]");
        EXPECT_NE(rows(db, "SELECT request FROM note_drafts WHERE key='draft-1'").find("\"bookCode\":\"JHN\""), std::string::npos);
        // The highlight gathered at removal won over the stored pink one on the same verse.
        EXPECT_EQ(rows(db, "SELECT book_code,chapter,verse,color FROM highlights ORDER BY book_code"), "GEN|1|2|green\nJHN|3|16|yellow");
        EXPECT_EQ(rows(db, "SELECT book_code,chapter,visited_at FROM reading_history ORDER BY book_code"), "GEN|1|20\nJHN|3|21");
        // The gathered position with time 30 returns, not the stored GEN 1 one with time 4.
        EXPECT_EQ(rows(db, "SELECT book_code,chapter,updated_at FROM reading_positions"), "JHN|3|30");
    }
    // GEN 2 is in no edition: the stored history entry is still kept for a fuller one.
    EXPECT_NE(archive().find("\"history\":[{\"book\":\"GEN\",\"chapter\":2,\"date\":3}]"), std::string::npos) << archive();
}

TEST_F(RemoveBible, ArchiveRowKeepsItsCaseAndTakesTheNewCatalogId) {
    std::int64_t id = install();
    // No study() call precedes this, so the removal gathers nothing. Comparing the whole archive
    // also shows that the existing rtb/EN row was reused and no second RTB/en row appeared.
    exec("INSERT INTO removed_bible_study VALUES('rtb','EN','old-catalog','{\"notes\":[],\"drafts\":[],\"highlights\":[],\"history\":[],\"position\":null}')");
    ASSERT_TRUE(remove_bible(library.path(), manager, id).ok());
    // Without a catalog install the catalog id becomes null; a bare translation leaves empty lists.
    EXPECT_EQ(archive(), "rtb|EN|-|{\"notes\":[],\"drafts\":[],\"highlights\":[],\"history\":[],\"position\":null}");
}

TEST_F(RemoveBible, RefusalsChangeNothing) {
    std::int64_t id = install();
    study(id);
    const std::string before = snapshot();
    {
        // The slot is held until the closing brace. The refusals after it must therefore have
        // other causes.
        auto running = downloads::begin_download_operation(manager, "running");
        ASSERT_TRUE(running.ok());
        EXPECT_EQ(error_of(remove_bible(library.path(), manager, id)),
                  "Another download is in progress. Wait for it to finish or cancel it first.");
    }
    EXPECT_EQ(error_of(remove_bible(library.path(), manager, id + 1)), "This Bible is no longer installed.");
    EXPECT_EQ(error_of(remove_bible(library.path(), manager, -7)), "This Bible is no longer installed.");

    // A draft anchor without verse labels breaks the record's limits: refused, never stored.
    exec("UPDATE note_drafts SET request=json_set(request,'$.verses',json('[]')) WHERE key='draft-1'");
    // Taken again because the update above changed a request itself; the earlier snapshot would
    // differ even after a correct refusal.
    const std::string with_empty_draft = snapshot();
    EXPECT_EQ(error_of(remove_bible(library.path(), manager, id)), "This backup contains invalid removed Bible study data.");
    EXPECT_EQ(snapshot(), with_empty_draft);
    // Puts the label back, so that the next refusal can come only from the unreadable archive row.
    exec("UPDATE note_drafts SET request=json_set(request,'$.verses',json('[\"16\"]')) WHERE key='draft-1'");

    // Stored data that does not read blocks the removal with the reader's text.
    exec("INSERT INTO removed_bible_study VALUES('RTB','en',NULL,'{broken')");
    const std::string with_broken_row = snapshot();
    std::string error = error_of(remove_bible(library.path(), manager, id));
    EXPECT_NE(error, "<ok>");
    EXPECT_EQ(snapshot(), with_broken_row);
    // Shows that the snapshot does react to a changed archive, so the equal snapshots above mean
    // something.
    EXPECT_NE(before, with_broken_row);
    EXPECT_TRUE(downloads::begin_download_operation(manager, "free").ok());
    EXPECT_EQ(remove_bible_operation_id(-7), "remove-bible--7");
    // The lowest 64-bit id gives the longest operation id: 13 characters of prefix and 20 of
    // number, 33 in all. It is written as a subtraction because 9223372036854775808 doesn't fit a
    // signed 64-bit literal.
    EXPECT_TRUE(downloads::is_valid_operation_id(remove_bible_operation_id(-9'223'372'036'854'775'807 - 1)));
}

}  // namespace
}  // namespace eluvora::scripture
