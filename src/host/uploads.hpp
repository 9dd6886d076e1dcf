// Large files the page hands to a command without passing them through the message channel.
// A command first issues an upload for itself (`issue`): a random token, the most bytes it will
// take, and the window that asked. The page then sends the raw bytes once, in the body of a PUT
// to "eluvora://localhost/upload/<token>"; the host streams them into a file of its own folder
// and stops at the first byte past the limit. Finally the command the upload was issued for
// takes the file by its token (`take`), from the same window.
//
// A large file may come in pieces instead, one PUT after another to the same url, each body
// naming its place with "Content-Range: bytes <first>-<last>/<total>": the first piece starts at
// 0, each next one where the last ended, and the file is received when the total has arrived.
// The web view copies a request's whole body several times on its way to us, at a cost that
// grows faster than the body, so a file of tens of megabytes travels several times faster in
// pieces of a few; and only a piece is ever in our memory at once. A piece that does not follow
// the last drops the upload and its file.
//
// Every token is used once: a second body, a second take or a take by another command is
// refused. An upload whose body has not arrived, whose next piece has not come, or whose file has
// not been taken, within UPLOAD_LIFETIME_MS is forgotten and its file removed. A body that
// breaks off or runs past the limit leaves no file behind, and files left by an earlier run are
// removed when the folder is opened.
//
// Thread-safe: the scheme handler receives on the main thread while commands take on workers.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace eluvora::host {

inline constexpr std::int64_t UPLOAD_LIFETIME_MS = 10 * 60 * 1000;
inline constexpr std::string_view UPLOAD_PATH_PREFIX = "/upload/";
// At most this many uploads wait at once, so a page cannot fill the disk with files nobody
// takes: two imports' worth (one takes up to 20 files), so that an import retried at once
// after a broken one is not refused while the broken one's files wait to expire.
inline constexpr std::size_t MAX_PENDING_UPLOADS = 40;

// The sentence for a token that is unknown, used, expired, or issued for another command or
// window.
inline constexpr std::string_view UPLOAD_UNAVAILABLE = "This upload is no longer available. Choose the file again.";
inline constexpr std::string_view UPLOAD_TOO_LARGE = "This file is larger than this import accepts.";
// A body (or a piece) that ends before its declared end, or whose range cannot be read.
inline constexpr std::string_view UPLOAD_BROKE_OFF = "The upload broke off.";
// The page asked for an upload for a command that takes none: a programming error of the page,
// answered as the host's other programming errors are, never as a file's sentence.
inline std::string upload_not_taken(std::string_view command) {
    return "Command " + std::string(command) + " takes no upload";
}
inline constexpr std::string_view UPLOADS_WAITING = "Too many files are waiting to be imported. Try again in a few minutes.";

// A received file, owned by whoever took it: the file is removed when this goes.
class UploadedFile {
public:
    UploadedFile(std::string path, std::uint64_t size) : m_path(std::move(path)), m_size(size) {}
    UploadedFile(UploadedFile&& other) noexcept;
    UploadedFile& operator=(UploadedFile&&) = delete;
    UploadedFile(const UploadedFile&) = delete;
    ~UploadedFile();

    const std::string& path() const { return m_path; }
    std::uint64_t size() const { return m_size; }
    // The whole file; fails with the system's reason.
    Result<std::string> read() const;

private:
    std::string m_path;
    std::uint64_t m_size;
};

struct IssuedUpload {
    std::string token;
    std::string url;  // "eluvora://localhost/upload/<token>"
};

class Uploads;

// One body (or one piece) arriving. Writing past the limit fails and removes what was written;
// so does dropping the receiver before finish().
class UploadReceiver {
public:
    // `limit` is where the body must stop, counted from the file's start, and `start` where it
    // begins; with `complete_at` the body is a piece, and the file is received once it reaches
    // that size.
    UploadReceiver(Uploads& uploads, std::string token, std::string path, std::FILE* file, std::uint64_t limit,
                   std::uint64_t start = 0, std::optional<std::uint64_t> complete_at = {});
    UploadReceiver(const UploadReceiver&) = delete;
    ~UploadReceiver();

    Status write(std::string_view bytes);
    // Closes the file and hands it to the upload's token (a piece: to the next piece, until the
    // last); answers the size received so far. A piece shorter than its range drops the upload.
    Result<std::uint64_t> finish();

private:
    void abandon();

    Uploads& m_uploads;
    std::string m_token;
    std::string m_path;
    std::FILE* m_file;
    std::uint64_t m_limit;
    std::uint64_t m_size;
    std::optional<std::uint64_t> m_complete_at;
    bool m_done = false;
};

// What the scheme handler answers a refused body with.
struct UploadRefusal {
    int status;  // 400, 403, 404, 409, 413
    std::string message;
};

class Uploads {
public:
    // Files go into `folder` (created when missing; files left in it are removed).
    explicit Uploads(std::string folder, std::function<std::int64_t()> clock = {});
    ~Uploads();

    Result<IssuedUpload> issue(std::string_view command, std::string_view window_label, std::uint64_t max_bytes);

    // Starts receiving the body of a PUT to `path` ("/upload/<token>"). `declared_length` is
    // the request's Content-Length when it has one; over the limit it is refused at once.
    // `content_range` is the request's Content-Range, when the body is a piece.
    std::variant<std::unique_ptr<UploadReceiver>, UploadRefusal> begin_receive(
        std::string_view method, std::string_view path, std::optional<std::uint64_t> declared_length,
        std::optional<std::string_view> content_range = {});

    Result<UploadedFile> take(std::string_view token, std::string_view command, std::string_view window_label);

    // Uploads still known (issued, receiving or received), for tests.
    std::size_t pending() const;

private:
    friend class UploadReceiver;
    // Waiting: some pieces have arrived and the next has not begun.
    enum class State { Issued, Receiving, Waiting, Received };
    struct Entry {
        std::string command;
        std::string window_label;
        std::uint64_t limit = 0;
        std::int64_t expires_at = 0;
        State state = State::Issued;
        std::string path;
        std::uint64_t size = 0;
        std::uint64_t total = 0;  // of an upload in pieces
    };

    std::variant<std::unique_ptr<UploadReceiver>, UploadRefusal> begin_piece(const std::string& token, Entry& entry,
                                                                            std::string_view content_range,
                                                                            std::optional<std::uint64_t> declared_length);
    void received(const std::string& token, std::string path, std::uint64_t size);
    void piece_received(const std::string& token, std::uint64_t size);
    void failed(const std::string& token);
    void purge_expired_locked();
    std::int64_t now() const;

    std::string m_folder;
    std::function<std::int64_t()> m_clock;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_entries;
};

}  // namespace eluvora::host
