// Publisher verse-per-line text: one verse per line ("GEN 1:1 In the beginning…"), the form
// some publishers ship a whole Bible in, converted into one USX document per book under the
// library's book codes.
#pragma once

#include "support/result.hpp"
#include "translations/install.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eluvora::scripture {

// A publisher's book code as (library code, display name): the book catalog by code, then by
// publisher code ("SOL" is SNG); the deuterocanonical books by their listed codes; any other
// three ASCII capitals or digits as itself. Amharic names only when language is exactly "am".
// Else "Unsupported publisher book {code}.".
Result<std::pair<std::string, std::string>> lookup_publisher_book(std::string_view code, std::string_view language);

// The whole text to one UsxFile per book ("{CODE}.usx"), books in ascending byte order of
// their library codes, chapters ascending, verses in line order. The first bad line ends the
// parse with its sentence; line numbers count blank lines too.
Result<std::vector<UsxFile>> parse_publisher_vpl(std::string_view text, std::string_view language);

}  // namespace eluvora::scripture
