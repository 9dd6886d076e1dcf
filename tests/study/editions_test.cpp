// Study editions (catalog, install, installed state), the lexicon lookup, and the study
// resource download against a loopback content host.
#include "catalogs/hosted.hpp"
#include "downloads/download_slot.hpp"
#include "storage/database.hpp"
#include "study/download.hpp"
#include "study/editions.hpp"
#include "study/passage.hpp"
#include "support/https_test_server.hpp"
#include "support/json_list.hpp"
#include "support/route_call.hpp"
#include "support/sha256.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace eluvora::study {
namespace {

using test_support::TempFolder;
namespace dl = scripture::downloads;

// Success becomes "<ok>", so a test that expects an error prints a clear mismatch when the call
// succeeds.
std::string error_of(const auto& result) { return result.ok() ? std::string("<ok>") : result.error(); }

// Binary mode keeps archive bytes unchanged on every platform. A file that cannot be opened gives
// an empty string rather than an error, so a caller that needs the file must check for that.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The archive is written to a temporary folder and read back as bytes. libzip does the writing in
// zip_close, so the content must stay alive until then and the file may only be read afterwards.
// The final 0 passed to zip_source_buffer leaves ownership of the content with the caller.
std::string zip_of(const std::string& name, const std::string& content) {
    TempFolder folder;
    const std::string path = folder.file("a.zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    EXPECT_EQ(zip_close(archive), 0);
    return read_file(path);
}

// An edition whose catalog record describes exactly this archive.
struct TestEdition {
    Edition edition;
    std::string archive;
};

// Digest and size are taken from the finished archive, so the edition passes verification unless a
// test alters it. The record count is the caller's claim and is not counted from the entries,
// which lets a test state a wrong one.
TestEdition edition_of(const std::string& id, const std::string& entries, std::uint64_t records) {
    TestEdition made;
    made.archive = zip_of("entries.jsonl", entries);
    made.edition.id = id;
    made.edition.attribution = "Credit for " + id;
    made.edition.object = {"study/" + id + "/v1/entries.zip", sha256_hex(made.archive), made.archive.size()};
    made.edition.records = records;
    return made;
}

// The helpers open the library file anew on each call. What rows() returns has therefore been
// committed to the file and is not just visible inside the connection that installed it.
class StudyEditions : public ::testing::Test {
protected:
    sqlite::Database open() { return library::open_library_for_command(folder.file("library.sqlite")).value(); }
    // The result is a text snapshot of both tables: first the records as edition|lookup|data, then
    // the installs as id|sha256. Comparing two snapshots shows whether an install changed anything
    // in either table.
    std::string rows() {
        auto db = open();
        std::string out;
        // Sorting by the joined text makes the snapshot independent of insertion order, so GEN 1:1
        // comes before JHN 3:16 even when it was installed second.
        auto statement = db.prepare("SELECT edition||'|'||lookup||'|'||data FROM study_edition_entries ORDER BY 1").value();
        while (statement.step().value()) out += statement.column_text(0) + "\n";
        auto install = db.prepare("SELECT id||'|'||sha256 FROM study_resource_install ORDER BY id").value();
        while (install.step().value()) out += install.column_text(0) + "\n";
        return out;
    }
    // The cancel flag is set before the install starts and nothing changes it afterwards, so a
    // cancelled case tests a request that was already cancelled on entry.
    Status install(const TestEdition& made, bool cancelled = false) {
        auto db = open();
        std::atomic<bool> cancel{cancelled};
        return install_study_edition(db, made.edition, made.archive, cancel);
    }
    TempFolder folder;
};

TEST(StudyEditionCatalog, BuiltInCatalogReadsInOrder) {
    const auto& catalog = study_edition_catalog();
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog[0].id, "tsk");
    EXPECT_EQ(catalog[0].object.object_key, "study/tsk/v1/entries.zip");
    // The treasury has no archive in this build: its record carries no size or count of one.
    EXPECT_EQ(catalog[0].object.download_bytes, 0u);
    EXPECT_EQ(catalog[0].object.sha256, "");
    EXPECT_EQ(catalog[0].records, 0u);
    EXPECT_EQ(catalog[1].id, "step-lexicons");
    EXPECT_EQ(catalog[1].object.object_key, "study/step-lexicons/v1/entries.zip");
    // Edition ids are matched exactly, including case, and an unknown id gives a null pointer.
    EXPECT_EQ(find_study_edition("Tsk"), nullptr);
    // The object names its id twice, and the reader must refuse it rather than pick one of the
    // values. Only the presence of an error is checked, not its wording.
    EXPECT_NE(error_of(read_study_edition_catalog(R"([{"id":"a","id":"b","records":1,"attribution":"","objectKey":"k","sha256":"","downloadBytes":1}])")),
              "<ok>");
}

TEST_F(StudyEditions, InstallsCanonicalRecordsAndReplacesThem) {
    // The input mixes both line endings, has spaces, and lists keys out of order at two depths.
    // The stored form has sorted keys and no spaces: {"b": 1, "a": [1, {"d":1,"c":2}]} becomes
    // {"a":[1,{"c":2,"d":1}],"b":1}.
    auto first = edition_of("tsk", "[\"JHN 3:16\", {\"b\": 1, \"a\": [1, {\"d\":1,\"c\":2}]}]\r\n[\"GEN 1:1\",[[\"x\"]]]\n", 2);
    ASSERT_TRUE(install(first).ok()) << error_of(install(first));
    EXPECT_EQ(rows(), "tsk|GEN 1:1|[[\"x\"]]\ntsk|JHN 3:16|{\"a\":[1,{\"c\":2,\"d\":1}],\"b\":1}\ntsk|" +
                          first.edition.object.sha256 + "\n");
    // The last line may lack its terminator; a second install replaces every record.
    auto second = edition_of("tsk", "[\"ROM 5:8\",[]]", 1);
    ASSERT_TRUE(install(second).ok());
    // Both earlier lookups are gone, and the single install row now carries the second archive's
    // digest.
    EXPECT_EQ(rows(), "tsk|ROM 5:8|[]\ntsk|" + second.edition.object.sha256 + "\n");
}

TEST_F(StudyEditions, RefusedArchivesChangeNothing) {
    // A good edition is installed first, so the cases below show that a refused replacement leaves
    // the earlier records and their install row in place, not merely that an empty library stays
    // empty.
    auto good = edition_of("tsk", "[\"A\",1]\n", 1);
    ASSERT_TRUE(install(good).ok());
    const std::string before = rows();
    struct Case {
        std::string name;
        TestEdition made;
        std::string error;  // a prefix of the reply
        bool cancelled = false;
    };
    TestEdition wrong_digest = edition_of("tsk", "[\"B\",1]\n", 1);
    // Swapping in another hexadecimal digit keeps the digest well formed and of the right length,
    // so only its value is wrong. The choice between 'a' and 'b' guarantees that the character
    // changes.
    wrong_digest.edition.object.sha256[0] = wrong_digest.edition.object.sha256[0] == 'a' ? 'b' : 'a';
    TestEdition upper_digest = edition_of("tsk", "[\"B\",1]\n", 1);
    // The value is the same but written in capitals. The digest is compared as text, so this is
    // refused as a mismatch.
    for (char& c : upper_digest.edition.object.sha256) c = static_cast<char>(std::toupper(c));
    TestEdition no_member = edition_of("tsk", "[\"B\",1]\n", 1);
    no_member.archive = zip_of("other.jsonl", "[\"B\",1]\n");
    // Digest and size are computed again for the replaced archive. Otherwise the checksum would
    // refuse it first and the missing member would never be reached.
    no_member.edition.object = {"k", sha256_hex(no_member.archive), no_member.archive.size()};
    // Apart from the two count cases, the stated counts fit the data, so the intended check is the
    // one that refuses. The repeated lookup, for example, states 2 records and has 2, and fails on
    // the table's key. The escaped lookup is valid JSON for "BA" but is still refused, so lookups
    // must be written without escapes.
    const std::vector<Case> cases = {
        {"record count", edition_of("tsk", "[\"B\",1]\n[\"C\",1]\n", 1), "Study edition record count differs from its catalog."},
        {"one record short", edition_of("tsk", "[\"B\",1]\n", 2), "Study edition record count differs from its catalog."},
        {"repeated lookup", edition_of("tsk", "[\"B\",1]\n[\"B\",2]\n", 2), "UNIQUE constraint failed"},
        {"blank line", edition_of("tsk", "[\"B\",1]\n\n[\"C\",1]\n", 2), "EOF while parsing"},
        {"three elements", edition_of("tsk", "[\"B\",1,2]\n", 1), "invalid length 3"},
        {"one element", edition_of("tsk", "[\"B\"]\n", 1), "invalid length 1"},
        {"escaped lookup", edition_of("tsk", "[\"B\\u0041\",1]\n", 1), "invalid type: string"},
        {"wrong digest", wrong_digest, "Resource checksum or size does not match the catalog. Nothing was installed."},
        {"upper-case digest", upper_digest, "Resource checksum or size does not match the catalog. Nothing was installed."},
        {"member missing", no_member, "Missing entries.jsonl in the resource ZIP."},
        {"cancelled", edition_of("tsk", "[\"B\",1]\n", 1), "Download cancelled.", true},
    };
    for (const Case& c : cases) {
        const std::string error = error_of(install(c.made, c.cancelled));
        // Only the start of the message is compared, because the database and JSON errors continue
        // with details such as the column or the position.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name << ": " << error;
        // The repeated lookup fails on its second record, so an unchanged snapshot requires the
        // whole replacement to be undone, including the removal of the old records.
        EXPECT_EQ(rows(), before) << c.name;
    }
}

TEST_F(StudyEditions, InstalledEditionsFollowTheCatalogAndItsDigests) {
    auto tsk = edition_of("tsk", "[\"A\",1]\n", 1);
    auto lexicons = edition_of("step-lexicons", "[\"G1\",[]]\n", 1);
    const std::vector<Edition> catalog = {tsk.edition, lexicons.edition};
    auto db = open();
    EXPECT_EQ(installed_study_editions(db, catalog).value(), std::vector<std::string>{});
    ASSERT_TRUE(install(lexicons).ok());
    ASSERT_TRUE(install(tsk).ok());
    // The lexicons were installed first, yet tsk is listed first: the answer follows the order of
    // the catalog, not the order of installation.
    EXPECT_EQ(installed_study_editions(db, catalog).value(), (std::vector<std::string>{"tsk", "step-lexicons"}));
    // An install whose digest differs from the catalog's does not count as installed, even though
    // its records are still in the table. This is how a new catalog digest makes an edition due
    // for download again.
    ASSERT_TRUE(db.exec("UPDATE study_resource_install SET sha256='other' WHERE id='tsk'").ok());
    EXPECT_EQ(installed_study_editions(db, catalog).value(), std::vector<std::string>{"step-lexicons"});
}

// In the raw string, \n stays a backslash and an n, which is the JSON escape. A real line break
// would split the record, since the entries hold one record per line. The tag and lemma are
// inserted unescaped, so they must not contain quotes or backslashes.
std::string sense(const std::string& tag, const std::string& lemma) {
    return R"({"tag":")" + tag + R"(","related":"r","lemma":")" + lemma +
           R"(","transliteration":"t","morphology":"m","gloss":"g","definition":"line one\nline two"})";
}

TEST_F(StudyEditions, LexiconLookup) {
    const std::string path = folder.file("library.sqlite");
    EXPECT_EQ(get_step_lexicon(path, "G25").value().size(), 0u);  // not installed
    // The lemmas a to f identify the senses in the checks below. The four G25 tags differ only
    // after the number, to test which of them an extended number selects. The first H430 sense is
    // an array in the same field order as the object keys, so its third element is the lemma.
    auto lexicons = edition_of("step-lexicons",
                               "[\"G25\",[" + sense("G0025", "a") + "," + sense("G0025A", "b") + "," +
                                   sense("G0025A more", "c") + "," + sense("G0025AB", "d") + "]]\n" +
                                   "[\"H430\",[[\"H0430G\",\"\",\"e\",\"\",\"\",\"\",\"\"]," + sense("H0430G", "f") + "]]\n",
                               2);
    ASSERT_TRUE(install(lexicons).ok());
    // Joining the lemmas shows in one string which senses were returned and in what order. A gtest
    // ASSERT cannot be used in a lambda that returns a value, so the success check is repeated
    // before the result is read.
    const auto lemmas = [&](const std::string& number) {
        std::string out;
        const auto senses = get_step_lexicon(path, number);
        EXPECT_TRUE(senses.ok()) << number << ": " << error_of(senses);
        if (senses.ok())
            for (const LexiconSense& s : *senses) out += s.lemma;
        return out;
    };
    EXPECT_EQ(lemmas("G25"), "abcd");
    // Surrounding spaces, lower case and leading zeros are all normalised before the record is
    // looked up, so this reaches the record stored under G25.
    EXPECT_EQ(lemmas("  g0025 "), "abcd");
    // A letter after the number reads the same G25 record and then filters it by tag. G0025A
    // matches alone or when followed by a space and more text, which gives b and c. The plain
    // G0025 and the longer G0025AB do not match.
    EXPECT_EQ(lemmas("G25A"), "bc");
    EXPECT_EQ(lemmas("g25a"), "bc");
    // Stored senses may take the array form; only object senses carry a tag the extended
    // lookup can match.
    EXPECT_EQ(lemmas("H430"), "ef");
    EXPECT_EQ(lemmas("H430g"), "f");
    // A well-formed number without a record gives an empty list, not an error, just as a library
    // without the edition does.
    EXPECT_EQ(lemmas("G26"), "");
    const std::string first =
        R"([{"tag":"G0025","related":"r","lemma":"a","transliteration":"t","morphology":"m","gloss":"g",)"
        R"("definition":"line one\nline two"},{"tag":"G0025A",)";
    // Comparing the beginning of the answer fixes the key order of a sense and shows that the line
    // break is written as an escape again.
    EXPECT_EQ(json::list_text(get_step_lexicon(path, "G25").value()).substr(0, first.size()), first);
    // A sense's emphasis is answered after its seven keys; one that does not fit its definition
    // ("line one\nline two", 17 units) is left out and the sense read as before.
    const std::string seven = R"("tag":"G7","related":"r","lemma":"a","transliteration":"t","morphology":"m","gloss":"g",)"
                              R"("definition":"line one\nline two")";
    // Both senses are alike except for the end of their range. The first range, 5 to 8, covers
    // "one"; the second ends at 18, one past the 17 units of the definition.
    auto marked = edition_of("step-lexicons",
                             "[\"G7\",[{" + seven + R"(,"emphasis":{"definition":[[5,8,"italic"]]}},{)" + seven +
                                 R"(,"emphasis":{"definition":[[5,18,"italic"]]}}]])" "\n",
                             1);
    ASSERT_TRUE(install(marked).ok());
    EXPECT_EQ(json::list_text(get_step_lexicon(path, "G7").value()),
              "[{" + seven + R"(,"emphasis":{"definition":[[5,8,"italic"]]}},{)" + seven + "}]");
    // These cover empty and blank input, a wrong letter, missing digits, six digits, two suffix
    // letters, an inner space, a non-ASCII letter and a letter between digits. The non-ASCII
    // literal is split in two because a hex escape would otherwise take in the digits 25 that
    // follow it.
    for (const char* bad : {"", "   ", "X25", "G", "G123456", "G25AB", "G 25", "\xC3\x9F" "25", "G2x5"})
        EXPECT_EQ(error_of(get_step_lexicon(path, bad)), "Enter a Greek or Hebrew Strong\u2019s number.") << bad;
}

// The lexicon edition the build makes from Strong's dictionaries: its built-in record describes
// the archive in the build's content host exactly (size, digest, record count), and once that
// archive is installed in a new library the lookup answers each number's dictionary sense.
TEST_F(StudyEditions, BuiltLexiconEditionInstallsAndAnswersStrongsNumbers) {
    const Edition* lexicons = find_study_edition("step-lexicons");
    ASSERT_NE(lexicons, nullptr);
    // The archive is read from the build folder, so the content host must have been built before
    // this test runs. Its path comes from the catalog's own object key, which ties the record to
    // the place where the build puts the file.
    const std::string archive =
        read_file(std::string(ELUVORA_BINARY_DIR) + "/content-host/app/" + lexicons->object.object_key);
    // A missing archive reads as an empty string. Stopping here reports that directly instead of
    // as a size and digest mismatch.
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(archive.size(), lexicons->object.download_bytes);
    EXPECT_EQ(sha256_hex(archive), lexicons->object.sha256);
    EXPECT_GT(lexicons->records, 14000u);  // every Greek and Hebrew number
    EXPECT_NE(lexicons->attribution.find("public domain"), std::string::npos);
    EXPECT_NE(lexicons->attribution.find("sword-dict-strongs-greek"), std::string::npos);

    const std::string path = folder.file("library.sqlite");
    {
        auto db = open();
        std::atomic<bool> cancel{false};
        ASSERT_TRUE(install_study_edition(db, *lexicons, archive, cancel).ok());
        // With no catalog argument the call compares against the built-in one, so this also shows
        // that the digest stored by the install equals the built-in record's.
        EXPECT_EQ(installed_study_editions(db).value(), std::vector<std::string>{"step-lexicons"});
    }
    auto love = get_step_lexicon(path, "G25");
    ASSERT_TRUE(love.ok()) << error_of(love);
    ASSERT_EQ(love->size(), 1u);
    // The built edition writes its tags without padding, unlike the G0025 style of the made-up
    // senses in the lookup test.
    EXPECT_EQ((*love)[0].tag, "G25");
    EXPECT_EQ((*love)[0].lemma, "\u1f00\u03b3\u03b1\u03c0\u03ac\u03c9");  // ἀγαπάω
    EXPECT_EQ((*love)[0].transliteration, "agap\u00e1\u014d");
    EXPECT_EQ((*love)[0].gloss, "(be-)love(-ed). Compare G5368.");
    EXPECT_NE((*love)[0].definition.find("to love (in a social or moral sense)"), std::string::npos);
    EXPECT_NE((*love)[0].related.find("G5368"), std::string::npos);
    EXPECT_EQ((*love)[0].morphology, "");

    // Lower case and a leading zero must lead to H430 in the built edition too.
    auto god = get_step_lexicon(path, "h0430");
    ASSERT_TRUE(god.ok()) << error_of(god);
    ASSERT_EQ(god->size(), 1u);
    EXPECT_EQ((*god)[0].tag, "H430");
    EXPECT_EQ((*god)[0].lemma, "\u05d0\u05dc\u05d4\u05d9\u05dd");  // אלהים
    EXPECT_EQ((*god)[0].related, "H433");
    EXPECT_NE((*god)[0].definition.find("gods in the ordinary sense"), std::string::npos);
    // The dictionary's italic "gods" (<hi rend="italic">), beside the plain definition.
    ASSERT_TRUE((*god)[0].emphasis);
    // Only the beginning is compared, because the definition may have further ranges after this
    // one. The end of a range is exclusive: 16 to 20 covers the four characters of "gods", which
    // the next check reads from the same place.
    EXPECT_EQ((*god)[0].emphasis->rfind(R"({"definition":[[16,20,"italic"])", 0), 0u) << *(*god)[0].emphasis;
    EXPECT_EQ((*god)[0].definition.substr(16, 4), "gods");
    EXPECT_NE((*god)[0].gloss.find("angels"), std::string::npos);
}

// ---- Downloads -------------------------------------------------------------------------

struct Recorder : host::Channel {
    // Messages may arrive from a different thread than the one running the test, so the list is
    // only changed under the lock.
    void send(std::string text) override {
        std::lock_guard lock(mutex);
        messages.push_back(std::move(text));
    }
    // Only messages of the installing phase are returned, so a test can compare them exactly
    // without depending on how many progress messages the transfer itself produced. The result is
    // a copy, so the caller needs no lock.
    std::vector<std::string> installing() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& m : messages)
            if (m.find("installing") != std::string::npos) out.push_back(m);
        return out;
    }
    std::mutex mutex;
    std::vector<std::string> messages;
};

// Certificates, server and engine are shared by the whole suite, while the library folder and the
// download manager are new for each test. The served files and the request count carry over
// between tests, so a test must compare the count with one it took itself.
class StudyDownloads : public StudyEditions {
protected:
    // The order matters: the certificate must be issued before the server loads it, and the server
    // must be running before its port is put into the engine's settings.
    static void SetUpTestSuite() {
        certificates_folder = new TempFolder();
        certificates = new test_support::TestCertificates(certificates_folder->path());
        certificates->issue("resources", {"resources.test"});
        server = new test_support::HttpsTestServer(*certificates, "resources");
        // The handler runs on the server's threads, hence the atomic counter and the lock around
        // the files. Counting comes first, so a request answered with 404 is counted too. The path
        // after /app/ is the object key.
        server->routes().Get("/app/(.*)", [](const httplib::Request& request, httplib::Response& response) {
            ++requests;
            std::lock_guard lock(files_mutex);
            auto found = files.find(request.matches[1]);
            // The comma expression sets the status and then yields void, so it can be returned
            // from a handler that has no return value.
            if (found == files.end()) return response.status = 404, void();
            response.set_content(found->second, "application/zip");
        });
        server->start();
        downloads::DownloadSettings settings;
        settings.hosting = {"https://content.test", "https://fallback.test"};
        settings.resource_base_text = R"({"baseUrl":"https://resources.test/app/"})";
        // The engine has to be given the test authority's certificate, since the server's
        // certificate is not issued by one that systems know.
        settings.ca_file = certificates->ca_file();
        // The entry has curl's form of host, port, target host and target port. With the first two
        // left empty it applies to every request, so the made-up host names reach the local server
        // without a name lookup.
        settings.connect_to = {"::127.0.0.1:" + std::to_string(server->port())};
        engine = new downloads::DownloadEngine(settings);
    }
    // Objects are deleted in the reverse order of their creation, so the engine goes before the
    // server it talks to, and the certificates outlive the server that uses them.
    static void TearDownTestSuite() {
        delete engine;
        delete server;
        delete certificates;
        delete certificates_folder;
    }
    static void serve(const std::string& key, const std::string& bytes) {
        std::lock_guard lock(files_mutex);
        files[key] = bytes;
    }
    // The result keeps a pointer to the editions, not a copy. The caller's vector must therefore
    // outlive it, so pass a named vector and not a temporary.
    StudySources sources(std::optional<scripture::HostedObject> package, const std::vector<Edition>& editions) {
        StudySources s;
        s.engine = engine;
        s.package = std::move(package);
        s.resource_base_text = R"({"baseUrl":"https://resources.test/app/"})";
        s.editions = &editions;
        return s;
    }
    // Without an id this fetches the study package; with one it fetches that edition. The
    // operation holds the manager's single slot until it is destroyed on return, which is why
    // repeated calls can all use the name op-1. Cancelling sets the flag before the download
    // begins.
    Status download(const std::optional<std::string>& id, const StudySources& s, Recorder* progress = nullptr,
                    bool cancelled = false) {
        auto operation = dl::begin_download_operation(manager, "op-1");
        EXPECT_TRUE(operation.ok());
        if (cancelled) operation->cancel_flag()->store(true);
        return download_study_resources(folder.file("library.sqlite"), id, *operation, progress, s);
    }

    dl::DownloadManager manager;
    static inline TempFolder* certificates_folder = nullptr;
    static inline test_support::TestCertificates* certificates = nullptr;
    static inline test_support::HttpsTestServer* server = nullptr;
    static inline downloads::DownloadEngine* engine = nullptr;
    static inline std::mutex files_mutex;
    static inline std::map<std::string, std::string> files;
    static inline std::atomic<int> requests{0};
};

TEST_F(StudyDownloads, PackageIsFetchedVerifiedAndInstalled) {
    // This is the smallest package the test needs: all lists are empty, so rows() shows nothing
    // but the install row afterwards.
    const std::string study = R"({"format":"eluvora-study","version":1,"entries":[],"verses":[],"references":[],"attribution":"Pkg"})";
    const std::string archive = zip_of("study.json", study);
    serve("study/pkg.zip", archive);
    const scripture::HostedObject object{"study/pkg.zip", sha256_hex(archive), archive.size()};
    const std::vector<Edition> none;
    Recorder progress;
    ASSERT_TRUE(download(std::nullopt, sources(object, none), &progress).ok());
    // The package reports its installing phase once, with zero received and no total, whereas an
    // edition reports its archive size in both fields.
    EXPECT_EQ(progress.installing(), std::vector<std::string>{R"({"phase":"installing","received":0,"total":null})"});
    EXPECT_EQ(rows(), "kjv-study|" + object.sha256 + "\n");
    // The package is fetched again even when installed.
    const int before = requests;
    ASSERT_TRUE(download(std::nullopt, sources(object, none)).ok());
    EXPECT_EQ(requests, before + 1);

    struct Case {
        std::string name;
        std::optional<scripture::HostedObject> object;
        std::string error;
        bool cancelled = false;
    };
    // The digest is still correct and the server sends the same bytes, so the stated size alone,
    // one byte too large, must be enough for a refusal.
    scripture::HostedObject wrong_size = object;
    wrong_size.download_bytes += 1;
    const std::vector<Case> cases = {
        {"no package", std::nullopt, "Study resources have not been prepared."},
        {"wrong size", wrong_size, "Resource checksum or size does not match the catalog. Nothing was installed."},
        {"bad key", scripture::HostedObject{"study/../x", object.sha256, object.download_bytes}, "Invalid resource object key."},
        {"cancelled", object, "Download cancelled.", true},
    };
    for (const Case& c : cases) {
        Recorder quiet;
        EXPECT_EQ(error_of(download(std::nullopt, sources(c.object, none), &quiet, c.cancelled)), c.error) << c.name;
        // A refused package must not announce that it is being installed, so verification has to
        // come before that message.
        EXPECT_TRUE(quiet.installing().empty()) << c.name;
    }
    // Every reply freed the slot.
    EXPECT_TRUE(dl::begin_download_operation(manager, "op-2").ok());
}

TEST_F(StudyDownloads, EditionsInstallOnceFromTheirCatalogRecord) {
    auto tsk = edition_of("tsk", "[\"JHN 3:16\",[[\"For God\"],[\"so loved\",\"ROM 5:8\"]]]\n", 1);
    serve(tsk.edition.object.object_key, tsk.archive);
    Edition missing_object = tsk.edition;
    missing_object.id = "step-lexicons";
    // A record without a digest describes an edition that has no archive yet. Its object key still
    // points at a file the server holds, so the refusal at the end of this test cannot come from a
    // missing file.
    missing_object.object.sha256.clear();
    const std::vector<Edition> catalog = {tsk.edition, missing_object};
    Recorder progress;
    ASSERT_TRUE(download("tsk", sources(std::nullopt, catalog), &progress).ok());
    const std::string size = std::to_string(tsk.archive.size());
    EXPECT_EQ(progress.installing(),
              std::vector<std::string>{R"({"phase":"installing","received":)" + size + R"(,"total":)" + size + "}"});
    auto db = open();
    EXPECT_EQ(installed_study_editions(db, catalog).value(), std::vector<std::string>{"tsk"});
    // The installed record is read back through the passage study. Its two inner lists become two
    // treasury items: the first has text only, and the second also has the reference ROM 5:8.
    auto study = get_passage_study(folder.file("library.sqlite"), "JHN", 3, "16").value();
    ASSERT_EQ(study.treasury.size(), 2u);
    EXPECT_EQ(study.treasury[1].reference, std::optional<std::string>("ROM 5:8"));

    // Installed with the catalog's digest: nothing is downloaded and no progress is sent.
    const int before = requests;
    Recorder quiet;
    ASSERT_TRUE(download("tsk", sources(std::nullopt, catalog), &quiet).ok());
    // No new request and no message means that the installed digest was checked before anything
    // was fetched. The package above behaves differently and is fetched on each call.
    EXPECT_EQ(requests, before);
    EXPECT_TRUE(quiet.messages.empty());

    // An edition id must match the catalog exactly. The package's install id is not an edition, an
    // empty id is not the same as no id, and case counts.
    for (const char* unknown : {"kjv-study", "", "TSK"})
        EXPECT_EQ(error_of(download(std::string(unknown), sources(std::nullopt, catalog))), "Unknown study edition.");
    EXPECT_EQ(error_of(download("step-lexicons", sources(std::nullopt, catalog))), "Study resources have not been prepared.");
}

TEST(StudyRoutes, DownloadTakesTheOneSlot) {
    TempFolder folder;
    testing::RouteCaller caller;
    caller.app().library_path = folder.file("library.sqlite");
    dl::DownloadManager manager;
    caller.app().downloads = &manager;
    caller.app().make_channel = [](const json::Value&) { return std::make_shared<Recorder>(); };
    // This operation occupies the slot for the whole test, so the route call below has to be
    // refused before it downloads anything. No study sources are set up here for that reason.
    auto held = dl::begin_download_operation(manager, "running");
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(error_of(caller.call("download_study_resources", R"({"operationId":"second","onProgress":1})")),
              "Another download is in progress. Wait for it to finish or cancel it first.");
    // The refused request must leave the running download alone: its cancel flag stays clear and
    // it keeps the slot.
    EXPECT_FALSE(held->cancel_flag()->load());
    EXPECT_FALSE(dl::begin_download_operation(manager, "other").ok());  // "running" still holds the slot
}

TEST(StudyRoutes, PassageStudyAndLexiconAnswerThroughTheDispatcher) {
    TempFolder folder;
    testing::RouteCaller caller;
    caller.app().library_path = folder.file("library.sqlite");
    // In a library with nothing installed the study is still a successful answer with empty lists,
    // and tagged is null. The whole text is compared, so the key order is fixed as well.
    EXPECT_EQ(caller.call("get_passage_study", R"({"bookCode":"JHN","chapter":3,"verse":"16"})").value(),
              R"({"installed":false,"attribution":"","tagged":null,"entries":[],"references":[],)"
              R"("installedEditions":[],"treasury":[],"referencesInstalled":false})");
    EXPECT_EQ(caller.call("get_step_lexicon", R"({"number":"H430"})").value(), "[]");
    // The verse must be sent as a string, since the number 16 is refused where "16" is accepted
    // above. The expected text is the first 40 characters of the message and ends inside the
    // command's name.
    EXPECT_EQ(error_of(caller.call("get_passage_study", R"({"bookCode":"JHN","chapter":3,"verse":16})")).substr(0, 40),
              "invalid args `verse` for command `get_pa");
}

}  // namespace
}  // namespace eluvora::study
