// Publisher chapter archive import against its floor, in one run: a 1,189-page archive (the
// SWORD KJV module, engKJV2006eb, written as a publisher's UTF-8 chapter pages) imported with
// import_publisher_archive, against `unzip -p` of the same archive plus a bare gumbo parse of
// the same pages (the cost of getting the bytes out and reading the HTML at all). Target: the
// import within 2x of the floor.
// Run: cmake --build <build> --target bench_publisher_import && <build>/bench_publisher_import [repeats]
#include "../tests/translations/kjv_pages.hpp"

#include "bench_support.hpp"
#include "translations/wordproject.hpp"

#include <gumbo.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace eluvora;

std::string write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pages) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) std::abort();
    for (const auto& [name, content] : pages) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) std::abort();
    }
    if (zip_close(archive) != 0) std::abort();
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 7;
    const auto module = publisher_testing::read_kjv_module();
    if (module.size() < 31'000) {
        std::fprintf(stderr, "the KJV SWORD module (sword-text-kjv, libsword-utils) is not installed\n");
        return 1;
    }
    const auto pages = publisher_testing::kjv_pages(module, false);
    const auto fields = publisher_testing::kjv_book_list(66, false);
    const auto folder = std::filesystem::temp_directory_path() / ("eluvora-bench-publisher-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "kjv.zip").string();
    const std::string archive = write_zip(path, pages);
    std::size_t page_bytes = 0;
    for (const auto& [name, content] : pages) page_bytes += content.size();
    std::printf("pages %zu, page bytes %zu, archive bytes %zu\n", pages.size(), page_bytes, archive.size());

    const std::atomic<bool> not_cancelled{false};
    const double import_ms = bench::median_ms(repeats, [&] {
        auto files = scripture::import_publisher_archive(fields, archive, not_cancelled);
        if (!files.ok() || files->size() != 66) {
            std::fprintf(stderr, "import failed: %s\n", files.ok() ? "wrong book count" : files.error().c_str());
            std::exit(1);
        }
    });
    const std::string unzip = "unzip -p '" + path + "' > /dev/null";
    const double unzip_ms = bench::median_ms(repeats, [&] {
        if (std::system(unzip.c_str()) != 0) std::exit(1);
    });
    const double gumbo_ms = bench::median_ms(repeats, [&] {
        for (const auto& [name, content] : pages) {
            GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, content.data(), content.size());
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }
    });
    const double floor_ms = unzip_ms + gumbo_ms;
    std::printf("import median %.1f ms; floor %.1f ms (unzip -p %.1f ms + gumbo parse %.1f ms); ratio %.2f (target <= 2)\n",
                import_ms, floor_ms, unzip_ms, gumbo_ms, import_ms / floor_ms);
    std::filesystem::remove_all(folder);
    return 0;
}
