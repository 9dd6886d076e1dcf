// get_chapter on the installed built-in KJV (Psalm 119, the longest chapter, and John 3), from
// the argument text to the text handed to the web view, as a page's call runs it: parse the
// arguments, open the library (a connection per call), select the stored chapter, write the
// answer, wrap it in the bridge's envelope and put it in the form the page receives. The floor is
// the least any such call needs: a bare sqlite3 open, the prepared select of the same row, the
// row's text copied out as the answer, and the close. Both take turns in one loop in this one
// long-lived process, so that neither side pays a process's start or end. Target: median within
// 1.3x of the floor. Reports median and p99 and, for each side, the files the library's folder
// held after its last turn (a connection that removes its log files on close leaves none).
//
// usage: bench_bibles_get_chapter [runs]
#include "bench_support.hpp"
#include "commands/command.hpp"
#include "host/hooks.hpp"
#include "host/page_reply.hpp"
#include "translations/builtin_bibles.hpp"
#include "library/routes.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace eluvora;

struct Stats {
    double median = 0, p99 = 0;
};

static Stats stats(const std::vector<double>& times) {
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)]};
}

static std::string folder_files(const std::filesystem::path& folder) {
    std::string out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!out.empty()) out += ' ';
        out += entry.path().filename().string();
    }
    return out;
}

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 500;
    const auto folder = std::filesystem::temp_directory_path() / ("eluvora-bench-get-chapter-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "library.sqlite").string();
    auto listed = library::get_library(path);
    if (!listed.ok()) return std::fprintf(stderr, "%s\n", listed.error().c_str()), 1;
    const std::int64_t kjv = listed->translations[0].id;

    const commands::Route* route = nullptr;
    auto routes = commands::library_routes();
    for (const commands::Route& r : routes)
        if (r.name == "get_chapter") route = &r;
    if (!route) return std::fprintf(stderr, "no get_chapter route\n"), 1;
    commands::AppHandle handle;
    handle.library_path = path;

    struct Target {
        const char* book;
        unsigned chapter;
    };
    for (Target target : {Target{"PSA", 119}, Target{"JHN", 3}}) {
        const std::string args = "{\"position\":{\"translationId\":" + std::to_string(kjv) + ",\"bookCode\":\"" +
                                 target.book + "\",\"chapter\":" + std::to_string(target.chapter) + "}}";
        std::size_t answer_bytes = 0;
        std::string after_command, after_floor;
        const auto command_run = [&] {
            commands::Invocation invocation{"get_chapter", json::parse(args, json::Repeats::LastWins).value(), "main", {}};
            commands::CommandContext context(invocation, handle);
            auto answer = route->body(context);
            if (!answer.ok()) std::fprintf(stderr, "%s\n", answer.error().c_str()), std::exit(1);
            const std::string text = host::page_reply_text(host::answer_envelope(std::move(answer)));
            answer_bytes = text.size();
        };
        std::size_t sink = 0;
        const auto floor_run = [&] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            // The log files stay between connections, as a call's connection keeps them: the
            // floor neither removes them on its close nor makes them anew on its open.
            int persist = 1;
            sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT content FROM chapters WHERE translation_id = ?1 AND book_code = ?2 AND number = ?3",
                               -1, &statement, nullptr);
            sqlite3_bind_int64(statement, 1, kjv);
            sqlite3_bind_text(statement, 2, target.book, -1, SQLITE_STATIC);
            sqlite3_bind_int64(statement, 3, target.chapter);
            if (sqlite3_step(statement) != SQLITE_ROW) std::fprintf(stderr, "no row\n"), std::exit(1);
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const std::string answer(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
            sink += answer.size();
            sqlite3_finalize(statement);
            sqlite3_close(db);
        };
        const auto times = bench::sorted_times_in_turns<std::micro>(runs, {command_run, floor_run});
        command_run();
        after_command = folder_files(folder);
        floor_run();
        after_floor = folder_files(folder);
        const Stats command = stats(times[0]);
        const Stats floor = stats(times[1]);
        std::printf("%s %u (%zu bytes): get_chapter median %.0f us p99 %.0f us; floor median %.0f us p99 %.0f us; "
                    "ratio median %.2fx p99 %.2fx\n",
                    target.book, target.chapter, answer_bytes, command.median, command.p99, floor.median, floor.p99,
                    command.median / floor.median, command.p99 / floor.p99);
        std::printf("  files after a get_chapter: %s; after a floor turn: %s\n", after_command.c_str(), after_floor.c_str());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
