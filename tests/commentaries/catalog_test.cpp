// The built-in commentary catalog describes the packages of the build's content host, and the
// interface's copy (data/commentary_catalog.json) is the same text: a rebuilt package (other
// modules, another converter) must be copied there, or the interface would offer stale digests.
#include "commentaries/catalog.hpp"
#include "commentaries/import.hpp"
#include "commentaries/records.hpp"
#include "catalogs/hosted.hpp"
#include "downloads/content_hosting.hpp"
#include "support/sha256.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace eluvora::commentaries {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(CommentaryCatalog, InterfaceCopyEqualsTheBuiltCatalog) {
    const std::string built = read_file(std::string(ELUVORA_BINARY_DIR) + "/generated/commentary_catalog.json");
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(read_file(std::string(ELUVORA_SOURCE_DIR) + "/data/commentary_catalog.json"), built)
        << "copy build/generated/commentary_catalog.json to data/";
}

TEST(CommentaryCatalog, EveryEntryDescribesItsHostedPackage) {
    ASSERT_FALSE(commentary_catalog().empty());
    for (const CommentaryCatalogEntry& entry : commentary_catalog()) {
        EXPECT_EQ(entry.download_url,
                  downloads::load_content_hosting().base_url + "/study/commentaries/" + entry.id + "/v1/commentary.zip");
        const std::string package = read_file(std::string(ELUVORA_BINARY_DIR) + "/content-host/study/commentaries/" +
                                              entry.id + "/v1/commentary.zip");
        EXPECT_EQ(package.size(), entry.download_bytes) << entry.id;
        EXPECT_EQ(sha256_hex(package), entry.sha256) << entry.id;
        auto text = scripture::read_resource_zip_entry(package, "commentary.json", MAX_COMMENTARY_FILE_BYTES);
        ASSERT_TRUE(text.ok()) << text.error();
        EXPECT_EQ(sha256_hex(*text), entry.source_sha256) << entry.id;
        auto passages = parse_commentary_file(*text);
        ASSERT_TRUE(passages.ok()) << passages.error();
        EXPECT_TRUE(validate_commentary_passages(*passages).ok()) << entry.id;
        // The converter's digest of the passages is the program's.
        EXPECT_EQ(commentary_content_sha256(*passages), entry.content_sha256) << entry.id;
        std::uint64_t quotations = 0;
        for (const CommentaryPassage& passage : *passages) quotations += passage.entries.size();
        EXPECT_EQ(passages->size(), entry.passage_count) << entry.id;
        EXPECT_EQ(quotations, entry.entry_count) << entry.id;
    }
    EXPECT_EQ(find_commentary_catalog_entry("Scofield-Notes"), nullptr);
    EXPECT_NE(find_commentary_catalog_entry("scofield-notes"), nullptr);
}

}  // namespace
}  // namespace eluvora::commentaries
