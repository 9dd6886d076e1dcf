// The eighteen schema steps of the library file, and the batch runner that applies one.
// Steps 1 to 13 create their objects unconditionally (a second run fails); from step 14 on
// tables and indexes are created with IF NOT EXISTS. Tables rebuilt to change a constraint
// (highlights in steps 4 and 18, notes in step 7) are copied with "SELECT *", so the column
// order written here is the order every later writer relies on.
#include "storage/migrations.hpp"

#include <sqlite3.h>

#include <string>

namespace eluvora::library {

namespace {

// Step 1: the Bible text and the reading position.
constexpr std::string_view STEP_1 = R"sql(
CREATE TABLE translations(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    abbreviation TEXT NOT NULL COLLATE NOCASE,
    language TEXT NOT NULL COLLATE NOCASE,
    attribution TEXT NOT NULL,
    direction TEXT NOT NULL,
    UNIQUE(abbreviation, language)
);
CREATE TABLE books(
    translation_id INTEGER NOT NULL REFERENCES translations(id) ON DELETE CASCADE,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    ordinal INTEGER NOT NULL,
    PRIMARY KEY(translation_id, code)
);
CREATE TABLE chapters(
    translation_id INTEGER NOT NULL,
    book_code TEXT NOT NULL,
    number INTEGER NOT NULL,
    content TEXT NOT NULL,
    PRIMARY KEY(translation_id, book_code, number),
    FOREIGN KEY(translation_id, book_code) REFERENCES books(translation_id, code) ON DELETE CASCADE
);
CREATE TABLE verses(
    translation_id INTEGER NOT NULL,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    label TEXT NOT NULL,
    ordinal INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY(translation_id, book_code, chapter, label),
    FOREIGN KEY(translation_id, book_code, chapter)
        REFERENCES chapters(translation_id, book_code, number) ON DELETE CASCADE
);
CREATE TABLE reading_positions(
    translation_id INTEGER PRIMARY KEY,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY(translation_id, book_code, chapter)
        REFERENCES chapters(translation_id, book_code, number) ON DELETE CASCADE
);
PRAGMA user_version = 1;
)sql";

// Step 2: full-text search of verses, kept in step by triggers; existing verses are indexed.
constexpr std::string_view STEP_2 = R"sql(
CREATE VIRTUAL TABLE verse_search USING fts5(
    text, content='verses', content_rowid='rowid',
    tokenize='unicode61 remove_diacritics 2'
);
CREATE TRIGGER verses_insert AFTER INSERT ON verses BEGIN
    INSERT INTO verse_search(rowid, text) VALUES (new.rowid, new.text);
END;
CREATE TRIGGER verses_delete AFTER DELETE ON verses BEGIN
    INSERT INTO verse_search(verse_search, rowid, text) VALUES ('delete', old.rowid, old.text);
END;
CREATE TRIGGER verses_update AFTER UPDATE ON verses BEGIN
    INSERT INTO verse_search(verse_search, rowid, text) VALUES ('delete', old.rowid, old.text);
    INSERT INTO verse_search(rowid, text) VALUES (new.rowid, new.text);
END;
INSERT INTO verse_search(verse_search) VALUES ('rebuild');
PRAGMA user_version = 2;
)sql";

// Step 3: highlights with a fixed palette.
constexpr std::string_view STEP_3 = R"sql(
CREATE TABLE highlights(
    translation_id INTEGER NOT NULL,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    verse TEXT NOT NULL,
    color TEXT NOT NULL CHECK(color IN ('yellow','green','blue','pink','purple')),
    updated_at INTEGER NOT NULL,
    PRIMARY KEY(translation_id, book_code, chapter, verse),
    FOREIGN KEY(translation_id, book_code, chapter, verse)
        REFERENCES verses(translation_id, book_code, chapter, label) ON DELETE CASCADE
);
PRAGMA user_version = 3;
)sql";

// Step 4: the palette changes: purple becomes pink, orange is added.
constexpr std::string_view STEP_4 = R"sql(
CREATE TABLE highlights_v4(
    translation_id INTEGER NOT NULL,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    verse TEXT NOT NULL,
    color TEXT NOT NULL CHECK(color IN ('yellow','green','blue','orange','pink')),
    updated_at INTEGER NOT NULL,
    PRIMARY KEY(translation_id, book_code, chapter, verse),
    FOREIGN KEY(translation_id, book_code, chapter, verse)
        REFERENCES verses(translation_id, book_code, chapter, label) ON DELETE CASCADE
);
INSERT INTO highlights_v4 SELECT translation_id, book_code, chapter, verse,
    CASE WHEN color='purple' THEN 'pink' ELSE color END, updated_at FROM highlights;
DROP TABLE highlights;
ALTER TABLE highlights_v4 RENAME TO highlights;
PRAGMA user_version = 4;
)sql";

// Step 5: reading history, seeded with one visit per stored position.
constexpr std::string_view STEP_5 = R"sql(
CREATE TABLE reading_history(
    translation_id INTEGER NOT NULL,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    visited_at INTEGER NOT NULL,
    PRIMARY KEY(translation_id, book_code, chapter),
    FOREIGN KEY(translation_id, book_code, chapter)
        REFERENCES chapters(translation_id, book_code, number) ON DELETE CASCADE
);
CREATE INDEX reading_history_recent ON reading_history(visited_at DESC);
INSERT INTO reading_history SELECT translation_id, book_code, chapter, updated_at
    FROM reading_positions;
PRAGMA user_version = 5;
)sql";

// Step 6: notes, always attached to a passage.
constexpr std::string_view STEP_6 = R"sql(
CREATE TABLE notes(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    translation_id INTEGER NOT NULL,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    verses TEXT NOT NULL,
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    plain_text TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY(translation_id, book_code, chapter)
        REFERENCES chapters(translation_id, book_code, number) ON DELETE CASCADE
);
CREATE INDEX notes_recent ON notes(updated_at DESC, id DESC);
PRAGMA user_version = 6;
)sql";

// Step 7: notes may be detached from any passage. The table is rebuilt and its AUTOINCREMENT
// counter carried over, so that no note id is ever handed out twice.
constexpr std::string_view STEP_7 = R"sql(
CREATE TABLE notes_v7(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    translation_id INTEGER,
    book_code TEXT,
    chapter INTEGER,
    verses TEXT NOT NULL,
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    plain_text TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK((translation_id IS NULL AND book_code IS NULL AND chapter IS NULL AND verses='[]')
        OR (translation_id IS NOT NULL AND book_code IS NOT NULL AND chapter IS NOT NULL AND verses<>'[]')),
    FOREIGN KEY(translation_id, book_code, chapter)
        REFERENCES chapters(translation_id, book_code, number) ON DELETE CASCADE
);
INSERT INTO notes_v7 SELECT * FROM notes;
INSERT INTO sqlite_sequence(name, seq)
    SELECT 'notes_v7', seq FROM sqlite_sequence WHERE name='notes'
    AND NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name='notes_v7');
UPDATE sqlite_sequence SET seq=MAX(seq, COALESCE(
    (SELECT seq FROM sqlite_sequence WHERE name='notes'), 0)) WHERE name='notes_v7';
DROP TABLE notes;
ALTER TABLE notes_v7 RENAME TO notes;
CREATE INDEX notes_recent ON notes(updated_at DESC, id DESC);
PRAGMA user_version = 7;
)sql";

// Step 8: tags, drafts and study documents.
constexpr std::string_view STEP_8 = R"sql(
ALTER TABLE notes ADD COLUMN tags TEXT NOT NULL DEFAULT '[]';
CREATE TABLE note_drafts(
    key TEXT PRIMARY KEY,
    note_id INTEGER REFERENCES notes(id) ON DELETE CASCADE,
    request TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE study_resources(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    text TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
PRAGMA user_version=8;
)sql";

// Step 9: notebooks.
constexpr std::string_view STEP_9 = R"sql(
CREATE TABLE notebooks(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE
);
ALTER TABLE notes ADD COLUMN notebook_id INTEGER REFERENCES notebooks(id) ON DELETE SET NULL;
CREATE INDEX notes_notebook ON notes(notebook_id);
PRAGMA user_version=9;
)sql";

// Step 10: link keys, study document structure, and full-text search of notes and documents.
constexpr std::string_view STEP_10 = R"sql(
ALTER TABLE notes ADD COLUMN link_key TEXT;
UPDATE notes SET link_key=lower(hex(randomblob(16)));
CREATE UNIQUE INDEX notes_link_key ON notes(link_key);
ALTER TABLE study_resources ADD COLUMN document TEXT;
CREATE VIRTUAL TABLE note_search USING fts5(title, plain_text, tags, content='notes', content_rowid='id', tokenize='unicode61 remove_diacritics 2');
INSERT INTO note_search(note_search) VALUES ('rebuild');
CREATE TRIGGER notes_search_insert AFTER INSERT ON notes BEGIN INSERT INTO note_search(rowid,title,plain_text,tags) VALUES(new.id,new.title,new.plain_text,new.tags); END;
CREATE TRIGGER notes_search_delete AFTER DELETE ON notes BEGIN INSERT INTO note_search(note_search,rowid,title,plain_text,tags) VALUES('delete',old.id,old.title,old.plain_text,old.tags); END;
CREATE TRIGGER notes_search_update AFTER UPDATE ON notes BEGIN INSERT INTO note_search(note_search,rowid,title,plain_text,tags) VALUES('delete',old.id,old.title,old.plain_text,old.tags); INSERT INTO note_search(rowid,title,plain_text,tags) VALUES(new.id,new.title,new.plain_text,new.tags); END;
CREATE VIRTUAL TABLE resource_search USING fts5(name,text,content='study_resources',content_rowid='id',tokenize='unicode61 remove_diacritics 2');
INSERT INTO resource_search(resource_search) VALUES ('rebuild');
CREATE TRIGGER resource_search_insert AFTER INSERT ON study_resources BEGIN INSERT INTO resource_search(rowid,name,text) VALUES(new.id,new.name,new.text); END;
CREATE TRIGGER resource_search_delete AFTER DELETE ON study_resources BEGIN INSERT INTO resource_search(resource_search,rowid,name,text) VALUES('delete',old.id,old.name,old.text); END;
CREATE TRIGGER resource_search_update AFTER UPDATE ON study_resources BEGIN INSERT INTO resource_search(resource_search,rowid,name,text) VALUES('delete',old.id,old.name,old.text); INSERT INTO resource_search(rowid,name,text) VALUES(new.id,new.name,new.text); END;
PRAGMA user_version=10;
)sql";

// Step 11: the personal library.
constexpr std::string_view STEP_11 = R"sql(
CREATE TABLE personal_items(
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL CHECK(kind IN ('plan','bookmark','sermon')),
    data TEXT NOT NULL
);
PRAGMA user_version=11;
)sql";

// Step 12: catalog installs, media and daily progress.
constexpr std::string_view STEP_12 = R"sql(
CREATE TABLE catalog_installs(
    catalog_id TEXT PRIMARY KEY,
    translation_id INTEGER NOT NULL REFERENCES translations(id) ON DELETE CASCADE,
    source_url TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    downloaded_at INTEGER NOT NULL
);
CREATE TABLE media_items(id TEXT PRIMARY KEY, data TEXT NOT NULL);
CREATE TABLE media_positions(id TEXT PRIMARY KEY, position REAL NOT NULL CHECK(position>=0));
CREATE TABLE daily_progress(date TEXT PRIMARY KEY, data TEXT NOT NULL);
PRAGMA user_version=12;
)sql";

// Step 13: the media file a playback position applies to.
constexpr std::string_view STEP_13 =
    "ALTER TABLE media_positions ADD COLUMN file_name TEXT; PRAGMA user_version=13;";

// Step 14: removed-Bible study data and never-reused translation ids. "WHERE true" keeps
// SQLite from reading the ON CONFLICT clause as part of a join after the FROM clause.
constexpr std::string_view STEP_14 = R"sql(
CREATE TABLE IF NOT EXISTS removed_bible_study(
    abbreviation TEXT NOT NULL COLLATE NOCASE,
    language TEXT NOT NULL COLLATE NOCASE,
    catalog_id TEXT,
    data TEXT NOT NULL,
    PRIMARY KEY(abbreviation,language)
);
CREATE TABLE IF NOT EXISTS translation_ids(
    singleton INTEGER PRIMARY KEY CHECK(singleton=1),
    last_id INTEGER NOT NULL
);
INSERT INTO translation_ids SELECT 1,COALESCE(MAX(id),0) FROM translations WHERE true
    ON CONFLICT(singleton) DO UPDATE SET last_id=MAX(last_id,excluded.last_id);
PRAGMA user_version=14;
)sql";

// Step 15: built-in Bible bookkeeping and the Strong's study package.
constexpr std::string_view STEP_15 = R"sql(
CREATE TABLE IF NOT EXISTS bundled_resources(id TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS strongs_entries(number TEXT PRIMARY KEY,data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS strongs_verses(book_code TEXT NOT NULL,chapter INTEGER NOT NULL,verse TEXT NOT NULL,data TEXT NOT NULL,PRIMARY KEY(book_code,chapter,verse));
CREATE TABLE IF NOT EXISTS cross_reference_data(book_code TEXT NOT NULL,chapter INTEGER NOT NULL,verse TEXT NOT NULL,votes INTEGER NOT NULL,data TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS cross_reference_passage ON cross_reference_data(book_code,chapter,verse,votes DESC);
CREATE TABLE IF NOT EXISTS study_resource_install(id TEXT PRIMARY KEY,sha256 TEXT NOT NULL,attribution TEXT NOT NULL);
PRAGMA user_version = 15;
)sql";

// Step 16: commentaries. The verse of a commentary passage is a number, not a label.
constexpr std::string_view STEP_16 = R"sql(
CREATE TABLE IF NOT EXISTS commentary_sources(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    sha256 TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS passage_commentaries(
    source_id INTEGER NOT NULL REFERENCES commentary_sources(id) ON DELETE CASCADE,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    verse INTEGER NOT NULL,
    data TEXT NOT NULL,
    PRIMARY KEY(source_id,book_code,chapter,verse)
);
CREATE INDEX IF NOT EXISTS commentary_passage ON passage_commentaries(book_code,chapter,verse);
PRAGMA user_version=16;
)sql";

// Step 17: study editions.
constexpr std::string_view STEP_17 = R"sql(
CREATE TABLE IF NOT EXISTS study_edition_entries(
    edition TEXT NOT NULL,
    lookup TEXT NOT NULL,
    data TEXT NOT NULL,
    PRIMARY KEY(edition,lookup)
) WITHOUT ROWID;
PRAGMA user_version=17;
)sql";

// Step 18: the colour constraint is lifted; custom colour tokens are checked before writing.
constexpr std::string_view STEP_18 = R"sql(
CREATE TABLE highlights_v18(
    translation_id INTEGER NOT NULL,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    verse TEXT NOT NULL,
    color TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY(translation_id, book_code, chapter, verse),
    FOREIGN KEY(translation_id, book_code, chapter, verse)
        REFERENCES verses(translation_id, book_code, chapter, label) ON DELETE CASCADE
);
INSERT INTO highlights_v18 SELECT * FROM highlights;
DROP TABLE highlights;
ALTER TABLE highlights_v18 RENAME TO highlights;
PRAGMA user_version=18;
)sql";

// Step 19: the emphasis of study texts, beside the records that hold the texts (whose stored
// form is a published contract and stays as it is). A commentary passage's row holds one
// emphasis object, or {}, per stored quotation; a Strong's entry's row holds the emphasis of
// its definition and usage. The rows go with their source or with the next study install.
constexpr std::string_view STEP_19 = R"sql(
CREATE TABLE IF NOT EXISTS commentary_emphasis(
    source_id INTEGER NOT NULL REFERENCES commentary_sources(id) ON DELETE CASCADE,
    book_code TEXT NOT NULL,
    chapter INTEGER NOT NULL,
    verse INTEGER NOT NULL,
    data TEXT NOT NULL,
    PRIMARY KEY(source_id,book_code,chapter,verse)
);
CREATE TABLE IF NOT EXISTS strongs_emphasis(number TEXT PRIMARY KEY,data TEXT NOT NULL);
PRAGMA user_version=19;
)sql";

}  // namespace

const std::array<std::string_view, LIBRARY_SCHEMA_VERSION> LIBRARY_MIGRATIONS = {
    STEP_1,  STEP_2,  STEP_3,  STEP_4,  STEP_5,  STEP_6,  STEP_7,  STEP_8,  STEP_9,
    STEP_10, STEP_11, STEP_12, STEP_13, STEP_14, STEP_15, STEP_16, STEP_17, STEP_18, STEP_19,
};

Status run_sql_batch(sqlite::Database& db, std::string_view sql) {
    const char* next = sql.data();
    const char* end = sql.data() + sql.size();
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db.handle(), next, static_cast<int>(end - next), &raw, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            return fail(db.error_message());
        }
        next = tail;
        if (!raw) continue;  // only white space or a comment was left
        rc = sqlite3_step(raw);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            std::string message = db.error_message();
            sqlite3_finalize(raw);
            return fail(message);
        }
        sqlite3_finalize(raw);
    }
    return ok();
}

}  // namespace eluvora::library
