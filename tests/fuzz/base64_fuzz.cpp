// The strict Base64 of command arguments: a text is decoded all or nothing, and a text that
// decodes is exactly the standard padded form of its bytes (the form is canonical).
#include "fuzz_input.hpp"
#include "support/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = eluvora::fuzz::text_of(data, size);
    const auto decoded = eluvora::decode_base64_strict(text);
    if (decoded && eluvora::encode_base64(*decoded) != text)
        eluvora::fuzz::property_failed("a decoded text is the padded form of its bytes", text);
    // Any bytes encode to a text the decoder takes back.
    if (eluvora::decode_base64_strict(eluvora::encode_base64(text)) != text)
        eluvora::fuzz::property_failed("encoded bytes decode back", text);
    return 0;
}
