// Highlight colour tokens: one of the palette names "yellow", "green", "blue", "orange",
// "pink", or a custom colour "custom:<hex>:<opacity>:<label>":
//
//   hex      six of 0-9 a-f (lower case only)
//   opacity  1 to 100 written canonically ("1" … "100": no sign, no leading zero)
//   label    the rest, ":" allowed; at most 240 bytes; not empty once White_Space is trimmed
//            from both ends; no control character (Cc) anywhere
//
// Tokens are stored and compared exactly as written.
#pragma once

#include <string_view>

namespace eluvora::library {

bool is_valid_highlight_color(std::string_view token);

}  // namespace eluvora::library
