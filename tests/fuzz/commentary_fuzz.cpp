// Commentary import (import_passage_commentaries) into a scratch library: the file read, the
// passages checked and installed in one transaction.
#include "commentaries/import.hpp"
#include "fuzz_input.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchLibrary library;
    const std::string text = fuzz::json_input(data, size, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    (void)commentaries::import_passage_commentaries(library.fresh(), "Fuzzed commentary", text);
    return 0;
}
