// The whole-edition download of a publisher edition (kjv-elwyth: 1,189 chapters, each a
// timing file and a small MP3) from a loopback publisher over HTTPS, against one curl process
// fetching the same 2,378 files. The server (cpp-httplib with a test CA made by openssl) runs
// in a child process; each chapter's recording is a short sox/lame tone made unique by a
// trailing chapter tag. Each run saves into a fresh library. Prints medians and the ratio.
//
// usage: bench_audio_edition_download [runs]
#include "bench_support.hpp"
#include "catalogs/catalog.hpp"
#include "media/audio_commands.hpp"
#include "media/audio_chapters.hpp"

#include "../tests/support/https_test_server.hpp"
#include "../tests/support/temp_folder.hpp"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace eluvora;

using eluvora::bench::read_file;

namespace {

// One chapter's two files as the server sends them: the URL path and the body of each. The
// server's lookup table points into these strings, so the vector that holds them must stay alive
// and unchanged while it serves.
struct Chapter {
    std::string timing_path, timing, recording_path, recording;
};

// Walks the built-in book list in order, chapters counted from 1, so the result has one entry per
// chapter. The timing path is built from the book's audio_slug, the recording path from its code.
std::vector<Chapter> edition_files(const std::string& tone) {
    std::vector<Chapter> files;
    for (const auto& book : scripture::builtin_book_list()) {
        for (std::uint32_t chapter = 1; chapter <= book.chapters; ++chapter) {
            const std::string name = book.code + "_" + std::to_string(chapter) + ".mp3";
            Chapter c;
            c.timing_path = "/audio/player/timing_kjv/" + book.audio_slug + "_" + std::to_string(chapter) + ".json";
            // The timing names its own recording and holds a single verse from 0 to 0.2 seconds,
            // the length of the generated tone.
            c.timing = R"({"audio":")" + name + R"(","translation":"KJV","book_num":)" + std::to_string(book.number) +
                       R"(,"chapter":)" + std::to_string(chapter) +
                       R"(,"voice":"kjv","verses":[{"v":1,"start":0,"end":0.2}]})";
            c.recording_path = "/audio/kjv/" + name;
            // The tag follows the MP3 data, so code JHN and chapter 3 end in "TAGJHN3" and no two
            // chapters share the same bytes.
            c.recording = tone + "TAG" + book.code + std::to_string(chapter);
            files.push_back(std::move(c));
        }
    }
    return files;
}

// The child process's whole life: it serves until a signal ends it and never returns into main's
// benchmark code.
[[noreturn]] void serve(const test_support::TestCertificates& certificates, const std::vector<Chapter>& files,
                        int port_pipe) {
    test_support::HttpsTestServer server(certificates, "hosts");
    std::map<std::string, const std::string*> bodies;
    for (const auto& c : files) {
        // Keys join host and path, as in "timing.test/audio/...", so one server can answer for
        // both host names. The values are pointers, which spares a second copy of every body.
        bodies["timing.test" + c.timing_path] = &c.timing;
        bodies["files.test" + c.recording_path] = &c.recording;
    }
    server.routes().Get(".*", [&bodies](const httplib::Request& req, httplib::Response& res) {
        auto found = bodies.find(req.get_header_value("Host") + req.path);
        if (found == bodies.end()) {
            res.status = 404;
            return;
        }
        res.set_content(*found->second, "application/octet-stream");
    });
    server.start();
    const int port = server.port();
    // The port is sent only after start(), so its arrival also tells the parent that the server is
    // up. _exit skips the exit handlers and stdio buffers inherited through the fork.
    if (write(port_pipe, &port, sizeof port) != sizeof port) _exit(1);
    while (true) pause();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    test_support::TempFolder folder;
    test_support::TestCertificates certificates(folder.path());
    certificates.issue("hosts", {"timing.test", "files.test"});
    const std::string stem = (folder.path() / "tone").string();
    if (std::system(("sox -n -r 8000 -c 1 -b 16 '" + stem + ".wav' synth 0.2 sine 440 && lame --quiet '" + stem +
                     ".wav' '" + stem + ".mp3'")
                        .c_str()) != 0)
        return 1;
    // Built before the fork, so the child serves the same files whose paths and count the parent
    // uses.
    const auto files = edition_files(read_file(stem + ".mp3"));

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 1;
    const pid_t server_pid = fork();
    if (server_pid == 0) serve(certificates, files, pipe_ends[1]);
    int port = 0;
    if (read(pipe_ends[0], &port, sizeof port) != sizeof port) return 1;
    const std::string connect_to = "::127.0.0.1:" + std::to_string(port);

    downloads::DownloadSettings settings;
    settings.publisher_hosts = {"timing.test", "files.test"};
    settings.ca_file = certificates.ca_file();
    settings.connect_to = {connect_to};
    const scripture::AudioNetwork network{std::make_shared<downloads::DownloadEngine>(settings), "timing.test",
                                          "files.test", "{}"};

    // curl's list: every timing file and recording, in the edition's order, in one process.
    const std::string list = (folder.path() / "curl.txt").string();
    {
        // The inner block closes the stream, so the list is fully written before curl reads it.
        std::ofstream out(list);
        for (const auto& c : files) {
            out << "url = \"https://timing.test" << c.timing_path << "\"\noutput = \"/dev/null\"\n";
            out << "url = \"https://files.test" << c.recording_path << "\"\noutput = \"/dev/null\"\n";
        }
    }
    const std::string curl = "curl -s -f --cacert " + certificates.ca_file() + " --connect-to " + connect_to + " -K " + list;

    std::vector<double> ours_ms, curl_ms;
    for (int run = 0; run < runs; ++run) {
        // A new folder for each run, so no chapter saved by an earlier run is there to be found.
        test_support::TempFolder library;
        const std::string path = (library.path() / "library.sqlite").string();
        const std::atomic<bool> cancel{false};
        auto start = bench::Clock::now();
        auto saved = scripture::download_audio_edition(path, library.path() / "media", "kjv-elwyth", cancel, nullptr, network);
        ours_ms.push_back(bench::elapsed_since(start));
        // The result counts chapters, not files: a full edition gives 1,189, not 2,378.
        if (!saved.ok() || *saved != files.size()) {
            std::fprintf(stderr, "edition download failed: %s\n", saved.ok() ? "wrong count" : saved.error().c_str());
            // The server loops forever, so each way out of this loop has to stop it.
            kill(server_pid, SIGTERM);
            return 1;
        }
        start = bench::Clock::now();
        // This time includes starting the shell and the curl process.
        if (std::system(curl.c_str()) != 0) {
            std::fprintf(stderr, "curl failed\n");
            kill(server_pid, SIGTERM);
            return 1;
        }
        curl_ms.push_back(bench::elapsed_since(start));
    }
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);

    const double ours = bench::median(ours_ms), theirs = bench::median(curl_ms);
    std::printf("kjv-elwyth, %zu chapters (%zu files) over loopback HTTPS, %d runs (medians)\n", files.size(),
                files.size() * 2, runs);
    std::printf("download_audio_edition %9.1f ms (fetch, check and save each chapter)\n", ours);
    std::printf("curl, one process      %9.1f ms (fetch only)\n", theirs);
    // Above 1 means the edition download took longer than curl: 1500 ms against 1000 ms prints
    // 1.50.
    std::printf("time ratio %.2f\n", ours / theirs);
    return 0;
}
