// A migrated library must equal a new one. For every older version a fixture is built from
// the step texts, filled with rows in every table that version has, and opened: the schema
// must then match a new library's, every row must survive (with the conversions the steps
// make), and SQLite's and FTS5's integrity checks must pass.
#include "library/library_test_support.hpp"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

using namespace eluvora;
using namespace eluvora::library;
using namespace eluvora::library::testing;

namespace {

// Rows for every table that exists at `version`, written with the columns of that version.
void seed(sqlite::Database& db, std::uint32_t version) {
    // The blocks add up: a fixture at version 9 runs each block up to 9, so a later block may
    // refer to rows of an earlier one. Translation 7 is the highest id here, which the check of
    // translation_ids at the end relies on.
    if (version >= 1) {
        exec_ok(db, R"sql(
            INSERT INTO translations VALUES (3, 'Test Bible', 'TST', 'en', '', 'ltr');
            INSERT INTO translations VALUES (7, 'Other Bible', 'OTH', 'am', 'Public domain', 'rtl');
            INSERT INTO books VALUES (3, 'GEN', 'Genesis', 1), (3, 'EXO', 'Exodus', 2), (7, 'JHN', 'John', 43);
            INSERT INTO chapters VALUES (3, 'GEN', 1, '{"number":1,"content":[]}'),
                                        (3, 'EXO', 1, '{"number":1,"content":[]}'),
                                        (7, 'JHN', 3, '{"number":3,"content":[]}');
            INSERT INTO verses VALUES (3, 'GEN', 1, '1', 1, 'In the beginning God created'),
                                      (3, 'GEN', 1, '2', 2, 'And the earth was without form'),
                                      (3, 'EXO', 1, '1', 1, 'These are the names'),
                                      (7, 'JHN', 3, '16', 1, 'For God so loved the world');
            INSERT INTO reading_positions VALUES (3, 'GEN', 1, 1000), (7, 'JHN', 3, 2000);
        )sql");
    }
    // The table at version 3 accepts purple but not orange, and from version 4 it is the other way
    // round, so the seeded colour has to follow the version.
    if (version >= 3) {
        exec_ok(db, std::string("INSERT INTO highlights VALUES (3, 'GEN', 1, '1', '") +
                        (version == 3 ? "purple" : "orange") + "', 500), (3, 'GEN', 1, '2', 'yellow', 600);");
    }
    if (version >= 5) exec_ok(db, "INSERT INTO reading_history VALUES (3, 'EXO', 1, 1500);");
    if (version >= 6) {
        // Ids seen up to 12, the highest remaining 9: the counter must stay at 12.
        exec_ok(db, R"sql(
            INSERT INTO notes(id, translation_id, book_code, chapter, verses, title, content, plain_text,
                              created_at, updated_at)
                VALUES (9, 3, 'GEN', 1, '["1"]', 'Creation', '{}', 'light and darkness', 10, 20),
                       (12, 3, 'GEN', 1, '["2"]', 'Gone', '{}', 'deleted', 11, 21);
            DELETE FROM notes WHERE id = 12;
        )sql");
    }
    if (version >= 7) {
        // No id is given, so the AUTOINCREMENT counter hands out 12 + 1 = 13. The id expected for
        // a new note after the migration depends on this.
        exec_ok(db, "INSERT INTO notes(translation_id, book_code, chapter, verses, title, content, plain_text, "
                    "created_at, updated_at) VALUES (NULL, NULL, NULL, '[]', 'Loose', '{}', 'wandering thought', 30, 40);");
    }
    if (version >= 8) {
        exec_ok(db, R"sql(
            INSERT INTO note_drafts VALUES ('draft-9', 9, '{}', 100), ('draft-new', NULL, '{}', 101);
            INSERT INTO study_resources(name, text, created_at) VALUES ('Sermon outline', 'grace and truth', 5);
        )sql");
    }
    if (version >= 9) {
        // The notebook is the first row of its table and so gets id 1, which the update uses.
        exec_ok(db, "INSERT INTO notebooks(name, name_key) VALUES ('Study', 'study');"
                    "UPDATE notes SET notebook_id = 1 WHERE id = 9;");
    }
    if (version >= 10) {
        // Gives each note a distinct key of 32 lowercase hex digits, the form checked after the
        // migration: note 9 gets 31 zeros and a 9, note 13 gets 30 zeros and 0d.
        exec_ok(db, "UPDATE notes SET link_key = printf('%032x', id);");
    }
    if (version >= 11) exec_ok(db, "INSERT INTO personal_items VALUES ('plan-1', 'plan', '{}');");
    // media_positions is written with named columns because this block also runs for version 13
    // and later, where the table takes a third value.
    if (version >= 12) {
        exec_ok(db, R"sql(
            INSERT INTO catalog_installs VALUES ('catalog-oth', 7, 'https://example.invalid/oth.zip', 'ab12', 99);
            INSERT INTO media_items VALUES ('media-1', '{}');
            INSERT INTO media_positions(id, position) VALUES ('media-1', 1.5);
            INSERT INTO daily_progress VALUES ('2024-01-01', '{}');
        )sql");
    }
    if (version >= 13) exec_ok(db, "INSERT INTO media_positions VALUES ('media-2', 2.25, 'talk.mp3');");
    if (version >= 14) {
        // An install at this version raises the counter with each translation it adds.
        exec_ok(db, "INSERT INTO removed_bible_study VALUES ('OLD', 'en', NULL, '{}');"
                    "UPDATE translation_ids SET last_id = 7;");
    }
    if (version >= 15) {
        exec_ok(db, R"sql(
            INSERT INTO bundled_resources VALUES ('kjv');
            INSERT INTO strongs_entries VALUES ('H1', '{}');
            INSERT INTO strongs_verses VALUES ('GEN', 1, '1', '{}');
            INSERT INTO cross_reference_data VALUES ('GEN', 1, '1', 5, '{}');
            INSERT INTO study_resource_install VALUES ('strongs', 'cd34', 'Public domain');
        )sql");
    }
    if (version >= 16) {
        exec_ok(db, "INSERT INTO commentary_sources VALUES (1, 'Concise', 'ef56');"
                    "INSERT INTO passage_commentaries VALUES (1, 'GEN', 1, 1, '{}');");
    }
    // The last block: a fixture at version 18 holds the same rows as one at 17.
    if (version >= 17) exec_ok(db, "INSERT INTO study_edition_entries VALUES ('edition', 'GEN.1.1', '{}');");
}

// Every ordinary table and its rows over the columns it has now, sqlite_sequence included.
// Full-text tables and their shadow tables are left to the FTS5 checks.
std::map<std::string, std::vector<std::string>> snapshot(sqlite::Database& db) {
    std::map<std::string, std::vector<std::string>> tables;
    // The escaped underscore is literal, so names such as verse_search_data are left out as shadow
    // tables; the full-text tables themselves fall to the CREATE VIRTUAL test.
    for (const std::string& table :
         rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' "
                  "AND name NOT LIKE '%search\\_%' ESCAPE '\\' ORDER BY name")) {
        std::string columns;
        for (const std::string& column : rows(db, "SELECT name FROM pragma_table_info('" + table + "')")) {
            columns += (columns.empty() ? "" : ", ") + column;
        }
        // The first entry records the column list, so that contents_like can later ask for the
        // same columns even if a step has added more.
        tables[table] = {"columns: " + columns};
        // Sorting by all columns makes the result independent of the physical row order, which may
        // change when a step rebuilds a table.
        for (auto& row : rows(db, "SELECT " + columns + " FROM " + table + " ORDER BY " + columns)) {
            tables[table].push_back(row);
        }
    }
    return tables;
}

// The same tables over the same columns as `before`, read from db now.
std::map<std::string, std::vector<std::string>> contents_like(
    sqlite::Database& db, const std::map<std::string, std::vector<std::string>>& before) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [table, content] : before) {
        // Cuts the 9 characters of "columns: " off the first entry, leaving a list that goes
        // straight into the SELECT. Columns and tables added by later steps are not in `before`
        // and so do not disturb the comparison.
        std::string columns = content.front().substr(std::string("columns: ").size());
        out[table] = {content.front()};
        for (auto& row : rows(db, "SELECT " + columns + " FROM " + table + " ORDER BY " + columns)) {
            out[table].push_back(row);
        }
    }
    return out;
}

// The SQL is compared as stored text, so a rebuilt table must end with the same CREATE statement
// as in a new library, not just with equal columns. Sorting removes the order of creation.
std::vector<std::string> schema(sqlite::Database& db) {
    return rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
}

// `version` serves the failure messages alone; a new library passes 0.
void expect_sound(sqlite::Database& db, std::uint32_t version) {
    EXPECT_EQ(rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << "from version " << version;
    EXPECT_EQ(rows(db, "PRAGMA foreign_key_check"), std::vector<std::string>{}) << "from version " << version;
    for (const char* fts : {"verse_search", "note_search", "resource_search"}) {
        // FTS5 takes commands as an insert into the column named after the table. This one adds no
        // row and fails if the index is damaged.
        auto checked = db.exec(std::string("INSERT INTO ") + fts + "(" + fts + ") VALUES ('integrity-check');");
        EXPECT_TRUE(checked.ok()) << fts << " from version " << version << ": " << (checked.ok() ? "" : checked.error());
    }
}

}  // namespace

TEST(Migration, EveryOlderVersionMigratesToTheNewSchemaKeepingItsRows) {
    TempFolder folder;
    std::vector<std::string> fresh_schema;
    {
        auto fresh = must(open_library_database(folder.file("fresh.sqlite")));
        fresh_schema = schema(fresh);
        expect_sound(fresh, 0);
    }
    // An empty list here would make the schema comparisons below meaningless, so the test stops.
    ASSERT_FALSE(fresh_schema.empty());

    for (std::uint32_t version = 0; version < LIBRARY_SCHEMA_VERSION; ++version) {
        SCOPED_TRACE("from version " + std::to_string(version));
        std::string path = folder.file("v" + std::to_string(version) + ".sqlite");
        std::map<std::string, std::vector<std::string>> before;
        {
            // The inner scope closes the fixture's connection before the library is opened and
            // migrated.
            auto db = make_library_at(path, version);
            seed(db, version);
            before = snapshot(db);
            ASSERT_EQ(scalar(db, "PRAGMA user_version"), version);
        }
        auto db = must(open_library_database(path));
        EXPECT_EQ(*read_user_version(db), LIBRARY_SCHEMA_VERSION);
        EXPECT_EQ(schema(db), fresh_schema);
        expect_sound(db, version);

        // Every row that was there is there, over the columns it had; step 4 turned purple into pink.
        auto expected = before;
        if (version == 3) {
            for (auto& row : expected["highlights"]) {
                // Columns are joined with '|', so the highlight reads 3|GEN|1|1|purple|500 and the
                // pattern matches a whole column. The order of the rows still holds, because they
                // already differ in the verse, before the colour.
                row = std::regex_replace(row, std::regex("\\|purple\\|"), "|pink|");
            }
        }
        EXPECT_EQ(contents_like(db, before), expected);

        if (version >= 1) {
            // The join goes through rowid, so this also shows that the index entry still points at
            // its verse: "beginning" occurs in Genesis 1:1 alone, whose label is 1.
            EXPECT_EQ(rows(db, "SELECT v.label FROM verse_search s JOIN verses v ON v.rowid = s.rowid "
                               "WHERE verse_search MATCH 'beginning'"),
                      std::vector<std::string>{"1"});
        }
        // From version 5 on the fixture has its own history row and step 5 does not run.
        if (version >= 1 && version < 5) {
            // Step 5 seeds one visit per position, at the position's time.
            EXPECT_EQ(rows(db, "SELECT * FROM reading_history ORDER BY translation_id"),
                      (std::vector<std::string>{"3|GEN|1|1000", "7|JHN|3|2000"}));
        }
        if (version >= 6) {
            auto keys = rows(db, "SELECT link_key FROM notes ORDER BY id");
            // The set drops duplicates, so equal sizes mean that no two notes share a key.
            std::set<std::string> distinct(keys.begin(), keys.end());
            EXPECT_EQ(distinct.size(), keys.size());
            for (const auto& key : keys) EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;
            EXPECT_EQ(rows(db, "SELECT rowid FROM note_search WHERE note_search MATCH 'darkness'"),
                      std::vector<std::string>{"9"});
            // The AUTOINCREMENT counter came through step 7: id 12 is never handed out again.
            exec_ok(db, "INSERT INTO notes(verses, title, content, plain_text, created_at, updated_at) "
                        "VALUES ('[]', 'New', '{}', '', 1, 1)");
            // From version 6 the highest id ever used is 12, so the next is 13. From version 7 on
            // the loose note already took 13, so the next is 14.
            EXPECT_EQ(db.last_insert_rowid(), version == 6 ? 13 : 14);
        }
        if (version >= 8) {
            EXPECT_EQ(rows(db, "SELECT name FROM resource_search WHERE resource_search MATCH 'grace'"),
                      std::vector<std::string>{"Sermon outline"});
        }
        // The second column is the highest translation id used: 7 from the seeded rows, or 0 when
        // version 0 had none. Fixtures below version 14 do not set it, so there the migration
        // itself must arrive at 7.
        EXPECT_EQ(rows(db, "SELECT * FROM translation_ids"),
                  std::vector<std::string>{version >= 1 ? "1|7" : "1|0"});
    }
}

TEST(Migration, StepSevenKeepsTheNoteCounterWhenNoNoteIsLeft) {
    TempFolder folder;
    std::string path = folder.file("library.sqlite");
    {
        auto db = make_library_at(path, 6);
        // Seeding as for version 1 supplies the chapter the note belongs to without adding notes,
        // so 5 is the highest id the counter has seen.
        seed(db, 1);
        exec_ok(db, "INSERT INTO notes(id, translation_id, book_code, chapter, verses, title, content, plain_text, "
                    "created_at, updated_at) VALUES (5, 3, 'GEN', 1, '[\"1\"]', 't', '{}', '', 1, 1);"
                    "DELETE FROM notes;");
    }
    auto db = must(open_library_database(path));
    EXPECT_EQ(rows(db, "SELECT name, seq FROM sqlite_sequence WHERE name = 'notes'"),
              std::vector<std::string>{"notes|5"});
    // notes_v7 is the name step 7 uses while rebuilding the table; no counter may stay behind
    // under it.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_sequence WHERE name LIKE 'notes_v7'"), 0);
}

TEST(Migration, PaletteIsEnforcedUntilVersionSeventeenAndLiftedByStepEighteen) {
    TempFolder folder;
    // Each call writes to the same verse, and OR REPLACE lets a colour take the place of the
    // previous one. It does not soften a CHECK: SQLite still refuses the row.
    auto insert_color = [](sqlite::Database& db, const std::string& color) {
        return db.exec("INSERT OR REPLACE INTO highlights VALUES (3, 'GEN', 1, '1', '" + color + "', 1);");
    };
    // Starts at 3, the first version seeded with highlights, and includes the current one. Each
    // fixture is built directly at its version, so the table's own constraint is tested, not the
    // migration.
    for (std::uint32_t version = 3; version <= LIBRARY_SCHEMA_VERSION; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        auto db = make_library_at(folder.file("p" + std::to_string(version) + ".sqlite"), version);
        seed(db, 1);
        std::vector<std::string> palette = version == 3
            ? std::vector<std::string>{"yellow", "green", "blue", "pink", "purple"}
            : std::vector<std::string>{"yellow", "green", "blue", "orange", "pink"};
        for (const auto& color : palette) EXPECT_TRUE(insert_color(db, color).ok()) << color;
        // The first colour is the one missing from that version's palette: orange at 3, purple
        // afterwards. From version 18 the table takes even "Yellow", which
        // is_valid_highlight_color refuses, so the database no longer judges the text.
        for (const std::string color : {version == 3 ? "orange" : "purple", "custom:ff0000:40:Important", "Yellow"}) {
            auto written = insert_color(db, color);
            if (version < 18) {
                // Stops here on an unexpected success, because the next line reads the error.
                ASSERT_FALSE(written.ok()) << color;
                EXPECT_EQ(written.error().rfind("CHECK constraint failed", 0), 0u) << written.error();
            } else {
                EXPECT_TRUE(written.ok()) << color;
            }
        }
    }
}
