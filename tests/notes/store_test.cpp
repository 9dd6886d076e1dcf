// The note store and the note commands on a real library file: creating, updating, the order
// of checks, tags, verses, the passage rule, deleting, linking a passage and the window rule.
#include "notes/commands.hpp"
#include "notes/drafts.hpp"
#include "notes_fixture.hpp"

namespace eluvora::notes {
namespace {

using namespace testing;

// Calls the note functions directly on the seeded library file, without the dispatcher. Requests
// are written as JSON and read by the fixture; save sends them from the main window and returns
// the raw result, while saved also demands success. Tests then look at the returned note and,
// through separate queries, at the rows in the file, so a reply that differs from what was stored
// shows up. The stepping clock makes later changes carry later times, and the fake windows decide
// whether a note counts as open elsewhere.
class NoteStore : public NotesLibrary {
protected:
    Result<Note> save(const std::string& request_text) { return save_note(path, from_main, request(request_text)); }
    Note saved(const std::string& request_text) { return must(save(request_text)); }
    // Extra members are added before the closing brace. They must not be verses, title or content,
    // since the reader refuses a member given twice.
    std::string new_note(const std::string& fields) {
        return R"({"verses":[],"title":"T","content":)" + doc("body") + (fields.empty() ? "" : "," + fields) + "}";
    }
};

TEST_F(NoteStore, CreatesANoteWithKeyAndTimes) {
    Note note = saved(R"({"verses":[],"title":"  Grace  ","content":)" + doc("In the beginning") + "}");
    EXPECT_GT(note.id, 0);
    EXPECT_EQ(note.title, "Grace");
    EXPECT_EQ(note.plain_text, "In the beginning");
    // The clock moves on by 1000 ms at every reading, so equal times mean that both came from a
    // single reading.
    EXPECT_EQ(note.created_at, note.updated_at);
    ASSERT_EQ(note.link_key.size(), 32u);
    // The key is 32 characters long and holds only lowercase hexadecimal digits.
    EXPECT_EQ(note.link_key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_FALSE(note.translation_id || note.book_code || note.chapter || note.book_name || note.abbreviation ||
                 note.language || note.direction);
    // Without a passage its columns are NULL, while verses and tags are stored as empty JSON
    // lists.
    EXPECT_EQ(one("SELECT translation_id, book_code, chapter, verses, tags, notebook_id FROM notes"), "∅|∅|∅|[]|[]|∅");
    // The stored document has its members in key order, whatever order they came in.
    EXPECT_EQ(one("SELECT content FROM notes"),
              R"({"content":[{"content":[{"text":"In the beginning","type":"text"}],"type":"paragraph"}],"type":"doc"})");
    // Saving also fills the search table, so the note can be found by a word of its text.
    EXPECT_EQ(one("SELECT plain_text FROM note_search WHERE note_search MATCH 'beginning'"), "In the beginning");
    // The reply's JSON form: keys in their fixed order, the content as an object.
    EXPECT_EQ(note.serialize(),
              R"({"id":1,"linkKey":")" + note.link_key +
                  R"(","translationId":null,"bookCode":null,"chapter":null,"verses":[],"bookName":null,)"
                  R"("abbreviation":null,"language":null,"direction":null,"title":"Grace","tags":[],"notebookId":null,)"
                  R"("content":{"content":[{"content":[{"text":"In the beginning","type":"text"}],"type":"paragraph"}],"type":"doc"},)"
                  R"("plainText":"In the beginning","createdAt":)" +
                  std::to_string(note.created_at) + R"(,"updatedAt":)" + std::to_string(note.updated_at) + "}");
}

TEST_F(NoteStore, NoteWithPassageReadsItsNames) {
    Note note = saved(R"({"position":{"translationId":1,"bookCode":"JHN","chapter":3},"verses":["3","1","3"],"title":"","content":)" +
                      doc("x") + "}");
    // The request gave 3, 1, 3: repeats are dropped and the verses are put in passage order. The
    // stored text below already has this form.
    EXPECT_EQ(note.verses, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(note.book_name, "John");
    EXPECT_EQ(note.abbreviation, "TST");
    EXPECT_EQ(note.language, "en");
    EXPECT_EQ(note.direction, "ltr");
    EXPECT_EQ(note.title, "");
    EXPECT_EQ(one("SELECT verses FROM notes"), R"(["1","3"])");
}

TEST_F(NoteStore, AStoredChapterOutOfRangeFailsTheListWithItsSentence) {
    saved(R"({"position":[1,"JHN",3],"verses":["1"],"title":"","content":)" + doc("x") + "}");
    auto db = open();
    // The library has no such chapter, so foreign keys are turned off on this connection to let
    // the row be changed. 4294967296 is one more than a 32-bit unsigned number can hold.
    exec(db, "PRAGMA foreign_keys = OFF; UPDATE notes SET chapter = 4294967296");
    auto listed = list_notes(db);
    // One unreadable note fails the whole list; it is not skipped.
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error(), "A stored chapter number is out of range.");
}

TEST_F(NoteStore, ChecksRunInOrderAndRefuseWithTheirSentence) {
    auto position = std::string(R"("position":[1,"JHN",3])");
    const std::string t200 = std::string(199, 'a') + "\u00e9";  // 200 characters, 201 bytes
    // Title and tag limits count characters after trimming. The accepted title is 200 characters
    // but 201 bytes, with spaces around it, and the accepted tag is 40 characters between two
    // spaces.
    struct Case {
        std::string request;
        std::string sentence;  // empty: accepted
    };
    // The first request has both an unknown notebook and a title of 201 characters, and the
    // notebook's sentence wins. The second has only the long title and gets the title's sentence,
    // which shows that the notebook is checked first.
    const Case cases[] = {
        {R"({"verses":[],"title":")" + std::string(201, 'a') + R"(","notebookId":99,"content":)" + doc("x") + "}",
         "This notebook no longer exists. Choose another notebook or Unfiled."},
        {R"({"verses":[],"title":")" + std::string(201, 'a') + R"(","content":)" + doc("x") + "}",
         "Keep note titles under 200 characters."},
        {R"({"verses":[],"title":"  )" + t200 + R"(  ","content":)" + doc("x") + "}", ""},
        {R"({"verses":[],"title":"t","content":)" + doc("") + "}", "Write something before saving your note."},
        {R"({"verses":[],"title":"t","content":{"type":"doc","content":[{"type":"video"}]}})",
         "This document contains unsupported formatting."},
        {R"({"verses":[],"title":"t","tags":[)" + [] {
             std::string s;
             // Builds 21 tags, ten empty and eleven "a". Cleaning would leave a single tag, so the
             // refusal shows that the count is taken on the tags as they were sent.
             for (int i = 0; i < 21; ++i) s += std::string(i ? "," : "") + (i < 10 ? "\"\"" : "\"a\"");
             return s;
         }() + R"(],"content":)" + doc("x") + "}",
         "Use at most 20 tags per note."},
        {R"({"verses":[],"title":"t","tags":[")" + std::string(41, 'g') + R"("],"content":)" + doc("x") + "}",
         "Keep each tag under 40 characters."},
        {R"({"verses":[],"title":"t","tags":[" )" + std::string(40, 'g') + R"( "],"content":)" + doc("x") + "}", ""},
        {R"({"verses":["1"],"title":"t","content":)" + doc("x") + "}", "A note without a passage cannot have verse links."},
        {"{" + position + R"(,"verses":[],"title":"t","content":)" + doc("x") + "}", "Select between 1 and 200 verses for a note."},
        {"{" + position + R"(,"verses":["1","9"],"title":"t","content":)" + doc("x") + "}", "One of these verses is not in your library."},
        {R"({"position":[1,"JHN",9],"verses":["1"],"title":"t","content":)" + doc("x") + "}", "One of these verses is not in your library."},
        // Integer attributes keep their literal form through the request reader.
        {R"({"verses":[],"title":"t","content":{"type":"doc","content":[{"type":"heading","attrs":{"level":2.0}}]}})",
         "This document contains unsupported formatting."},
        {R"({"verses":[],"title":"t","content":{"type":"doc","content":[{"type":"heading","attrs":{"level":2e0}}]}})",
         "This document contains unsupported formatting."},
        {R"({"id":77,"verses":[],"title":"t","content":)" + doc("x") + "}",
         "This note no longer exists or its passage has changed. Reopen it from Notes."},
    };
    // All cases share one library, so an accepted request leaves its note there for the cases
    // after it.
    for (const Case& c : cases) {
        auto result = save(c.request);
        if (c.sentence.empty()) EXPECT_TRUE(result.ok()) << c.request << ": " << error_of(result);
        else EXPECT_EQ(error_of(result), c.sentence) << c.request;
    }
    // Only the 200-character title and the 40-character tag were accepted, so two notes exist and
    // the refused requests added none.
    EXPECT_EQ(one("SELECT count(*) FROM notes"), "2");
}

TEST_F(NoteStore, TagsAreTrimmedAndRepeatsDropped) {
    Note note = saved(new_note(R"("tags":[" Grace ","grace","","Hope","HOPE","\u03a3\u03a3"," \u03c3\u03c2"])"));
    // Repeats are found without regard to case, and the first spelling is kept. The Greek pair
    // matches as well, although its second tag ends in the final form of sigma. The empty tag is
    // dropped.
    EXPECT_EQ(note.tags, (std::vector<std::string>{"Grace", "Hope", "\u03a3\u03a3"}));
    EXPECT_EQ(one("SELECT tags FROM notes"), "[\"Grace\",\"Hope\",\"\u03a3\u03a3\"]");
}

// The stored document keeps its numbers as they were written, integers beyond 64 bits too.
TEST_F(NoteStore, StoredDocumentKeepsLargeIntegersDigitForDigit) {
    // Written in key order and without spaces, as the store writes it, so the stored text can be
    // compared with it directly.
    const std::string content =
        R"({"content":[{"attrs":{"big":12345678901234567890123,"small":-98765432109876543210987},)"
        R"("content":[{"text":"a","type":"text"}],"type":"paragraph"}],"type":"doc"})";
    Note note = saved(R"({"verses":[],"title":"t","content":)" + content + "}");
    EXPECT_EQ(one("SELECT content FROM notes"), content);
    // The reply must carry the same digits as the stored row.
    EXPECT_NE(note.serialize().find(content), std::string::npos) << note.serialize();
}

TEST_F(NoteStore, ContentLimitIsMeasuredOnTheStoredTextBeforeTheWalk) {
    // A paragraph whose ignored "attrs" pad the stored text to an exact size.
    auto padded = [](std::size_t bytes, const std::string& node_type) {
        // Head and tail are already compact and in key order, so storing the document does not
        // change its length and the size asked for is the size measured.
        const std::string head = R"({"content":[{"attrs":{"pad":")";
        const std::string tail = R"("},"content":[{"text":"a","type":"text"}],"type":")" + node_type + R"("}],"type":"doc"})";
        // bytes must be at least the length of head and tail together; the subtraction is unsigned
        // and would wrap to a huge count.
        return head + std::string(bytes - head.size() - tail.size(), 'p') + tail;
    };
    // Proves the helper's arithmetic first, since the checks below turn on a single byte.
    ASSERT_EQ(padded(1000000, "paragraph").size(), 1000000u);
    auto at_limit = save(R"({"verses":[],"title":"t","content":)" + padded(1000000, "paragraph") + "}");
    EXPECT_TRUE(at_limit.ok()) << error_of(at_limit);
    // One byte more is refused even though the document is also unsupported.
    EXPECT_EQ(error_of(save(R"({"verses":[],"title":"t","content":)" + padded(1000001, "paragrapx") + "}")),
              "This note is too large to save.");
    // Spaces the interface sent do not count: the stored text is compact.
    auto spaced = save(R"({"verses":[],"title":"t","content":  )" + padded(1000000, "paragraph") + "  }");
    EXPECT_TRUE(spaced.ok()) << error_of(spaced);
}

TEST_F(NoteStore, UpdateKeepsKeyAndCreationAndNeedsTheStoredPassage) {
    Note first = saved(R"({"position":[1,"JHN",3],"verses":["2","1"],"title":"a","content":)" + doc("x") + "}");
    const std::string id = std::to_string(first.id);
    // Sends an update of the first note with the given passage members and title. Tags and body
    // are fixed, so the cases below differ only in what they pass.
    auto update = [&](const std::string& passage, const std::string& title) {
        return save(R"({"id":)" + id + "," + passage + R"(,"title":")" + title + R"(","tags":["t"],"content":)" + doc("y") + "}");
    };
    // The verses come in another order and with a repeat, yet they match the stored passage
    // because both sides reduce to 1, 2.
    Note second = must(update(R"("position":[1,"JHN",3],"verses":["1","2","1"])", "b"));
    EXPECT_EQ(second.link_key, first.link_key);
    EXPECT_EQ(second.created_at, first.created_at);
    EXPECT_GT(second.updated_at, first.updated_at);
    EXPECT_EQ(second.title, "b");
    EXPECT_EQ(second.tags, (std::vector<std::string>{"t"}));
    const std::string changed = "This note no longer exists or its passage has changed. Reopen it from Notes.";
    // Another chapter, fewer verses and no passage at all are each refused: an update cannot
    // change, shrink or remove the passage of a note.
    EXPECT_EQ(error_of(update(R"("position":[1,"JHN",4],"verses":["1"])", "c")), changed);
    EXPECT_EQ(error_of(update(R"("position":[1,"JHN",3],"verses":["1"])", "c")), changed);
    EXPECT_EQ(error_of(update(R"("verses":[])", "c")), changed);
    // A refused save leaves the note as it was.
    EXPECT_EQ(error_of(update(R"("position":[1,"JHN",3],"verses":["1","2"],"notebookId":5)", "c")),
              "This notebook no longer exists. Choose another notebook or Unfiled.");
    Note now = must(get_notes(path)).at(0);
    EXPECT_EQ(now.title, "b");
    EXPECT_EQ(now.updated_at, second.updated_at);
    must(delete_note(path, from_main, first.id));
    // The passage is right but the note is gone. The update is refused with the same sentence and
    // does not create the note again.
    EXPECT_EQ(error_of(update(R"("position":[1,"JHN",3],"verses":["1","2"])", "c")), changed);
}

TEST_F(NoteStore, ClockBeforeTheEpochFailsAndWritesNothing) {
    // The next reading is 5 seconds before 1970, which cannot be expressed as a time since the
    // epoch.
    clock.set(-5000);
    EXPECT_EQ(error_of(save(new_note(""))), "second time provided was later than self");
    // The request itself is valid, so the count of zero shows that the failed clock reading left
    // no row behind.
    EXPECT_EQ(one("SELECT count(*) FROM notes"), "0");
}

TEST_F(NoteStore, ListsMostRecentFirstThenHigherId) {
    EXPECT_EQ(serialize_notes(must(get_notes(path))), "[]");
    clock.set(1000);
    saved(new_note(""));
    // Putting the clock back gives the second note the same time as the first. The third is saved
    // without a reset and gets a later one.
    clock.set(1000);
    saved(new_note(""));
    saved(new_note(""));
    std::vector<std::int64_t> ids;
    for (const Note& n : must(get_notes(path))) ids.push_back(n.id);
    // Note 3 leads by its later time; notes 2 and 1 have equal times, so the higher id comes
    // first.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));
}

TEST_F(NoteStore, DeleteRemovesDraftsAndSearchEntry) {
    Note note = saved(new_note(""));
    auto db = open();
    // The draft is put in by hand and tied to the note by its id, so the delete below has
    // something to remove.
    exec(db, "INSERT INTO note_drafts VALUES ('k', " + std::to_string(note.id) + ", '{}', 1)");
    must(delete_note(path, from_main, note.id));
    EXPECT_EQ(one("SELECT count(*) FROM notes"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM note_drafts"), "0");
    // The note's text was "body", so a leftover search entry would still match here.
    EXPECT_EQ(one("SELECT count(*) FROM note_search WHERE note_search MATCH 'body'"), "0");
    // An id that was never used is not an error, and must() would report one.
    must(delete_note(path, from_main, 12345));
}

TEST_F(NoteStore, LinkGivesAPassageToTheNoteAndItsDrafts) {
    Note note = saved(new_note(R"("tags":["x"])"));
    const std::string id = std::to_string(note.id);
    auto db = open();
    // Three drafts cover the cases: a is in the full written form with no passage, b lacks an id
    // and has an unknown member and a different passage, and other belongs to no note.
    exec(db, "INSERT INTO note_drafts VALUES ('a', " + id + R"(, '{"id":)" + id +
                 R"(,"position":null,"verses":[],"title":"draft","content":null,"tags":["x"],"notebookId":null}', 11))");
    exec(db, "INSERT INTO note_drafts VALUES ('b', " + id + R"(, '{"verses":[],"title":"b","content":{"type":"doc"},"extra":1,"position":[2,"GEN",1]}', 12))");
    exec(db, R"(INSERT INTO note_drafts VALUES ('other', NULL, '{"verses":[],"title":"o","content":null}', 13))");

    Note linked = must(link_note_passage(path, from_main, note.id, {1, "JHN", 3}, {"5", "2", "5"}));
    // Linking changes the passage and the update time; title, tags and creation time stay as they
    // were.
    EXPECT_EQ(linked.translation_id, 1);
    EXPECT_EQ(linked.verses, (std::vector<std::string>{"2", "5"}));
    EXPECT_EQ(linked.title, note.title);
    EXPECT_EQ(linked.tags, note.tags);
    EXPECT_EQ(linked.created_at, note.created_at);
    EXPECT_GT(linked.updated_at, note.updated_at);
    // Drafts of the note get the new passage, even b, which had its own. They are rewritten in
    // full form, so b gains a null id and empty tags and loses "extra". Their times 11 and 12 are
    // kept, and the unrelated draft is not rewritten at all.
    EXPECT_EQ(rows("SELECT key, request, updated_at FROM note_drafts ORDER BY key"),
              (std::vector<std::string>{
                  "a|{\"id\":" + id + R"(,"position":{"translationId":1,"bookCode":"JHN","chapter":3},"verses":["2","5"],"title":"draft","content":null,"tags":["x"],"notebookId":null}|11)",
                  R"(b|{"id":null,"position":{"translationId":1,"bookCode":"JHN","chapter":3},"verses":["2","5"],"title":"b","content":{"type":"doc"},"tags":[],"notebookId":null}|12)",
                  R"(other|{"verses":[],"title":"o","content":null}|13)"}));

    // A passage can be given once; a second link is refused even for a chapter the library has.
    EXPECT_EQ(error_of(link_note_passage(path, from_main, note.id, {1, "JHN", 4}, {"1"})),
              "This note already has a passage link.");
    EXPECT_EQ(error_of(link_note_passage(path, from_main, 999, {1, "JHN", 4}, {"1"})),
              "This note no longer exists. Reopen Notes.");
}

TEST_F(NoteStore, LinkRefusalsChangeNothing) {
    Note note = saved(new_note(""));
    const std::string id = std::to_string(note.id);
    EXPECT_EQ(error_of(link_note_passage(path, from_main, note.id, {1, "JHN", 3}, {})),
              "Select between 1 and 200 verses for a note.");
    // Chapter 3 of John is seeded with verses 1 to 5, so 6 is the first one missing.
    EXPECT_EQ(error_of(link_note_passage(path, from_main, note.id, {1, "JHN", 3}, {"6"})),
              "One of these verses is not in your library.");
    auto db = open();
    // The draft's JSON breaks off after a comma. Linking has to read each draft of the note to
    // give it the passage, so this one makes the whole call fail.
    exec(db, "INSERT INTO note_drafts VALUES ('damaged', " + id + ", '{\"verses\":[],', 1)");
    auto damaged = link_note_passage(path, from_main, note.id, {1, "JHN", 3}, {"1"});
    EXPECT_FALSE(damaged.ok());
    // The error comes from reading the draft and names the line where its text broke.
    EXPECT_NE(error_of(damaged).find("line 1"), std::string::npos) << error_of(damaged);
    // The note still has no passage and its old update time: note and drafts change together or
    // not at all.
    EXPECT_EQ(one("SELECT translation_id, verses, updated_at FROM notes"), "∅|[]|" + std::to_string(note.updated_at));
    EXPECT_EQ(one("SELECT request FROM note_drafts"), "{\"verses\":[],");
}

TEST_F(NoteStore, AnOpenNoteWindowRefusesChangesFromOtherWindows) {
    Note note = saved(new_note(""));
    const std::string label = "note-editor-" + std::to_string(note.id);
    const std::string refused = "This note is open in another window.";
    // A note counts as open when a window labelled "note-editor-" and its id exists; nothing is
    // recorded in the library.
    windows.open(label);
    const std::string update = R"({"id":)" + std::to_string(note.id) + R"(,"verses":[],"title":"u","content":)" + doc("z") + "}";

    // Saving, deleting, linking and autosaving all follow the same rule and answer with the same
    // sentence.
    EXPECT_EQ(error_of(save_note(path, from_main, request(update))), refused);
    EXPECT_EQ(error_of(delete_note(path, from_main, note.id)), refused);
    EXPECT_EQ(error_of(link_note_passage(path, from_main, note.id, {1, "JHN", 3}, {"1"})), refused);
    EXPECT_EQ(error_of(autosave_note(path, from_main, "k", request(update))), refused);
    const std::string other_note_window = "note-editor-999";
    // The editor window of another note has no more right to this note than the main window.
    EXPECT_EQ(error_of(save_note(path, {windows, other_note_window}, request(update))), refused);
    // The title is still T and no draft exists, so the refused calls, autosave included, wrote
    // nothing.
    EXPECT_EQ(one("SELECT title, (SELECT count(*) FROM note_drafts) FROM notes"), "T|0");
    // A new note is never refused; the note's own window passes.
    EXPECT_TRUE(save_note(path, from_main, request(new_note(""))).ok());
    CallingWindow own{windows, label};
    // The request is the one refused above; only the calling window differs.
    EXPECT_EQ(must(save_note(path, own, request(update))).title, "u");
    EXPECT_TRUE(autosave_note(path, own, "k", request(update)).ok());
    // Once the window is gone, the main window may change the note again.
    must(windows.destroy(label));
    EXPECT_TRUE(delete_note(path, from_main, note.id).ok());
}

}  // namespace
}  // namespace eluvora::notes
