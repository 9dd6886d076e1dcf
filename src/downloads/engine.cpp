// download_bytes on libcurl. A "client" is a curl share handle (connections, TLS sessions
// and DNS answers pooled across calls and threads) plus its connect time-out; every call makes
// its own easy handle on it. curl never follows a redirect itself: the header callback stops
// at a redirect's headers, and the loop below checks the target like the first URL before
// the next request, all against one deadline. Bodies arrive through the write callback in
// blocks of at most 64 KiB; the transfer-info callback lets a cancel stop a transfer that is
// waiting for a connection, a response or the next block.
#include "downloads/engine.hpp"

#include "build_settings.hpp"
#include "support/ascii.hpp"

#include <curl/curl.h>

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eluvora::downloads {

namespace {

// Compared with the caller's max_bytes, not with the real size of a file: a limit of 200,000 gets
// the short request time-out, 200,001 the long one.
constexpr std::uint64_t LARGE_LIMIT_FROM = 200001;
// Least gap between two Downloading messages while a body is read. The first message, sent once
// the size is known, and the closing Validating message don't wait for it.
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(125);

// Shared by the failures that leave no usable response: a handle or option that can't be set up, a
// spent deadline, a refused redirect, or a transfer that failed before its headers were accepted.
const char* unreachable = "Could not reach the publisher. Check your connection and try again.";

// Gives an empty text for a code outside the table; publisher_status_error tests for that before
// it falls back to its own placeholder.
std::string_view standard_reason(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
    }
}

// 300 and 304 are left out, so on_header treats them like an ordinary response; a 304, which has
// no body, then ends as an incomplete download.
bool is_redirect_status(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Empty pieces are dropped and spaces are kept: "a.example;;b.example;" gives "a.example" and
// "b.example".
std::vector<std::string> split_hosts(std::string_view list) {
    std::vector<std::string> hosts;
    std::size_t start = 0;
    // After the last piece, start becomes size + 1, which ends the loop; an empty list makes one
    // pass and adds nothing.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        if (end > start) hosts.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return hosts;
}

// Returns a copy because curl's header buffer is valid only during the callback, while the reason
// and the location are read after the transfer.
std::string trim_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return std::string(line);
}

// Only text is lowered, so prefix must be given in lower case or its capitals can never match.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ascii::to_lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// Why a transfer stopped before curl finished it by itself.
enum class Stop { None, Redirect, Status, TooLarge, Cancelled };

// The state of one request of the chain.
struct Transfer {
    // Borrowed from the caller and read without a null check, so it must be set before a callback
    // can run.
    const std::atomic<bool>* cancel = nullptr;
    // May be null, in which case send does nothing.
    host::Channel* progress = nullptr;
    std::uint64_t max_bytes = 0;
    // Lets on_header ask curl for the status and length. It stays null for a carried file, which
    // uses no curl callback.
    CURL* easy = nullptr;

    // Set at the blank line that ends a non-1xx response's headers, so an interim response never
    // shows here.
    long status = 0;
    std::string reason;
    std::string location;
    // Becomes true only when a response has been accepted for reading its body. After the transfer
    // it separates "could not reach" from "was interrupted".
    bool headers_done = false;
    // Empty when the server names no length; then the byte limit and curl's own result are the
    // only checks on the size.
    std::optional<std::uint64_t> declared;
    // A callback that aborts must record its reason here first, since curl's result code alone
    // doesn't tell a cancel from a redirect or an oversized body.
    Stop stop = Stop::None;

    // Points to the buffer of the current request. read_carried_file leaves it null and fills its
    // own buffer.
    DownloadedBytes* body = nullptr;
    std::uint64_t total = 0;
    std::chrono::steady_clock::time_point last_progress;

    void send(DownloadPhase phase) {
        if (progress) send_download_progress(*progress, {phase, total, declared});
    }
};

// Called once per header line; the blank line ends a response's headers. Interim (1xx)
// responses are passed over, and a new status line starts a new response.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    // The data is not null-terminated, so this length must bound each read of it.
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (starts_with_ignoring_case(line, "http/")) {
        // Values from an interim response must not leak into the one that follows, so each status
        // line clears them.
        t.location.clear();
        t.reason.clear();
        // "HTTP/1.1 404 Not Found": the reason is everything after the code.
        std::size_t code_start = line.find(' ');
        // For "HTTP/1.1 404 Not Found" the first space is before 404 and the second before the
        // reason. An HTTP/2 status line has no reason text, so reason stays empty.
        if (code_start != std::string_view::npos) {
            std::size_t reason_start = line.find(' ', code_start + 1);
            if (reason_start != std::string_view::npos) t.reason = trim_line(line.substr(reason_start + 1));
        }
        return length;
    }
    if (starts_with_ignoring_case(line, "location:")) {
        // 9 is the length of "location:"; trimming removes the space after the colon and the line
        // ending.
        t.location = trim_line(line.substr(9));
        return length;
    }
    // The decisions below need the complete headers: a Location line may come after any other
    // header, so nothing is judged before the blank line.
    if (line != "\r\n" && line != "\n") return length;

    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return length;
    t.status = status;
    // A redirect status without a Location header is not followed and goes on as a normal
    // response. Returning 0 here, less than the length given, makes curl abort before it reads the
    // redirect's body.
    if (is_redirect_status(status) && !t.location.empty()) {
        t.stop = Stop::Redirect;
        return 0;
    }
    if (status >= 400 && status <= 599) {
        t.stop = Stop::Status;
        return 0;
    }
    // curl reports -1 for an unknown length, which leaves declared empty.
    curl_off_t declared = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared >= 0) t.declared = static_cast<std::uint64_t>(declared);
    // Refuses an oversized body before any of it is read: with a limit of 1000, a declared 1001
    // stops here and 1000 goes on.
    if (t.declared && *t.declared > t.max_bytes) {
        t.stop = Stop::TooLarge;
        return 0;
    }
    // From this point on_body accepts data, and a later failure counts as an interruption.
    t.headers_done = true;
    t.last_progress = std::chrono::steady_clock::now();
    t.send(DownloadPhase::Downloading);
    if (t.cancel->load()) {
        t.stop = Stop::Cancelled;
        return 0;
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (!t.headers_done) return 0;  // a body without headers: cannot happen with curl
    // The block is counted before it is stored, so the buffer never receives bytes past the limit:
    // 90 bytes held plus a block of 11 gives 101, which a limit of 100 refuses.
    t.total += length;
    if (t.total > t.max_bytes) {
        t.stop = Stop::TooLarge;
        return 0;
    }
    // A block the buffer refuses is reported in the same way as one over the limit.
    if (!t.body->append(data, length)) {
        t.stop = Stop::TooLarge;
        return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - t.last_progress > PROGRESS_INTERVAL) {
        t.send(DownloadPhase::Downloading);
        t.last_progress = now;
    }
    if (t.cancel->load()) {
        t.stop = Stop::Cancelled;
        return 0;
    }
    return length;
}

// curl calls this while connecting and waiting as well as between blocks, so a cancel takes
// effect without waiting for the server.
int on_transfer_info(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero return aborts the transfer. The callback runs only because CURLOPT_NOPROGRESS is
    // set to 0 for each request.
    auto& t = *static_cast<Transfer*>(user);
    if (t.cancel->load()) {
        t.stop = Stop::Cancelled;
        return 1;
    }
    return 0;
}

// Closes the descriptor on every return path of read_carried_file; -1 from a failed open is left
// alone. Don't copy it, as both copies would close the same descriptor.
struct FileCloser {
    int fd = -1;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// A file of the carried content folder, read like a response body: its size is the declared
// length, it is read in blocks of 64 KiB with the same limit, progress and cancel checks.
Result<DownloadedBytes> read_carried_file(const std::filesystem::path& folder, const std::vector<std::string>& below,
                                          std::uint64_t max_bytes, const std::atomic<bool>& cancel,
                                          host::Channel* progress) {
    const char* missing = "The publisher download is unavailable: the program's copy of this file is missing.";
    std::error_code error;
    // Both root and file are made canonical, because the prefix test below compares text and would
    // be misled by links or ".." left in either path.
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error || folder.empty()) return fail(missing);
    std::filesystem::path wanted = root;
    // A ".." segment would climb out of the folder and an absolute one would replace the path;
    // both show up in the resolved path and fail the prefix test.
    for (const std::string& segment : below) wanted /= segment;
    // Symbolic links are followed only while they stay inside the folder.
    const std::filesystem::path resolved = std::filesystem::canonical(wanted, error);
    if (error) return fail(missing);
    // The added slash makes the match end at a folder border: without it "/opt/content-old/a"
    // would pass for the root "/opt/content".
    const std::string root_text = root.string() + "/";
    if (!resolved.string().starts_with(root_text)) return fail("This publisher is not in the built-in catalog.");

    // The path has just been resolved, so a link as its last part means it changed since then, and
    // O_NOFOLLOW makes the open fail.
    FileCloser file{::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (file.fd < 0) return fail(missing);
    // Asks the open descriptor rather than the path, so the type and size belong to the very file
    // that is read. A directory can also be opened read-only, hence the regular-file test.
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return fail(missing);
    const auto declared = static_cast<std::uint64_t>(info.st_size);
    if (declared > max_bytes) return fail("This download exceeds the supported size.");

    // Used here only for its counters and its progress message; no curl callback ever sees it.
    Transfer t;
    t.cancel = &cancel;
    t.progress = progress;
    t.max_bytes = max_bytes;
    t.declared = declared;
    t.last_progress = std::chrono::steady_clock::now();
    t.send(DownloadPhase::Downloading);
    if (cancel.load()) return fail("Download cancelled.");
    DownloadedBytes body;
    if (!body.reserve(static_cast<std::size_t>(declared)))
        return fail("The download was interrupted. Your installed content is unchanged; try again.");
    std::vector<char> block(READ_BLOCK_BYTES);
    while (true) {
        const ssize_t count = ::read(file.fd, block.data(), block.size());
        // A read broken off by a signal is tried again; any other error ends the download, and the
        // partial body goes with the local buffer.
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail("The download was interrupted. Your installed content is unchanged; try again.");
        }
        if (count == 0) break;
        t.total += static_cast<std::uint64_t>(count);
        // Checked again although the size passed above, because the file can grow while it is
        // read.
        if (t.total > max_bytes) return fail("This download exceeds the supported size.");
        if (!body.append(block.data(), static_cast<std::size_t>(count)))
            return fail("This download exceeds the supported size.");
        const auto now = std::chrono::steady_clock::now();
        if (now - t.last_progress > PROGRESS_INTERVAL) {
            t.send(DownloadPhase::Downloading);
            t.last_progress = now;
        }
        if (cancel.load()) return fail("Download cancelled.");
    }
    // Catches a cancel that came after the last block, and one during an empty file, for which the
    // loop never reaches its own check.
    if (cancel.load()) return fail("Download cancelled.");
    // An empty file counts as incomplete, and so does one that grew or shrank after its size was
    // taken.
    if (t.total == 0 || t.total != declared) return fail("The publisher sent an incomplete download. Try again.");
    t.send(DownloadPhase::Validating);
    body.shrink_to_fit();
    return body;
}

// Both clients come through here, possibly on different threads, and call_once keeps curl's
// process-wide set-up to a single run.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// One shared pool of connections, TLS sessions and DNS answers, with the locks curl asks for.
struct DownloadEngine::Client {
    CURLSH* share = nullptr;
    // One mutex for each kind of shared data, indexed by curl's own enum value, so a DNS lookup
    // doesn't wait for the connection pool.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::chrono::milliseconds connect_timeout{};

    // The destructor body runs before the members are destroyed, so the mutexes still exist if
    // curl takes them during the clean-up. Easy handles that use the share must be gone by then.
    ~Client() {
        if (share) curl_share_cleanup(share);
    }

    // The access kind is ignored: shared and single access both take the mutex exclusively.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Client*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Client*>(user)->locks[data].unlock(); }
};

std::filesystem::path carried_content_folder(const ContentHosting& hosting, const std::filesystem::path& program_dir) {
    auto segments = carried_folder_segments(hosting);
    if (!segments) return {};
    std::error_code error;
    const std::filesystem::path beside = program_dir / "content-host";
    // For a program in /work/build this looks for /work/build/content-host/catalog.json. The error
    // argument turns a failed lookup into false instead of an exception.
    if (!program_dir.empty() && std::filesystem::is_regular_file(beside / "catalog.json", error)) return beside;
    // Joins the segments from the root: "usr" and "share" give /usr/share. Nothing here tests that
    // the folder exists; read_carried_file does so when it opens a file.
    std::filesystem::path installed = "/";
    for (const std::string& segment : *segments) installed /= segment;
    return installed;
}

DownloadSettings DownloadSettings::program() {
    DownloadSettings settings;
    settings.hosting = load_content_hosting();
    std::error_code error;
    // On Linux this link names the running executable. If it can't be read, an empty path is
    // passed on and the installed folder is chosen.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    settings.content_folder = carried_content_folder(settings.hosting, error ? std::filesystem::path() : program.parent_path());
    settings.resource_base_text = app_resource_base_text();
    settings.publisher_hosts = split_hosts(build_settings::PUBLISHER_HOSTS);
    settings.publisher_hosts.push_back(build_settings::AUDIO_TIMING_HOST);
    settings.publisher_hosts.push_back(build_settings::AUDIO_FILE_HOST);
    return settings;
}

DownloadEngine::DownloadEngine(DownloadSettings settings) : m_settings(std::move(settings)) {}
// Defined here because Client is incomplete in the header, and the unique_ptr members need the
// full type to delete it.
DownloadEngine::~DownloadEngine() = default;

bool DownloadEngine::is_allowed_publisher_url(const Url& url) const {
    // Must come before the https test below, which would refuse every file: URL.
    if (url.scheme == "file") return is_trusted_content_url(url, m_settings.hosting);
    if (url.repaired || url.scheme != "https" || url.has_credentials()) return false;
    if (url.host_kind != HostKind::Domain) return false;
    if (is_trusted_content_url(url, m_settings.hosting)) return true;
    // The base is parsed from its text at each check; when that yields nothing, this rule is
    // skipped and the host list still applies.
    if (auto base = app_resource_base_url(m_settings.resource_base_text)) {
        if (same_origin(url, *base) && url.path_text().starts_with(base->path_text()) && !url.query && !url.fragment)
            return true;
    }
    // Whole names are compared, so an entry "example.org" does not admit "cdn.example.org".
    for (const std::string& host : m_settings.publisher_hosts)
        if (url.host == host) return true;
    return false;
}

// visited includes the first URL. Its size is 1 at the first redirect and 4 at the fourth, which
// may still pass; at the fifth it is 5 and the redirect is refused.
Status DownloadEngine::check_publisher_redirect(const Url& target, const std::vector<Url>& visited) const {
    if (visited.size() <= 4 && is_allowed_publisher_url(target)) return ok();
    return fail("The publisher redirected outside the catalog.");
}

RequestPlan DownloadEngine::plan_request(const Url& url, std::uint64_t max_bytes) const {
    RequestPlan plan;
    // Decided from the first URL alone: later redirects keep the same client and the same
    // deadline, whatever they point to.
    plan.catalog_client = is_trusted_content_url(url, m_settings.hosting) && url.path_text() == "/catalog.json";
    if (plan.catalog_client) {
        plan.connect_timeout = m_settings.catalog_connect_timeout;
        plan.request_timeout = m_settings.catalog_request_timeout;
    } else {
        plan.connect_timeout = m_settings.publisher_connect_timeout;
        plan.request_timeout =
            max_bytes < LARGE_LIMIT_FROM ? m_settings.small_request_timeout : m_settings.large_request_timeout;
    }
    return plan;
}

// Makes each client on first use and keeps it for the engine's life. The members are mutable
// because this happens inside const calls, and call_once makes other threads wait until the client
// is ready.
Result<DownloadEngine::Client*> DownloadEngine::client(bool catalog) const {
    std::once_flag& once = catalog ? m_catalog_once : m_publisher_once;
    std::unique_ptr<Client>& slot = catalog ? m_catalog_client : m_publisher_client;
    std::string& failure = catalog ? m_catalog_failure : m_publisher_failure;
    std::call_once(once, [&] {
        global_init();
        auto made = std::make_unique<Client>();
        made->connect_timeout = catalog ? m_settings.catalog_connect_timeout : m_settings.publisher_connect_timeout;
        made->share = curl_share_init();
        // Leaving the lambda normally uses up the once flag, so a failure is kept: later calls get
        // the same sentence and don't try again.
        if (!made->share) {
            failure = "The download client could not be created.";
            return;
        }
        CURLSHcode code = curl_share_setopt(made->share, CURLSHOPT_LOCKFUNC, &Client::lock);
        if (code == CURLSHE_OK) code = curl_share_setopt(made->share, CURLSHOPT_UNLOCKFUNC, &Client::unlock);
        // curl keeps this raw pointer for the lock callbacks. It stays valid when made is moved
        // into slot, since moving a unique_ptr doesn't move the object.
        if (code == CURLSHE_OK) code = curl_share_setopt(made->share, CURLSHOPT_USERDATA, made.get());
        for (curl_lock_data data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS})
            if (code == CURLSHE_OK) code = curl_share_setopt(made->share, CURLSHOPT_SHARE, data);
        if (code != CURLSHE_OK) {
            failure = curl_share_strerror(code);
            return;
        }
        // Stored only when every option was accepted; on the failure paths made releases the share
        // and slot stays null, which the test below relies on.
        slot = std::move(made);
    });
    if (!slot) return fail(failure);
    return slot.get();
}

std::string publisher_status_error(int status, std::string_view server_reason, const Url& final_url) {
    std::string_view reason = standard_reason(status);
    // The server's words win only when they differ from the table: a 404 with "Gone away" gives
    // "404 Gone away". A code with neither, such as 499, gets the placeholder.
    if (!server_reason.empty() && server_reason != reason) reason = server_reason;
    if (reason.empty()) reason = "<unknown status code>";
    std::string code = std::to_string(status);
    while (code.size() < 3) code.insert(code.begin(), '0');
    return std::string("The publisher download is unavailable: ") +
           (status < 500 ? "HTTP status client error (" : "HTTP status server error (") + code + " " +
           std::string(reason) + ") for url (" + final_url.serialize() + ")";
}

Result<DownloadedBytes> DownloadEngine::download_bytes(std::string_view url_text, std::uint64_t max_bytes,
                                                   const std::atomic<bool>& cancel, host::Channel* progress) const {
    auto parsed = parse_url(url_text);
    if (!parsed) return fail("Invalid publisher URL.");
    // The URL is checked before the cancel flag, so a URL that isn't allowed is reported as such
    // even when the operation is already cancelled.
    if (!is_allowed_publisher_url(*parsed)) return fail("This publisher is not in the built-in catalog.");
    if (cancel.load()) return fail("Download cancelled.");
    if (parsed->scheme == "file") {
        // Allowed only inside the carried folder; its segments below it name the file.
        const std::vector<std::string> folder = carried_folder_segments(m_settings.hosting).value_or(std::vector<std::string>{});
        // Drops the base folder's segments: with the base usr/share, the path usr/share/a.json
        // leaves a.json. The check above must have matched the base, or the start could lie past
        // the end of the path.
        const std::vector<std::string> below(parsed->path.begin() + static_cast<std::ptrdiff_t>(folder.size()), parsed->path.end());
        return read_carried_file(m_settings.content_folder, below, max_bytes, cancel, progress);
    }
    const RequestPlan plan = plan_request(*parsed, max_bytes);
    Client* pool = TRY(client(plan.catalog_client));

    // curl keeps a pointer to this list rather than a copy, so it is declared outside the loop and
    // outlives every request.
    std::unique_ptr<curl_slist, SlistDeleter> connect_to;
    for (const std::string& entry : m_settings.connect_to) {
        curl_slist* grown = curl_slist_append(connect_to.get(), entry.c_str());
        if (!grown) return fail(unreachable);
        // Append returns the same head once the list has an entry, so reset without this release
        // would free the list it is about to hold. When append fails, the old list is still owned
        // and freed.
        connect_to.release();
        connect_to.reset(grown);
    }

    const auto deadline = std::chrono::steady_clock::now() + plan.request_timeout;
    std::vector<Url> visited{*parsed};
    // Set when a request is to be repeated on a new connection; while it is set, a failure isn't
    // repeated again.
    bool fresh_connection = false;
    while (true) {
        const Url& current = visited.back();
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Also keeps a zero from reaching curl below, where a time-out of 0 would mean no limit at
        // all. Less than one millisecond left rounds down to 0 and fails here.
        if (remaining.count() <= 0) return fail(unreachable);

        std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        if (!easy) return fail(unreachable);
        CURL* e = easy.get();
        // Each request of the chain starts with an empty buffer; only the last one keeps it.
        DownloadedBytes body;
        // Room for the full limit is taken up front, whatever the response's size; shrink_to_fit
        // gives back the rest at the end.
        if (!body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(max_bytes, SIZE_MAX))))
            return fail("The download was interrupted. Your installed content is unchanged; try again.");
        Transfer t;
        t.body = &body;
        t.cancel = &cancel;
        t.progress = progress;
        t.max_bytes = max_bytes;
        t.easy = e;
        const std::string target = current.serialize();
        bool set = true;
        // One refused option clears set for good, and the test after the last option then fails
        // the call before anything is sent.
        auto option = [&](CURLcode code) { set = set && code == CURLE_OK; };
        option(curl_easy_setopt(e, CURLOPT_URL, target.c_str()));
        option(curl_easy_setopt(e, CURLOPT_SHARE, pool->share));
        option(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https"));
        option(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
        // With curl following by itself, a redirect target would be contacted before
        // check_publisher_redirect had seen it.
        option(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
        option(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
        option(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
        option(curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
        // The certificate folder is cleared too, so that the given file replaces the system's
        // roots instead of adding to them.
        if (!m_settings.ca_file.empty()) {
            option(curl_easy_setopt(e, CURLOPT_CAINFO, m_settings.ca_file.c_str()));
            option(curl_easy_setopt(e, CURLOPT_CAPATH, nullptr));
        }
        // An empty proxy name keeps curl from taking one from the environment.
        option(curl_easy_setopt(e, CURLOPT_PROXY, ""));
        option(curl_easy_setopt(e, CURLOPT_NOPROXY, "*"));
        if (connect_to) option(curl_easy_setopt(e, CURLOPT_CONNECT_TO, connect_to.get()));
        option(curl_easy_setopt(e, CURLOPT_USERAGENT, USER_AGENT));
        // Stops curl from using signals for time-outs, which matters because several threads may
        // download at once.
        option(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
        option(curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(READ_BLOCK_BYTES)));
        // Connecting may not outlast the whole chain: with 3 seconds left and a connect time-out
        // of 15, curl gets 3.
        option(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                                static_cast<long>(std::min(pool->connect_timeout, remaining).count())));
        // Each hop gets only what is left: if the first request used 12 of 30 seconds, the second
        // has 18.
        option(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count())));
        option(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header));
        option(curl_easy_setopt(e, CURLOPT_HEADERDATA, &t));
        option(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body));
        option(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
        option(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_transfer_info));
        option(curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t));
        option(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
        if (fresh_connection) option(curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L));
        if (!set) return fail(unreachable);

        const CURLcode code = curl_easy_perform(e);
        // Looked at before curl's code, because a stop made by a callback also comes back as a
        // curl error.
        switch (t.stop) {
        case Stop::Cancelled: return fail("Download cancelled.");
        case Stop::TooLarge: return fail("This download exceeds the supported size.");
        case Stop::Status: return fail(publisher_status_error(static_cast<int>(t.status), t.reason, current));
        case Stop::Redirect: {
            // A relative Location is resolved against the URL that sent it, not against the first
            // URL of the chain.
            auto next = parse_url(t.location, &current);
            // A refused redirect fails the request like a lost connection.
            if (!next || !check_publisher_redirect(*next, visited).ok()) return fail(unreachable);
            // No transfer is running between two hops, so no callback would notice a cancel here.
            if (cancel.load()) return fail("Download cancelled.");
            // current refers into this vector and may dangle once it grows, so nothing may use it
            // between here and the next pass.
            visited.push_back(std::move(*next));
            continue;
        }
        case Stop::None: break;
        }
        if (code != CURLE_OK && !t.headers_done && !fresh_connection) {
            // A pooled connection can hold bytes a server sent past the length it declared
            // for an earlier body; a request that failed on such a connection before any
            // response is sent once more on a new one.
            long connects = 0;
            curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &connects);
            // Zero new connections means the request went out on a pooled one. The repeat goes
            // through the top of the loop and spends the same deadline.
            if (connects == 0) {
                fresh_connection = true;
                continue;
            }
        }
        fresh_connection = false;
        if (code != CURLE_OK) {
            if (!t.headers_done) return fail(unreachable);
            return fail("The download was interrupted. Your installed content is unchanged; try again.");
        }
        if (!t.headers_done) return fail(unreachable);
        if (cancel.load()) return fail("Download cancelled.");
        // With 500 bytes declared, 499 received is a failure. An empty body is refused even when
        // the server declared a length of 0.
        if (t.total == 0 || (t.declared && t.total != *t.declared))
            return fail("The publisher sent an incomplete download. Try again.");
        t.send(DownloadPhase::Validating);
        body.shrink_to_fit();
        return body;
    }
}

// Made on the first call, which C++ keeps to a single thread, so the settings are read once and
// both clients are shared by all callers for the rest of the run.
const DownloadEngine& program_download_engine() {
    static const DownloadEngine engine(DownloadSettings::program());
    return engine;
}

Result<DownloadedBytes> download_bytes(std::string_view url, std::uint64_t max_bytes, const std::atomic<bool>& cancel,
                                   host::Channel* progress) {
    return program_download_engine().download_bytes(url, max_bytes, cancel, progress);
}

}  // namespace eluvora::downloads
