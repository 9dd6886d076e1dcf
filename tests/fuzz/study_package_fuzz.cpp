// The Strong's study package install (install_study_package) into a scratch library.
#include "fuzz_input.hpp"
#include "study/package.hpp"
#include "support/sha256.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchLibrary library;
    const std::string text = fuzz::json_input(data, size, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    auto db = library.open_fresh();
    (void)study::install_study_package(db, text, sha256_hex(text));
    return 0;
}
