// The JSON Bible package, the program's own interchange format for a whole translation, and
// its conversion into one USX 2.0 document per book for the shared install routine; the
// command import_json_bible; and the Strong's-number test that the package check uses.
//
// Two top-level forms are read:
//   {"format":"eluvora-json","version":1,"books":{CODE:{"name":…,"chapters":{…}}}}
//   {NAME-OR-CODE:{CHAPTER:{LABEL:VERSE}}}            (keys resolved with resolve_book_alias)
// A verse is its text, or {"text":…,"title":…|null,"strongs":[…],"paragraph":true|false|null}
// (other keys ignored). Each verse is a paragraph of its own; "paragraph": false joins it to
// the paragraph of the verse before it in the chapter (a heading still opens a new one).
//
// Every name, title and text must be storable in USX: a control character in a book name or
// title, or U+FFFE/U+FFFF anywhere, is refused with a sentence naming the book and the field.
#pragma once

#include "study/strongs.hpp"
#include "translations/install.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// The whole package text to one UsxFile per book ("{CODE}.usx"), in ascending byte order of
// the codes, or the first failure as one sentence (no partial list). Pure: no state, no I/O.
Result<std::vector<UsxFile>> convert_json_bible(std::string_view text);

// One side of a verse label: 1 to 3 digits without a leading zero, optionally one trailing
// letter a–z; its value 1 to 999, or nothing.
std::optional<std::uint32_t> parse_json_verse_number(std::string_view part);

// "&" "<" ">" '"' "'" and carriage return as "&amp;" "&lt;" "&gt;" "&quot;" "&apos;" "&#13;";
// the other characters XML cannot carry as they are (C0 controls but tab and line feed,
// U+FFFE, U+FFFF) as numeric character references, which the USX reader resolves back.
std::string escape_xml_text(std::string_view text);
void append_escaped_xml(std::string& out, std::string_view text);

// The Strong's number rule is the study package's own (study/strongs.hpp).
using study::find_invalid_strongs_number;
using study::is_strongs_number;

// The largest JSON Bible package an import takes.
inline constexpr std::size_t MAX_JSON_BIBLE_BYTES = 30'000'000;

// Command import_json_bible: creates the library folder, opens the library, converts the
// package and installs it with the metadata. On any failure nothing is installed.
Result<std::int64_t> import_json_bible(const std::string& path, const TranslationMetadata& metadata,
                                       std::string_view contents);

}  // namespace eluvora::scripture
