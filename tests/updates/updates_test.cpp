// The self-update against a loopback HTTPS update service: a test CA, the name updates.test
// sent to 127.0.0.1, and a service whose channel, manifest and installer each test publishes
// (or spoils) itself.
#include "support/https_test_server.hpp"
#include "support/sha256.hpp"
#include "support/temp_folder.hpp"
#include "updates/commands.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace eluvora::updates {
namespace {

using test_support::HttpsTestServer;
using test_support::TestCertificates;
namespace fs = std::filesystem;

// These sentences are compared whole with the error text of the update commands, so rewording one
// there means changing it here as well.
const std::string unreachable = "Could not reach the update service. Check your connection and try again.";
const std::string unverified = "The update information could not be verified.";
const std::string unavailable = "The update download is unavailable. Try again.";
const std::string interrupted = "The update download was interrupted. Try again.";
const std::string missing = "The downloaded update is missing. Download it again.";
const std::string changed = "The available update changed. Check again.";
const std::string download_first = "Download the update before opening the installer.";
// The address has no port. The server's real port comes in only through connect_to in SetUp.
const std::string base = "https://updates.test";

// Deterministic bytes that cycle through 23 letters from the seed, so 'a' gives a to w and then a
// again. The same size and seed give the same digest, while another seed gives equal length with
// different content, which the wrong digest case relies on.
std::string pattern(std::size_t size, char seed = 'a') {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i % 23);
    return out;
}

// How the installer route misbehaves.
enum class InstallerMode { Normal, Redirect, CutOff };

// What the service serves; tests change it under the lock.
struct Service {
    // The route handlers hold this while they read the documents, so a test must let go of it
    // before it calls an update command. Otherwise the handler would wait for the test and the
    // test for the reply.
    std::mutex lock;
    std::string channel, manifest, installer;
    int channel_status = 200;
    InstallerMode mode = InstallerMode::Normal;
    // Atomic because the handlers count a request before they take the lock, and tests reset and
    // compare the counts without it.
    std::atomic<int> manifest_requests{0}, installer_requests{0};
};

// Keeps progress messages in the order they were sent. Both methods lock, and messages() returns a
// copy, so a test can walk through the list even if another thread is still sending.
class RecordingChannel : public host::Channel {
public:
    void send(std::string text) override {
        std::lock_guard lock(m_lock);
        m_messages.push_back(std::move(text));
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};

// One HTTPS server and its certificates serve the whole suite, while the download folder, the
// environment, the prepared record and the recorded opener calls are new for each test. A test
// publishes documents into the shared service, runs a command with env, and then looks at the
// reply, the folder and the request counts.
class UpdatesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates_folder = new test_support::TempFolder();
        certificates = new TestCertificates(certificates_folder->path());
        // The certificate also covers other.test, so a manifest address on that host is not
        // refused merely because the certificate lacks the name.
        certificates->issue("updates", {"updates.test", "other.test"});
        server = new HttpsTestServer(*certificates, "updates");
        auto& r = server->routes();
        // The handlers capture nothing and reach the service through the static member, so they
        // stay valid from one test fixture to the next.
        r.Get("/channels/alpha.json", [](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(service.lock);
            res.status = service.channel_status;
            if (res.status == 301) res.set_header("Location", base + "/channels/beta.json");
            res.set_content(service.channel, "application/json");
        });
        // One manifest is served whatever version the path names. The count rises before anything
        // else, so it tells whether the client asked at all, not whether it liked the answer.
        r.Get(R"(/v[^/]+/release-manifest.json)", [](const httplib::Request&, httplib::Response& res) {
            ++service.manifest_requests;
            std::lock_guard lock(service.lock);
            res.set_content(service.manifest, "application/json");
        });
        // Only names that begin with Eluvora_ under a version folder match. The redirect target
        // /elsewhere.deb matches neither this route nor its count.
        r.Get(R"(/v[^/]+/Eluvora_[^/]+)", [](const httplib::Request&, httplib::Response& res) {
            ++service.installer_requests;
            std::lock_guard lock(service.lock);
            if (service.mode == InstallerMode::Redirect) {
                res.status = 302;
                res.set_header("Location", base + "/elsewhere.deb");
                return;
            }
            if (service.mode == InstallerMode::CutOff) {
                // Declares the whole installer and closes the connection halfway.
                const std::string half = service.installer.substr(0, service.installer.size() / 2);
                // The provider runs after the handler has returned and released the lock, so it
                // owns a copy of the half. For 200000 bytes the response declares 200000, the
                // first call writes 100000, and the second call sees offset 100000 and returns
                // false, which ends the transfer. The installer needs at least two bytes, as an
                // empty half would never move the offset past 0.
                res.set_content_provider(service.installer.size(), "application/octet-stream",
                                         [half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             if (offset > 0) return false;
                                             sink.write(half.data(), half.size());
                                             return true;
                                         });
                return;
            }
            res.set_content(service.installer, "application/octet-stream");
        });
        // Started last, so no request can arrive before its route is registered.
        server->start();
    }
    static void TearDownTestSuite() {
        // Released in the reverse order of creation: the server was built from the certificates,
        // and those live in the folder.
        delete server;
        delete certificates;
        delete certificates_folder;
    }

    // The service outlives a single test, so status, mode and counts left by the previous test are
    // put back here. The documents are not cleared, so a test publishes its own before it checks
    // for an update.
    void SetUp() override {
        std::lock_guard lock(service.lock);
        service.channel_status = 200;
        service.mode = InstallerMode::Normal;
        service.manifest_requests = 0;
        service.installer_requests = 0;
        env.service.base_url = base;
        env.service.ca_file = certificates->ca_file();
        // In curl's connect-to form, the empty host and port in front match any request, so both
        // test host names end up at the loopback server.
        env.service.connect_to = {"::127.0.0.1:" + std::to_string(server->port())};
        // The running version that published ones are measured against: 0.1.6 and below count as
        // current, 0.2.0 as newer.
        env.running = *parse_semantic_version("0.1.6");
        // Only names the folder and does not create it. A test that needs it before a download has
        // to create it itself.
        env.folder = [this]() -> Result<std::string> { return folder.file("Eluvora Updates"); };
        // The first callback opens a file and the second shows it in its folder. The path is
        // recorded even when opening fails, and system_opens is read at each call, so a test can
        // flip it halfway.
        env.opener = {[this](const std::string& p) -> Status {
                          opened.push_back(p);
                          return system_opens ? ok() : Status(fail("no handler"));
                      },
                      [this](const std::string& p) -> Status {
                          revealed.push_back(p);
                          return ok();
                      }};
    }

    // The pieces are pasted in without escaping: version must need none, and assets_json must
    // already be a complete JSON array.
    static std::string manifest_for(const std::string& version, const std::string& assets_json) {
        return R"({"schema":1,"version":")" + version + R"(","assets":)" + assets_json + "}";
    }
    static std::string asset_json(const std::string& name, std::uint64_t bytes, const std::string& digest) {
        return R"({"name":")" + name + R"(","bytes":)" + std::to_string(bytes) + R"(,"sha256":")" + digest + R"("})";
    }
    // Publishes a release whose channel, manifest and installer all agree.
    static void publish(const std::string& version, const std::string& installer, std::string assets = "") {
        const std::string name = "Eluvora_" + version + "_linux-amd64.deb";
        // Without assets, the entry is worked out from the installer, so size and digest match.
        // With assets, the caller's list stands as given and may describe a file that is never
        // served, such as one of 512 MiB.
        if (assets.empty()) assets = "[" + asset_json(name, installer.size(), sha256_hex(installer)) + "]";
        publish_documents(version, manifest_for(version, assets));
        // Locked only after publish_documents has returned, because that takes the same mutex and
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(service.lock);
        service.installer = installer;
    }
    static void publish_documents(const std::string& version, const std::string& manifest,
                                  std::string manifest_url = "", std::string digest = "") {
        if (manifest_url.empty()) manifest_url = base + "/v" + version + "/release-manifest.json";
        // The channel carries the digest of the exact manifest text, so any later change to
        // service.manifest breaks the chain. An empty manifest_url or digest means the matching
        // value is filled in.
        if (digest.empty()) digest = sha256_hex(manifest);
        std::lock_guard lock(service.lock);
        service.manifest = manifest;
        service.channel = R"({"schema":1,"version":")" + version + R"(","manifestUrl":")" + manifest_url +
                          R"(","manifestSha256":")" + digest + R"("})";
    }

    std::vector<std::string> folder_entries() {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code overload a missing folder gives an empty range instead of an
        // exception, so "no folder" and "empty folder" both return an empty list.
        for (auto& entry : fs::directory_iterator(folder.file("Eluvora Updates"), ec))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted before tests compare them.
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline test_support::TempFolder* certificates_folder = nullptr;
    static inline TestCertificates* certificates = nullptr;
    static inline HttpsTestServer* server = nullptr;
    static inline Service service;

    test_support::TempFolder folder;
    UpdateEnvironment env;
    // Carries the record of a verified download from download_app_update to open_app_update. It
    // starts out empty.
    PreparedUpdate prepared;
    bool system_opens = true;
    std::vector<std::string> opened, revealed;
};

TEST(SemanticVersionTest, PrecedenceFollowsSemanticVersioning) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The expected value is exactly -1, 0 or 1. Among the rules covered: the three numbers decide
    // before any pre-release part, numeric parts compare as numbers (alpha.10 is above alpha.9), a
    // longer list wins when the rest is equal, and build metadata does not count.
    for (const Case& c : std::initializer_list<Case>{{"0.1.6", "0.1.6", 0},
                                                     {"0.1.5", "0.1.6", -1},
                                                     {"0.1.7-beta.1", "0.1.6", 1},
                                                     {"0.1.6-beta", "0.1.6", -1},
                                                     {"0.1.6+build2", "0.1.6", 0},
                                                     {"0.10.0", "0.9.9", 1},
                                                     {"1.0.0-alpha.10", "1.0.0-alpha.9", 1},
                                                     {"1.0.0-alpha.beta", "1.0.0-alpha.1", 1},
                                                     {"1.0.0-alpha", "1.0.0-alpha.1", -1},
                                                     {"1.0.0-rc.1", "1.0.0-beta.11", 1}}) {
        auto a = parse_semantic_version(c.a), b = parse_semantic_version(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(compare_precedence(*a, *b), c.expected) << c.a << " vs " << c.b;
    }
    // Refused forms include a missing or fourth number, leading zeros in a number or a numeric
    // pre-release part, empty parts after a hyphen, plus or dot, and a leading v.
    for (const char* bad : {"0.1", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b", "v1.2.3", "1.2.3.4", ""})
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    // Build metadata may have leading zeros, unlike a numeric pre-release part, and text() gives
    // the whole input back unchanged.
    EXPECT_EQ(parse_semantic_version("0.2.0-beta.1+b.007")->text(), "0.2.0-beta.1+b.007");
}

TEST_F(UpdatesTest, NewerReleaseIsOfferedWithItsInstaller) {
    const std::string installer = pattern(1000);
    publish("0.2.0", installer);
    auto reply = check_app_update(env);
    ASSERT_TRUE(reply.ok()) << reply.error();
    // Compared byte for byte, so key order and the absence of spaces are part of what this test
    // pins down.
    EXPECT_EQ(*reply, R"({"status":"available","release":{"version":"0.2.0","assets":[{"name":"Eluvora_0.2.0_linux-amd64.deb","bytes":1000,"sha256":")" +
                          sha256_hex(installer) + R"("}]}})");
}

TEST_F(UpdatesTest, SameOrOlderReleaseIsCurrentWithoutFetchingTheManifest) {
    for (const char* version : {"0.1.6", "0.1.5", "0.1.6-beta", "0.1.6+build2"}) {
        publish(version, pattern(10));
        // Reset in each round, so the count below belongs to this version alone. The channel's
        // version is enough to decide, which is why the manifest is never requested.
        service.manifest_requests = 0;
        auto reply = check_app_update(env);
        ASSERT_TRUE(reply.ok()) << version << ": " << reply.error();
        EXPECT_EQ(*reply, R"({"status":"current"})") << version;
        EXPECT_EQ(service.manifest_requests, 0) << version;
    }
}

TEST_F(UpdatesTest, ReleaseForOtherSystemsOnlyIsNoPackage) {
    // The Windows entry is listed twice on purpose: a repeated name for another system does not
    // spoil the release, whereas this system's installer named twice is refused in the next test.
    publish("0.2.0", "", "[" + asset_json("Eluvora_0.2.0_windows-x86_64.msi", 5, std::string(64, 'a')) + "," +
                             asset_json("Eluvora_0.2.0_windows-x86_64.msi", 5, std::string(64, 'a')) + "]");
    auto reply = check_app_update(env);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, R"({"status":"noPackage"})");
}

TEST_F(UpdatesTest, ChannelOrManifestThatDoesNotChainIsRefused) {
    const std::string name = "Eluvora_0.2.0_linux-amd64.deb";
    const std::string digest = sha256_hex("x");
    // Describes a one-byte installer that need not be served, since checking for an update reads
    // only the channel and the manifest.
    const std::string good_manifest = manifest_for("0.2.0", "[" + asset_json(name, 1, digest) + "]");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // Shows at which step the refusal comes: false when the channel document alone is enough
        // to refuse, true when the manifest had to be fetched first.
        bool manifest_fetched;
    };
    std::vector<Case> cases = {
        {"tampered manifest",
         [&] {
             publish_documents("0.2.0", good_manifest);
             std::lock_guard lock(service.lock);
             // Overwrites the closing brace of the asset entry. The length stays the same, so the
             // published digest no longer fits although the size does.
             service.manifest[service.manifest.size() - 3] = ' ';
         },
         true},
        {"upper-case manifest digest",
         [&] {
             // The right digest in the wrong letter case. It is turned down while reading the
             // channel, before any manifest request.
             std::string upper = sha256_hex(good_manifest);
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             publish_documents("0.2.0", good_manifest, "", upper);
         },
         false},
        {"manifest address with a trailing slash",
         [&] { publish_documents("0.2.0", good_manifest, base + "/v0.2.0/release-manifest.json/"); }, false},
        {"manifest address in other letter case",
         [&] { publish_documents("0.2.0", good_manifest, base + "/V0.2.0/release-manifest.json"); }, false},
        {"manifest on another host",
         [&] { publish_documents("0.2.0", good_manifest, "https://other.test/v0.2.0/release-manifest.json"); }, false},
        {"manifest version with build metadata",
         [&] { publish_documents("0.2.0", manifest_for("0.2.0+b1", "[" + asset_json(name, 1, digest) + "]")); }, true},
        {"manifest schema 2",
         [&] { publish_documents("0.2.0", R"({"schema":2,"version":"0.2.0","assets":[]})"); }, true},
        {"empty installer", [&] { publish("0.2.0", "", "[" + asset_json(name, 0, digest) + "]"); }, true},
        {"installer over 512 MiB",
         [&] { publish("0.2.0", "", "[" + asset_json(name, 536870913, digest) + "]"); }, true},
        {"installer named twice",
         [&] { publish("0.2.0", "", "[" + asset_json(name, 1, digest) + "," + asset_json(name, 1, digest) + "]"); },
         true},
        {"channel document of 250,001 bytes",
         [&] {
             publish_documents("0.2.0", good_manifest);
             std::lock_guard lock(service.lock);
             // Trailing spaces are valid JSON whitespace, so the document still parses and only
             // its length is at fault.
             service.channel.resize(250001, ' ');
         },
         false},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Reset after arrange and just before the check, so the count covers this case only.
        service.manifest_requests = 0;
        auto reply = check_app_update(env);
        ASSERT_FALSE(reply.ok()) << c.what;
        EXPECT_EQ(reply.error(), unverified) << c.what;
        EXPECT_EQ(service.manifest_requests > 0, c.manifest_fetched) << c.what;
    }
    // The limit itself is read, and the largest published size passes.
    publish("0.2.0", "", "[" + asset_json(name, 536870912, digest) + "]");
    {
        // The block ends the lock before the check below, whose request needs it in the channel
        // handler.
        std::lock_guard lock(service.lock);
        service.channel.resize(250000, ' ');
    }
    auto reply = check_app_update(env);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_NE(reply->find("536870912"), std::string::npos);
}

TEST_F(UpdatesTest, RedirectOrFailingStatusOfTheChannelIsUnreachable) {
    // The release itself is valid and newer, so the status is the only reason for the failure.
    publish("0.2.0", pattern(10));
    for (int status : {301, 404, 500}) {
        service.channel_status = status;
        auto reply = check_app_update(env);
        ASSERT_FALSE(reply.ok()) << status;
        EXPECT_EQ(reply.error(), unreachable) << status;
    }
    // Back to 200, so that the address scheme is the only thing left to fail the last check.
    service.channel_status = 200;
    env.service.base_url = "http://updates.test";  // plain HTTP is never spoken
    EXPECT_EQ(check_app_update(env).error(), unreachable);
}

TEST_F(UpdatesTest, DownloadVerifiesRenamesIntoPlaceAndOpens) {
    // 196625 bytes, which is not a whole multiple of 65536, so the content check also covers an
    // uneven tail.
    const std::string installer = pattern(3 * 65536 + 17);
    publish("0.2.0", installer);
    RecordingChannel progress;
    const std::string name = "Eluvora_0.2.0_linux-amd64.deb";
    auto downloaded = download_app_update(env, prepared, name, &progress);
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    const std::string path = folder.file("Eluvora Updates/" + name);
    // Exactly one entry under the final name: no temporary file is left beside it.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{name});
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), installer);
    auto messages = progress.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "100");
    // Progress is sent as bare digits, without a sign, a decimal point or a percent mark.
    for (const std::string& m : messages) EXPECT_TRUE(m.find_first_not_of("0123456789") == std::string::npos) << m;
    ASSERT_TRUE(prepared.get().has_value());
    EXPECT_EQ(prepared.get()->path, path);

    auto outcome = open_app_update(env, prepared, name);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(*outcome, R"({"status":"installer"})");
    EXPECT_EQ(opened, std::vector<std::string>{path});

    // The system does not take it: the file is shown in its folder and stays prepared.
    system_opens = false;
    // The same record serves a second time, so opening does not use it up.
    outcome = open_app_update(env, prepared, name);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(*outcome, R"({"status":"saved","path":")" + path + R"("})");
    EXPECT_EQ(revealed, std::vector<std::string>{path});

    // An intact copy is reused: only the final 100, and no installer request.
    service.installer_requests = 0;
    RecordingChannel again;
    ASSERT_TRUE(download_app_update(env, prepared, name, &again).ok());
    EXPECT_EQ(again.messages(), std::vector<std::string>{"100"});
    EXPECT_EQ(service.installer_requests, 0);
}

TEST_F(UpdatesTest, FailedDownloadLeavesNothingInPlaceAndTheEarlierFileUnchanged) {
    const std::string name = "Eluvora_0.2.0_linux-amd64.deb";
    const std::string published = pattern(200000);
    struct Case {
        const char* what;
        // What the server sends in place of the published bytes. The manifest goes on describing
        // the published installer, so the two disagree wherever this differs.
        std::string served;
        InstallerMode mode;
        std::string sentence;
    };
    // The first three responses arrive complete but do not match the manifest, by digest, by size
    // (300000 against 200000) or by both, and count as unverified. A redirect counts as
    // unavailable, and a connection closed early as interrupted.
    std::vector<Case> cases = {
        {"wrong installer digest", pattern(200000, 'b'), InstallerMode::Normal, unverified},
        {"oversized installer", published + pattern(100000), InstallerMode::Normal, unverified},
        {"short installer", published.substr(0, 1000), InstallerMode::Normal, unverified},
        {"redirect", published, InstallerMode::Redirect, unavailable},
        {"download cut off midway", published, InstallerMode::CutOff, interrupted},
    };
    // A damaged earlier copy sits in the folder; it is only ever replaced by a verified file.
    fs::create_directories(folder.file("Eluvora Updates"));
    const std::string path = folder.file("Eluvora Updates/" + name);
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the first download looks at it.
    std::ofstream(path, std::ios::binary) << "damaged";
    for (const Case& c : cases) {
        // Publishing comes first because it also sets the installer, which the block below then
        // replaces. It leaves the mode alone, so that is set in every round.
        publish("0.2.0", published);
        {
            std::lock_guard lock(service.lock);
            service.installer = c.served;
            service.mode = c.mode;
        }
        RecordingChannel progress;
        auto downloaded = download_app_update(env, prepared, name, &progress);
        ASSERT_FALSE(downloaded.ok()) << c.what;
        EXPECT_EQ(downloaded.error(), c.sentence) << c.what;
        EXPECT_EQ(folder_entries(), std::vector<std::string>{name}) << c.what;
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "damaged") << c.what;
        EXPECT_FALSE(prepared.get().has_value()) << c.what;
        // 100 stands for a verified file, not for bytes received: even the full-length installer
        // with the wrong digest never reports it.
        for (const std::string& m : progress.messages()) EXPECT_NE(m, "100") << c.what;
    }
}

TEST_F(UpdatesTest, OpeningNeedsTheSameVerifiedDownload) {
    const std::string name = "Eluvora_0.2.0_linux-amd64.deb";
    publish("0.2.0", pattern(5000));
    EXPECT_EQ(open_app_update(env, prepared, name).error(), download_first);
    ASSERT_TRUE(download_app_update(env, prepared, name, nullptr).ok());
    // The record holds for one file name, so asking for another is treated as if nothing had been
    // downloaded.
    EXPECT_EQ(open_app_update(env, prepared, "Eluvora_0.2.0_other.deb").error(), download_first);

    const std::string path = folder.file("Eluvora Updates/" + name);
    // One byte added after the download makes 5001 instead of 5000. The refusal shows that the
    // file is checked again when it is opened.
    std::ofstream(path, std::ios::binary | std::ios::app) << "x";
    EXPECT_EQ(open_app_update(env, prepared, name).error(), unverified);
    fs::remove(path);
    // The answer is "missing" and not "download first", so the record survived the refused attempt
    // before it.
    EXPECT_EQ(open_app_update(env, prepared, name).error(), missing);
    EXPECT_TRUE(opened.empty());

    // A new download restores file and record.
    ASSERT_TRUE(download_app_update(env, prepared, name, nullptr).ok());
    EXPECT_EQ(*open_app_update(env, prepared, name), R"({"status":"installer"})");
}

TEST_F(UpdatesTest, DownloadOfANameNoLongerOfferedFetchesNoInstaller) {
    publish("0.2.0", pattern(100));
    ASSERT_TRUE(check_app_update(env).ok());
    publish("0.3.0", pattern(100));  // the channel moved on after the check
    // The download reads the channel afresh rather than relying on the earlier check. The release
    // is now 0.3.0, whose installer has another name, so the old one is no longer on offer.
    EXPECT_EQ(download_app_update(env, prepared, "Eluvora_0.2.0_linux-amd64.deb", nullptr).error(), changed);
    // Here the name does match the published release, but 0.1.6 is the running version, so nothing
    // is offered.
    publish("0.1.6", pattern(100));
    EXPECT_EQ(download_app_update(env, prepared, "Eluvora_0.1.6_linux-amd64.deb", nullptr).error(), changed);
    EXPECT_EQ(service.installer_requests, 0);
    // Also holds if the folder was never created, since folder_entries returns an empty list then.
    EXPECT_TRUE(folder_entries().empty());
}

}  // namespace
}  // namespace eluvora::updates
