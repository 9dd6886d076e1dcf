// The study edition install (install_study_edition) into a scratch library: the archive is
// the catalog edition's object (its size and digest are taken from the input, so the fuzzer
// gets past the check of the download), its "entries.jsonl" read line by line.
#include "catalogs/hosted.hpp"
#include "fuzz_input.hpp"
#include "study/editions.hpp"
#include "support/sha256.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchLibrary library;
    const auto& words = fuzz::keywords(ELUVORA_FUZZ_DICTIONARY);
    std::string archive(fuzz::text_of(data, size));
    if (size > 0 && data[0] == fuzz::STRUCTURED) {
        FuzzedDataProvider provider(data + 1, size - 1);
        archive = fuzz::zip_from(provider, words, 4, [&](FuzzedDataProvider& p) {
            std::string lines;
            const int count = p.ConsumeIntegralInRange(0, 6);
            for (int i = 0; i < count; ++i) lines += fuzz::json_from(p, words, 4) + (p.ConsumeBool() ? "\n" : "\r\n");
            return lines;
        });
    }
    study::Edition edition = study::study_edition_catalog().front();
    edition.object.sha256 = sha256_hex(archive);
    edition.object.download_bytes = archive.size();
    // The record count the catalog would give: one record a line of the entries, when they read.
    auto entries = scripture::read_resource_zip_entry(archive, "entries.jsonl", study::MAX_EDITION_ENTRIES_BYTES);
    edition.records = 0;
    if (entries.ok()) {
        std::string_view rest = *entries;
        while (!rest.empty()) {
            ++edition.records;
            const auto end = rest.find('\n');
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    auto db = library.open_fresh();
    const std::atomic<bool> cancel{false};
    (void)study::install_study_edition(db, edition, archive, cancel);
    return 0;
}
