// The ZIP entry reader every archive import goes through: the directory, each entry's facts,
// the unsafe-name rule, and bounded reads (read_at_most never hands back more than its bound
// and one byte, whatever size the entry declares).
#include "fuzz_input.hpp"
#include "support/zip.hpp"

using namespace eluvora;

namespace {
constexpr std::uint64_t READ_BOUND = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string structured;
    std::string_view bytes = fuzz::text_of(data, size);
    if (size > 0 && data[0] == fuzz::STRUCTURED) {
        FuzzedDataProvider provider(data + 1, size - 1);
        structured = fuzz::zip_from(provider, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY), 8);
        bytes = structured;
    }
    auto archive = eluvora::zip::Archive::open_memory(bytes);
    if (!archive.ok()) return 0;
    for (std::uint64_t index = 0; index < archive->entry_count(); ++index) {
        auto entry = archive->entry(index);
        if (!entry.ok()) continue;
        (void)eluvora::zip::is_unsafe_entry_name(entry->name);
        (void)entry->is_symbolic_link();
        (void)entry->is_directory();
        (void)archive->find(entry->name);
        auto reader = archive->open(index);
        if (!reader.ok()) continue;
        auto read = reader->read_at_most(READ_BOUND);
        if (read.ok() && read->size() > READ_BOUND + 1) fuzz::property_failed("read_at_most keeps its bound", entry->name);
    }
    return 0;
}
