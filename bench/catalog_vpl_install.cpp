// A whole verse-per-line Bible from a loopback publisher host, download to installed, against
// the floor of the same work done by tools: `curl` to a file, `unzip -p` of its text, and the
// bare insert of the same verse rows into an empty SQLite table in one transaction. Wall time
// and peak resident memory (VmHWM after a reset, minus the resident size before) per run;
// prints medians and the ratio to the floor.
//
// usage: bench_catalog_vpl_install [archive.zip] [runs]
//   the archive defaults to the built content host's WEB (build/content-host/bibles/web/v1/bible.zip)
#include "bench_support.hpp"
#include "downloads/engine.hpp"
#include "support/sha256.hpp"
#include "support/sqlite.hpp"
#include "translations/catalog_install.hpp"

#include "../tests/support/https_test_server.hpp"
#include "../tests/support/temp_folder.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

using namespace eluvora;

using eluvora::bench::reset_peak;
using eluvora::bench::status_kib;

namespace {

// Runs in the forked child and never returns, so the route can hold the archive by reference for
// as long as the server lives. A failed port write ends the child with _exit, which skips the exit
// handlers and buffered output inherited from the parent.
[[noreturn]] void serve(const test_support::TestCertificates& certificates, const std::string& archive, int port_pipe) {
    test_support::HttpsTestServer server(certificates, "hosts");
    server.routes().Get("/bible_vpl.zip", [&archive](const httplib::Request&, httplib::Response& res) {
        res.set_content(archive, "application/zip");
    });
    server.start();
    const int port = server.port();
    // The port goes into the pipe only after start() has returned. The parent blocks in read()
    // until then, so it sends no request too early.
    if (write(port_pipe, &port, sizeof port) != sizeof port) _exit(1);
    while (true) pause();
}

// The result is the raw wait status, not the exit code: on Linux a command that exits with 1 gives
// 256. Compare it only with zero.
int run_shell(const std::string& command) { return std::system(command.c_str()); }

// The bare floor of the rows: one table, one prepared insert, one transaction.
bool insert_floor(const std::string& text, const std::string& path) {
    // The path must name a new file: CREATE TABLE has no IF NOT EXISTS, so a second call on the
    // same path returns false.
    auto db = sqlite::Database::open(path);
    if (!db.ok() || !db->exec("CREATE TABLE v(book TEXT,chapter INTEGER,label TEXT,text TEXT)").ok()) return false;
    auto insert = db->prepare("INSERT INTO v VALUES(?1,?2,?3,?4)");
    if (!insert.ok() || !db->begin().ok()) return false;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline ends at the text's size; start then lies past the end and
        // the loop stops.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // For "GEN 1:1 In the beginning", a is 3 and b is 7, giving book "GEN", reference "1:1"
        // and the text from position 8. A line with fewer than two spaces, such as a blank one,
        // leaves b at npos and is skipped.
        std::size_t a = line.find(' '), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        if (b == std::string_view::npos) continue;
        std::string_view reference = line.substr(a + 1, b - a - 1);
        // Without a colon, substr(0, npos) takes the whole reference as the chapter, and npos + 1
        // wraps to 0, so the label is the whole reference too.
        std::size_t colon = reference.find(':');
        insert->bind(1, line.substr(0, a))
            .bind(2, static_cast<std::int64_t>(std::atoi(std::string(reference.substr(0, colon)).c_str())))
            .bind(3, reference.substr(colon + 1))
            .bind(4, line.substr(b + 1));
        if (!insert->step().ok()) return false;
        if (!insert->reset().ok()) return false;
    }
    return db->commit().ok();
}

}  // namespace

int main(int argc, char** argv) {
    // An empty first argument also selects the default, so the run count can be given without
    // naming an archive.
    const std::string archive_path = argc > 1 && *argv[1] ? argv[1] : std::string(ELUVORA_SOURCE_DIR) + "/build/content-host/bibles/web/v1/bible.zip";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::ifstream in(archive_path, std::ios::binary);
    const std::string archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that can't be opened also reads as an empty string, so this one check covers a
    // missing and an empty archive.
    if (archive.empty()) {
        std::fprintf(stderr, "no archive at %s\n", archive_path.c_str());
        return 1;
    }
    test_support::TempFolder folder;
    test_support::TestCertificates certificates(folder.path());
    certificates.issue("hosts", {"pub.test"});
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 1;
    // The server gets its own process so that its memory stays out of the VmRSS and VmHWM figures
    // read below. The fork comes after the certificates are issued and the archive is read,
    // because the child works from its inherited copies.
    const pid_t server_pid = fork();
    if (server_pid == 0) serve(certificates, archive, pipe_ends[1]);
    int port = 0;
    if (read(pipe_ends[0], &port, sizeof port) != sizeof port) return 1;

    downloads::DownloadSettings settings;
    settings.publisher_hosts = {"pub.test"};
    settings.ca_file = certificates.ca_file();
    // The empty host and port before the address match every request, so pub.test leads to the
    // loopback port while TLS still checks the certificate for pub.test.
    settings.connect_to = {"::127.0.0.1:" + std::to_string(port)};
    const downloads::DownloadEngine engine(settings);
    const std::string url = "https://pub.test/bible_vpl.zip";

    scripture::CatalogBible entry;
    entry.id = "bench-vpl";
    entry.name = "Benchmark Bible";
    entry.abbreviation = "BVP";
    entry.language = "en";
    entry.format = "vpl";
    entry.download_url = url;
    entry.extra["sha256"] = json::Value::from_string(sha256_hex(archive));
    {
        // The entry's counts and payload name, from the archive itself.
        std::atomic<bool> no{false};
        // Tries each payload name until the archive reads well or the error gives a different book
        // count. If none fits, the last name and 66 stay in the entry.
        for (const char* name : {"web_vpl.txt", "kjv_vpl.txt", "bible_vpl.txt"}) {
            entry.vpl_file = name;
            entry.book_count = 66;
            auto read = scripture::read_publisher_archive(entry, archive, no);
            if (read.ok()) break;
            if (read.error().starts_with("Expected 66 books, but the publisher archive contains ")) {
                // The prefix matched above is 54 characters long, so the number starts at position
                // 54; stoull stops at the first character that is not a digit. The wording depends
                // on book_count being 66 when the archive is read.
                entry.book_count = std::stoull(read.error().substr(54));
                break;
            }
        }
    }
    const std::string vpl_name = *entry.vpl_file;

    std::vector<double> ours_ms, ours_mb, floor_ms, curl_ms, unzip_ms, insert_ms;
    for (int run = 0; run < runs; ++run) {
        scripture::downloads::DownloadManager manager;
        const std::string library = folder.file("run" + std::to_string(run) + "/library.sqlite");
        // Resident size is taken before the peak is reset, so the later difference counts only
        // what the install adds to this process.
        const std::uint64_t before = status_kib("VmRSS:");
        reset_peak();
        auto start = bench::Clock::now();
        auto id = scripture::download_catalog_bible(library, manager, {entry}, "bench-vpl", "bench", nullptr,
                                                    {engine, {}, {}});
        ours_ms.push_back(bench::elapsed_since(start));
        // The kernel reports KiB and the table shows decimal megabytes: 97,656 KiB prints as 100.0
        // MB.
        ours_mb.push_back(static_cast<double>(status_kib("VmHWM:") - before) * 1024 / 1e6);
        if (!id.ok()) {
            std::fprintf(stderr, "install failed: %s\n", id.error().c_str());
            // The child waits in an endless pause loop, so it has to be stopped before this
            // return.
            kill(server_pid, SIGTERM);
            return 1;
        }

        const std::string zip_file = folder.file("curl.zip"), text_file = folder.file("bible.txt");
        start = bench::Clock::now();
        if (run_shell("curl -s -o " + zip_file + " --cacert " + certificates.ca_file() + " --connect-to ::127.0.0.1:" +
                      std::to_string(port) + " " + url) != 0)
            return 1;
        curl_ms.push_back(bench::elapsed_since(start));
        start = bench::Clock::now();
        // The quotes keep the shell from expanding the star; unzip matches it itself and finds the
        // text in whatever folder the archive keeps it.
        if (run_shell("unzip -p " + zip_file + " '*" + vpl_name + "' > " + text_file) != 0) return 1;
        unzip_ms.push_back(bench::elapsed_since(start));
        std::ifstream text_in(text_file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(text_in), std::istreambuf_iterator<char>()};
        // The clock restarts here, so reading the extracted text back into memory counts toward
        // neither the unzip nor the insert.
        start = bench::Clock::now();
        if (!insert_floor(text, folder.file("floor" + std::to_string(run) + ".sqlite"))) return 1;
        insert_ms.push_back(bench::elapsed_since(start));
        // The floor is summed per run and its median taken later, so it can differ from the sum of
        // the printed parts: runs of 1+1+9, 1+9+1 and 9+1+1 have a median total of 11, but part
        // medians of 1 each.
        floor_ms.push_back(curl_ms.back() + unzip_ms.back() + insert_ms.back());
    }
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);

    const double ours = bench::median(ours_ms), floor = bench::median(floor_ms);
    std::printf("%s (%zu bytes, %llu books) over loopback HTTPS, %d runs (medians)\n", archive_path.c_str(), archive.size(),
                static_cast<unsigned long long>(entry.book_count), runs);
    std::printf("download_catalog_bible   %8.1f ms   peak +%6.1f MB\n", ours, bench::median(ours_mb));
    std::printf("curl %6.1f + unzip -p %6.1f + bare insert %6.1f = %8.1f ms\n", bench::median(curl_ms),
                bench::median(unzip_ms), bench::median(insert_ms), floor);
    std::printf("ratio to the floor %.2f\n", ours / floor);
    return 0;
}
