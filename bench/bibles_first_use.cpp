// First use of a new library: get_library on an empty file, which installs both built-in
// Bibles from the embedded archive (read in place, one entry decompressed at a time,
// converted to USX and installed). Reports the time of each run and the process's peak
// resident memory, beside the parts of the work measured alone.
//
// usage: bench_bibles_first_use [runs]
#include "bench_support.hpp"
#include "translations/builtin_bibles.hpp"
#include "catalogs/hosted.hpp"
#include "translations/json_bible.hpp"
#include "translations/catalog_install.hpp"
#include "translations/usx.hpp"
#include "storage/database.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace eluvora;
using bench::Clock;
using bench::elapsed_since;

static long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const auto folder = std::filesystem::temp_directory_path() / "eluvora-bench-first-use";
    std::vector<double> times;
    const long before = peak_rss_kib();
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all(folder);
        const std::string path = (folder / "library.sqlite").string();
        const auto start = Clock::now();
        auto listed = library::get_library(path);
        times.push_back(elapsed_since(start));
        if (!listed.ok() || listed->translations.size() != 2) {
            std::fprintf(stderr, "get_library failed: %s\n", listed.ok() ? "wrong count" : listed.error().c_str());
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("first-use get_library (both Bibles): median %.0f ms, min %.0f ms, max %.0f ms over %d runs\n",
                times[times.size() / 2], times.front(), times.back(), runs);
    std::printf("peak resident memory: %.1f MiB (%.1f MiB before the first run)\n", peak_rss_kib() / 1024.0, before / 1024.0);

    // The parts alone: reading the entries from the archive and converting them.
    for (const auto& entry : library::builtin_bible_source().entries) {
        auto start = Clock::now();
        auto text = scripture::read_resource_zip_entry(library::builtin_bibles_archive(), entry.id + ".json", 30'000'000);
        const double read_ms = elapsed_since(start);
        start = Clock::now();
        auto files = scripture::convert_json_bible(*text);
        const double convert_ms = elapsed_since(start);
        std::size_t usx_bytes = 0;
        for (const auto& file : *files) usx_bytes += file.content.size();
        std::printf("  %s: inflate %.0f ms (%zu bytes), convert %.0f ms (%zu bytes of USX)\n", entry.id.c_str(), read_ms,
                    text->size(), convert_ms, usx_bytes);

        // Parsing the books and writing their chapters' stored text, as the install does
        // before its transaction.
        start = Clock::now();
        std::size_t verses = 0;
        for (const auto& file : *files) {
            auto book = scripture::parse_usx_book(file.content);
            for (const auto& chapter : book->chapters) (void)chapter.serialize();
            verses += book->verses.size();
        }
        const double parse_ms = elapsed_since(start);

        // The whole install into an empty library, and the same without the full-text index
        // trigger: the difference is what indexing each verse row costs.
        auto install_ms = [&](bool indexed) {
            std::filesystem::remove_all(folder);
            auto db = library::open_library_for_command((folder / "library.sqlite").string());
            if (!indexed) (void)db->exec("DROP TRIGGER verses_insert");
            scripture::CatalogInstall install{entry.id, "bundled://" + entry.id, "0", std::nullopt};
            auto copy = *files;
            const auto begun = Clock::now();
            auto id = scripture::install_catalog_bible(*db, entry, std::move(copy), install);
            const double ms = elapsed_since(begun);
            if (!id.ok()) std::fprintf(stderr, "install failed: %s\n", id.error().c_str());
            return ms;
        };
        std::vector<double> indexed, bare;
        for (int run = 0; run < runs; ++run) {
            indexed.push_back(install_ms(true));
            bare.push_back(install_ms(false));
        }
        std::sort(indexed.begin(), indexed.end());
        std::sort(bare.begin(), bare.end());
        const double with_index = indexed[indexed.size() / 2];
        const double without = bare[bare.size() / 2];
        std::printf("  %s: parse + stored text %.0f ms (%zu verses); install %.0f ms, without the verse index %.0f ms, "
                    "so the rows alone %.0f ms and the index %.0f ms\n",
                    entry.id.c_str(), parse_ms, verses, with_index, without, without - parse_ms, with_index - without);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
