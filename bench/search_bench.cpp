// Search benchmark: the native verse search against SWORD's command-line search (diatheke, a
// linear scan of the KJV module) and against the floor of the bare statement the search runs,
// on a library holding the built-in KJV and WEB. Prints medians and ratios.
//
//   cmake --build build --target bench_search_bench && ./build/bench_search_bench
#include "bench_support.hpp"
#include "storage/database.hpp"
#include "translations/builtin_bibles.hpp"
#include "library/search.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace eluvora;
using bench::median_ms;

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

// The reference statement itself, every row read (the search reads at most these).
void bare_reference(sqlite::Database& db, std::uint32_t chapter) {
    auto statement = db.prepare(
        "SELECT v.translation_id, v.book_code, v.chapter, b.name,\n"
        "    t.abbreviation, t.language, t.direction, v.label, v.text FROM verses v\n"
        "            JOIN books b ON b.translation_id=v.translation_id AND b.code=v.book_code\n"
        "            JOIN translations t ON t.id=v.translation_id\n"
        "            WHERE v.chapter=?1\n"
        "            AND (?2 IS NULL OR v.translation_id=?2)\n"
        "            AND (?3 IS NULL OR v.book_code=?3)\n"
        "            ORDER BY t.name, t.id, b.ordinal, b.code, v.ordinal");
    statement->bind(1, chapter).bind_null(2).bind_null(3);
    while (statement->step().value()) {
        (void)statement->column_text_view(1);
        (void)statement->column_text_view(3);
    }
}

double diatheke_ms(const std::string& mode, const std::string& words, int runs) {
    std::string command = "diatheke -b engKJV2006eb -s " + mode + " -k '" + words + "' >/dev/null 2>&1";
    return median_ms(runs, [&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "diatheke failed: %s\n", command.c_str());
    });
}

}  // namespace

int main() {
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

    struct Case {
        const char* name;
        std::string query;
        const char* diatheke_mode;  // nullptr: SWORD has no such search
        std::string diatheke_words;
    };
    const Case cases[] = {
        {"one word", "love", "multiword", "love"},
        {"two words", "faith hope", "multiword", "faith hope"},
        {"phrase", "\"in the beginning\"", "phrase", "in the beginning"},
        {"two-letter prefix", "th", "multiword", "th"},
        {"chapter reference", "John 3", nullptr, ""},
    };
    const int runs = 31;
    std::printf("%-18s %12s %12s %10s %12s %12s\n", "query", "search ms", "floor ms", "/floor", "diatheke ms",
                "diatheke/us");
    for (const auto& c : cases) {
        library::SearchOptions options;
        std::size_t hits = 0;
        double search = median_ms(runs, [&] {
            auto result = library::search_verses(db, c.query, options);
            hits = result->verses.size();
        });
        double floor = 0;
        if (auto reference = library::parse_search_reference(c.query)) {
            floor = median_ms(runs, [&] { bare_reference(db, reference->chapter); });
        } else {
            std::string expression = *library::build_match_query(c.query);
            floor = median_ms(runs, [&] { bare_match(db, expression); });
        }
        double peer = c.diatheke_mode ? diatheke_ms(c.diatheke_mode, c.diatheke_words, 5) : 0;
        std::printf("%-18s %12.3f %12.3f %10.2f ", c.name, search, floor, search / floor);
        if (c.diatheke_mode) std::printf("%12.1f %12.0f", peer, peer / search);
        else std::printf("%12s %12s", "-", "-");
        std::printf("   (%zu hits)\n", hits);
    }
    std::filesystem::remove_all(dir);
}
