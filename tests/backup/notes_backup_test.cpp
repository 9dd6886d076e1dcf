// The notes backup: its export, the restore that adds only what the library lacks, and the
// refusals, each of which leaves the library as it was.
#include "backup_fixture.hpp"

#include "backup/notes_backup.hpp"

namespace eluvora::backup::testing {
namespace {

// Callers splice this text unquoted as a note's content. The word in it matters: a document with
// an empty paragraph is refused, as the last case of RefusalsWriteNothing shows.
const std::string DOC = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Words"}]}]})";

// Only format is put inside quotes here. The notes and version arguments go in as raw JSON, so
// notes must be a whole array, and passing "\"1\"" as version turns the number into a string.
std::string note_backup(const std::string& notes, const std::string& format = "eluvora-notes", const std::string& version = "1") {
    return R"({"format":")" + format + R"(","version":)" + version + R"(,"notes":)" + notes + "}";
}

class NotesBackup : public BackupLibrary {
protected:
    // The notebook is saved first because Dawn refers to it as notebookId 1. Loose is saved last,
    // which puts it first in the export.
    void fill() {
        call_ok(path, "save_notebook", R"({"name":"Psalms"})");
        call_ok(path, "save_note", R"({"request":{"position":{"translationId":2,"bookCode":"GEN","chapter":1},"verses":["2a"],)"
                                   R"("title":"Dawn","content":)" + DOC + R"(,"tags":["light"],"notebookId":1}})");
        call_ok(path, "save_note", R"({"request":{"verses":[],"title":"Loose","content":)" + DOC + R"(,"tags":[]}})");
    }
};

TEST_F(NotesBackup, ExportNamesPassagesAndNotebooksAndARestoreAddsOnlyWhatIsMissing) {
    fill();
    const std::string backup = call_ok(path, "get_notes_backup");
    auto value = json::parse(backup);
    ASSERT_TRUE(value.ok());
    const json::Value& notes = *value->find("notes");
    ASSERT_EQ(notes.items.size(), 2u);
    // Most recently changed first.
    EXPECT_EQ(notes.items[0].find("title")->text, "Loose");
    // Loose was saved without a position, and that must come out as an explicit null.
    EXPECT_TRUE(notes.items[0].find("passage")->is_null());
    // The request named the Bible by row id 2. The export names it SEC, am instead, so that a
    // library with other ids can still find it.
    EXPECT_EQ(json::write(*notes.items[1].find("passage")),
              R"({"abbreviation":"SEC","language":"am","bookCode":"GEN","bookName":"Genesis","chapter":1,"verses":["2a"]})");
    EXPECT_EQ(notes.items[1].find("notebook")->text, "Psalms");

    // Both notes are already in the library they came from, so neither is added again.
    EXPECT_EQ(call_ok(path, "restore_notes", contents_argument(backup)), R"({"added":0,"skipped":2})");
    EXPECT_EQ(call_ok(other_path, "restore_notes", contents_argument(backup)), R"({"added":2,"skipped":0})");
    // A second run must recognise the notes that the first run added, otherwise each restore would
    // double them.
    EXPECT_EQ(call_ok(other_path, "restore_notes", contents_argument(backup)), R"({"added":0,"skipped":2})");
    // The restored notes keep their link keys and times, so the other library exports the same bytes.
    EXPECT_EQ(call_ok(other_path, "get_notes_backup"), backup);
}

TEST_F(NotesBackup, NotesWithoutLinkKeyAreMatchedByTheirColumns) {
    // Both copies are in one file: the first is added and the second is skipped, so matching must
    // also see what this same restore has already accepted.
    const std::string note = R"({"title":" Same ","content":)" + DOC + R"(,"createdAt":5,"updatedAt":6})";
    EXPECT_EQ(call_ok(path, "restore_notes", contents_argument(note_backup("[" + note + "," + note + "]"))),
              R"({"added":1,"skipped":1})");
    // Content and updatedAt equal those of the stored note, yet this one is added, so those two
    // alone do not make a match. It differs in createdAt, 6 instead of 5, and in the spaces around
    // the title.
    const std::string later = R"({"title":"Same","content":)" + DOC + R"(,"createdAt":6,"updatedAt":6})";
    EXPECT_EQ(call_ok(path, "restore_notes", contents_argument(note_backup("[" + later + "]"))), R"({"added":1,"skipped":0})");
}

TEST_F(NotesBackup, RefusalsWriteNothing) {
    const std::string good = R"({"title":"A","content":)" + DOC + R"(,"createdAt":1,"updatedAt":2})";
    std::string many = "[";
    // k runs from 0 to 2000, giving 2,001 valid copies with a comma before all but the first.
    // Duplicates are otherwise just skipped, so the refusal must come from the count.
    for (int k = 0; k < 2001; ++k) many += (k ? "," : "") + good;
    many += "]";
    struct Case {
        const char* name;
        std::string contents;
        std::string sentence;
    };
    // The oversized file is only spaces and is no JSON either, so its sentence shows that size is
    // judged first. In the missing Bible case a good note stands before the bad one: the refusal
    // must not leave that first note behind.
    const std::vector<Case> cases{
        {"over 25 MB", std::string(MAX_NOTES_BACKUP_BYTES + 1, ' '), "Choose a notes backup under 25 MB."},
        {"byte-order mark", "\xEF\xBB\xBF" + note_backup("[]"), "This file is not a valid notes backup."},
        {"text after the value", note_backup("[]") + "x", "This file is not a valid notes backup."},
        {"quoted version", note_backup("[]", "eluvora-notes", "\"1\""), "This file is not a valid notes backup."},
        {"format in capitals", note_backup("[]", "Eluvora-notes"), "This backup format or version is not supported."},
        {"version 2", note_backup("[]", "eluvora-notes", "2"), "This backup format or version is not supported."},
        {"2,001 notes", note_backup(many), "This backup format or version is not supported."},
        {"updated before created", note_backup(R"([{"title":"A","content":)" + DOC + R"(,"createdAt":2,"updatedAt":1}])"),
         "This backup has invalid note dates."},
        {"Bible not installed",
         note_backup("[" + good + R"(,{"passage":["kjv","english","JHN","John",3,["1"]],"title":"B","content":)" + DOC +
                     R"(,"createdAt":1,"updatedAt":2}])"),
         "Import kjv (english) before restoring this backup."},
        {"empty notebook name", note_backup(R"([{"title":"A","content":)" + DOC + R"(,"notebook":"","createdAt":1,"updatedAt":2}])"),
         "Give the notebook a name of up to 80 characters."},
        {"empty document", note_backup(R"([{"title":"A","content":{"type":"doc","content":[{"type":"paragraph"}]},"createdAt":1,"updatedAt":2}])"),
         "Write something before saving your note."},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a change is reported against the case that made it.
        const std::string before = fingerprint(path);
        auto answer = restore_notes(path, c.contents);
        // error() is read below only once the answer is known to have failed, so an accepted file
        // ends the test here.
        ASSERT_FALSE(answer.ok()) << c.name;
        EXPECT_EQ(answer.error(), c.sentence) << c.name;
        EXPECT_EQ(fingerprint(path), before) << c.name;
    }
}

}  // namespace
}  // namespace eluvora::backup::testing
