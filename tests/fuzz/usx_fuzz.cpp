// The USX reader of import_usx and of every install (parse_usx_book).
#include "fuzz_input.hpp"
#include "translations/usx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)eluvora::scripture::parse_usx_book(eluvora::fuzz::text_of(data, size));
    return 0;
}
