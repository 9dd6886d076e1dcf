// The canonical order of books in a translation: the 66 books from Genesis to Revelation,
// then eighteen deuterocanonical books, by USFM code; codes the list does not know follow
// all of them in byte order. A book's place in this order is its ordinal in the library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

inline constexpr std::string_view CANONICAL_BOOK_CODES =
    "GEN EXO LEV NUM DEU JOS JDG RUT 1SA 2SA 1KI 2KI 1CH 2CH EZR NEH EST JOB PSA PRO ECC SNG ISA "
    "JER LAM EZK DAN HOS JOL AMO OBA JON MIC NAM HAB ZEP HAG ZEC MAL MAT MRK LUK JHN ACT ROM 1CO "
    "2CO GAL EPH PHP COL 1TH 2TH 1TI 2TI TIT PHM HEB JAS 1PE 2PE 1JN 2JN 3JN JUD REV TOB JDT ESG "
    "WIS SIR BAR LJE S3Y SUS BEL 1MA 2MA 3MA 4MA 1ES 2ES MAN PS2";

// The code's 0-based place in CANONICAL_BOOK_CODES (exact, case-sensitive), or a key past
// every place for a code the list does not hold.
std::size_t canonical_book_key(std::string_view code);

// Whether code a comes before code b: by canonical key, then in byte order.
bool comes_before_canonically(std::string_view a, std::string_view b);

// Stable sort of books (anything with a `code`, such as a parsed USX book) by
// comes_before_canonically. Cannot fail.
template <typename Book>
void sort_books_canonically(std::vector<Book>& books) {
    std::stable_sort(books.begin(), books.end(),
                     [](const Book& a, const Book& b) { return comes_before_canonically(a.code, b.code); });
}

}  // namespace eluvora::scripture
