// Strict Base64 and the create-new-then-rename writer.
#include "support/atomic_file.hpp"
#include "support/base64.hpp"
#include "media/fixtures.hpp"

#include <gtest/gtest.h>

using namespace eluvora;
namespace fs = std::filesystem;

TEST(StrictBase64, AcceptsOnlyTheCanonicalPaddedForm) {
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    } cases[] = {
        {"", std::string()},       {"Zg==", std::string("f")}, {"Zm8=", std::string("fo")}, {"Zm9v", std::string("foo")},
        {"+/+/", std::string("\xFB\xFF\xBF")},
        {"Zg", std::nullopt},      // padding missing
        {"Zg=", std::nullopt},     // padding short
        {"Zh==", std::nullopt},    // leftover bits set
        {"Zm9=", std::nullopt},    // leftover bits set
        {"Zm9v\n", std::nullopt},  // line break
        {"Zm 9", std::nullopt},    // white space
        {"Zg==Zg==", std::nullopt},  // padding inside
        {"Z===", std::nullopt},    {"====", std::nullopt},
        {"Zm-_", std::nullopt},    // URL-safe alphabet
        {"Zm9\xC3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_base64_strict(c.text), c.decoded) << c.text;
    std::string all;
    for (int i = 0; i < 256 * 3; ++i) all.push_back(static_cast<char>(i * 7));
    for (std::size_t cut : {all.size(), all.size() - 1, all.size() - 2}) {
        const std::string bytes = all.substr(0, cut);
        EXPECT_EQ(decode_base64_strict(encode_base64(bytes)), bytes);
    }
}

TEST(AtomicFile, WritesNewFilesAndNeverTruncatesAnExistingTemporary) {
    eluvora::test_support::TempFolder folder;
    const fs::path target = folder.path() / "out.bin";
    ASSERT_TRUE(write_file_atomically(target, "first").ok());
    ASSERT_TRUE(write_file_atomically(target, "second").ok());
    EXPECT_EQ(eluvora::testing::read_file(target), "second");

    // A temporary name that exists already is refused and left as it was.
    const fs::path temporary = folder.path() / "taken.part-1";
    std::ofstream(temporary) << "someone else's";
    auto refused = write_new_file_and_rename(temporary, "mine", target);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("(os error 17)"), std::string::npos) << refused.error();
    EXPECT_EQ(eluvora::testing::read_file(temporary), "someone else's");
    EXPECT_EQ(eluvora::testing::read_file(target), "second");

    // A destination that cannot be written leaves no temporary file behind.
    auto failed = write_file_atomically(folder.path() / "missing" / "x.bin", "bytes");
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("(os error 2)"), std::string::npos);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 2u);  // out.bin and the foreign temporary file
}
