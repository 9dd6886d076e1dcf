// The Strong's number rule and the verse addresses of the study data: one rule shared by the
// study package installer and the JSON Bible reader, and the order in which verse addresses
// of the 66-book catalog compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace eluvora::study {

// "G" or "H", then 1 to 5 ASCII digits of which the first is not "0": G1, H8674, G12345.
// No suffix letter, no leading zero, no lower case, no surrounding space.
bool is_strongs_number(std::string_view text);

// The first text that is not a Strong's number, or nothing when all are (or the list is
// empty). It sets no bound on the list; callers refuse lists over 500 first.
std::optional<std::string> find_invalid_strongs_number(const std::vector<std::string>& numbers);

// A book code of the 66-book catalog (exact case), a chapter from 1 to the book's count, and
// a verse label of ASCII digits whose value is 1 to 999 (leading zeros allowed: "007" is 7).
bool is_known_study_passage(std::string_view book_code, std::uint64_t chapter, std::string_view verse);

// (book number in the catalog, chapter, verse value); 0 for a part that does not read.
using PassageOrderKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
PassageOrderKey passage_order_key(std::string_view book_code, std::uint32_t chapter, std::string_view verse);

}  // namespace eluvora::study
