// Verse cards: the order of the checks (each failure names the first broken rule), the PNG
// header limits, the name rules and the create-new numbered write.
#include "exports/verse_card.hpp"
#include "support/base64.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace eluvora::exports {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// PNG stores its numbers with the highest byte first: 1080 is 0x438 and becomes 00 00 04 38. The
// braces build the string from four characters, so zero bytes are kept.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG head (signature, IHDR length, "IHDR", width, height) padded to `total` bytes.
std::string png(std::uint32_t width, std::uint32_t height, std::size_t total = 64) {
    // The head is 24 bytes long, with "IHDR" at offset 12, the width at 16 and the height at 20.
    // The cases below that replace or cut bytes rely on these offsets.
    std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height);
    if (total > bytes.size()) bytes.append(total - bytes.size(), '\0');
    else bytes.resize(total);
    // A total under 24 cuts the head short: 20 keeps the signature, "IHDR" and the width but loses
    // the height.
    return bytes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Both texts carry the "error: " prefix that outcome() adds, so they compare directly with its
// result.
constexpr const char* INVALID = "error: Choose a valid PNG verse card under 12 MB.";
constexpr const char* DIMENSIONS = "error: This verse card has invalid dimensions.";

// Turns a result into one line for the table. A card written outside the given folder comes back
// as "elsewhere" with its path, so it cannot pass for a success.
std::string outcome(const Result<std::string>& r, const fs::path& folder) {
    if (!r.ok()) return "error: " + r.error();
    return fs::path(*r).parent_path() == folder ? "wrote " + fs::path(*r).filename().string() : "elsewhere " + *r;
}

TEST(VerseCard, ChecksInOrderAndNamesTheFirstBrokenRule) {
    TempFolder folder;
    struct Case { const char* what; std::string name; std::string data; std::string expected; };
    // A head padded with zeros and no picture data, which is enough here because the accepted
    // cases show that only the head is checked.
    const std::string good = encode_base64(png(1080, 1350));
    // Some cases break two rules to fix the order: the length of the text comes first, then the
    // Base64, and both before the name. The order of the cases matters too, since all share one
    // folder and the second ".png" gets its number from the first.
    const Case cases[] = {
        {"oversized text wins over a bad name", "sub/x.png", std::string(VERSE_CARD_DATA_LIMIT + 1, 'A'), "error: This verse card is too large."},
        {"not Base64 wins over a bad name", "card.jpg", "not base64!", "error: Invalid verse card image."},
        {"Base64 without padding", "card.png", "iVBORw0", "error: Invalid verse card image."},
        {"upper-case extension", "card.PNG", good, INVALID},
        {"other extension", "card.jpg", good, INVALID},
        {"slash", "sub/card.png", good, INVALID},
        {"colon", "c:card.png", good, INVALID},
        {"backslash", "a\\card.png", good, INVALID},
        {"name of 201 bytes", std::string(197, 'a') + ".png", good, INVALID},
        {"20 bytes with signature and IHDR", "card.png", encode_base64(png(1080, 600, 20)), INVALID},
        {"no signature", "card.png", encode_base64("GIF89a" + png(1080, 600).substr(6)), INVALID},
        {"no IHDR", "card.png", encode_base64(png(1080, 600).replace(12, 4, "IDAT")), INVALID},
        // 12,000,001 bytes take 16,000,004 Base64 characters, so the text limit refuses them first.
        {"one decoded byte too many", "card.png", encode_base64(png(1080, 600, VERSE_CARD_BYTES_LIMIT + 1)), "error: This verse card is too large."},
        {"width 1081", "card.png", encode_base64(png(1081, 600)), DIMENSIONS},
        {"height 0", "card.png", encode_base64(png(1080, 0)), DIMENSIONS},
        {"height 8001", "card.png", encode_base64(png(1080, 8001)), DIMENSIONS},
        {"height 8000", "tall.png", encode_base64(png(1080, 8000)), "wrote tall.png"},
        {"exactly 12,000,000 bytes", "big.png", encode_base64(png(1080, 1080, VERSE_CARD_BYTES_LIMIT)), "wrote big.png"},
        {"the bare extension is a name", ".png", good, "wrote .png"},
        {"a second card of that name is numbered", ".png", good, "wrote -1.png"},
        {"name of 200 bytes", std::string(196, 'a') + ".png", good, "wrote " + std::string(196, 'a') + ".png"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(save_verse_card(folder.path().string(), c.name, c.data), folder.path()), c.expected) << c.what;
    // Only the accepted cards reached the disk.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
    // tall.png, big.png, .png, -1.png and the name of 200 bytes.
    EXPECT_EQ(files, 5u);
}

TEST(VerseCard, DataOfExactlyTheLimitPassesTheSizeCheck) {
    TempFolder folder;
    // 16,000,000 Base64 characters decode to 12,000,000 bytes: the largest picture allowed.
    std::string data = encode_base64(png(1080, 1920, 12'000'000));
    // Makes sure that the data really sits on the limit: 12,000,000 / 3 * 4 is 16,000,000 with no
    // padding. If the constant moved, the test would stop here instead of passing away from the
    // edge.
    ASSERT_EQ(data.size(), VERSE_CARD_DATA_LIMIT);
    EXPECT_EQ(outcome(save_verse_card(folder.path().string(), "edge.png", data), folder.path()), "wrote edge.png");
}

TEST(VerseCard, AnExistingFileIsNeverReplaced) {
    TempFolder folder;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // card is saved.
    std::ofstream(folder.path() / "eluvora-JHN-3-16.png") << "the user's own file";
    auto path = save_verse_card(folder.path().string(), "eluvora-JHN-3-16.png", encode_base64(png(1080, 1080)));
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, (folder.path() / "eluvora-JHN-3-16-1.png").string());
    EXPECT_EQ(read_file(folder.path() / "eluvora-JHN-3-16.png"), "the user's own file");
    // The numbered file holds the decoded picture byte for byte.
    EXPECT_EQ(read_file(*path), png(1080, 1080));
}

}  // namespace
}  // namespace eluvora::exports
