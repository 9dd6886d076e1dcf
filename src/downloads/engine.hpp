// The one download engine: fetches one URL into memory over HTTPS, only from the content
// host, from under the application resource base or from the publisher allow-list, follows
// at most four redirects (each target checked like the first URL), caps the body at the
// caller's limit, reports progress on the caller's channel, stops when the operation's
// cancel flag is set, and turns every failure into one sentence. It writes nothing anywhere.
// When the build carries its content host (a file: content base), URLs inside that folder are
// read from disk through the same steps: size limit, progress, cancellation, exact length.
//
// Everything the engine trusts or where it connects comes from one DownloadSettings value:
// the program builds its own from the build settings (system certificate roots, real names,
// the standard time-outs); tests hand a settings value naming their test CA and mapping
// their ".test" names to loopback.
#pragma once

#include "downloads/bytes.hpp"
#include "downloads/content_hosting.hpp"
#include "downloads/progress.hpp"
#include "downloads/url.hpp"
#include "host/windows.hpp"
#include "support/result.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::downloads {

struct DownloadSettings {
    ContentHosting hosting;
    std::string resource_base_text;            // {"baseUrl": …}, read afresh at every check
    std::vector<std::string> publisher_hosts;  // exact host names
    // The folder on disk that a file: content base names (the carried content host). A file:
    // URL inside the base is read from here; nothing outside it is ever read.
    std::filesystem::path content_folder;
    // A PEM file of trusted roots in place of the system's. The program leaves it empty.
    std::string ca_file;
    // curl CONNECT_TO entries ("name:443:127.0.0.1:port"), so that URLs keep their names and
    // default port while the connection goes elsewhere. The program has none.
    std::vector<std::string> connect_to;
    std::chrono::milliseconds catalog_connect_timeout{4000};
    std::chrono::milliseconds publisher_connect_timeout{15000};
    std::chrono::milliseconds catalog_request_timeout{8000};
    std::chrono::milliseconds small_request_timeout{30000};   // max_bytes below 200,001
    std::chrono::milliseconds large_request_timeout{180000};  // max_bytes 200,001 or more

    // The program's settings: the build's content host, resource base and publisher hosts,
    // the system's certificate roots and the standard time-outs.
    static DownloadSettings program();
};

// Which client a request uses and the time it is given, decided before anything is sent.
struct RequestPlan {
    bool catalog_client = false;
    std::chrono::milliseconds connect_timeout{};
    std::chrono::milliseconds request_timeout{};  // one deadline for the whole redirect chain
};

inline constexpr const char* USER_AGENT = "Eluvora/0.1 (Bible and audio download)";
inline constexpr std::size_t READ_BLOCK_BYTES = 65536;

class DownloadEngine {
public:
    explicit DownloadEngine(DownloadSettings settings);
    ~DownloadEngine();
    DownloadEngine(const DownloadEngine&) = delete;
    DownloadEngine& operator=(const DownloadEngine&) = delete;

    // The body bytes, or one sentence; see the file comment. On every path any partial body
    // is discarded. Blocks the calling thread; several calls may run at once.
    Result<DownloadedBytes> download_bytes(std::string_view url, std::uint64_t max_bytes,
                                           const std::atomic<bool>& cancel, host::Channel* progress) const;

    // https, no credentials, and on the content host, under the resource base (no query or
    // fragment) or on a publisher host (any port, path, query or fragment). Never an IP
    // address, and never text the URL parser had to repair.
    bool is_allowed_publisher_url(const Url& url) const;
    // Follow only while at most four URLs were visited and the target is allowed.
    Status check_publisher_redirect(const Url& target, const std::vector<Url>& visited) const;
    RequestPlan plan_request(const Url& url, std::uint64_t max_bytes) const;

    const DownloadSettings& settings() const { return m_settings; }

private:
    struct Client;
    Result<Client*> client(bool catalog) const;

    DownloadSettings m_settings;
    mutable std::once_flag m_catalog_once, m_publisher_once;
    mutable std::unique_ptr<Client> m_catalog_client, m_publisher_client;
    mutable std::string m_catalog_failure, m_publisher_failure;
};

// The folder a file: content base names for this program: the copy beside the program when it
// runs from its build folder ("content-host" next to it, holding "catalog.json"), else the
// folder the URL names (the installed copy). Empty when the base is not a file: URL.
std::filesystem::path carried_content_folder(const ContentHosting& hosting, const std::filesystem::path& program_dir);

// The program's engine, made from DownloadSettings::program() on first use.
const DownloadEngine& program_download_engine();

Result<DownloadedBytes> download_bytes(std::string_view url, std::uint64_t max_bytes, const std::atomic<bool>& cancel,
                                       host::Channel* progress);

// "The publisher download is unavailable: HTTP status client error (404 Not Found) for url
// (https://…)"; the reason is the server's own when it sent one that differs.
std::string publisher_status_error(int status, std::string_view server_reason, const Url& final_url);

}  // namespace eluvora::downloads
