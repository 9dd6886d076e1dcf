// Real USX for tests and benchmarks: converts a Bible module that Debian ships for SWORD
// (engKJV2006eb of sword-text-kjv, read with libsword-utils' mod2imp) into one USX 3 book per
// file, the way a publisher's USX looks: book, toc and title paragraphs, chapter and verse
// milestones with sid/eid, paragraphs and poetry lines, words with their Strong's numbers,
// added words, the divine name, words of Jesus, and footnotes.
#pragma once

#include "translations/install.hpp"
#include "support/result.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::testing {

// The 66 USFM codes with the book names SWORD's KJV versification uses ("I Samuel",
// "Revelation of John"), in canonical order.
struct SwordBookName {
    std::string_view code;
    std::string_view sword_name;
};
const std::vector<SwordBookName>& sword_book_names();

// mod2imp's output for a module: one "$$$Book C:V" key line per entry, then its OSIS text.
Result<std::string> read_sword_module(std::string_view module);

// Converts mod2imp text into USX files named "<CODE>.usx", in canonical order. The module's
// OSIS fragments are not always well-formed (an end tag without its start now and then); the
// converter tolerates that and always writes well-formed USX.
Result<std::vector<scripture::UsxFile>> imp_to_usx(std::string_view imp);

// Verse entries (keys with a verse number above 0) per USFM code, counted in the mod2imp text.
std::map<std::string, std::size_t> imp_verse_counts(std::string_view imp);

}  // namespace eluvora::testing
