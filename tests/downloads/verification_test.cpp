// The published checksum test: size first, then the digest with the published text
// lower-cased, so a publisher's upper-case digest still matches.
#include "downloads/verification.hpp"
#include "catalogs/hosted.hpp"
#include "support/sha256.hpp"

#include <gtest/gtest.h>

namespace eluvora::downloads {
namespace {

TEST(VerifyPublishedChecksum, SizeAndDigestInEitherCase) {
    const std::string bytes = "In the beginning God created the heaven and the earth.";
    // Computed from the bytes, so the text above can change without a new constant.
    const std::string digest = sha256_hex(bytes);
    std::string upper = digest;
    // toupper is undefined for negative char values, hence the cast to unsigned char; digits pass
    // through unchanged.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string one_off = digest;
    // Picks a replacement that differs from the present digit, so the digest is wrong in one place
    // but still 64 characters long.
    one_off[20] = one_off[20] == 'a' ? 'b' : 'a';
    const std::string refused = "The downloaded file does not match its published checksum. Nothing was installed.";
    struct Case {
        std::uint64_t size;
        std::string digest;
        bool accepted;
    };
    // The sizes one above and one below come with the right digest, so only the size can refuse
    // them.
    const std::vector<Case> cases = {
        {bytes.size(), digest, true},      {bytes.size(), upper, true},
        {bytes.size(), one_off, false},    {bytes.size() + 1, digest, false},
        {bytes.size() - 1, digest, false}, {bytes.size(), digest.substr(0, 63), false},
        {bytes.size(), "", false},
    };
    for (const Case& c : cases) {
        auto result = verify_published_checksum(bytes, c.size, c.digest);
        EXPECT_EQ(result.ok(), c.accepted) << c.size << " " << c.digest;
        // error() is read only when there is one; an unexpected success has already been reported
        // above.
        if (!c.accepted && !result.ok()) {
            EXPECT_EQ(result.error(), refused);
        }
    }
    // The catalog's own check takes no upper-case digest.
    EXPECT_FALSE(scripture::verify_catalog_resource({"k", upper, bytes.size()}, bytes).ok());
    // Shows that the refusal just above is due to the letter case alone, since key, size and bytes
    // are the same.
    EXPECT_TRUE(scripture::verify_catalog_resource({"k", digest, bytes.size()}, bytes).ok());
}

}  // namespace
}  // namespace eluvora::downloads
