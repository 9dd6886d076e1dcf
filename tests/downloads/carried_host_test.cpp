// The carried content host: a build whose content base is a file: URL reads the files inside
// that folder through the engine's own steps (size limit, exact length, progress, cancel),
// and nothing outside it: no "..", no percent-encoded escape, no symbolic link leading out, no
// other file: URL, and never a file: URL when the base is https.
#include "downloads/content_hosting.hpp"
#include "downloads/engine.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace eluvora::downloads {
namespace {

// Runs the engine against a temporary folder that stands in for the one named by this URL. The
// settings pair the URL with that folder, so a request must first match the URL as a prefix and
// then have the rest of its path looked up on disk. Around the folder lie a secret file and a
// sibling with a similar name, real targets that an escape would read successfully. Two error
// texts tell the outcomes apart: a refused address, and an allowed address with no file behind it.
// The last test picks the folder itself and needs no engine.
const std::string BASE = "file:///srv/eluvora/content-host";
const std::string not_listed = "This publisher is not in the built-in catalog.";
const std::string missing = "The publisher download is unavailable: the program's copy of this file is missing.";

// Keeps the progress messages in order. The callback runs after the message is stored, inside the
// engine's own send, which lets a test act at an exact point of a transfer.
class Recorder : public host::Channel {
public:
    void send(std::string json_text) override {
        messages.push_back(json_text);
        // Calling an empty std::function throws, and the tests that merely record leave it unset.
        if (on_message) on_message();
    }
    std::vector<std::string> messages;
    std::function<void()> on_message;
};

// Repeats the alphabet, so a lost or shifted block shows in a comparison unless it is out by a
// multiple of 26 bytes.
std::string pattern(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + i % 26);
    return out;
}

// GoogleTest builds a new fixture for each test, so files and links added by one test are not
// there for the next.
class CarriedHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "host/study/v1");
        write("host/study/v1/package.zip", pattern(200000));
        write("host/catalog.json", "{}");
        write("secret.txt", "outside the folder");
        // The sibling's name begins with "host", so a bare prefix comparison that ignored the path
        // separator would reach it.
        std::filesystem::create_directories(folder.path() / "host-other");
        write("host-other/x", "a sibling folder");
    }
    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary: it closes at the end of this statement, so the bytes are
        // written out before the engine reads the file.
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
    }
    DownloadSettings settings(std::string base = BASE) const {
        DownloadSettings s;
        s.hosting = {std::move(base), "https://fallback.test"};
        s.resource_base_text = "{\"baseUrl\":\"" + BASE + "/app/\"}";
        // Set even when the base is https, so a refusal in that case comes from the base and not
        // from the lack of a folder.
        s.content_folder = folder.path() / "host";
        return s;
    }
    // Folds both outcomes into one string, "read 2" or the error, so that a table can compare
    // them. The cancel flag here is never set; tests that need it call the engine directly.
    static std::string fetch(const DownloadEngine& engine, const std::string& url, std::uint64_t max_bytes,
                             Recorder* progress = nullptr) {
        std::atomic<bool> cancel{false};
        auto body = engine.download_bytes(url, max_bytes, cancel, progress);
        return body.ok() ? "read " + std::to_string(body->size()) : body.error();
    }

    test_support::TempFolder folder;
};

TEST_F(CarriedHost, FilesInsideAreReadWithTheirProgressAndLimit) {
    const DownloadEngine engine(settings());
    Recorder progress;
    std::atomic<bool> cancel{false};
    // The limit equals the file's size, which must still pass.
    auto body = engine.download_bytes(BASE + "/study/v1/package.zip", 200000, cancel, &progress);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(body->view(), pattern(200000));
    // Stops the test here if there are too few messages, since front and back need a vector that
    // is not empty.
    ASSERT_GE(progress.messages.size(), 2u);
    EXPECT_EQ(progress.messages.front(), R"({"phase":"downloading","received":0,"total":200000})");
    EXPECT_EQ(progress.messages.back(), R"({"phase":"validating","received":200000,"total":200000})");

    EXPECT_EQ(fetch(engine, BASE + "/study/v1/package.zip", 199999), "This download exceeds the supported size.");
    EXPECT_EQ(fetch(engine, BASE + "/catalog.json", 2000000), "read 2");
    EXPECT_EQ(fetch(engine, BASE + "/study/v1/absent.zip", 100), missing);
    EXPECT_EQ(fetch(engine, BASE + "/study/v1", 100), missing);  // a folder is no file
    // Written after the engine was built and still found, so the folder is read at the time of the
    // request.
    write("host/empty", "");
    // A file of zero bytes exists but counts as an incomplete download, as an empty answer from a
    // server does.
    EXPECT_EQ(fetch(engine, BASE + "/empty", 100), "The publisher sent an incomplete download. Try again.");
}

TEST_F(CarriedHost, NothingOutsideTheFolderIsReachable) {
    const DownloadEngine engine(settings());
    // Three links: one straight to an outside file, one to an outside folder so that the link sits
    // in the middle of a path, and one that stays inside. The last must still be readable, so
    // links are judged by where they lead.
    std::filesystem::create_symlink(folder.path() / "secret.txt", folder.path() / "host/out-link");
    std::filesystem::create_symlink(folder.path(), folder.path() / "host/out-folder");
    std::filesystem::create_symlink(folder.path() / "host/catalog.json", folder.path() / "host/in-link");
    struct Case {
        std::string url;
        std::string expected;
    };
    // The dotted rows lead to the secret file that really exists. The answer matters as much as
    // the failure: the "missing" sentence would mean that the address had been accepted and then
    // looked up on disk.
    const std::vector<Case> cases{
        {BASE + "/../secret.txt", not_listed},
        {BASE + "/study/../../secret.txt", not_listed},
        {BASE + "/%2e%2e/secret.txt", not_listed},
        {BASE + "/.%2E/secret.txt", not_listed},
        {BASE + "/study%2F..%2F..%2Fsecret.txt", not_listed},
        {BASE + "/%73ecret.txt", not_listed},  // any percent-encoding at all
        {BASE + "-other/x", not_listed},
        {BASE, not_listed},
        {BASE + "/", not_listed},
        {BASE + "/catalog.json?x", not_listed},
        {BASE + "/catalog.json#x", not_listed},
        {"file://elsewhere/srv/eluvora/content-host/catalog.json", not_listed},
        {"file:/srv/eluvora/content-host/catalog.json", not_listed},
        {"file:///etc/passwd", not_listed},
        {BASE + "/out-link", not_listed},
        {BASE + "/out-folder/secret.txt", not_listed},
        {BASE + "/in-link", "read 2"},
    };
    // The limit is far above the size of these files, so no row can fail by size.
    for (const Case& c : cases) EXPECT_EQ(fetch(engine, c.url, 1000), c.expected) << c.url;
}

TEST_F(CarriedHost, OnlyTheBuildsOwnFileBaseIsTrusted) {
    const DownloadEngine https_base(settings("https://content.test"));
    // The file exists in the configured folder, and the https base alone makes the address a
    // foreign one.
    EXPECT_EQ(fetch(https_base, BASE + "/catalog.json", 100), not_listed);
    // A file: fallback is never a folder to read from.
    DownloadSettings fallback = settings("https://content.test");
    fallback.hosting.fallback_url = BASE;
    EXPECT_EQ(fetch(DownloadEngine(fallback), BASE + "/catalog.json", 100), not_listed);

    const ContentHosting hosting{BASE, "https://fallback.test"};
    auto url = parse_url(BASE + "/bibles/kjv/v1/bible.zip");
    ASSERT_TRUE(url);
    // The result is what follows the base, with its leading slash. This is work on the URL alone;
    // no such file exists.
    EXPECT_EQ(content_path(*url, hosting), "/bibles/kjv/v1/bible.zip");
    // Shares the parent folders of the base but not its last part, so it has no content path.
    EXPECT_FALSE(content_path(*parse_url("file:///srv/eluvora/bibles/x"), hosting));
    EXPECT_EQ(content_path(*parse_url("https://fallback.test/bibles/x"), hosting), "/bibles/x");
    // Hosted objects resolve inside the folder; a resource base outside it is none.
    EXPECT_EQ(*hosted_resource_url("study/kjv-study.json.zip", "{\"baseUrl\":\"" + BASE + "/app/\"}", hosting),
              BASE + "/app/study/kjv-study.json.zip");
    // With a resource base outside the content folder the answer is empty, not a fallback to some
    // other base.
    EXPECT_FALSE(app_resource_base_url(R"({"baseUrl":"file:///etc/"})", hosting));
}

TEST_F(CarriedHost, ACancelStopsTheReadAfterTheBlockInHand) {
    const DownloadEngine engine(settings());
    // Set before the call: a file that could be read at once is still refused.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(engine.download_bytes(BASE + "/catalog.json", 100, cancel, nullptr).error(), "Download cancelled.");
    // The same flag serves the second half, so it has to be cleared before the next transfer
    // starts.
    cancel = false;
    Recorder progress;
    progress.on_message = [&] { cancel = true; };  // set while the first block is in hand
    EXPECT_EQ(engine.download_bytes(BASE + "/study/v1/package.zip", 200000, cancel, &progress).error(),
              "Download cancelled.");
    // The first message set the flag; no further progress and no "validating" message may follow
    // it.
    EXPECT_EQ(progress.messages.size(), 1u);
}

TEST(CarriedFolder, TheCopyBesideTheProgramComesFirst) {
    test_support::TempFolder folder;
    const ContentHosting hosting{BASE, "https://fallback.test"};
    // Nothing lies beside the program yet, so the path inside the file: URL is used, whether or
    // not that folder exists.
    EXPECT_EQ(carried_content_folder(hosting, folder.path()), "/srv/eluvora/content-host");
    std::filesystem::create_directories(folder.path() / "content-host");
    std::ofstream(folder.file("content-host/catalog.json")) << "{}";
    EXPECT_EQ(carried_content_folder(hosting, folder.path()), folder.path() / "content-host");
    // An https base carries no folder, even though a copy now lies beside the program.
    EXPECT_TRUE(carried_content_folder({"https://content.test", "https://fallback.test"}, folder.path()).empty());
}

}  // namespace
}  // namespace eluvora::downloads
