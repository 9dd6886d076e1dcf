// A loopback HTTPS server for download tests and benchmarks: a test CA and server
// certificates (P-256 keys, quick to make) made with the openssl tool in a temporary folder, and cpp-httplib's TLS server
// on 127.0.0.1 at a free port. Handlers that wait (slow or stalled bodies) watch stopping()
// so that the server can always shut down.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace eluvora::test_support {

// A CA and one certificate per name list, all under `folder`.
class TestCertificates {
public:
    explicit TestCertificates(std::filesystem::path folder) : m_folder(std::move(folder)) {
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=Eluvora-Test-CA -keyout " + path("ca.key") +
            " -out " + path("ca.pem") + " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
    }

    const std::string ca_file() const { return path("ca.pem"); }

    // Makes "<stem>.pem" and "<stem>.key" for the DNS names given, signed by the CA.
    void issue(const std::string& stem, const std::vector<std::string>& names) {
        std::string alt = "subjectAltName=";
        for (std::size_t i = 0; i < names.size(); ++i) alt += (i ? ",DNS:" : "DNS:") + names[i];
        {
            std::ofstream ext(path(stem + ".ext"));
            ext << alt << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        }
        run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + names.front() + " -keyout " + path(stem + ".key") +
            " -out " + path(stem + ".csr"));
        run("openssl x509 -req -days 2 -in " + path(stem + ".csr") + " -CA " + path("ca.pem") + " -CAkey " +
            path("ca.key") + " -CAcreateserial -out " + path(stem + ".pem") + " -extfile " + path(stem + ".ext"));
    }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }

private:
    static void run(const std::string& command) {
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("openssl failed: " + command);
    }
    std::filesystem::path m_folder;
};

class HttpsTestServer {
public:
    HttpsTestServer(const TestCertificates& certificates, const std::string& stem)
        : m_server(std::make_unique<httplib::SSLServer>(certificates.path(stem + ".pem").c_str(),
                                                        certificates.path(stem + ".key").c_str())) {
        if (!m_server->is_valid()) throw std::runtime_error("TLS server could not load its certificate");
        // Several tests hold connections open while others run.
        m_server->new_task_queue = [] { return new httplib::ThreadPool(16); };
        // A connection the client keeps alive holds its worker until it has been idle this long,
        // and stopping the server waits for it: the library's 5 s made every test's end wait 5 s.
        m_server->set_keep_alive_timeout(1);
    }
    ~HttpsTestServer() { stop(); }

    httplib::SSLServer& routes() { return *m_server; }

    void start() {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0) throw std::runtime_error("could not bind a loopback port");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop() {
        m_stopping = true;
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    bool stopping() const { return m_stopping.load(); }

    // Sleeps up to `total`, waking early when the server stops; true when the time passed.
    bool pause(std::chrono::milliseconds total) const {
        const auto until = std::chrono::steady_clock::now() + total;
        while (std::chrono::steady_clock::now() < until) {
            if (m_stopping) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
};

}  // namespace eluvora::test_support
