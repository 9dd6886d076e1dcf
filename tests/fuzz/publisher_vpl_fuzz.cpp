// The publisher verse-per-line reader (parse_publisher_vpl), in English and in Amharic: a text
// it accepts becomes USX that the install's reader accepts too.
#include "fuzz_input.hpp"
#include "translations/publisher_vpl.hpp"
#include "translations/usx.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    for (const std::string_view language : {"en", "am"}) {
        auto files = scripture::parse_publisher_vpl(text, language);
        if (!files.ok()) continue;
        for (const auto& file : *files) {
            auto book = scripture::parse_usx_book(file.content);
            if (!book.ok())
                fuzz::property_failed("an accepted verse-per-line text reads as USX", file.name + ": " + book.error());
        }
    }
    return 0;
}
