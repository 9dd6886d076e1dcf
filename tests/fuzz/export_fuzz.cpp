// The checks of a saved export's contents: a Word document (Base64 of a ZIP naming its two
// parts; a structured input is a ZIP made from entries, then encoded) and a PDF.
#include "exports/export_kinds.hpp"
#include "fuzz_input.hpp"
#include "support/base64.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string contents(fuzz::text_of(data, size));
    if (size > 0 && data[0] == fuzz::STRUCTURED) {
        FuzzedDataProvider provider(data + 1, size - 1);
        contents = encode_base64(fuzz::zip_from(provider, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY), 4));
    }
    auto word = exports::decode_word_export(contents);
    if (word.ok() && encode_base64(*word) != contents) fuzz::property_failed("a Word export is its Base64's bytes", contents);
    (void)exports::decode_pdf_export(contents);
    return 0;
}
