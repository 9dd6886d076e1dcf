// get_highlights at 1,000, 10,000 and 100,000 highlights (on four Bibles, bench_library.hpp),
// from the route to the text handed to the web view (the bridge's envelope in the form the page
// receives), beside its floor: a bare sqlite3 connection that runs the listing's own statement
// and reads every column of every row, then closes. Both take turns in one loop in this one
// long-lived process. Prints medians, their ratio and the answer's size.
//
//   cmake --build build --target bench_highlights_list && ./build/bench_highlights_list [runs]
#include "bench_library.hpp"
#include "bench_support.hpp"
#include "commands/command.hpp"
#include "host/hooks.hpp"
#include "host/page_reply.hpp"
#include "library/routes.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace eluvora;
using bench::must;

namespace {

constexpr const char* LISTING =
    "SELECT h.translation_id, h.book_code, h.chapter,\n"
    "b.name, t.abbreviation, t.language, t.direction, h.verse, v.text, h.color\n"
    "FROM highlights h\n"
    "JOIN verses v ON v.translation_id=h.translation_id AND v.book_code=h.book_code\n"
    "AND v.chapter=h.chapter AND v.label=h.verse\n"
    "JOIN books b ON b.translation_id=h.translation_id AND b.code=h.book_code\n"
    "JOIN translations t ON t.id=h.translation_id\n"
    "ORDER BY h.updated_at DESC, t.id, b.ordinal, v.ordinal";

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    const auto dir = std::filesystem::temp_directory_path() / ("eluvora-bench-highlights-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "library.sqlite").string();
    std::fprintf(stderr, "making four Bibles…\n");
    bench::make_large_library(path, 4, 0);

    const commands::Route* route = nullptr;
    auto routes = commands::library_routes();
    for (const commands::Route& r : routes)
        if (r.name == "get_highlights") route = &r;
    if (!route) return std::fprintf(stderr, "no get_highlights route\n"), 1;
    commands::AppHandle handle;
    handle.library_path = path;

    std::printf("get_highlights, %d turns: median ms of the command (to the page's form) and of its floor\n", runs);
    int had = 0;
    for (int count : {1000, 10000, 100000}) {
        {
            auto db = must(library::open_library_database(path), "open");
            // Three highlights share each millisecond, so the later keys of the order count too.
            must(db.exec("INSERT INTO highlights SELECT translation_id, book_code, chapter, label, "
                         "CASE rowid % 3 WHEN 0 THEN 'yellow' WHEN 1 THEN 'custom:ff0000:40:Important' ELSE 'blue' END, "
                         "1700000000000 + rowid / 3 FROM verses ORDER BY rowid LIMIT " +
                         std::to_string(count - had) + " OFFSET " + std::to_string(had) + ";"),
                 "highlights");
            had = count;
        }
        std::size_t answer_bytes = 0, rows = 0;
        const auto command = [&] {
            commands::Invocation invocation{"get_highlights", json::parse("{}").value(), "main", {}};
            commands::CommandContext context(invocation, handle);
            answer_bytes = host::page_reply_text(host::answer_envelope(route->body(context))).size();
        };
        const auto floor = [&] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            int persist = 1;
            sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, LISTING, -1, &statement, nullptr);
            rows = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < 10; ++column) (void)sqlite3_column_text(statement, column);
                ++rows;
            }
            sqlite3_finalize(statement);
            sqlite3_close(db);
        };
        const auto times = bench::sorted_times_in_turns(runs, {command, floor});
        const double c = bench::median(times[0]), f = bench::median(times[1]);
        std::printf("%7d highlights (%zu rows, %.1f MB answer): command %9.2f  floor %9.2f  ratio %.2f\n", count, rows,
                    static_cast<double>(answer_bytes) / 1e6, c, f, c / f);
    }
    std::filesystem::remove_all(dir);
}
