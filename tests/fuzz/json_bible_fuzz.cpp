// The JSON Bible package of import_json_bible (convert_json_bible): a package it accepts
// becomes USX that the install's reader accepts too, so nothing the check passes fails later.
#include "fuzz_input.hpp"
#include "translations/json_bible.hpp"
#include "translations/usx.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::json_input(data, size, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    auto files = scripture::convert_json_bible(text);
    if (!files.ok()) return 0;
    for (const auto& file : *files) {
        auto book = scripture::parse_usx_book(file.content);
        if (!book.ok()) fuzz::property_failed("an accepted JSON Bible reads as USX", file.name + ": " + book.error() + "\n" + text);
    }
    return 0;
}
