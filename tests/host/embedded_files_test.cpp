// The embedded file table: every file comes back byte for byte, lookups are exact, and files
// are served with the right content types.
#include "host/embedded_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace eluvora::host {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(EmbeddedFiles, EveryEntryDecompressesToItsSizeAndIsFoundByItsPath) {
    auto files = embedded_files();
    ASSERT_FALSE(files.empty());
    std::set<std::string> paths;
    for (const auto& file : files) {
        ASSERT_TRUE(file.path.starts_with("/")) << file.path;
        EXPECT_TRUE(paths.insert(std::string(file.path)).second) << "repeated " << file.path;
        auto data = decompress(file);
        ASSERT_TRUE(data.ok()) << file.path;
        EXPECT_EQ(data->size(), file.size) << file.path;
        auto found = find_embedded_file(file.path);
        ASSERT_TRUE(found) << file.path;
        EXPECT_EQ(found->path, file.path);
    }
    EXPECT_TRUE(paths.contains("/index.html"));
    EXPECT_TRUE(paths.contains("/splash.html"));
}

TEST(EmbeddedFiles, TestPagesRoundTripByteForByte) {
    fs::path root = fs::path(ELUVORA_SOURCE_DIR) / "tests/host_pages";
    int compared = 0;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        std::string key = "/__test/" + fs::relative(item.path(), root).generic_string();
        auto data = embedded_file(key);
        ASSERT_TRUE(data) << key;
        EXPECT_EQ(*data, read(item.path())) << key;
        ++compared;
    }
    EXPECT_GT(compared, 2);
}

TEST(EmbeddedFiles, LookupIsExact) {
    for (const char* path : {"index.html", "/index.htm", "/index.html/", "/INDEX.html", "", "/", "/__test/", "/assets/missing-0000.js"}) {
        EXPECT_FALSE(find_embedded_file(path)) << path;
    }
}

TEST(EmbeddedFiles, BridgeScriptIsCarried) {
    auto script = bridge_script();
    EXPECT_NE(script.find("window.eluvora"), std::string_view::npos);
    EXPECT_EQ(script, read(fs::path(ELUVORA_SOURCE_DIR) / "src/host/bridge.js"));
}

TEST(EmbeddedFiles, ContentTypes) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/main-D6fE71PT.js", "text/javascript; charset=utf-8"},
        {"/assets/pdf.worker.min-CIqJB0yW.mjs", "text/javascript; charset=utf-8"},
        {"/assets/index-x.CSS", "text/css; charset=utf-8"},
        {"/pdfjs/wasm/openjpeg.wasm", "application/wasm"},
        {"/assets/inter.woff2", "font/woff2"},
        {"/assets/inter.woff", "font/woff"},
        {"/app-icon.svg", "image/svg+xml"},
        {"/favicon-32.png", "image/png"},
        {"/splash-bible-study.webp", "image/webp"},
        {"/ocr/eng.traineddata.gz", "application/gzip"},
        {"/pdfjs/cmaps/Adobe-GB1-0.bcmap", "application/octet-stream"},
        {"/android-icon.json", "application/json"},
        {"/licenses/LICENSE", "text/plain; charset=utf-8"},
        {"/no-extension", "application/octet-stream"},
        {"/dir.v2/file", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace eluvora::host
