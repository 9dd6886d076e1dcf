// The commentary download from the program's carried copy of its content host (the build's
// folder): the real converted commentaries installed with progress, their quotations for
// John 3:16 and Psalm 23:1 compared with what diatheke reads from the same SWORD modules, and
// the refusals of a tampered copy, a catalog that miscounts, a busy slot and a cancel.
#include "commentaries/catalog.hpp"
#include "commentaries/download.hpp"
#include "commentaries/import.hpp"
#include "commentaries/queries.hpp"
#include "commentaries/sources.hpp"
#include "catalogs/hosted.hpp"
#include "commentary_test_support.hpp"
#include "downloads/download_slot.hpp"
#include "support/temp_folder.hpp"
#include "support/route_call.hpp"
#include "support/unicode.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace eluvora::commentaries {
namespace {

using test_support::TempFolder;

class RecordingChannel : public host::Channel {
public:
    void send(std::string json_text) override {
        std::lock_guard lock(m_lock);
        m_messages.push_back(std::move(json_text));
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string content_host_file(const std::string& key) {
    return read_file(std::string(ELUVORA_BINARY_DIR) + "/content-host/" + key);
}

std::string package_key(const CommentaryCatalogEntry& entry) {
    return "study/commentaries/" + entry.id + "/v1/commentary.zip";
}

// Runs of White_Space become one space; the ends are trimmed.
std::string squeeze(std::string_view text) {
    std::string out;
    bool space = false;
    unicode::for_each_scalar(text, [&](char32_t c, std::string_view bytes) {
        if (unicode::is_white_space(c)) {
            space = true;
            return;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += bytes;
    });
    return out;
}

// Without asterisks and white space: diatheke's plain rendering marks emphasis as "* word *",
// with blanks of its own around the marks, where the package keeps the words alone (the
// modules' own asterisks go on both sides alike). Every other character is compared in order.
std::string unstarred(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '*' && c != ' ' && c != '\n' && c != '\t' && c != '\r') out += c;
    return out;
}

// The stretches between diatheke's "* … *" marks, in order, each squeezed.
std::vector<std::string> starred(const std::string& rendered) {
    std::vector<std::string> out;
    for (std::size_t open = rendered.find('*'); open != std::string::npos;) {
        const std::size_t close = rendered.find('*', open + 1);
        if (close == std::string::npos) break;
        out.push_back(squeeze(rendered.substr(open + 1, close - open - 1)));
        open = rendered.find('*', close + 1);
    }
    return out;
}

// The byte offset of a UTF-16 offset in a UTF-8 text.
std::size_t byte_at(std::string_view text, std::size_t units) {
    std::size_t i = 0;
    for (std::size_t counted = 0; i < text.size() && counted < units; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) counted += byte >= 0xF0 ? 2 : 1;
    }
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// The stretches a quotation's emphasis marks, in order, each squeezed.
std::vector<std::string> emphasised(const PassageCommentaryEntry& entry) {
    std::vector<std::string> out;
    if (!entry.emphasis) return out;
    auto value = json::parse(*entry.emphasis);
    EXPECT_TRUE(value.ok() && value->find("quote")) << *entry.emphasis;
    if (!value.ok() || !value->find("quote")) return out;
    for (const json::Value& span : value->find("quote")->items) {
        const std::size_t from = byte_at(entry.quote, std::stoul(span.items[0].text));
        const std::size_t to = byte_at(entry.quote, std::stoul(span.items[1].text));
        out.push_back(squeeze(entry.quote.substr(from, to - from)));
    }
    return out;
}

// diatheke's plain rendering of one key: "<key>: <text>" and a last line "(<module>)".
std::string diatheke(const std::string& module, const std::string& key) {
    const std::string command = "diatheke -b " + module + " -f plain -k '" + key + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    std::array<char, 65536> buffer;
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    const auto colon = out.find(": ");
    const auto tail = out.rfind("(" + module + ")");
    if (colon == std::string::npos || tail == std::string::npos || tail < colon) return {};
    return squeeze(out.substr(colon + 2, tail - colon - 2));
}

// The build's content host folder, copied so that a test can change or remove its files; the
// program's engine reads it as the carried copy that the build's file: content base names.
class CommentaryDownload : public ::testing::Test {
protected:
    void SetUp() override {
        if (!downloads::carried_folder_segments(downloads::load_content_hosting()))
            GTEST_SKIP() << "this build's content base is not the carried folder";
        std::filesystem::copy(std::string(ELUVORA_BINARY_DIR) + "/content-host/study", carried.path() / "study",
                              std::filesystem::copy_options::recursive);
    }

    std::string carried_file(const CommentaryCatalogEntry& entry) const { return carried.file(package_key(entry)); }
    void tamper(const CommentaryCatalogEntry& entry) const {
        std::string bytes = read_file(carried_file(entry));
        bytes[bytes.size() / 2] ^= 1;
        std::ofstream(carried_file(entry), std::ios::binary | std::ios::trunc) << bytes;
    }

    downloads::DownloadSettings settings() const {
        downloads::DownloadSettings s;
        s.hosting = downloads::load_content_hosting();
        s.content_folder = carried.path();
        return s;
    }

    Result<std::int64_t> download(const std::string& catalog_id, host::Channel* progress = nullptr) {
        auto operation = scripture::downloads::begin_download_operation(slot, "op-" + catalog_id);
        if (!operation.ok()) return std::move(operation).take_error();
        return download_passage_commentary(library.path, std::move(operation).value(), catalog_id, progress, engine);
    }

    std::string quotes(const std::string& book, std::uint32_t chapter, std::uint32_t verse, std::int64_t source) {
        auto found = get_passage_commentaries(library.path, book, chapter, verse);
        EXPECT_TRUE(found.ok()) << found.error();
        std::string text;
        for (const PassageCommentaryEntry& entry : found->entries)
            if (entry.source_id == source) text += (text.empty() ? "" : " ") + entry.quote;
        return squeeze(text);
    }

    static const CommentaryCatalogEntry& entry(const std::string& id) {
        const CommentaryCatalogEntry* found = find_commentary_catalog_entry(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    TempFolder carried;
    testing::Library library;
    downloads::DownloadEngine engine{settings()};
    scripture::downloads::DownloadManager slot;
};

TEST_F(CommentaryDownload, RealCommentariesInstallAndReadAsDiathekeReadsTheModules) {
    RecordingChannel progress;
    auto scofield = download("scofield-notes", &progress);
    ASSERT_TRUE(scofield.ok()) << scofield.error();
    const auto messages = progress.messages();
    const std::string size = std::to_string(entry("scofield-notes").download_bytes);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.front(), R"({"phase":"downloading","received":0,"total":)" + size + "}");
    EXPECT_EQ(messages[messages.size() - 2], R"({"phase":"validating","received":)" + size + R"(,"total":)" + size + "}");
    EXPECT_EQ(messages.back(), R"({"phase":"installing","received":)" + size + R"(,"total":)" + size + "}");

    auto david = download("treasury-of-david");
    ASSERT_TRUE(david.ok()) << david.error();

    const std::string scofield_john = diatheke("Scofield", "John 3:16");
    const std::string scofield_light = diatheke("Scofield", "Genesis 1:3");
    const std::string david_psalm = diatheke("TDavid", "Psalm 23:1");
    ASSERT_FALSE(scofield_john.empty());
    ASSERT_FALSE(scofield_light.empty());
    ASSERT_FALSE(david_psalm.empty());
    EXPECT_EQ(unstarred(quotes("JHN", 3, 16, *scofield)), unstarred(scofield_john));
    EXPECT_EQ(unstarred(quotes("GEN", 1, 3, *scofield)), unstarred(scofield_light));
    EXPECT_EQ(unstarred(quotes("PSA", 23, 1, *david)), unstarred(david_psalm));
    // No emphasis marks are left: the bold lead of the note is its first line, as a phrase.
    auto light = get_passage_commentaries(library.path, "GEN", 1, 3);
    ASSERT_TRUE(light.ok() && !light->entries.empty());
    EXPECT_EQ(light->entries.front().quote.substr(0, light->entries.front().quote.find('\n')), "Let there be light");
    EXPECT_EQ(quotes("GEN", 1, 3, *scofield).find('*'), std::string::npos);
    // The module's emphasis is beside the text, from the package's emphasis file: the
    // stretches are the ones diatheke marks "* … *", the bold lead first.
    ASSERT_TRUE(light->entries.front().emphasis);
    EXPECT_EQ(light->entries.front().emphasis->rfind(R"({"quote":[[0,18,"bold"])", 0), 0u) << *light->entries.front().emphasis;
    struct Marked {
        const char* module;
        const char* key;
        const char* book;
        std::uint32_t chapter, verse;
        std::int64_t source;
    };
    for (const Marked& m : {Marked{"Scofield", "John 3:16", "JHN", 3, 16, *scofield},
                            Marked{"Scofield", "Genesis 1:3", "GEN", 1, 3, *scofield},
                            Marked{"TDavid", "Psalm 23:1", "PSA", 23, 1, *david}}) {
        auto found = get_passage_commentaries(library.path, m.book, m.chapter, m.verse);
        ASSERT_TRUE(found.ok()) << found.error();
        std::vector<std::string> ours;
        for (const PassageCommentaryEntry& e : found->entries)
            if (e.source_id == m.source)
                for (std::string& stretch : emphasised(e)) ours.push_back(std::move(stretch));
        const auto theirs = starred(diatheke(m.module, m.key));
        EXPECT_FALSE(theirs.empty()) << m.key;
        EXPECT_EQ(ours, theirs) << m.module << " " << m.key;
    }

    // A range of the printed notes stays one ranged quotation.
    auto sources = get_commentary_sources(library.path, std::nullopt);
    ASSERT_TRUE(sources.ok());
    ASSERT_EQ(sources->size(), 2u);
    EXPECT_EQ((*sources)[0].name, "Scofield Reference Notes (1917)");
    auto db = library::open_library_database(library.path);
    auto ranged = db->prepare("SELECT count(*) FROM passage_commentaries WHERE source_id=?1 AND data LIKE '%endVerse%'");
    ASSERT_TRUE(ranged.ok());
    ranged->bind(1, *scofield);
    ASSERT_TRUE(*ranged->step());
    EXPECT_GT(ranged->column_int64(0), 0);

    // Installed already: the same id at once, nothing read (the file is gone), no progress.
    std::filesystem::remove(carried_file(entry("scofield-notes")));
    RecordingChannel quiet;
    auto again = download("scofield-notes", &quiet);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, *scofield);
    EXPECT_TRUE(quiet.messages().empty());
}

TEST_F(CommentaryDownload, ImportedCatalogFileCountsAsTheCatalogCopy) {
    const CommentaryCatalogEntry& notes = entry("scofield-notes");
    auto text = scripture::read_resource_zip_entry(content_host_file(package_key(notes)), "commentary.json", 80'000'000);
    ASSERT_TRUE(text.ok()) << text.error();
    ASSERT_TRUE(import_passage_commentaries(library.path, "scofield.json", *text).ok());
    std::filesystem::remove(carried_file(notes));  // so any read would fail
    auto id = download("scofield-notes");
    ASSERT_TRUE(id.ok()) << id.error();
    EXPECT_EQ(*id, 1);

    // The catalog's file with one quotation changed claims the published checksum by being
    // that file no more; the same content under the published checksum is refused.
    auto passages = parse_commentary_file(*text);
    ASSERT_TRUE(passages.ok());
    passages->front().entries.front().quote += ".";
    auto tampered = sqlite::in_transaction(library.db, [&] {
        return install_commentary_source(library.db, "x", notes.source_sha256, *passages);
    });
    ASSERT_FALSE(tampered.ok());
    EXPECT_EQ(tampered.error(), "The commentary content does not match its published source.");
}

TEST_F(CommentaryDownload, RefusalsInstallNothing) {
    // The carried copy changed on disk: its digest no longer matches the catalog.
    tamper(entry("scofield-notes"));
    auto tampered = download("scofield-notes");
    ASSERT_FALSE(tampered.ok());
    EXPECT_EQ(tampered.error(), "The downloaded file does not match its published checksum. Nothing was installed.");
    // Cancelled while the carried file is read: the engine stops after the block it read.
    class CancelOnFirstMessage : public host::Channel {
    public:
        explicit CancelOnFirstMessage(scripture::downloads::DownloadManager& manager) : m_manager(manager) {}
        void send(std::string) override { (void)scripture::downloads::cancel_download(m_manager, "op-treasury-of-david"); }

    private:
        scripture::downloads::DownloadManager& m_manager;
    } canceller(slot);
    EXPECT_EQ(download("treasury-of-david", &canceller).error(), "Download cancelled.");
    EXPECT_TRUE(scripture::downloads::begin_download_operation(slot, "after").ok()) << "the slot is free again";

    EXPECT_EQ(download("Scofield-Notes").error(), "This commentary is not in the download catalog.");

    // A catalog that miscounts, or names another payload, is refused after the download.
    const CommentaryCatalogEntry& published = entry("scofield-notes");
    const std::string bytes = content_host_file(package_key(published));  // the build's own, untouched
    const std::atomic<bool> running{false};
    struct Case {
        const char* what;
        void (*change)(CommentaryCatalogEntry&);
        std::string expected;
    };
    const std::vector<Case> cases{
        {"passage count", [](CommentaryCatalogEntry& e) { ++e.passage_count; },
         "The commentary passages do not match the download catalog."},
        {"entry count", [](CommentaryCatalogEntry& e) { --e.entry_count; },
         "The commentary passages do not match the download catalog."},
        {"content checksum", [](CommentaryCatalogEntry& e) { e.content_sha256[0] ^= 1; },
         "The commentary passages do not match the download catalog."},
        {"source checksum", [](CommentaryCatalogEntry& e) { e.source_sha256[0] ^= 1; },
         "The commentary payload does not match its source checksum."},
        {"package size", [](CommentaryCatalogEntry& e) { ++e.download_bytes; },
         "The downloaded file does not match its published checksum. Nothing was installed."},
    };
    for (const Case& c : cases) {
        CommentaryCatalogEntry changed = published;
        c.change(changed);
        auto result = install_commentary_package(library.db, changed, bytes, running, nullptr);
        EXPECT_EQ(result.ok() ? "installed" : result.error(), c.expected) << c.what;
    }
    // The published sha256 in capitals still matches the package.
    CommentaryCatalogEntry upper = published;
    for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(install_commentary_package(library.db, upper, bytes, running, nullptr).ok());
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(install_commentary_package(library.db, published, bytes, cancelled, nullptr).error(), "Download cancelled.");
    EXPECT_EQ(library.count("commentary_sources"), 1);
}

TEST_F(CommentaryDownload, TheRouteTakesTheOneDownloadSlot) {
    eluvora::testing::RouteCaller caller;
    TempFolder data;
    scripture::downloads::DownloadManager manager;
    caller.app().library_path = data.file("data/library.sqlite");
    caller.app().downloads = &manager;
    auto running = scripture::downloads::begin_download_operation(manager, "other");
    ASSERT_TRUE(running.ok());
    auto busy = caller.call("download_passage_commentary", R"({"catalogId":"scofield-notes","operationId":"mine"})");
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error(), "Another download is in progress. Wait for it to finish or cancel it first.");
    EXPECT_FALSE(running->cancel_flag()->load());
}

}  // namespace
}  // namespace eluvora::commentaries
