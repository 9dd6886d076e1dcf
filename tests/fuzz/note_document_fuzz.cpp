// Note document validation (validate_note_document), for notes and sermon manuscripts, with
// empty documents refused and allowed, on the document tree the save commands read.
#include "fuzz_input.hpp"
#include "notes/document.hpp"
#include "support/json.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::json_input(data, size, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    auto document = json::parse(text);
    if (!document.ok()) return 0;
    for (const auto vocabulary : {notes::Vocabulary::Note, notes::Vocabulary::Manuscript}) {
        auto refused = notes::validate_note_document(*document, notes::EmptyDocument::Refused, vocabulary);
        auto allowed = notes::validate_note_document(*document, notes::EmptyDocument::Allowed, vocabulary);
        if (refused.ok() && !allowed.ok()) fuzz::property_failed("allowing empty documents refuses no more", text);
    }
    return 0;
}
