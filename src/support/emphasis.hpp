// Emphasis beside a study text. The build's study generators keep their texts plain (a marker
// inside a text could not be told from the same character in the source) and write the
// emphasised stretches next to the text: a list of [from, to, style], from < to, both counted
// in UTF-16 code units of the text (the unit the web page indexes its strings by), style
// "italic" or "bold". A record with emphasis holds {field name: stretches} for the fields that
// have any. The installers check it against its texts and the read commands pass it on as it
// was stored, so the page only has to draw it.
#pragma once

#include "support/json.hpp"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace eluvora::emphasis {

// The length of a UTF-8 text in UTF-16 code units (a character past U+FFFF counts two).
std::size_t utf16_length(std::string_view utf8);

// True when `value` is a non-empty list of stretches that all lie within `text`.
bool valid_spans(const json::Value& value, std::string_view text);

// True when `value` is an object whose members each name one of `texts` (field name, text),
// once, and hold valid stretches of that text. An empty object is not valid: a record without
// emphasis leaves the member out.
bool valid_emphasis(const json::Value& value, const std::vector<std::pair<std::string_view, std::string_view>>& texts);

}  // namespace eluvora::emphasis
