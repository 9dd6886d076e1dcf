// Create-new, write, flush, rename: the one way this program puts a whole file in place.
#include "support/atomic_file.hpp"

#include "support/os_error.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace eluvora {

FileDescriptor::~FileDescriptor() {
    // A descriptor of -1, from a failed open or after close_now, is left alone.
    if (m_fd >= 0) ::close(m_fd);
}

int FileDescriptor::close_now() {
    int rc = ::close(m_fd);
    // Cleared even when close failed, so that the destructor does not close the same number again,
    // which another open may have been given by then.
    m_fd = -1;
    return rc;
}

Status write_all(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // Linux writes at most about 2 GiB per call.
        const std::size_t request = std::min<std::size_t>(left, std::size_t{1} << 30);
        ssize_t n = ::write(fd, data, request);
        if (n < 0) {
            // A signal arrived before anything was written: data and left are unchanged, so the
            // same request is repeated.
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        // write may take fewer bytes than asked; the next round starts right after those it took.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return ok();
}


Status write_new_file_and_rename(const std::filesystem::path& temporary, std::string_view bytes,
                                 const std::filesystem::path& destination) {
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.get() < 0) return fail(os_error_text(errno));
    TRY(write_all(file.get(), bytes));
    // Must come before the rename: otherwise a crash could leave the destination's name on a file
    // whose bytes never reached the device.
    if (::fsync(file.get()) != 0) return fail(os_error_text(errno));
    if (::rename(temporary.c_str(), destination.c_str()) != 0) return fail(os_error_text(errno));
    if (file.close_now() != 0) return fail(os_error_text(errno));
    // Make the new name itself durable; a folder that cannot be synced changes nothing above.
    std::filesystem::path folder = destination.parent_path();
    // A bare file name such as "a.db" has no parent path, and open needs a name for the current
    // folder.
    if (folder.empty()) folder = ".";
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
    return ok();
}

std::filesystem::path temporary_path_for(const std::filesystem::path& destination) {
    using namespace std::chrono;
    const auto nanoseconds = duration_cast<std::chrono::nanoseconds>(system_clock::now().time_since_epoch()).count();
    std::filesystem::path temporary = destination;
    // For "a.db" this gives "a.db.part-" and the digits. remove_stale_temporaries looks for
    // exactly this form, so the two must change together.
    temporary += ".part-" + std::to_string(nanoseconds);
    return temporary;
}

std::size_t remove_stale_temporaries(const std::filesystem::path& destination) {
    const std::string prefix = destination.filename().string() + ".part-";
    std::filesystem::path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    std::size_t removed = 0;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty walk and the answer 0.
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::string file_name = item.path().filename().string();
        std::string_view name = file_name;
        if (!name.starts_with(prefix)) continue;
        name.remove_prefix(prefix.size());
        // At most one suffix is cut: "a.db.part-17-wal" leaves "17", which passes the digit test
        // below.
        for (std::string_view suffix : {"-wal", "-shm", "-journal"})
            if (name.ends_with(suffix)) {
                name.remove_suffix(suffix.size());
                break;
            }
        // Spares files that merely share the prefix, such as "a.db.part-old" or "a.db.part-".
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
        std::error_code ignored;
        if (std::filesystem::remove(item.path(), ignored)) ++removed;
    }
    return removed;
}

Status write_file_atomically(const std::filesystem::path& destination, std::string_view bytes) {
    const std::filesystem::path temporary = temporary_path_for(destination);
    Status written = write_new_file_and_rename(temporary, bytes, destination);
    if (!written.ok()) {
        // The removal has its own error code, so its outcome cannot replace the failure that is
        // returned.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return written;
}

}  // namespace eluvora
