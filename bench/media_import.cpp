// import_media_file of a 100 MB recording, end to end through the command channel as the host
// delivers it (the argument text of the page's message → parse → dispatcher → worker task →
// stored file → answer on the main thread), against the floors of `base64 -d` and `sha256sum`
// on the same bytes. Each run is a fresh child process, so its peak memory is its own.
//
//   bench_media_import [runs]      (needs sox; writes into a temporary folder)
#include "app/dispatcher.hpp"
#include "host/headless.hpp"
#include "runtime/worker_pool.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace eluvora;

namespace eluvora::app {
// Makes one recording with sox, writes it also as Base64 and as a JSON argument message, then in
// each round runs three children in turn: the import through the dispatcher, base64 -d and
// sha256sum. The parent takes wall time and peak memory from waiting for each child. The import
// child also leaves two inner times in a text file, which the parent reads once that child has
// exited. Rounds share the input files, but each import gets its own library folder.
std::vector<Route> media_routes();
}

namespace {

// The time runs from before the fork until the child has been reaped, so process start and exit
// count. The peak is in KiB, the unit Linux reports.
struct Sample {
    double seconds = 0;
    long peak_kib = 0;
};

// Sizing the string first means one allocation, so no growing copies add to the child's peak
// memory. A missing file makes file_size throw.
std::string read_file(const fs::path& path) {
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The child: reads the message's argument text, then times parse → dispatch → answer.
int run_import(const fs::path& args_file, const fs::path& library_folder, const fs::path& timing_file) {
    // Read before the clock starts: this cost shows in the whole-child time but not in the inner
    // ones.
    std::string args_text = read_file(args_file);
    host::HeadlessWindows windows;
    commands::AppHandle handle;
    handle.library_path = (library_folder / "library.sqlite").string();
    handle.windows = &windows;
    runtime::WorkerPool pool;
    app::Dispatcher dispatcher(handle, commands::media_routes(), pool);

    const double start = now_seconds();
    commands::Invocation invocation;
    invocation.name = "import_media_file";
    auto parsed = json::parse(args_text, json::Repeats::LastWins);
    if (!parsed.ok()) return 2;
    // Swapping with an empty temporary releases the buffer, about 133 MB for this recording, where
    // clear() may keep the capacity and so raise the peak.
    std::string().swap(args_text);  // the host drops the message text once it is parsed
    invocation.args = std::move(parsed).value();
    const double parsed_at = now_seconds();
    invocation.window_label = "main";
    bool answered = false;
    std::string answer;
    // The callback writes to locals by reference, so this function must not return before it has
    // run; the loop below sees to that.
    dispatcher.dispatch(std::move(invocation), [&](Result<std::string> result) {
        answered = true;
        answer = result.ok() ? *result : "error: " + result.error();
    });
    // Work posted for the main thread runs here in run_pending, and the flag is tested again after
    // each pass.
    while (!answered) {
        windows.wait_for_work(std::chrono::milliseconds(100));
        windows.run_pending();
    }
    const double elapsed = now_seconds() - start;
    // With position 0, rfind tests only the prefix. The id is the one main puts in the arguments,
    // so an answer starting with "error: " fails here too.
    if (answer.rfind("{\"id\":\"bench\"", 0) != 0) {
        std::fprintf(stderr, "import failed: %s\n", answer.substr(0, 200).c_str());
        return 3;
    }
    // Parse to answer comes first, then the time without the parse; main reads them back in this
    // order.
    std::ofstream(timing_file) << elapsed << ' ' << (now_seconds() - parsed_at);
    return 0;
}

// Runs a child and returns its wall time and peak resident memory.
template <typename F>
Sample measure(F&& child) {
    // A forked child inherits unflushed stdio buffers and could print them a second time, for
    // instance when freopen flushes stdout.
    std::fflush(nullptr);
    const double start = now_seconds();
    pid_t pid = fork();
    // _exit skips the exit handlers and stdio buffers inherited from the parent. The timing file
    // is already written, because its temporary stream closed at the end of its statement.
    if (pid == 0) _exit(child());
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would give the largest peak
    // among all children reaped so far.
    wait4(pid, &status, 0, &usage);
    Sample sample;
    sample.seconds = now_seconds() - start;
    sample.peak_kib = usage.ru_maxrss;
    // Death by a signal counts as failure as well as a nonzero exit code, and either stops the
    // benchmark, so no failed run enters the medians.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child failed (status %d)\n", status);
        std::exit(1);
    }
    return sample;
}

Sample measure_command(const std::string& program, const std::vector<std::string>& args, const fs::path& input,
                       const fs::path& output) {
    return measure([&] {
        // execvp wants non-const pointers but does not change the strings. The program name is the
        // first entry and a null pointer must end the list.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Runs in the child only, so the parent keeps its own streams while the tool inherits the
        // redirected ones.
        if (!freopen(input.c_str(), "rb", stdin) || !freopen(output.c_str(), "wb", stdout)) return 4;
        // Returns only on failure, so code 5 means the program could not be started.
        execvp(program.c_str(), argv.data());
        return 5;
    });
}

// Sorts its own copy and needs at least one value. An even count gives the upper middle: 4 values
// yield index 2, the third smallest.
template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const fs::path work = fs::temp_directory_path() / ("eluvora-bench-media-" + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path wav = work / "recording.wav";
    // 48 kHz stereo 16-bit noise: 192,000 bytes a second; 520 s is 99.84 MB plus the header.
    if (std::system(("sox -n -r 48000 -c 2 -b 16 '" + wav.string() + "' synth 520 whitenoise").c_str()) != 0) return 1;
    const fs::path b64 = work / "recording.b64";
    const fs::path args = work / "args.json";
    std::uintmax_t bytes = fs::file_size(wav);
    {
        // The block frees the encoded text before the first fork, so children do not start with it
        // in their resident memory.
        std::string encoded = encode_base64(read_file(wav));
        std::ofstream(b64, std::ios::binary) << encoded;
        // Base64 uses only letters, digits, +, / and =, so the text needs no escaping inside the
        // JSON string.
        std::ofstream(args, std::ios::binary)
            << R"({"input":{"id":"bench","name":"recording.wav","data":")" << encoded << R"(","passage":null}})";
    }
    std::printf("file: %.1f MB, Base64 text: %.1f MB, %d runs\n", bytes / 1e6, fs::file_size(b64) / 1e6, runs);

    std::vector<double> ours_time, decode_time, sha_time, inner_time, command_time;
    std::vector<long> ours_peak, decode_peak, sha_peak;
    for (int run = 0; run < runs; ++run) {
        // A new folder per round keeps stored files and records of earlier imports from affecting
        // this one.
        const fs::path library = work / ("library-" + std::to_string(run));
        const fs::path timing = work / "timing.txt";
        Sample ours = measure([&] { return run_import(args, library, timing); });
        double inner = 0, command = 0;
        std::ifstream(timing) >> inner >> command;
        command_time.push_back(command);
        fs::remove_all(library);
        Sample decode = measure_command("base64", {"-d"}, b64, work / "decoded.bin");
        Sample sha = measure_command("sha256sum", {}, wav, work / "sum.txt");
        ours_time.push_back(ours.seconds);
        inner_time.push_back(inner);
        ours_peak.push_back(ours.peak_kib);
        decode_time.push_back(decode.seconds);
        decode_peak.push_back(decode.peak_kib);
        sha_time.push_back(sha.seconds);
        sha_peak.push_back(sha.peak_kib);
    }
    // Each series has its own median, possibly from different rounds, so the ratios below are
    // ratios of medians.
    const double t_ours = median(ours_time), t_inner = median(inner_time), t_decode = median(decode_time),
                 t_sha = median(sha_time), t_command = median(command_time);
    const long m_ours = median(ours_peak), m_decode = median(decode_peak), m_sha = median(sha_peak);
    std::printf("import_media_file, whole child (read message + parse + command): %.3f s, peak %.1f MiB\n", t_ours,
                m_ours / 1024.0);
    std::printf("import_media_file, parse → stored file → answer:                %.3f s\n", t_inner);
    std::printf("  of which the command (decode, checks, hash, write, record):   %.3f s\n", t_command);
    std::printf("base64 -d:   %.3f s, peak %.1f MiB\n", t_decode, m_decode / 1024.0);
    std::printf("sha256sum:   %.3f s, peak %.1f MiB\n", t_sha, m_sha / 1024.0);
    // "Both" adds the two tools' times. For the size ratio KiB become bytes: a peak of 204,800 KiB
    // for 100,000,000 bytes prints 2.10.
    std::printf("ratios (median): time vs base64 -d %.2fx, vs sha256sum %.2fx, vs both %.2fx; "
                "parse→answer vs both %.2fx; command alone vs both %.2fx; peak memory vs base64 -d %.1fx, vs file size %.2fx\n",
                t_ours / t_decode, t_ours / t_sha, t_ours / (t_decode + t_sha), t_inner / (t_decode + t_sha),
                t_command / (t_decode + t_sha), static_cast<double>(m_ours) / m_decode, m_ours * 1024.0 / bytes);
    fs::remove_all(work);
    return 0;
}
