// The acceptance of the study backup: a library filled through the commands, exported,
// restored into a fresh library and exported again gives the same bytes; restoring into the
// library it came from adds nothing; a preview reports the restore's summary and writes
// nothing.
#include "backup_fixture.hpp"

#include "backup/study_export.hpp"
#include "commentaries/sources.hpp"

namespace eluvora::backup::testing {
namespace {

const std::string DOC = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Loved"}]}]})";
const std::string PLAIN_DOC = R"({"content":[{"content":[{"text":"Plain words","type":"text"}],"type":"paragraph"}],"type":"doc"})";
const std::string EMPTY_DOC = R"({"type":"doc","content":[{"type":"paragraph"}]})";
const std::string JOHN = R"({"abbreviation":"TST","language":"en","bookCode":"JHN","bookName":"John","chapter":3,"verses":[]})";
const std::string DRAFT_KEY_0 = std::string("restored-") + BACKUP_ID + "-0";
const std::string DRAFT_KEY_1 = std::string("restored-") + BACKUP_ID + "-1";

json::Value parsed(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(value).value() : json::Value();
}

std::uint64_t counter(const json::Value& summary, const char* name) {
    const json::Value* value = summary.find(name);
    EXPECT_NE(value, nullptr) << name;
    return value ? json::read_u64(*value).value() : 0;
}

const char* const COUNTERS[] = {"addedNotes",      "addedNotebooks",  "addedResources",        "addedCommentaries",
                                "addedDrafts",     "addedHighlights", "mergedHistory",         "addedReadingPositions",
                                "addedListeningPositions"};

class StudyRoundTrip : public BackupLibrary {
protected:
    // Every kind of study record, made the way the interface makes them; study documents and
    // the removed Bible's kept study go in as rows, since their own commands live elsewhere.
    void fill(const std::string& library) {
        call_ok(library, "save_notebook", R"({"name":"Psalms"})");
        call_ok(library, "save_notebook", R"({"name":"Empty shelf"})");
        call_ok(library, "save_note",
                R"({"request":{"position":{"translationId":1,"bookCode":"JHN","chapter":3},"verses":["1","2"],)"
                R"("title":"For God so loved","content":)" + DOC + R"(,"tags":["love","Grace"],"notebookId":1}})");
        call_ok(library, "save_note", R"({"request":{"verses":[],"title":"Plain","content":)" + PLAIN_DOC + R"(,"tags":[]}})");
        // Draft keys chosen as the restore names the drafts it adds, so that the second export
        // can equal the first byte for byte.
        call_ok(library, "autosave_note",
                R"({"key":")" + DRAFT_KEY_0 + R"(","request":{"id":1,"position":{"translationId":1,"bookCode":"JHN",)"
                R"("chapter":3},"verses":["1","2"],"title":"For God so loved","content":)" + DOC +
                    R"(,"tags":["love","Grace"],"notebookId":1}})");
        call_ok(library, "autosave_note",
                R"({"key":")" + DRAFT_KEY_1 + R"(","request":{"verses":[],"title":"Unsaved","content":)" + EMPTY_DOC +
                    R"(,"tags":["later"],"notebookId":2}})");
        call_ok(library, "set_highlight", R"({"position":{"translationId":1,"bookCode":"JHN","chapter":3},"verse":"1","color":"yellow"})");
        call_ok(library, "set_highlight", R"({"position":{"translationId":2,"bookCode":"GEN","chapter":1},"verse":"2a","color":"custom:a1b2c3:60:Mint"})");
        call_ok(library, "save_reading_position", R"({"position":{"translationId":1,"bookCode":"JHN","chapter":3},"recordHistory":true})");
        call_ok(library, "save_reading_position", R"({"position":{"translationId":2,"bookCode":"GEN","chapter":1},"recordHistory":true})");
        call_ok(library, "save_media_position", R"({"id":"clip-1","position":12.5})");
        exec(library, R"(INSERT INTO study_resources(name,text,created_at,document) VALUES
            ('sermon notes.txt','Some words',1700000000000,NULL),
            ('book.epub','First

Second',1700000000001,'{"format":"epub","sections":[{"title":"One","text":"First"},{"title":"Two","text":"Second"}],"data":null}'))");
        call_ok(library, "save_personal_item",
                R"({"entry":{"kind":"plan","item":{"id":"plan-1","title":"Gospels","startDate":"2026-01-01",)"
                R"("days":[{"passages":[)" + JOHN + R"(],"completed":[null]}],"archived":false}}})");
        call_ok(library, "save_personal_item",
                R"({"entry":{"kind":"bookmark","item":{"id":"mark-1","title":"Night talk","passage":)" + JOHN +
                    R"(,"createdAt":1700000000000}}})");
        call_ok(library, "save_personal_item",
                R"({"entry":{"kind":"sermon","item":{"id":"sermon-1","title":"New birth","outline":"","notes":"",)"
                R"("manuscript":{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Born again"}]}]},)"
                R"("quotations":[{"id":"q-1","text":"You must be born again","source":"","passage":null}],)"
                R"("noteKeys":[],"resourceIds":[2],"updatedAt":5}}})");
        call_ok(library, "save_daily_progress",
                R"({"progress":{"date":"2026-03-01","devotionalCompleted":true,"prayerStep":2,"updatedAt":7}})");
        exec(library, R"(INSERT INTO removed_bible_study VALUES ('OLD','en',NULL,
            '{"notes":[{"link_key":"00112233445566778899aabbccddeeff","book":"JHN","chapter":3,"verses":["16"]}],"drafts":[],)"
            R"("highlights":[{"book":"JHN","chapter":3,"verse":"16","color":"blue","updated_at":4,"text":"For God"}],)"
            R"("history":[{"book":"JHN","chapter":3,"date":9}],"position":{"book":"JHN","chapter":3,"date":9}}'))");
        // A commentary source whose first quotation covers a range of verses.
        auto db = library::open_library_for_command(library);
        ASSERT_TRUE(db.ok());
        std::vector<commentaries::CommentaryPassage> passages{
            {"JHN", 3, 16, {{"Augustine", "God so loved", "Tractates", 17u}, {"Chrysostom", "He gave", "Homilies", std::nullopt}}},
            {"JHN", 3, 18, {{"Bede", "Not condemned", "", std::nullopt}}}};
        auto installed = commentaries::install_commentary_source(*db, "Fathers on John", std::string(64, 'a'), passages);
        ASSERT_TRUE(installed.ok()) << installed.error();
    }
};

TEST_F(StudyRoundTrip, ExportRestoreExportGivesTheSameBytesAndAPreviewWritesNothing) {
    fill(path);
    const std::string first = call_ok(path, "get_study_backup");
    ASSERT_FALSE(first.empty());
    // The export reads resource texts straight into its text; the bytes are those of the whole record.
    {
        auto reader = library::open_library_for_command(path);
        ASSERT_TRUE(reader.ok());
        auto held = collect_study_backup(*reader);
        ASSERT_TRUE(held.ok()) << held.error();
        EXPECT_EQ(held->serialize(), first);
        EXPECT_NE(first.find(R"({"key":"resource-1","name":"sermon notes.txt","text":"Some words",)"), std::string::npos);
    }
    const json::Value data = parsed(first);
    // Every kind of record is really in the export, so an equal second export shows each came back.
    for (const char* list : {"notes", "notebooks", "resources", "drafts", "translations", "dailyProgress", "removedBibleStudy",
                             "commentaries"})
        EXPECT_FALSE(data.find(list)->items.empty()) << list;
    for (const char* list : {"highlights", "history", "positions", "listening"})
        EXPECT_FALSE(data.find("reading")->find(list)->items.empty()) << list;
    for (const char* list : {"plans", "bookmarks", "sermons"})
        EXPECT_FALSE(data.find("personal")->find(list)->items.empty()) << list;

    const std::string file = envelope(first, 7);
    const std::string before = fingerprint(other_path);
    const std::string preview = call_ok(other_path, "preview_study_restore", contents_argument(file));
    EXPECT_EQ(fingerprint(other_path), before);
    const std::string restored = call_ok(other_path, "restore_study", contents_argument(file));
    EXPECT_EQ(preview, restored);
    const json::Value summary = parsed(restored);
    EXPECT_EQ(counter(summary, "addedNotes"), 2u);
    EXPECT_EQ(counter(summary, "addedNotebooks"), 2u);
    EXPECT_EQ(counter(summary, "addedResources"), 2u);
    EXPECT_EQ(counter(summary, "addedDrafts"), 2u);
    EXPECT_EQ(counter(summary, "addedHighlights"), 2u);
    EXPECT_EQ(counter(summary, "mergedHistory"), 2u);
    EXPECT_EQ(counter(summary, "addedReadingPositions"), 2u);
    EXPECT_EQ(counter(summary, "addedListeningPositions"), 1u);
    EXPECT_EQ(counter(summary, "addedCommentaries"), 1u);

    EXPECT_EQ(call_ok(other_path, "get_study_backup"), first);
}

// The file the program writes around the interface's envelope: the envelope's own bytes, the
// data after its backupId in the form the page's writer gave it (what JSON.parse and
// JSON.stringify make of get_study_backup's answer), and a file a restore accepts.
TEST_F(StudyRoundTrip, TheProgramsBackupFileIsTheEnvelopeAroundTheDataAsThePageWroteIt) {
    fill(path);
    // Values whose spelling JavaScript changes: numbers, a repeated member, an array-index key.
    exec(path, R"(UPDATE notes SET content = '{"type":"doc","attrs":{"b":1,"10":2.50,"2":1e2,"b":-0.0},"content":[{"type":"paragraph","content":[{"type":"text","text":"ሀ\u2028📖\u0001"}]}]}' WHERE id = 2)");
    const std::string outline = call_ok(path, "get_study_backup", R"({"outline":true})");
    EXPECT_EQ(outline, R"({"version":7,"translations":["bible-1","bible-2"],"resources":["resource-1","resource-2"],)"
                       R"("notes":["note-1","note-2"],"drafts":[")" + DRAFT_KEY_0 + R"(",")" + DRAFT_KEY_1 + R"("]})");
    const std::string head = std::string(R"({"format":"eluvora-study","version":8,"backupId":")") + BACKUP_ID + R"(")";
    const std::string own = R"(,"preferences":{"app":{"playbackRate":1.25},"theme":"sepia"},"lastActivity":null,"workspaces":{"saved":[],"last":null}})";
    auto file = make_study_backup_file(path, head + own, outline, "refused");
    ASSERT_TRUE(file.ok()) << file.error();

    // The data as a JavaScript engine writes back the program's answer.
    json::Writer page(json::Form::ECMAScript);
    page.value(parsed(call_ok(path, "get_study_backup")), json::KeyOrder::AsStored);
    const std::string whole = file->head + file->data + file->tail;
    EXPECT_EQ(whole, head + R"(,"data":)" + page.text() + own);
    EXPECT_NE(file->data.find(R"("attrs":{"2":100,"10":2.5,"b":0})"), std::string::npos) << file->data;
    const json::Value summary = parsed(call_ok(other_path, "preview_study_restore", contents_argument(whole)));
    EXPECT_EQ(counter(summary, "addedNotes"), 2u);
}

// What is refused, and that nothing is written for it: an envelope that is not the page's, a
// library changed since its outline, and data its restore would refuse.
TEST_F(StudyRoundTrip, TheProgramsBackupFileRefusesWhatItCannotWriteWhole) {
    fill(path);
    const std::string outline = call_ok(path, "get_study_backup", R"({"outline":true})");
    const std::string id = BACKUP_ID;
    const std::string own = R"(,"workspaces":{"saved":[],"last":null}})";
    struct Case { std::string envelope; const char* error; };
    const std::vector<Case> cases = {
        {R"({"format":"eluvora-study","version":7,"backupId":")" + id + "\"" + own, nullptr},
        {R"({"format":"eluvora-study","version":6,"backupId":")" + id + "\"" + own, "refused"},  // below the data's
        {R"({"format":"eluvora-study","version":9,"backupId":")" + id + "\"" + own, "refused"},
        {R"({"format": "eluvora-study","version":7,"backupId":")" + id + "\"" + own, "refused"},  // not the page's spelling
        {R"({"version":7,"format":"eluvora-study","backupId":")" + id + "\"" + own, "refused"},
        {R"({"format":"eluvora-study","version":7,"backupId":"0b6f2c1e93a44d5b8e7f1a2b3c4d5e6f0000"})", "refused"},
        {R"({"format":"eluvora-study","version":7,"backupId":")" + id + R"(","data":{}})", "refused"},
        {R"({"format":"eluvora-study","version":7,"backupId":")" + id + R"("})", "refused"},  // nothing of its own after the id
        {R"({"format":"eluvora-study","version":7,"backupId":")" + id + "\"" + own + "]", "refused"},
    };
    for (const Case& c : cases) {
        auto file = make_study_backup_file(path, c.envelope, outline, "refused");
        if (c.error) EXPECT_EQ(file.ok() ? "(written)" : file.error(), c.error) << c.envelope;
        else EXPECT_TRUE(file.ok()) << c.envelope << ": " << (file.ok() ? "" : file.error());
    }
    const std::string page = R"({"format":"eluvora-study","version":7,"backupId":")" + id + "\"" + own;
    call_ok(path, "save_note", R"({"request":{"verses":[],"title":"Meanwhile","content":)" + PLAIN_DOC + R"(,"tags":[]}})");
    EXPECT_EQ(make_study_backup_file(path, page, outline, "refused").error(), STUDY_BACKUP_CHANGED);
    // What the library can hold and the restore screen refuses, with the screen's sentence:
    // each fault is put in, refused, and taken out again.
    struct Fault { const char* put, * undo, * sentence; };
    const std::vector<Fault> faults = {
        // 201 notebooks: the export itself has no bound on them, the restore does.
        {"WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<199) "
         "INSERT INTO notebooks(name, name_key) SELECT 'Shelf ' || k, 'shelf ' || k FROM n",
         "DELETE FROM notebooks WHERE name LIKE 'Shelf %'",
         "This study backup exceeds the supported limits or contains invalid entries."},
        // The program's own restore checks the abbreviation's size only inside its transaction.
        {"UPDATE translations SET abbreviation = abbreviation || printf('%.800c', 'x') WHERE id = 2",
         "UPDATE translations SET abbreviation = 'SEC' WHERE id = 2", "This backup has invalid Bible metadata."},
        // A colour label of U+FEFF alone: the program's colour check keeps it, the screen's trim
        // leaves it blank.
        {"INSERT OR REPLACE INTO highlights VALUES (1, 'JHN', 3, '5', 'custom:ffcc00:50:' || char(65279), 5)",
         "DELETE FROM highlights WHERE color LIKE 'custom:ffcc00:50:%'", "This backup has invalid or duplicate highlights."},
    };
    for (const Fault& fault : faults) {
        exec(path, fault.put);
        const std::string changed = call_ok(path, "get_study_backup", R"({"outline":true})");
        auto file = make_study_backup_file(path, page, changed, "refused");
        EXPECT_EQ(file.ok() ? "(written)" : file.error(), fault.sentence) << fault.put;
        exec(path, fault.undo);
    }
    EXPECT_TRUE(make_study_backup_file(path, page, call_ok(path, "get_study_backup", R"({"outline":true})"), "refused").ok());
}

// A restored library holds its notes row for row as the library they came from, and its
// search index answers every search as that library's does.
TEST_F(StudyRoundTrip, ARestoredLibraryStoresAndFindsItsNotesAndDocumentsAsTheFirstDoes) {
    fill(path);
    const std::string file = envelope(call_ok(path, "get_study_backup"), 7);
    call_ok(other_path, "restore_study", contents_argument(file));
    EXPECT_EQ(rows(other_path, "SELECT * FROM notes ORDER BY id"), rows(path, "SELECT * FROM notes ORDER BY id"));
    for (const char* check : {"INSERT INTO note_search(note_search) VALUES('integrity-check')",
                              "INSERT INTO resource_search(resource_search) VALUES('integrity-check')"})
        exec(other_path, check);
    for (const char* query : {"loved", "plain words", "grace", "second", "sermon", "words"}) {
        const std::string args = std::string(R"({"query":")") + query + R"(","options":{"scope":"all"}})";
        const std::string found = call_ok(other_path, "search_study", args);
        EXPECT_EQ(found, call_ok(path, "search_study", args)) << query;
        EXPECT_NE(found.find(R"("id":)"), std::string::npos) << query << ": " << found;
    }
}

TEST_F(StudyRoundTrip, RestoringIntoTheSameLibraryAddsNothingAndMapsEveryKey) {
    fill(path);
    const std::string first = call_ok(path, "get_study_backup");
    const std::string file = envelope(first, 7);
    const json::Value summary = parsed(call_ok(path, "restore_study", contents_argument(file)));
    for (const char* name : COUNTERS) EXPECT_EQ(counter(summary, name), 0u) << name;
    EXPECT_EQ(json::write(*summary.find("notes")), R"({"note-1":1,"note-2":2})");
    EXPECT_EQ(json::write(*summary.find("resources")), R"({"resource-1":1,"resource-2":2})");
    EXPECT_EQ(json::write(*summary.find("translations")), R"({"bible-1":1,"bible-2":2})");
    EXPECT_EQ(json::write(*summary.find("drafts")),
              "{\"" + DRAFT_KEY_0 + "\":\"" + DRAFT_KEY_0 + "\",\"" + DRAFT_KEY_1 + "\":\"" + DRAFT_KEY_1 + "\"}");
    EXPECT_EQ(json::write(*summary.find("listeningIds")), R"({"clip-1":"clip-1"})");
    EXPECT_EQ(json::write(*summary.find("commentaries")), R"({"commentary-1":1})");
    EXPECT_EQ(call_ok(path, "get_study_backup"), first);
}

TEST_F(StudyRoundTrip, AnEmptyLibraryExportsEmptyMembersAndRestoresToZeros) {
    const std::string data = call_ok(path, "get_study_backup");
    EXPECT_EQ(data, R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[{"key":"bible-1",)"
                    R"("abbreviation":"TST","language":"en"},{"key":"bible-2","abbreviation":"SEC","language":"am"}],)"
                    R"("personal":{"plans":[],"bookmarks":[],"sermons":[]},"dailyProgress":[],)"
                    R"("reading":{"highlights":[],"history":[],"positions":[],"listening":[]}})");
    EXPECT_EQ(call_ok(other_path, "restore_study", contents_argument(envelope(data, 2))),
              R"({"notes":{},"resources":{},"commentaries":{},"drafts":{},"translations":{"bible-1":1,"bible-2":2},)"
              R"("addedNotes":0,"addedNotebooks":0,"addedResources":0,"addedCommentaries":0,"addedDrafts":0,)"
              R"("addedHighlights":0,"mergedHistory":0,"addedReadingPositions":0,"addedListeningPositions":0,"listeningIds":{}})");
}

// A stored value of another type than its column's fails the export with the database
// layer's text; it is never written as 0 or cut to an integer.
TEST_F(StudyRoundTrip, AStoredValueOfTheWrongTypeFailsTheExport) {
    struct Case {
        const char* what;
        const char* sql;
        const char* error;
    };
    const Case cases[] = {
        {"highlight chapter 'abc'", "INSERT INTO highlights VALUES (1,'JHN','abc','1','yellow',5)",
         "Invalid column type Text at index: 2, name: chapter"},
        {"highlight time 'abc'", "INSERT INTO highlights VALUES (1,'JHN',3,'1','yellow','abc')",
         "Invalid column type Text at index: 3, name: updated_at"},
        {"media position 'x'", "INSERT INTO media_positions VALUES ('clip-1','x',NULL)",
         "Invalid column type Text at index: 1, name: position"},
        {"history chapter 2.7", "INSERT INTO reading_history VALUES (1,'JHN',2.7,5)",
         "Invalid column type Real at index: 2, name: chapter"},
        {"position time 1.5", "INSERT INTO reading_positions VALUES (1,'JHN',3,1.5)",
         "Invalid column type Real at index: 3, name: updated_at"},
        {"resource text as a blob", "INSERT INTO study_resources(name,text,created_at,document) VALUES ('a.txt',x'41',1,NULL)",
         "Invalid column type Blob at index: 0, name: text"},
        {"draft time 'later'",
         "INSERT INTO note_drafts VALUES ('d',NULL,'{\"id\":null,\"position\":null,\"verses\":[],\"title\":\"t\","
         "\"content\":{\"type\":\"doc\"},\"tags\":[],\"notebookId\":null}','later')",
         "Invalid column type Text at index: 2, name: updated_at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(path, std::string("PRAGMA foreign_keys=OFF; DELETE FROM highlights; DELETE FROM media_positions; "
                               "DELETE FROM reading_history; DELETE FROM reading_positions; DELETE FROM study_resources; "
                               "DELETE FROM note_drafts; ") + c.sql);
        auto answer = call(path, "get_study_backup");
        ASSERT_FALSE(answer.ok()) << answer.value();
        EXPECT_EQ(answer.error(), c.error);
    }
    // A whole position stored in the real column reads as that number.
    exec(path, "DELETE FROM study_resources; DELETE FROM note_drafts; DELETE FROM media_positions; "
               "INSERT INTO media_positions VALUES ('clip-1',95,NULL)");
    EXPECT_NE(call_ok(path, "get_study_backup").find(R"("listening":[{"id":"clip-1","position":95.0,"fileName":null}])"),
              std::string::npos);
}

// The export reads in one transaction; a save from another connection meanwhile must still
// succeed at once, and the export must not see it.
TEST_F(StudyRoundTrip, AnOpenExportTransactionNeitherBlocksNorSeesASave) {
    auto reader = library::open_library_for_command(path);
    ASSERT_TRUE(reader.ok());
    ASSERT_TRUE(reader->exec("BEGIN DEFERRED").ok());
    auto before = collect_study_backup(*reader);
    ASSERT_TRUE(before.ok()) << before.error();
    call_ok(path, "save_note", R"({"request":{"verses":[],"title":"Written meanwhile","content":)" + PLAIN_DOC + R"(,"tags":[]}})");
    auto during = collect_study_backup(*reader);
    ASSERT_TRUE(during.ok()) << during.error();
    EXPECT_TRUE(during->notes.empty());
    ASSERT_TRUE(reader->exec("COMMIT").ok());
    EXPECT_EQ(parsed(call_ok(path, "get_study_backup")).find("notes")->items.size(), 1u);
}

}  // namespace
}  // namespace eluvora::backup::testing
