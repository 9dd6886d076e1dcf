// SHA-256, the catalog resource check and the resource ZIP reader: each sentence of the
// reader reached by the archive that shows it, and the order in which faults are reported.
#include "translations/bibles_test_support.hpp"

#include "catalogs/hosted.hpp"
#include "support/sha256.hpp"
#include "support/zip.hpp"

namespace eluvora {
namespace {

using bibles_testing::error_of;
using bibles_testing::make_zip;
using bibles_testing::ZipItem;

// Builds small archives and strings in memory and checks what the digest, the catalog check and
// the ZIP reader answer to them. The first test pins the hasher to known digests, so that the next
// one can use it to make its own. The reader takes an archive, an entry name and a byte limit, and
// gives the entry's text or one error sentence. The last tests also use zip::Archive directly,
// where an entry is opened by its index before it is read.
TEST(Sha256, KnownDigestsInOneCallAndInBlocks) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 blocks;
    blocks.update("a");
    blocks.update("");
    blocks.update("bc");
    EXPECT_EQ(blocks.finish_hex(), sha256_hex("abc"));
}

TEST(VerifyCatalogResource, SizeAndExactLowerCaseDigest) {
    const std::string bytes = "abc";
    const std::string digest = sha256_hex(bytes);
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string one_off = digest;
    // The changed character is still a lower-case hexadecimal digit, so the length and alphabet
    // stay right and only the value differs.
    one_off[10] = one_off[10] == '0' ? '1' : '0';
    const std::string refused = "Resource checksum or size does not match the catalog. Nothing was installed.";
    EXPECT_TRUE(scripture::verify_catalog_resource({"k", digest, 3}, bytes).ok());
    EXPECT_EQ(error_of(scripture::verify_catalog_resource({"k", digest, 4}, bytes)), refused);
    EXPECT_EQ(error_of(scripture::verify_catalog_resource({"k", one_off, 3}, bytes)), refused);
    EXPECT_EQ(error_of(scripture::verify_catalog_resource({"k", upper, 3}, bytes)), refused);
}

TEST(UnsafeEntryName, Table) {
    struct Case {
        std::string name;
        bool unsafe;
    };
    // Slash and backslash both separate segments, and a path is unsafe once it climbs above its
    // root: "a/../bible.json" goes to depth 1, then 0, then 1, while "a/../../b" reaches -1. The
    // explicit length 11 keeps the characters after the embedded null, which a plain C string
    // would lose. Three dots are an ordinary name.
    const std::vector<Case> cases = {
        {"bible.json", false}, {"folder/bible.json", false}, {"a/../bible.json", false}, {"./bible.json", false},
        {"a/./b/../../c", false}, {"..", true}, {"../bible.json", true}, {"..\\bible.json", true},
        {"a/../../b", true}, {"/etc/passwd", true}, {"\\windows", true}, {"C:file", true}, {"c:\\x", true},
        {std::string("bible\0.json", 11), true}, {"a\\..\\..\\b", true}, {"...", false},
    };
    for (const Case& c : cases) EXPECT_EQ(zip::is_unsafe_entry_name(c.name), c.unsafe) << c.name;
}

TEST(ReadResourceZipEntry, ReadsTheRootPayloadStoredOrDeflated) {
    for (bool deflate : {false, true}) {
        // The folder's entry comes first and holds other text, so a match on the last path segment
        // alone would return "inner".
        const std::string archive = make_zip({{"folder/study.json", "inner", deflate}, {"study.json", "{\"a\":1}", deflate}});
        auto text = scripture::read_resource_zip_entry(archive, "study.json", 100);
        ASSERT_TRUE(text.ok()) << error_of(text);
        EXPECT_EQ(*text, "{\"a\":1}");
    }
}

// libzip writes no two entries under one name: such archives are made by renaming in place.
std::string renamed(std::string archive, const std::string& from, const std::string& to) {
    // The name stands in the local header and again in the central directory, and both are
    // replaced. The two names must have the same length, as "bible.jsoX" and "bible.json" do, or
    // the stored lengths and offsets would no longer fit.
    for (std::size_t at = 0; (at = archive.find(from, at)) != std::string::npos; at += to.size()) archive.replace(at, from.size(), to);
    return archive;
}

TEST(ReadResourceZipEntry, FailureSentencesTable) {
    const std::string payload(64, 'x');
    std::vector<ZipItem> two_hundred_one;
    for (int i = 0; i < 201; ++i) two_hundred_one.push_back({"f" + std::to_string(i), "x"});
    std::vector<ZipItem> two_hundred(two_hundred_one.begin(), two_hundred_one.end() - 1);
    // The payload takes the last of the 200 places, so the reader must get through the full count
    // to find it.
    two_hundred.back() = {"bible.json", "ok"};

    struct Case {
        std::string label;
        std::string archive;
        std::uint64_t limit;
        std::string expected;  // "=text" for a success
    };
    // Some rows hold two faults or a fault beside a good payload. The 201 entries include no
    // bible.json, yet the count is reported; a bad entry before or after a readable payload still
    // refuses the archive. A payload of 64 bytes passes at limit 64 and fails at 63. The byte E9
    // ends its text as an unfinished UTF-8 sequence.
    const std::vector<Case> cases = {
        {"not a zip", "this is not a zip archive", 100, "Invalid resource ZIP file."},
        {"zero bytes (libzip alone would open them as an empty archive)", "", 100, "Invalid resource ZIP file."},
        {"empty archive", make_zip({}), 100, "Missing bible.json in the resource ZIP."},
        {"only inside a folder", make_zip({{"x/bible.json", "{}"}}), 100, "Missing bible.json in the resource ZIP."},
        {"two hundred entries", make_zip(two_hundred), 100, "=ok"},
        {"two hundred one entries", make_zip(two_hundred_one), 100, "Too many resource ZIP entries."},
        {"climbing entry after the payload", make_zip({{"bible.json", "{}"}, {"../evil", "x"}}), 100,
         "Unsafe resource ZIP entry."},
        {"absolute entry", make_zip({{"/evil", "x"}, {"bible.json", "{}"}}), 100, "Unsafe resource ZIP entry."},
        {"symbolic link", make_zip({{"link", "/etc/passwd", false, 0120777}, {"bible.json", "{}"}}), 100,
         "Unsafe resource ZIP entry."},
        {"repeated payload", renamed(make_zip({{"bible.json", "{}"}, {"bible.jsoX", "[]"}}), "bible.jsoX", "bible.json"), 100,
         "Repeated or oversized resource ZIP payload."},
        {"declared size over the limit", make_zip({{"bible.json", payload}}), 63,
         "Repeated or oversized resource ZIP payload."},
        {"exactly the limit", make_zip({{"bible.json", payload}}), 64, "=" + payload},
        {"legacy single-byte text", make_zip({{"bible.json", "caf\xE9"}}), 100,
         "Resource payload is not valid UTF-8 or failed its ZIP integrity check."},
    };
    for (const Case& c : cases) {
        auto result = scripture::read_resource_zip_entry(c.archive, "bible.json", c.limit);
        if (c.expected.starts_with("=")) {
            // ASSERT leaves the test on failure, so the next line never dereferences a failed
            // result.
            ASSERT_TRUE(result.ok()) << c.label << ": " << error_of(result);
            EXPECT_EQ(*result, c.expected.substr(1)) << c.label;
        } else {
            EXPECT_EQ(error_of(result), c.expected) << c.label;
        }
    }
}

// A stored entry whose data was changed after the CRC-32 was written: the read reaches the
// end and the check fails.
TEST(ReadResourceZipEntry, CorruptedDataFailsTheIntegrityCheck) {
    std::string archive = make_zip({{"bible.json", "{\"verse\":\"In the beginning\"}", false}});
    const auto at = archive.find("beginning");
    ASSERT_NE(at, std::string::npos);
    // The entry is stored, not deflated, so its text can be found and changed in the archive. A
    // capital B is still valid UTF-8, which leaves the checksum as the reason for the refusal.
    archive[at] = 'B';
    EXPECT_EQ(error_of(scripture::read_resource_zip_entry(archive, "bible.json", 100)),
              "Resource payload is not valid UTF-8 or failed its ZIP integrity check.");
}

// An entry whose declared size understates its data (a zip bomb's trick) is still cut at
// limit + 1 bytes and refused as too large.
TEST(ReadResourceZipEntry, NeverExpandsPastTheLimit) {
    const std::string big(5000, 'a');
    const std::string archive = make_zip({{"bible.json", big}});
    EXPECT_EQ(error_of(scripture::read_resource_zip_entry(archive, "bible.json", 4999)),
              "Repeated or oversized resource ZIP payload.");
    auto opened = zip::Archive::open_memory(archive);
    ASSERT_TRUE(opened.ok());
    auto reader = opened->open(0);
    ASSERT_TRUE(reader.ok());
    auto bytes = reader->read_at_most(100);
    ASSERT_TRUE(bytes.ok());
    // One byte more than asked for tells the caller that the data goes past the limit; exactly 100
    // bytes would look like an entry that just fits.
    EXPECT_EQ(bytes->size(), 101u);
}

TEST(ZipArchive, EntryFactsAndUnsupportedMethod) {
    std::string archive = make_zip({{"a.txt", "hello", false}, {"dir/", "", false, 040755}});
    auto opened = zip::Archive::open_memory(archive);
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(opened->entry_count(), 2u);
    auto first = opened->entry(0);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->name, "a.txt");
    EXPECT_EQ(first->size, 5u);
    EXPECT_EQ(first->host_system, zip::HOST_UNIX);
    EXPECT_FALSE(first->is_symbolic_link());
    EXPECT_EQ(opened->find("a.txt"), std::optional<std::uint64_t>(0));
    EXPECT_FALSE(opened->find("A.TXT"));

    // Compression method 97 (WavPack), which the reader lacks, in both headers.
    for (std::size_t at = 0; (at = archive.find("PK", at)) != std::string::npos; at += 2) {
        // The method is a two-byte little-endian field at offset 8 here and at offset 10 in the
        // central directory. A stored entry has method 0, so setting the low byte alone gives 97.
        if (archive.compare(at, 4, "PK\x03\x04") == 0) archive[at + 8] = 97;  // local header
        if (archive.compare(at, 4, "PK\x01\x02") == 0) archive[at + 10] = 97;  // central directory
    }
    auto damaged = zip::Archive::open_memory(archive);
    // Opening the archive still succeeds: the method matters only when the entry itself is opened.
    // The resource reader then passes that error on unchanged.
    ASSERT_TRUE(damaged.ok());
    auto reader = damaged->open(0);
    ASSERT_FALSE(reader.ok());
    EXPECT_TRUE(reader.error().starts_with("unsupported Zip archive: ")) << reader.error();
    EXPECT_EQ(error_of(scripture::read_resource_zip_entry(archive, "a.txt", 100)), reader.error());
}

}  // namespace
}  // namespace eluvora
