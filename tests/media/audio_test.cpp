// Bible audio through the routes, against loopback hosts: the audio publisher's timing and
// file hosts and the content host (all HTTPS with a test CA), serving a KJV chapter spoken by
// espeak-ng with a timing file made from the measured lengths of its verses, tones made with
// sox and lame, and book archives written with libzip.
#include "catalogs/content_catalog.hpp"
#include "downloads/download_slot.hpp"
#include "media/audio_archives.hpp"
#include "media/audio_catalog.hpp"
#include "media/audio_chapters.hpp"
#include "media/audio_timings.hpp"
#include "media/fixtures.hpp"
#include "storage/database.hpp"
#include "support/https_test_server.hpp"
#include "support/sha256.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <functional>
#include <mutex>

using namespace eluvora;
using namespace eluvora::scripture;
namespace fs = std::filesystem;
using eluvora::testing::RouteCaller;
using eluvora::testing::answer_text;
using eluvora::testing::read_file;
using test_support::HttpsTestServer;
using test_support::TempFolder;
using test_support::TestCertificates;

namespace {

// What the loopback hosts serve: "host/path" → body; everything else is 404.
struct Served {
    // Guards both fields below: the server's handler reads and writes them on its own threads
    // while the test thread swaps bodies and takes the log.
    std::mutex lock;
    std::map<std::string, std::string> bodies;
    std::vector<std::string> requests;

    // Replaces whatever stood under the key, so a test can change an answer halfway through and
    // the next request gets the new body.
    void put(const std::string& key, std::string body) {
        std::lock_guard guard(lock);
        bodies[key] = std::move(body);
    }
    // Hands over the log and leaves it empty, so each call tells only of the requests since the
    // last one. Tests also call it just to drop the requests of an earlier step.
    std::vector<std::string> taken() {
        std::lock_guard guard(lock);
        return std::exchange(requests, {});
    }
};

// Stands in for the channel that carries progress messages. It keeps them in the order sent and
// lets a test act at the moment one arrives, which is how the cancel tests hit a download at a
// known point.
struct RecordingChannel : host::Channel {
    std::mutex lock;
    std::vector<std::string> messages;
    std::function<void(const std::string&)> on_message;
    void send(std::string text) override {
        // The hook runs on the sender's thread, before the message is kept and outside the lock. A
        // cancel made here is therefore in place when send returns, and the message that set it
        // off is still recorded.
        if (on_message) on_message(text);
        std::lock_guard guard(lock);
        messages.push_back(std::move(text));
    }
};

struct ZipEntry {
    std::string name;
    std::string bytes;
    // Off by default, so most entries can be written with just a name and bytes.
    bool symbolic_link = false;
};

// Writes the archive into a growable memory source and reads the finished bytes back from it, so
// no file is needed. Entries keep the order given, and odd names such as "../x.mp3" go in as they
// stand.
std::string make_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // zip_close gives up the archive's reference to the source. This second reference keeps the
    // buffer alive so it can be read afterwards.
    zip_source_keep(buffer);
    for (const auto& entry : entries) {
        // With the last argument 0, libzip neither copies nor frees the bytes. They must stay
        // alive until zip_close reads them, which holds because the caller's vector outlives this
        // function.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << entry.name;
        // Unix archives keep the file mode in the upper 16 bits of the external attributes. Type
        // bits 0120000 mark a symbolic link and 0777 are its permissions, hence the shift.
        if (entry.symbolic_link)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             0120777u << 16);
    }
    // The archive is really written here; until this call the buffer holds nothing to read.
    EXPECT_EQ(zip_close(archive), 0);
    zip_stat_t stat;
    // The size is known only after the close, and the string must have that length before the read
    // fills it.
    zip_source_stat(buffer, &stat);
    std::string bytes(stat.size, '\0');
    zip_source_open(buffer);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    // Gives back the reference taken with zip_source_keep.
    zip_source_free(buffer);
    return bytes;
}

// A short MP3 tone; each frequency gives other bytes.
std::string tone_mp3(int frequency) {
    // One folder for the whole process, removed at exit. Files are named after their frequency, so
    // calls with different frequencies do not disturb each other.
    static TempFolder folder;
    const std::string stem = (folder.path() / std::to_string(frequency)).string();
    // lame runs only if sox succeeded, so a failure of either tool gives a non-zero status and
    // fails the test below.
    const std::string command = "sox -n -r 8000 -c 1 -b 16 '" + stem + ".wav' synth 0.2 sine " +
                                std::to_string(frequency) + " && lame --quiet '" + stem + ".wav' '" + stem +
                                ".mp3' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_file(stem + ".mp3");
}

// Suite-wide state (certificates, server, recording, network) is built once because it is slow to
// make; the library, download manager and channel are new for each test. The served bodies and the
// public catalog outlive a test, so SetUp and TearDown reset them.
class AudioTest : public ::testing::Test {
public:
    // The order matters: the certificates need the folder, the server needs the certificates, and
    // the network settings need the server's port and the CA file.
    static void SetUpTestSuite() {
        folder = new TempFolder();
        certificates = new TestCertificates(folder->path());
        // One certificate covers the four host names, so a single server can play all the hosts.
        certificates->issue("hosts", {"content.test", "fallback.test", "timing.test", "files.test"});
        served = new Served();
        server = new HttpsTestServer(*certificates, "hosts");
        // One handler answers every path. The key joins the Host header and the path, so the same
        // path on two hosts gives two different bodies.
        server->routes().Get(".*", [](const httplib::Request& req, httplib::Response& res) {
            const std::string key = req.get_header_value("Host") + req.path;
            std::lock_guard guard(served->lock);
            // Logged before the lookup, so a request that ends in 404 counts as well.
            served->requests.push_back(key);
            auto found = served->bodies.find(key);
            if (found == served->bodies.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "application/octet-stream");
        });
        server->start();

        // John 3:1-3 read aloud, and its timing file as the publisher of kjv-elwyth writes it
        // (made by the build: tools/audio_fixtures/spoken_chapter.sh).
        const fs::path spoken = fs::path(ELUVORA_BINARY_DIR) / "test-fixtures" / "spoken";
        recording = new std::string(read_file(spoken / "John_3.mp3"));
        timing = new std::string(read_file(spoken / "timing.json"));

        eluvora::downloads::DownloadSettings settings;
        settings.hosting = {"https://content.test", "https://fallback.test"};
        settings.resource_base_text = R"({"baseUrl":"https://content.test/app/"})";
        settings.publisher_hosts = {"timing.test", "files.test"};
        settings.ca_file = certificates->ca_file();
        settings.connect_to = {"::127.0.0.1:" + std::to_string(server->port())};
        network = new AudioNetwork{std::make_shared<eluvora::downloads::DownloadEngine>(settings), "timing.test", "files.test",
                                   settings.resource_base_text};
        // The routes take no network argument, so they are given the test hosts here. Tests that
        // call the library functions directly pass *network themselves.
        use_audio_network(*network);
    }
    static void TearDownTestSuite() {
        // The server goes first because its handler uses served; the folder goes last because the
        // certificates were made in it.
        delete server;
        delete served;
        delete certificates;
        delete folder;
    }

    void SetUp() override {
        // The media folder lies beside the library file, so the extra "data" level puts it at
        // data/media, where media() looks.
        caller.app().library_path = (library.path() / "data" / "library.sqlite").string();
        caller.app().downloads = &manager;
        // The argument is ignored: whatever number a call passes as onProgress, its messages land
        // in the one recording channel.
        caller.app().make_channel = [this](const json::Value&) -> std::shared_ptr<host::Channel> { return channel; };
        {
            // The inner block releases the lock before the put calls below, which take the same
            // non-recursive mutex and would otherwise deadlock.
            std::lock_guard guard(served->lock);
            served->bodies.clear();
            served->requests.clear();
        }
        // Each test starts with a working John 3 of kjv-elwyth. Tests that need a fault overwrite
        // one of these two bodies.
        served->put("timing.test/audio/player/timing_kjv/john_3.json", *timing);
        served->put("files.test/audio/kjv/John_3.mp3", *recording);
        // The catalog cache is shared by the whole process, so its present content is kept and put
        // back in TearDown. Otherwise a hosted edition from one test would show up in the next.
        std::lock_guard guard(catalogs::public_catalog_cache().lock);
        saved_catalog = catalogs::public_catalog_cache().catalog;
    }
    void TearDown() override {
        std::lock_guard guard(catalogs::public_catalog_cache().lock);
        catalogs::public_catalog_cache().catalog = saved_catalog;
    }

    // Publishes a catalog to the routes. It does not serve the files the catalog names; that is
    // the work of serve().
    static void use_catalog(catalogs::ContentCatalog catalog) {
        std::lock_guard guard(catalogs::public_catalog_cache().lock);
        catalogs::public_catalog_cache().catalog = std::make_shared<const catalogs::ContentCatalog>(std::move(catalog));
    }

    // Failures come back as text too, in the form "error: ...", so one comparison covers both
    // results.
    std::string call(const std::string& name, const std::string& args) { return answer_text(caller.call(name, args)); }
    // For calls that should succeed. An "error: ..." reply is not JSON, so it fails the test here
    // with its text shown, and the test goes on with an empty value.
    json::Value call_json(const std::string& name, const std::string& args) {
        const std::string text = call(name, args);
        auto parsed = json::parse(text);
        EXPECT_TRUE(parsed.ok()) << text;
        return parsed.ok() ? *parsed : json::Value();
    }
    // Empties the channel as it reads, so each call gives the messages since the last one.
    std::vector<std::string> progress() {
        std::lock_guard guard(channel->lock);
        return std::exchange(channel->messages, {});
    }
    fs::path media() const { return library.path() / "data" / "media"; }

    // The spoken chapter's verse list, as the timing file gives it.
    static std::vector<AudioVerseTiming> spoken_timings() {
        // Read with the same function the routes rely on, so a match shows that the timings were
        // carried through unchanged. What that function accepts is tested on its own in
        // VerseListIsAllOrNothing.
        return read_publisher_verse_timings(json::parse(*timing).value());
    }

    inline static TempFolder* folder = nullptr;
    inline static TestCertificates* certificates = nullptr;
    inline static HttpsTestServer* server = nullptr;
    inline static Served* served = nullptr;
    inline static std::string* recording = nullptr;
    inline static std::string* timing = nullptr;
    inline static AudioNetwork* network = nullptr;

    TempFolder library;
    // Declared before caller, whose app keeps a pointer to it; members are destroyed in reverse
    // order, so the manager outlives the caller.
    scripture::downloads::DownloadManager manager;
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
    RouteCaller caller;
    catalogs::SharedContentCatalog saved_catalog;
};

// A hosted edition "test-hosted" whose books each hold the chapters given, one tone each, with
// per-chapter files and one archive per book on the content host.
struct HostedFixture {
    // Sizes and checksums in the catalog are taken from the very bytes in bodies, so an unchanged
    // fixture passes the download checks. A test makes a fault by serving other bytes under one
    // key.
    catalogs::ContentCatalog catalog;
    std::map<std::string, std::string> bodies;
};

HostedFixture hosted_edition(const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& books) {
    HostedFixture fixture;
    fixture.catalog.schema = 1;
    fixture.catalog.revision = "test";
    catalogs::ContentAudioEdition edition;
    edition.id = "test-hosted";
    edition.name = "Test Hosted Audio";
    edition.abbreviation = "KJV";
    edition.language = "en";
    edition.attribution = "Test recordings made with sox.";
    edition.text_edition_ids = {"kjv"};
    int frequency = 300;
    // Books are numbered from 41 in the order given, whatever their code. The number only has to
    // agree with the folder name inside the book's archive.
    std::uint32_t number = 40;
    for (const auto& [code, chapters] : books) {
        catalogs::ContentAudioBook book;
        book.number = ++number;
        book.code = code;
        book.name = code == "JHN" ? "John" : code;
        book.source_url = "https://content.test/audio/test/" + code + "/";
        std::vector<ZipEntry> entries;
        for (std::uint32_t chapter : chapters) {
            // The step of 40 Hz gives each chapter its own sound and so its own checksum: the
            // first is 340 Hz, the second 380 Hz. A mix-up of chapters therefore cannot pass
            // unseen.
            std::string bytes = tone_mp3(frequency += 40);
            const std::string path = "/audio/test/" + code + "/" + std::to_string(chapter) + ".mp3";
            book.chapters.push_back({chapter, "https://content.test" + path, bytes.size(), sha256_hex(bytes)});
            // Entry names follow the pattern number_code/code_chapter with two digits: chapter 3
            // of a first book JHN becomes 41_JHN/JHN_03.mp3.
            entries.push_back({std::to_string(book.number) + "_" + code + "/" + code + "_" +
                                   (chapter < 10 ? "0" : "") + std::to_string(chapter) + ".mp3",
                               bytes});
            // Moved last, because the size, the checksum and the archive entry above still needed
            // the bytes.
            fixture.bodies["content.test" + path] = std::move(bytes);
        }
        const std::string archive = make_zip(entries);
        book.download_url = "https://content.test/audio/test/" + code + ".zip";
        book.download_bytes = archive.size();
        book.sha256 = sha256_hex(archive);
        book.chapter_count = chapters.size();
        fixture.bodies["content.test/audio/test/" + code + ".zip"] = archive;
        edition.books.push_back(std::move(book));
    }
    fixture.catalog.audio.push_back(std::move(edition));
    return fixture;
}

// Kept apart from use_catalog so that a test can publish an edition without its files, or replace
// a file after this call.
void serve(const HostedFixture& fixture) {
    for (const auto& [key, body] : fixture.bodies) AudioTest::served->put(key, body);
}

}  // namespace

// ---- The edition catalog ----------------------------------------------------------------

TEST_F(AudioTest, EditionCatalogJoinsBuiltInAndHostedEditionsById) {
    auto ids = [](const std::vector<AudioEdition>& list) {
        std::vector<std::string> out;
        for (const auto& edition : list) out.push_back(edition.id);
        return out;
    };
    catalogs::ContentCatalog content;
    EXPECT_EQ(ids(audio_edition_catalog(content)),
              (std::vector<std::string>{"bsb-tarvell", "bsb-quillam", "bsb-pomrany", "kjv-elwyth", "amh-wordproject"}));
    // With no hosted editions, the list is the built-in one in its fixed order, so index 3 is
    // kjv-elwyth and index 4 is amh-wordproject.
    const auto builtin = audio_edition_catalog(content);
    EXPECT_EQ(builtin[3].abbreviation, "KJV");
    EXPECT_EQ(builtin[3].timing, "kjv");
    EXPECT_EQ(builtin[4].timing, "none");
    EXPECT_TRUE(builtin[4].attribution.starts_with("Amharic Bible audio from WordProject. https://"));
    EXPECT_TRUE(builtin[4].attribution.ends_with("/bibles/audio/17_amharic/index.htm"));

    // Ids compare exactly: the catalog's "amh-wordproject" replaces the built-in one and stands
    // at its own place; "AMH-WORDPROJECT" replaces nothing.
    for (const char* id : {"amh-wordproject", "AMH-WORDPROJECT", "extra"}) {
        catalogs::ContentAudioEdition edition;
        edition.id = id;
        content.audio.push_back(edition);
    }
    const auto joined = audio_edition_catalog(content);
    EXPECT_EQ(ids(joined), (std::vector<std::string>{"bsb-tarvell", "bsb-quillam", "bsb-pomrany", "kjv-elwyth",
                                                     "amh-wordproject", "AMH-WORDPROJECT", "extra"}));
    // The built-in entry had the timing "none". The empty value shows that the catalog's entry
    // took over as a whole and was not merged field by field.
    EXPECT_EQ(joined[4].timing, "");

    // The built-in reader keeps seven text fields and refuses a missing one.
    EXPECT_TRUE(read_audio_editions(R"([{"id":"a","abbreviation":"B","translation":"t","language":"en","narrator":"n",)"
                                    R"("timing":"t","directory":"d","licenseUrl":"u","attribution":"x","more":1}])")
                    .ok());
    // Of the seven kept fields only timing is absent here. The unknown field "more" in the call
    // above does no harm.
    EXPECT_FALSE(read_audio_editions(R"([{"id":"a","abbreviation":"B","language":"en","narrator":"n",)"
                                     R"("directory":"d","attribution":"x"}])")
                     .ok());
}

// ---- Publisher timing files ---------------------------------------------------------------

TEST(PublisherTimings, MetadataMustNameThisPassageTranslationAndNarration) {
    // Two editions are needed because the kjv one has a rule of its own: metadata that calls the
    // translation BSB still passes if the file name starts with KJV_, as the last two cases show.
    const AudioEdition bsb{"bsb-tarvell", "BSB", "en", "Tarvell", "tarvell", "tarvell", ""};
    const AudioEdition kjv{"kjv-elwyth", "KJV", "en", "Elwyth", "kjv", "kjv", ""};
    const std::string mismatch = "The publisher audio metadata does not match this passage and recording.";
    // expected holds either the accepted file name or the refusal sentence; the loop compares
    // whichever the check returned.
    struct Case {
        const char* metadata;
        const AudioEdition* edition;
        std::uint32_t book, chapter;
        std::string expected;
    } cases[] = {
        {R"({"audio":"BSB_43_Jhn_003.mp3","translation":"BSB","book_num":43,"chapter":3,"voice":"tarvell"})", &bsb, 43, 3,
         "BSB_43_Jhn_003.mp3"},
        {R"([1,2])", &bsb, 43, 3, "This recording is unavailable."},
        {R"({"audio":7})", &bsb, 43, 3, "This recording is unavailable."},
        {R"({"audio":"a.mp3","translation":"BSB","book_num":43,"chapter":1.0,"voice":"tarvell"})", &bsb, 43, 1, mismatch},
        {R"({"audio":"a.mp3","translation":"BSB","book_num":43,"chapter":4,"voice":"tarvell"})", &bsb, 43, 3, mismatch},
        {R"({"audio":"a.mp3","translation":"BSB","book_num":43,"chapter":3,"voice":"quillam"})", &bsb, 43, 3, mismatch},
        {R"({"audio":"../a.mp3","translation":"BSB","book_num":43,"chapter":3,"voice":"tarvell"})", &bsb, 43, 3, mismatch},
        {R"({"audio":"a.wav","translation":"BSB","book_num":43,"chapter":3,"voice":"tarvell"})", &bsb, 43, 3, mismatch},
        {R"({"audio":"KJV_01_Gen_001.mp3","translation":"BSB","book_num":1,"chapter":1,"voice":"kjv"})", &kjv, 1, 1,
         "KJV_01_Gen_001.mp3"},
        {R"({"audio":"Gen_001.mp3","translation":"BSB","book_num":1,"chapter":1,"voice":"kjv"})", &kjv, 1, 1, mismatch},
    };
    // Metadata without usable text for "audio" gets the general sentence; a readable one that
    // disagrees gets the mismatch sentence. Chapter 1.0 is refused for chapter 1, so the number
    // must be written as an integer, and file names with a path or another extension are refused
    // too.
    for (const auto& c : cases) {
        auto result = check_publisher_audio_metadata(json::parse(c.metadata).value(), c.book, c.chapter, *c.edition);
        EXPECT_EQ(result.ok() ? *result : result.error(), c.expected) << c.metadata;
    }
}

TEST(PublisherTimings, VerseListIsAllOrNothing) {
    // Wraps a verse list as the publisher does and tells how many verses were accepted; 0 means
    // the list was refused.
    auto count = [](const std::string& verses) {
        return read_publisher_verse_timings(json::parse(R"({"verses":)" + verses + "}").value()).size();
    };
    // An end of exactly 86400 seconds, one day, is still allowed; 86400.5 further down is not.
    EXPECT_EQ(count(R"([{"v":1,"start":0,"end":2.5},{"v":2,"start":2.5,"end":86400}])"), 2u);
    EXPECT_EQ(count(R"([{"v":0,"start":0,"end":1}])"), 0u);
    // Only the third verse is wrong, ending at 2.5 before it starts at 3, yet the two good ones
    // are dropped with it.
    EXPECT_EQ(count(R"([{"v":1,"start":0,"end":1},{"v":2,"start":1,"end":2},{"v":3,"start":3,"end":2.5}])"), 0u);
    EXPECT_EQ(count(R"([{"v":1,"start":0,"end":86400.5}])"), 0u);
    // The times run forward but the verse numbers go from 2 back to 1, so order is checked on the
    // numbers as well.
    EXPECT_EQ(count(R"([{"v":2,"start":0,"end":1},{"v":1,"start":1,"end":2}])"), 0u);
    // Builds 501 verses of one second each, verse v running from v to v + 1. Each is valid by
    // itself, so the refusal comes from their number alone.
    std::string many = "[";
    for (int v = 1; v <= 501; ++v) many += (v > 1 ? "," : "") + std::string(R"({"v":)") + std::to_string(v) +
                                         R"(,"start":)" + std::to_string(v) + R"(,"end":)" + std::to_string(v + 1) + "}";
    EXPECT_EQ(count(many + "]"), 0u);
}

// ---- One chapter --------------------------------------------------------------------------

TEST_F(AudioTest, PublisherChapterStreamsWithTheTimingsOfItsSpokenVerses) {
    const json::Value source = call_json("get_audio_chapter", R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3})");
    EXPECT_EQ(source.find("id")->text, "kjv-elwyth-JHN-3");
    EXPECT_EQ(source.find("name")->text, "John 3 \u00B7 KJV \u00B7 Elwyth");
    EXPECT_EQ(source.find("url")->text, "https://files.test/audio/kjv/John_3.mp3");
    // Nothing is saved yet, so the caller gets an address to stream from and no file.
    EXPECT_TRUE(source.find("localPath")->is_null());
    EXPECT_EQ(source.find("passage")->find("bookName")->text, "John");
    const auto timings = AudioVerseTiming::deserialize(*source.find("verseTimings")).value();
    EXPECT_EQ(timings, spoken_timings());
    // Without this, two empty lists would also compare equal above.
    ASSERT_EQ(timings.size(), 3u);
    // Only the timing file is fetched. The recording's address is handed out without requesting
    // the recording itself.
    EXPECT_EQ(served->taken(), std::vector<std::string>{"timing.test/audio/player/timing_kjv/john_3.json"});
}

TEST_F(AudioTest, ChapterSentencesComeBeforeAnyRequest) {
    // John has 21 chapters, so 0 and 22 are the nearest values outside the range. Book codes
    // compare exactly, so "jhn" is not JHN.
    struct Case {
        std::string args;
        std::string expected;
    } cases[] = {
        {R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":0})", "error: This audio chapter is unavailable."},
        {R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":22})", "error: This audio chapter is unavailable."},
        {R"({"editionId":"kjv-elwyth","bookCode":"jhn","chapter":3})", "error: Unsupported audio book."},
        {R"({"editionId":"nobody","bookCode":"JHN","chapter":3})", "error: Unsupported audio edition."},
    };
    for (const auto& c : cases) EXPECT_EQ(call("get_audio_chapter", c.args), c.expected) << c.args;
    // These fail earlier, when the arguments are read: a negative number, a fraction and a number
    // in quotes are not chapter numbers at all.
    for (const char* chapter : {"-1", "2.5", "\"3\""}) {
        const std::string reply =
            call("get_audio_chapter", std::string(R"({"bookCode":"JHN","chapter":)") + chapter + "}");
        EXPECT_TRUE(reply.starts_with("error: invalid args `chapter` for command `get_audio_chapter`")) << reply;
    }
    EXPECT_TRUE(served->taken().empty());

    // A library without a parent folder: no media folder, and the download slot stays free.
    caller.app().library_path = "library.sqlite";
    EXPECT_EQ(call("download_audio_chapter", R"({"bookCode":"JHN","chapter":3,"operationId":"a","onProgress":1})"),
              "error: Missing media directory.");
    EXPECT_EQ(call("get_audio_chapter", R"({"bookCode":"JHN","chapter":3})"), "error: Missing media directory.");
    // A download that fails before it starts must leave the slot empty, or later downloads would
    // find it taken.
    EXPECT_FALSE(manager.slot()->active.has_value());
}

TEST_F(AudioTest, SavedChapterPlaysFromItsFileAtItsKeptPositionWithoutTheNetwork) {
    const std::string args = R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3,"operationId":"one","onProgress":1})";
    const json::Value item = call_json("download_audio_chapter", args);
    EXPECT_EQ(item.find("id")->text, "kjv-elwyth-JHN-3");
    // Files are stored under the SHA-256 of their content, so the name can be worked out from the
    // recording.
    EXPECT_EQ(item.find("fileName")->text, sha256_hex(*recording) + ".mp3");
    EXPECT_EQ(read_file(media() / item.find("fileName")->text), *recording);
    const auto messages = progress();
    // One message at least for each of the three phases; how many "downloading" messages arrive
    // depends on how the transfer is split up.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_TRUE(messages.front().starts_with(R"({"phase":"downloading")"));
    // The first 21 characters are the phase alone, without the byte counts that follow.
    EXPECT_EQ(messages[messages.size() - 2].substr(0, 21), R"({"phase":"validating")");
    const std::string size = std::to_string(recording->size());
    EXPECT_EQ(messages.back(), R"({"phase":"installing","received":)" + size + R"(,"total":)" + size + "}");
    EXPECT_FALSE(manager.slot()->active.has_value());

    EXPECT_EQ(call("save_media_position", R"({"id":"kjv-elwyth-JHN-3","position":7.25})"), "null");
    served->taken();
    // This body is not JSON, so a new fetch could not give any timings. Those that come back must
    // be from the saved record.
    served->put("timing.test/audio/player/timing_kjv/john_3.json", "gone");
    const json::Value source = call_json("get_audio_chapter", R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3})");
    EXPECT_EQ(source.find("id")->text, "kjv-elwyth-JHN-3");
    EXPECT_EQ(source.find("localPath")->text, (media() / item.find("fileName")->text).string());
    EXPECT_EQ(source.find("position")->text, "7.25");
    EXPECT_EQ(AudioVerseTiming::deserialize(*source.find("verseTimings")).value(), spoken_timings());

    // Saved already: the stored record at once, no progress, no request.
    EXPECT_EQ(call_json("download_audio_chapter", args), item);
    EXPECT_TRUE(progress().empty());
    EXPECT_TRUE(served->taken().empty());

    // Its file deleted by hand: streamed again under the same id, at the same position.
    fs::remove(media() / item.find("fileName")->text);
    // Streaming needs the publisher's metadata again, so the good timing file has to be back
    // before the call.
    served->put("timing.test/audio/player/timing_kjv/john_3.json", *timing);
    const json::Value streamed = call_json("get_audio_chapter", R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3})");
    EXPECT_TRUE(streamed.find("localPath")->is_null());
    // The position belongs to the item's id and not to its file, so it survives the loss of the
    // file.
    EXPECT_EQ(streamed.find("position")->text, "7.25");
}

TEST_F(AudioTest, DownloadRefusesWhatFailsItsChecksAndStoresNothing) {
    served->put("files.test/audio/kjv/John_3.mp3", "not an mp3 at all");
    const std::string reply = call("download_audio_chapter",
                                   R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3,"operationId":"x","onProgress":1})");
    EXPECT_EQ(reply, "error: Choose a valid MP3, M4A, OGG, WAV, MP4 or WebM file. The file must match its extension.");

    const HostedFixture fixture = hosted_edition({{"JHN", {1, 2}}});
    serve(fixture);
    // Must follow serve(), which would overwrite it. The tone is a real MP3 but not the one the
    // catalog describes, so the format check passes and the checksum refuses it.
    served->put("content.test/audio/test/JHN/2.mp3", tone_mp3(999));
    use_catalog(fixture.catalog);
    EXPECT_EQ(call("download_audio_chapter",
                   R"({"editionId":"test-hosted","bookCode":"JHN","chapter":2,"operationId":"y","onProgress":1})"),
              "error: The downloaded file does not match its published checksum. Nothing was installed.");
    // Neither failure may leave a record behind, so the library is still empty.
    EXPECT_EQ(call("get_media_library", "{}"), "[]");
    EXPECT_FALSE(manager.slot()->active.has_value());

    // The hosted road streams from the content host; a book in lower case is not found.
    const json::Value source = call_json("get_audio_chapter", R"({"editionId":"test-hosted","bookCode":"JHN","chapter":1})");
    EXPECT_EQ(source.find("url")->text, "https://content.test/audio/test/JHN/1.mp3");
    EXPECT_EQ(source.find("name")->text, "John 1 \u00B7 Test Hosted Audio");
    EXPECT_EQ(call("get_audio_chapter", R"({"editionId":"test-hosted","bookCode":"jhn","chapter":1})"),
              "error: This audio book is unavailable.");
}

TEST_F(AudioTest, CancelDuringTheTransferEndsTheDownloadAndFreesTheSlot) {
    // The hook runs inside send, so the cancel falls in the middle of the transfer without any
    // waiting. "slow" must equal the operation id of the call below.
    channel->on_message = [this](const std::string& text) {
        if (text.starts_with(R"({"phase":"downloading")")) (void)scripture::downloads::cancel_download(manager, "slow");
    };
    EXPECT_EQ(call("download_audio_chapter",
                   R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3,"operationId":"slow","onProgress":1})"),
              "error: Download cancelled.");
    channel->on_message = nullptr;
    EXPECT_EQ(call("get_media_library", "{}"), "[]");
    // A second download must get through, which shows that the slot is free and that the earlier
    // cancel does not stick to a new operation.
    EXPECT_EQ(call_json("download_audio_chapter",
                        R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3,"operationId":"next","onProgress":1})")
                  .find("id")
                  ->text,
              "kjv-elwyth-JHN-3");
}

TEST_F(AudioTest, RefreshFillsMissingTimingsOfASavedChapter) {
    // Saved while the publisher's verse list was faulty: no timings.
    served->put("timing.test/audio/player/timing_kjv/john_3.json",
                R"({"audio":"John_3.mp3","translation":"KJV","book_num":43,"chapter":3,"voice":"kjv","verses":[{"v":0}]})");
    const json::Value item = call_json(
        "download_audio_chapter", R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3,"operationId":"r","onProgress":1})");
    // A faulty verse list does not stop the download; the chapter is stored without timings.
    EXPECT_EQ(item.find("verseTimings")->items.size(), 0u);
    // An explicit refresh reports that there are no timings, where the plain download passed over
    // it.
    EXPECT_EQ(call("get_audio_chapter", R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3,"refreshTimings":true})"),
              "error: Verse timings are unavailable for this recording. You can still listen normally.");

    served->put("timing.test/audio/player/timing_kjv/john_3.json", *timing);
    const json::Value refreshed =
        call_json("get_audio_chapter", R"({"editionId":"kjv-elwyth","bookCode":"JHN","chapter":3,"refreshTimings":true})");
    EXPECT_EQ(AudioVerseTiming::deserialize(*refreshed.find("verseTimings")).value(), spoken_timings());
    // Read through the library list as well, which shows that the refresh wrote the timings to the
    // stored record and did not just add them to its reply.
    const json::Value listed = call_json("get_media_library", "{}");
    EXPECT_EQ(AudioVerseTiming::deserialize(*listed.items.at(0).find("verseTimings")).value(), spoken_timings());

    // A recording at another address is not given these timings.
    served->put("timing.test/audio/player/timing_kjv/john_3.json",
                R"({"audio":"Other.mp3","translation":"KJV","book_num":43,"chapter":3,"voice":"kjv","verses":[]})");
    // Calls the refresh directly with a hand-made source for John_3.mp3, while the metadata now
    // names Other.mp3. The verse list is empty too, yet the answer is about the recording, so the
    // address is compared first.
    auto db = library::open_library_for_command(caller.app().library_path).value();
    MediaSource source;
    source.id = "kjv-elwyth-JHN-3";
    source.url = "https://files.test/audio/kjv/John_3.mp3";
    source.passage = MediaPassage{"KJV", "en", "JHN", "John", 3, {}};
    EXPECT_EQ(refresh_verse_timings(db, source, *network).error(), "These verse timings belong to a different recording.");
}

// ---- Whole editions and book archives -----------------------------------------------------

TEST_F(AudioTest, HostedEditionDownloadCountsChaptersAndKeepsWhatWasSavedWhenCancelled) {
    // Four books with 2, 1, 2 and 1 chapters make the total of 6 seen in the messages.
    const HostedFixture fixture = hosted_edition({{"GEN", {1, 2}}, {"EXO", {1}}, {"LEV", {1, 2}}, {"NUM", {1}}});
    serve(fixture);
    use_catalog(fixture.catalog);
    const std::string args = R"({"editionId":"test-hosted","operationId":"whole","onProgress":1})";
    // The third chapter counted is Exodus 1, after Genesis 1 and 2, so the cancel falls exactly
    // between two books and Leviticus is not saved.
    channel->on_message = [this](const std::string& text) {
        if (text.starts_with(R"({"phase":"downloading","received":3,)")) (void)scripture::downloads::cancel_download(manager, "whole");
    };
    EXPECT_EQ(call("download_audio_edition", args), "error: Download cancelled.");
    channel->on_message = nullptr;
    EXPECT_EQ(progress(), (std::vector<std::string>{R"({"phase":"downloading","received":0,"total":6})",
                                                    R"({"phase":"downloading","received":1,"total":6})",
                                                    R"({"phase":"downloading","received":2,"total":6})",
                                                    R"({"phase":"downloading","received":3,"total":6})"}));
    // Genesis 1, Genesis 2 and Exodus 1 stay in the library although the operation as a whole was
    // cancelled.
    EXPECT_EQ(call_json("get_media_library", "{}").items.size(), 3u);

    // Again: the saved chapters count from the start and only the rest is fetched.
    served->taken();
    // The reply counts all saved chapters of the edition, including the three from the cancelled
    // run.
    EXPECT_EQ(call("download_audio_edition", args), "6");
    const auto messages = progress();
    EXPECT_EQ(messages.front(), R"({"phase":"downloading","received":3,"total":6})");
    EXPECT_EQ(messages.back(), R"({"phase":"downloading","received":6,"total":6})");
    // Fetching goes by whole book archives and not by chapter files. Genesis and Exodus are
    // complete, so they are not requested again.
    EXPECT_EQ(served->taken(), (std::vector<std::string>{"content.test/audio/test/LEV.zip", "content.test/audio/test/NUM.zip"}));
    const json::Value listed = call_json("get_media_library", "{}");
    ASSERT_EQ(listed.items.size(), 6u);
    for (const auto& entry : listed.items) {
        EXPECT_TRUE(entry.find("id")->text.starts_with("test-hosted-"));
        EXPECT_EQ(entry.find("passage")->find("abbreviation")->text, "KJV");
    }

    // Everything saved: one message, nothing fetched.
    EXPECT_EQ(call("download_audio_edition", args), "6");
    EXPECT_EQ(progress(), std::vector<std::string>{R"({"phase":"downloading","received":6,"total":6})"});
    EXPECT_TRUE(served->taken().empty());
}

TEST_F(AudioTest, PublisherEditionDownloadNamesTheChapterThatFailed) {
    // Genesis 1's timing file is missing: the first chapter fails with its name.
    EXPECT_EQ(call("download_audio_edition", R"({"editionId":"kjv-elwyth","operationId":"p","onProgress":1})")
                  .substr(0, 57),
              "error: Genesis 1: The publisher download is unavailable: ");
    // The total of 1189, the number of chapters in the whole Bible, is announced before anything
    // is fetched.
    EXPECT_EQ(progress(), std::vector<std::string>{R"({"phase":"downloading","received":0,"total":1189})"});
    // This edition is known but cannot be downloaded whole, so its sentence differs from that of
    // an unknown id below.
    EXPECT_EQ(call("download_audio_edition", R"({"editionId":"amh-wordproject","operationId":"p","onProgress":1})"),
              "error: This edition has no complete download.");
    EXPECT_EQ(call("download_audio_edition", R"({"editionId":"nobody","operationId":"p","onProgress":1})"),
              "error: Unsupported audio edition.");
}

TEST_F(AudioTest, BookArchiveIsCheckedEntryByEntry) {
    const std::string one = tone_mp3(500), two = tone_mp3(520);
    // Size and checksum are taken from the archive itself, so each archive passes as a whole and
    // only its entries can be refused. The chapters always promise the two tones above, whatever
    // the archive holds.
    auto book_for = [&](const std::string& archive) {
        catalogs::ContentAudioBook book;
        book.number = 1;
        book.code = "GEN";
        book.name = "Genesis";
        book.download_url = "https://content.test/audio/test/archive.zip";
        book.download_bytes = archive.size();
        book.sha256 = sha256_hex(archive);
        book.chapters = {{1, "", one.size(), sha256_hex(one)}, {2, "", two.size(), sha256_hex(two)}};
        served->put("content.test/audio/test/archive.zip", archive);
        return book;
    };
    // expected is either the accepted chapter numbers joined by commas or the refusal sentence.
    struct Case {
        std::vector<ZipEntry> entries;
        std::string expected;
    } cases[] = {
        {{{"01_Genesis/Genesis_01.mp3", one}, {"002.mp3", two}, {"readme.txt", "x"}}, "1,2"},
        {{{"../Genesis_01.mp3", one}, {"002.mp3", two}}, "The audio archive contains an unsafe path."},
        {{{"Genesis_01.mp3", one, true}, {"002.mp3", two}}, "Audio archives cannot contain symbolic links."},
        {{{"02_Exodus/Exodus_01.mp3", one}, {"002.mp3", two}}, "The publisher archive belongs to a different Bible book."},
        {{{"1.mp3", one}, {"a-01.mp3", one}, {"2.mp3", two}}, "The audio archive repeats a chapter."},
        {{{"1.mp3", one}}, "The publisher audio book has chapters {1}; expected {1, 2}. Nothing was installed."},
        {{{"1.mp3", "not audio"}, {"2.mp3", two}},
         "Choose a valid MP3, M4A, OGG, WAV, MP4 or WebM file. The file must match its extension."},
        {{{"1.mp3", two}, {"2.mp3", one}},
         "The downloaded file does not match its published checksum. Nothing was installed."},
    };
    const std::atomic<bool> cancel{false};
    // The first case shows that 01_Genesis/Genesis_01.mp3 and 002.mp3 are read as chapters 1 and 2
    // and that readme.txt is passed over. 1.mp3 and a-01.mp3 both mean chapter 1, and a folder
    // starting with 02 does not fit book number 1. In the last case both tones are valid but
    // swapped, which only the checksum of each chapter can show.
    for (const auto& c : cases) {
        const auto book = book_for(make_zip(c.entries));
        auto result = fetch_audio_book_archive(book, cancel, nullptr, *network);
        std::string got;
        if (result.ok())
            for (const auto& chapter : *result) got += (got.empty() ? "" : ",") + std::to_string(chapter.chapter);
        EXPECT_EQ(result.ok() ? got : result.error(), c.expected) << c.entries.front().name;
    }
    // The plain text matches its own size and checksum, so it is the ZIP check that refuses it.
    const auto not_zip = book_for("plain bytes");
    EXPECT_EQ(fetch_audio_book_archive(not_zip, cancel, nullptr, *network).error(),
              "The publisher did not send an audio book ZIP.");
}

TEST_F(AudioTest, BookDownloadLinksItsChaptersToTheMatchingBible) {
    const HostedFixture fixture = hosted_edition({{"JHN", {3}}});
    serve(fixture);
    use_catalog(fixture.catalog);
    {
        // The inner block closes this connection before the routes open the same library.
        auto db = library::open_library_for_command(caller.app().library_path).value();
        eluvora::testing::install_test_chapter(db);
    }
    // Left without its closing brace so that each call can add its own translationId.
    const std::string base = R"({"editionId":"test-hosted","bookCode":"JHN","operationId":"b","onProgress":1)";
    EXPECT_EQ(call("download_wordproject_audio_book", R"({"editionId":"elsewhere","bookCode":"JHN","operationId":"b","onProgress":1})"),
              "error: Open this book on WordProject and import its recordings to listen offline.");
    // Bible 9 is not in the library, while the call with 1 further down succeeds with the chapter
    // installed above.
    EXPECT_EQ(call("download_wordproject_audio_book", base + R"(,"translationId":9})"),
              "error: The selected Bible is not installed.");
    EXPECT_EQ(call("download_wordproject_audio_book", R"({"editionId":"test-hosted","bookCode":"GEN","operationId":"b","onProgress":1})"),
              "error: This audio book is unavailable.");
    const json::Value saved = call_json("download_wordproject_audio_book", base + R"(,"translationId":1})");
    ASSERT_EQ(saved.items.size(), 1u);
    EXPECT_EQ(saved.items[0].find("id")->text, "test-hosted-JHN-3");
    EXPECT_EQ(saved.items[0].find("name")->text, "John 3 \u00B7 Test Hosted Audio");
    EXPECT_EQ(saved.items[0].find("passage")->find("abbreviation")->text, "KJV");
    // Progress counts the bytes of the book's archive, not those of the chapter taken out of it.
    const std::string size = std::to_string(fixture.catalog.audio[0].books[0].download_bytes);
    EXPECT_EQ(progress().back(), R"({"phase":"installing","received":)" + size + R"(,"total":)" + size + "}");
}

// ---- The phone queue ----------------------------------------------------------------------

TEST_F(AudioTest, PhoneQueueListsEveryChapterWithSortedKeys) {
    const json::Value queue = call_json("get_android_audio_queue", R"({"editionId":"bsb-tarvell"})");
    ASSERT_EQ(queue.items.size(), 1189u);
    const json::Value& first = queue.items.front();
    std::vector<std::string> keys;
    // Collects the keys in the order they stand in the reply, so the comparison checks their
    // sorting as well as their names.
    for (const auto& [key, _] : first.members) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"abbreviation", "attribution", "bookCode", "bookNumber", "chapter",
                                              "directory", "editionId", "id", "localPath", "metadataUrl", "name",
                                              "passage"}));
    EXPECT_EQ(first.find("id")->text, "bsb-tarvell-GEN-1");
    EXPECT_EQ(first.find("name")->text, "Genesis 1 \u00B7 BSB \u00B7 Tarvell");
    EXPECT_EQ(first.find("metadataUrl")->text, "https://timing.test/audio/player/timing_tarvell/genesis_1.json");
    EXPECT_TRUE(first.find("localPath")->is_null());
    EXPECT_EQ(json::write(*first.find("passage")),
              R"({"abbreviation":"BSB","bookCode":"GEN","bookName":"Genesis","chapter":1,"language":"en","verses":[]})");
    // The queue is put together without the network: it carries metadataUrl for the phone to fetch
    // and does not request it here.
    EXPECT_TRUE(served->taken().empty());

    // The chapters are given as 3 and 1, and the queue must list them as 1 and 3. The fixture is
    // not served, because the catalog alone is enough.
    const HostedFixture fixture = hosted_edition({{"JHN", {3, 1}}});
    use_catalog(fixture.catalog);
    const json::Value hosted = call_json("get_android_audio_queue", R"({"editionId":"test-hosted"})");
    ASSERT_EQ(hosted.items.size(), 2u);
    EXPECT_EQ(hosted.items[0].find("id")->text, "test-hosted-JHN-1");
    // Hosted items carry the recording's address itself; in sorted order "url" comes after all the
    // other keys.
    EXPECT_EQ(hosted.items[1].members.back().first, "url");
    EXPECT_EQ(call("get_android_audio_queue", R"({"editionId":"nobody"})"), "error: Unsupported audio edition.");
}
