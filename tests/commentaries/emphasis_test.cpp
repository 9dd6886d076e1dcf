// The emphasis of a commentary package's quotations: the file beside "commentary.json" checked
// against its quotations, stored with the source, answered with each quotation by the read
// command and removed with the source; a package without it installs and reads as before.
#include "commentaries/download.hpp"
#include "commentaries/import.hpp"
#include "commentaries/queries.hpp"
#include "commentary_test_support.hpp"
#include "support/sha256.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eluvora::commentaries {
namespace {

using test_support::TempFolder;

std::string zip_of(const std::vector<std::pair<std::string, std::string>>& members) {
    TempFolder folder;
    const std::string path = folder.file("package.zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : members) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// John 3:16 holds two quotations; the first ends in "é" and U+1D400 (one and two UTF-16 units,
// two and four UTF-8 bytes): "Alpha é𝐀" is 9 units long, 8 code points, 12 bytes.
const std::string FILE_TEXT =
    "{\"John 3:16\":[{\"author\":\"A\",\"quote\":\"Alpha \xC3\xA9\xF0\x9D\x90\x80\",\"source\":\"s\"},"
    "{\"author\":\"B\",\"quote\":\"beta\",\"source\":\"s\"}],"
    "\"John 3:17\":[{\"author\":\"A\",\"quote\":\"gamma\",\"source\":\"s\"}]}";
const std::string EMPHASIS = R"([{"bookCode":"JHN","chapter":3,"verse":16,"entries":[{"quote":[[0,5,"bold"],[6,9,"italic"]]},{}]}])";

// A package of FILE_TEXT, with the emphasis file when given one, and its catalog entry.
std::pair<CommentaryCatalogEntry, std::string> package(const std::optional<std::string>& emphasis) {
    std::vector<std::pair<std::string, std::string>> members = {{"commentary.json", FILE_TEXT}};
    if (emphasis) members.emplace_back("emphasis.json", *emphasis);
    std::string bytes = zip_of(members);
    const auto passages = parse_commentary_file(FILE_TEXT);
    EXPECT_TRUE(passages.ok()) << passages.error();
    CommentaryCatalogEntry entry;
    entry.id = "test";
    entry.name = "Test notes";
    entry.download_bytes = bytes.size();
    entry.sha256 = sha256_hex(bytes);
    entry.source_sha256 = sha256_hex(FILE_TEXT);
    entry.content_sha256 = commentary_content_sha256(*passages);
    entry.passage_count = 2;
    entry.entry_count = 3;
    return {std::move(entry), std::move(bytes)};
}

std::string reply(const std::string& library, std::uint32_t verse) {
    auto found = get_passage_commentaries(library, "JHN", 3, verse);
    EXPECT_TRUE(found.ok()) << found.error();
    json::Writer out;
    found->serialize(out);
    return out.take();
}

const std::atomic<bool> running{false};

TEST(CommentaryEmphasis, TravelsFromThePackageToTheReadCommandAndGoesWithItsSource) {
    testing::Library library;
    const auto [entry, bytes] = package(EMPHASIS);
    auto installed = install_commentary_package(library.db, entry, bytes, running, nullptr);
    ASSERT_TRUE(installed.ok()) << installed.error();
    const std::string id = std::to_string(*installed);
    EXPECT_EQ(reply(library.path, 16),
              R"({"sources":[{"id":)" + id + R"(,"name":"Test notes","sha256":")" + entry.source_sha256 +
                  R"(","coversBook":true}],"entries":[{"sourceId":)" + id +
                  "," R"("startVerse":16,"entryIndex":0,"author":"A","quote":"Alpha )" "\xC3\xA9\xF0\x9D\x90\x80"
                  R"(","source":"s","emphasis":{"quote":[[0,5,"bold"],[6,9,"italic"]]}},{"sourceId":)" + id +
                  R"(,"startVerse":16,"entryIndex":1,"author":"B","quote":"beta","source":"s"}]})");
    EXPECT_EQ(reply(library.path, 17).find("emphasis"), std::string::npos);
    // The stored quotations are the file's, untouched: the content checksum still names them.
    EXPECT_EQ(library.count("commentary_emphasis"), 1);
    ASSERT_TRUE(remove_passage_commentaries(library.path, *installed).ok());
    EXPECT_EQ(library.count("commentary_emphasis"), 0);
}

TEST(CommentaryEmphasis, APackageWithoutItInstallsAndReadsPlain) {
    testing::Library library;
    const auto [entry, bytes] = package(std::nullopt);
    auto installed = install_commentary_package(library.db, entry, bytes, running, nullptr);
    ASSERT_TRUE(installed.ok()) << installed.error();
    const std::string answer = reply(library.path, 16);
    EXPECT_NE(answer.find(R"("quote":"beta")"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("emphasis"), std::string::npos) << answer;
    EXPECT_EQ(library.count("commentary_emphasis"), 0);
}

// Offsets count UTF-16 units: [6,9] is "é𝐀" and 9 the quote's end; a count in code points
// (8) or bytes (12) would take or refuse other stretches.
TEST(CommentaryEmphasis, AFileThatDoesNotFitItsQuotationsInstallsNothing) {
    const std::string mismatch = "The commentary passages do not match the download catalog.";
    const auto with = [](const std::string& entries, const std::string& verse = "16") {
        return R"([{"bookCode":"JHN","chapter":3,"verse":)" + verse + R"(,"entries":)" + entries + "}]";
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {with(R"([{"quote":[[8,9,"italic"]]},{}])"), ""},
        {with(R"([{"quote":[[0,10,"italic"]]},{}])"), mismatch},   // past the end in UTF-16 units
        {with(R"([{"quote":[[0,12,"italic"]]},{}])"), mismatch},   // the UTF-8 length
        {with(R"([{"quote":[[3,3,"bold"]]},{}])"), mismatch},      // empty
        {with(R"([{"quote":[[0,1,"underline"]]},{}])"), mismatch},
        {with(R"([{"quote":[[-1,1,"bold"]]},{}])"), mismatch},
        {with(R"([{"quote":[[0,1,"bold"]]}])"), mismatch},         // one object for two quotations
        {with(R"([{},{}])"), mismatch},                            // an element with nothing to say
        {with(R"([{"source":[[0,1,"bold"]]},{}])"), mismatch},     // not a text with emphasis
        {with(R"([{"quote":[[0,1,"bold"]]}])", "18"), mismatch},   // no such passage
        {"{}", mismatch},
        {"not json", mismatch},
    };
    for (const auto& [file, expected] : cases) {
        testing::Library library;
        const auto [entry, bytes] = package(file);
        auto installed = install_commentary_package(library.db, entry, bytes, running, nullptr);
        EXPECT_EQ(installed.ok() ? "" : installed.error(), expected) << file;
        EXPECT_EQ(library.count("commentary_sources"), expected.empty() ? 1 : 0) << file;
    }
}

}  // namespace
}  // namespace eluvora::commentaries
