// A publisher's archive of HTML chapter pages (import_publisher_archive, as the catalog
// install calls it) for a two-book edition: every book it accepts reads as USX.
#include "fuzz_input.hpp"
#include "support/json.hpp"
#include "translations/usx.hpp"
#include "translations/wordproject.hpp"

using namespace eluvora;

namespace {

// Parsed on the first call and kept for the life of the process, so later inputs spend their time
// on the archive and the returned reference stays valid.
const std::map<std::string, json::Value>& edition_fields() {
    static const std::map<std::string, json::Value> fields = [] {
        auto books = json::parse(R"([[1,"GEN","Genesis","https://www.wordproject.org/bibles/kj/01/1.htm"],)"
                                 R"([2,"EXO","Exodus","https://www.wordproject.org/bibles/kj/02/1.htm"]])");
        // The text is fixed, so a parse failure means a broken harness, not a finding; stopping
        // here also keeps the dereference below valid.
        if (!books.ok()) std::abort();
        return std::map<std::string, json::Value>{{"books", *books}};
    }();
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Declared outside the branch because bytes becomes a view into it; inside, it would be
    // destroyed before the import reads that view.
    std::string structured;
    std::string_view bytes = fuzz::text_of(data, size);
    if (size > 0 && data[0] == fuzz::STRUCTURED) {
        const auto& words = fuzz::keywords(ELUVORA_FUZZ_DICTIONARY);
        FuzzedDataProvider provider(data + 1, size - 1);
        structured = fuzz::zip_from(provider, words, 6, [&](FuzzedDataProvider& p) { return fuzz::pieces_from(p, words, 40); });
        bytes = structured;
    }
    const std::atomic<bool> cancel{false};
    auto files = scripture::import_publisher_archive(edition_fields(), bytes, cancel);
    // A refused archive is an ordinary outcome; the property concerns accepted ones only.
    if (!files.ok()) return 0;
    for (const auto& file : *files) {
        auto book = scripture::parse_usx_book(file.content);
        if (!book.ok()) fuzz::property_failed("an accepted publisher archive reads as USX", file.name + ": " + book.error());
    }
    return 0;
}
