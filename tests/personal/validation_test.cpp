// Personal item validation: each sentence at its limit, and the order of the checks.
#include "personal/validation.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace eluvora;
using namespace eluvora::personal;

namespace {

// Runs the personal item validator over small valid records, changed one case at a time, and
// compares the exact sentence it returns. The fixture functions build a plan, a bookmark and a
// sermon that pass as they stand, so a case's outcome comes from its own change. The check helper
// applies that change, wraps the record in a PersonalItem and turns the status into "ok" or the
// error text, which each table compares with its expected sentence. Cases with two faults pin
// which check runs first. The last tests build items at the byte limits and call the date check
// directly.
SavedPassage passage() { return SavedPassage{"KJV", "en", "JHN", "John", 3, {"16"}}; }

// The day holds one passage and one unset completion entry. The two lists must stay the same
// length, so a case that changes the number of passages has to change both to avoid a second
// fault.
ReadingPlan plan() {
    ReadingPlan p;
    p.id = "plan-1";
    p.title = "Gospels";
    p.start_date = "2024-03-09";
    p.days = {PlanDay{{passage()}, {std::nullopt}}};
    return p;
}

// The empty title and the date 0 are both accepted values at the lower edge, so the unchanged
// fixture also serves as the "empty title" case.
PassageBookmark bookmark() { return PassageBookmark{"bookmark-1", "", passage(), 0}; }

SermonProject sermon() {
    SermonProject s;
    s.id = "sermon-1";
    s.title = "Grace";
    s.quotations = {SermonQuotation{"q1", "Quoted", "", std::nullopt}};
    // A note key is 32 hexadecimal digits. One digit fewer, or a letter such as "g", is refused by
    // the key cases below.
    s.note_keys = {std::string(32, 'a')};
    s.resource_ids = {1};
    return s;
}

// Counts units, not bytes. The Ethiopic letter in the plan cases takes 3 bytes in UTF-8, so 120 of
// them make 360 bytes and still pass as a title, which shows that the title limit counts
// characters.
std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

const std::string TEXT = "A saved reading or sermon field is empty or too long.";
const std::string PASSAGE_SENTENCE = "Invalid saved passage.";
// Covers the labels themselves: empty, longer than 30 bytes, repeated, or holding a space. Too
// many labels is a fault of the passage and gives PASSAGE_SENTENCE instead.
const std::string VERSES = "Invalid saved verse selection.";
// Stands for more than its words say: a day with no passages or with 11 gives it too, as do
// completion lists of the wrong length and negative entries.
const std::string COMPLETION = "Invalid daily completion tracking.";
const std::string SCHEDULE = "Invalid reading plan schedule.";
// Shared by the counts of quotations, note keys and resources and by a negative update time.
const std::string LIMITS = "This sermon exceeds the supported limits.";
const std::string ID = "Invalid saved item identifier.";

template <typename T>
std::string check(T record, const std::function<void(T&)>& change) {
    // The record was taken by value, so the change touches this call's copy and cannot leak into
    // the next case.
    change(record);
    Status status = validate_personal_item(PersonalItem{std::move(record)});
    return status.ok() ? "ok" : status.error();
}

}  // namespace

// In the 11-passage case the completion list also has 11 entries, and in the case without passages
// both lists are empty. The lengths agree each time, so the number of passages is the fault being
// tested.
TEST(PersonalValidation, PlanRules) {
    struct Case {
        const char* name;
        std::function<void(ReadingPlan&)> change;
        std::string expected;
    } cases[] = {
        {"valid", [](ReadingPlan&) {}, "ok"},
        {"120 Ethiopic letters", [](ReadingPlan& p) { p.title = repeat("ሀ", 120); }, "ok"},
        {"121 characters", [](ReadingPlan& p) { p.title = repeat("ሀ", 121); }, TEXT},
        {"blank title", [](ReadingPlan& p) { p.title = "   "; }, TEXT},
        {"spaced title kept", [](ReadingPlan& p) { p.title = " a "; }, "ok"},
        {"carriage return", [](ReadingPlan& p) { p.title = "a\rb"; }, TEXT},
        {"tab and line feed", [](ReadingPlan& p) { p.title = "a\tb\nc"; }, "ok"},
        {"C1 control", [](ReadingPlan& p) { p.title = "a\xC2\x85"; }, TEXT},
        {"leap day", [](ReadingPlan& p) { p.start_date = "2000-02-29"; }, "ok"},
        {"no leap in 1900", [](ReadingPlan& p) { p.start_date = "1900-02-29"; }, SCHEDULE},
        {"no leap in 2023", [](ReadingPlan& p) { p.start_date = "2023-02-29"; }, SCHEDULE},
        {"year 0000", [](ReadingPlan& p) { p.start_date = "0000-01-01"; }, SCHEDULE},
        {"short month", [](ReadingPlan& p) { p.start_date = "2024-1-01"; }, SCHEDULE},
        {"with time", [](ReadingPlan& p) { p.start_date = "2024-01-01T00"; }, SCHEDULE},
        {"leading space", [](ReadingPlan& p) { p.start_date = " 2024-01-01"; }, SCHEDULE},
        {"no days", [](ReadingPlan& p) { p.days.clear(); }, SCHEDULE},
        {"5000 days", [](ReadingPlan& p) { p.days.assign(5000, p.days[0]); }, "ok"},
        {"5001 days", [](ReadingPlan& p) { p.days.assign(5001, p.days[0]); }, SCHEDULE},
        {"day without passages", [](ReadingPlan& p) { p.days[0] = PlanDay{}; }, COMPLETION},
        {"11 passages", [](ReadingPlan& p) { p.days[0] = PlanDay{std::vector(11, passage()), std::vector<std::optional<std::int64_t>>(11)}; }, COMPLETION},
        {"completion short", [](ReadingPlan& p) { p.days[0].completed.clear(); }, COMPLETION},
        {"completion -1", [](ReadingPlan& p) { p.days[0].completed[0] = -1; }, COMPLETION},
        {"completion 0", [](ReadingPlan& p) { p.days[0].completed[0] = 0; }, "ok"},
        {"bad passage before later bad count",
         [](ReadingPlan& p) {
             // The first day has a bad passage and the second has no passages at all. Getting the
             // passage sentence shows that a day is checked completely before the next one is
             // looked at; a first pass over the counts of all days would give COMPLETION.
             p.days[0].passages[0].book_code = "1 JN";
             p.days.push_back(PlanDay{});
         },
         PASSAGE_SENTENCE},
        {"bad id before bad title",
         [](ReadingPlan& p) {
             // The underscore makes the identifier invalid and the empty title would give TEXT, so
             // the result shows that the identifier is checked first.
             p.id = "a_b";
             p.title = "";
         },
         ID},
    };
    // A fresh plan is built for each case, and the case name is printed on failure because many
    // rows share the same expected sentence.
    for (const auto& c : cases) EXPECT_EQ(check<ReadingPlan>(plan(), c.change), c.expected) << c.name;
}

TEST(PersonalValidation, PassageAndIdentifierRules) {
    struct Case {
        const char* name;
        std::function<void(PassageBookmark&)> change;
        std::string expected;
    } cases[] = {
        {"empty title", [](PassageBookmark&) {}, "ok"},
        {"createdAt -1", [](PassageBookmark& b) { b.created_at = -1; }, "Invalid bookmark date."},
        {"id of 100 letters", [](PassageBookmark& b) { b.id = std::string(100, 'x'); }, "ok"},
        {"id of 101 bytes", [](PassageBookmark& b) { b.id = std::string(101, 'x'); }, ID},
        {"empty id", [](PassageBookmark& b) { b.id = ""; }, ID},
        {"non-ASCII id", [](PassageBookmark& b) { b.id = "é"; }, ID},
        {"chapter 0", [](PassageBookmark& b) { b.passage.chapter = 0; }, "ok"},
        {"chapter 1000", [](PassageBookmark& b) { b.passage.chapter = 1000; }, "ok"},
        {"chapter 1001", [](PassageBookmark& b) { b.passage.chapter = 1001; }, PASSAGE_SENTENCE},
        {"no verses", [](PassageBookmark& b) { b.passage.verses.clear(); }, "ok"},
        {"200 verses",
         [](PassageBookmark& b) {
             // The fixture already holds label "16". Without clearing it, the loop would add "16"
             // again and the case would fail as a repeated label.
             b.passage.verses.clear();
             for (int i = 1; i <= 200; ++i) b.passage.verses.push_back(std::to_string(i));
         },
         "ok"},
        {"201 verses",
         [](PassageBookmark& b) {
             b.passage.verses.clear();
             // The labels are all different, so the count of 201 is the one fault and the passage
             // sentence must come from it.
             for (int i = 1; i <= 201; ++i) b.passage.verses.push_back(std::to_string(i));
         },
         PASSAGE_SENTENCE},
        {"label with trailing space", [](PassageBookmark& b) { b.passage.verses = {"1 "}; }, VERSES},
        {"label with no-break space", [](PassageBookmark& b) { b.passage.verses = {"1\xC2\xA0"}; }, VERSES},
        {"label of 30 bytes", [](PassageBookmark& b) { b.passage.verses = {std::string(30, '1')}; }, "ok"},
        {"label of 31 bytes", [](PassageBookmark& b) { b.passage.verses = {std::string(31, '1')}; }, VERSES},
        {"empty label", [](PassageBookmark& b) { b.passage.verses = {""}; }, VERSES},
        {"repeated label", [](PassageBookmark& b) { b.passage.verses = {"1", "2", "1"}; }, VERSES},
        {"book code 1JN", [](PassageBookmark& b) { b.passage.book_code = "1JN"; }, "ok"},
        {"book code with space", [](PassageBookmark& b) { b.passage.book_code = "1 JN"; }, PASSAGE_SENTENCE},
        {"book code of 20 bytes", [](PassageBookmark& b) { b.passage.book_code = std::string(20, 'A'); }, "ok"},
        {"book code of 21 bytes", [](PassageBookmark& b) { b.passage.book_code = std::string(21, 'A'); }, PASSAGE_SENTENCE},
        {"empty book name", [](PassageBookmark& b) { b.passage.book_name = ""; }, TEXT},
        {"abbreviation of 201", [](PassageBookmark& b) { b.passage.abbreviation = std::string(201, 'K'); }, TEXT},
    };
    for (const auto& c : cases) EXPECT_EQ(check<PassageBookmark>(bookmark(), c.change), c.expected) << c.name;
}

TEST(PersonalValidation, SermonRules) {
    // The manuscript case captures this value by reference, so it has to be declared before the
    // table and outlive the loop that runs it.
    const json::Value document = json::parse(R"({"type":"doc","content":[{"type":"paragraph"}]})").value();
    struct Case {
        const char* name;
        std::function<void(SermonProject&)> change;
        std::string expected;
    } cases[] = {
        {"valid", [](SermonProject&) {}, "ok"},
        {"empty manuscript document", [&](SermonProject& s) { s.manuscript = document; }, "ok"},
        {"manuscript not a document", [](SermonProject& s) { s.manuscript = json::Value::from_string("x"); }, "Expected a text document."},
        {"outline 200,000", [](SermonProject& s) { s.outline = std::string(200'000, 'o'); }, "ok"},
        {"notes 200,001", [](SermonProject& s) { s.notes = std::string(200'001, 'o'); }, TEXT},
        {"201 quotations with a bad one",
         [](SermonProject& s) {
             // The 201 copies share one identifier and copy 5 then loses its own. LIMITS still
             // wins, so the count is checked before single quotations and before duplicates.
             s.quotations.assign(201, s.quotations[0]);
             s.quotations[5].id = "";
         },
         LIMITS},
        {"201 quotations and a bad title",
         [](SermonProject& s) {
             // Together with the case above this fixes the order: title text first, then the
             // counts, then the quotations.
             s.quotations.assign(201, s.quotations[0]);
             s.title = "";
         },
         TEXT},
        {"201 note keys", [](SermonProject& s) { s.note_keys.assign(201, s.note_keys[0]); }, LIMITS},
        {"101 resources", [](SermonProject& s) { s.resource_ids.assign(101, 1); }, LIMITS},
        {"updatedAt -1", [](SermonProject& s) { s.updated_at = -1; }, LIMITS},
        {"duplicate quotation", [](SermonProject& s) { s.quotations.push_back(s.quotations[0]); }, "Duplicate quotation identifier."},
        {"quotation id like the sermon's", [](SermonProject& s) { s.quotations[0].id = s.id; }, "ok"},
        {"bad quotation id", [](SermonProject& s) { s.quotations[0].id = "q 1"; }, ID},
        {"quotation text 50,001", [](SermonProject& s) { s.quotations[0].text = std::string(50'001, 't'); }, TEXT},
        {"blank quotation text", [](SermonProject& s) { s.quotations[0].text = " "; }, TEXT},
        {"quotation source 501", [](SermonProject& s) { s.quotations[0].source = std::string(501, 's'); }, TEXT},
        {"quotation passage bad", [](SermonProject& s) { s.quotations[0].passage = SavedPassage{"K", "en", "", "J", 1, {}}; }, PASSAGE_SENTENCE},
        {"upper-case key", [](SermonProject& s) { s.note_keys = {std::string(32, 'A')}; }, "ok"},
        {"keys differing in case", [](SermonProject& s) { s.note_keys = {std::string(32, 'A'), std::string(32, 'a')}; }, "ok"},
        {"key of 31", [](SermonProject& s) { s.note_keys = {std::string(31, 'a')}; }, "This note link identity is invalid."},
        {"key not hex", [](SermonProject& s) { s.note_keys = {std::string(32, 'g')}; }, "This note link identity is invalid."},
        {"same key twice", [](SermonProject& s) { s.note_keys.push_back(s.note_keys[0]); }, "Duplicate linked note."},
        {"resource 0", [](SermonProject& s) { s.resource_ids = {0}; }, "Invalid linked resources."},
        {"resource -3", [](SermonProject& s) { s.resource_ids = {-3}; }, "Invalid linked resources."},
        {"resource twice", [](SermonProject& s) { s.resource_ids = {5, 5}; }, "Invalid linked resources."},
    };
    for (const auto& c : cases) EXPECT_EQ(check<SermonProject>(sermon(), c.change), c.expected) << c.name;
}

TEST(PersonalValidation, SizeLimitsOfManuscriptAndItem) {
    // The stored form of a sermon whose notes fill the rest: exactly 5,000,000 bytes passes.
    SermonProject s = sermon();
    s.notes.clear();
    const std::size_t base = PersonalItem{s}.serialize().size();
    // Notes are limited to 200,000 characters, so grow with multi-byte characters in the
    // outline, the notes and the quotations until the item is close to the limit.
    s.outline = repeat("\xF0\x9F\x98\x80", 200'000);  // 800,000 bytes
    s.notes = s.outline;
    s.quotations.clear();
    // Each text has 50,000 characters of 4 bytes, the most a quotation may hold, so 12 of them add
    // about 2,400,000 bytes. With 800,000 each for outline and notes the item stands near
    // 4,000,000.
    for (int i = 0; i < 12; ++i) {
        s.quotations.push_back(SermonQuotation{"q" + std::to_string(i), repeat("\xF0\x9F\x98\x80", 50'000), "", std::nullopt});
    }
    std::size_t size = PersonalItem{s}.serialize().size();
    ASSERT_GT(size, base);
    ASSERT_LT(size, 5'000'000u);
    // Add quotations until less than one quotation's worth is missing, then pad exactly.
    const std::string emoji_text = repeat("\xF0\x9F\x98\x80", 50'000);
    // Stops once the item reaches 4,750,000 bytes. One round adds about 200,000 bytes, less than
    // the margin of 250,000, so it cannot pass 5,000,000. Identifiers continue from the current
    // count and stay unique.
    while (PersonalItem{s}.serialize().size() + 250'000 < 5'000'000)
        s.quotations.push_back(SermonQuotation{"q" + std::to_string(s.quotations.size()), emoji_text, "", std::nullopt});
    // Added before measuring, so that the bytes of its own members are already in the size and
    // later growth comes from its text alone. The text is "x" because a blank one would be
    // refused.
    s.quotations.push_back(SermonQuotation{"pad", "x", "", std::nullopt});
    size = PersonalItem{s}.serialize().size();
    // Also protects the next subtraction, which is unsigned and would wrap to a huge number if the
    // item were already over the limit.
    ASSERT_LT(size, 5'000'000u);
    const std::size_t missing = 5'000'000 - size;
    // The 4 is the leading "x" plus at most 3 filler letters from the remainder, so the sum bounds
    // the character count of the padded text.
    ASSERT_LE(missing / 4 + 4, 50'000u);  // the padded text stays within its own limit
    // Keeps the "x" already counted and adds exactly the missing bytes. If 199,003 were missing,
    // 49,750 emoji would give 199,000 bytes and 3 letters the rest.
    s.quotations.back().text = "x" + repeat("\xF0\x9F\x98\x80", missing / 4) + std::string(missing % 4, 'x');
    ASSERT_EQ(PersonalItem{s}.serialize().size(), 5'000'000u);
    EXPECT_TRUE(validate_personal_item(PersonalItem{s}).ok());
    // Byte 5,000,001 is the smallest possible excess, so the two expectations pin the limit from
    // both sides.
    s.quotations.back().text += "x";
    EXPECT_EQ(validate_personal_item(PersonalItem{s}).error(), "This saved item exceeds 5 MB.");

    SermonProject big = sermon();
    json::Value doc = json::parse(R"({"type":"doc","content":[{"type":"paragraph"}],"pad":""})").value();
    // The whole item stays well below 5,000,000 bytes, so the refusal must come from the
    // manuscript's own, lower limit. The surrounding JSON adds a few more bytes, so this case does
    // not pin that limit to the byte.
    doc.set("pad", json::Value::from_string(std::string(4'000'001, 'p')));
    big.manuscript = doc;
    EXPECT_EQ(validate_personal_item(PersonalItem{big}).error(), "This manuscript is too large to save.");
}

TEST(PersonalValidation, IsoDates) {
    EXPECT_TRUE(is_valid_iso_date("2024-02-29"));
    EXPECT_TRUE(is_valid_iso_date("9999-12-31"));
    // Several entries have the right length of ten and fail for another reason: a month or day out
    // of range, slashes as separators, a sign in place of a digit, or a letter at the end.
    for (const char* bad : {"2024-13-01", "2024-00-10", "2024-04-31", "2024-2-9", "", "2024-02-29T00:00", "2024/02/29",
                            "+024-02-29", "2024-02-2a"}) {
        EXPECT_FALSE(is_valid_iso_date(bad)) << bad;
    }
}
