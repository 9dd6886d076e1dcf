// Verse cards: PNG pictures the interface draws of a passage. The native side reads only the
// signature and the first chunk's header before writing the picture create-new into a folder.
//
// | bytes    | must hold                                              |
// |----------|--------------------------------------------------------|
// | 0 to 7   | the PNG signature 89 50 4E 47 0D 0A 1A 0A              |
// | 12 to 15 | "IHDR"                                                 |
// | 16 to 19 | width, big-endian unsigned 32 bits: exactly 1080       |
// | 20 to 23 | height, big-endian unsigned 32 bits: 1 to 8000         |
#pragma once

#include "support/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace eluvora::exports {

inline constexpr std::size_t VERSE_CARD_DATA_LIMIT = 16'000'000;   // Base64 text, bytes
inline constexpr std::size_t VERSE_CARD_BYTES_LIMIT = 12'000'000;  // decoded picture, bytes
inline constexpr unsigned VERSE_CARD_WIDTH = 1080;
inline constexpr unsigned VERSE_CARD_MAX_HEIGHT = 8000;

// Checks the Base64 picture and the name, then writes the picture into `folder` under a free
// numbered name and answers its path. Every check runs before the disk is touched, so a
// refused card leaves nothing behind.
Result<std::string> save_verse_card(const std::string& folder, std::string_view name, std::string_view data);

}  // namespace eluvora::exports
