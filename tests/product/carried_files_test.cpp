// What the program itself carries (this executable links the program's file table, not the
// test build's): the interface and the licences, and none of the host's test pages, so the
// page scheme answers not-found for "/__test/" paths.
#include "host/embedded_files.hpp"

#include <cstring>
#include <tuple>
#include <gtest/gtest.h>

#include <filesystem>

namespace eluvora::host {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFiles, CarryNoTestPages) {
    fs::path root = fs::path(ELUVORA_SOURCE_DIR) / "tests/host_pages";
    int checked = 0;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        std::string key = "/__test/" + fs::relative(item.path(), root).generic_string();
        EXPECT_FALSE(find_embedded_file(key)) << key;
        ++checked;
    }
    EXPECT_GT(checked, 2);
    for (const auto& file : embedded_files()) EXPECT_FALSE(file.path.starts_with("/__test/")) << file.path;
    EXPECT_TRUE(find_embedded_file("/index.html"));
}

// Every licence text the build collected is carried under "/licenses/" byte for byte, the
// SIL Open Font Licence of each embedded font family among them (the npm packages' and the Debian
// font packages'), with an index page linking them.
TEST(ProgramFiles, CarryTheLicencesOfWhatTheyBundle) {
    fs::path root = fs::path(ELUVORA_BINARY_DIR) / "licenses";
    int carried = 0;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        std::string key = "/licenses/" + fs::relative(item.path(), root).generic_string();
        EXPECT_TRUE(find_embedded_file(key)) << key;
        ++carried;
    }
    EXPECT_GT(carried, 6);
    auto index = embedded_file("/licenses/index.html");
    ASSERT_TRUE(index);
    for (const char* font : {"inter", "space-grotesk", "literata", "eb-garamond", "gentium-plus", "noto-sans-ethiopic"}) {
        auto at = index->find(std::string("+") + font + "@");  // npm/@fontsource+gentium-plus@5.3.0/
        ASSERT_NE(at, std::string::npos) << font;
        auto link = index->find("LICENSE.txt", at);
        ASSERT_NE(link, std::string::npos) << font;
        std::string path = index->substr(index->rfind("npm/", link), link + 11 - index->rfind("npm/", link));
        auto text = embedded_file("/licenses/" + path);
        ASSERT_TRUE(text) << path;
        EXPECT_NE(text->find("SIL Open Font License"), std::string::npos) << path;
    }
    // The Ethiopic reading fonts come from Debian's font packages, their licence with them.
    for (const char* package : {"fonts-noto-core", "fonts-sil-abyssinica"}) {
        std::string path = std::string("debian/") + package + "/copyright.txt";
        EXPECT_NE(index->find(path), std::string::npos) << package;
        auto text = embedded_file("/licenses/" + path);
        ASSERT_TRUE(text) << path;
        EXPECT_NE(text->find("SIL Open Font License"), std::string::npos) << path;
    }
    // pdf.js's standard fonts are carried (pdfjs/standard_fonts), each family with its licence.
    for (const auto& [name, file, phrase] : {std::tuple{"Foxit fonts (pdf.js standard fonts)", "LICENSE_FOXIT", "PDFium Authors"},
                                             std::tuple{"Liberation fonts (pdf.js standard fonts)", "LICENSE_LIBERATION", "SIL Open Font License"}}) {
        EXPECT_TRUE(embedded_file(std::string("/pdfjs/standard_fonts/") + file)) << file;
        ASSERT_NE(index->find(name), std::string::npos) << name;
        const auto at = index->find(std::string(file) + ".txt", index->find(name));
        ASSERT_NE(at, std::string::npos) << name;
        const auto start = index->rfind("shipped/", at);
        auto text = embedded_file("/licenses/" + index->substr(start, at + std::strlen(file) + 4 - start));
        ASSERT_TRUE(text) << name;
        EXPECT_NE(text->find(phrase), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace eluvora::host
