/*
 * Stores a release installer on disk and later hands it to the system. A download first hashes the
 * file already at the target path and returns it if it matches; otherwise libcurl feeds blocks to
 * on_body, which shares a Stream with download_update_asset. The bytes go to a temporary file in
 * the same folder, which takes the final name only after status, size and digest have passed.
 * Opening is a separate path: verify_prepared_update hashes the stored file again, and
 * open_verified_installer is meant to run on the path it returns.
 */
#include "updates/installer.hpp"

#include "host/paths.hpp"
#include "support/json.hpp"
#include "support/os_error.hpp"
#include "support/sha256.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace eluvora::updates {

namespace {

constexpr std::size_t BLOCK_BYTES = 65536;
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(150);
constexpr const char* UNAVAILABLE_SENTENCE = "The update download is unavailable. Try again.";
constexpr const char* interrupted_sentence = "The update download was interrupted. Try again.";
constexpr const char* save_failed_sentence = "Could not save the update. Check available storage.";
constexpr const char* missing_sentence = "The downloaded update is missing. Download it again.";

// A null channel means that nobody listens, so callers need no check of their own.
void send_percent(host::Channel* progress, std::uint64_t percent) {
    if (progress) progress->send(std::to_string(percent));
}

// Hashes a stored file in 65,536-byte blocks, stopping once it is longer than `limit`.
struct FileDigest {
    // The flags tell apart a file that could not be opened, one that failed while being read and
    // one that is too long; in all three cases sha256 stays empty.
    bool opened = false;
    bool read_failed = false;
    bool too_long = false;
    std::uint64_t count = 0;
    std::string sha256;
};

FileDigest digest_file(const std::string& path, std::uint64_t limit) {
    FileDigest out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    out.opened = true;
    Sha256 hash;
    std::vector<char> buffer(BLOCK_BYTES);
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so the same read is tried
            // again.
            if (errno == EINTR) continue;
            out.read_failed = true;
            break;
        }
        if (n == 0) {
            // Only reaching the end of the file yields a digest, so a partial read can't match a
            // published one.
            out.sha256 = hash.finish_hex();
            break;
        }
        out.count += static_cast<std::uint64_t>(n);
        // Stopping here keeps a huge file under the expected name from being read to its end. With
        // a limit of 100,000, a larger file is given up at the second full block, at 131,072
        // bytes.
        if (out.count > limit) {
            out.too_long = true;
            break;
        }
        hash.update({buffer.data(), static_cast<std::size_t>(n)});
    }
    ::close(fd);
    return out;
}

// The streaming loop: counts, refuses the first block that passes the published size before
// writing it, writes, hashes, and reports progress. The temporary file is created only once
// the server has answered with a successful status.
struct Stream {
    const Asset* asset = nullptr;
    const std::string* folder = nullptr;
    host::Channel* progress = nullptr;
    CURL* curl = nullptr;
    std::string temp_path;
    int fd = -1;
    std::uint64_t count = 0;
    Sha256 hash;
    std::chrono::steady_clock::time_point last_progress;
    std::optional<Error> failure;  // set by the write callback before it ends the transfer
    bool answered = false;         // a successful status arrived and the file was made
};

// Fills fd and temp_path together, and only on success, so discard has nothing to remove after a
// failure here.
Status make_temporary_file(Stream& s) {
    std::error_code ec;
    std::filesystem::create_directories(*s.folder, ec);
    if (ec) return fail(os_error_text(ec));
    // mkstemp creates the file exclusively and picks another name on a clash.
    std::string name = *s.folder + "/.update-XXXXXX.part";
    // mkstemps writes the chosen letters into its argument, so it needs a writable,
    // null-terminated copy. The 5 below is the length of the ".part" suffix that it must leave
    // alone.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    int fd = ::mkstemps(buffer.data(), 5);
    if (fd < 0) return fail(os_error_text(errno));
    s.fd = fd;
    s.temp_path = buffer.data();
    return ok();
}

// Called by libcurl for each block of the body. Returning 0 for a block that holds data makes
// libcurl end the transfer with a write error, so the real reason is put in failure first.
std::size_t on_body(char* data, std::size_t size, std::size_t items, void* user) {
    auto& s = *static_cast<Stream*>(user);
    const std::size_t length = size * items;
    if (!s.answered) {
        long status = 0;
        curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &status);
        // The body of an error page is refused before any file exists. Redirects are not followed,
        // so a 3xx answer ends here too.
        if (status < 200 || status > 299) {
            s.failure = fail(UNAVAILABLE_SENTENCE);
            return 0;
        }
        if (auto made = make_temporary_file(s); !made.ok()) {
            s.failure = std::move(made).take_error();
            return 0;
        }
        s.answered = true;
        // The interval starts with the first block, so a download finished within 150 ms reports
        // only the final 100.
        s.last_progress = std::chrono::steady_clock::now();
    }
    s.count += length;
    // For a published size of 100,000, blocks of 65,536 and 40,000 bytes make 105,536, and the
    // second block is refused unwritten.
    if (s.count > s.asset->bytes) {
        s.failure = fail(UNVERIFIED_SENTENCE);
        return 0;
    }
    // write may accept fewer bytes than asked, so the loop continues from the first unwritten byte
    // until the whole block is stored.
    for (std::size_t written = 0; written < length;) {
        ssize_t n = ::write(s.fd, data + written, length - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            s.failure = fail(save_failed_sentence);
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    s.hash.update({data, length});
    const auto now = std::chrono::steady_clock::now();
    if (now - s.last_progress >= PROGRESS_INTERVAL) {
        // Integer division rounds down: 999 of 1,000 bytes reports 99. The count can't exceed the
        // published size here, so the result stays at or below 100.
        send_percent(s.progress, s.count * 100 / s.asset->bytes);
        s.last_progress = now;
    }
    return length;
}

// Closes and removes whatever the transfer has made so far. It also works when no file was
// created, since fd is then -1 and temp_path is empty.
void discard(Stream& s) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    if (!s.temp_path.empty()) ::unlink(s.temp_path.c_str());
}

}  // namespace

Result<std::string> updates_folder() {
    auto base = TRY(host::application_data_dir());
    return base + "/" + UPDATES_FOLDER_NAME;
}

Result<std::string> download_update_asset(const UpdateServiceSettings& settings, const std::string& folder,
                                          const std::string& release_url, const Asset& asset, host::Channel* progress) {
    const std::string address = release_url + "/" + asset.name;
    const std::string path = folder + "/" + asset.name;

    // An intact copy from an earlier download is used as it is; anything else is replaced.
    FileDigest existing = digest_file(path, asset.bytes);
    // The size limit passed above catches longer files, the count catches shorter ones, and the
    // digest catches changed content of the right length.
    if (existing.opened && !existing.read_failed && !existing.too_long && existing.count == asset.bytes &&
        existing.sha256 == asset.sha256) {
        send_percent(progress, 100);
        return path;
    }

    auto client = UpdateClient::build(settings);
    if (!client.ok()) return fail(UNREACHABLE_SENTENCE);
    CURL* curl = static_cast<CURL*>(client->handle());
    Stream s;
    s.asset = &asset;
    s.folder = &folder;
    s.progress = progress;
    s.curl = curl;
    // These options add to the ones UpdateClient::build has set. The callback gets a pointer to
    // the local Stream, which lives until after the transfer ends.
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.installer_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &s);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    auto give_up = [&](Error error) -> Result<std::string> {
        discard(s);
        return error;
    };
    // The callback's own failure goes first, because libcurl would report it only as a write
    // error, which would otherwise read as an interrupted download.
    if (s.failure) return give_up(*s.failure);
    if (status == 0) return give_up(fail(UNREACHABLE_SENTENCE));  // no answer at all
    // Covers an error answer without a body, for which on_body has had no block to refuse.
    if (status < 200 || status > 299) return give_up(fail(UNAVAILABLE_SENTENCE));
    // The status can be 200 although the transfer broke off or timed out partway, so the transfer
    // result is tested as well.
    if (code != CURLE_OK) return give_up(fail(interrupted_sentence));
    if (!s.answered) {
        // An empty body: the file is made like any other, then found short.
        if (auto made = make_temporary_file(s); !made.ok()) return give_up(std::move(made).take_error());
    }
    // The count is compared first, so a short body is refused without finishing the hash.
    if (s.count != asset.bytes || s.hash.finish_hex() != asset.sha256) return give_up(fail(UNVERIFIED_SENTENCE));
    // The data is flushed to disk before the rename, so the final name doesn't appear ahead of the
    // content it stands for.
    if (::fsync(s.fd) != 0 || ::close(s.fd) != 0) {
        s.fd = -1;
        return give_up(fail(save_failed_sentence));
    }
    // The descriptor is closed by now. Resetting it keeps discard from closing the same number
    // again if the rename fails.
    s.fd = -1;
    std::error_code ec;
    // The temporary file lies in the target folder, so this is a rename within one file system
    // that replaces an older file of that name in a single step.
    std::filesystem::rename(s.temp_path, path, ec);
    if (ec) return give_up(fail("failed to persist temporary file: " + os_error_text(ec)));
    send_percent(progress, 100);
    return path;
}

// Uses the same block reader as the download, with the recorded size as its limit, so a file that
// has grown is refused without being read in full.
Result<std::string> verify_prepared_update(const std::string& path, std::uint64_t bytes, const std::string& sha256) {
    FileDigest digest = digest_file(path, bytes);
    if (!digest.opened) return fail(missing_sentence);
    if (digest.read_failed) return fail(interrupted_sentence);
    if (digest.too_long || digest.count != bytes || digest.sha256 != sha256) return fail(UNVERIFIED_SENTENCE);
    return path;
}

// Either callback may be empty. Without a working open_path the reply is "saved" and carries the
// path, so the user can still find the file; the result of revealing it is dropped.
std::string open_verified_installer(const std::string& path, const InstallerOpener& opener) {
    if (opener.open_path && opener.open_path(path).ok()) return R"({"status":"installer"})";
    if (opener.reveal_item_in_dir) (void)opener.reveal_item_in_dir(path);
    json::Writer w;
    w.begin_object().key("status").string("saved").key("path").string(path).end_object();
    return w.take();
}

}  // namespace eluvora::updates
