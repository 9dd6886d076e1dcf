// get_storage_usage: one stat per library file and one listing of "media", without recursion.
#include "exports/storage_usage.hpp"

#include "support/json.hpp"
#include "support/os_error.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace eluvora::exports {
namespace {

// Adds up file lengths as stat reports them: the library and its "-wal" file, then the regular
// files in the "media" folder beside them. A library file that cannot be examined counts as zero,
// but once "media" is found, a failure while listing it fails the whole call, so a partial total
// is not returned.
std::uint64_t size_or_zero(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;  // follows links; missing or unreadable counts 0
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::string StorageUsage::serialize() const {
    json::Writer out;
    out.begin_object();
    out.key("databaseBytes").number(database_bytes);
    out.key("device").null();
    out.key("mediaBytes").number(media_bytes);
    out.end_object();
    return out.take();
}

Result<StorageUsage> get_storage_usage(const std::string& library_path) {
    StorageUsage usage;
    usage.database_bytes = size_or_zero(library_path) + size_or_zero(library_path + "-wal");

    std::filesystem::path folder = std::filesystem::path(library_path).parent_path();
    // A bare "library.db" has an empty parent; going on would measure "media" in the working
    // directory.
    if (folder.empty()) return fail("Missing media directory.");
    std::string media = (folder / "media").string();
    struct stat media_info {};
    if (::stat(media.c_str(), &media_info) != 0) return usage;  // no media folder yet

    DIR* listing = ::opendir(media.c_str());
    if (!listing) return fail(os_error_text(errno));
    // Belongs to the listing: closedir closes it too.
    int folder_fd = ::dirfd(listing);
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        dirent* entry = ::readdir(listing);
        if (!entry) {
            // Saved first, since closedir may change errno.
            int failure = errno;
            ::closedir(listing);
            if (failure) return fail(os_error_text(failure));
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // Not following links: a link to a large file adds nothing.
        if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            int failure = errno;
            ::closedir(listing);
            return fail(os_error_text(failure));
        }
        if (S_ISREG(info.st_mode)) usage.media_bytes += static_cast<std::uint64_t>(info.st_size);
    }
    return usage;
}

}  // namespace eluvora::exports
