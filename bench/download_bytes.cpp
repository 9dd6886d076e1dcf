// download_bytes against `curl -o /dev/null` on the same 200 MB body over loopback HTTPS, in
// the same run: a test CA and certificate made with openssl, a TLS server (cpp-httplib) in a
// child process serving one body from a 64 KiB pattern, and for each run the wall time and the
// peak resident memory of the download (VmHWM, reset through /proc/self/clear_refs, minus the
// resident size before the run; for curl the child's maximum resident size). Prints medians
// and the ratios to curl's time and to the body's size, beside the time of merely filling
// 200 MB of fresh memory, which no in-memory download can go below.
//
// usage: bench_download_bytes [runs]
#include "bench_support.hpp"
#include "downloads/engine.hpp"

#include "../tests/support/https_test_server.hpp"
#include "../tests/support/temp_folder.hpp"

#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace eluvora;

using eluvora::bench::reset_peak;
using eluvora::bench::status_kib;

namespace {

constexpr std::uint64_t BODY_BYTES = 200'000'000;

// Serves /big until killed; writes the port to `port_pipe` once listening.
[[noreturn]] void serve(const test_support::TestCertificates& certificates, int port_pipe) {
    test_support::HttpsTestServer server(certificates, "hosts");
    const std::string block = [] {
        std::string b(65536, '\0');
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>('a' + i % 26);
        return b;
    }();
    server.routes().Get("/big", [&block](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(BODY_BYTES, "application/octet-stream",
                                 [&block](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     const std::size_t n = std::min<std::size_t>(length, block.size());
                                     (void)offset;
                                     return sink.write(block.data(), n);
                                 });
    });
    server.start();
    const int port = server.port();
    if (write(port_pipe, &port, sizeof port) != sizeof port) _exit(1);
    while (true) pause();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    test_support::TempFolder folder;
    test_support::TestCertificates certificates(folder.path());
    certificates.issue("hosts", {"pub.test"});

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 1;
    const pid_t server_pid = fork();
    if (server_pid == 0) serve(certificates, pipe_ends[1]);
    int port = 0;
    if (read(pipe_ends[0], &port, sizeof port) != sizeof port) return 1;

    downloads::DownloadSettings settings;
    settings.publisher_hosts = {"pub.test"};
    settings.ca_file = certificates.ca_file();
    settings.connect_to = {"::127.0.0.1:" + std::to_string(port)};
    const downloads::DownloadEngine engine(settings);
    const std::string url = "https://pub.test/big";

    std::vector<double> ours_ms, ours_peak_mb, curl_ms, curl_peak_mb, fresh_ms;
    for (int run = 0; run < runs; ++run) {
        {
            std::atomic<bool> cancel{false};
            const std::uint64_t before_kib = status_kib("VmRSS:");
            reset_peak();
            const auto start = bench::Clock::now();
            auto body = engine.download_bytes(url, BODY_BYTES, cancel, nullptr);
            ours_ms.push_back(bench::elapsed_since(start));
            ours_peak_mb.push_back(static_cast<double>(status_kib("VmHWM:") - before_kib) * 1024 / 1e6);
            if (!body.ok() || body->size() != BODY_BYTES) {
                std::fprintf(stderr, "download failed: %s\n", body.ok() ? "wrong size" : body.error().c_str());
                kill(server_pid, SIGTERM);
                return 1;
            }
        }
        {
            const std::string command = "curl -s -o /dev/null --cacert " + certificates.ca_file() +
                                        " --connect-to ::127.0.0.1:" + std::to_string(port) + " " + url;
            const auto start = bench::Clock::now();
            const pid_t child = fork();
            if (child == 0) {
                execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            rusage usage{};
            wait4(child, &status, 0, &usage);
            curl_ms.push_back(bench::elapsed_since(start));
            curl_peak_mb.push_back(static_cast<double>(usage.ru_maxrss) * 1024 / 1e6);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "curl failed\n");
                kill(server_pid, SIGTERM);
                return 1;
            }
        }
        {
            // The floor of any in-memory body: writing 200 MB into memory the process has
            // never touched (the kernel clears every new page first).
            downloads::DownloadedBytes fresh;
            const std::string block(65536, 'x');
            const auto start = bench::Clock::now();
            if (!fresh.reserve(BODY_BYTES)) return 1;
            while (fresh.append(block.data(), std::min<std::size_t>(block.size(), BODY_BYTES - fresh.size())) &&
                   fresh.size() < BODY_BYTES) {
            }
            fresh_ms.push_back(bench::elapsed_since(start));
        }
    }
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);

    const double ours = bench::median(ours_ms), theirs = bench::median(curl_ms);
    const double peak = bench::median(ours_peak_mb);
    std::printf("200 MB over loopback HTTPS, %d runs (medians)\n", runs);
    std::printf("download_bytes   %8.1f ms   peak +%6.1f MB\n", ours, peak);
    std::printf("curl -o /dev/null %7.1f ms   peak  %6.1f MB\n", theirs, bench::median(curl_peak_mb));
    std::printf("fresh 200 MB in memory %6.1f ms (no network)\n", bench::median(fresh_ms));
    std::printf("time ratio %.2f (target at most 1.5); peak memory / body %.2f (target at most 1.3)\n", ours / theirs,
                peak / (static_cast<double>(BODY_BYTES) / 1e6));
    return 0;
}
