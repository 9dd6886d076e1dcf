/*
 * Tracks one-time uploads in a map keyed by token and streams their bodies into ".part" files. An
 * entry moves from Issued to Receiving when a body is accepted, then to Received, or through
 * Waiting and back to Receiving between pieces, until take() hands the file over. The receiver
 * owns the open stream and reports its end through received(), piece_received() or failed(). Those
 * three lock the map's mutex themselves, so a receiver must not be finished or destroyed while
 * that mutex is held, and the Uploads object must outlive its receivers.
 */
#include "host/uploads.hpp"

#include "support/clock.hpp"
#include "support/os_error.hpp"
#include "support/decimal.hpp"

#include <openssl/rand.h>

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace eluvora::host {
namespace {

std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    // RAND_bytes answers 1 on success. Any other result becomes an empty string, which issue()
    // takes as failure.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) return {};
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    // The bytes are read as unsigned so that the shift gives an index from 0 to 15; 0xAF becomes
    // "af".
    for (unsigned char c : raw) {
        out.push_back(DIGITS[c >> 4]);
        out.push_back(DIGITS[c & 15]);
    }
    return out;
}

bool is_token(std::string_view text) {
    // 64 characters are the 32 random bytes of issue() in hex. Upper-case digits are refused, as
    // random_hex() writes lower case.
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void remove_quietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::optional<std::uint64_t> number_of(std::string_view text) {
    // Fifteen digits keep the value below 10^15, so adding 1 to it in piece_range_of() cannot
    // overflow.
    if (text.size() > 15) return std::nullopt;
    return parse_decimal<std::uint64_t>(text);
}

// "bytes <first>-<last>/<total>", with first ≤ last < total.
struct PieceRange {
    std::uint64_t start;
    std::uint64_t end;  // one past the piece's last byte
    std::uint64_t total;
};

std::optional<PieceRange> piece_range_of(std::string_view text) {
    if (!text.starts_with("bytes ")) return std::nullopt;
    text.remove_prefix(6);
    std::size_t dash = text.find('-'), slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
    auto first = number_of(text.substr(0, dash));
    auto last = number_of(text.substr(dash + 1, slash - dash - 1));
    auto total = number_of(text.substr(slash + 1));
    if (!first || !last || !total || *first > *last || *last >= *total) return std::nullopt;
    return PieceRange{*first, *last + 1, *total};
}

}  // namespace

// ---- UploadedFile ---------------------------------------------------------------------------

UploadedFile::UploadedFile(UploadedFile&& other) noexcept : m_path(std::move(other.m_path)), m_size(other.m_size) {
    // A moved-from string may still hold text, and the destructor removes whatever path is left.
    // Clearing it leaves one owner, so the file survives the move.
    other.m_path.clear();
}

UploadedFile::~UploadedFile() {
    if (!m_path.empty()) remove_quietly(m_path);
}

Result<std::string> UploadedFile::read() const {
    std::FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file) return fail(os_error_text(errno));
    std::string bytes(m_size, '\0');
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    // errno is kept before fclose, which may change it. A short read without a stream error means
    // that the file has shrunk since it was received.
    int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (got != bytes.size()) return fail(error ? os_error_text(error) : std::string("The uploaded file is shorter than it was."));
    return bytes;
}

// ---- UploadReceiver -------------------------------------------------------------------------

UploadReceiver::UploadReceiver(Uploads& uploads, std::string token, std::string path, std::FILE* file, std::uint64_t limit,
                               std::uint64_t start, std::optional<std::uint64_t> complete_at)
    : m_uploads(uploads),
      m_token(std::move(token)),
      m_path(std::move(path)),
      m_file(file),
      m_limit(limit),
      m_size(start),
      m_complete_at(complete_at) {}

UploadReceiver::~UploadReceiver() {
    if (!m_done) abandon();
}

// Ends the upload as a failure: closes the stream if it is still open, removes the file, then
// drops the token's entry. m_done is set, so the destructor does not do it a second time.
void UploadReceiver::abandon() {
    m_done = true;
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    remove_quietly(m_path);
    m_uploads.failed(m_token);
}

Status UploadReceiver::write(std::string_view bytes) {
    if (m_done) return fail(std::string(UPLOAD_UNAVAILABLE));
    // Comparing with the room left avoids the overflow that m_size + bytes.size() could have; it
    // relies on m_size not passing m_limit. With a limit of 100 and 90 written, 10 more bytes fit
    // and 11 end the upload.
    if (bytes.size() > m_limit - m_size) {
        abandon();
        return fail(ErrorKind::TooLarge, std::string(UPLOAD_TOO_LARGE));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        // The reason is read before abandon(), whose own file calls may change errno.
        std::string reason = os_error_text(errno);
        abandon();
        return fail(reason);
    }
    m_size += bytes.size();
    return ok();
}

Result<std::uint64_t> UploadReceiver::finish() {
    if (m_done) return fail(std::string(UPLOAD_UNAVAILABLE));
    // Closing flushes buffered bytes, so a full disk may show up only here. The stream is gone
    // even when fclose fails, hence the null pointer before abandon(), which would otherwise close
    // it again.
    if (std::fclose(m_file) != 0) {
        m_file = nullptr;
        std::string reason = os_error_text(errno);
        abandon();
        return fail(reason);
    }
    m_file = nullptr;
    // For a piece, m_limit is the piece's end and m_complete_at the whole file's size. With 10
    // bytes in two pieces of 5, the first must stop at exactly 5 and then waits; stopping at 3
    // drops the upload. The second goes from 5 to 10 and falls through to received().
    if (m_complete_at && m_size != *m_complete_at) {
        if (m_size != m_limit) {
            abandon();
            return fail(ErrorKind::BrokeOff, std::string(UPLOAD_BROKE_OFF));
        }
        m_done = true;
        m_uploads.piece_received(m_token, m_size);
        return m_size;
    }
    m_done = true;
    m_uploads.received(m_token, m_path, m_size);
    return m_size;
}

// ---- Uploads --------------------------------------------------------------------------------

Uploads::Uploads(std::string folder, std::function<std::int64_t()> clock) : m_folder(std::move(folder)), m_clock(std::move(clock)) {
    // Whatever an earlier run left here was never taken: it goes. Only our own kind of file,
    // so a folder chosen by mistake loses nothing else.
    std::error_code error;
    // With the error code, a folder that does not exist yet gives an empty listing instead of an
    // exception. The folder is created when a body arrives.
    for (const auto& item : std::filesystem::directory_iterator(m_folder, error))
        if (item.path().extension() == ".part") remove_quietly(item.path().string());
}

// Issued entries have no file yet, and the file of a Receiving entry belongs to its receiver.
Uploads::~Uploads() {
    std::lock_guard lock(m_mutex);
    for (auto& [token, entry] : m_entries)
        if (entry.state == State::Received || entry.state == State::Waiting) remove_quietly(entry.path);
}

// A supplied clock must count in milliseconds, as UPLOAD_LIFETIME_MS is added to its value.
std::int64_t Uploads::now() const { return m_clock ? m_clock() : now_ms(); }

// The caller holds m_mutex. No timer runs this: expired entries and their files stay until the
// next issue(), begin_receive() or take().
void Uploads::purge_expired_locked() {
    const std::int64_t at = now();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // A body still arriving belongs to its receiver, which ends it either way.
        if (it->second.state != State::Receiving && it->second.expires_at <= at) {
            if (it->second.state == State::Received || it->second.state == State::Waiting) remove_quietly(it->second.path);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

Result<IssuedUpload> Uploads::issue(std::string_view command, std::string_view window_label, std::uint64_t max_bytes) {
    std::string token = random_hex(32);
    if (token.empty()) return fail("The upload could not be prepared.");
    std::lock_guard lock(m_mutex);
    // Expired entries go before the count, so they do not use up places.
    purge_expired_locked();
    if (m_entries.size() >= MAX_PENDING_UPLOADS) return fail(std::string(UPLOADS_WAITING));
    Entry entry;
    entry.command = command;
    entry.window_label = window_label;
    entry.limit = max_bytes;
    entry.expires_at = now() + UPLOAD_LIFETIME_MS;
    m_entries.emplace(token, std::move(entry));
    return IssuedUpload{token, "eluvora://localhost" + std::string(UPLOAD_PATH_PREFIX) + token};
}

std::variant<std::unique_ptr<UploadReceiver>, UploadRefusal> Uploads::begin_receive(
    std::string_view method, std::string_view path, std::optional<std::uint64_t> declared_length,
    std::optional<std::string_view> content_range) {
    if (method != "PUT" && method != "POST") return UploadRefusal{405, "Send the file's bytes with PUT."};
    if (!path.starts_with(UPLOAD_PATH_PREFIX)) return UploadRefusal{404, std::string(UPLOAD_UNAVAILABLE)};
    std::string_view token = path.substr(UPLOAD_PATH_PREFIX.size());
    if (!is_token(token)) return UploadRefusal{404, std::string(UPLOAD_UNAVAILABLE)};

    std::lock_guard lock(m_mutex);
    purge_expired_locked();
    auto it = m_entries.find(token);
    if (it == m_entries.end()) return UploadRefusal{404, std::string(UPLOAD_UNAVAILABLE)};
    Entry& entry = it->second;
    // The token is copied: a refused piece erases the entry whose key it would otherwise be.
    if (content_range) return begin_piece(std::string(token), entry, *content_range, declared_length);
    // A whole body needs an untouched token: one that has already begun in pieces is refused here,
    // but its entry stays.
    if (entry.state != State::Issued) return UploadRefusal{409, std::string(UPLOAD_UNAVAILABLE)};
    if (declared_length && *declared_length > entry.limit) {
        // A declared length over the limit uses up the token, while the failures to create a file
        // below leave the entry Issued, so the page may send again until it expires.
        m_entries.erase(it);
        return UploadRefusal{413, std::string(UPLOAD_TOO_LARGE)};
    }

    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) return UploadRefusal{500, os_error_text(error)};
    std::string file_path = m_folder + "/" + random_hex(16) + ".part";
    // O_EXCL fails on an existing name rather than writing into another upload's file, and 0600
    // keeps the file to its owner.
    int fd = ::open(file_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return UploadRefusal{500, os_error_text(errno)};
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        remove_quietly(file_path);
        return UploadRefusal{500, os_error_text(errno)};
    }
    // The state changes only once the file is open. From here the entry is exempt from expiry
    // until the receiver reports back.
    entry.state = State::Receiving;
    return std::make_unique<UploadReceiver>(*this, std::string(token), std::move(file_path), file, entry.limit);
}

std::variant<std::unique_ptr<UploadReceiver>, UploadRefusal> Uploads::begin_piece(const std::string& token, Entry& entry,
                                                                                   std::string_view content_range,
                                                                                   std::optional<std::uint64_t> declared_length) {
    // A piece that cannot follow what has arrived ends the upload: the page sends its pieces
    // one after another, so anything else is a fault or a forgery, and its file is of no use.
    auto drop = [&](int status, std::string_view message) -> UploadRefusal {
        // The caller already holds m_mutex, so the entry is erased directly; failed() would lock
        // again. `entry` refers into the map and must not be used after this.
        if (entry.state == State::Waiting) remove_quietly(entry.path);
        m_entries.erase(token);
        return UploadRefusal{status, std::string(message)};
    };
    // Refused without dropping: another receiver is still writing the file, or it is complete and
    // waits for take().
    if (entry.state == State::Receiving || entry.state == State::Received)
        return UploadRefusal{409, std::string(UPLOAD_UNAVAILABLE)};
    auto range = piece_range_of(content_range);
    // A declared length must match the range: "bytes 5-9/10" needs 5.
    if (!range || (declared_length && *declared_length != range->end - range->start))
        return drop(400, UPLOAD_BROKE_OFF);
    // The total is held against the limit, so a file that is too large is refused at its first
    // piece.
    if (range->total > entry.limit) return drop(413, UPLOAD_TOO_LARGE);
    const bool first = entry.state == State::Issued;
    // After 5 bytes of 10, the next piece must start at 5 and still name 10 as the total.
    if (range->start != (first ? 0 : entry.size) || (!first && range->total != entry.total))
        return drop(409, UPLOAD_UNAVAILABLE);

    std::string file_path = entry.path;
    int fd = -1;
    if (first) {
        std::error_code error;
        std::filesystem::create_directories(m_folder, error);
        if (error) return drop(500, os_error_text(error));
        file_path = m_folder + "/" + random_hex(16) + ".part";
        fd = ::open(file_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } else {
        // Without O_CREAT, a file that has vanished is an error instead of a new file lacking its
        // earlier pieces.
        fd = ::open(file_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) return drop(500, os_error_text(errno));
    std::FILE* file = ::fdopen(fd, first ? "wb" : "ab");
    if (!file) {
        ::close(fd);
        // drop() would leave a first piece's file behind, because the state is still Issued, so
        // the file is removed here.
        remove_quietly(file_path);
        m_entries.erase(token);
        return UploadRefusal{500, os_error_text(errno)};
    }
    entry.state = State::Receiving;
    entry.path = file_path;
    entry.total = range->total;
    // The receiver stops at the piece's end, not at the upload's limit; the check of the total
    // above has already kept that end within the limit.
    return std::make_unique<UploadReceiver>(*this, token, std::move(file_path), file, range->end, range->start, range->total);
}

void Uploads::piece_received(const std::string& token, std::uint64_t size) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(token);
    if (it == m_entries.end()) return;
    it->second.state = State::Waiting;
    // Counted from the file's start, so this is where begin_piece() expects the next piece to
    // begin.
    it->second.size = size;
    // The next piece gets as long to come as the first had.
    it->second.expires_at = now() + UPLOAD_LIFETIME_MS;
}

void Uploads::received(const std::string& token, std::string path, std::uint64_t size) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(token);
    if (it == m_entries.end()) {
        remove_quietly(path);
        return;
    }
    it->second.state = State::Received;
    // For a whole body this is the first time the entry learns its path; until then only the
    // receiver knew it.
    it->second.path = std::move(path);
    it->second.size = size;
    // The command gets as long to take the file as the page had to send it.
    it->second.expires_at = now() + UPLOAD_LIFETIME_MS;
}

void Uploads::failed(const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(token);
}

// A wrong command or window gets the same answer as an unknown token, and the entry stays for the
// rightful taker.
Result<UploadedFile> Uploads::take(std::string_view token, std::string_view command, std::string_view window_label) {
    std::lock_guard lock(m_mutex);
    purge_expired_locked();
    auto it = m_entries.find(token);
    if (it == m_entries.end() || it->second.state != State::Received || it->second.command != command ||
        it->second.window_label != window_label)
        return fail(std::string(UPLOAD_UNAVAILABLE));
    // Ownership of the file passes to the UploadedFile. Erasing the entry removes no file, and it
    // makes a second take fail.
    UploadedFile file(std::move(it->second.path), it->second.size);
    m_entries.erase(it);
    return file;
}

// Does not purge, so expired entries count until another call clears them.
std::size_t Uploads::pending() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace eluvora::host
