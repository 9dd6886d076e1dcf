// write_unique_file: the bytes go into a temporary in the same folder that no one can see by a
// name (an unnamed O_TMPFILE file where the file system has them, otherwise a hidden
// ".eluvora-export-" file with six random letters), and only the whole, flushed file takes its name. Naming is
// create-new at every try (a link, or a rename that refuses to replace), so an existing entry
// of any kind (file, folder, dangling link) is never opened, followed or replaced, and a large
// export is never seen half-written under its name.
#include "exports/unique_file.hpp"

#include "support/os_error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>

namespace eluvora::exports {
namespace {

constexpr const char* TOO_MANY = "There are too many exports with this name. Choose a different filename.";
constexpr int MAX_NUMBER = 999;

// Writes everything, retrying short writes and interruptions; 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The temporary being written: its descriptor and, for a hidden named one, its path.
struct Temporary {
    int fd = -1;
    std::string path;  // empty: unnamed (O_TMPFILE)

    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// 0 or the errno of the failure.
int open_temporary(const std::string& folder, TemporaryKind kind, Temporary& temporary) {
    if (kind == TemporaryKind::Unnamed) {
        temporary.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (temporary.fd >= 0) return 0;
        // File systems without unnamed files answer one of these; every other failure is the
        // folder's own and stands.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    // A fresh hidden name, created new like the export itself (so its mode follows the umask
    // as any file the user saves does).
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = ".eluvora-export-";
        for (int k = 0; k < 6; ++k) hidden += letters[random() % (sizeof letters - 1)];
        std::string path = (std::filesystem::path(folder) / hidden).string();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            temporary.fd = fd;
            temporary.path = std::move(path);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Gives the whole temporary the name `path` unless an entry of that name exists: EEXIST then,
// 0 on success, or another errno.
int take_name(Temporary& temporary, const std::string& path) {
    if (temporary.path.empty()) {
        std::string self = "/proc/self/fd/" + std::to_string(temporary.fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        return errno;
    }
    if (::renameat2(AT_FDCWD, temporary.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        temporary.path.clear();
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No replace-refusing rename here: a hard link never replaces either; the hidden name is
    // then let go.
    if (::link(temporary.path.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temporary.path.c_str());
    temporary.path.clear();
    return 0;
}

}  // namespace

std::string numbered_name(std::string_view name, int n) {
    std::size_t dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    std::string out(stem);
    out += '-';
    out += std::to_string(n);
    out += '.';
    out += extension;
    return out;
}

Result<std::string> write_unique_file(const std::string& folder, std::string_view name,
                                      std::initializer_list<std::string_view> pieces, TemporaryKind kind) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error_text(error));

    Temporary temporary;
    if (int failure = open_temporary(folder, kind, temporary)) return fail(os_error_text(failure));
    for (std::string_view piece : pieces)
        if (int failure = write_all(temporary.fd, piece)) return fail(os_error_text(failure));
    if (::fsync(temporary.fd) != 0) return fail(os_error_text(errno));

    for (int n = 0; n <= MAX_NUMBER; ++n) {
        std::string candidate = n == 0 ? std::string(name) : numbered_name(name, n);
        std::string path = (std::filesystem::path(folder) / candidate).string();
        int failure = take_name(temporary, path);
        if (failure == 0) {
            int fd = temporary.fd;
            temporary.fd = -1;
            if (::close(fd) != 0 && errno != EINTR) {
                int closing = errno;
                ::unlink(path.c_str());
                return fail(os_error_text(closing));
            }
            return path;
        }
        if (failure != EEXIST) return fail(os_error_text(failure));
    }
    return fail(TOO_MANY);
}

Result<std::string> write_unique_file(const std::string& folder, std::string_view name, std::string_view bytes) {
    return write_unique_file(folder, name, {bytes});
}

}  // namespace eluvora::exports
