// Checking downloaded bytes against what a publisher published for them. (The hosted
// catalog's own check, verify_catalog_resource, compares digests exactly; this one accepts
// a digest published in upper case, as publishers write them either way.)
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <string_view>

namespace eluvora::downloads {

// The bytes have exactly the expected size and their SHA-256 equals the expected digest
// after ASCII lower-casing it; else "The downloaded file does not match its published
// checksum. Nothing was installed.". Computes the digest in one pass; writes nothing.
Status verify_published_checksum(std::string_view bytes, std::uint64_t expected_size, std::string_view expected_digest);

}  // namespace eluvora::downloads
