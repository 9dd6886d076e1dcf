// The Strong's number rule, the study package install and the passage study over real
// library files in temporary folders.
#include "storage/database.hpp"
#include "study/package.hpp"
#include "study/passage.hpp"
#include "study/records.hpp"
#include "support/json.hpp"
#include "study/strongs.hpp"
#include "support/temp_folder.hpp"
#include "translations/json_bible.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace eluvora::study {
namespace {

using test_support::TempFolder;

// Drives the package installer and the passage reader against a real SQLite library in a temporary
// folder. The small helpers paste JSON fragments into package text, the fixture's install writes
// that text through a fresh connection, and the tests then look either at the raw rows, through
// snapshot, or at the assembled reply of get_passage_study. Installs within one test build on each
// other, while each fixture test starts with its own folder. The helpers escape and check nothing,
// which lets the same functions build refused input. error_of turns success into "<ok>", so a call
// that wrongly succeeds shows up in a comparison of error texts.
std::string error_of(const auto& result) { return result.ok() ? std::string("<ok>") : result.error(); }

// The three lists are comma-separated JSON values without their brackets, so an empty string gives
// an empty array. Attribution and version go in as raw JSON: the attribution must bring its own
// quotes, and the version can be 2 or 1.0 without another helper.
std::string document(const std::string& entries, const std::string& verses, const std::string& references,
                     const std::string& attribution = "\"Credit\"", const std::string& version = "1") {
    return R"({"format":"eluvora-study","version":)" + version + R"(,"entries":[)" + entries + R"(],"verses":[)" +
           verses + R"(],"references":[)" + references + R"(],"attribution":)" + attribution + "}";
}

// The key order and the lack of spaces matter: later tests compare this text directly with a
// serialized entry and with a passage reply. Reordering the keys here would fail them even though
// the JSON means the same.
std::string entry(const std::string& number, const std::string& lemma = "lemma") {
    return R"({"number":")" + number + R"(","lemma":")" + lemma +
           R"(","transliteration":"t","pronunciation":"p","definition":"d","usage":"u"})";
}

// The label becomes a JSON string and the chapter a JSON number. The numbers must arrive already
// quoted and separated by commas, as quoted_numbers makes them.
std::string verse(const std::string& book, int chapter, const std::string& label, const std::string& numbers) {
    return R"({"bookCode":")" + book + R"(","chapter":)" + std::to_string(chapter) + R"(,"verse":")" + label +
           R"(","text":"Some text","numbers":[)" + numbers + "]}";
}

std::string ref(const std::string& book, int chapter, const std::string& label) {
    return R"({"bookCode":")" + book + R"(","chapter":)" + std::to_string(chapter) + R"(,"verse":")" + label + R"("})";
}

// Source, start and end are pasted as JSON values, so they must be whole objects such as ref
// returns, not plain labels.
std::string cross(const std::string& source, const std::string& start, const std::string& end, int votes) {
    return R"({"source":)" + source + R"(,"start":)" + start + R"(,"end":)" + end + R"(,"votes":)" +
           std::to_string(votes) + "}";
}

// A count of 3 gives "G25","G25","G25" and 0 gives an empty string. The same number is repeated,
// so the tests of the count limit rely on a verse being allowed to carry a number more than once.
std::string quoted_numbers(int count, const std::string& number = "G25") {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? ",\"" : "\"") + number + "\"";
    return out;
}

// GoogleTest constructs the fixture anew for each test, so each one gets its own folder and no
// package carries over from another test.
class StudyPackage : public ::testing::Test {
protected:
    sqlite::Database open() { return library::open_library_for_command(folder.file("library.sqlite")).value(); }

    // Every row of the four tables, as text, so that "unchanged" can be compared whole.
    std::string snapshot() {
        // Reads through its own connection, so it sees what an install committed to the file and
        // not the pending state of the connection that wrote it.
        auto db = open();
        std::string out;
        // The fixed orders make two snapshots comparable as text. Verses sort by the joined
        // string, where chapter 10 would come before chapter 2; that is stable, which is all a
        // comparison needs. Cross references go by rowid, so their stored order and any duplicates
        // show.
        for (const char* sql : {"SELECT number||'|'||data FROM strongs_entries ORDER BY number",
                                "SELECT book_code||'|'||chapter||'|'||verse||'|'||data FROM strongs_verses ORDER BY 1",
                                "SELECT votes||'|'||data FROM cross_reference_data ORDER BY rowid",
                                "SELECT id||'|'||sha256||'|'||attribution FROM study_resource_install ORDER BY id"}) {
            auto statement = db.prepare(sql).value();
            while (statement.step().value()) out += statement.column_text(0) + "\n";
            // Closes each table's part even when it has no rows, so a row can't be mistaken for
            // one of the next table and an empty table still leaves its mark.
            out += "--\n";
        }
        return out;
    }

    // The checksum is passed along as a label and is not computed from the text here. Tests give
    // each install a different one and find it again in the install row, which tells whose package
    // is in place.
    Status install(const std::string& text, const std::string& sha = "aa") {
        auto db = open();
        return install_study_package(db, text, sha);
    }

    TempFolder folder;
};

// Together the cases mark out the rule: a capital G or H, then one to five digits that do not
// start with 0, and nothing before or after. H123456 fails by one digit and G0 by its leading
// zero.
TEST(StrongsNumber, RuleTable) {
    for (const char* good : {"G1", "H8674", "G12345", "H430"}) EXPECT_TRUE(is_strongs_number(good)) << good;
    for (const char* bad : {"G0", "H01", "g25", "H", "H123456", "G12a", " G25", "G25 ", "X25", ""})
        EXPECT_FALSE(is_strongs_number(bad)) << bad;
    // The JSON Bible reader applies the same rule.
    EXPECT_EQ(scripture::find_invalid_strongs_number({"H1", "G0"}), std::optional<std::string>("G0"));
}

TEST(StrongsNumber, KnownPassagesAndOrder) {
    struct Case {
        const char* book;
        std::uint64_t chapter;
        const char* verse;
        bool known;
    };
    // Chapters are checked against the book but verses are not: John has 21 chapters, so 22 is
    // unknown, while 3:999 passes although the chapter is far shorter. A label is one to three
    // digits with a value above 0, so 007 counts as 7. The eleven-digit label does not fit in 32
    // bits and must be refused, not wrapped into range.
    for (const Case& c : std::vector<Case>{{"JHN", 3, "16", true},     {"JHN", 3, "007", true},  {"JHN", 3, "999", true},
                                           {"JHN", 3, "0", false},     {"JHN", 3, "1000", false}, {"JHN", 3, "1a", false},
                                           {"JHN", 3, "", false},      {"JHN", 3, "12 ", false}, {"JHN", 0, "1", false},
                                           {"JHN", 22, "1", false},    {"jhn", 3, "16", false},  {"JHN", 21, "1", true},
                                           {"JHN", 3, "99999999999", false}})
        EXPECT_EQ(is_known_study_passage(c.book, c.chapter, c.verse), c.known) << c.book << c.chapter << ":" << c.verse;
    // The book outweighs the chapter: 4:6 of the earlier book still comes before 1:1 of the later
    // one.
    EXPECT_LT(passage_order_key("MAL", 4, "6"), passage_order_key("MAT", 1, "1"));
    // Verse labels order by value. Compared as text, "10" would come before "9".
    EXPECT_LT(passage_order_key("GEN", 1, "9"), passage_order_key("GEN", 1, "10"));
}

TEST_F(StudyPackage, InstallsRecordsInTheirStoredForm) {
    // Record arrays may come as array forms, and unknown keys are skipped at every level.
    const std::string text = document(
        entry("G25", "ἀγαπάω") + R"(,["H430","l","t","p","d","u"])",
        verse("JHN", 3, "16", R"("G25","G25","G9999")") + R"(,["GEN",1,"1","In the beginning",["H430"]])",
        cross(ref("JHN", 3, "16"), ref("ROM", 5, "8"), ref("ROM", 5, "8"), 7) + "," +
            cross(ref("JHN", 3, "16"), ref("ROM", 5, "8"), ref("ROM", 5, "8"), 7) + "," +
            cross(ref("MAL", 4, "6"), ref("MAL", 4, "6"), ref("MAT", 1, "1"), -3));
    // Cutting the last character removes the closing brace of the document, so that one more key
    // can be added; the final brace of the added piece closes the document again.
    ASSERT_TRUE(install(text.substr(0, text.size() - 1) + R"(,"extra":{"deep":[1,2]}})", "cafe").ok());
    // Records given as arrays are stored as the same keyed objects as the others. The repeated G25
    // in the verse and the repeated cross reference both survive, and G9999 is kept though the
    // package has no entry for it. Genesis comes first only because the snapshot sorts the verses.
    EXPECT_EQ(snapshot(),
              "G25|{\"number\":\"G25\",\"lemma\":\"ἀγαπάω\",\"transliteration\":\"t\",\"pronunciation\":\"p\","
              "\"definition\":\"d\",\"usage\":\"u\"}\n"
              "H430|{\"number\":\"H430\",\"lemma\":\"l\",\"transliteration\":\"t\",\"pronunciation\":\"p\","
              "\"definition\":\"d\",\"usage\":\"u\"}\n--\n"
              "GEN|1|1|{\"bookCode\":\"GEN\",\"chapter\":1,\"verse\":\"1\",\"text\":\"In the beginning\","
              "\"numbers\":[\"H430\"]}\n"
              "JHN|3|16|{\"bookCode\":\"JHN\",\"chapter\":3,\"verse\":\"16\",\"text\":\"Some text\","
              "\"numbers\":[\"G25\",\"G25\",\"G9999\"]}\n--\n"
              "7|{\"source\":{\"bookCode\":\"JHN\",\"chapter\":3,\"verse\":\"16\"},\"start\":{\"bookCode\":\"ROM\","
              "\"chapter\":5,\"verse\":\"8\"},\"end\":{\"bookCode\":\"ROM\",\"chapter\":5,\"verse\":\"8\"},\"votes\":7}\n"
              "7|{\"source\":{\"bookCode\":\"JHN\",\"chapter\":3,\"verse\":\"16\"},\"start\":{\"bookCode\":\"ROM\","
              "\"chapter\":5,\"verse\":\"8\"},\"end\":{\"bookCode\":\"ROM\",\"chapter\":5,\"verse\":\"8\"},\"votes\":7}\n"
              "-3|{\"source\":{\"bookCode\":\"MAL\",\"chapter\":4,\"verse\":\"6\"},\"start\":{\"bookCode\":\"MAL\","
              "\"chapter\":4,\"verse\":\"6\"},\"end\":{\"bookCode\":\"MAT\",\"chapter\":1,\"verse\":\"1\"},\"votes\":-3}\n"
              "--\nkjv-study|cafe|Credit\n--\n");

    // A second install replaces all three tables; an empty package leaves them empty.
    ASSERT_TRUE(install(document("", "", ""), "beef").ok());
    // There is a single install row, replaced rather than joined by a second one, so only the new
    // checksum remains.
    EXPECT_EQ(snapshot(), "--\n--\n--\nkjv-study|beef|Credit\n--\n");
}

TEST_F(StudyPackage, RefusedPackagesLeaveTheEarlierOneInstalled) {
    // One character over the 20000 that BoundsAdmitTheirOwnValue shows to be accepted; the quotes
    // belong to the JSON and are not part of the length.
    const std::string big_attribution = "\"" + std::string(20001, 'a') + "\"";
    std::string many_references;
    for (int i = 0; i < 3; ++i) many_references += (i ? "," : "") + cross(ref("GEN", 1, "1"), ref("GEN", 1, "1"), ref("GEN", 1, "1"), 0);
    struct Case {
        std::string name, text, error;  // error: the reply, or its beginning followed by "…"
    };
    // The cases fail at different depths: at the gate on format, version and size, in the JSON
    // reader, in the record checks, or on a UNIQUE constraint. The last kind fails during an
    // INSERT, when rows may already have been written, so it tests the rollback. The range from
    // 2:1 to 1:31 runs backward although 31 is more than 1, since the chapter counts first.
    // Genesis has 50 chapters, so 51:1 names no passage. A version of 1.0 is refused by its type
    // even though it equals 1.
    const std::vector<Case> cases = {
        {"version 2", document("", "", "", "\"A\"", "2"), "Unsupported study package or size."},
        {"other format", R"({"format":"eluvora-Study","version":1,"entries":[],"verses":[],"references":[],"attribution":""})",
         "Unsupported study package or size."},
        {"long attribution", document("", "", "", big_attribution), "Unsupported study package or size."},
        {"no attribution", R"({"format":"eluvora-study","version":1,"entries":[],"verses":[],"references":[]})",
         "Invalid study resource: missing field `attribution`…"},
        {"repeated key", R"({"format":"eluvora-study","format":"eluvora-study","version":1,"entries":[],"verses":[],"references":[],"attribution":""})",
         "Invalid study resource: duplicate field `format`…"},
        {"trailing text", document("", "", "") + "x", "Invalid study resource: …"},
        {"byte-order mark", "\xEF\xBB\xBF" + document("", "", ""), "Invalid study resource: …"},
        {"fraction for version", document("", "", "", "\"A\"", "1.0"), "Invalid study resource: invalid type…"},
        {"entry key missing", document(R"({"number":"G1","lemma":"","transliteration":"","pronunciation":"","definition":""})", "", ""),
         "Invalid study resource: missing field `usage`…"},
        {"bad entry number", document(entry("G0"), "", ""), "Invalid Strong\u2019s dictionary entry."},
        {"oversized entry", document(entry("G1", std::string(100000, 'x')), "", ""), "Invalid Strong\u2019s dictionary entry."},
        {"repeated number", document(entry("G1") + "," + entry("G1"), "", ""), "UNIQUE constraint failed…"},
        {"repeated verse", document("", verse("JHN", 3, "16", "") + "," + verse("JHN", 3, "16", ""), ""), "UNIQUE constraint failed…"},
        {"501 numbers", document("", verse("JHN", 3, "16", quoted_numbers(501)), ""), "Invalid tagged KJV verse."},
        {"lower-case book", document("", verse("jhn", 3, "16", ""), ""), "Invalid tagged KJV verse."},
        {"bad number in verse", document("", verse("JHN", 3, "16", "\"G01\""), ""), "Invalid tagged KJV verse."},
        {"backward range", document("", "", cross(ref("GEN", 1, "1"), ref("GEN", 2, "1"), ref("GEN", 1, "31"), 1)),
         "Invalid cross-reference range."},
        {"unknown source", document("", "", cross(ref("GEN", 51, "1"), ref("GEN", 1, "1"), ref("GEN", 1, "1"), 1)),
         "Invalid cross-reference range."},
        // A record that does not read is named even after a failed check earlier on.
        {"unreadable after bad entry", document(entry("G0"), "", R"({"source":1})"), "Invalid study resource: invalid type…"},
        // The size gate wins over a failed check.
        {"gate over check", document(entry("G0"), "", "", "\"A\"", "2"), "Unsupported study package or size."},
    };
    // The earlier package puts rows into all four tables of the snapshot, so losing any of them to
    // a refused install would be seen.
    ASSERT_TRUE(install(document(entry("G25"), verse("JHN", 3, "16", "\"G25\""), many_references), "first").ok());
    const std::string before = snapshot();
    for (const Case& c : cases) {
        // The checksum differs from that of the installed package, so even a stray update of the
        // install row alone would change the snapshot.
        const std::string error = error_of(install(c.text, "second"));
        // The ellipsis takes three bytes in UTF-8, hence the 3 taken off the size. What is left is
        // compared as a prefix, which leaves the reader's own detail after it free to vary.
        if (c.error.ends_with("…"))
            EXPECT_EQ(error.substr(0, c.error.size() - 3), c.error.substr(0, c.error.size() - 3)) << c.name;
        else
            EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    // Spaces alone are not valid JSON either, so getting the size message shows that the length is
    // checked before anything is parsed.
    EXPECT_EQ(error_of(install(std::string(MAX_STUDY_PACKAGE_BYTES + 1, ' '))), "Study resource is too large.");
}

// The accepting side of the limits: 500 numbers in a verse, 20000 characters of attribution and
// 20000 entries pass. The refusals at 501 numbers and 20001 characters are in the test above.
TEST_F(StudyPackage, BoundsAdmitTheirOwnValue) {
    ASSERT_TRUE(install(document("", verse("JHN", 3, "16", quoted_numbers(500)), "",
                                 "\"" + std::string(20000, 'a') + "\""))
                    .ok());
    std::string entries;
    // The numbers run from G1 to G20001, distinct and at most five digits long, so each entry is
    // valid and only their count can be the reason for the refusal.
    for (int i = 1; i <= 20001; ++i) entries += (i > 1 ? "," : "") + entry("G" + std::to_string(i));
    EXPECT_EQ(error_of(install(document(entries, "", ""))), "Unsupported study package or size.");
    // The last ",{" stands just before the final entry. Cutting there drops both the entry and its
    // comma, leaving a valid list of exactly 20000.
    entries.resize(entries.rfind(",{"));
    EXPECT_TRUE(install(document(entries, "", "")).ok());
}

TEST_F(StudyPackage, ReadErrorsNameTheirPlaceInTheWholeDocument) {
    const std::string text = "{\"format\":\"eluvora-study\",\"version\":1,\n\"entries\":[\n" + entry("G1") +
                             ",\n  {\"number\":5}],\"verses\":[],\"references\":[],\"attribution\":\"\"}";
    const std::string error = error_of(install(text));
    EXPECT_EQ(error.substr(0, 24), "Invalid study resource: ") << error;
    EXPECT_NE(error.find("at line 4 column"), std::string::npos) << error;
}

// Adds nothing to the fixture; it gives the tests of reading a passage a suite name of their own
// with the same helpers.
class PassageStudyTest : public StudyPackage {};

// A stored entry reads to the same entry, or fails with the same error, whether it is in the
// compact form the installer writes or in any other form the general reader takes or refuses.
TEST(StoredStrongEntry, ReadsAsTheGeneralReaderDoes) {
    // The reference path: parse into a JSON value, then build the entry from it. TRY passes a
    // parse error straight out, so failures of either step come back as the error of the result.
    const auto general = [](std::string_view text) -> Result<StrongEntry> {
        auto value = TRY(json::parse(text));
        return StrongEntry::deserialize(value);
    };
    // Folds both outcomes into one string, so a single comparison covers the fields of an entry
    // that reads and the words of an error. The prefix keeps a failure from looking like
    // serialized output.
    const auto written = [](const Result<StrongEntry>& entry) {
        if (!entry.ok()) return "error: " + entry.error();
        json::Writer out;
        entry->serialize(out);
        return out.take();
    };
    const std::string tail = R"("pronunciation":"p","definition":"d","usage":"u")";
    // The cases with raw bytes use ordinary literals, since a raw literal would keep the
    // backslashes. C3 followed by 28 is broken UTF-8, because 28 is no continuation byte, and 01
    // is a bare control character, which JSON forbids inside a string. In the raw literal for G14
    // the backslash and x do reach the reader, as an escape JSON does not have. G15 lacks its
    // closing brace.
    const std::vector<std::string> texts{
        entry("G25"),
        // Escapes, slashes and text beyond ASCII in the compact form.
        R"({"number":"G1","lemma":"α \"q\" \\ \/ \n\t\r\b\f","transliteration":"ἀγαπάω","pronunciation":"p","definition":"a/b","usage":""})",
        // Fields in another order.
        R"({"usage":"u","definition":"d","pronunciation":"p","transliteration":"t","lemma":"l","number":"H430"})",
        // Forms only the general reader takes.
        R"({ "number":"G2","lemma":"l","transliteration":"t",)" + tail + " }",
        R"({"number":"G3","lemma":"\ud83d\ude00","transliteration":"t",)" + tail + "}",
        R"({"number":"G4","lemma":"l","transliteration":"t","extra":1,)" + tail + "}",
        R"({"number":"G5","lemma":"l","transliteration":"t",)" + tail + "}\n",
        R"(["G6","l","t","p","d","u"])",
        // Forms both refuse, with the general reader's words.
        R"({"number":"G7","number":"G8","lemma":"l","transliteration":"t",)" + tail + "}",
        R"({"number":"G9","lemma":"l",)" + tail + "}",
        R"({"number":"G10","lemma":null,"transliteration":"t",)" + tail + "}",
        R"({"number":10,"lemma":"l","transliteration":"t",)" + tail + "}",
        R"({"number":"G11","lemma":"l","transliteration":"t",)" + tail + "}x",
        "{\"number\":\"G12\",\"lemma\":\"\xC3\x28\",\"transliteration\":\"t\"," + tail + "}",
        "{\"number\":\"G13\",\"lemma\":\"a\x01\",\"transliteration\":\"t\"," + tail + "}",
        R"({"number":"G14","lemma":"\x","transliteration":"t",)" + tail + "}",
        R"({"number":"G15","lemma":"l","transliteration":"t",)" + tail,
        "",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(written(StrongEntry::read_stored(text)), written(general(text))) << text;
    }
    // The loop only shows that the two readers agree. This pins one result to known text, so that
    // both failing in the same way could not pass.
    EXPECT_EQ(written(StrongEntry::read_stored(entry("G25"))), entry("G25"));
}

// A library without a package is not an error: the reply succeeds, with null for the tagged verse
// and empty lists. The whole text is compared, so the order of the keys is fixed as well.
TEST_F(PassageStudyTest, NothingInstalledGivesTheEmptyReply) {
    auto reply = get_passage_study(folder.file("library.sqlite"), "JHN", 3, "16");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->serialize(),
              R"({"installed":false,"attribution":"","tagged":null,"entries":[],"references":[],)"
              R"("installedEditions":[],"treasury":[],"referencesInstalled":false})");
}

// Whether the package holds any cross reference is the library's, not the verse's: a verse
// without references says so once one is installed for another verse, and a package of
// dictionary and tags alone says it holds none; a new install replaces the answer.
TEST_F(PassageStudyTest, SaysWhetherThePackageHoldsAnyReference) {
    // A failed read is reported by the EXPECT inside and then returned as false, so an
    // EXPECT_FALSE around this call can't hide it.
    const auto holds = [&](const char* book, std::uint32_t chapter, const char* label) {
        auto reply = get_passage_study(folder.file("library.sqlite"), book, chapter, label);
        EXPECT_TRUE(reply.ok()) << reply.error();
        return reply.ok() && reply->references_installed;
    };
    ASSERT_TRUE(install(document(entry("G25"), verse("JHN", 3, "16", "\"G25\""), "")).ok());
    EXPECT_FALSE(holds("JHN", 3, "16"));
    // The only reference starts from John 3:16, and the package tags no verse, so the answer for
    // Genesis 1:1 can come only from the library as a whole.
    ASSERT_TRUE(install(document(entry("G25"), "", cross(ref("JHN", 3, "16"), ref("ROM", 5, "8"), ref("ROM", 5, "8"), 1))).ok());
    EXPECT_TRUE(holds("JHN", 3, "16"));
    EXPECT_TRUE(holds("GEN", 1, "1"));
    auto reply = get_passage_study(folder.file("library.sqlite"), "GEN", 1, "1");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_TRUE(reply->references.empty());
    // The closing brace in the searched text makes this the last key of the reply.
    EXPECT_NE(reply->serialize().find(R"("treasury":[],"referencesInstalled":true})"), std::string::npos) << reply->serialize();
    ASSERT_TRUE(install(document(entry("G25"), "", "")).ok());
    EXPECT_FALSE(holds("GEN", 1, "1"));
}

TEST_F(PassageStudyTest, PassageFormIsChecked) {
    struct Case {
        const char* book;
        std::uint32_t chapter;
        const char* verse;
        bool valid;
    };
    // This check is looser than is_known_study_passage, as it looks at the form alone. A code of
    // three capitals or digits passes, so XY9 200:999 is accepted though there is no such book,
    // and so is verse 0, which the other rule refuses. Chapters run from 1 to 200. With nothing
    // installed, a valid form still gets a successful, empty reply.
    for (const Case& c : std::vector<Case>{{"jhn", 3, "16", false}, {"JH", 3, "16", false}, {"JHNN", 3, "16", false},
                                           {"JHN", 0, "16", false}, {"JHN", 201, "16", false}, {"JHN", 3, "", false},
                                           {"JHN", 3, "1a", false}, {"JHN", 3, "1000", false}, {"JHN", 3, "0", true},
                                           {"JHN", 3, "016", true}, {"XY9", 200, "999", true}}) {
        auto reply = get_passage_study(folder.file("library.sqlite"), c.book, c.chapter, c.verse);
        EXPECT_EQ(reply.ok(), c.valid) << c.book << " " << c.chapter << ":" << c.verse;
        if (!c.valid) {
            EXPECT_EQ(error_of(reply), "Invalid study passage.");
        }
    }
}

TEST_F(PassageStudyTest, GathersTagsEntriesAndRankedReferences) {
    // Reference i gets i votes, except that i = 0 gets 149 to make the tie with the last one. Its
    // target is Romans 1 + i mod 16, which stays within that book's 16 chapters.
    std::string references;
    // 150 references: votes 0..149 in stored order, the top two tied at 149.
    for (int i = 0; i < 150; ++i)
        references += (i ? "," : "") +
                      cross(ref("JHN", 3, "16"), ref("ROM", 1 + i % 16, "1"), ref("ROM", 1 + i % 16, "1"), i == 0 ? 149 : i);
    ASSERT_TRUE(install(document(entry("G25"), verse("JHN", 3, "16", R"("G25","G9","G25")"), references)).ok());
    auto reply = get_passage_study(folder.file("library.sqlite"), "JHN", 3, "16");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_TRUE(reply->installed);
    EXPECT_EQ(reply->attribution, "Credit");
    ASSERT_TRUE(reply->tagged);
    EXPECT_EQ(reply->tagged->numbers, (std::vector<std::string>{"G25", "G9", "G25"}));
    // Entries follow the order of the tags and are not merged: G25, then G9 skipped, then G25
    // again. An index into the numbers is therefore not an index into the entries; they must be
    // matched by number.
    ASSERT_EQ(reply->entries.size(), 2u);  // G9 has no entry; G25 comes twice
    EXPECT_EQ(reply->entries[1].number, "G25");
    ASSERT_EQ(reply->references.size(), 100u);
    EXPECT_EQ(reply->references[0].votes, 149);
    EXPECT_EQ(reply->references[0].start.chapter, 1u);  // stored first among the tie
    EXPECT_EQ(reply->references[1].votes, 149);
    // The other half of the tie is i = 149, and 149 mod 16 is 5, hence chapter 6.
    EXPECT_EQ(reply->references[1].start.chapter, 6u);
    // After the tied pair the votes fall by one each, so index k holds 150 - k, and the last of
    // the 100 kept holds 51. The remaining 50 references are cut off.
    EXPECT_EQ(reply->references[99].votes, 51);
    // The verse label is matched as text: 016 is another row.
    EXPECT_FALSE(get_passage_study(folder.file("library.sqlite"), "JHN", 3, "016")->tagged);
}

// An entry's emphasis travels beside its record: the stored record keeps its six keys, the
// passage study answers the entry with "emphasis" after them, and the next package replaces
// it. Offsets are UTF-16 units: "dé𝐀" is 4 units (3 code points, 7 bytes).
TEST_F(PassageStudyTest, EntryEmphasisIsKeptBesideTheRecordAndReplacedWithThePackage) {
    const auto marked = [](const std::string& emphasis) {
        return "{\"number\":\"G25\",\"lemma\":\"lemma\",\"transliteration\":\"t\",\"pronunciation\":\"p\","
               "\"definition\":\"d\xC3\xA9\xF0\x9D\x90\x80\",\"usage\":\"u\",\"emphasis\":" + emphasis + "}";
    };
    const std::string tagged = verse("JHN", 3, "16", "\"G25\"");
    // In the definition, d is unit 0, é is unit 1 and the last character is a surrogate pair in
    // units 2 and 3. Ends are exclusive, so [0,1] marks d and [2,4] marks the whole pair; counted
    // in bytes or code points the second range would be a different one.
    const std::string emphasis = R"({"definition":[[0,1,"bold"],[2,4,"italic"]],"usage":[[0,1,"italic"]]})";
    ASSERT_TRUE(install(document(marked(emphasis), tagged, "")).ok());
    // Cuts the content of the entries array out of the reply, without its brackets; 11 is the
    // length of the opening marker. If a marker is missing, the whole reply is returned, so the
    // failed comparison prints it.
    const auto answered = [&] {
        auto reply = get_passage_study(folder.file("library.sqlite"), "JHN", 3, "16");
        EXPECT_TRUE(reply.ok()) << error_of(reply);
        const std::string text = reply.ok() ? reply->serialize() : "";
        const auto from = text.find(R"("entries":[)"), to = text.find(R"(],"references")");
        return from == std::string::npos || to == std::string::npos ? text : text.substr(from + 11, to - from - 11);
    };
    EXPECT_EQ(answered(), "{\"number\":\"G25\",\"lemma\":\"lemma\",\"transliteration\":\"t\",\"pronunciation\":\"p\","
                          "\"definition\":\"d\xC3\xA9\xF0\x9D\x90\x80\",\"usage\":\"u\",\"emphasis\":" + emphasis + "}");
    EXPECT_EQ(snapshot().substr(0, snapshot().find('\n')),
              "G25|{\"number\":\"G25\",\"lemma\":\"lemma\",\"transliteration\":\"t\",\"pronunciation\":\"p\","
              "\"definition\":\"d\xC3\xA9\xF0\x9D\x90\x80\",\"usage\":\"u\"}");

    // Emphasis that does not fit its texts refuses the entry, and the package installed stays.
    const std::string before = snapshot();
    // Apart from the first two, the ranges fit their texts, so the style name, the key, the
    // repeated key or the shape is what gets refused. An empty object is refused too: an entry
    // without emphasis leaves the key out.
    for (const std::string& unfit : {std::string(R"({"definition":[[0,5,"bold"]]})"),        // past the 4 units
                                     std::string(R"({"definition":[[2,2,"bold"]]})"),        // empty
                                     std::string(R"({"definition":[[0,1,"small-caps"]]})"),
                                     std::string(R"({"lemma":[[0,1,"bold"]]})"),             // not a text with emphasis
                                     std::string(R"({"usage":[[0,1,"bold"]],"usage":[[0,1,"bold"]]})"),
                                     std::string("{}"), std::string("[]")}) {
        EXPECT_EQ(error_of(install(document(marked(unfit), tagged, ""))), "Invalid Strong\u2019s dictionary entry.") << unfit;
        EXPECT_EQ(snapshot(), before) << unfit;
        // The stored entry rows in the snapshot hold no emphasis, so its survival has to be
        // checked through the passage reply.
        EXPECT_NE(answered().find("\"emphasis\""), std::string::npos) << unfit;
    }
    // A package without emphasis (as every earlier one) leaves none behind.
    ASSERT_TRUE(install(document(entry("G25"), tagged, "")).ok());
    // The new entry has the same number, G25, so emphasis left over from the earlier package would
    // appear on it here.
    EXPECT_EQ(answered(), entry("G25"));
}

TEST_F(PassageStudyTest, ACallersOwnTransactionIsLeftOpen) {
    ASSERT_TRUE(install(document(entry("G25"), verse("JHN", 3, "16", "\"G25\""), "")).ok());
    auto db = open();
    ASSERT_TRUE(db.begin().ok());
    // Only the install row is deleted, while the entry and the verse stay. The flag in the reply
    // therefore follows that row and not the presence of records.
    ASSERT_TRUE(db.exec("DELETE FROM study_resource_install WHERE id='kjv-study'").ok());
    auto inside = read_passage_study(db, "JHN", 3, "16");
    ASSERT_TRUE(inside.ok()) << inside.error();
    EXPECT_FALSE(inside->installed);  // the caller's uncommitted change is seen
    // SQLite's autocommit flag is 0 while an explicit transaction is open and nonzero otherwise. A
    // reader that ended the caller's transaction would turn it on here, and the rollback below
    // would have nothing left to undo.
    EXPECT_EQ(sqlite3_get_autocommit(db.handle()), 0);  // and its transaction is still open
    db.rollback();
    auto after = read_passage_study(db, "JHN", 3, "16");
    ASSERT_TRUE(after.ok()) << after.error();
    EXPECT_TRUE(after->installed);
    EXPECT_EQ(after->entries.size(), 1u);
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);  // its own read transaction has ended
}

TEST_F(PassageStudyTest, TreasuryPartsKeepTheirShapes) {
    auto db = open();
    // The rows are inserted by SQL directly, outside a transaction, so they are committed at once
    // and the separate connection of get_passage_study sees them while this one is still open. No
    // package is installed, yet the treasury is answered: the two do not depend on each other.
    ASSERT_TRUE(db.exec(R"(INSERT INTO study_edition_entries VALUES('tsk','JHN 3:16','[["For God so loved"],["the world","ROM 5:8"]]'),)"
                        R"(('tsk','JHN 3:17','[[]]'),('tsk','JHN 3:18','[["a","b","c"]]'))")
                    .ok());
    auto reply = get_passage_study(folder.file("library.sqlite"), "JHN", 3, "16");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_FALSE(reply->installed);
    const std::string text = reply->serialize();
    EXPECT_NE(text.find(R"("treasury":[["For God so loved"],["the world","ROM 5:8"]])"), std::string::npos) << text;
    // A part holds one text or two. Verse 17 stores a part with none and verse 18 one with three,
    // and both make the whole reply fail instead of dropping the part. The 61 characters compared
    // end at the space after the type's name, so what follows is not pinned.
    for (const char* verse : {"17", "18"})
        EXPECT_EQ(error_of(get_passage_study(folder.file("library.sqlite"), "JHN", 3, verse)).substr(0, 61),
                  "data did not match any variant of untagged enum TreasuryPart ")
            << verse;
}

}  // namespace
}  // namespace eluvora::study
