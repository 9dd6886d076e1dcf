// Notebooks: names and their keys, the limit of 200, ordering, deleting and moving notes with
// their drafts, and the link-key check.
#include "notes/drafts.hpp"
#include "notes/notebooks.hpp"
#include "notes_fixture.hpp"

namespace eluvora::notes {
namespace {

using namespace testing;

// Notes are stored through store_note, while bulk rows and drafts are inserted with SQL, which
// skips the normalising and the checks; such rows must already have the shape a test needs.
class Notebooks : public NotesLibrary {
protected:
    // `fields` is appended inside the object and must begin with a comma. The note has no passage,
    // so no verses have to exist in the library.
    Note note(const std::string& fields = "") {
        return must(store_in_transaction(R"({"verses":[],"title":"n","content":)" + doc("x") + fields + "}"));
    }
    // store_note works on a connection its caller opened, so the transaction is supplied here.
    // Each call opens a connection of its own.
    Result<Note> store_in_transaction(const std::string& text) {
        auto db = open();
        return sqlite::in_transaction(db, [&] { return store_note(db, request(text)); });
    }
    // Writes the lower-case key itself because save_notebook is bypassed. In an empty table the
    // ids run from 1 to `count`, which the limit test uses when it renames notebook 1 and expects
    // the next one to be 200.
    void fill_notebooks(int count) {
        auto db = open();
        exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(count) +
                     ") INSERT INTO notebooks(name, name_key) SELECT 'Book ' || i, 'book ' || i FROM n");
    }
};

TEST_F(Notebooks, NamesAreTrimmedAndUniqueByKey) {
    // U+3000 is the ideographic space, so trimming covers more than ASCII blanks.
    Notebook grace = must(save_notebook(path, std::nullopt, "  Grace \u3000"));
    EXPECT_EQ(grace.serialize(), R"({"id":1,"name":"Grace"})");
    EXPECT_EQ(error_of(save_notebook(path, std::nullopt, "GRACE")), "A notebook with this name already exists.");
    // The new name has the same key, "grace", as the notebook being renamed. The uniqueness check
    // must leave that notebook out, or changing only the case of a name would be refused.
    Notebook renamed = must(save_notebook(path, grace.id, "GRACE"));
    EXPECT_EQ(renamed.id, grace.id);
    EXPECT_EQ(one("SELECT id, name, name_key FROM notebooks"), "1|GRACE|grace");
    EXPECT_EQ(error_of(save_notebook(path, 42, "Other")), "This notebook no longer exists.");
    // Final sigma in the key, as the default lower-case mapping gives it.
    EXPECT_EQ(must(save_notebook(path, std::nullopt, "ΟΔΟΣ")).name, "ΟΔΟΣ");
    // The key ends in ς, not σ: lower-casing letter by letter without regard to position would
    // give "οδοσ", and the lower-case spelling below would then pass as a different name.
    EXPECT_EQ(one("SELECT name_key FROM notebooks WHERE id=2"), "οδος");
    EXPECT_EQ(error_of(save_notebook(path, std::nullopt, "οδος")), "A notebook with this name already exists.");
}

TEST_F(Notebooks, NameRules) {
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += "\u00e9";
    const std::string refused = "Give the notebook a name of up to 80 characters.";
    // 80 letters of two bytes each, 160 bytes, plus two outer spaces: the limit counts characters,
    // and only after trimming. One more letter makes 81 and is refused.
    EXPECT_EQ(must(normalize_notebook_name(" " + eighty + " ")), eighty);
    EXPECT_EQ(error_of(normalize_notebook_name(eighty + "e")), refused);
    EXPECT_EQ(error_of(normalize_notebook_name("   ")), refused);
    EXPECT_EQ(error_of(normalize_notebook_name("a\tb")), refused);
    EXPECT_EQ(error_of(normalize_notebook_name("a\nb")), refused);
    // Inner spaces are kept as typed, not collapsed, unlike the tab and line break above, which
    // are refused.
    EXPECT_EQ(must(normalize_notebook_name("a  b")), "a  b");
    EXPECT_EQ(error_of(save_notebook(path, std::nullopt, "")), refused);
}

TEST_F(Notebooks, AtMostTwoHundred) {
    fill_notebooks(199);
    EXPECT_TRUE(save_notebook(path, std::nullopt, "Last").ok());
    EXPECT_EQ(error_of(save_notebook(path, std::nullopt, "One more")), "You can keep up to 200 notebooks.");
    // Renaming adds no row, so it must keep working when the limit is reached.
    EXPECT_TRUE(save_notebook(path, 1, "Renamed").ok());
    // An existing name is found, not created, even at the limit; its stored form stays.
    auto db = open();
    // The result is the notebook's id. "  LAST " is trimmed and lower-cased to the key "last",
    // which finds the row saved above as "Last".
    EXPECT_EQ(must(find_or_create_notebook(db, "  LAST ")), 200);
    EXPECT_EQ(error_of(find_or_create_notebook(db, "new")), "You can keep up to 200 notebooks.");
    EXPECT_EQ(one("SELECT count(*), (SELECT name FROM notebooks WHERE id=200) FROM notebooks"), "200|Last");
}

TEST_F(Notebooks, ListedByKeyThenId) {
    auto db = open();
    // The ids run against the key order, and by plain byte order of the names "Banana" would
    // precede "apple", so only sorting by key gives the expected list.
    exec(db, "INSERT INTO notebooks(id, name, name_key) VALUES (2, 'Banana', 'banana'), (5, 'apple', 'apple')");
    EXPECT_EQ(serialize_notebooks(must(get_notebooks(path))), R"([{"id":5,"name":"apple"},{"id":2,"name":"Banana"}])");
}

TEST_F(Notebooks, DeleteFilesNotesAndDraftsUnderUnfiled) {
    Notebook keep = must(save_notebook(path, std::nullopt, "Keep"));
    Notebook gone = must(save_notebook(path, std::nullopt, "Gone"));
    Note filed = note(R"(,"notebookId":)" + std::to_string(gone.id));
    auto db = open();
    // The space after `"verses":` is deliberate: serialising the request again would drop it, so
    // finding the text unchanged later proves that a draft of another notebook is not rewritten.
    const std::string other = R"({"verses": [],"title":"spaced","content":null,"notebookId":)" + std::to_string(keep.id) + "}";
    exec(db, R"(INSERT INTO note_drafts VALUES ('named', NULL, '{"verses":[],"title":"d","content":null,"notebookId":)" +
                 std::to_string(gone.id) + "}', 7), ('other', NULL, '" + other + "', 8)");
    must(delete_notebook(path, gone.id));
    // Only the filing changes; the note keeps its updated_at, since deleting a notebook is no edit
    // of its notes.
    EXPECT_EQ(one("SELECT notebook_id, updated_at FROM notes"), "∅|" + std::to_string(filed.updated_at));
    // The draft that named the deleted notebook is written back in normalised form with notebookId
    // null, and its time stays 7, so its place among the drafts does not move.
    EXPECT_EQ(rows("SELECT key, request, updated_at FROM note_drafts ORDER BY key"),
              (std::vector<std::string>{
                  R"(named|{"id":null,"position":null,"verses":[],"title":"d","content":null,"tags":[],"notebookId":null}|7)",
                  "other|" + other + "|8"}));
    // An unknown id is accepted and changes nothing.
    must(delete_notebook(path, 999));
    EXPECT_EQ(one("SELECT count(*) FROM notebooks"), "1");
    // A draft that cannot be read keeps the notebook.
    exec(db, "INSERT INTO note_drafts VALUES ('bad', NULL, 'not json', 9)");
    // The bad row is tied to no notebook, yet each draft's request has to be read to find out
    // whether it names this one. Failing there must leave the notebook in place.
    EXPECT_FALSE(delete_notebook(path, keep.id).ok());
    EXPECT_EQ(one("SELECT count(*) FROM notebooks"), "1");
}

TEST_F(Notebooks, MoveIsAllOrNothingWithDrafts) {
    Notebook target = must(save_notebook(path, std::nullopt, "Target"));
    // Three roles: `a` has a draft, `b` is never selected and must stay unfiled, `c` has no draft.
    Note a = note(), b = note(), c = note();
    auto db = open();
    // The draft 'free' belongs to no note, so no move may touch it.
    exec(db, "INSERT INTO note_drafts VALUES ('da', " + std::to_string(a.id) + R"(, '{"id":)" + std::to_string(a.id) +
                 R"(,"verses":[],"title":"d","content":null}', 3), ('free', NULL, '{"verses":[],"title":"f","content":null}', 4))");
    const std::string none_moved = "A selected note no longer exists. Refresh your notes and try again.";
    // The valid c.id comes before the unknown 999, so moving notes one at a time without undoing
    // the earlier ones would leave `c` filed and break the count below.
    EXPECT_EQ(error_of(move_notes_to_notebook(path, {c.id, 999, a.id}, target.id)), none_moved);
    EXPECT_EQ(one("SELECT count(*) FROM notes WHERE notebook_id IS NOT NULL"), "0");
    EXPECT_EQ(error_of(move_notes_to_notebook(path, {a.id}, 77)),
              "This notebook no longer exists. Choose another notebook or Unfiled.");

    // Repeats count once and the result is in id order, not in the order asked: c, a, c gives a,
    // c.
    std::vector<Note> moved = must(move_notes_to_notebook(path, {c.id, a.id, c.id}, target.id));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].id, a.id);
    EXPECT_EQ(moved[1].id, c.id);
    EXPECT_EQ(moved[0].notebook_id, target.id);
    EXPECT_EQ(moved[0].updated_at, a.updated_at);
    EXPECT_EQ(one("SELECT notebook_id FROM notes WHERE id=" + std::to_string(b.id)), "∅");
    // The draft of `a` follows its note into the notebook and keeps its time 3. Otherwise the
    // request stored in the draft would still name the old place.
    EXPECT_EQ(rows("SELECT key, json_extract(request, '$.notebookId'), updated_at FROM note_drafts ORDER BY key"),
              (std::vector<std::string>{"da|" + std::to_string(target.id) + "|3", "free|∅|4"}));

    // No target means Unfiled, and it clears the note's column and the draft's notebookId
    // together.
    must(move_notes_to_notebook(path, {a.id}, std::nullopt));
    EXPECT_EQ(one("SELECT notebook_id, json_extract((SELECT request FROM note_drafts WHERE key='da'), '$.notebookId') FROM notes WHERE id=" +
                  std::to_string(a.id)),
              "∅|∅");
}

TEST_F(Notebooks, MovesUpToTwoThousandNotes) {
    Notebook target = must(save_notebook(path, std::nullopt, "Many"));
    auto db = open();
    // printf pads each number to 32 hex digits, giving every note a distinct link key of the form
    // that validate_note_link_key accepts.
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
             "INSERT INTO notes(verses, title, content, plain_text, created_at, updated_at, link_key) "
             "SELECT '[]', 'n' || i, '" + doc("x") + "', 'x', i, i, printf('%032x', i) FROM n");
    std::vector<std::int64_t> ids;
    // Passed in descending order, so the ascending result checked below cannot be a mere echo of
    // the input.
    for (std::int64_t i = 2000; i >= 1; --i) ids.push_back(i);
    std::vector<Note> moved = must(move_notes_to_notebook(path, ids, target.id));
    ASSERT_EQ(moved.size(), 2000u);
    EXPECT_EQ(moved.front().id, 1);
    EXPECT_EQ(moved.back().id, 2000);
    EXPECT_EQ(one("SELECT count(*) FROM notes WHERE notebook_id=" + std::to_string(target.id)), "2000");
    // Now 2,001 ids but still 2,000 different notes: the limit applies to the list as sent, before
    // repeats are dropped. The next call shows the same with a single id repeated 2,001 times.
    ids.push_back(1);
    EXPECT_EQ(error_of(move_notes_to_notebook(path, ids, target.id)), "Choose between 1 and 2,000 notes to move.");
    EXPECT_EQ(error_of(move_notes_to_notebook(path, std::vector<std::int64_t>(2001, 1), target.id)),
              "Choose between 1 and 2,000 notes to move.");
    EXPECT_EQ(error_of(move_notes_to_notebook(path, {}, target.id)), "Choose between 1 and 2,000 notes to move.");
}

TEST(NoteLinkKey, ThirtyTwoHexDigitsInAnyCase) {
    const std::string refused = "This note link identity is invalid.";
    for (const std::string& key : {std::string(32, 'a'), std::string(32, 'F'), std::string("0123456789abcdefABCDEF0123456789")})
        EXPECT_EQ(error_of(validate_note_link_key(key)), "<ok>") << key;
    // The key comes back as given, with its mixed case kept.
    EXPECT_EQ(must(validate_note_link_key("ABCDEF0123456789abcdef0123456789")), "ABCDEF0123456789abcdef0123456789");
    // The key ending in é has 30 letters and one two-byte character, 32 bytes in all, so a check
    // of the byte length alone would accept it.
    for (const std::string& key : {std::string(31, 'a'), std::string(33, 'a'), std::string(31, 'a') + "g",
                                   std::string(30, 'a') + "\u00e9", std::string()})
        EXPECT_EQ(error_of(validate_note_link_key(key)), refused) << key;
}

}  // namespace
}  // namespace eluvora::notes
