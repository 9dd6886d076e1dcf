// Every check a study restore makes before it writes: the file's size and form, the format
// and version, what each version may carry, saved items, daily progress, counts, keys and
// notebook names. Each refusal answers its sentence and leaves the library file as it was.
#include "backup_fixture.hpp"

#include "backup/study_export.hpp"
#include "backup/study_restore.hpp"

namespace eluvora::backup::testing {
namespace {

// All four lists must be present even when empty: a reading object without listening is refused in
// the cases below.
const std::string READING = R"({"highlights":[],"history":[],"positions":[],"listening":[]})";

// Builds the smallest data object that passes, with any extra members placed after reading. The
// argument is raw member text such as "personal":null, without a leading comma, since the comma is
// added here. Nothing checks for repeats, which is how one case gives reading twice.
std::string data_with(const std::string& extra_members) {
    return R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[],"reading":)" + READING +
           (extra_members.empty() ? "" : "," + extra_members) + "}";
}

// Makes a JSON array of count copies, with # standing for the index. The element {"name":"Book #"}
// with count 2 gives [{"name":"Book 0"},{"name":"Book 1"}]. Without a # the copies are identical,
// and a count of 0 gives [].
std::string repeated(const std::string& element, std::size_t count) {
    std::string out = "[";
    for (std::size_t k = 0; k < count; ++k) {
        if (k) out += ",";
        std::string item = element;
        // Each search starts again from the front of the item. The loop ends because the digits
        // put in never contain another #.
        for (std::size_t at = item.find("#"); at != std::string::npos; at = item.find("#")) item.replace(at, 1, std::to_string(k));
        out += item;
    }
    return out + "]";
}

// The id is the one that the sermon in the shared id case also uses. The passage is written as a
// bare array, its values in the order abbreviation, language, book code, book name, chapter,
// verses.
const std::string PLAN =
    R"({"id":"same-id","title":"Plan","startDate":"2026-01-01","days":[{"passages":[["TST","en","JHN","John",3,[]]],"completed":[null]}],"archived":false})";
// The same text serves the version 6 and version 7 cases, so the envelope's version alone decides
// whether the manuscript is accepted.
const std::string SERMON_WITH_MANUSCRIPT =
    R"({"id":"s-1","title":"T","outline":"","notes":"","manuscript":{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]},"quotations":[],"noteKeys":[],"resourceIds":[],"updatedAt":0})";
// The lists inside are empty: in version 2 it is refused for being there at all.
const std::string REMOVED = R"([{"abbreviation":"OLD","language":"en","data":{"notes":[],"drafts":[],"highlights":[],"history":[]}}])";
// The # gives each of the 2,001 copies a key of its own, so the file breaks the count limit
// without also holding duplicate keys.
const std::string DRAFT = R"({"key":"#","title":"","tags":[],"content":null,"updatedAt":0})";

// With range set, the quotation on verse 16 gains endVerse 17, the member that needs version 6.
// The text must begin with its opening brace, because one case inserts an unknown member at index
// 1. The content checksum is the same in every source built here; only the key and the source
// checksum vary.
std::string commentary(const std::string& key, const std::string& sha, bool range) {
    return R"({"key":")" + key + R"(","name":"N","sourceSha256":")" + sha + R"(","contentSha256":")" + std::string(64, 'b') +
           R"(","passages":[{"bookCode":"JHN","chapter":3,"verse":16,"entries":[{"author":"A","quote":"q","source":"s")" +
           (range ? R"(,"endVerse":17)" : "") + "}]}]}";
}

// One file and the answer it must get. The name only labels failures, since all cases run inside
// one test.
struct Case {
    const char* name;
    std::string file;
    std::string sentence;  // empty: the file passes every check
};

// Several cases come in pairs on either side of a version rule. A manuscript is refused in version
// 6 and accepted in 7, and missing commentaries are refused in version 4 but not in 5. A null
// reading is refused in version 2, while version 1 may leave it out. When changing a rule, check
// both sides.
std::vector<Case> cases() {
    const std::string valid = "Choose a valid Eluvora study backup.";
    // Shared by a wrong format name, a version out of range and a backup id of the wrong length. A
    // whole number such as -1 still gets the sentence for an invalid file, unlike 0 or 9.
    const std::string unsupported = "This study backup format or version is not supported.";
    const std::string limits = "This study backup exceeds the supported limits.";
    // The 200 opening and 200 closing brackets balance, so this is well-formed JSON and not a file
    // cut short.
    std::string nested = std::string(200, '[') + std::string(200, ']');
    // Many cases edit a good file in place. Index 1 is just after the opening brace, so an insert
    // there adds a first member. The fraction case overwrites the 11 characters of "version":3, so
    // it depends on envelope writing version 3 by default; if that text were not found, replace
    // would throw. Cases with an empty sentence mark what must stay accepted: the envelope, data
    // and reading written as arrays, and unknown members of the data, provided their JSON is well
    // formed.
    return {
        {"truncated", envelope(data_with("")).substr(0, 120), valid},
        {"deeply nested", envelope(data_with(R"("removedBibleStudy":)" + nested)), valid},
        {"trailing text", envelope(data_with("")) + " x", valid},
        {"data given twice", envelope(data_with("")).insert(1, R"("data":{},)"), valid},
        {"version as text", R"({"format":"eluvora-study","version":"2","backupId":")" + std::string(BACKUP_ID) + R"(","data":)" + data_with("") + "}", valid},
        {"version with fraction", envelope(data_with("")).replace(envelope(data_with("")).find("\"version\":3"), 11, "\"version\":2.5"), valid},
        {"negative version", envelope(data_with(""), -1), valid},
        {"personal null", envelope(data_with(R"("personal":null)")), valid},
        // The envelope, the data and the reading data are walked member by member and their
        // lists item by item: the same refusals hold at every seam.
        {"trailing comma in a list", envelope(R"({"notes":[],"notebooks":[{"name":"A"},],"resources":[],"drafts":[],"translations":[],"reading":)" + READING + "}"), valid},
        {"missing comma between items", envelope(R"({"notes":[],"notebooks":[{"name":"A"} {"name":"B"}],"resources":[],"drafts":[],"translations":[],"reading":)" + READING + "}"), valid},
        {"trailing comma in the data", envelope(data_with("").insert(data_with("").size() - 1, ",")), valid},
        {"a required list missing", envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"reading":)" + READING + "}"), valid},
        {"a list given as null", envelope(R"({"notes":null,"notebooks":[],"resources":[],"drafts":[],"translations":[],"reading":)" + READING + "}"), valid},
        {"reading given twice", envelope(data_with(R"("reading":)" + READING)), valid},
        {"reading without its listening", envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[],"reading":{"highlights":[],"history":[],"positions":[]}})"), valid},
        {"reading given as an array", envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[],"reading":[[],[],[],[]]})"), ""},
        {"a highlight with its key twice",
         envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[],"reading":{"highlights":[)"
                  R"({"translationKey":"bible-1","translationKey":"bible-1","bookCode":"JHN","chapter":3,"updatedAt":0,"verse":"1","color":"yellow"}],)"
                  R"("history":[],"positions":[],"listening":[]}})"), valid},
        {"history chapter 3.0",
         envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[],"reading":{"highlights":[],)"
                  R"("history":[["bible-1","JHN",3.0,0]],"positions":[],"listening":[]}})"), valid},
        {"an unknown member holding bad JSON", envelope(data_with(R"("extra":[1,2)")), valid},
        {"an unknown member of any kind", envelope(data_with(R"("extra":{"deep":[[{"x":null}]]})")), ""},
        {"array data", envelope(R"([[],[],[],[],[],{"plans":[],"bookmarks":[],"sermons":[]},[],)" + READING + "]"), ""},
        {"version 9", envelope(data_with(""), 9), unsupported},
        {"version 0", envelope(data_with(""), 0), unsupported},
        {"format in capitals", R"({"format":"Eluvora-study","version":3,"backupId":")" + std::string(BACKUP_ID) + R"(","data":)" + data_with("") + "}", unsupported},
        {"short backup id", envelope(data_with(""), 3, std::string(BACKUP_ID).substr(1)), unsupported},
        {"backup id of hyphens", envelope(data_with(""), 3, std::string(36, '-')), ""},
        {"array envelope", R"(["eluvora-study",2,")" + std::string(BACKUP_ID) + R"(",)" + data_with("") + "]", ""},
        {"manuscript in version 6",
         envelope(data_with(R"("personal":{"plans":[],"bookmarks":[],"sermons":[)" + SERMON_WITH_MANUSCRIPT + "]}"), 6),
         "Sermon manuscripts require backup version 7."},
        {"manuscript in version 7",
         envelope(data_with(R"("personal":{"plans":[],"bookmarks":[],"sermons":[)" + SERMON_WITH_MANUSCRIPT + "]}"), 7), ""},
        {"commentary range in version 5", envelope(data_with(R"("commentaries":[)" + commentary("c", std::string(64, 'a'), true) + "]"), 5),
         "Commentary ranges require backup version 6."},
        {"commentary range in version 4", envelope(data_with(R"("commentaries":[)" + commentary("c", std::string(64, 'a'), true) + "]"), 4),
         "Commentary ranges require backup version 6."},
        {"version 4 without commentaries", envelope(data_with(""), 4), "This backup is missing its commentary sources."},
        {"version 5 without commentaries", envelope(data_with(""), 5), ""},
        {"commentary in version 3", envelope(data_with(R"("commentaries":[)" + commentary("c", std::string(64, 'a'), false) + "]"), 3),
         "Commentary sources require backup version 4."},
        {"commentary with an unknown member", envelope(data_with(R"("commentaries":[)" + commentary("c", std::string(64, 'a'), false).insert(1, R"("coversBook":true,)") + "]"), 6),
         valid},
        {"source checksums equal but for case",
         envelope(data_with(R"("commentaries":[)" + commentary("c1", std::string(64, 'a'), false) + "," +
                            commentary("c2", std::string(64, 'A'), false) + "]"), 6),
         "This backup has duplicate identifiers."},
        {"removed study in version 2", envelope(data_with(R"("removedBibleStudy":)" + REMOVED), 2),
         "Removed Bible study data requires backup version 3."},
        {"reading null in version 2",
         envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[],"reading":null})", 2),
         "This backup is missing its reading data."},
        {"reading absent in version 1", envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[]})", 1), ""},
        {"plan and sermon share an id",
         envelope(data_with(R"("personal":{"plans":[)" + PLAN + R"(],"bookmarks":[],"sermons":[)" +
                            R"({"id":"same-id","title":"T","outline":"","notes":"","quotations":[],"noteKeys":[],"resourceIds":[],"updatedAt":0}]})")),
         "Duplicate saved item identifier."},
        {"101 plans",
         envelope(data_with(R"("personal":{"plans":)" + repeated(R"({"id":"p#","title":"Plan","startDate":"2026-01-01","days":[],"archived":false})", 101) +
                            R"(,"bookmarks":[],"sermons":[]})")),
         "This library exceeds the supported saved item limits."},
        {"4,001 days",
         envelope(data_with(R"("dailyProgress":)" + repeated(R"({"date":"2026-01-01","devotionalCompleted":false,"prayerStep":0,"updatedAt":#})", 4001))),
         "This backup exceeds the supported daily progress limit."},
        {"day that is not a date",
         envelope(data_with(R"("dailyProgress":[{"date":"2026-02-30","devotionalCompleted":false,"prayerStep":0,"updatedAt":0}])")),
         "Invalid daily reading progress."},
        {"prayer step 5",
         envelope(data_with(R"("dailyProgress":[{"date":"2026-02-03","devotionalCompleted":false,"prayerStep":5,"updatedAt":0}])")),
         "Invalid daily reading progress."},
        {"one day twice",
         envelope(data_with(R"("dailyProgress":[["2026-02-03",true,1,0],["2026-02-03",false,0,1]])")),
         "This backup has duplicate daily progress dates."},
        {"201 notebooks", envelope(R"({"notes":[],"notebooks":)" + repeated(R"({"name":"Book #"})", 201) +
                                   R"(,"resources":[],"drafts":[],"translations":[],"reading":)" + READING + "}"),
         limits},
        {"2,001 drafts", envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":)" + repeated(DRAFT, 2001) +
                                  R"(,"translations":[],"reading":)" + READING + "}"),
         limits},
        {"note key of 101 bytes",
         envelope(R"({"notes":[{"key":")" + std::string(101, 'n') + R"(","title":"t","content":null,"createdAt":0,"updatedAt":0}],)"
                  R"("notebooks":[],"resources":[],"drafts":[],"translations":[],"reading":)" + READING + "}"),
         "This backup has an invalid identifier."},
        {"empty draft key",
         envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[{"key":"","title":"","tags":[],"content":null,"updatedAt":0}],)"
                  R"("translations":[],"reading":)" + READING + "}"),
         "This backup has an invalid identifier."},
        {"translation key twice",
         envelope(R"({"notes":[],"notebooks":[],"resources":[],"drafts":[],"translations":[["bible-1","A","en"],["bible-1","B","en"]],"reading":)" + READING + "}"),
         "This backup has duplicate identifiers."},
        {"notebooks equal but for case and spaces",
         envelope(R"({"notes":[],"notebooks":[{"name":"Psalms"},{"name":"  psalms "}],"resources":[],"drafts":[],"translations":[],"reading":)" + READING + "}"),
         "This backup has duplicate notebooks."},
        {"notebook of spaces",
         envelope(R"({"notes":[],"notebooks":[["   "]],"resources":[],"drafts":[],"translations":[],"reading":)" + READING + "}"),
         "Give the notebook a name of up to 80 characters."},
    };
}

// Adds nothing to the base class; it gives these tests their own suite name and the library at
// path.
class RestoreChecks : public BackupLibrary {};

// All cases run in turn against one library, so a later case meets whatever an accepted file
// before it has added. Keep that in mind when adding a case that depends on what the library
// holds.
TEST_F(RestoreChecks, EachCheckAnswersItsSentenceAndWritesNothing) {
    for (const Case& c : cases()) {
        // Has to be taken inside the loop: an accepted file may change the library, and a
        // fingerprint from before the loop would then fail the next refusal.
        const std::string before = fingerprint(path);
        auto answer = restore_study(path, c.file);
        if (c.sentence.empty()) {
            // The condition in the message keeps error() from being read on an answer that
            // succeeded.
            EXPECT_TRUE(answer.ok()) << c.name << ": " << (answer.ok() ? "" : answer.error());
            // An accepted restore is allowed to write, so the comparison of fingerprints is
            // skipped.
            continue;
        }
        // Stops the whole test when a bad file is accepted, because the next line reads the error.
        // The comparisons after it only record a failure and let the loop go on.
        ASSERT_FALSE(answer.ok()) << c.name;
        EXPECT_EQ(answer.error(), c.sentence) << c.name;
        // The right sentence is not enough: a restore could write some rows and refuse afterwards,
        // and this catches it.
        EXPECT_EQ(fingerprint(path), before) << c.name;
    }
}

TEST_F(RestoreChecks, SizeIsJudgedOnTheTextBeforeItIsRead) {
    std::string file = envelope(data_with(""));
    // JSON allows spaces after its value, so padding brings the file to exactly the limit without
    // spoiling it. The limit itself must be accepted.
    file.resize(MAX_STUDY_BACKUP_BYTES, ' ');
    // The preview is enough here, as it answers with the same kind of refusal and the test needs
    // no rows written.
    auto at_limit = preview_study_restore(path, file);
    EXPECT_TRUE(at_limit.ok()) << (at_limit.ok() ? "" : at_limit.error());
    // One more space puts the file a single byte over. It would still parse, so only its size can
    // be the reason for the refusal.
    file.push_back(' ');
    auto over = preview_study_restore(path, file);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "Choose a study backup under 150 MB.");
}

}  // namespace
}  // namespace eluvora::backup::testing
