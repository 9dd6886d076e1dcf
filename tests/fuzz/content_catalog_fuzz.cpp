// The public content catalog as a refresh reads it (parse_content_catalog, then
// validate_content_catalog): a catalog that reads is written back in the reply format and
// reads again as the same catalog.
#include "catalogs/content_catalog.hpp"
#include "fuzz_input.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::json_input(data, size, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    auto catalog = catalogs::parse_content_catalog(text);
    if (!catalog.ok()) return 0;
    (void)catalogs::validate_content_catalog(*catalog);
    const std::string written = catalogs::content_catalog_json(*catalog);
    auto again = catalogs::parse_content_catalog(written);
    if (!again.ok() || !(*again == *catalog)) fuzz::property_failed("a catalog reads back as written", written);
    return 0;
}
