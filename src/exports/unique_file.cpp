// write_unique_file: O_CREAT | O_EXCL opens, so an existing entry of any kind (file, folder,
// dangling link) is never opened, followed or replaced.
#include "exports/unique_file.hpp"

#include "support/os_error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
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

Result<std::string> write_unique_file(const std::string& folder, std::string_view name, std::string_view bytes) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error_text(error));

    std::string path;
    int fd = -1;
    for (int n = 0; n <= MAX_NUMBER && fd < 0; ++n) {
        std::string candidate = n == 0 ? std::string(name) : numbered_name(name, n);
        path = (std::filesystem::path(folder) / candidate).string();
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno != EEXIST) return fail(os_error_text(errno));
    }
    if (fd < 0) return fail(TOO_MANY);

    int failure = write_all(fd, bytes);
    if (!failure && ::fsync(fd) != 0) failure = errno;
    if (failure) {
        ::close(fd);
        ::unlink(path.c_str());
        return fail(os_error_text(failure));
    }
    if (::close(fd) != 0 && errno != EINTR) {
        int closing = errno;
        ::unlink(path.c_str());
        return fail(os_error_text(closing));
    }
    return path;
}

}  // namespace eluvora::exports
