// Strict Base64. Decoding is our own single table-driven pass, because OpenSSL's decoder is
// lenient exactly where these rules are strict (white space, padding placement, the bits
// after the last byte) and checking first would read the text twice; encoding is OpenSSL's.
#include "support/base64.hpp"

#include <openssl/evp.h>

#include <array>
#include <climits>
#include <cstdint>

namespace eluvora {
namespace {

constexpr std::uint8_t INVALID = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = INVALID;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}
constexpr std::array<std::uint8_t, 256> TABLE = make_table();

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
    if (text.empty()) return std::string();
    if (text.size() % 4 != 0) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t length = text.size();

    // The last quantum: "xxxx", "xxx=" or "xx==".
    std::size_t padding = 0;
    if (in[length - 1] == '=') padding = in[length - 2] == '=' ? 2 : 1;

    std::string out;
    out.resize(length / 4 * 3 - padding);
    auto* dest = reinterpret_cast<unsigned char*>(out.data());

    // Whole quanta: any character outside the alphabet sets the high bit of `invalid`.
    const std::size_t whole = padding ? length - 4 : length;
    std::uint32_t invalid = 0;
    for (std::size_t i = 0; i < whole; i += 4, dest += 3) {
        const std::uint32_t a = TABLE[in[i]], b = TABLE[in[i + 1]], c = TABLE[in[i + 2]], d = TABLE[in[i + 3]];
        invalid |= a | b | c | d;
        const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
        dest[0] = static_cast<unsigned char>(bits >> 16);
        dest[1] = static_cast<unsigned char>(bits >> 8);
        dest[2] = static_cast<unsigned char>(bits);
    }
    if (padding) {
        const std::size_t i = length - 4;
        const std::uint32_t a = TABLE[in[i]], b = TABLE[in[i + 1]];
        const std::uint32_t c = padding == 1 ? TABLE[in[i + 2]] : 0;
        invalid |= a | b | c;
        // The bits after the last byte must be zero: 4 of them with "==", 2 with "=".
        if (padding == 2 && (b & 0x0F) != 0) return std::nullopt;
        if (padding == 1 && (c & 0x03) != 0) return std::nullopt;
        const std::uint32_t bits = a << 18 | b << 12 | c << 6;
        dest[0] = static_cast<unsigned char>(bits >> 16);
        if (padding == 1) dest[1] = static_cast<unsigned char>(bits >> 8);
    }
    if (invalid & 0x80) return std::nullopt;
    return out;
}

std::string encode_base64(std::string_view bytes) {
    std::string out;
    append_base64(out, bytes);
    return out;
}

void append_base64(std::string& out, std::string_view bytes) {
    const std::size_t start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    auto* dest = reinterpret_cast<unsigned char*>(out.data() + start);
    // Chunks of a multiple of 3 bytes keep the output contiguous.
    constexpr std::size_t IN_CHUNK = std::size_t{3} << 26;
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < bytes.size(); offset += IN_CHUNK) {
        const std::size_t chunk = std::min(IN_CHUNK, bytes.size() - offset);
        written += static_cast<std::size_t>(EVP_EncodeBlock(dest + written, in + offset, static_cast<int>(chunk)));
    }
    out.resize(start + written);
}

}  // namespace eluvora
