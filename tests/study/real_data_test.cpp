// The generated Strong's study package, installed from the build's content host folder over
// a loopback HTTPS server with the program's own hosted catalog record, against what the
// SWORD tools read from Debian's modules.
#include "catalogs/hosted.hpp"
#include "downloads/download_slot.hpp"
#include "study/download.hpp"
#include "storage/database.hpp"
#include "study/passage.hpp"
#include "study/records.hpp"
#include "support/json.hpp"
#include "support/https_test_server.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace eluvora::study {
namespace {

using test_support::TempFolder;

std::string run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// StrongsHebrew's .conf declares no encoding, so the SWORD tools take its UTF-8 bytes for
// Windows-1252 and hand them back encoded once more; this gives the module's bytes back.
std::string undo_windows_1252(const std::string& text) {
    static const std::map<char32_t, unsigned char> specials = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k) point = (point << 6) | (text[i + k] & 0x3F);
        i += length;
        if (point < 0x100) out += static_cast<char>(point);
        else if (auto found = specials.find(point); found != specials.end()) out += static_cast<char>(found->second);
        else return "<not double-encoded>";
    }
    return out;
}

// Without white space, and without the list punctuation: the Hebrew dictionary writes a list's
// items in braces where Strong's print (and the package) has commas.
std::string without_space(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '{' && c != '}' && c != ',') out += c;
    return out;
}

// diatheke's raw entry with its markup removed (and the ASCII beta-code spellings, which the
// package leaves out beside the Greek), without white space.
std::string dictionary_text(const std::string& module, const std::string& key) {
    std::string raw = run("diatheke -b " + module + " -k " + key + " 2>/dev/null");
    if (module == "StrongsHebrew") raw = undo_windows_1252(raw);
    raw = std::regex_replace(raw, std::regex("<orth type=\"writing\">[^<]*</orth>"), " ");
    raw = std::regex_replace(raw, std::regex("<[^>]*>"), " ");
    return without_space(raw);
}

class RealStudyPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TempFolder();
        certificates = new test_support::TestCertificates(folder->path());
        certificates->issue("resources", {"resources.test"});
        server = new test_support::HttpsTestServer(*certificates, "resources");
        const std::string root = std::string(ELUVORA_BINARY_DIR) + "/content-host/app";
        server->routes().set_mount_point("/app", root);
        server->start();
        downloads::DownloadSettings settings;
        settings.hosting = {"https://content.test", "https://fallback.test"};
        settings.resource_base_text = R"({"baseUrl":"https://resources.test/app/"})";
        settings.ca_file = certificates->ca_file();
        settings.connect_to = {"::127.0.0.1:" + std::to_string(server->port())};
        engine = new downloads::DownloadEngine(settings);

        StudySources sources;
        sources.engine = engine;
        sources.package = scripture::hosted_catalog().study;  // the program's own record
        sources.resource_base_text = R"({"baseUrl":"https://resources.test/app/"})";
        sources.editions = &study_edition_catalog();
        scripture::downloads::DownloadManager manager;
        auto operation = scripture::downloads::begin_download_operation(manager, "real");
        installed = new Status(download_study_resources(folder->file("library.sqlite"), std::nullopt, *operation,
                                                        nullptr, sources));
    }
    static void TearDownTestSuite() {
        delete installed;
        delete engine;
        delete server;
        delete certificates;
        delete folder;
    }
    static PassageStudy study(const std::string& book, std::uint32_t chapter, const std::string& verse) {
        auto reply = get_passage_study(folder->file("library.sqlite"), book, chapter, verse);
        EXPECT_TRUE(reply.ok()) << reply.error();
        return reply.ok() ? *reply : PassageStudy{};
    }

    static inline TempFolder* folder = nullptr;
    static inline test_support::TestCertificates* certificates = nullptr;
    static inline test_support::HttpsTestServer* server = nullptr;
    static inline downloads::DownloadEngine* engine = nullptr;
    static inline Status* installed = nullptr;
};

TEST_F(RealStudyPackage, JohnThreeSixteenCarriesTheModulesTags) {
    ASSERT_TRUE(installed->ok()) << installed->error();
    const PassageStudy john = study("JHN", 3, "16");
    EXPECT_TRUE(john.installed);
    EXPECT_NE(john.attribution.find("sword-dict-strongs-greek"), std::string::npos);
    ASSERT_TRUE(john.tagged);
    EXPECT_EQ(john.tagged->text.substr(0, 20), "For God so loved the");

    // The module's own tags, as diatheke renders them ("<G0025>"), without leading zeros.
    const std::string rendered = run("diatheke -b engKJV2006eb -f plain -o n -k 'John 3:16' 2>/dev/null");
    std::vector<std::string> expected;
    const std::regex tag("<([GH])0*([1-9][0-9]*)>");
    for (auto it = std::sregex_iterator(rendered.begin(), rendered.end(), tag); it != std::sregex_iterator(); ++it)
        expected.push_back((*it)[1].str() + (*it)[2].str());
    ASSERT_GT(expected.size(), 10u) << rendered;
    EXPECT_EQ(john.tagged->numbers, expected);
    ASSERT_FALSE(john.entries.empty());
    EXPECT_EQ(john.entries[0].number, "G1063");
    // No source of this build gives cross references (README): the reply says so, and the
    // interface then offers no cross-reference tool.
    EXPECT_TRUE(john.references.empty());
    EXPECT_FALSE(john.references_installed);
}

TEST_F(RealStudyPackage, DictionaryEntriesMatchTheSwordDictionaries) {
    ASSERT_TRUE(installed->ok()) << installed->error();
    struct Case {
        std::string number, module, key, book;
        std::uint32_t chapter;
        std::string verse;
    };
    for (const Case& c : std::vector<Case>{{"G25", "StrongsGreek", "25", "JHN", 3, "16"},
                                           {"H430", "StrongsHebrew", "430", "GEN", 1, "1"}}) {
        const PassageStudy verse = study(c.book, c.chapter, c.verse);
        const StrongEntry* found = nullptr;
        for (const StrongEntry& e : verse.entries)
            if (e.number == c.number) found = &e;
        ASSERT_NE(found, nullptr) << c.number;
        const std::string source = dictionary_text(c.module, c.key);
        ASSERT_GT(source.size(), 100u) << c.module;
        for (const std::string* field : {&found->lemma, &found->transliteration, &found->pronunciation, &found->definition,
                                         &found->usage}) {
            EXPECT_FALSE(field->empty()) << c.number;
            EXPECT_EQ(field->find_first_of("{}<>*"), std::string::npos) << c.number << ": " << *field;
            EXPECT_NE(source.find(without_space(*field)), std::string::npos) << c.number << ": " << *field << "\n" << source;
        }
    }
    const PassageStudy genesis = study("GEN", 1, "1");
    for (const StrongEntry& e : genesis.entries)
        if (e.number == "H430") {
            EXPECT_EQ(e.lemma, "\u05D0\u05DC\u05D4\u05D9\u05DD");
            // The module's "{angels} X {exceeding} God (gods) ({-dess} {-ly}) X (very) {great}
            // {judges} X mighty.", as Strong's printed it.
            EXPECT_EQ(e.usage, "angels, X exceeding, God (gods) (-dess, -ly), X (very) great, judges, X mighty.");
            EXPECT_NE(e.definition.find("(in the plural thus, especially with the article)"), std::string::npos) << e.definition;
            // The italic "gods" of the module, beside the plain text.
            ASSERT_TRUE(e.emphasis);
            EXPECT_EQ(e.emphasis->rfind(R"({"definition":[[16,20,"italic"])", 0), 0u) << *e.emphasis;
        }
}

// Every stored entry of the real package reads as the general reader reads it.
TEST_F(RealStudyPackage, StoredEntriesReadAsTheGeneralReaderDoes) {
    ASSERT_TRUE(installed->ok()) << installed->error();
    auto db = library::open_library_for_command(folder->file("library.sqlite")).value();
    auto rows = db.prepare("SELECT data FROM strongs_entries").value();
    std::size_t count = 0;
    while (rows.step().value()) {
        const std::string text = rows.column_text(0);
        auto quick = StrongEntry::read_stored(text);
        ASSERT_TRUE(quick.ok()) << quick.error();
        auto general = StrongEntry::deserialize(json::parse(text).value());
        ASSERT_TRUE(general.ok()) << general.error();
        json::Writer a, b;
        quick->serialize(a);
        general->serialize(b);
        ASSERT_EQ(a.take(), b.take()) << text;
        ++count;
    }
    EXPECT_GT(count, 14000u);
}

// The interface carries its own copies of the package record and the edition catalog.
TEST(StudyInterfaceCopies, MatchTheProgramsRecords) {
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string web = std::string(ELUVORA_SOURCE_DIR) + "/web/src/study/passage/";
    EXPECT_EQ(read(web + "studyEditions.json"), std::string(study_edition_catalog_text()));
    auto package = json::parse(read(web + "studyPackage.json"));
    ASSERT_TRUE(package.ok()) << package.error();
    auto object = scripture::HostedObject::deserialize(*package);
    ASSERT_TRUE(object.ok()) << object.error();
    ASSERT_TRUE(scripture::hosted_catalog().study);
    EXPECT_EQ(object->object_key, scripture::hosted_catalog().study->object_key);
    EXPECT_EQ(object->sha256, scripture::hosted_catalog().study->sha256) << "copy build/generated/hosted_catalog.json's study entry";
    EXPECT_EQ(object->download_bytes, scripture::hosted_catalog().study->download_bytes);
}

}  // namespace
}  // namespace eluvora::study
