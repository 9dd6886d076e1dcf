// download_catalog_bible against a loopback HTTPS publisher and content host: a whole World
// English Bible as verse-per-line text and the Reina-Valera 1909 as USX books, both made at
// test time from Debian's SWORD modules, downloaded, installed and compared with the modules;
// the hosted JSON and chapter-page routes; the refusals before the slot; a cancel mid-download.
#include "downloads/engine.hpp"
#include "storage/database.hpp"
#include "support/sha256.hpp"
#include "catalogs/hosted.hpp"
#include "translations/builtin_bibles.hpp"
#include "translations/catalog_install.hpp"
#include "translations/remove_bible.hpp"

#include "support/https_test_server.hpp"
#include "translations/bibles_test_support.hpp"
#include "translations/kjv_pages.hpp"
#include "translations/sword_usx.hpp"
#include "translations/usx_test_support.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <map>
#include <mutex>
#include <thread>

namespace eluvora::scripture {
namespace {

using bibles_testing::error_of;
using bibles_testing::make_zip;
using bibles_testing::ZipItem;
using test_support::HttpsTestServer;
using test_support::TempFolder;
using test_support::TestCertificates;
using usx_testing::rows;
using namespace std::chrono_literals;

// Keeps the progress messages in memory. The lock is needed because the cancel test reads them on
// its own thread while the download sends from another.
class RecordingChannel : public host::Channel {
public:
    void send(std::string json_text) override {
        std::lock_guard lock(m_lock);
        m_messages.push_back(std::move(json_text));
    }
    // Returns a copy made under the lock, so a caller can walk through it while send still appends
    // to the original.
    std::vector<std::string> messages() {
        std::lock_guard lock(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};

// Publisher codes for the module's book names; SNG goes by the publishers' "SOL".
std::string publisher_code(const std::string& sword_name) {
    // Module names that the shared book list does not cover under these codes. They are looked up
    // first, and the shared list is the fallback.
    static const std::map<std::string, std::string> extra = {
        {"Tobit", "TOB"},          {"Judith", "JDT"},          {"Esther (Greek)", "ESG"},
        {"Wisdom", "WIS"},         {"Sirach", "SIR"},          {"Baruch", "BAR"},
        {"Prayer of Azariah", "S3Y"}, {"Susanna", "SUS"},      {"Bel and the Dragon", "BEL"},
        {"I Maccabees", "1MA"},    {"II Maccabees", "2MA"},    {"I Esdras", "1ES"},
        {"Prayer of Manasses", "PRM"}, {"Additional Psalm", "PSX"}, {"III Maccabees", "3MA"},
        {"II Esdras", "4ES"},      {"IV Maccabees", "4MA"},
    };
    if (auto found = extra.find(sword_name); found != extra.end()) return found->second;
    for (const auto& book : eluvora::testing::sword_book_names())
        if (book.sword_name == sword_name) return book.code == "SNG" ? "SOL" : std::string(book.code);
    // An empty code stands for an unknown name; the World English Bible test stops on it.
    return "";
}

// Turns a publisher code into the one the library stores, and returns other codes unchanged.
// Second Esdras, for example, is written to the archive as 4ES but is expected in the verses table
// as 2ES, so the tests build their lookup keys with this.
std::string library_code(const std::string& code) {
    static const std::map<std::string, std::string> renamed = {{"SOL", "SNG"}, {"PRM", "MAN"}, {"PSX", "PS2"}, {"4ES", "2ES"}};
    auto found = renamed.find(code);
    return found == renamed.end() ? code : found->second;
}

// The server, its certificates and the download engine are static and serve the whole suite, while
// every test gets its own library, download manager and channel. Served files and request counts
// are never reset between tests, so each test must use paths of its own, or a count from an
// earlier one would show up in its checks.
class CatalogDownload : public ::testing::Test {
protected:
    // The order follows the dependencies: the certificates are written into the folder, the server
    // presents them, and settings() reads both the CA file and the server's port, so the engine
    // has to come last.
    static void SetUpTestSuite() {
        folder = new TempFolder;
        certificates = new TestCertificates(folder->path());
        // These are the four hosts that settings() and the catalog entries use. A new host in a
        // test must be added here, or the certificate will not match its name.
        certificates->issue("hosts", {"publisher.test", "resources.test", "content.test", "fallback.test"});
        server = new HttpsTestServer(*certificates, "hosts");
        auto& r = server->routes();
        // Counts the request before any route is chosen, so paths that end in 404 are counted too.
        // Returning Unhandled lets the normal routes go on to answer.
        r.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(files_lock);
            ++requests[req.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Must be registered before the catch-all below, since httplib takes the first route that
        // matches. It promises 10,000,000 bytes but sends 4096 every 50 ms: about 2442 blocks, or
        // some two minutes, far longer than the cancel test waits.
        r.Get("/slow.zip", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(10'000'000, "application/zip", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                // When the pause reports false, the provider returns false as well, which ends the
                // response early.
                if (!server->pause(50ms)) return false;
                const std::string block(4096, 'z');
                return sink.write(block.data(), block.size());
            });
        });
        // Answers with whatever serve() stored for the path, and with 404 for anything else.
        r.Get("/.*", [](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(files_lock);
            auto found = files.find(req.path);
            if (found == files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "application/octet-stream");
        });
        server->start();
        engine = new eluvora::downloads::DownloadEngine(settings());
    }
    // Deletes in the reverse order of creation, so nothing outlives what it was built from.
    static void TearDownTestSuite() {
        delete engine;
        delete server;
        delete certificates;
        delete folder;
    }
    static eluvora::downloads::DownloadSettings settings() {
        eluvora::downloads::DownloadSettings s;
        s.hosting = {"https://content.test", "https://fallback.test"};
        s.resource_base_text = R"({"baseUrl":"https://resources.test/app/"})";
        s.publisher_hosts = {"publisher.test"};
        s.ca_file = certificates->ca_file();
        // The two empty fields at the front match any host and port, as in curl's connect-to form.
        // Every request therefore goes to the loopback server, while the URL keeps its own host
        // name for the certificate check.
        s.connect_to = {"::127.0.0.1:" + std::to_string(server->port())};
        return s;
    }
    // Takes the lock because the handlers read the map on the server's threads.
    static void serve(const std::string& path, std::string bytes) {
        std::lock_guard lock(files_lock);
        files[path] = std::move(bytes);
    }
    static int requests_of(const std::string& path) {
        std::lock_guard lock(files_lock);
        // The index operator adds a missing path with the value 0, so a path that was never asked
        // for gives 0.
        return requests[path];
    }
    // Joins the fixture's engine, which reaches only the loopback server, with the program's own
    // built-in archive.
    EditionSources sources() const { return {*engine, {"kjv", "web"}, library::builtin_bibles_archive()}; }

    // Blocks until the download has been installed or refused; a test that has to act in the
    // meantime runs it on another thread.
    Result<std::int64_t> download(const std::vector<CatalogBible>& catalog, const std::string& id,
                                  const std::string& operation = "op-test") {
        return download_catalog_bible(library_path, manager, catalog, id, operation, &channel, sources());
    }

    // The abbreviation is built from the length of the id: "kjv" gives T3 and "ebible-spaRV1909"
    // gives T16. Ids of equal length therefore clash on abbreviation and language when both go
    // into one library, unless the test sets another abbreviation.
    static CatalogBible entry(const std::string& id, const std::string& format, const std::string& url) {
        CatalogBible e;
        e.id = id;
        e.name = "Test " + id;
        e.abbreviation = "T" + std::to_string(id.size());
        e.language = "en";
        e.attribution = "Public domain.";
        e.format = format;
        e.download_url = url;
        return e;
    }

    inline static TempFolder* folder = nullptr;
    inline static TestCertificates* certificates = nullptr;
    inline static HttpsTestServer* server = nullptr;
    inline static eluvora::downloads::DownloadEngine* engine = nullptr;
    // Guards both files and requests, which the test thread and the server's threads share.
    inline static std::mutex files_lock;
    inline static std::map<std::string, std::string> files;
    inline static std::map<std::string, int> requests;

    TempFolder library_folder;
    // Depends on library_folder being declared first, since members are initialized in the order
    // of their declaration.
    std::string library_path = library_folder.file("data/library.sqlite");
    downloads::DownloadManager manager;
    RecordingChannel channel;
};

// Writes the module's verses as a verse-per-line archive, installs it through the full download
// route, and then compares the stored rows with the verses that went in.
TEST_F(CatalogDownload, WorldEnglishBibleFromVerseLines) {
    std::vector<publisher_testing::NamedModuleVerse> verses = publisher_testing::read_module_verses("engWEB2015eb");
    ASSERT_GT(verses.size(), 30000u) << "mod2imp engWEB2015eb failed: scripts/setup.sh installs sword-text-web";
    // The text begins with a UTF-8 byte order mark and its lines end in CRLF. If the reader kept
    // either, the first book code or the verse texts would no longer match.
    std::string text = "\xEF\xBB\xBF";
    std::map<std::string, std::string> expected;  // "CODE|chapter|label" -> text
    std::set<std::pair<std::string, std::uint32_t>> chapters;
    for (const auto& verse : verses) {
        const std::string code = publisher_code(verse.book);
        ASSERT_FALSE(code.empty()) << verse.book;
        // The key uses the library's code while the line written below uses the publisher's: a
        // verse of the Song of Songs goes out as "SOL 1:1 ..." and is looked up as "SNG|1|1".
        const std::string key = library_code(code) + "|" + std::to_string(verse.chapter) + "|" + verse.label;
        // Skips the repeat in the text as well as in the map, so both hold the first wording.
        if (expected.contains(key)) continue;  // the module lists a few verses twice
        text += code + " " + std::to_string(verse.chapter) + ":" + verse.label + " " + verse.text + "\r\n";
        expected[key] = verse.text;
        chapters.emplace(library_code(code), verse.chapter);
    }
    std::set<std::string> books;
    // The book and chapter totals in the entry are derived from the same verses as the text, so
    // they follow the installed module instead of fixed numbers.
    for (const auto& [book, chapter] : chapters) books.insert(book);
    const std::string zip = make_zip({{"engwebp_vpl/engwebp_vpl.txt", text},
                                      {"engwebp_about.htm", "<html><head></head><body><p>World English Bible &copy; "
                                                            "public domain.</p></body></html>"}});
    serve("/web/engwebp_vpl.zip", zip);

    CatalogBible web = entry("ebible-engwebp", "vpl", "https://publisher.test/web/engwebp_vpl.zip");
    web.vpl_file = "engwebp_vpl.txt";
    web.book_count = books.size();
    web.chapter_count = chapters.size();
    web.download_bytes = zip.size();
    web.extra["sha256"] = json::Value::from_string(sha256_hex(zip));
    // Makes the publisher's notice mandatory; its text is expected at the end of the stored
    // attribution.
    web.extra["sourceId"] = json::Value::from_string("engwebp");
    auto id = download({web}, "ebible-engwebp");
    ASSERT_TRUE(id.ok()) << id.error();

    auto db = library::open_library_database(library_path);
    ASSERT_TRUE(db.ok());
    const std::string t = std::to_string(*id);
    // The entry's own attribution comes first, then a blank line, a heading and the notice with
    // its entity decoded.
    EXPECT_EQ(rows(*db, "SELECT attribution FROM translations WHERE id=" + t),
              "Public domain.\n\nPublisher notice\nWorld English Bible \u00A9 public domain.");
    EXPECT_EQ(rows(*db, "SELECT catalog_id,source_url,sha256 FROM catalog_installs WHERE translation_id=" + t),
              "ebible-engwebp|https://publisher.test/web/engwebp_vpl.zip|" + sha256_hex(zip));
    auto statement = db->prepare("SELECT book_code,chapter,label,text FROM verses WHERE translation_id=?1");
    ASSERT_TRUE(statement.ok());
    statement->bind(1, *id);
    std::size_t compared = 0, differing = 0;
    while (*statement->step()) {
        const std::string key = statement->column_text(0) + "|" + statement->column_text(1) + "|" + statement->column_text(2);
        auto found = expected.find(key);
        ASSERT_NE(found, expected.end()) << key;
        // Every mismatch is counted, but only the first five are printed, which keeps a systematic
        // difference readable.
        if (found->second != statement->column_text(3) && ++differing <= 5)
            ADD_FAILURE() << key << ": " << statement->column_text(3) << " != " << found->second;
        ++compared;
    }
    // The loop finds rows that the module does not have; this count finds verses that never
    // reached the table.
    EXPECT_EQ(compared, expected.size());

    // Progress: the download's own messages, then installing; the slot is free again.
    const std::vector<std::string> messages = channel.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_TRUE(messages.front().starts_with("{\"phase\":\"downloading\"")) << messages.front();
    EXPECT_EQ(messages.back(), "{\"phase\":\"installing\",\"received\":0,\"total\":null}");
    // Beginning an operation succeeds only when none is running, so this shows that the finished
    // download gave up its slot.
    EXPECT_TRUE(downloads::begin_download_operation(manager, "after").ok());
}

TEST_F(CatalogDownload, ReinaValeraFromUsxBooks) {
    auto imp = eluvora::testing::read_sword_module("spaRV1909eb");
    ASSERT_TRUE(imp.ok()) << imp.error() << " (scripts/setup-tests.sh installs sword-text-sparv)";
    auto usx = eluvora::testing::imp_to_usx(*imp);
    ASSERT_TRUE(usx.ok()) << usx.error();
    std::vector<ZipItem> items;
    // The books sit two folders deep, so the route has to find them by the last part of their
    // names.
    for (const UsxFile& file : *usx) items.push_back({"release/USX_1/" + file.name, file.content});
    const std::string zip = make_zip(items);
    serve("/sparv/usx.zip", zip);

    CatalogBible rv = entry("ebible-spaRV1909", "usx", "https://publisher.test/sparv/usx.zip");
    rv.language = "es";
    rv.book_count = usx->size();
    // The wanted entry is second in the catalog, and the first one points to a path that is not
    // served. Taking the wrong entry would end in a failed download.
    auto id = download({entry("other", "usx", "https://publisher.test/none.zip"), rv}, "ebible-spaRV1909");
    ASSERT_TRUE(id.ok()) << id.error();
    auto db = library::open_library_database(library_path);
    ASSERT_TRUE(db.ok());
    std::string expected_counts;
    std::map<std::string, std::size_t> counts = eluvora::testing::imp_verse_counts(*imp);
    // Builds one "CODE|count" line for each book in the shared list's order, so the comparison
    // checks the stored book order as well as the counts. A book without verses would show as 0.
    for (const auto& book : eluvora::testing::sword_book_names())
        expected_counts += (expected_counts.empty() ? "" : "\n") + std::string(book.code) + "|" +
                           std::to_string(counts[std::string(book.code)]);
    EXPECT_EQ(rows(*db, "SELECT b.code,(SELECT COUNT(*) FROM verses v WHERE v.translation_id=b.translation_id AND "
                        "v.book_code=b.code) FROM books b WHERE b.translation_id=" + std::to_string(*id) +
                        " ORDER BY b.ordinal"),
              expected_counts);

    // Verse by verse, the stored text is the module's text. The module's plain text puts a
    // space wherever a word element ended ("ADAM , Seth"), so both are compared without spaces.
    const auto letters = [](std::string text) {
        // Removes every plain space, so "ADAM , Seth" and "ADAM, Seth" both become "ADAM,Seth".
        // Differences in spacing alone thus go unnoticed here.
        std::erase(text, ' ');
        return text;
    };
    std::map<std::string, std::string> module;
    for (const auto& verse : publisher_testing::read_module_verses("spaRV1909eb")) {
        const std::string code = library_code(publisher_code(verse.book));
        // emplace keeps the first text when the module repeats a verse.
        module.emplace(code + "|" + std::to_string(verse.chapter) + "|" + verse.label, letters(verse.text));
    }
    auto statement = db->prepare("SELECT book_code,chapter,label,text FROM verses WHERE translation_id=?1");
    ASSERT_TRUE(statement.ok());
    statement->bind(1, *id);
    std::size_t compared = 0, differing = 0;
    while (*statement->step()) {
        const std::string key = statement->column_text(0) + "|" + statement->column_text(1) + "|" + statement->column_text(2);
        auto found = module.find(key);
        ASSERT_NE(found, module.end()) << key;
        if (found->second != letters(statement->column_text(3)) && ++differing <= 5)
            ADD_FAILURE() << key << ": " << statement->column_text(3) << " != " << found->second;
        ++compared;
    }
    // Guards against a nearly empty table, for which the loop would find no difference.
    EXPECT_GT(compared, 31000u);
    EXPECT_EQ(differing, 0u);

    // The same entry again: install_translation's duplicate sentence, nothing added.
    EXPECT_EQ(error_of(download({rv}, "ebible-spaRV1909")),
              "A translation with this abbreviation and language is already installed. Use a different abbreviation "
              "for another edition.");
    // Still the one translation from the first download.
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM translations"), "1");
}

// Each refusal must come before the download slot is requested. The test holds the slot
// throughout, so a check made too late would answer with the sentence about another download.
TEST_F(CatalogDownload, RefusalsBeforeTheSlot) {
    CatalogBible planned = entry("planned", "usx", "");
    planned.download_url.reset();
    CatalogBible preparing = planned;
    preparing.id = "preparing";
    // A reason given as text replaces the standard sentence; the number in the next entry is not
    // text, so that one gets the standard sentence.
    preparing.extra["unavailableReason"] = json::Value::from_string("Resource hosting is being prepared.");
    CatalogBible numbered = planned;
    numbered.id = "numbered";
    numbered.extra["unavailableReason"] = json::Value::from_uint(3);
    // A publisher edition whose entry lists no books has no pages to fetch: refused by name
    // before the slot, never answered with the importer's sentence about zero files.
    CatalogBible bookless = entry("wordproject-kj", "wordproject", "https://publisher.test/kj/index.htm");
    bookless.name = "King James Version";
    bookless.extra["books"] = json::Value::array({});
    CatalogBible bookless_zip = bookless;
    bookless_zip.id = "wordproject-zip";
    bookless_zip.download_url = "https://publisher.test/kj.zip";
    // Here the book list is missing, while in the entry above it is present but empty. Both must
    // be refused alike, whether the address ends in .htm or .zip.
    bookless_zip.extra.erase("books");
    const std::vector<CatalogBible> catalog = {planned, preparing, numbered, bookless, bookless_zip};

    // A running download is not disturbed by any of these.
    auto running = downloads::begin_download_operation(manager, "running");
    ASSERT_TRUE(running.ok());
    // The catalog lookup answers first, even though the operation id is odd too.
    EXPECT_EQ(error_of(download(catalog, "missing", "bad id!")), "This Bible is outside the current download selection.");
    // Ids are compared with regard to case.
    EXPECT_EQ(error_of(download(catalog, "PLANNED")), "This Bible is outside the current download selection.");
    EXPECT_EQ(error_of(download(catalog, "planned")),
              "This edition is planned. Publisher files and offline permission are needed.");
    EXPECT_EQ(error_of(download(catalog, "preparing")), "Resource hosting is being prepared.");
    EXPECT_EQ(error_of(download(catalog, "numbered")),
              "This edition is planned. Publisher files and offline permission are needed.");
    EXPECT_EQ(error_of(download(catalog, "wordproject-kj")),
              "This build has no book list for King James Version, so its chapters cannot be downloaded.");
    EXPECT_EQ(error_of(download(catalog, "wordproject-zip")),
              "This build has no book list for King James Version, so its chapters cannot be downloaded.");
    EXPECT_EQ(requests_of("/kj/index.htm") + requests_of("/kj.zip"), 0);
    // The counterpart to the cases above: a valid entry gets past the refusals and then meets the
    // occupied slot, which proves that it was held all along.
    CatalogBible kjv = entry("kjv", "json", "bundled://kjv");
    EXPECT_EQ(error_of(download({kjv}, "kjv")),
              "Another download is in progress. Wait for it to finish or cancel it first.");
    EXPECT_TRUE(channel.messages().empty());
}

TEST_F(CatalogDownload, BuiltInBibleMakesNoRequest) {
    CatalogBible kjv;
    for (const CatalogBible& candidate : hosted_catalog_bibles())
        if (candidate.id == "kjv") kjv = candidate;
    ASSERT_EQ(kjv.id, "kjv");
    auto id = download({kjv}, "kjv");
    ASSERT_TRUE(id.ok()) << id.error();
    // The full list is compared, so a single downloading message would fail the test.
    EXPECT_EQ(channel.messages(), std::vector<std::string>{"{\"phase\":\"installing\",\"received\":0,\"total\":null}"});
    auto db = library::open_library_database(library_path);
    EXPECT_EQ(rows(*db, "SELECT catalog_id,source_url FROM catalog_installs"), "kjv|bundled://kjv");

    // Removed with a highlight and a position, installed again: both come back.
    const std::string t = std::to_string(*id);
    // Adds a highlight and a reading position by hand, so there is something to keep when the
    // Bible is removed.
    ASSERT_TRUE(db->exec("INSERT INTO highlights VALUES(" + t + ",'JHN',3,'16','blue',5);"
                         "INSERT INTO reading_positions VALUES(" + t + ",'PSA',23,6)").ok());
    ASSERT_TRUE(remove_bible(library_path, manager, *id).ok());
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM translations"), "0");
    auto again = download({kjv}, "kjv", "op-again");
    ASSERT_TRUE(again.ok()) << again.error();
    // The second install may have another id, so the kept study is looked up under the new one.
    const std::string u = std::to_string(*again);
    EXPECT_EQ(rows(*db, "SELECT book_code,chapter,verse,color FROM highlights WHERE translation_id=" + u), "JHN|3|16|blue");
    EXPECT_EQ(rows(*db, "SELECT book_code,chapter FROM reading_positions WHERE translation_id=" + u), "PSA|23");
    // The kept rows must be gone once restored, or a later install could bring them back again.
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM removed_bible_study"), "0");
}

TEST_F(CatalogDownload, CancelDuringTheDownloadInstallsNothing) {
    CatalogBible slow = entry("slow", "usx", "https://publisher.test/slow.zip");
    // The download blocks, so it runs on its own thread. The lambda works on this test's locals by
    // reference; they stay valid because a future from std::async waits for its task when
    // destroyed.
    auto result = std::async(std::launch::async, [&] { return download({slow}, "slow", "op-slow"); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (channel.messages().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    // The first message shows that the operation is under way and holds the slot; before that, the
    // cancel could arrive too early to find it.
    ASSERT_FALSE(channel.messages().empty());
    // A second download is refused while the first runs.
    EXPECT_EQ(error_of(download({slow}, "slow", "op-second")),
              "Another download is in progress. Wait for it to finish or cancel it first.");
    ASSERT_TRUE(downloads::cancel_download(manager, "op-slow").ok());
    // The whole body would take about two minutes, so a result within 10 seconds cannot come from
    // a completed transfer.
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(error_of(result.get()), "Download cancelled.");
    // A cancelled download must free the slot too, or no other could start.
    EXPECT_TRUE(downloads::begin_download_operation(manager, "next").ok());
    auto db = library::open_library_for_command(library_path);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM translations"), "0");
}

TEST_F(CatalogDownload, HostedJsonPackage) {
    // Two books of one chapter each, which matches the book and chapter counts of 2 set below.
    const std::string package = bibles_testing::envelope(
        R"({"OBA":{"name":"Obadiah","chapters":{"1":{"1":"The vision of Obadiah."}}},)"
        R"("JUD":{"name":"Jude","chapters":{"1":{"1":"Jude, a servant."}}}})");
    const std::string zip = make_zip({{"bible.json", package}});
    serve("/app/bibles/pair.zip", zip);
    CatalogBible hosted = entry("hosted-pair", "json", "https://resources.test/app/bibles/pair.zip");
    hosted.book_count = 2;
    hosted.chapter_count = 2;
    hosted.download_bytes = zip.size();
    hosted.extra["objectKey"] = json::Value::from_string("bibles/pair.zip");
    hosted.extra["sha256"] = json::Value::from_string(sha256_hex(zip));
    auto id = download({hosted}, "hosted-pair");
    ASSERT_TRUE(id.ok()) << id.error();
    auto db = library::open_library_database(library_path);
    EXPECT_EQ(rows(*db, "SELECT source_url,sha256 FROM catalog_installs"),
              "https://resources.test/app/bibles/pair.zip|" + sha256_hex(zip));

    // Reuses the entry under a new id and abbreviation, so it cannot be refused as a duplicate.
    // The served file and its size stay right, which leaves the checksum as the only cause.
    hosted.id = "hosted-bad";
    hosted.abbreviation = "HB";
    hosted.extra["sha256"] = json::Value::from_string(sha256_hex("other"));
    EXPECT_EQ(error_of(download({hosted}, "hosted-bad")),
              "Resource checksum or size does not match the catalog. Nothing was installed.");
}

TEST_F(CatalogDownload, PublisherChapterPages) {
    // Two books of the KJV as one page per chapter; each book's first page is also chapter 1.
    const std::vector<publisher_testing::ModuleVerse> kjv = publisher_testing::read_kjv_module();
    ASSERT_FALSE(kjv.empty());
    std::vector<publisher_testing::ModuleVerse> two;
    // Book numbers in the module start at 0, so this keeps Genesis and Exodus.
    for (const auto& verse : kjv)
        if (verse.book < 2) two.push_back(verse);
    std::size_t pages = 0;
    for (auto& [name, content] : publisher_testing::kjv_pages(two, false)) {
        serve("/" + name, content);
        ++pages;
    }
    std::vector<json::Value> list;
    // Each book gives only the address of its first page; the other chapter pages have to be
    // worked out from it.
    list.push_back(publisher_testing::kjv_book(1, "GEN", "Genesis", "https://publisher.test/kj/01/1.htm"));
    list.push_back(publisher_testing::kjv_book(2, "EXO", "Exodus", "https://publisher.test/kj/02/1.htm"));
    CatalogBible pages_entry = entry("wp-kj", "wordproject", "https://publisher.test/kj/index.htm");
    pages_entry.extra["books"] = json::Value::array(std::move(list));
    pages_entry.book_count = 2;
    auto id = download({pages_entry}, "wp-kj");
    ASSERT_TRUE(id.ok()) << id.error();
    // Genesis has 50 chapters and Exodus 40.
    EXPECT_EQ(pages, 90u);
    // The first page serves both as the book's address and as chapter 1, and must still be fetched
    // only once.
    EXPECT_EQ(requests_of("/kj/01/1.htm"), 1);
    EXPECT_EQ(requests_of("/kj/01/2.htm"), 1);
    auto db = library::open_library_database(library_path);
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM chapters WHERE translation_id=" + std::to_string(*id)), "90");
    // One message per chapter page, then installing.
    EXPECT_EQ(channel.messages().size(), 91u);
}

}  // namespace
}  // namespace eluvora::scripture
