// Base64 of the standard alphabet ("+" and "/"), as command arguments carry files: "="
// padding required, no white space or line breaks, and the unused low bits of the last
// character must be zero. Decoding is all-or-nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eluvora {

// The decoded bytes, or nullopt when the text breaks any rule above. An empty text decodes
// to no bytes.
std::optional<std::string> decode_base64_strict(std::string_view text);

// The standard padded form of bytes.
std::string encode_base64(std::string_view bytes);

// Appends the standard padded form of bytes to `out`, so that a large file can be encoded a
// block at a time into one text (blocks a multiple of 3 bytes long, all but the last).
void append_base64(std::string& out, std::string_view bytes);

}  // namespace eluvora
