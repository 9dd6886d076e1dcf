// One publisher chapter page as the archive import and the catalog install read it: the
// bytes decoded, the page parsed, its verses read and its links to the book's chapters found.
#include "fuzz_input.hpp"
#include "translations/publisher_pages.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = scripture::decode_publisher_page(fuzz::text_of(data, size));
    if (!text.ok()) return 0;
    const auto document = scripture::HtmlDocument::parse(*text);
    (void)scripture::parse_publisher_chapter_page(document);
    (void)scripture::collect_chapter_page_links(document, "https://www.wordproject.org/bibles/kj/01/1.htm");
    return 0;
}
