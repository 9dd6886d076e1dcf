// save_verse_card: the checks in the order the interface relies on for its messages (size of
// the text, Base64, name and byte count, signature, dimensions), then write_unique_file.
#include "exports/verse_card.hpp"

#include "exports/export_kinds.hpp"
#include "exports/unique_file.hpp"
#include "support/base64.hpp"

#include <cstdint>

namespace eluvora::exports {
namespace {

constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view INVALID_CARD = "Choose a valid PNG verse card under 12 MB.";

std::uint32_t big_endian_at(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

bool is_valid_card_name(std::string_view name) {
    return is_bare_file_name(name) && name.size() >= 4 && name.size() <= 200 && name.ends_with(".png");
}

}  // namespace

Result<std::string> save_verse_card(const std::string& folder, std::string_view name, std::string_view data) {
    if (data.size() > VERSE_CARD_DATA_LIMIT) return fail("This verse card is too large.");
    auto decoded = decode_base64_strict(data);
    if (!decoded) return fail("Invalid verse card image.");
    const std::string& bytes = *decoded;
    // The name is judged only once the picture decoded, so a broken picture is named as such.
    if (!is_valid_card_name(name)) return fail(std::string(INVALID_CARD));
    if (bytes.size() < 8 || bytes.size() > VERSE_CARD_BYTES_LIMIT) return fail(std::string(INVALID_CARD));
    if (std::string_view(bytes).substr(0, 8) != SIGNATURE) return fail(std::string(INVALID_CARD));
    if (bytes.size() < 16 || std::string_view(bytes).substr(12, 4) != "IHDR") return fail(std::string(INVALID_CARD));
    if (bytes.size() < 24) return fail(std::string(INVALID_CARD));
    const std::uint32_t width = big_endian_at(bytes, 16);
    const std::uint32_t height = big_endian_at(bytes, 20);
    if (width != VERSE_CARD_WIDTH || height < 1 || height > VERSE_CARD_MAX_HEIGHT)
        return fail("This verse card has invalid dimensions.");
    return write_unique_file(folder, name, bytes);
}

}  // namespace eluvora::exports
