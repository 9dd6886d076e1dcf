// The public catalog refresh against a loopback content host: the base host and the fallback
// host answer in the ways a real host fails (broken, oversized, wrong schema, slow), and an
// injectable clock drives the 900-second rule. Also the content host folder that the build
// makes, served as it is.
#include "catalogs/bible_catalog.hpp"
#include "catalogs/public_catalog.hpp"
#include "support/https_test_server.hpp"
#include "support/sha256.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace eluvora::catalogs {
namespace {

using namespace std::chrono_literals;
using test_support::HttpsTestServer;
using test_support::TempFolder;
using test_support::TestCertificates;

// Tests the catalog refresh with one local HTTPS server that plays several hosts, told apart by
// the Host header. A test sets how the base and fallback hosts answer through two shared HostState
// records, which SetUp resets, and then loads through a Process that has its own empty memory
// cache and a clock moved by hand. The revision in the result tells where the catalog came from: a
// host, the cache file or the built-in copy. The last test points the same machinery at the folder
// made by the build.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary, so the file is closed and its bytes are on disk when the statement
// ends. Missing parent directories are not created; callers make them first.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A valid catalog for the test hosts, told apart by its revision.
std::string catalog_text(const std::string& revision, const std::string& host = "content.test") {
    // The revision is pasted in without escaping, which lets a case plant a broken UTF-8 byte. The
    // host goes into the download address, so a host outside the configured two gives well-formed
    // JSON that fails validation.
    return R"({"schema":1,"revision":")" + revision + R"(","bibles":[{"id":"asv","name":"American Standard","abbreviation":"ASV",)"
           R"("language":"en","languageName":"English","description":"","attribution":"","license":"","licenseUrl":"",)"
           R"("sourceUrl":"","downloadUrl":"https://)" + host + R"(/bibles/asv/v1/bible.zip","format":"vpl","vplFile":"asv.txt",)"
           R"("bookCount":66,"downloadBytes":10,"sha256":")" + std::string(64, 'b') + R"("}],"audio":[]})";
}

enum class Answer { Good, Broken, SchemaTwo, Oversized, Slow, Missing };

// The answer and the counter are atomic because server threads use them while the test body sets
// and reads them.
struct HostState {
    std::atomic<Answer> answer{Answer::Good};
    std::atomic<int> requests{0};
    std::string revision;
};

class PublicCatalogTest : public ::testing::Test {
protected:
    // Order matters: the certificates are written into the folder, the server is built from the
    // certificates, and the routes are in place before it starts. The set is made once and shared
    // by the tests of this fixture.
    static void SetUpTestSuite() {
        folder = new TempFolder();
        certificates = new TestCertificates(folder->path());
        certificates->issue("hosts", {"content.test", "fallback.test", "content.eluvora.invalid",
                                      "content-fallback.eluvora.invalid"});
        server = new HttpsTestServer(*certificates, "hosts");
        server->routes().Get("/catalog.json", [](const httplib::Request& req, httplib::Response& res) {
            // The build's own host names are served from the folder before the request is counted,
            // so they do not touch the counters or scripted answers of base and fallback.
            if (req.get_header_value("Host").ends_with(".invalid")) return serve_built_folder(req, res);
            HostState& host = req.get_header_value("Host").starts_with("fallback") ? fallback : base;
            // Counted before the answer is chosen, so a failed or slow reply counts as a request
            // too.
            ++host.requests;
            switch (host.answer.load()) {
                case Answer::Good: res.set_content(catalog_text(host.revision), "application/json"); break;
                case Answer::Broken: res.set_content(R"({"schema":1,"revision")", "application/json"); break;
                case Answer::SchemaTwo:
                    res.set_content(R"({"schema":2,"revision":"x","bibles":[],"audio":[]})", "application/json");
                    break;
                // One byte above 2,000,000, the largest size the cache file test still accepts.
                case Answer::Oversized: res.set_content(std::string(2'000'001, ' '), "application/json"); break;
                case Answer::Slow:
                    // Waits up to 300 times 10 ms, about 3 s, well beyond the 1 s request timeout
                    // in settings(). The stopping() check ends the wait early so that shutdown is
                    // not held up.
                    for (int i = 0; i < 300 && !server->stopping(); ++i) std::this_thread::sleep_for(10ms);
                    res.set_content(catalog_text(host.revision), "application/json");
                    break;
                case Answer::Missing: res.status = 404; break;
            }
        });
        server->routes().Get("/(?:bibles|app)/.*", serve_built_folder);
        server->start();
    }
    static void TearDownTestSuite() {
        // Deleted in reverse order of creation, so the server is gone before the certificates and
        // the folder they were written to.
        delete server;
        delete certificates;
        delete folder;
    }

    // The build's content host folder, served under the build's host names as any static web
    // server would serve it.
    static void serve_built_folder(const httplib::Request& req, httplib::Response& res) {
        const std::string bytes = read_file(std::string(ELUVORA_BINARY_DIR) + "/content-host" + req.path);
        // read_file returns an empty string for a file it cannot open, so a missing file becomes a
        // 404 here, and so does an empty one.
        if (bytes.empty() || req.path.find("..") != std::string::npos) {
            res.status = 404;
            return;
        }
        res.set_content(bytes, "application/octet-stream");
    }

    void SetUp() override {
        // The host records are static and outlive a single test, so answers and counts left by the
        // previous one have to be cleared.
        for (HostState* host : {&base, &fallback}) {
            host->answer = Answer::Good;
            host->requests = 0;
        }
        base.revision = "base";
        fallback.revision = "fallback";
    }

    static downloads::DownloadSettings settings(downloads::ContentHosting hosting) {
        downloads::DownloadSettings s;
        s.hosting = std::move(hosting);
        s.resource_base_text = R"({"baseUrl":"https://content.test/app/"})";
        s.ca_file = certificates->ca_file();
        // The two empty leading parts match any host and port, so each connection goes to the
        // local server while the address, the Host header and the certificate name stay those of
        // the real URL. The port is known only once the server runs.
        s.connect_to = {"::127.0.0.1:" + std::to_string(server->port())};
        s.catalog_request_timeout = 1s;
        // A build whose content base is a file: URL reads its carried copy: the build's folder.
        s.content_folder = std::string(ELUVORA_BINARY_DIR) + "/content-host";
        return s;
    }

    // A fresh process's view: an empty cache, and a clock the test moves.
    struct Process {
        PublicCatalogCache cache;
        downloads::DownloadEngine engine;
        // Starts 10,000 s past the clock's zero point, far more than 900 s, so a time of zero
        // cannot pass for a recent refresh.
        std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::time_point{} + 10000s;
        PublicCatalogSource source;
        // Members are initialised in the order they are declared, so source must stay below the
        // cache and engine it is built from. Its clock lambda captures this and reads the clock
        // member at call time, which is how moving the clock takes effect; a Process must
        // therefore stay where it was made.
        explicit Process(downloads::ContentHosting hosting = {"https://content.test", "https://fallback.test"})
            : engine(settings(hosting)), source{cache, engine, hosting, [this] { return clock; }} {}
        std::string revision(const std::filesystem::path& dir) { return load_public_content_catalog(dir, source)->revision; }
    };

    TempFolder library;
    // The data folder does not exist at first. A test that writes the cache file itself has to
    // create it, while a successful fetch creates it on its own.
    std::filesystem::path dir() const { return library.path() / "data"; }
    std::filesystem::path cache_file() const { return dir() / PUBLIC_CATALOG_FILE_NAME; }

    static inline TempFolder* folder = nullptr;
    static inline TestCertificates* certificates = nullptr;
    static inline HttpsTestServer* server = nullptr;
    static inline HostState base, fallback;
};

// Differs from the revisions the hosts and cache files use here, so seeing it means the built-in
// catalog was served. It has to follow the revision of the generated catalog.
const std::string bundled_revision = "1";

TEST_F(PublicCatalogTest, AsksAtMostOnceIn900Seconds) {
    Process process;
    EXPECT_EQ(process.revision(dir()), "base");
    process.clock += 899s;
    // Changed before the second load, so a request made too early would show up as "newer". At 899
    // s the old catalog stands with one request counted; one second later, at exactly 900 s, the
    // host is asked again.
    base.revision = "newer";
    EXPECT_EQ(process.revision(dir()), "base");
    EXPECT_EQ(base.requests, 1);
    process.clock += 1s;
    EXPECT_EQ(process.revision(dir()), "newer");
    EXPECT_EQ(base.requests, 2);
    EXPECT_EQ(current_content_catalog(process.cache)->revision, "newer");
}

TEST_F(PublicCatalogTest, FallsBackToTheSecondHostWhenTheFirstFails) {
    for (Answer answer : {Answer::Broken, Answer::SchemaTwo, Answer::Oversized, Answer::Missing}) {
        // A new Process has no catalog in memory and no earlier refresh, so the 900-second rule
        // does not suppress the request for the next answer.
        Process process;
        base.answer = answer;
        EXPECT_EQ(process.revision(dir()), "fallback") << static_cast<int>(answer);
        // The file holds the bytes as received, not a catalog written out again, so the comparison
        // is exact.
        EXPECT_EQ(read_file(cache_file()), catalog_text("fallback")) << "the fallback's bytes are cached";
    }
}

TEST_F(PublicCatalogTest, SlowHostTimesOutAndTheFallbackAnswers) {
    Process process;
    base.answer = Answer::Slow;
    EXPECT_EQ(process.revision(dir()), "fallback");
}

TEST_F(PublicCatalogTest, NoHostAndNoCacheGivesTheBuiltInCatalogUntilTheNextRefreshIsDue) {
    Process process;
    base.answer = fallback.answer = Answer::Broken;
    EXPECT_EQ(process.revision(dir()), bundled_revision);
    // The base host recovers, but the failed attempt started the 900-second wait, so at 899 s it
    // is not asked and the built-in catalog stays. That catalog is not written to the cache file
    // either.
    base.answer = Answer::Good;
    process.clock += 899s;
    EXPECT_EQ(process.revision(dir()), bundled_revision);
    EXPECT_EQ(base.requests, 1) << "a failed refresh still counts";
    EXPECT_FALSE(std::filesystem::exists(cache_file()));
}

TEST_F(PublicCatalogTest, CacheSurvivesARestartAndIsReadOnlyWhileNoCatalogIsInMemory) {
    {
        Process first;
        EXPECT_EQ(first.revision(dir()), "base");
    }
    // The temporary file must not remain beside the finished cache file.
    EXPECT_FALSE(std::filesystem::exists(dir() / "public-content-catalog.json.tmp"));
    base.answer = fallback.answer = Answer::Missing;
    // Shares the directory with the first run but not its memory, so with both hosts failing the
    // catalog can only come from the file.
    Process second;
    EXPECT_EQ(second.revision(dir()), "base") << "from the cache file of the first run";
    write_file(cache_file(), catalog_text("changed on disk"));
    // Makes a refresh due again. Both hosts still fail, and the catalog in memory is kept even
    // though the file now holds a different valid one.
    second.clock += 900s;
    EXPECT_EQ(second.revision(dir()), "base") << "the cache file is not read again";
}

TEST_F(PublicCatalogTest, UnusableCacheFilesAreIgnored) {
    base.answer = fallback.answer = Answer::Missing;
    std::filesystem::create_directories(dir());
    const std::string valid = catalog_text("cached");
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The two size cases pad the same valid text with spaces, which JSON allows at the end, so the
    // one byte between them decides the result. In the "not UTF-8" case 0xC3 opens a two-byte
    // sequence, but a quote follows it.
    const Case cases[] = {
        {"broken", R"({"schema":1,)", bundled_revision},
        {"text after the brace", valid + "x", bundled_revision},
        {"not UTF-8", catalog_text("\xc3"), bundled_revision},
        {"fails validation", catalog_text("cached", "elsewhere.test"), bundled_revision},
        {"2,000,001 bytes", valid + std::string(2'000'001 - valid.size(), ' '), bundled_revision},
        {"2,000,000 bytes", valid + std::string(2'000'000 - valid.size(), ' '), "cached"},
        {"trailing line breaks", valid + "\n\r\n", "cached"},
    };
    for (const Case& c : cases) {
        write_file(cache_file(), c.bytes);
        // Created after the file is written and anew for each case, since a Process that already
        // holds a catalog would not read the file.
        Process process;
        EXPECT_EQ(process.revision(dir()), c.expected) << c.name;
    }
}

TEST_F(PublicCatalogTest, FetchCreatesTheLibraryDirectoryAndAFailedCacheWriteStillServes) {
    Process process;
    EXPECT_EQ(process.revision(dir() / "deeper"), "base");
    EXPECT_EQ(read_file(dir() / "deeper" / PUBLIC_CATALOG_FILE_NAME), catalog_text("base"));

    // A directory in the temporary file's place makes the write fail.
    Process blocked;
    std::filesystem::create_directories(dir() / "blocked" / "public-content-catalog.json.tmp");
    // The fetched catalog is returned and kept in memory although it could not be saved; the
    // failed write is not reported as a failed load.
    EXPECT_EQ(blocked.revision(dir() / "blocked"), "base");
    EXPECT_EQ(current_content_catalog(blocked.cache)->revision, "base");
    EXPECT_FALSE(std::filesystem::exists(dir() / "blocked" / PUBLIC_CATALOG_FILE_NAME));
}

TEST_F(PublicCatalogTest, CommandNeedsALibraryDirectory) {
    Process process;
    // A bare file name has no parent directory to hold the cache file, so the command refuses it
    // before contacting a host, as the zero count below shows.
    auto reply = get_public_content_catalog("library.sqlite", process.source);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "Missing library directory.");
    EXPECT_EQ(base.requests, 0);
    auto good = get_public_content_catalog((dir() / "library.sqlite").string(), process.source);
    ASSERT_TRUE(good.ok());
    // The served text has no direction or chapterCount, yet the reply has "ltr" and null. The
    // reply is thus written from the parsed record with its defaults filled in, not passed through
    // from the host.
    EXPECT_NE(good->find(R"("sourceUrl":"","downloadUrl":"https://content.test/bibles/asv/v1/bible.zip","format":"vpl","vplFile":"asv.txt","bookCount":66,"downloadBytes":10,"direction":"ltr","chapterCount":null,"sha256":")"),
              std::string::npos)
        << *good;
}

// The folder the build makes is a working content host: read as the program's carried copy
// (or served as static files under the build's own host names when its base is https), its
// catalog is accepted and its Bible archives download intact.
TEST_F(PublicCatalogTest, BuiltContentHostFolderServesItsOwnCatalog) {
    // Uses the hosting the build was configured with instead of the test hosts, so the addresses
    // inside the generated catalog fit the hosts it is checked against.
    const downloads::ContentHosting build = downloads::load_content_hosting();
    Process process(build);
    SharedContentCatalog fetched = load_public_content_catalog(dir(), process.source);
    EXPECT_EQ(read_file(cache_file()), std::string(bundled_content_catalog_text()));
    ASSERT_EQ(fetched->bibles.size(), 2u);
    const std::atomic<bool> never{false};
    for (const CatalogBible& entry : fetched->bibles) {
        auto body = process.engine.download_bytes(*entry.download_url, 30'000'000, never, nullptr);
        ASSERT_TRUE(body.ok()) << body.error();
        // Size and digest are both compared with the catalog entry, so a shortened or altered
        // archive fails here.
        EXPECT_EQ(body->size(), entry.download_bytes);
        EXPECT_EQ(sha256_hex(body->view()), entry.extra.at("sha256").text);
    }
}

}  // namespace
}  // namespace eluvora::catalogs
