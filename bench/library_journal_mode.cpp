// Which journal mode the library runs in: the rollback journal ("delete") or the write-ahead
// log ("wal"). For each mode, on a library that holds the first built-in Bible:
//   - get_chapter (Psalm 119) alone, and again while another connection installs the second
//     built-in Bible in one long transaction (the first-use install, an import);
//   - the install's own time;
//   - save_reading_position alone (open, stamp query, two upserts, commit, close), the
//     cost a write pays for the mode.
//
//   bench_library_journal_mode [folder] [rounds]
// The folder decides the storage measured (a tmpfs makes fsync free); default: the system's
// temporary folder. Prints medians and the 95th percentile in milliseconds, and the ratios.
#include "bench_support.hpp"
#include "storage/database.hpp"
#include "translations/builtin_bibles.hpp"
#include "library/reading.hpp"
#include "storage/records.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace eluvora;
using namespace eluvora::library;

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_library_journal_mode: %s\n", what.c_str());
    std::exit(1);
}

template <typename R>
void check(const R& result, const char* what) {
    if (!result.ok()) die(std::string(what) + ": " + result.error());
}

double percentile(std::vector<double> times, double share) {
    std::sort(times.begin(), times.end());
    return times[static_cast<std::size_t>(share * static_cast<double>(times.size() - 1))];
}

struct Figures {
    double read_alone = 0;         // median get_chapter, no writer
    double read_during = 0;        // median get_chapter while the install writes
    double read_during_p95 = 0;
    double read_during_max = 0;
    int reads_during = 0;
    double install = 0;            // median install time of the second Bible
    double save_alone = 0;         // median save_reading_position, no other connection
};

Figures measure(const std::filesystem::path& base, bool wal, int rounds) {
    set_connection_settings_for_testing(ConnectionSettings{10000, wal});
    const BuiltinBibleSource all = builtin_bible_source();
    if (all.entries.size() < 2) die("the built-in list holds fewer than two Bibles");
    BuiltinBibleSource first = all;
    first.entries.resize(1);

    Figures figures;
    std::vector<double> alone, during, installs, saves;
    for (int round = 0; round < rounds; ++round) {
        const auto folder = base / ("eluvora-bench-journal-" + std::string(wal ? "wal" : "delete"));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "library.sqlite").string();
        ReadingPosition psalm{0, "PSA", 119};
        {
            auto db = open_library_database(path);
            check(db, "open");
            check(install_builtin_bibles(*db, first), "install the first Bible");
            auto id = db->prepare("SELECT MIN(id) FROM translations");
            check(id, "prepare");
            check(id->step(), "step");
            psalm.translation_id = id->column_int64(0);
        }

        for (int i = 0; i < 50; ++i) {
            const auto start = bench::Clock::now();
            check(get_chapter(path, psalm), "get_chapter alone");
            alone.push_back(bench::elapsed_since(start));
        }

        std::atomic<bool> writing{true};
        double install_ms = 0;
        std::thread writer([&] {
            auto db = open_library_database(path);
            check(db, "open for the install");
            const auto start = bench::Clock::now();
            check(install_builtin_bibles(*db, all), "install the second Bible");
            install_ms = bench::elapsed_since(start);
            writing = false;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (writing) {
            const auto start = bench::Clock::now();
            check(get_chapter(path, psalm), "get_chapter during the install");
            during.push_back(bench::elapsed_since(start));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        writer.join();
        installs.push_back(install_ms);

        for (int i = 0; i < 50; ++i) {
            const auto start = bench::Clock::now();
            check(save_reading_position(path, ReadingPosition{psalm.translation_id, "PSA", 1u + static_cast<unsigned>(i)}, true),
                  "save_reading_position");
            saves.push_back(bench::elapsed_since(start));
        }
        std::filesystem::remove_all(folder);
    }
    set_connection_settings_for_testing(std::nullopt);
    figures.read_alone = bench::median(alone);
    figures.read_during = bench::median(during);
    figures.read_during_p95 = percentile(during, 0.95);
    figures.read_during_max = percentile(during, 1.0);
    figures.reads_during = static_cast<int>(during.size());
    figures.install = bench::median(installs);
    figures.save_alone = bench::median(saves);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path base = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const Figures rollback = measure(base, false, rounds);
    const Figures wal = measure(base, true, rounds);
    auto show = [](const char* mode, const Figures& f) {
        std::printf("%-7s get_chapter alone %.2f ms | during install median %.2f, p95 %.2f, max %.2f ms (%d reads) | "
                    "install %.0f ms | save_reading_position %.2f ms\n",
                    mode, f.read_alone, f.read_during, f.read_during_p95, f.read_during_max, f.reads_during, f.install,
                    f.save_alone);
    };
    show("delete", rollback);
    show("wal", wal);
    std::printf("ratios delete/wal: read during install %.1fx (p95 %.1fx), install %.2fx, save %.2fx\n",
                rollback.read_during / wal.read_during, rollback.read_during_p95 / wal.read_during_p95,
                rollback.install / wal.install, rollback.save_alone / wal.save_alone);
    return 0;
}
