// The removed-Bible study record: its reading rules, its limits, its exact text form and the
// key matchers shared with the study restore.
#include "translations/removed_study.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace eluvora::scripture;

// Serves both as input and as the exact text expected for an empty record: no spaces, a fixed
// member order, and the position written as null instead of left out.
const std::string EMPTY = R"({"notes":[],"drafts":[],"highlights":[],"history":[],"position":null})";
// Every broken limit gives this one message, so a test can tell that a record was refused but not
// which limit did it. Reading errors have their own texts.
const std::string INVALID = "This backup contains invalid removed Bible study data.";

// Holds one valid entry in each list and a position. The limit cases rely on this: they change
// entry [0] or the position directly and so break one thing at a time.
RemovedStudy sample() {
    RemovedStudy study;
    study.notes.push_back({std::string(32, 'a'), "GEN", 1, {"1", "2"}});
    study.drafts.push_back({"draft-1", "JHN", 3, {"16"}});
    // The quotes and the trailing backslash make the writer escape and the reader undo it.
    study.highlights.push_back({"GEN", 1, "1", "custom:ff8800:50:Key \"verses\"", 1700000000000, "In the beginning\\"});
    study.history.push_back({"PSA", 23, 5});
    // The date is 2^53-1, the largest value the limits accept.
    study.position = ChapterRecord{"REV", 22, 9007199254740991};
    return study;
}

// Reading checks shape and number types, not limits. Link key "k", chapter 0, an empty verse list
// and date -5 all read here, though some of these fail validation later.
TEST(RemovedStudyRecord, ReadsByTheRecordRules) {
    struct Case {
        std::string text;
        std::string error;  // empty: reads
    };
    // Structs read from objects or from arrays. An object may leave out the position and may carry
    // unknown members, which are skipped whatever they hold; a repeated or missing list is an
    // error. An array must have its full length, so four lists without a fifth element fail
    // although the same object would pass. Chapters are unsigned 32-bit numbers: -1 and
    // 4294967296, which is 2^32, are invalid values, while 1.5 is an invalid type. Nesting of 128
    // brackets goes past the depth limit.
    const std::vector<Case> cases = {
        {EMPTY, ""},
        {R"({"history":[],"highlights":[],"drafts":[],"notes":[]})", ""},
        {" \n" + EMPTY + "\t\r\n", ""},
        {R"({"notes":[{"link_key":"k","book":"GEN","chapter":0,"verses":[],"extra":{"deep":[1,[2]]}}],"drafts":[],)"
         R"("highlights":[],"history":[],"later":[{"x":null}],"position":{"book":"GEN","chapter":1,"date":-5,"z":0}})", ""},
        {R"([[["k","GEN",1,["1"]]],[["d","GEN",1,["1"]]],[["GEN",1,"1","yellow",0,""]],[["GEN",1,0]],["GEN",1,0]])", ""},
        {R"({"notes":[],"drafts":[],"highlights":[]})", "missing field `history`"},
        {R"({"notes":[],"drafts":[],"highlights":[],"history":null})", "invalid type: null"},
        {R"({"notes":[],"notes":[],"drafts":[],"highlights":[],"history":[]})", "duplicate field `notes`"},
        {R"("study")", "invalid type: string \"study\", expected struct RemovedStudy"},
        {R"([[],[],[],[]])", "invalid length 4, expected struct RemovedStudy with 5 elements"},
        {R"({"notes":[["k","GEN",1]],"drafts":[],"highlights":[],"history":[]})",
         "invalid length 3, expected struct NoteAnchor with 4 elements"},
        {R"({"notes":[],"drafts":[5],"highlights":[],"history":[]})", "invalid type: integer `5`, expected struct DraftAnchor"},
        {R"({"notes":[],"drafts":[],"highlights":[{}],"history":[]})", "missing field `book`"},
        {R"({"notes":[],"drafts":[],"highlights":[],"history":[{"book":"GEN","chapter":-1,"date":0}]})", "invalid value"},
        {R"({"notes":[],"drafts":[],"highlights":[],"history":[{"book":"GEN","chapter":1.5,"date":0}]})", "invalid type"},
        {R"({"notes":[],"drafts":[],"highlights":[],"history":[{"book":"GEN","chapter":4294967296,"date":0}]})", "invalid value"},
        {R"({"notes":[],"drafts":[],"highlights":[],"history":[],"position":"GEN"})",
         "invalid type: string \"GEN\", expected struct ChapterRecord"},
        {EMPTY + "x", "trailing characters"},
        {std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded"},
    };
    for (const auto& c : cases) {
        auto study = parse_removed_study(c.text);
        if (c.error.empty()) {
            // The message after << is evaluated only when the check fails, so error() isn't asked
            // of a successful result.
            EXPECT_TRUE(study.ok()) << c.text << ": " << study.error();
        } else {
            ASSERT_FALSE(study.ok()) << c.text;
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix. Cases can then give just "invalid type" and leave the rest of the text open.
            EXPECT_EQ(study.error().rfind(c.error, 0), 0u) << c.text << ": " << study.error();
            // Each reading error must also say where in the text it arose.
            EXPECT_NE(study.error().find(" at line "), std::string::npos) << study.error();
        }
    }
    auto without_position = parse_removed_study(R"({"notes":[],"drafts":[],"highlights":[],"history":[]})");
    ASSERT_TRUE(without_position.ok());
    // A missing position means no position, which makes the result equal to a default record.
    EXPECT_EQ(*without_position, RemovedStudy{});
}

TEST(RemovedStudyRecord, WritesOneExactTextThatReadsBack) {
    RemovedStudy study = sample();
    auto text = serialize(study);
    ASSERT_TRUE(text.ok());
    // Compares every byte, so member order, spacing and escaping are all fixed. Changing any of
    // them changes what is stored.
    EXPECT_EQ(*text,
              R"({"notes":[{"link_key":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","book":"GEN","chapter":1,"verses":["1","2"]}],)"
              R"("drafts":[{"key":"draft-1","book":"JHN","chapter":3,"verses":["16"]}],)"
              R"("highlights":[{"book":"GEN","chapter":1,"verse":"1","color":"custom:ff8800:50:Key \"verses\"",)"
              R"("updated_at":1700000000000,"text":"In the beginning\\"}],)"
              R"("history":[{"book":"PSA","chapter":23,"date":5}],"position":{"book":"REV","chapter":22,"date":9007199254740991}})");
    auto back = parse_removed_study(*text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, study);
    // Writing the record that was read back must give the same text again, so repeated reading and
    // writing doesn't alter an archive row.
    EXPECT_EQ(*serialize(*back), *text);
    EXPECT_EQ(*serialize(RemovedStudy{}), EMPTY);
}

// Most limits are tested on both sides of the edge: chapter 200 passes and 201 fails, 200 verses
// pass and 201 fail, 2^53-1 passes and 2^53 fails.
TEST(RemovedStudyRecord, ValidatesEveryLimit) {
    struct Case {
        const char* what;
        std::function<void(RemovedStudy&)> change;
        bool valid;
    };
    // Some rules differ between the kinds of anchor. Labels of notes and drafts may hold no white
    // space, not even a no-break space, while the label of a highlight may be "3 a". A draft key
    // is limited only in length here, so 200 spaces pass. A highlight's text may be empty, but its
    // verse may not.
    const std::vector<Case> cases = {
        {"the sample", [](RemovedStudy&) {}, true},
        {"an empty record", [](RemovedStudy& s) { s = RemovedStudy{}; }, true},
        {"upper-case hex link key", [](RemovedStudy& s) { s.notes[0].link_key = std::string(32, 'F'); }, true},
        {"31-digit link key", [](RemovedStudy& s) { s.notes[0].link_key = std::string(31, 'a'); }, false},
        {"33-digit link key", [](RemovedStudy& s) { s.notes[0].link_key = std::string(33, 'a'); }, false},
        {"link key with g", [](RemovedStudy& s) { s.notes[0].link_key = std::string(31, 'a') + "g"; }, false},
        {"book of 64 with a dash", [](RemovedStudy& s) { s.notes[0].book = std::string(63, 'B') + "-"; }, true},
        {"book of 65", [](RemovedStudy& s) { s.notes[0].book = std::string(65, 'B'); }, false},
        {"empty book", [](RemovedStudy& s) { s.history[0].book = ""; }, false},
        {"book with a space", [](RemovedStudy& s) { s.highlights[0].book = "G N"; }, false},
        {"chapter 0", [](RemovedStudy& s) { s.notes[0].chapter = 0; }, true},
        {"chapter 200", [](RemovedStudy& s) { s.drafts[0].chapter = 200; }, true},
        {"chapter 201", [](RemovedStudy& s) { s.drafts[0].chapter = 201; }, false},
        {"position chapter 201", [](RemovedStudy& s) { s.position->chapter = 201; }, false},
        {"label 3a", [](RemovedStudy& s) { s.notes[0].verses = {"3a"}; }, true},
        {"label 3 a on a note", [](RemovedStudy& s) { s.notes[0].verses = {"3 a"}; }, false},
        {"label with a no-break space on a draft", [](RemovedStudy& s) { s.drafts[0].verses = {"3\u00a0a"}; }, false},
        {"label 3 a on a highlight", [](RemovedStudy& s) { s.highlights[0].verse = "3 a"; }, true},
        {"no verses", [](RemovedStudy& s) { s.notes[0].verses.clear(); }, false},
        {"200 verses", [](RemovedStudy& s) { s.notes[0].verses.assign(200, "1"); }, true},
        {"201 verses", [](RemovedStudy& s) { s.notes[0].verses.assign(201, "1"); }, false},
        {"label of 33 bytes", [](RemovedStudy& s) { s.drafts[0].verses = {std::string(33, '1')}; }, false},
        {"empty highlight verse", [](RemovedStudy& s) { s.highlights[0].verse = ""; }, false},
        {"draft key of 200", [](RemovedStudy& s) { s.drafts[0].key = std::string(200, ' '); }, true},
        {"draft key of 201", [](RemovedStudy& s) { s.drafts[0].key = std::string(201, 'k'); }, false},
        {"empty draft key", [](RemovedStudy& s) { s.drafts[0].key = ""; }, false},
        {"colour Yellow", [](RemovedStudy& s) { s.highlights[0].color = "Yellow"; }, false},
        {"updated_at 2^53-1", [](RemovedStudy& s) { s.highlights[0].updated_at = 9007199254740991; }, true},
        {"updated_at 2^53", [](RemovedStudy& s) { s.highlights[0].updated_at = 9007199254740992; }, false},
        {"updated_at -1", [](RemovedStudy& s) { s.highlights[0].updated_at = -1; }, false},
        {"history date -1", [](RemovedStudy& s) { s.history[0].date = -1; }, false},
        {"text of 5,000,000", [](RemovedStudy& s) { s.highlights[0].text = std::string(5'000'000, 't'); }, true},
        {"text of 5,000,001", [](RemovedStudy& s) { s.highlights[0].text = std::string(5'000'001, 't'); }, false},
        {"empty text", [](RemovedStudy& s) { s.highlights[0].text = ""; }, true},
        {"100,000 history entries", [](RemovedStudy& s) { s.history.assign(100'000, s.history[0]); }, true},
        {"100,001 history entries", [](RemovedStudy& s) { s.history.assign(100'001, s.history[0]); }, false},
        {"two notes, one link key",
         [](RemovedStudy& s) {
             // The copy gets another book, so the two notes are no longer equal. They are still
             // refused, because a link key may occur only once whatever the passage.
             s.notes.push_back(s.notes[0]);
             s.notes[1].book = "EXO";
         },
         false},
        {"link keys differing in case",
         [](RemovedStudy& s) {
             // Hex digits of either case are valid, but keys are compared exactly: 32 times "a"
             // and 32 times "A" are two keys.
             s.notes.push_back(s.notes[0]);
             s.notes[1].link_key = std::string(32, 'A');
         },
         true},
        {"two drafts, one key", [](RemovedStudy& s) { s.drafts.push_back(s.drafts[0]); }, false},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so one change can't carry over into the next.
        RemovedStudy study = sample();
        c.change(study);
        auto result = validate_removed_study(study);
        EXPECT_EQ(result.ok(), c.valid) << c.what;
        if (!result.ok()) {
            EXPECT_EQ(result.error(), INVALID) << c.what;
        }
        // Must accept and refuse exactly what validation does, so that a record beyond the limits
        // yields no text to store.
        auto stored = checked_removed_study_json(study);
        EXPECT_EQ(stored.ok(), c.valid) << c.what;
    }
}

TEST(RemovedStudyRecord, MatchesKeysExactly) {
    EXPECT_EQ(match_removed_study_key("notes"), RemovedStudyMember::Notes);
    EXPECT_EQ(match_removed_study_key("drafts"), RemovedStudyMember::Drafts);
    EXPECT_EQ(match_removed_study_key("highlights"), RemovedStudyMember::Highlights);
    EXPECT_EQ(match_removed_study_key("history"), RemovedStudyMember::History);
    EXPECT_EQ(match_removed_study_key("position"), RemovedStudyMember::Position);
    // Another letter case counts as an unknown member. The reader skips unknown members, so a list
    // written as "Notes" would be reported as a missing "notes".
    EXPECT_EQ(match_removed_study_key("Notes"), RemovedStudyMember::None);
    EXPECT_EQ(match_removed_study_key(""), RemovedStudyMember::None);
    EXPECT_EQ(match_highlight_anchor_key("book"), HighlightAnchorMember::Book);
    EXPECT_EQ(match_highlight_anchor_key("chapter"), HighlightAnchorMember::Chapter);
    EXPECT_EQ(match_highlight_anchor_key("verse"), HighlightAnchorMember::Verse);
    EXPECT_EQ(match_highlight_anchor_key("color"), HighlightAnchorMember::Color);
    EXPECT_EQ(match_highlight_anchor_key("updated_at"), HighlightAnchorMember::UpdatedAt);
    EXPECT_EQ(match_highlight_anchor_key("text"), HighlightAnchorMember::Text);
    // Only the underscore spelling is known; the camel-case form used in other JSON must not
    // match.
    EXPECT_EQ(match_highlight_anchor_key("updatedAt"), HighlightAnchorMember::None);
}

}  // namespace
