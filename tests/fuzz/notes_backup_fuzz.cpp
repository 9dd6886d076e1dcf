// The notes backup restore (restore_notes) into a scratch library.
#include "backup/notes_backup.hpp"
#include "fuzz_input.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchLibrary library;
    const std::string text = fuzz::json_input(data, size, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    (void)backup::restore_notes(library.fresh(), text);
    return 0;
}
