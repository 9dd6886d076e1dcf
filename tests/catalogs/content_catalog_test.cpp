// The content catalog's reader and validation rules, and the built-in catalog that the build
// generates together with the content host folder.
#include "catalogs/content_catalog.hpp"
#include "support/sha256.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace eluvora::catalogs {
namespace {

// Builds a small valid catalog from nested helpers and uses it to test the validator, the JSON
// reader and the choice of current catalog. A validation case takes a fresh catalog(), alters it
// and compares the text from verdict() with the message of the rule that should answer. The reader
// test writes the same catalog out, reads it back, then damages the text in several ways. The
// remaining tests compare the built-in catalog with the built folder on disk and show that a
// cached catalog takes its place.
const downloads::ContentHosting hosting{"https://content.test", "https://fallback.test"};
// A SHA-256 digest is 32 bytes, so its hex form has 64 digits, and 'a' is a valid one. The length
// matters twice: the validator refuses 63 digits, and the reader test cuts exactly 64 out of the
// JSON text.
const std::string digest(64, 'a');

CatalogBible bible(std::string id) {
    CatalogBible b;
    b.id = id;
    b.book_count = 66;
    b.format = "vpl";
    b.download_url = "https://content.test/bibles/" + id + "/v1/bible.zip";
    b.download_bytes = 1000;
    // The digest sits in the extra map as a JSON value, so a case can erase it or store a number
    // there, which a plain string field would not allow.
    b.extra["sha256"] = json::Value::from_string(digest);
    return b;
}

ContentAudioBook book(std::string code, std::vector<std::uint32_t> chapters) {
    ContentAudioBook b;
    b.code = code;
    b.download_url = "https://content.test/audio/x/" + code + ".zip";
    b.download_bytes = 10;
    b.sha256 = digest;
    // The address ends in 001.mp3 whatever the chapter number is. The "valid" case has chapters 1
    // and 2 sharing it and expects "ok", so neither a match with the number nor a unique address
    // is required.
    for (auto n : chapters) b.chapters.push_back({n, "https://content.test/audio/x/" + code + "/001.mp3", 10, digest});
    b.chapter_count = b.chapters.size();
    return b;
}

ContentAudioEdition edition(std::string id, std::vector<ContentAudioBook> books) {
    ContentAudioEdition e;
    e.id = id;
    e.books = std::move(books);
    // Counted from e.books because the parameter was moved from on the line before.
    e.book_count = e.books.size();
    return e;
}

ContentCatalog catalog() {
    ContentCatalog c;
    c.schema = 1;
    c.revision = "1";
    c.bibles = {bible("kjv")};
    // The underscore in this id is deliberate input too: the "valid" case accepts it for an
    // edition, while a Bible id with one is refused.
    c.audio = {edition("amh_audio", {book("GEN", {1, 2})})};
    return c;
}

std::string verdict(const ContentCatalog& c) {
    auto status = validate_content_catalog(c, hosting);
    return status.ok() ? "ok" : status.error();
}

// There is one message per level of the catalog, so wrong schema, bad revision and too many
// entries share this text. A case therefore proves which level refused, not which check within it.
const std::string unsupported = "Unsupported content catalog.";
const std::string bad_bible = "Invalid Bible download metadata.";
const std::string bad_edition = "Invalid audio edition metadata.";
const std::string bad_book = "Invalid audio book metadata.";
const std::string bad_chapter = "Invalid audio chapter metadata.";

TEST(ContentCatalogValidation, RulesInOrder) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture; they reach the
        // helpers and the digest at namespace scope instead.
        void (*change)(ContentCatalog&);
        std::string expected;
    };
    // Some rows also fix the order of the checks. "501 Bibles" holds 501 copies of one id yet
    // expects the unsupported message, so the count must be judged before duplicate ids. In the
    // last row GEN has chapter 0 and the next book has the code G; the chapter error must win, so
    // a book's chapters are judged before the next book's code.
    const Case cases[] = {
        {"valid", [](ContentCatalog&) {}, "ok"},
        {"schema 2", [](ContentCatalog& c) { c.schema = 2; }, unsupported},
        {"empty revision", [](ContentCatalog& c) { c.revision = ""; }, unsupported},
        {"revision of 51", [](ContentCatalog& c) { c.revision = std::string(51, 'r'); }, unsupported},
        {"revision of 50", [](ContentCatalog& c) { c.revision = std::string(50, 'r'); }, "ok"},
        {"501 Bibles", [](ContentCatalog& c) { c.bibles.assign(501, bible("x")); }, unsupported},
        {"500 Bibles",
         [](ContentCatalog& c) {
             // At the limit the ids have to differ, b0 to b499, or the duplicate rule would refuse
             // the list before the limit could be shown to hold.
             c.bibles.clear();
             for (int i = 0; i < 500; ++i) c.bibles.push_back(bible("b" + std::to_string(i)));
         },
         "ok"},
        {"101 editions", [](ContentCatalog& c) { c.audio.assign(101, edition("e", {})); }, unsupported},
        {"Bible id with _", [](ContentCatalog& c) { c.bibles[0] = bible("a_b"); }, bad_bible},
        {"two Bibles one id", [](ContentCatalog& c) { c.bibles.push_back(bible("kjv")); }, bad_bible},
        {"ids differing in case", [](ContentCatalog& c) { c.bibles.push_back(bible("KJV")); }, "ok"},
        {"Bible and edition share an id", [](ContentCatalog& c) { c.audio[0].id = "kjv"; }, "ok"},
        {"format json", [](ContentCatalog& c) { c.bibles[0].format = "json"; }, bad_bible},
        {"format USX", [](ContentCatalog& c) { c.bibles[0].format = "USX"; }, bad_bible},
        {"no sha256", [](ContentCatalog& c) { c.bibles[0].extra.erase("sha256"); }, bad_bible},
        {"numeric sha256", [](ContentCatalog& c) { c.bibles[0].extra["sha256"] = json::Value::from_int(1); }, bad_bible},
        {"no downloadUrl", [](ContentCatalog& c) { c.bibles[0].download_url.reset(); }, bad_bible},
        {"Bible under /audio/", [](ContentCatalog& c) { c.bibles[0].download_url = "https://content.test/audio/a.zip"; }, bad_bible},
        {"path climbs out", [](ContentCatalog& c) { c.bibles[0].download_url = "https://content.test/bibles/../audio/a.zip"; }, bad_bible},
        {"other host", [](ContentCatalog& c) { c.bibles[0].download_url = "https://elsewhere.test/bibles/a.zip"; }, bad_bible},
        {"query", [](ContentCatalog& c) { c.bibles[0].download_url = "https://content.test/bibles/a.zip?x"; }, bad_bible},
        {"port 8443", [](ContentCatalog& c) { c.bibles[0].download_url = "https://content.test:8443/bibles/a.zip"; }, bad_bible},
        {"fallback host", [](ContentCatalog& c) { c.bibles[0].download_url = "https://fallback.test/bibles/a.zip"; }, "ok"},
        {"size 0", [](ContentCatalog& c) { c.bibles[0].download_bytes = 0; }, bad_bible},
        {"size 200,000,001", [](ContentCatalog& c) { c.bibles[0].download_bytes = 200'000'001; }, bad_bible},
        {"size 200,000,000", [](ContentCatalog& c) { c.bibles[0].download_bytes = 200'000'000; }, "ok"},
        {"digest of 63", [](ContentCatalog& c) { c.bibles[0].extra["sha256"] = json::Value::from_string(std::string(63, 'a')); }, bad_bible},
        {"digest with g", [](ContentCatalog& c) { c.bibles[0].extra["sha256"] = json::Value::from_string(std::string(63, 'a') + "g"); }, bad_bible},
        {"upper-case digest", [](ContentCatalog& c) { c.bibles[0].extra["sha256"] = json::Value::from_string(std::string(64, 'F')); }, "ok"},
        {"empty edition", [](ContentCatalog& c) { c.audio[0] = edition("e", {}); }, "ok"},
        {"bookCount above books", [](ContentCatalog& c) { c.audio[0].book_count = 2; }, bad_edition},
        {"book code gen and 1JN", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("gen", {1}), book("1JN", {1})}); }, "ok"},
        {"book code GE", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("GE", {1})}); }, bad_book},
        {"book code G-N", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("G-N", {1})}); }, bad_book},
        {"two GEN in one edition", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("GEN", {1}), book("GEN", {1})}); }, bad_book},
        {"GEN in two editions", [](ContentCatalog& c) { c.audio.push_back(edition("f", {book("GEN", {1})})); }, "ok"},
        {"book without chapters", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("GEN", {})}); }, bad_book},
        {"chapterCount differs", [](ContentCatalog& c) { c.audio[0].books[0].chapter_count = 3; }, bad_book},
        {"chapter 0", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("GEN", {0})}); }, bad_chapter},
        {"chapter 201", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("GEN", {201})}); }, bad_chapter},
        {"chapter twice", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("GEN", {1, 1})}); }, bad_chapter},
        {"same chapter in two books", [](ContentCatalog& c) { c.audio[0] = edition("e", {book("GEN", {1}), book("EXO", {1})}); }, "ok"},
        {"bad chapter before bad code",
         [](ContentCatalog& c) { c.audio[0] = edition("e", {book("GEN", {0}), book("G", {1})}); }, bad_chapter},
    };
    for (const Case& c : cases) {
        // Rebuilt for each row, so a change made by one case cannot leak into the next.
        ContentCatalog changed = catalog();
        c.change(changed);
        EXPECT_EQ(verdict(changed), c.expected) << c.name;
    }
}

TEST(ContentCatalogReader, RefusesWhatTheRecordsDoNotAllow) {
    const std::string good = content_catalog_json(catalog());
    ASSERT_TRUE(parse_content_catalog(good).ok()) << parse_content_catalog(good).error();
    EXPECT_EQ(parse_content_catalog(good).value(), catalog()) << "write and read agree";
    // JSON whitespace may follow the closing brace, but other text may not, even though the object
    // before it is complete.
    EXPECT_TRUE(parse_content_catalog(good + " \r\n\t").ok());
    EXPECT_FALSE(parse_content_catalog(good + "x").ok());
    // The same record can be given as an array, its values in field order: schema, revision,
    // bibles, audio.
    EXPECT_TRUE(parse_content_catalog(R"([1,"r",[],[]])").ok()) << "the array form";

    std::string no_chapter_digest = good;
    const auto at = no_chapter_digest.rfind(R"(,"sha256":)");
    // Removes the last digest in the text together with its leading comma: 11 characters up to the
    // opening quote, 64 digits and the closing quote, 76 in total. The JSON stays well formed, so
    // the reader has to complain about the missing field and not about syntax.
    no_chapter_digest.erase(at, std::string(R"(,"sha256":")").size() + 64 + 1);
    EXPECT_NE(parse_content_catalog(no_chapter_digest).error().find("missing field `sha256`"), std::string::npos);
    // The repeated key carries the same value both times and is still an error.
    EXPECT_NE(parse_content_catalog(R"({"schema":1,"schema":1,"revision":"r","bibles":[],"audio":[]})").error().find("duplicate"),
              std::string::npos);
    EXPECT_FALSE(parse_content_catalog(R"({"schema":null,"revision":"r","bibles":[],"audio":[]})").ok());
    // The byte 0xff cannot occur in UTF-8. This is an ordinary literal because a raw string would
    // keep the escape as four characters.
    EXPECT_FALSE(parse_content_catalog("{\"schema\":1,\"revision\":\"\xff\",\"bibles\":[],\"audio\":[]}").ok());
}

// Binary mode keeps line endings as they are, which the size and digest checks need. A file that
// cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built-in catalog is the content host's catalog.json, and each Bible it lists is a file
// in that folder with exactly the recorded size and digest.
TEST(BundledContentCatalog, DescribesTheFilesOfTheBuiltContentHost) {
    const std::string folder = std::string(ELUVORA_BINARY_DIR) + "/content-host";
    EXPECT_EQ(bundled_content_catalog_text(), read_file(folder + "/catalog.json"));
    SharedContentCatalog bundled = load_bundled_content_catalog();
    ASSERT_EQ(bundled->bibles.size(), 2u);
    for (const CatalogBible& entry : bundled->bibles) {
        // The address from "/bibles/" onwards is also the path below the folder, so the host part
        // is dropped and the rest appended.
        const std::string path = entry.download_url->substr(entry.download_url->find("/bibles/"));
        const std::string bytes = read_file(folder + path);
        ASSERT_FALSE(bytes.empty()) << path;
        EXPECT_EQ(entry.download_bytes, bytes.size()) << entry.id;
        EXPECT_EQ(entry.extra.at("sha256").text, sha256_hex(bytes)) << entry.id;
        EXPECT_EQ(entry.book_count, 66u);
        EXPECT_EQ(entry.chapter_count, 1189u);
    }
    EXPECT_EQ(bundled->bibles[0].id, "kjv");
    EXPECT_EQ(bundled->bibles[1].id, "web");
    // Compares pointers, not contents: a second load must hand out the same object.
    EXPECT_EQ(load_bundled_content_catalog().get(), bundled.get()) << "read once and shared";
}

TEST(CurrentContentCatalog, IsTheCachedCatalogOnceThereIsOne) {
    PublicCatalogCache cache;
    EXPECT_EQ(current_content_catalog(cache).get(), load_bundled_content_catalog().get());
    auto mine = std::make_shared<const ContentCatalog>(catalog());
    cache.catalog = mine;
    // Again pointer identity, so the cached object itself must come back, not an equal copy.
    EXPECT_EQ(current_content_catalog(cache).get(), mine.get());
}

}  // namespace
}  // namespace eluvora::catalogs
