// Files that are written whole or not at all: the bytes go to a new temporary file beside the
// destination (created with O_CREAT|O_EXCL, so it never truncates or shares a file), are
// flushed to the device, and the file is then renamed over the destination.
#pragma once

#include "support/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace eluvora {

// Closes the descriptor on every path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports a failure of close itself (a delayed write error).
    int close_now();

private:
    int m_fd;
};

// Writes every byte to `fd`, retrying interrupted and partial writes; failures are the system's text.
Status write_all(int fd, std::string_view bytes);

// Creates `temporary` as a new file (failing when a file of that name exists), writes every
// byte, flushes it with fsync and renames it to `destination`, replacing a file there.
// Failures are the system's text ("… (os error N)"). On failure the temporary file may be
// left behind; the destination is never half-written. Callers remove the temporary file.
Status write_new_file_and_rename(const std::filesystem::path& temporary, std::string_view bytes,
                                 const std::filesystem::path& destination);

// "<destination>.part-<nanoseconds since 1970>": the temporary name beside a destination.
std::filesystem::path temporary_path_for(const std::filesystem::path& destination);

// Removes what temporary_path_for(destination) names and a run that ended early left beside
// the destination: "<destination>.part-<digits>", with the "-wal", "-shm" and "-journal" files
// SQLite keeps beside a database of that name. Nothing else in the folder is touched. Answers
// how many files went.
std::size_t remove_stale_temporaries(const std::filesystem::path& destination);

// write_new_file_and_rename through temporary_path_for(destination); the temporary file is
// removed when anything fails.
Status write_file_atomically(const std::filesystem::path& destination, std::string_view bytes);

}  // namespace eluvora
