// Makes the prepared library at build time: runs the program's own first-use install on an
// empty library and writes the resulting file, Brotli-compressed, for the program to carry.
//   make_prepared_library --work <folder> --output <file>
// The install is the very code get_library runs, so a brand-new library made from this file is
// what the install would have written (tests/translations prove it row for row).
#include "storage/database.hpp"
#include "support/atomic_file.hpp"
#include "translations/builtin_bibles.hpp"

#include <brotli/encode.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

int failed(const std::string& text) {
    std::fprintf(stderr, "make_prepared_library: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work;
    std::string output;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--work") work = argv[i + 1];
        else if (name == "--output") output = argv[i + 1];
    }
    if (work.empty() || output.empty()) return failed("usage: --work <folder> --output <file>");

    std::error_code error;
    std::filesystem::remove_all(work, error);
    const std::string path = (std::filesystem::path(work) / "library.sqlite").string();
    {
        auto db = eluvora::library::open_library_for_command(path);
        if (!db.ok()) return failed(db.error());
        auto installed = eluvora::library::install_builtin_bibles(*db);
        if (!installed.ok()) return failed(installed.error());
        // Every committed page into the file itself: the log is not carried.
        auto checkpoint = db->exec("PRAGMA wal_checkpoint(TRUNCATE);");
        if (!checkpoint.ok()) return failed(checkpoint.error());
    }
    // The last close keeps the log beside the file but empties it: only a log that still holds
    // pages would be missing from the carried file.
    if (std::filesystem::exists(path + "-wal") && std::filesystem::file_size(path + "-wal") > 0)
        return failed("the library's write-ahead log was left holding pages");

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return failed("cannot read " + path);
    std::string compressed(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    std::size_t size = compressed.size();
    // Quality 9 with a 16 MB window: within a few per cent of the best ratio at a fraction of
    // its build time; decompression speed hardly depends on the quality.
    if (!BrotliEncoderCompress(9, 24, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                               &size, reinterpret_cast<uint8_t*>(compressed.data())))
        return failed("compression failed");
    compressed.resize(size);
    auto written = eluvora::write_file_atomically(output, compressed);
    if (!written.ok()) return failed(written.error());
    std::filesystem::remove_all(work, error);
    std::printf("prepared library: %zu bytes, %zu compressed\n", bytes.size(), compressed.size());
    return 0;
}
