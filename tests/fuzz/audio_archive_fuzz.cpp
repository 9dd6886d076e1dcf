// The checks of a book's audio archive (check_audio_book_archive, what
// fetch_audio_book_archive runs on the downloaded bytes). The book's published size and
// digest are the input's own, and in a structured input its chapters' sizes and digests are
// those of the entries made, so the fuzzer reaches every check.
#include "fuzz_input.hpp"
#include "media/audio_archives.hpp"
#include "support/sha256.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& words = fuzz::keywords(ELUVORA_FUZZ_DICTIONARY);
    catalogs::ContentAudioBook book;
    book.number = 1;
    book.code = "GEN";
    book.name = "Genesis";
    std::string archive(fuzz::text_of(data, size));
    if (size > 0 && data[0] == fuzz::STRUCTURED) {
        FuzzedDataProvider provider(data + 1, size - 1);
        book.number = provider.ConsumeIntegralInRange<std::uint32_t>(1, 3);
        std::vector<std::string> chapter_data;
        archive = fuzz::zip_from(provider, words, 6, [&](FuzzedDataProvider& p) {
            chapter_data.push_back(fuzz::pieces_from(p, words, 6));
            return chapter_data.back();
        });
        // Chapters 1 to n with the sizes and digests of the entries in order.
        for (std::size_t i = 0; i < chapter_data.size(); ++i)
            if (provider.ConsumeIntegralInRange(0, 7) != 0)
                book.chapters.push_back({static_cast<std::uint32_t>(i + 1), "", chapter_data[i].size(), sha256_hex(chapter_data[i])});
    }
    book.download_bytes = archive.size();
    book.sha256 = sha256_hex(archive);
    const std::atomic<bool> cancel{false};
    (void)scripture::check_audio_book_archive(book, archive, cancel);
    return 0;
}
