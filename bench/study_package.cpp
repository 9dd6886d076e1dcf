// The Strong's study package: its install (time and peak memory) against the floor of a bare
// whole-document parse plus the same inserts, and get_passage_study for John 3:16 against the
// bare indexed selects of its rows. Peak memory is each run's own process (a fork per run).
//
// usage: bench_study_package [study.json] [runs]    (default: build/generated/study.json, 5)
#include "bench_support.hpp"
#include "storage/database.hpp"
#include "study/package.hpp"
#include "study/passage.hpp"
#include "support/json.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace eluvora;
using bench::read_file;
namespace fs = std::filesystem;

// Times a package install and a passage lookup, each beside plain SQL and JSON work on the same
// data. The parent reads the package text once, and each install run forks one child per side,
// which inherits that text, works on a library file of its own and sends two numbers back through
// a pipe. The libraries are created in the parent before the fork, so schema setup stays out of
// the install figures. The lookup part runs without forking: one more library is filled, then both
// sides query it in turns through a single connection.
static std::string fresh_library(const fs::path& folder, int run) {
    const fs::path path = folder / ("library-" + std::to_string(run) + ".sqlite");
    fs::remove(path);
    (void)library::open_library_for_command(path.string()).value();
    return path.string();
}

// The floor: the whole document read as one tree, then each record's compact text inserted.
static void bare_install(sqlite::Database& db, const std::string& text) {
    // The tree lives until the function returns, so the peak of this side covers the parsed
    // document and the inserts together.
    const json::Value document = json::parse(text).value();
    (void)db.begin();
    (void)db.exec("DELETE FROM strongs_entries; DELETE FROM strongs_verses; DELETE FROM cross_reference_data;");
    // One prepared statement serves every record. It has to be reset before the next values are
    // bound, hence the reset at the top of the loop.
    auto entry = db.prepare("INSERT INTO strongs_entries(number,data) VALUES(?1,?2)").value();
    for (const json::Value& e : document.find("entries")->items) {
        (void)entry.reset();
        (void)entry.bind(1, e.find("number")->text).bind(2, json::write(e)).run();
    }
    auto verse = db.prepare("INSERT INTO strongs_verses(book_code,chapter,verse,data) VALUES(?1,?2,?3,?4)").value();
    for (const json::Value& v : document.find("verses")->items) {
        (void)verse.reset();
        (void)verse.bind(1, v.find("bookCode")->text)
            .bind(2, static_cast<std::int64_t>(std::stoll(v.find("chapter")->text)))
            .bind(3, v.find("verse")->text)
            .bind(4, json::write(v))
            .run();
    }
    (void)db.commit();
}

// Runs `work` in a child process; its time in milliseconds and its peak resident size in MB.
template <typename F>
static std::pair<double, double> measured(F&& work) {
    int pipe_fds[2];
    // The pipe must exist before the fork, so that both processes hold its ends.
    if (pipe(pipe_fds) != 0) return {0, 0};
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        // The clock starts inside the child, so the cost of the fork is not counted, but opening
        // the library within `work` is.
        const auto start = bench::Clock::now();
        work();
        double result[2] = {bench::elapsed_since(start), 0};
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux reports ru_maxrss in KiB, so 204800 becomes 200 MB.
        result[1] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        (void)!write(pipe_fds[1], result, sizeof result);
        // _exit skips the stdio flush. With a plain exit, output the parent had buffered before
        // the fork could be printed again by each child.
        _exit(0);
    }
    // Without this close, the read below would wait forever if the child ended without writing,
    // because the parent itself would still hold a write end.
    close(pipe_fds[1]);
    double result[2] = {0, 0};
    (void)!read(pipe_fds[0], result, sizeof result);
    close(pipe_fds[0]);
    waitpid(child, nullptr, 0);
    return {result[0], result[1]};
}

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(ELUVORA_SOURCE_DIR) + "/build/generated/study.json";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const fs::path folder = fs::temp_directory_path() / "eluvora-bench-study";
    fs::create_directories(folder);
    const std::string text = read_file(path);
    std::printf("package: %zu bytes\n", text.size());

    std::vector<double> install_ms, install_mb, floor_ms, floor_mb;
    for (int run = 0; run < runs; ++run) {
        // Even numbers go to the install and odd ones to the floor: run 3 uses library-6 and
        // library-7.
        const std::string a = fresh_library(folder, 2 * run), b = fresh_library(folder, 2 * run + 1);
        auto [ms, mb] = measured([&] {
            auto db = library::open_library_for_command(a).value();
            if (!study::install_study_package(db, text, "bench").ok()) _exit(1);
        });
        install_ms.push_back(ms), install_mb.push_back(mb);
        auto [fms, fmb] = measured([&] {
            auto db = library::open_library_for_command(b).value();
            bare_install(db, text);
        });
        floor_ms.push_back(fms), floor_mb.push_back(fmb);
    }
    const double im = bench::median(install_ms), fm = bench::median(floor_ms);
    const double ib = bench::median(install_mb), fb = bench::median(floor_mb);
    std::printf("install: median %.0f ms, peak %.0f MB | floor (parse + inserts): %.0f ms, peak %.0f MB | ratio %.2f time, %.2f memory\n",
                im, ib, fm, fb, im / fm, ib / fb);

    const std::string library_path = fresh_library(folder, 999);
    {
        // The inner block closes the installing connection, so the lookups start on a connection
        // that has not done the install.
        auto db = library::open_library_for_command(library_path).value();
        (void)study::install_study_package(db, text, "bench");
    }
    auto db = library::open_library_for_command(library_path).value();
    const int calls = 2000;
    // The two sides in turns, so that load on the machine falls on both alike.
    const auto study_call = [&] {
        // A failed lookup ends the program, so its time can't enter the median.
        if (!study::read_passage_study(db, "JHN", 3, "16").ok()) std::abort();
    };
    const auto bare_call = [&] {
        auto install = db.prepare("SELECT attribution FROM study_resource_install WHERE id='kjv-study'").value();
        (void)install.step();
        auto verse = db.prepare("SELECT data FROM strongs_verses WHERE book_code=?1 AND chapter=?2 AND verse=?3").value();
        verse.bind(1, "JHN").bind(2, 3).bind(3, "16");
        (void)verse.step();
        // The parse belongs to the floor, since the verse's own record names the entries to select
        // next.
        const json::Value tagged = json::parse(verse.column_text_view(0)).value();
        auto entry = db.prepare("SELECT data FROM strongs_entries WHERE number=?1").value();
        for (const json::Value& number : tagged.find("numbers")->items) {
            (void)entry.reset();
            entry.bind(1, number.text);
            (void)entry.step();
        }
        auto refs = db.prepare("SELECT data FROM cross_reference_data WHERE book_code=?1 AND chapter=?2 AND verse=?3 ORDER BY votes DESC,rowid LIMIT 100").value();
        refs.bind(1, "JHN").bind(2, 3).bind(3, "16");
        // Stepping until no row is left makes the floor pay for fetching each of the up to 100
        // references.
        while (refs.step().value()) {
        }
        for (const char* id : {"tsk", "step-lexicons"}) {
            auto installed = db.prepare("SELECT EXISTS(SELECT 1 FROM study_resource_install WHERE id=?1 AND sha256=?2)").value();
            installed.bind(1, id).bind(2, "");
            (void)installed.step();
        }
        auto tsk = db.prepare("SELECT data FROM study_edition_entries WHERE edition=?1 AND lookup=?2").value();
        tsk.bind(1, "tsk").bind(2, "JHN 3:16");
        (void)tsk.step();
    };
    // The results follow the order of the callables: times[0] is the study call, times[1] the bare
    // selects.
    const auto times = bench::sorted_times_in_turns<std::micro>(calls, {study_call, bare_call});
    const double sm = bench::median(times[0]), bm = bench::median(times[1]);
    std::printf("get_passage_study JHN 3:16: median %.1f us | bare selects: %.1f us | ratio %.2f\n", sm, bm, sm / bm);
    fs::remove_all(folder);
    return 0;
}
