// Search benchmark on a library holding the built-in KJV and WEB. For each query, in turns
// within one loop:
//   search   `search_verses` on an open connection;
//   command  the `search_bible` route from its argument text to its answer text, as the page's
//            call runs it (a connection opened per call, the answer written as JSON);
//   floor    the least the answer needs: the bare FTS5 match for a word search, and for a
//            chapter reference the primary-key lookup of that chapter's verses in each Bible;
//   SWORD    SWORD's own indexed (Lucene) search of its KJV module in this process, the
//            index built once before the loop (only when built with SWORD's headers).
// Prints medians and the ratios to the floor and to SWORD.
//
//   cmake --build build --target bench_search_bench && ./build/bench_search_bench [runs]
#include "bench_support.hpp"
#include "commands/command.hpp"
#include "library/routes.hpp"
#include "library/search.hpp"
#include "storage/database.hpp"
#include "translations/builtin_bibles.hpp"

#if ELUVORA_BENCH_SWORD
#include <swmgr.h>
#include <swmodule.h>
#include <listkey.h>
#include <regex.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace eluvora;

namespace {

void must(const Status& status, const char* what) {
    if (!status.ok()) {
        std::fprintf(stderr, "%s: %s\n", what, status.error().c_str());
        std::exit(1);
    }
}

// The bare FTS5 statement: match, rank order, 31 rows.
void bare_match(sqlite::Database& db, const std::string& expression) {
    auto statement = db.prepare("SELECT rowid FROM verse_search WHERE verse_search MATCH ?1 ORDER BY rank LIMIT 31");
    must(statement.ok() ? ok() : Status(fail(statement.error())), "prepare");
    statement->bind(1, expression);
    while (statement->step().value()) {
    }
}

// The verses of one chapter in each Bible, by primary key.
void chapter_lookup(sqlite::Database& db, const std::vector<std::int64_t>& bibles, const char* book, std::uint32_t chapter) {
    auto statement = db.prepare("SELECT label, text FROM verses WHERE translation_id=?1 AND book_code=?2 AND chapter=?3");
    must(statement.ok() ? ok() : Status(fail(statement.error())), "prepare");
    for (std::int64_t bible : bibles) {
        (void)statement->reset();
        statement->bind(1, bible).bind(2, std::string(book)).bind(3, chapter);
        while (statement->step().value()) {
            (void)statement->column_text_view(0);
            (void)statement->column_text_view(1);
        }
    }
}

std::string json_string(const std::string& text) {
    json::Writer writer;
    writer.string(text);
    return writer.take();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 31;
    auto dir = std::filesystem::temp_directory_path() / ("eluvora-search-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "library.sqlite").string();
    {
        auto db = library::open_library_for_command(path);
        must(db.ok() ? ok() : Status(fail(db.error())), "open");
        must(library::install_builtin_bibles(*db), "install built-in Bibles");
    }
    auto opened = library::open_library_database(path);
    auto& db = *opened;
    std::vector<std::int64_t> bibles;
    {
        auto statement = db.prepare("SELECT id FROM translations ORDER BY id");
        while (statement->step().value()) bibles.push_back(statement->column_int64(0));
    }

    const commands::Route* route = nullptr;
    auto routes = commands::search_routes();
    for (const commands::Route& r : routes)
        if (r.name == "search_bible") route = &r;
    if (!route) return std::fprintf(stderr, "no search_bible route\n"), 1;
    commands::AppHandle handle;
    handle.library_path = path;

#if ELUVORA_BENCH_SWORD
    sword::SWMgr manager;
    sword::SWModule* kjv = manager.getModule("engKJV2006eb");
    if (!kjv) return std::fprintf(stderr, "SWORD has no engKJV2006eb module\n"), 1;
    // hasSearchFramework() only tells that the module could have an index: a search that finds
    // nothing for "love" tells that it has none yet.
    if (kjv->search("love", -4, REG_ICASE).getCount() == 0) {
        std::fprintf(stderr, "building SWORD's search index of engKJV2006eb once…\n");
        if (kjv->createSearchFramework() != 0) return std::fprintf(stderr, "SWORD could not build its index\n"), 1;
    }
#endif

    struct Case {
        const char* name;
        std::string query;
        const char* lucene;  // SWORD's form of the same search; nullptr: SWORD has none
    };
    const Case cases[] = {
        {"one word", "love", "love"},
        {"two words", "faith hope", "+faith +hope"},
        {"phrase", "\"in the beginning\"", "\"in the beginning\""},
        {"two-letter prefix", "th", "th*"},
        {"chapter reference", "John 3", nullptr},
    };
    std::printf("%-18s %10s %10s %10s %8s %8s %10s %8s\n", "query", "search ms", "command ms", "floor ms", "s/floor",
                "c/floor", "SWORD ms", "SWORD/c");
    for (const auto& c : cases) {
        library::SearchOptions options;
        std::size_t hits = 0;
        const std::string args = "{\"query\":" + json_string(c.query) + "}";
        std::vector<std::function<void()>> works;
        works.push_back([&] {
            auto result = library::search_verses(db, c.query, options);
            if (!result.ok()) std::fprintf(stderr, "%s\n", result.error().c_str()), std::exit(1);
            hits = result->verses.size();
        });
        works.push_back([&] {
            commands::Invocation invocation{"search_bible", json::parse(args, json::Repeats::LastWins).value(), "main", {}};
            commands::CommandContext context(invocation, handle);
            auto answer = route->body(context);
            if (!answer.ok()) std::fprintf(stderr, "%s\n", answer.error().c_str()), std::exit(1);
        });
        if (library::parse_search_reference(c.query)) {
            works.push_back([&] { chapter_lookup(db, bibles, "JHN", 3); });
        } else {
            std::string expression = *library::build_match_query(c.query);
            works.push_back([&db, expression] { bare_match(db, expression); });
        }
#if ELUVORA_BENCH_SWORD
        std::size_t sword_hits = 0;
        if (c.lucene) {
            works.push_back([&] {
                sword::ListKey& found = kjv->search(c.lucene, -4, REG_ICASE);
                sword_hits = static_cast<std::size_t>(found.getCount());
            });
        }
#endif
        const auto times = bench::sorted_times_in_turns(runs, works);
        const double search = bench::median(times[0]), command = bench::median(times[1]), floor = bench::median(times[2]);
        std::printf("%-18s %10.3f %10.3f %10.3f %8.2f %8.2f ", c.name, search, command, floor, search / floor,
                    command / floor);
        if (times.size() > 3) {
            const double peer = bench::median(times[3]);
            std::printf("%10.3f %8.2f", peer, peer / command);
        } else {
            std::printf("%10s %8s", "-", "-");
        }
        std::printf("   (%zu hits", hits);
#if ELUVORA_BENCH_SWORD
        if (c.lucene) std::printf("; SWORD %zu verses in KJV", sword_hits);
#endif
        std::printf(")\n");
    }
    std::filesystem::remove_all(dir);
}
