// The version-18 schema as writers rely on it: column order (several writers insert by
// position), the keys and checks that refuse bad rows, the delete chains of the foreign
// keys, and the triggers that keep the full-text tables in step.
#include "library/library_test_support.hpp"

#include <map>

using namespace eluvora;
using namespace eluvora::library;
using namespace eluvora::library::testing;

namespace {

// The fixture gives each test a new library file holding two translations with the same book,
// chapter and verse keys. A test can change translation 1 and use translation 2 to show that rows
// sharing every key but the translation id stay untouched.
class Schema : public ::testing::Test {
protected:
    void SetUp() override {
        m_db.emplace(must(open_library_database(m_folder.file("library.sqlite"))));
        // Parents go in before children because foreign keys are enforced: translation, book,
        // chapter, verse. The inserts name no columns, so they also depend on the column order
        // that the first test pins down.
        exec_ok(db(), R"sql(
            INSERT INTO translations VALUES (1, 'Test Bible', 'TST', 'en', '', 'ltr');
            INSERT INTO translations VALUES (2, 'Other Bible', 'OTH', 'en', '', 'ltr');
            INSERT INTO books VALUES (1, 'GEN', 'Genesis', 1), (2, 'GEN', 'Genesis', 1);
            INSERT INTO chapters VALUES (1, 'GEN', 1, '{"number":1,"content":[]}'),
                                        (2, 'GEN', 1, '{"number":1,"content":[]}');
            INSERT INTO verses VALUES (1, 'GEN', 1, '1', 1, 'In the beginning'),
                                      (2, 'GEN', 1, '1', 1, 'At the start');
        )sql");
    }
    sqlite::Database& db() { return *m_db; }
    // A statement that succeeds gives an empty string. Comparing the result with an expected error
    // therefore fails when SQLite accepts a row it should refuse.
    std::string error_of(const std::string& sql) {
        auto done = db().exec(sql);
        return done.ok() ? "" : done.error();
    }

    // Members are destroyed in reverse order, so the database closes before the folder holding its
    // file goes away. Keep the folder declared first.
    TempFolder m_folder;
    std::optional<sqlite::Database> m_db;
};

}  // namespace

TEST_F(Schema, ColumnsComeInTheirContractOrder) {
    // The two maps are compared whole, so a table that is added, dropped or renamed fails the test
    // just as a moved column does. A new table needs its line here.
    const std::map<std::string, std::string> expected = {
        {"translations", "id,name,abbreviation,language,attribution,direction"},
        {"books", "translation_id,code,name,ordinal"},
        {"chapters", "translation_id,book_code,number,content"},
        {"verses", "translation_id,book_code,chapter,label,ordinal,text"},
        {"reading_positions", "translation_id,book_code,chapter,updated_at"},
        {"reading_history", "translation_id,book_code,chapter,visited_at"},
        {"highlights", "translation_id,book_code,chapter,verse,color,updated_at"},
        {"notes", "id,translation_id,book_code,chapter,verses,title,content,plain_text,created_at,updated_at,"
                  "tags,notebook_id,link_key"},
        {"note_drafts", "key,note_id,request,updated_at"},
        {"notebooks", "id,name,name_key"},
        {"study_resources", "id,name,text,created_at,document"},
        {"translation_ids", "singleton,last_id"},
        {"catalog_installs", "catalog_id,translation_id,source_url,sha256,downloaded_at"},
        {"bundled_resources", "id"},
        {"removed_bible_study", "abbreviation,language,catalog_id,data"},
        {"media_items", "id,data"},
        {"media_positions", "id,position,file_name"},
        {"personal_items", "id,kind,data"},
        {"daily_progress", "date,data"},
        {"strongs_entries", "number,data"},
        {"strongs_verses", "book_code,chapter,verse,data"},
        {"cross_reference_data", "book_code,chapter,verse,votes,data"},
        {"study_resource_install", "id,sha256,attribution"},
        {"commentary_sources", "id,name,sha256"},
        {"passage_commentaries", "source_id,book_code,chapter,verse,data"},
        {"study_edition_entries", "edition,lookup,data"},
        {"commentary_emphasis", "source_id,book_code,chapter,verse,data"},
        {"strongs_emphasis", "number,data"},
        {"verse_search", "text"},
        {"note_search", "title,plain_text,tags"},
        {"resource_search", "name,text"},
    };
    std::map<std::string, std::string> actual;
    // The second pattern drops the helper tables SQLite keeps for each full-text table, which are
    // named after it plus an underscore and a suffix. The escaped underscore must be present in
    // the name, so verse_search itself stays in the list. The first pattern drops SQLite's own
    // tables.
    for (const auto& table : rows(db(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                        "'sqlite_%' AND name NOT LIKE '%search\\_%' ESCAPE '\\'")) {
        // The inner query sorts by cid, the column's position in the table, before the names are
        // joined. The joined text then shows the order that a positional INSERT has to follow.
        auto columns = rows(db(), "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('" +
                                      table + "') ORDER BY cid)");
        actual[table] = columns.at(0);
    }
    EXPECT_EQ(actual, expected);
    // Indexes that SQLite creates by itself for UNIQUE and PRIMARY KEY constraints have names
    // starting with sqlite_, so only the explicitly created ones are listed here.
    EXPECT_EQ(rows(db(), "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"commentary_passage", "cross_reference_passage", "notes_link_key",
                                        "notes_notebook", "notes_recent", "reading_history_recent"}));
    // The wr column is 1 for a table declared WITHOUT ROWID, a property that the column list above
    // cannot show.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM pragma_table_list WHERE name = 'study_edition_entries' AND wr = 1"), 1);
}

TEST_F(Schema, KeysAndChecksRefuseBadRows) {
    struct Case {
        const char* what;
        const char* sql;
        const char* error;
    };
    // The first row has a new id, yet 'tst' with 'EN' collides with the seeded 'TST' with 'en'.
    // The two note rows test one rule from both sides: a note tied to a chapter must name verses,
    // and a note without a passage must have an empty list.
    const std::vector<Case> cases = {
        {"abbreviation unique per language, ignoring case",
         "INSERT INTO translations VALUES (3, 'X', 'tst', 'EN', '', 'ltr')",
         "UNIQUE constraint failed: translations.abbreviation, translations.language"},
        {"attached note without verses",
         "INSERT INTO notes(translation_id, book_code, chapter, verses, title, content, plain_text, created_at, "
         "updated_at) VALUES (1, 'GEN', 1, '[]', 't', '{}', '', 1, 1)",
         "CHECK constraint failed"},
        {"detached note with verses",
         "INSERT INTO notes(verses, title, content, plain_text, created_at, updated_at) "
         "VALUES ('[\"1\"]', 't', '{}', '', 1, 1)",
         "CHECK constraint failed"},
        {"negative media position", "INSERT INTO media_positions VALUES ('m', -0.5, NULL)", "CHECK constraint failed"},
        {"unknown personal kind", "INSERT INTO personal_items VALUES ('p', 'poem', '{}')", "CHECK constraint failed"},
        {"highlight of a missing verse", "INSERT INTO highlights VALUES (1, 'GEN', 1, '99', 'yellow', 1)",
         "FOREIGN KEY constraint failed"},
        {"position of a missing chapter", "INSERT INTO reading_positions VALUES (1, 'GEN', 2, 1)",
         "FOREIGN KEY constraint failed"},
        {"second translation_ids row", "INSERT INTO translation_ids VALUES (2, 5)", "CHECK constraint failed"},
    };
    for (const Case& c : cases) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. It lets SQLite append details, such as the failed CHECK expression, to the
        // expected text.
        EXPECT_EQ(error_of(c.sql).rfind(c.error, 0), 0u) << c.what << ": " << error_of(c.sql);
    }
    // Link keys are unique, but any number of notes may have none.
    exec_ok(db(), "INSERT INTO notes(verses, title, content, plain_text, created_at, updated_at, link_key) "
                  "VALUES ('[]', 'a', '{}', '', 1, 1, NULL), ('[]', 'b', '{}', '', 1, 1, NULL), "
                  "('[]', 'c', '{}', '', 1, 1, '00112233445566778899aabbccddeeff')");
    // The title differs from that of note 'c', so the link key alone causes the clash. The two
    // NULL keys above were accepted because a SQLite UNIQUE constraint treats NULLs as distinct
    // from one another.
    EXPECT_EQ(error_of("INSERT INTO notes(verses, title, content, plain_text, created_at, updated_at, link_key) "
                       "VALUES ('[]', 'd', '{}', '', 1, 1, '00112233445566778899aabbccddeeff')"),
              "UNIQUE constraint failed: notes.link_key");
}

TEST_F(Schema, DeletingATranslationTakesEverythingOfItAlong) {
    // The passage tables get a row for both translations, while the catalog install, the note and
    // the draft belong to translation 1 only. The draft points at note 1, so it is two steps away
    // from the deleted translation.
    exec_ok(db(), R"sql(
        INSERT INTO highlights VALUES (1, 'GEN', 1, '1', 'yellow', 1), (2, 'GEN', 1, '1', 'pink', 1);
        INSERT INTO reading_positions VALUES (1, 'GEN', 1, 5), (2, 'GEN', 1, 6);
        INSERT INTO reading_history VALUES (1, 'GEN', 1, 5), (2, 'GEN', 1, 6);
        INSERT INTO catalog_installs VALUES ('c1', 1, 'https://example.invalid/a', 'ab', 1);
        INSERT INTO notes(id, translation_id, book_code, chapter, verses, title, content, plain_text, created_at,
                          updated_at) VALUES (1, 1, 'GEN', 1, '["1"]', 'n', '{}', 'seed', 1, 1);
        INSERT INTO note_drafts VALUES ('k', 1, '{}', 1);
        DELETE FROM translations WHERE id = 1;
    )sql");
    for (const char* table : {"books", "chapters", "verses", "highlights", "reading_positions", "reading_history",
                              "catalog_installs"}) {
        EXPECT_EQ(scalar(db(), std::string("SELECT count(*) FROM ") + table + " WHERE translation_id = 1"), 0) << table;
        // The surviving count is 1 except for catalog_installs, where translation 2 never had a
        // row.
        EXPECT_EQ(scalar(db(), std::string("SELECT count(*) FROM ") + table + " WHERE translation_id = 2"),
                  std::string(table) == "catalog_installs" ? 0 : 1)
            << table;
    }
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM notes"), 0);
    // A draft has no translation column. It can only go by way of its note, so this checks the
    // chain from translation to note to draft.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM note_drafts"), 0);
    // The verse was removed by a foreign key cascade rather than by a DELETE on verses, and the
    // full-text entry has to go in that case too. The other translation's verse must still be
    // found.
    EXPECT_EQ(rows(db(), "SELECT rowid FROM verse_search WHERE verse_search MATCH 'beginning'"), std::vector<std::string>{});
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM verse_search WHERE verse_search MATCH 'start'"), 1);
}

TEST_F(Schema, FullTextTablesFollowEveryChange) {
    exec_ok(db(), R"sql(
        INSERT INTO notebooks(name, name_key) VALUES ('Study', 'study');
        INSERT INTO notes(id, verses, title, content, plain_text, created_at, updated_at)
            VALUES (4, '[]', 'Covenant', '{}', 'rainbow promise', 1, 1);
        INSERT INTO study_resources(name, text, created_at) VALUES ('Outline', 'grace upon grace', 1);
        UPDATE verses SET text = 'Créé au commencement' WHERE translation_id = 1;
    )sql");
    // remove_diacritics 2: "cree" finds "Créé".
    EXPECT_EQ(rows(db(), "SELECT rowid FROM verse_search WHERE verse_search MATCH 'cree'").size(), 1u);
    // An update has to remove the old words as well as add the new ones. Without the removal,
    // 'beginning' would still lead to this verse.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM verse_search WHERE verse_search MATCH 'beginning'"), 0);
    // The note was given id 4, so this match also shows that the rowid in note_search is the
    // note's id.
    EXPECT_EQ(rows(db(), "SELECT rowid FROM note_search WHERE note_search MATCH 'rainbow'"), std::vector<std::string>{"4"});
    EXPECT_EQ(rows(db(), "SELECT name FROM resource_search WHERE resource_search MATCH 'grace'"),
              std::vector<std::string>{"Outline"});

    // Changing only the notebook re-indexes the note (old and new values are the same text).
    exec_ok(db(), "UPDATE notes SET notebook_id = 1 WHERE id = 4;");
    // Deleting a notebook keeps its notes and only clears their notebook_id, which the rows helper
    // shows as "∅".
    exec_ok(db(), "DELETE FROM notebooks;");
    EXPECT_EQ(rows(db(), "SELECT notebook_id FROM notes"), std::vector<std::string>{"∅"});
    exec_ok(db(), "DELETE FROM notes; DELETE FROM study_resources;");
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM note_search WHERE note_search MATCH 'rainbow'"), 0);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM resource_search WHERE resource_search MATCH 'grace'"), 0);
    for (const char* fts : {"verse_search", "note_search", "resource_search"}) {
        // Inserting a command word into the column named after the table is SQLite's way to run a
        // full-text command. This one returns an error when the index is inconsistent, which can
        // happen when a trigger removes text that differs from what was indexed.
        exec_ok(db(), std::string("INSERT INTO ") + fts + "(" + fts + ") VALUES ('integrity-check');");
    }
}
