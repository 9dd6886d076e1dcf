// Starting a brand-new library from the prepared one: stream-decompress into a new file beside
// the destination, stamp the install times, flush, and link it into place without replacing.
#include "translations/prepared_library.hpp"

#include "storage/database.hpp"
#include "support/atomic_file.hpp"
#include "support/clock.hpp"
#include "support/os_error.hpp"

#include <brotli/decode.h>

#include <future>
#include <thread>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace eluvora::library {

namespace {

constexpr std::string_view DECOMPRESS_FAILED = "The prepared library could not be decompressed.";

// Decompresses `compressed` into the new file `destination`, a block at a time, so that the
// whole library is never held in memory.
Status decompress_into(std::string_view compressed, const std::filesystem::path& destination) {
    FileDescriptor file(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.get() < 0) return fail(os_error_text(errno));
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return fail(std::string(DECOMPRESS_FAILED));
    std::vector<std::uint8_t> block(1 << 20);
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
    std::size_t available_in = compressed.size();
    for (;;) {
        std::uint8_t* next_out = block.data();
        std::size_t available_out = block.size();
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        TRY(write_all(file.get(), std::string_view(reinterpret_cast<const char*>(block.data()), block.size() - available_out)));
        if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
        // More input wanted means the text ended early; an error is a damaged text.
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return fail(std::string(DECOMPRESS_FAILED));
    }
    if (available_in != 0) return fail(std::string(DECOMPRESS_FAILED));
    if (file.close_now() != 0) return fail(os_error_text(errno));
    return ok();
}

// The install time of each built-in Bible is the moment this library was made.
Status stamp_install_times(const std::filesystem::path& file) {
    auto db = TRY(open_library_database(file.string()));
    const Milliseconds now = TRY(current_time_millis());
    return sqlite::in_transaction(db, [&]() -> Status {
        auto stamp = TRY(db.prepare("UPDATE catalog_installs SET downloaded_at=?1"));
        stamp.bind(1, now);
        return stamp.run();
    });
}

Status flush(const std::filesystem::path& path, int flags) {
    FileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC));
    if (file.get() < 0 || ::fsync(file.get()) != 0) return fail(os_error_text(errno));
    return ok();
}

bool anything_at(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error)) || (error && error != std::errc::no_such_file_or_directory);
}

}  // namespace

Result<bool> start_from_prepared_library(const std::string& path, std::string_view compressed) {
    const std::filesystem::path destination(path);
    // A copy that an earlier start was killed in the middle of is of no use to anyone.
    remove_stale_temporaries(destination);
    // A write-ahead log without its library would be replayed onto the copy: leave that case,
    // like any existing file, to the ordinary open.
    if (compressed.empty() || anything_at(destination) || anything_at(path + "-wal")) return false;
    TRY(prepare_library_folder(path));
    const std::filesystem::path temporary = temporary_path_for(destination);
    auto made = [&]() -> Result<bool> {
        TRY(decompress_into(compressed, temporary));
        TRY(stamp_install_times(temporary));
        TRY(flush(temporary, O_RDONLY));
        // link() refuses an existing name, where a rename would replace a library that
        // another command created since the check above.
        if (::link(temporary.c_str(), destination.c_str()) != 0) {
            if (errno == EEXIST) return false;
            return fail(os_error_text(errno));
        }
        const std::filesystem::path folder = destination.parent_path().empty() ? "." : destination.parent_path();
        TRY(flush(folder, O_RDONLY | O_DIRECTORY));
        return true;
    }();
    // The stamp's connection keeps its (checkpointed, empty) write-ahead log files: they belong
    // to the temporary name and go with it.
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(temporary.string() + suffix, ignored);
    return made;
}

void start_from_prepared_library_in_background(const std::string& path, std::string_view compressed) {
    std::packaged_task<void()> task([path, compressed] { (void)start_from_prepared_library(path, compressed); });
    hold_library_opens_until(task.get_future().share());
    std::thread(std::move(task)).detach();
}

}  // namespace eluvora::library
