// SHA-256 digests on OpenSSL: one call for bytes already in memory, and an incremental form
// for data that arrives in blocks. Digest texts are 64 lower-case hexadecimal characters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace eluvora {

// The digest text of the whole byte sequence, in one pass.
std::string sha256_hex(std::string_view bytes);

// Incremental digest: update() any number of times, then finish_hex() once.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    std::array<std::uint8_t, 32> finish();
    std::string finish_hex();

private:
    evp_md_ctx_st* m_context = nullptr;
};

// Lower-case hexadecimal text of raw bytes.
std::string to_hex(const std::uint8_t* bytes, std::size_t length);

}  // namespace eluvora
