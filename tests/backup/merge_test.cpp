// The merge steps of a study restore against a library that already holds data: what maps to
// local records, what is added, and failures that roll back everything of the call.
#include "backup_fixture.hpp"

#include "backup/reading.hpp"
#include "backup/study_restore.hpp"

namespace eluvora::backup::testing {
namespace {

// Each merge test writes a study backup as raw JSON in a Data value, wraps it in an envelope and
// restores it into the seeded library at `path`, then compares the returned summary and the stored
// rows with what the local data should have become. Rows the library must already hold are
// inserted before the restore. The last test needs no library: it hands reading records straight
// to the validator and compares the sentence it answers with.
const std::string READING = R"({"highlights":[],"history":[],"positions":[],"listening":[]})";
// Spliced unquoted into the JSON around it as a `content` value, so it must remain a complete JSON
// object.
const std::string DOC = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Words"}]}]})";

// Every member is JSON text that `text()` pastes in as it stands, so a test replaces a whole
// section at once. The defaults form a backup with no records, only two Bible keys for reading
// records to refer to.
struct Data {
    std::string notes = "[]", notebooks = "[]", resources = "[]", drafts = "[]";
    // `bible-7` finds the seeded translation 1 although "tst" and "EN" differ in case from its
    // "TST" and "en"; `bible-8` names an edition the library lacks. Tests use the pair to tell an
    // installed Bible from one that is listed but absent.
    std::string translations = R"([{"key":"bible-7","abbreviation":"tst","language":"EN"},{"key":"bible-8","abbreviation":"NOPE","language":"en"}])";
    std::string reading = READING;
    // Further members of the data object. It lands directly behind the reading section, so a value
    // that is not empty has to begin with its own comma.
    std::string extra;
    std::string text() const {
        return R"({"notes":)" + notes + R"(,"notebooks":)" + notebooks + R"(,"resources":)" + resources + R"(,"drafts":)" +
               drafts + R"(,"translations":)" + translations + R"(,"reading":)" + reading + extra + "}";
    }
};

class StudyMerge : public BackupLibrary {
protected:
    // Calls the restore function itself instead of going through the command dispatcher, which
    // leaves the summary available as a typed value.
    Result<StudyRestoreSummary> restore(const Data& data, int version = 3) { return restore_study(path, envelope(data.text(), version)); }
};

// All cases run on one library, which works only because a failed restore leaves it as it was:
// each case starts from the same seeded Bibles.
TEST_F(StudyMerge, AFailingStepRollsBackEveryEarlierStep) {
    struct Case {
        const char* name;
        Data data;
        std::string sentence;
    };
    // The notebook and note-1 are valid and stand before note-2, whose passage names a Bible that
    // is not installed. The failure therefore comes with good records ahead of it in the backup.
    Data missing_bible;
    missing_bible.notebooks = R"([{"name":"Psalms"}])";
    missing_bible.notes = R"([{"key":"note-1","title":"A","content":)" + DOC + R"(,"notebook":"Psalms","createdAt":1,"updatedAt":2},)"
                          R"({"key":"note-2","passage":["KJV","english","JHN","John",3,["1"]],"title":"B","content":)" + DOC +
                          R"(,"createdAt":1,"updatedAt":2}])";
    // The notebook and the note are valid here, so this case can get past the steps that stop the
    // other cases.
    Data bad_last_step;
    bad_last_step.notebooks = missing_bible.notebooks;
    bad_last_step.notes = R"([{"key":"note-1","title":"A","content":)" + DOC + R"(,"notebook":"Psalms","createdAt":1,"updatedAt":2}])";
    // Resources, whose texts the restore takes out of the file's records, are written before
    // the failing step too.
    bad_last_step.resources = R"([{"key":"resource-1","name":"a.txt","text":"Plain words","createdAt":1},)"
                              R"({"key":"resource-2","name":"b.epub","text":"One\n\nTwo","createdAt":1,)"
                              R"("document":{"format":"epub","sections":[{"title":"1","text":"One"},{"title":"2","text":"Two"}],"data":null}}])";
    // The first archive is well formed and the second element is the number 42, so the fault lies
    // behind a readable entry of the same list.
    bad_last_step.extra = R"(,"removedBibleStudy":[{"abbreviation":"OLD","language":"en","data":{"notes":[],"drafts":[],"highlights":[],"history":[]}},42])";
    // Takes over the note that names "Psalms" but leaves `notebooks` as an empty list, so the name
    // has nothing to refer to.
    Data unknown_notebook;
    unknown_notebook.notes = bad_last_step.notes;
    // `bible-1` is not among the backup's own translations, which is a different fault from the
    // next case: there `bible-8` is listed but not installed, and the sentence differs
    // accordingly.
    Data unknown_bible_key;
    unknown_bible_key.reading = R"({"highlights":[],"history":[["bible-1","JHN",3,5]],"positions":[],"listening":[]})";
    Data not_installed;
    not_installed.reading = R"({"highlights":[],"history":[["bible-8","JHN",3,5]],"positions":[],"listening":[]})";
    // `bible-7` resolves to the seeded Bible, whose John has chapter 3 alone, so the lookup fails
    // at chapter 22.
    Data missing_chapter;
    missing_chapter.reading = R"({"highlights":[],"history":[["bible-7","JHN",22,5]],"positions":[],"listening":[]})";
    // The chapter exists this time, but its labels run from 1 to 5 and the highlight asks for 9.
    Data missing_verse;
    missing_verse.reading = R"({"highlights":[{"translationKey":"bible-7","bookCode":"JHN","chapter":3,"updatedAt":1,"verse":"9","color":"blue"}],"history":[],"positions":[],"listening":[]})";
    // Both checksums have the length of a SHA-256 in hex, so they fail for not matching the
    // content and not for their shape.
    Data bad_checksum;
    bad_checksum.extra = R"(,"commentaries":[{"key":"c","name":"N","sourceSha256":")" + std::string(64, 'a') + R"(","contentSha256":")" +
                         std::string(64, 'b') + R"(","passages":[["JHN",3,16,[["A","q","s"]]]]}])";
    Data draft_without_note;
    draft_without_note.drafts = R"([{"key":"d","noteKey":"note-5","title":"","tags":[],"content":null,"updatedAt":0}])";

    const std::vector<Case> cases{
        {"passage of a Bible not installed", missing_bible, "Import KJV (english) before restoring this backup."},
        {"bad element in the last step", bad_last_step, "invalid type: integer `42`, expected struct RemovedArchive"},
        {"notebook not among the backup's", unknown_notebook, "This backup refers to a missing notebook."},
        {"reading of an unknown Bible key", unknown_bible_key, "This reading record refers to an unknown Bible."},
        {"reading of a Bible not installed", not_installed,
         "Install the Bible editions used by the reading records before restoring this backup."},
        {"reading of a missing chapter", missing_chapter, "The backed-up chapter JHN 22 is not in your installed Bible."},
        {"highlight of a missing verse", missing_verse, "A backed-up highlight refers to a verse missing from the installed edition."},
        {"commentary checksum", bad_checksum, "Commentary backup checksum does not match its content."},
        {"draft of a note not in the backup", draft_without_note, "This draft refers to a missing note."},
    };
    // The fingerprint is taken afresh for each case and covers the write-ahead log too, so even a
    // write that never reached the main file would show. The assertion on failure stops the test
    // before `error()` is read from a restore that succeeded.
    for (const Case& c : cases) {
        const std::string before = fingerprint(path);
        auto answer = restore(c.data, 6);
        ASSERT_FALSE(answer.ok()) << c.name;
        EXPECT_EQ(answer.error(), c.sentence) << c.name;
        EXPECT_EQ(fingerprint(path), before) << c.name;
    }
    // Equal fingerprints show only that nothing changed; this shows that the tables the failed
    // restores would have filled are in fact empty.
    EXPECT_TRUE(rows(path, "SELECT id FROM notes UNION ALL SELECT id FROM notebooks UNION ALL SELECT id FROM study_resources").empty());
}

TEST_F(StudyMerge, LocalRecordsWinAndReferencesFollowTheLocalIds) {
    // Sets up a local counterpart for the resource, highlight, visit and recording in the backup
    // below. The resource is the first row of its table and gets id 1, on which the expected
    // mappings rest.
    exec(path, R"(INSERT INTO study_resources(name,text,created_at,document) VALUES ('local.txt','mine',1,NULL);
        INSERT INTO highlights VALUES (1,'JHN',3,'1','green',50);
        INSERT INTO reading_history VALUES (1,'JHN',3,100);
        INSERT INTO media_items VALUES ('local-b','{"fileName":")" + std::string(64, 'c') + R"(.mp3"}'),
                                       ('local-c','{"fileName":")" + std::string(64, 'd') + R"(.mp3"}');)");
    Data data;
    // resource-4, in the list form of a record, has the name and text of the local resource and
    // maps to it although its time is 9 and not 1. resource-9 matches nothing and is added.
    data.resources = R"([{"key":"resource-9","name":"notes.txt","text":"Some words","createdAt":3},["resource-4","local.txt","mine",9]])";
    // The highlight is on the locally marked verse but older (7 against 50), and the visit is
    // older too (90 against 100). clip-a carries the file name of the local recording `local-b`,
    // while clip-z names no file.
    data.reading = R"({"highlights":[{"color":"yellow","verse":"1","updatedAt":7,"chapter":3,"bookCode":"JHN","translationKey":"bible-7"}],)"
                   R"("history":[["bible-7","JHN",3,90]],"positions":[],)"
                   R"("listening":[["clip-a",30,")" + std::string(64, 'c') + R"(.mp3"],["clip-z",5,null]]})";
    data.extra = R"(,"personal":{"plans":[],"bookmarks":[],"sermons":[{"id":"s-1","title":"T","outline":"","notes":"",)"
                 R"("quotations":[],"noteKeys":[],"resourceIds":[7,9,4],"updatedAt":0}]})";
    auto summary = restore(data);
    ASSERT_TRUE(summary.ok()) << summary.error();
    // resource-4 is found as local id 1 and resource-9 becomes the new id 2, so only one resource
    // counts as added.
    EXPECT_EQ(summary->resources, (std::map<std::string, std::int64_t>{{"resource-4", 1}, {"resource-9", 2}}));
    EXPECT_EQ(summary->added_resources, 1u);
    EXPECT_EQ(summary->added_highlights, 0u);
    EXPECT_EQ(rows(path, "SELECT color, updated_at FROM highlights"), std::vector<std::string>{"green|50"});
    // An earlier visit leaves the local time.
    EXPECT_EQ(summary->merged_history, 0u);
    EXPECT_EQ(rows(path, "SELECT visited_at FROM reading_history"), std::vector<std::string>{"100"});
    EXPECT_EQ(summary->translations.at("bible-7"), std::optional<std::int64_t>(1));
    // A Bible that is not installed is reported without an id and does not fail the restore as
    // long as no reading record uses it.
    EXPECT_EQ(summary->translations.at("bible-8"), std::nullopt);
    // A recording is matched by its file name, so clip-a takes the local id; clip-z, with no file
    // to match, keeps its own.
    EXPECT_EQ(summary->listening_ids, (std::map<std::string, std::string>{{"clip-a", "local-b"}, {"clip-z", "clip-z"}}));
    // The sermon listed 7, 9 and 4. No resource-7 is in the backup, so 7 is dropped; 9 becomes 2
    // and 4 becomes 1, in the order the sermon had them.
    EXPECT_EQ(rows(path, "SELECT json_extract(data,'$.item.resourceIds') FROM personal_items"), std::vector<std::string>{"[2,1]"});
}

TEST_F(StudyMerge, ARecordingIdOfAnotherLocalFileFailsTheRestore) {
    exec(path, R"(INSERT INTO media_items VALUES ('clip-a','{"fileName":")" + std::string(64, 'd') + R"(.mp3"}'))");
    Data data;
    // The id is the same as the local one but the file name is not. Accepting it would attach the
    // saved position to another recording, so the restore refuses instead of choosing a side.
    data.reading = R"({"highlights":[],"history":[],"positions":[],"listening":[["clip-a",30,")" + std::string(64, 'e') + R"(.mp4"]]})";
    auto summary = restore(data);
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error(), "A recording ID in this backup belongs to a different local file.");
}

TEST_F(StudyMerge, ANoteFoundByLinkKeyButChangedGivesItsDraftTheLocalState) {
    call_ok(path, "save_note", R"({"request":{"position":{"translationId":1,"bookCode":"JHN","chapter":3},"verses":["2"],)"
                               R"("title":"Local title","content":)" + DOC + R"(,"tags":[]}})");
    // The key is made when the note is saved, so the test reads it back and puts it into the
    // backup; that is what makes note-3 the same note under another title.
    const std::string link_key = rows(path, "SELECT link_key FROM notes").at(0);
    Data data;
    data.notes = R"([{"key":"note-3","linkKey":")" + link_key + R"(","title":"Backup title","content":)" + DOC +
                 R"(,"passage":["TST","en","JHN","John",3,["2"]],"createdAt":1,"updatedAt":2}])";
    data.drafts = R"([{"key":"d-1","noteKey":"note-3","passage":["TST","en","JHN","John",3,["2"]],"title":"Backup draft",)"
                  R"("tags":["x"],"content":)" + DOC + R"(,"updatedAt":4}])";
    auto summary = restore(data);
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_EQ(summary->added_notes, 0u);
    EXPECT_EQ(summary->notes.at("note-3"), 1);
    EXPECT_EQ(summary->drafts.at("d-1"), std::string("restored-") + BACKUP_ID + "-0");
    // The draft is attached to local note 1 and holds that note's title and empty tags, not
    // "Backup draft" and "x". Otherwise a restored draft could bring back text the local note has
    // since left behind.
    EXPECT_EQ(rows(path, "SELECT note_id, json_extract(request,'$.title'), json_extract(request,'$.tags') FROM note_drafts"),
              std::vector<std::string>{"1|Local title|[]"});
    EXPECT_EQ(rows(path, "SELECT title FROM notes"), std::vector<std::string>{"Local title"});
}

TEST_F(StudyMerge, RemovedBibleStudyIsKeptOrGivenBackToAnInstalledBible) {
    exec(path, R"(INSERT INTO removed_bible_study VALUES ('GONE','en','cat-1',
        '{"notes":[],"drafts":[],"highlights":[],"history":[{"book":"JHN","chapter":3,"date":1}],"position":null}'))");
    Data data;
    // The draft names neither note nor passage; where it belongs is told only by the archive
    // below, which refers to it by `draft-x`. The restore gives the draft a new id, so that
    // reference has to be rewritten as well.
    data.drafts = R"([{"key":"draft-x","title":"","tags":[],"content":{"type":"doc","content":[{"type":"paragraph"}]},"updatedAt":0}])";
    // The first archive matches the stored GONE row in spite of its different case. Both have a
    // visit to John 3, where the local date 1 stays over 2, and Genesis 1 is new. The second
    // archive, in list form, belongs to the installed TST.
    data.extra = R"(,"removedBibleStudy":[)"
                 R"({"abbreviation":"gone","language":"EN","data":{"notes":[],"drafts":[{"key":"draft-x","book":"JHN","chapter":3,"verses":["1"]}],)"
                 R"("highlights":[],"history":[{"book":"JHN","chapter":3,"date":2},{"book":"GEN","chapter":1,"date":2}],"position":null}},)"
                 R"(["TST","en",null,{"notes":[],"drafts":[],"highlights":[{"book":"JHN","chapter":3,"verse":"4","color":"pink",)"
                 R"("updated_at":3,"text":"d"}],"history":[],"position":null}]])";
    auto summary = restore(data);
    ASSERT_TRUE(summary.ok()) << summary.error();
    // The stored row keeps its spelling, catalog id and history entry; the backup adds what it lacked.
    EXPECT_EQ(rows(path, "SELECT abbreviation, language, catalog_id, data FROM removed_bible_study"),
              std::vector<std::string>{std::string("GONE|en|cat-1|{\"notes\":[],\"drafts\":[{\"key\":\"restored-") + BACKUP_ID +
                                       "-0\",\"book\":\"JHN\",\"chapter\":3,\"verses\":[\"1\"]}],\"highlights\":[],\"history\":"
                                       "[{\"book\":\"GEN\",\"chapter\":1,\"date\":2},{\"book\":\"JHN\",\"chapter\":3,\"date\":1}],"
                                       "\"position\":null}"});
    // TST is installed: its archived highlight is given back at once and no row stays for it.
    EXPECT_EQ(rows(path, "SELECT verse, color FROM highlights"), std::vector<std::string>{"4|pink"});
}

TEST(ReadingValidation, EachRecordRuleHasItsSentence) {
    // Fixes the Bible, book and chapter, so that the cases differ only in the verse label, colour
    // or time under test.
    auto highlight = [](std::string verse, std::string color, std::int64_t at) {
        return BackupHighlight{{"bible-1", "JHN", 3, at}, std::move(verse), std::move(color)};
    };
    // Capital letters are accepted in the 64 characters before the extension, whereas the
    // extension itself must be in lower case, as a later case shows.
    const std::string file = std::string(64, 'A') + ".mp3";
    struct Case {
        const char* name;
        ReadingBackup reading;
        std::string sentence;
    };
    // Limits are tested on both sides: 32 bytes pass and 33 fail, 86400 seconds pass and 86400.5
    // fail. Duplicates count by place, not content: one verse in two colours clashes, and so do
    // two positions of one Bible in different books. The 5,001 positions are all alike, yet the
    // answer is the limit's sentence, so size is checked before duplicates. An empty sentence
    // means the record must be accepted.
    const std::vector<Case> cases{
        {"largest time", {{highlight("1", "yellow", MAX_BACKUP_TIME)}, {}, {}, {}}, ""},
        {"time past the largest", {{highlight("1", "yellow", MAX_BACKUP_TIME + 1)}, {}, {}, {}}, "This backup contains an invalid reading date."},
        {"32-byte label", {{highlight(std::string(32, '1'), "blue", 0)}, {}, {}, {}}, ""},
        {"33-byte label", {{highlight(std::string(33, '1'), "blue", 0)}, {}, {}, {}}, "This backup has invalid or duplicate highlights."},
        {"old colour", {{highlight("1", "purple", 0)}, {}, {}, {}}, "This backup has invalid or duplicate highlights."},
        {"one verse twice", {{highlight("1", "blue", 0), highlight("1", "pink", 1)}, {}, {}, {}}, "This backup has invalid or duplicate highlights."},
        {"history twice", {{}, {{"bible-1", "JHN", 3, 1}, {"bible-1", "JHN", 3, 2}}, {}, {}}, "This backup has duplicate reading history."},
        {"negative visit", {{}, {{"bible-1", "JHN", 3, -1}}, {}, {}}, "This backup contains an invalid reading date."},
        {"two positions of one Bible", {{}, {}, {{"bible-1", "JHN", 3, 1}, {"bible-1", "GEN", 1, 1}}, {}}, "This backup has duplicate saved passages."},
        {"a day of listening", {{}, {}, {}, {{"a", 86400, file}}}, ""},
        {"past a day", {{}, {}, {}, {{"a", 86400.5, std::nullopt}}}, "This backup has invalid or duplicate listening positions."},
        {"not a number", {{}, {}, {}, {{"a", std::nan(""), std::nullopt}}}, "This backup has invalid or duplicate listening positions."},
        {"capital extension", {{}, {}, {}, {{"a", 1, std::string(64, 'a') + ".MP3"}}}, "This backup has invalid or duplicate listening positions."},
        {"id with a space", {{}, {}, {}, {{"a b", 1, std::nullopt}}}, "This backup has invalid or duplicate listening positions."},
        {"id twice", {{}, {}, {}, {{"a", 1, std::nullopt}, {"a", 2, std::nullopt}}}, "This backup has invalid or duplicate listening positions."},
        {"5,001 positions", {{}, {}, std::vector<BackupPosition>(5001), {}}, "This backup exceeds the supported reading-data limits."},
    };
    // `error()` is read only after a failed check. A case that passes when it should fail compares
    // an empty text with its sentence and is reported by name.
    for (const Case& c : cases) {
        auto checked = validate_reading_backup(c.reading);
        if (c.sentence.empty()) EXPECT_TRUE(checked.ok()) << c.name << ": " << (checked.ok() ? "" : checked.error());
        else EXPECT_EQ(checked.ok() ? "" : checked.error(), c.sentence) << c.name;
    }
}

}  // namespace
}  // namespace eluvora::backup::testing
