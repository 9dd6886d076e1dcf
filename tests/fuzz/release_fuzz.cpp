// The update service's documents: the release channel (read_release_channel and its version)
// and the release manifest (parse_release_manifest, given the digest of the input itself so
// the fuzzer gets past the digest check). A version reads back from its canonical text.
#include "fuzz_input.hpp"
#include "support/sha256.hpp"
#include "updates/release.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::json_input(data, size, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    updates::SemanticVersion version{0, 2, 0, {}, {}};
    if (auto channel = updates::read_release_channel(text); channel.ok()) {
        if (auto read = updates::parse_semantic_version(channel->version)) {
            auto again = updates::parse_semantic_version(read->text());
            if (!again || !(*again == *read) || updates::compare_precedence(*again, *read) != 0)
                fuzz::property_failed("a version reads back from its text", channel->version);
            version = *read;
        }
    }
    (void)updates::parse_release_manifest(text, version, sha256_hex(text), updates::installer_suffixes(),
                                          "https://updates.eluvora.invalid/releases/0.2.0");
    return 0;
}
