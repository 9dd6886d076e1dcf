// Strict Base64. Our own pass checks every rule OpenSSL's decoder is lenient about (white
// space, padding placement, the bits after the last byte); OpenSSL then decodes the checked
// text in large blocks.
#include "support/base64.hpp"

#include <openssl/evp.h>

#include <array>
#include <climits>
#include <cstdint>

namespace eluvora {
namespace {

constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}
constexpr std::array<std::uint8_t, 256> kTable = make_table();

// Every character of the text outside the final quantum is in the alphabet.
bool all_in_alphabet(const unsigned char* text, std::size_t length) {
    // OR the table values together: any kInvalid (0xFF) shows up in the high bit.
    std::uint8_t seen = 0;
    for (std::size_t i = 0; i < length; ++i) seen |= kTable[text[i]];
    return (seen & 0x80) == 0;
}

// EVP_DecodeBlock takes an int length; decode in chunks that are a multiple of 4.
constexpr std::size_t kChunk = std::size_t{1} << 28;  // 256 MiB of text

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
    if (text.empty()) return std::string();
    if (text.size() % 4 != 0) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t length = text.size();

    // The last quantum: "xxxx", "xxx=" or "xx==".
    std::size_t padding = 0;
    if (in[length - 1] == '=') padding = in[length - 2] == '=' ? 2 : 1;
    const std::size_t data_chars = length - padding;
    if (!all_in_alphabet(in, data_chars)) return std::nullopt;
    // Leftover bits of the last character must be zero: 4 bits with "==", 2 with "=".
    if (padding == 2 && (kTable[in[length - 3]] & 0x0F) != 0) return std::nullopt;
    if (padding == 1 && (kTable[in[length - 2]] & 0x03) != 0) return std::nullopt;

    std::string out;
    out.resize(length / 4 * 3);
    auto* dest = reinterpret_cast<unsigned char*>(out.data());
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < length; offset += kChunk) {
        const std::size_t chunk = std::min(kChunk, length - offset);
        int n = EVP_DecodeBlock(dest + written, in + offset, static_cast<int>(chunk));
        if (n < 0) return std::nullopt;
        written += static_cast<std::size_t>(n);
    }
    // EVP_DecodeBlock writes a zero byte for each padding character.
    out.resize(written - padding);
    return out;
}

std::string encode_base64(std::string_view bytes) {
    std::string out;
    out.resize((bytes.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    auto* dest = reinterpret_cast<unsigned char*>(out.data());
    // Chunks of a multiple of 3 bytes keep the output contiguous.
    constexpr std::size_t kInChunk = std::size_t{3} << 26;
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kInChunk) {
        const std::size_t chunk = std::min(kInChunk, bytes.size() - offset);
        written += static_cast<std::size_t>(EVP_EncodeBlock(dest + written, in + offset, static_cast<int>(chunk)));
    }
    out.resize(written);
    return out;
}

}  // namespace eluvora
