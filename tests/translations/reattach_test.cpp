// Giving back a removed translation's study data on reinstall, end to end on a real library:
// the study data is set aside as the removal leaves it (notes detached, a stored record), the
// translation is imported again with import_usx, and each anchor is given back or kept.
#include "translations/reattach_study.hpp"

#include "translations/install.hpp"
#include "translations/removed_study.hpp"
#include "usx_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace eluvora::scripture;
using namespace eluvora::usx_testing;

std::string key(char c) { return std::string(32, c); }

// GEN 1 (verses 1 and 2) and JHN 3 (verse 16 only), with the given text for GEN 1:2.
ImportRequest edition(const std::string& abbreviation, const std::string& language, const std::string& gen_1_2) {
    std::string gen = "<usx version=\"3.0\"><book code=\"GEN\"/><chapter number=\"1\"/><para style=\"p\">"
                      "<verse number=\"1\"/>In the beginning.<verse number=\"2\"/>" + gen_1_2 + "</para></usx>";
    std::string jhn = "<usx version=\"3.0\"><book code=\"JHN\"/><chapter number=\"3\"/><para style=\"p\">"
                      "<verse number=\"16\"/>For God so loved the world.</para></usx>";
    return request_for({{"GEN.usx", gen}, {"JHN.usx", jhn}}, abbreviation, language);
}

void exec(eluvora::sqlite::Database& db, const std::string& sql) {
    auto done = db.exec(sql);
    ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
}

void add_detached_note(eluvora::sqlite::Database& db, const std::string& link_key) {
    exec(db, "INSERT INTO notes(translation_id,book_code,chapter,verses,title,content,plain_text,created_at,updated_at,"
             "link_key) VALUES(NULL,NULL,NULL,'[]','t','{}','',1,1,'" + link_key + "')");
}

void store_record(eluvora::sqlite::Database& db, const std::string& abbreviation, const std::string& language,
                  const std::string& catalog_id, const RemovedStudy& study) {
    auto data = checked_removed_study_json(study);
    ASSERT_TRUE(data.ok()) << data.error();
    auto insert = db.prepare("INSERT INTO removed_bible_study VALUES(?1,?2,?3,?4)");
    ASSERT_TRUE(insert.ok());
    insert->bind(1, abbreviation).bind(2, language).bind(4, *data);
    if (catalog_id.empty()) insert->bind_null(3);
    else insert->bind(3, catalog_id);
    ASSERT_TRUE(insert->run().ok());
}

TEST(ReattachRemovedStudy, GivesBackWhatStillHasItsPlaceAndKeepsTheRest) {
    TempLibrary library;
    const std::string draft_without_position =
        R"({"id":null,"position":null,"verses":[],"title":"Draft","content":{"type":"doc","content":[]},"tags":["a"],"x":1})";
    const std::string draft_with_position =
        R"({"id":4,"position":{"translationId":99,"bookCode":"EXO","chapter":2},"verses":["1"],"title":"Kept","content":null,"tags":[],"notebookId":null})";
    std::int64_t old_id;
    std::int64_t other_id;
    {
        // The first copy, read, highlighted and annotated, then removed the way removal does it.
        auto db = library.open();
        other_id = install_translation(db, edition("WEB", "en", "other"), std::nullopt).value();
        old_id = install_translation(db, edition("KJV", "en", "And the earth was without form."), std::nullopt).value();
        add_detached_note(db, key('a'));  // its passage GEN 1:1-2 exists again
        add_detached_note(db, key('b'));  // JHN 3:16-17, but 17 is not in the new edition
        // Since the removal this note was given a passage in another translation.
        exec(db, "INSERT INTO notes(translation_id,book_code,chapter,verses,title,content,plain_text,created_at,updated_at,"
                 "link_key) VALUES(" + std::to_string(other_id) + ",'GEN',1,'[\"1\"]','moved on','{}','',1,1,'" + key('c') + "')");
        exec(db, "INSERT INTO note_drafts VALUES('draft-free',NULL,'" + draft_without_position + "',77)");
        exec(db, "INSERT INTO note_drafts VALUES('draft-placed',NULL,'" + draft_with_position + "',78)");
        exec(db, "DELETE FROM translations WHERE id=" + std::to_string(old_id));

        RemovedStudy study;
        study.notes = {{key('a'), "GEN", 1, {"1", "2"}},
                       {key('b'), "JHN", 3, {"16", "17"}},
                       {key('c'), "GEN", 1, {"1"}},          // the note has another passage by now
                       {key('d'), "GEN", 1, {"1"}}};         // the note was deleted
        study.drafts = {{"draft-free", "GEN", 1, {"2"}}, {"draft-placed", "GEN", 1, {"1"}}, {"draft-gone", "GEN", 1, {"1"}}};
        study.highlights = {{"GEN", 1, "1", "yellow", 1000, "In the beginning."},
                            {"GEN", 1, "2", "custom:00d6ff:48:Revised", 1001, "And the earth was without form."},
                            {"JHN", 3, "16", "pink", 1002, "For God so loved the world."}};
        study.history = {{"GEN", 1, 500}, {"JHN", 4, 600}};
        study.position = ChapterRecord{"JHN", 3, 700};
        store_record(db, "KJV", "en", "", study);
    }
    // The reinstalled edition revises GEN 1:2 and has no JHN 3:17 and no JHN 4.
    auto id = import_usx(library.path(), edition("kjv", "EN", "And the earth was void."));
    ASSERT_TRUE(id.ok()) << id.error();
    EXPECT_GT(*id, old_id);
    auto db = library.open();
    const std::string t = std::to_string(*id);

    EXPECT_EQ(rows(db, "SELECT link_key,translation_id,book_code,chapter,verses,title FROM notes ORDER BY link_key"),
              key('a') + "|" + t + "|GEN|1|[\"1\",\"2\"]|t\n" + key('b') + "|NULL|NULL|NULL|[]|t\n" + key('c') + "|" +
                  std::to_string(other_id) + "|GEN|1|[\"1\"]|moved on");
    EXPECT_EQ(rows(db, "SELECT key,request,updated_at FROM note_drafts ORDER BY key"),
              "draft-free|{\"id\":null,\"position\":{\"translationId\":" + t +
                  ",\"bookCode\":\"GEN\",\"chapter\":1},\"verses\":[\"2\"],\"title\":\"Draft\",\"content\":{\"content\":[],"
                  "\"type\":\"doc\"},\"tags\":[\"a\"],\"notebookId\":null}|77\n"
                  "draft-placed|" + draft_with_position + "|78");
    EXPECT_EQ(rows(db, "SELECT translation_id,book_code,chapter,verse,color,updated_at FROM highlights ORDER BY book_code"),
              t + "|GEN|1|1|yellow|1000\n" + t + "|JHN|3|16|pink|1002");
    EXPECT_EQ(rows(db, "SELECT translation_id,book_code,chapter,visited_at FROM reading_history"), t + "|GEN|1|500");
    EXPECT_EQ(rows(db, "SELECT translation_id,book_code,chapter,updated_at FROM reading_positions"), t + "|JHN|3|700");

    // What found no place stays in the record, in its order, under the row's own names.
    EXPECT_EQ(rows(db, "SELECT abbreviation,language,catalog_id,data FROM removed_bible_study"),
              "KJV|en|NULL|{\"notes\":[{\"link_key\":\"" + key('b') +
                  "\",\"book\":\"JHN\",\"chapter\":3,\"verses\":[\"16\",\"17\"]}],\"drafts\":[],\"highlights\":[{\"book\":"
                  "\"GEN\",\"chapter\":1,\"verse\":\"2\",\"color\":\"custom:00d6ff:48:Revised\",\"updated_at\":1001,"
                  "\"text\":\"And the earth was without form.\"}],\"history\":[{\"book\":\"JHN\",\"chapter\":4,\"date\":600}],"
                  "\"position\":null}");
}

TEST(ReattachRemovedStudy, ProcessesEveryMatchingRowAndDeletesEmptiedOnes) {
    TempLibrary library;
    auto db = library.open();
    std::int64_t id = install_translation(db, edition("NEW", "en", "v2"), std::nullopt).value();
    add_detached_note(db, key('e'));
    RemovedStudy by_abbreviation;
    by_abbreviation.notes = {{key('e'), "GEN", 1, {"1"}}};
    by_abbreviation.history = {{"GEN", 1, 10}};
    RemovedStudy by_catalog;
    by_catalog.notes = {{key('e'), "GEN", 1, {"2"}}};  // relinked by the other row first, or linked here
    by_catalog.history = {{"GEN", 1, 20}};
    RemovedStudy other_language = by_catalog;
    store_record(db, "new", "EN", "", by_abbreviation);
    store_record(db, "OLD", "en", "web", by_catalog);
    store_record(db, "OLD", "fr", "web", other_language);
    store_record(db, "ELSE", "en", "other", by_catalog);

    ASSERT_TRUE(db.begin().ok());
    auto done = reattach_removed_study(db, id, "NEW", "en", std::string("web"));
    ASSERT_TRUE(done.ok()) << done.error();
    ASSERT_TRUE(db.commit().ok());
    // No order is imposed on the rows: whichever comes first links the note, the other drops its anchor.
    std::string note = rows(db, "SELECT translation_id,verses FROM notes");
    const std::string t = std::to_string(id);
    EXPECT_TRUE(note == t + "|[\"1\"]" || note == t + "|[\"2\"]") << note;
    EXPECT_EQ(rows(db, "SELECT visited_at FROM reading_history"), "20");  // the later of the two visits
    EXPECT_EQ(rows(db, "SELECT abbreviation,language FROM removed_bible_study ORDER BY abbreviation,language"),
              "ELSE|en\nOLD|fr");

    // Without a catalog id only the abbreviation matches.
    ASSERT_TRUE(db.begin().ok());
    ASSERT_TRUE(reattach_removed_study(db, id, "ELSE", "fr", std::nullopt).ok());
    ASSERT_TRUE(reattach_removed_study(db, id, "NOTHING", "en", std::nullopt).ok());
    ASSERT_TRUE(db.commit().ok());
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM removed_bible_study"), "2");
}

TEST(ReattachRemovedStudy, RefusesARecordThatBreaksItsLimits) {
    TempLibrary library;
    {
        auto db = library.open();
        // Written by something that did not check it: a chapter beyond 200.
        exec(db, "INSERT INTO removed_bible_study VALUES('KJV','en',NULL,'{\"notes\":[],\"drafts\":[],\"highlights\":[],"
                 "\"history\":[{\"book\":\"GEN\",\"chapter\":201,\"date\":0}]}')");
    }
    auto id = import_usx(library.path(), edition("KJV", "en", "x"));
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(id.error(), "This backup contains invalid removed Bible study data.");
    auto db = library.open();
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM translations"), "0");
}

TEST(ReattachRemovedStudy, ChecksPassagesLabelByLabel) {
    TempLibrary library;
    auto db = library.open();
    std::int64_t id = install_translation(db, edition("KJV", "en", "x"), std::nullopt).value();
    struct Case {
        std::string book;
        std::uint32_t chapter;
        std::vector<std::string> labels;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"GEN", 1, {}, true},           {"GEN", 1, {"1", "2"}, true}, {"GEN", 1, {"2", "3"}, false},
        {"GEN", 2, {}, false},          {"gen", 1, {"1"}, false},     {"JHN", 3, {"16"}, true},
        {"JHN", 3, {"16", "17"}, false}, {"GEN", 1, {"01"}, false},
    };
    for (const auto& c : cases) {
        auto exists = passage_exists(db, id, c.book, c.chapter, c.labels);
        ASSERT_TRUE(exists.ok()) << exists.error();
        EXPECT_EQ(*exists, c.exists) << c.book << " " << c.chapter;
    }
    EXPECT_FALSE(*chapter_exists(db, id + 1, "GEN", 1));
}

}  // namespace
