// SHA-256 through OpenSSL's EVP interface. A failure inside OpenSSL for this fixed algorithm
// means the library itself is broken, so it ends the process rather than yield a wrong digest.
#include "support/sha256.hpp"

#include "support/fatal.hpp"

#include <openssl/evp.h>

#include <utility>

namespace eluvora {

std::string to_hex(const std::uint8_t* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(length * 2, '0');
    for (std::size_t i = 0; i < length; ++i) {
        // The high half of the byte comes first, so 0x0a becomes "0a" and every byte takes exactly
        // two characters.
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
    // Once construction returns, the context is allocated and initialised, so update and finish
    // need no check of their own.
    if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1) fail_fast("SHA-256 is unavailable");
}

Sha256::~Sha256() {
    if (m_context) EVP_MD_CTX_free(m_context);
}

// The source is left with a null context, which its destructor skips; it must be assigned a new
// one before it hashes again.
Sha256::Sha256(Sha256&& other) noexcept : m_context(std::exchange(other.m_context, nullptr)) {}

Sha256& Sha256::operator=(Sha256&& other) noexcept {
    if (this != &other) {
        if (m_context) EVP_MD_CTX_free(m_context);
        m_context = std::exchange(other.m_context, nullptr);
    }
    return *this;
}

void Sha256::update(std::string_view bytes) {
    // An empty view may hold a null pointer, and adding no bytes leaves the digest unchanged
    // anyway.
    if (bytes.empty()) return;
    if (EVP_DigestUpdate(m_context, bytes.data(), bytes.size()) != 1) fail_fast("SHA-256 update failed");
}

// Finalising ends the computation: the context is not initialised again, so neither update nor
// finish may follow.
std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context, digest.data(), &length) != 1 || length != digest.size())
        fail_fast("SHA-256 finish failed");
    return digest;
}

std::string Sha256::finish_hex() {
    auto digest = finish();
    return to_hex(digest.data(), digest.size());
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finish_hex();
}

}  // namespace eluvora
