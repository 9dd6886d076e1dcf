// Autosaved drafts: a draft without a note while its text is empty, the note created once it
// has text and updated by later autosaves of the same key, no note write when nothing
// changed, the passage rule, the key and title limits, and the listing.
#include "notes/drafts.hpp"
#include "notes_fixture.hpp"

namespace eluvora::notes {
namespace {

using namespace testing;

// Both kinds of evidence are checked: the result that autosave_note returns, and the rows read
// back with SQL. In those read-backs a NULL column shows as ∅ and columns are joined with "|", so
// "∅|{...}" is a NULL note_id followed by the request.
class NoteDrafts : public NotesLibrary {
protected:
    // Keeps the Result unopened so that refusals can be handed to error_of. Calls go out as the
    // window `from_main`, which matters once a note is open in a window of its own.
    Result<AutosaveNoteResult> autosave(const std::string& key, const std::string& request_text) {
        return autosave_note(path, from_main, key, request(request_text));
    }
    // For steps that have to succeed before the rest of a test means anything.
    AutosaveNoteResult autosaved(const std::string& key, const std::string& request_text) {
        return must(autosave(key, request_text));
    }
    // Builds a request without a position, so its note has no passage and `verses` must stay
    // empty. `more` is spliced in just before the closing brace and therefore has to start with a
    // comma, as in `,"notebookId":3`.
    static std::string plain(const std::string& body, const std::string& more = "") {
        return R"({"verses":[],"title":"T","content":)" + doc(body) + more + "}";
    }
};

TEST_F(NoteDrafts, EmptyDraftThenNoteThenSameNote) {
    AutosaveNoteResult first = autosaved("k", plain(""));
    EXPECT_FALSE(first.note);
    // The stored request is the normalised form, not the text as sent: plain("") gives only
    // verses, title and content, while the row also spells out id, position, tags and notebookId
    // as null or [].
    EXPECT_EQ(one("SELECT note_id, request FROM note_drafts"),
              R"(∅|{"id":null,"position":null,"verses":[],"title":"T","content":{"content":[{"type":"paragraph"}],"type":"doc"},"tags":[],"notebookId":null})");
    EXPECT_EQ(one("SELECT count(*) FROM notes"), "0");
    // The request text and the time are taken from the result itself, so this pins only the
    // envelope around them: the key names, their order and the null note.
    EXPECT_EQ(first.serialize(), R"({"note":null,"draft":{"key":"k","request":)" + first.draft.request.serialize() +
                                     R"(,"updatedAt":)" + std::to_string(first.draft.updated_at) + "}}");

    AutosaveNoteResult second = autosaved("k", plain("hello"));
    ASSERT_TRUE(second.note);
    const std::string id = std::to_string(second.note->id);
    // The request was sent without an id. The new note's id is written back into it, so the draft
    // row names its note twice: in the note_id column and in `$.id` of the request.
    EXPECT_EQ(second.draft.request.id, second.note->id);
    EXPECT_EQ(one("SELECT note_id, json_extract(request, '$.id') FROM note_drafts"), id + "|" + id);

    // Still no id in the request: the key "k" alone leads to the existing note, which is why the
    // count below stays at 1.
    AutosaveNoteResult third = autosaved("k", plain("hello again"));
    ASSERT_TRUE(third.note);
    EXPECT_EQ(third.note->id, second.note->id);
    EXPECT_EQ(one("SELECT count(*), plain_text FROM notes"), "1|hello again");
    EXPECT_GT(third.draft.updated_at, second.draft.updated_at);
}

TEST_F(NoteDrafts, UnchangedNoteIsNotWrittenButTheDraftIsRenewed) {
    AutosaveNoteResult created = autosaved("k", R"({"verses":[],"title":"Title","tags":["a"],"content":)" + doc("x") + "}");
    const std::string id = std::to_string(created.note->id);
    // Content is compared as stored text, so even a rewrite that only reordered its keys would
    // show up here.
    const std::string before = one("SELECT updated_at, content FROM notes");
    // Same title but for surrounding spaces, same content with its keys in another order,
    // same tags (after normalising) and notebook.
    AutosaveNoteResult again = autosaved(
        "k", R"({"id":)" + id + R"(,"verses":[],"title":"  Title ","tags":[" a ","A"],"content":)" +
                 R"({"content":[{"content":[{"text":"x","type":"text"}],"type":"paragraph"}],"type":"doc"}})");
    ASSERT_TRUE(again.note);
    EXPECT_EQ(again.note->updated_at, created.note->updated_at);
    EXPECT_EQ(one("SELECT updated_at, content FROM notes"), before);
    // The draft's time moves on although the note was not written; a caller cannot read the note's
    // age from the draft.
    EXPECT_GT(again.draft.updated_at, created.draft.updated_at);
    EXPECT_EQ(one("SELECT updated_at FROM note_drafts"), std::to_string(again.draft.updated_at));
    // The draft keeps the title as sent and the tags as normalised.
    EXPECT_EQ(one("SELECT json_extract(request, '$.title'), json_extract(request, '$.tags') FROM note_drafts"), "  Title |[\"a\"]");

    // Any one difference writes the note.
    AutosaveNoteResult tagged = autosaved("k", R"({"id":)" + id + R"(,"verses":[],"title":"Title","tags":["a","b"],"content":)" + doc("x") + "}");
    EXPECT_GT(tagged.note->updated_at, created.note->updated_at);
    EXPECT_EQ(tagged.note->tags, (std::vector<std::string>{"a", "b"}));
}

TEST_F(NoteDrafts, EmptyDocumentLeavesTheSavedNoteAlone) {
    AutosaveNoteResult created = autosaved("k", plain("words"));
    const std::string id = std::to_string(created.note->id);
    AutosaveNoteResult emptied = autosaved("k", R"({"id":)" + id + R"(,"verses":[],"title":"T","content":)" + doc("") + "}");
    // No note in the result does not mean that none exists: the empty text skips the note write,
    // yet the draft row keeps its note_id, so a later autosave of this key can still reach the
    // note.
    EXPECT_FALSE(emptied.note);
    EXPECT_EQ(one("SELECT plain_text FROM notes"), "words");
    EXPECT_EQ(one("SELECT note_id FROM note_drafts"), id);
}

TEST_F(NoteDrafts, VersesAreNormalisedAndThePassageIsFixed) {
    AutosaveNoteResult created =
        autosaved("k", R"({"position":[1,"JHN",3],"verses":["3","1","3"],"title":"T","content":)" + doc("v") + "}");
    // Verses come out sorted and without repeats, 3,1,3 becoming 1,3, in the draft and the note
    // alike. The passage comparison below relies on this form.
    EXPECT_EQ(created.draft.request.verses, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(created.note->verses, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(one("SELECT json_extract(request, '$.verses') FROM note_drafts"), R"(["1","3"])");
    const std::string id = std::to_string(created.note->id);
    // Same key without an id: the draft's note, so its passage, is the one compared.
    EXPECT_EQ(error_of(autosave("k", R"({"position":[1,"JHN",3],"verses":["1"],"title":"T","content":)" + doc("v") + "}")),
              "A note's passage cannot be changed.");
    // Leaving the passage out counts as changing it, even with the same text.
    EXPECT_EQ(error_of(autosave("k", plain("v"))), "A note's passage cannot be changed.");
    // Order does not matter: 3,1 normalises to the stored 1,3, so only the text differs and the
    // save goes through.
    EXPECT_TRUE(autosave("k", R"({"position":[1,"JHN",3],"verses":["3","1"],"title":"T","content":)" + doc("w") + "}").ok());
    // A request id that matches no note is refused before a draft is kept, so "other" leaves no
    // row and the count below is still 1.
    EXPECT_EQ(error_of(autosave("other", R"({"id":999,"verses":[],"title":"T","content":)" + doc("v") + "}")),
              "This note no longer exists. Reopen Notes.");
    EXPECT_EQ(one("SELECT count(*) FROM note_drafts"), "1");
}

TEST_F(NoteDrafts, RefusalsWriteNothing) {
    const std::string k100(100, 'k');
    std::string k40x3;
    // Separates bytes from characters: 40 characters would fit a limit of 100, but their 120 bytes
    // do not. Together with the 100-byte key accepted at the end, this places the key limit at 100
    // bytes.
    for (int i = 0; i < 40; ++i) k40x3 += "\u20ac";  // 40 characters, 120 bytes
    struct Case {
        std::string key, request, sentence;
    };
    // The long title is one space plus 200 letters, 201 characters, so the limit counts the title
    // as sent, surrounding space included. The last case has an empty document, which would create
    // no note, and shows that the verses are still looked up.
    const Case cases[] = {
        {"", plain("x"), "This draft identifier is invalid."},
        {k100 + "k", plain("x"), "This draft identifier is invalid."},
        {k40x3, plain("x"), "This draft identifier is invalid."},
        {"t", R"({"verses":[],"title":" )" + std::string(200, 'a') + R"(","content":)" + doc("x") + "}",
         "Keep note titles under 200 characters."},
        {"t", R"({"verses":[],"title":"a","content":{"type":"doc","content":[]}})", "This document contains unsupported formatting."},
        {"t", plain("x", R"(,"tags":[")" + std::string(41, 't') + R"("])"), "Keep each tag under 40 characters."},
        {"t", plain("x", R"(,"notebookId":3)"), "This notebook no longer exists. Choose another notebook or Unfiled."},
        {"t", R"({"verses":["1"],"title":"a","content":)" + doc("x") + "}", "A note without a passage cannot have verse links."},
        {"t", R"({"position":[1,"JHN",3],"verses":[],"title":"a","content":)" + doc("x") + "}", "Select between 1 and 200 verses for a note."},
        {"t", R"({"position":[1,"JHN",7],"verses":["1"],"title":"a","content":)" + doc("") + "}", "One of these verses is not in your library."},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(autosave(c.key, c.request)), c.sentence) << c.key << " " << c.request;
    // Counted once after the whole table, so a row left behind by whichever case would break it.
    EXPECT_EQ(one("SELECT (SELECT count(*) FROM notes), (SELECT count(*) FROM note_drafts)"), "0|0");
    EXPECT_TRUE(autosave(k100, plain("x")).ok());
    // Exactly 200 characters is still accepted, the other side of the 201 refused above.
    EXPECT_TRUE(autosave("t", R"({"verses":[],"title":")" + std::string(200, 'a') + R"(","content":)" + doc("x") + "}").ok());
}

TEST_F(NoteDrafts, TheWindowGuardCoversTheNoteTheDraftResolvesTo) {
    // The draft "k" belongs to a note that is then opened in its own window. A request from
    // "main" without id would continue that note through the draft's key.
    AutosaveNoteResult created = autosaved("k", plain("first"));
    ASSERT_TRUE(created.note);
    const std::string label = "note-editor-" + std::to_string(created.note->id);
    windows.open(label);
    // The join has no condition and gives one row only because there is one note and one draft at
    // this point.
    const std::string before = one("SELECT n.plain_text, n.updated_at, d.request, d.updated_at FROM notes n, note_drafts d");

    // The guard has to resolve the key to its note before it checks the windows; looking only at
    // the request's id, which is absent here, would let this text through.
    EXPECT_EQ(error_of(autosave("k", plain("overwritten from main"))), "This note is open in another window.");
    EXPECT_EQ(one("SELECT n.plain_text, n.updated_at, d.request, d.updated_at FROM notes n, note_drafts d"), before);

    // The note's own window passes, and another key from "main" starts a note of its own.
    const CallingWindow from_editor{windows, label};
    // Same key and again no id; only the calling window differs from the refused call.
    auto own = autosave_note(path, from_editor, "k", request(plain("from its window")));
    ASSERT_TRUE(own.ok()) << own.error();
    EXPECT_EQ(own->note->id, created.note->id);
    AutosaveNoteResult other = autosaved("other", plain("new"));
    ASSERT_TRUE(other.note);
    EXPECT_NE(other.note->id, created.note->id);
    EXPECT_EQ(rows("SELECT plain_text FROM notes ORDER BY id"), (std::vector<std::string>{"from its window", "new"}));
}

TEST_F(NoteDrafts, ClockBeforeTheEpochRollsBackTheNoteToo) {
    clock.set(-10);
    EXPECT_EQ(error_of(autosave("k", plain("x"))), "second time provided was later than self");
    // The text is not empty, so this autosave would create a note as well as a draft. Neither may
    // remain when taking the time fails.
    EXPECT_EQ(one("SELECT (SELECT count(*) FROM notes), (SELECT count(*) FROM note_drafts)"), "0|0");
}

TEST_F(NoteDrafts, ListingAndDeleting) {
    EXPECT_EQ(serialize_drafts(must(get_note_drafts(path))), "[]");
    autosaved("old", plain(""));
    AutosaveNoteResult newer = autosaved("new", plain("n"));
    std::vector<NoteDraft> drafts = must(get_note_drafts(path));
    ASSERT_EQ(drafts.size(), 2u);
    // Most recently saved first: "old" was autosaved before "new" and is listed after it.
    EXPECT_EQ(drafts[0].key, "new");
    EXPECT_EQ(drafts[1].key, "old");
    // The first 24 characters end right after `"request":`, which keeps the note's id and the
    // times out of the comparison.
    EXPECT_EQ(serialize_drafts(drafts).substr(0, 24), R"([{"key":"new","request":)");

    must(delete_note_draft(path, "old"));
    // Deleting an unknown key succeeds, so a caller need not check first whether the draft is
    // still there.
    must(delete_note_draft(path, "no such key"));
    EXPECT_EQ(one("SELECT key FROM note_drafts"), "new");
    EXPECT_EQ(one("SELECT count(*) FROM notes"), "1");  // dismissing never touches the note

    auto db = open();
    // Inserted with SQL because autosave would not store a request without verses. Column 28 is
    // the closing brace of this text, where the reader learns that the field is absent. One such
    // row fails the whole listing, although "new" is still readable.
    exec(db, R"(INSERT INTO note_drafts VALUES ('broken', NULL, '{"title":"t","content":null}', 1))");
    EXPECT_EQ(error_of(get_note_drafts(path)), "missing field `verses` at line 1 column 28");
    // A stored request nested past the reader's limit is refused, not followed.
    exec(db, "DELETE FROM note_drafts WHERE key='broken'");
    // The broken row had to go first, or its error could be the one reported. The 5,000 nested
    // brackets are balanced, so depth is the only thing wrong with this text.
    exec(db, R"(INSERT INTO note_drafts VALUES ('deep', NULL, '{"verses":[],"title":"t","content":)" + std::string(5000, '[') +
                 std::string(5000, ']') + "}', 2)");
    EXPECT_NE(error_of(get_note_drafts(path)).find("recursion limit exceeded"), std::string::npos);
    (void)newer;
}

}  // namespace
}  // namespace eluvora::notes
