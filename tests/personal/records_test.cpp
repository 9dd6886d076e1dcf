// The personal library's JSON records: both reading forms, the envelope's member order and
// repeats, the generic manuscript, and integer widths.
#include "personal/records.hpp"

#include <gtest/gtest.h>

using namespace eluvora;
using namespace eluvora::personal;

namespace {

// The members stand in the order the serializer writes them, because this text is spliced into the
// expected outputs below and compared byte for byte.
const std::string PASSAGE =
    R"({"abbreviation":"KJV","language":"en","bookCode":"JHN","bookName":"John","chapter":3,"verses":["16"]})";
// The day pairs one passage with one null in completed. Like PASSAGE, it keeps the written member
// order, so it can serve both as input and as expected output.
const std::string PLAN = R"({"id":"p1","title":"Gospels","startDate":"2024-03-09","days":[{"passages":[)" + PASSAGE +
                          R"(],"completed":[null]}],"archived":false})";
const std::string BOOKMARK = R"({"id":"b1","title":"","passage":)" + PASSAGE + R"(,"createdAt":5})";
// Unlike PLAN, this text does not come back unchanged. Its quotation has no passage member, which
// the reader accepts, and the writer then adds "passage":null.
const std::string SERMON =
    R"({"id":"s1","title":"Grace","outline":"","notes":"","quotations":[{"id":"q1","text":"t","source":""}],)"
    R"("noteKeys":[],"resourceIds":[3],"updatedAt":-7})";

// Reads straight from text, without a json value in between, so errors can carry a position in the
// text.
Result<PersonalItem> read_text(const std::string& text) { return PersonalItem::deserialize(std::string_view(text)); }

// Returns an empty string when reading fails. The EXPECT_TRUE has by then marked the test as
// failed, so a caller that only searches the result, as the null manuscript check does, cannot
// pass unnoticed.
std::string round_trip(const std::string& text) {
    auto item = read_text(text);
    EXPECT_TRUE(item.ok()) << item.error();
    return item.ok() ? item->serialize() : "";
}

}  // namespace

TEST(PersonalItemRecords, WritesKindFirstWhateverOrderItWasRead) {
    const std::string written = R"({"kind":"plan","item":)" + PLAN + "}";
    EXPECT_EQ(round_trip(written), written);
    // With the item first, the reader meets the content before it knows which record it is, so it
    // has to keep it until kind arrives.
    EXPECT_EQ(round_trip(R"({"item":)" + PLAN + R"(,"kind":"plan"})"), written);
    EXPECT_EQ(round_trip(R"(["plan",)" + PLAN + "]"), written);
    // Two leniencies at once: an unknown member with a nested value is skipped whole, and kind may
    // be an object whose single key names the variant and whose value is null.
    EXPECT_EQ(round_trip(R"({"extra":[1,{"a":2}],"kind":{"plan":null},"item":)" + PLAN + "}"), written);
}

TEST(PersonalItemRecords, EnvelopeFaultsAreRefused) {
    // Each case pairs an input with a fragment of the expected message. {"other":1} lacks both
    // members and reports kind, which fixes the order of the checks. A repeat is refused even when
    // both values are equal, and variant names match exactly, so both "Plan" and "plans" fail. In
    // the last case the kind selects the bookmark reader; the plan supplies id and title, so
    // passage is the first member found missing.
    struct Case {
        std::string text;
        std::string error_part;
    } cases[] = {
        {R"({"kind":"plan"})", "missing field `item`"},
        {R"({"item":)" + PLAN + "}", "missing field `kind`"},
        {R"({"other":1})", "missing field `kind`"},
        {R"({"kind":"plan","kind":"plan","item":)" + PLAN + "}", "duplicate field `kind`"},
        {R"({"item":)" + PLAN + R"(,"item":)" + PLAN + R"(,"kind":"plan"})", "duplicate field `item`"},
        {R"({"kind":"plan","item":)" + PLAN + R"(,"kind":"plan"})", "duplicate field `kind`"},
        {R"({"kind":"Plan","item":)" + PLAN + "}", "unknown variant `Plan`"},
        {R"({"kind":"plans","item":)" + PLAN + "}", "unknown variant `plans`"},
        {R"(["plan"])", "invalid length 1"},
        {R"({"kind":"plan","item":)" + PLAN + "} x", "trailing characters"},
        {R"({"kind":"bookmark","item":)" + PLAN + "}", "missing field `passage`"},
    };
    for (const auto& c : cases) {
        auto item = read_text(c.text);
        // Fatal, because the checks after it call error(), which needs a failed result.
        ASSERT_FALSE(item.ok()) << c.text;
        EXPECT_NE(item.error().find(c.error_part), std::string::npos) << c.text << " -> " << item.error();
        EXPECT_NE(item.error().find(" at line "), std::string::npos) << item.error();
    }
}

TEST(PersonalItemRecords, ArrayFormsOfEveryRecordRead) {
    // An array form has no names, so each value is known by its position, which follows the
    // written member order.
    const std::string passage_array = R"(["KJV","en","JHN","John",3,["16"]])";
    // The brackets after the date open, in turn, the list of days, one day in array form and that
    // day's passages. [null] is then the day's completed list.
    const std::string plan_array = R"(["p1","Gospels","2024-03-09",[[[)" + passage_array + R"(],[null]]],false])";
    EXPECT_EQ(round_trip(R"(["plan",)" + plan_array + "]"), R"({"kind":"plan","item":)" + PLAN + "}");
    EXPECT_EQ(round_trip(R"(["bookmark",["b1","",)" + passage_array + ",5]]"),
              R"({"kind":"bookmark","item":)" + BOOKMARK + "}");
    // The fifth value, null, stands for the manuscript: an array cannot leave a place out, while
    // the object form can. The null inside the quotation is its passage. On writing the two
    // differ: the manuscript disappears, but the quotation keeps "passage":null.
    const std::string sermon_array = R"(["s1","Grace","","",null,[["q1","t","",null]],[],[3],-7])";
    const std::string sermon_written =
        R"({"kind":"sermon","item":{"id":"s1","title":"Grace","outline":"","notes":"","quotations":[{"id":"q1","text":"t","source":"","passage":null}],"noteKeys":[],"resourceIds":[3],"updatedAt":-7}})";
    EXPECT_EQ(round_trip(R"(["sermon",)" + sermon_array + "]"), sermon_written);
    EXPECT_EQ(round_trip(R"({"kind":"sermon","item":)" + SERMON + "}"), sermon_written);
    // Too short or too long arrays fail.
    EXPECT_FALSE(read_text(R"(["sermon",["s1","Grace","",""]])").ok());
    // Five values where a bookmark has four. The plan after it has four of its five, lacking
    // archived.
    EXPECT_FALSE(read_text(R"(["bookmark",["b1","",)" + passage_array + ",5,6]]").ok());
    EXPECT_FALSE(read_text(R"(["plan",["p1","t","2024-03-09",[]]])").ok());
}

TEST(PersonalItemRecords, ManuscriptIsAGenericValueWrittenSorted) {
    const std::string with = R"({"kind":"sermon","item":{"id":"s1","title":"Grace","outline":"","notes":"",)"
                             R"("manuscript":{"type":"doc","content":[],"attrs":{"b":1,"b":2,"a":null}},)"
                             R"("quotations":[],"noteKeys":[],"resourceIds":[],"updatedAt":0}})";
    // Inside the manuscript a repeated key is no error, unlike in the records' own fields: b is
    // read as 1, then 2, and 2 is written. Keys come out sorted at each level, so attrs moves
    // ahead of content and type, while the record around it keeps its fixed member order.
    EXPECT_EQ(round_trip(with),
              R"({"kind":"sermon","item":{"id":"s1","title":"Grace","outline":"","notes":"",)"
              R"("manuscript":{"attrs":{"a":null,"b":2},"content":[],"type":"doc"},)"
              R"("quotations":[],"noteKeys":[],"resourceIds":[],"updatedAt":0}})");
    // A null manuscript is none, and is left out when written.
    const std::string null_manuscript = R"({"kind":"sermon","item":{"id":"s1","title":"Grace","outline":"","notes":"",)"
                                        R"("manuscript":null,"quotations":[],"noteKeys":[],"resourceIds":[],"updatedAt":0}})";
    EXPECT_EQ(round_trip(null_manuscript).find("manuscript"), std::string::npos);
}

TEST(PersonalItemRecords, FieldKindsAndWidths) {
    // Only the day varies between calls. The start date "x" is no date, yet such plans are read
    // successfully below, so the readers check shape and type and leave meaning to validation.
    auto plan_with_day = [](const std::string& day) {
        return R"({"kind":"plan","item":{"id":"p","title":"t","startDate":"x","days":[)" + day + R"(],"archived":false}})";
    };
    // Returns a whole day holding one passage, ready for plan_with_day. The chapter is pasted in
    // as raw JSON, so a case controls the exact spelling of the number.
    auto passage_with = [](const std::string& chapter) {
        return R"({"passages":[{"abbreviation":"a","language":"l","bookCode":"c","bookName":"n","chapter":)" + chapter +
               R"(,"verses":[]}],"completed":[null]})";
    };
    // Entries of completed are null or signed integers. Three entries beside no passages still
    // read, so the two lists' lengths are not compared at this level.
    EXPECT_TRUE(read_text(plan_with_day(R"({"passages":[],"completed":[null,12,-5]})")).ok());
    EXPECT_FALSE(read_text(plan_with_day(R"({"passages":[],"completed":[1.0]})")).ok());
    EXPECT_FALSE(read_text(plan_with_day(R"({"passages":[],"completed":["1"]})")).ok());
    // This is 2^63, one more than a signed 64-bit integer can hold.
    EXPECT_FALSE(read_text(plan_with_day(R"({"passages":[],"completed":[9223372036854775808]})")).ok());
    // Null is allowed as an entry of the list but not in place of the list.
    EXPECT_FALSE(read_text(plan_with_day(R"({"passages":[],"completed":null})")).ok());
    EXPECT_TRUE(read_text(plan_with_day(passage_with("0"))).ok());
    EXPECT_TRUE(read_text(plan_with_day(passage_with("4294967295"))).ok());
    // Chapters are unsigned 32-bit: 4294967295 is 2^32 - 1 and passes, and this value is one more.
    EXPECT_FALSE(read_text(plan_with_day(passage_with("4294967296"))).ok());
    EXPECT_FALSE(read_text(plan_with_day(passage_with("-1"))).ok());
    // Equal to 3 in value, but a number written with an exponent does not count as an integer,
    // just as 1.0 does not.
    EXPECT_FALSE(read_text(plan_with_day(passage_with("3e0"))).ok());
    EXPECT_FALSE(read_text(R"({"kind":"plan","item":{"id":"p","title":"t","startDate":"x","days":[],"archived":"false"}})").ok());
    EXPECT_FALSE(read_text(R"({"kind":"plan","item":{"id":"p","title":"t","startDate":"x","days":[]}})").ok());
    // A bookmark must have a passage, whereas a quotation's passage may be null.
    EXPECT_FALSE(read_text(R"({"kind":"bookmark","item":{"id":"b","title":"","passage":null,"createdAt":1}})").ok());
    EXPECT_FALSE(read_text(R"({"kind":"bookmark","item":{"id":"b","title":"","passage":)" + PASSAGE + R"(,"createdAt":1.0}})").ok());
    // A key differing only in case is skipped, and the real one is then missing.
    auto wrong_case = read_text(R"({"kind":"plan","item":{"id":"p","title":"t","StartDate":"x","days":[],"archived":false}})");
    ASSERT_FALSE(wrong_case.ok());
    EXPECT_NE(wrong_case.error().find("missing field `startDate`"), std::string::npos);
    auto repeated = read_text(R"({"kind":"plan","item":{"id":"p","title":"t","title":"u","startDate":"x","days":[],"archived":false}})");
    ASSERT_FALSE(repeated.ok());
    EXPECT_NE(repeated.error().find("duplicate field `title`"), std::string::npos);
}

TEST(SavedPassageRecord, ObjectArrayAndFaults) {
    // Goes through a parsed json value instead of text. The parse must keep repeated members, or
    // the repeated chapter below would be merged before the record reader could refuse it.
    auto read = [](const std::string& text) { return SavedPassage::deserialize(json::parse(text).value()); };
    // The members are in reverse order with an unknown translationId among them; neither may
    // affect the result, which has to equal the one read from the array form.
    auto object = read(R"({"verses":["1","2"],"translationId":4,"chapter":1,"bookName":"Gé \"n\"","bookCode":"GEN","language":"fr","abbreviation":"LSG"})");
    ASSERT_TRUE(object.ok()) << object.error();
    auto array = read(R"(["LSG","fr","GEN","Gé \"n\"",1,["1","2"]])");
    ASSERT_TRUE(array.ok()) << array.error();
    EXPECT_EQ(*object, *array);
    json::Writer out;
    object->serialize(out);
    EXPECT_EQ(out.text(), R"({"abbreviation":"LSG","language":"fr","bookCode":"GEN","bookName":"Gé \"n\"","chapter":1,"verses":["1","2"]})");

    auto empty = read("{}");
    ASSERT_FALSE(empty.ok());
    // Every field is missing, and the message names the first in the written order.
    EXPECT_NE(empty.error().find("missing field `abbreviation`"), std::string::npos);
    auto twice = read(R"({"abbreviation":"a","language":"l","bookCode":"c","bookName":"n","chapter":1,"chapter":1,"verses":[]})");
    ASSERT_FALSE(twice.ok());
    EXPECT_NE(twice.error().find("duplicate field `chapter`"), std::string::npos);
    // A passage array has exactly six places; this one has five and the next has seven.
    EXPECT_FALSE(read(R"(["a","l","c","n",1])").ok());
    EXPECT_FALSE(read(R"(["a","l","c","n",1,[],2])").ok());
    EXPECT_FALSE(read(R"({"abbreviation":"a","language":"l","bookCode":"c","bookName":"n","chapter":"3","verses":[]})").ok());
    EXPECT_FALSE(read(R"({"abbreviation":"a","language":"l","bookCode":"c","bookName":"n","chapter":3,"verses":[1]})").ok());
    EXPECT_FALSE(read(R"({"abbreviation":"a","language":"l","bookCode":"c","bookName":"n","chapter":3,"verses":null})").ok());
    EXPECT_FALSE(read("null").ok());
    EXPECT_FALSE(read("\"JHN\"").ok());
}

TEST(PersonalLibraryRecord, ReadsAndWritesTheThreeLists) {
    auto read = [](const std::string& text) { return PersonalLibrary::deserialize(json::parse(text).value()); };
    // The three lists are required but may be empty, and an unknown member is dropped on writing.
    auto empty = read(R"({"plans":[],"bookmarks":[],"sermons":[],"other":{"x":[]}})");
    ASSERT_TRUE(empty.ok()) << empty.error();
    json::Writer out;
    empty->serialize(out);
    EXPECT_EQ(out.text(), R"({"plans":[],"bookmarks":[],"sermons":[]})");
    auto missing = read("{}");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("missing field `plans`"), std::string::npos);
    // Null does not stand for an empty list.
    EXPECT_FALSE(read(R"({"plans":null,"bookmarks":[],"sermons":[]})").ok());
    EXPECT_FALSE(read(R"({"plans":[],"bookmarks":[]})").ok());
    auto full = read(R"({"plans":[)" + PLAN + R"(],"bookmarks":[)" + BOOKMARK + R"(],"sermons":[)" + SERMON + "]}");
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->plans.size(), 1u);
    EXPECT_EQ(full->bookmarks[0].created_at, 5);
    EXPECT_EQ(full->sermons[0].updated_at, -7);
}

TEST(DailyProgressRecord, FormsAndWidths) {
    // Reads from text, as the stored rows and backups of this record would be; no calendar or step
    // range is applied here, so "d" and step 9 are accepted.
    auto read = [](const std::string& text) { return DailyProgress::deserialize(std::string_view(text)); };
    auto object = read(R"({"updatedAt":0,"prayerStep":9,"extra":1,"devotionalCompleted":true,"date":"2024-02-29"})");
    ASSERT_TRUE(object.ok()) << object.error();
    json::Writer out;
    object->serialize(out);
    EXPECT_EQ(out.text(), R"({"date":"2024-02-29","devotionalCompleted":true,"prayerStep":9,"updatedAt":0})");
    auto array = read(R"(["2024-02-29",true,9,0])");
    ASSERT_TRUE(array.ok());
    EXPECT_EQ(*array, *object);
    // The largest values that fit: prayerStep is an unsigned 8-bit number and updatedAt an
    // unsigned 64-bit one, 2^64 - 1.
    EXPECT_TRUE(read(R"(["d",false,255,18446744073709551615])").ok());
    // The array cases each depart from a readable array in one respect: a step out of range or not
    // an integer, a time below zero or equal to 2^64, or a length other than four. The object
    // repeats date.
    for (const char* bad : {R"(["d",true,256,0])", R"(["d",true,-1,0])", R"(["d",true,2.0,0])", R"(["d",true,"2",0])",
                            R"(["d",true,2,-1])", R"(["d",true,2,18446744073709551616])", R"(["d",true,2])",
                            R"(["d",true,2,0,5])", R"({"date":"d","date":"d","devotionalCompleted":true,"prayerStep":1,"updatedAt":1})"}) {
        EXPECT_FALSE(read(bad).ok()) << bad;
    }
    auto missing = read(R"({"prayerStep":1})");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("missing field `date`"), std::string::npos);
}
