// Published checksum test on OpenSSL's SHA-256.
#include "downloads/verification.hpp"

#include "support/sha256.hpp"
#include "support/ascii.hpp"

#include <string>

namespace eluvora::downloads {

// Compares the size first, so a download of the wrong length is refused without being hashed. Only
// the expected digest is lower-cased, so a match relies on sha256_hex answering in lower case.
Status verify_published_checksum(std::string_view bytes, std::uint64_t expected_size, std::string_view expected_digest) {
    const char* mismatch = "The downloaded file does not match its published checksum. Nothing was installed.";
    if (bytes.size() != expected_size) return fail(mismatch);
    if (sha256_hex(bytes) != ascii::to_lower(expected_digest)) return fail(mismatch);
    return ok();
}

}  // namespace eluvora::downloads
