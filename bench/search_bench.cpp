// Search benchmark, in two libraries, every side taking its turns within one loop in this one
// long-lived process.
//
// One Bible (the built-in KJV alone), for each query:
//   search   `search_verses` on an open connection;
//   command  the `search_study` route with the scope "bible", from its argument text to its
//            answer text, as the page's call runs it (a connection opened per call);
//   floor    the least such a call needs: a bare sqlite3 connection opened, the bare FTS5 match
//            in rank order (31 rows) for a word search or, for a chapter reference, the
//            primary-key lookup of that chapter's verses, and the close;
//   SWORD    SWORD's own indexed (Lucene) search of its KJV module in this process, the index
//            built once before the loop (only when built with SWORD's headers).
//   open     the command's connection alone: `open_library_for_command` and the close, the part
//            of every call that no search can shorten under one connection per call.
// Targets: command within 1.3x of the floor, and SWORD at least as slow as the command.
// After the one-Bible table, as a diagnosis, what a fresh connection costs before any search and
// the bare count of each part of a word search (see open_breakdown).
//
// Ten Bibles and 2,000 notes (bench_library.hpp), for each query, the calls of the search panel
// through the `search_study` route: the first page of every list ("all"), the verses alone, the
// verses of one Bible, and the notes alone. Target: every call within 50 ms.
//
// Then, as a diagnosis on a copy of that library, what an FTS5 prefix index would change (the
// library's own table has none): a second table over the same verses declared with
// prefix='2 3', its build by 'rebuild' timed once, the file's growth, and the bare count of
// short prefixes' matches on both tables in turns.
//
//   cmake --build build --target bench_search_bench && ./build/bench_search_bench [runs] [query]
//
// A second argument runs only the queries whose names hold it, for a profile of one query
// (`perf record -e cpu-clock --call-graph dwarf ./build/bench_search_bench 200 "three words"`);
// a third, "one", runs only the one-Bible table (the ten Bibles take a minute to make).
#include "bench_library.hpp"
#include "bench_support.hpp"
#include "commands/command.hpp"
#include "library/routes.hpp"
#include "library/search.hpp"

#if ELUVORA_BENCH_SWORD
#include <swmgr.h>
#include <swmodule.h>
#include <listkey.h>
#include <regex.h>
#endif

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace eluvora;
using bench::must;

namespace {

struct Query {
    const char* name;
    std::string text;
    const char* lucene;  // SWORD's form of the same search; nullptr: SWORD has none
};

std::vector<Query> QUERIES = {
    {"one word", "love", "love"},
    {"two words", "faith hope", "+faith +hope"},
    {"three words", "love your enemies", "+love +your +enemies"},
    {"rare word", "Melchizedek", "melchizedek"},
    {"phrase", "\"in the beginning\"", "\"in the beginning\""},
    {"unquoted phrase", "in the beginning", "+in +the +beginning"},
    {"two-letter prefix", "th", "th*"},
    {"chapter reference", "John 3", nullptr},
};

// A fresh connection as cheap as SQLite makes it: no pragmas, the log files kept on close.
sqlite3* bare_connection(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::exit(1);
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    return db;
}

void bare_match(sqlite3* db, const std::string& expression) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM verse_search WHERE verse_search MATCH ?1 ORDER BY rank LIMIT 31", -1,
                       &statement, nullptr);
    sqlite3_bind_text(statement, 1, expression.data(), static_cast<int>(expression.size()), SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
}

void chapter_lookup(sqlite3* db, const std::vector<std::int64_t>& bibles, const char* book, int chapter) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT label, text FROM verses WHERE translation_id=?1 AND book_code=?2 AND chapter=?3", -1,
                       &statement, nullptr);
    for (std::int64_t bible : bibles) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, bible);
        sqlite3_bind_text(statement, 2, book, -1, SQLITE_STATIC);
        sqlite3_bind_int(statement, 3, chapter);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            (void)sqlite3_column_text(statement, 0);
            (void)sqlite3_column_text(statement, 1);
        }
    }
    sqlite3_finalize(statement);
}

// The word search as one statement (ranking, joining and ordering every match, then 31 rows),
// as the search ran before it picked its page from the ranks: the "before" beside each query.
void single_statement(sqlite::Database& db, const std::string& expression, std::optional<std::int64_t> translation) {
    auto statement = must(db.prepare("SELECT v.translation_id, v.book_code, v.chapter, b.name,\n"
                                     "    t.abbreviation, t.language, t.direction, v.label, v.text FROM verse_search\n"
                                     "            JOIN verses v ON v.rowid=verse_search.rowid\n"
                                     "            JOIN books b ON b.translation_id=v.translation_id AND b.code=v.book_code\n"
                                     "            JOIN translations t ON t.id=v.translation_id\n"
                                     "            WHERE verse_search MATCH ?1\n"
                                     "            AND (?2 IS NULL OR v.translation_id=?2)\n"
                                     "            AND (?3 IS NULL OR v.book_code=?3)\n"
                                     "            ORDER BY rank, t.name, t.id, b.ordinal, b.code, v.chapter, v.ordinal\n"
                                     "            LIMIT ?4 OFFSET ?5"),
                          "prepare");
    statement.bind(1, expression).bind(2, translation).bind(3, std::optional<std::string>()).bind(4, 31).bind(5, 0);
    while (statement.step().value()) (void)statement.column_text_view(8);
}

std::string json_string(const std::string& text) {
    json::Writer writer;
    writer.string(text);
    return writer.take();
}

const commands::Route& search_study_route() {
    static const auto routes = commands::search_routes();
    for (const commands::Route& r : routes)
        if (r.name == "search_study") return r;
    std::fprintf(stderr, "no search_study route\n");
    std::exit(1);
}

// One call of the route, from its argument text; the answer's length.
std::size_t call_search(const std::string& path, const std::string& args) {
    commands::AppHandle handle;
    handle.library_path = path;
    commands::Invocation invocation{"search_study", json::parse(args, json::Repeats::LastWins).value(), "main", {}};
    commands::CommandContext context(invocation, handle);
    auto answer = search_study_route().body(context);
    if (!answer.ok()) std::fprintf(stderr, "%s\n", answer.error().c_str()), std::exit(1);
    return answer->size();
}

std::vector<std::int64_t> bible_ids(sqlite::Database& db) {
    std::vector<std::int64_t> ids;
    auto statement = must(db.prepare("SELECT id FROM translations ORDER BY id"), "prepare");
    while (statement.step().value()) ids.push_back(statement.column_int64(0));
    return ids;
}

void one_bible(int runs, const std::filesystem::path& dir) {
    const std::string path = (dir / "kjv" / "library.sqlite").string();
    bench::make_builtin_library(path, true);
    auto db = must(library::open_library_database(path), "open");
    const std::vector<std::int64_t> bibles = bible_ids(db);

#if ELUVORA_BENCH_SWORD
    sword::SWMgr manager;
    sword::SWModule* kjv = manager.getModule("engKJV2006eb");
    if (!kjv) std::fprintf(stderr, "SWORD has no engKJV2006eb module\n"), std::exit(1);
    // hasSearchFramework() only tells that the module could have an index: a search that finds
    // nothing for "love" tells that it has none yet.
    if (kjv->search("love", -4, REG_ICASE).getCount() == 0) {
        std::fprintf(stderr, "building SWORD's search index of engKJV2006eb once…\n");
        if (kjv->createSearchFramework() != 0) std::fprintf(stderr, "SWORD could not build its index\n"), std::exit(1);
    }
#endif

    std::printf("One Bible (KJV), %d turns\n", runs);
    std::printf("%-18s %10s %10s %10s %8s %10s %8s %10s %8s\n", "query", "search ms", "command ms", "floor ms", "c/floor",
                "SWORD ms", "SWORD/c", "1 stmt ms", "open ms");
    for (const auto& q : QUERIES) {
        library::SearchOptions options;
        std::size_t hits = 0;
        const std::string args = "{\"query\":" + json_string(q.text) + ",\"options\":{\"scope\":\"bible\"}}";
        std::vector<std::function<void()>> works;
        works.push_back([&] { hits = must(library::search_verses(db, q.text, options), "search").verses.size(); });
        works.push_back([&] { call_search(path, args); });
        if (library::parse_search_reference(q.text)) {
            works.push_back([&] {
                sqlite3* bare = bare_connection(path);
                chapter_lookup(bare, bibles, "JHN", 3);
                sqlite3_close(bare);
            });
        } else {
            const std::string expression = *library::build_match_query(q.text);
            works.push_back([&path, expression] {
                sqlite3* bare = bare_connection(path);
                bare_match(bare, expression);
                sqlite3_close(bare);
            });
        }
#if ELUVORA_BENCH_SWORD
        std::size_t sword_hits = 0;
        if (q.lucene) {
            works.push_back([&] {
                sword::ListKey& found = kjv->search(q.lucene, -4, REG_ICASE);
                sword_hits = static_cast<std::size_t>(found.getCount());
            });
        }
#endif
        const bool words = !library::parse_search_reference(q.text);
        if (words) {
            const std::string expression = *library::build_match_query(q.text);
            works.push_back([&path, expression] {
                auto fresh = must(library::open_library_for_command(path), "open");
                single_statement(fresh, expression, std::nullopt);
            });
        }
        works.push_back([&path] { auto fresh = must(library::open_library_for_command(path), "open"); });
        const auto times = bench::sorted_times_in_turns(runs, works);
        const double search = bench::median(times[0]), command = bench::median(times[1]), floor = bench::median(times[2]);
        std::printf("%-18s %10.3f %10.3f %10.3f %8.2f ", q.name, search, command, floor, command / floor);
        const std::size_t peer_at = 3;
        const bool has_peer = times.size() > (words ? 5u : 4u);
        if (has_peer) {
            const double peer = bench::median(times[peer_at]);
            std::printf("%10.3f %8.2f", peer, peer / command);
        } else {
            std::printf("%10s %8s", "-", "-");
        }
        if (words) std::printf(" %10.3f", bench::median(times[times.size() - 2]));
        else std::printf(" %10s", "-");
        std::printf(" %8.3f", bench::median(times.back()));
        std::printf("   (%zu hits", hits);
#if ELUVORA_BENCH_SWORD
        if (q.lucene) std::printf("; SWORD %zu verses", sword_hits);
#endif
        std::printf(")\n");
    }
}

std::int64_t count_matches(sqlite3* db, const std::string& table, const std::string& expression);

// What a fresh connection costs before any search, as a diagnosis: the bare open and close; the
// same with the first read (the first reader sets up the log's index, the last close checks
// the log); and with a statement that reads the schema, which every connection parses anew on
// its first statement; and, for a word search's parts, the bare count of each part's matches,
// which FTS5's bm25 reads over the whole table for every part of a query of several parts.
void open_breakdown(int runs, const std::string& path) {
    const auto open_read = [&path](const char* sql) {
        sqlite3* db = bare_connection(path);
        if (sql) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    };
    const auto times = bench::sorted_times_in_turns<std::micro>(
        runs, {[&] { open_read(nullptr); }, [&] { open_read("PRAGMA user_version"); },
               [&] { open_read("SELECT EXISTS(SELECT 1 FROM translations)"); },
               [&] { auto fresh = must(library::open_library_for_command(path), "open"); }});
    std::printf("\nA fresh connection, %d turns (median us): open and close %.0f; with the first read %.0f; with a\n"
                "statement that reads the schema %.0f; the command's open and close %.0f\n",
                runs, bench::median(times[0]), bench::median(times[1]), bench::median(times[2]), bench::median(times[3]));
    sqlite3* db = bare_connection(path);
    std::printf("Bare count of each part's matches on an open connection (median us)\n");
    for (const std::string part : {"\"in\"*", "\"the\"*", "\"the\"", "\"in\"", "\"your\"", "\"beginning\"*", "\"in\"* AND \"the\"* AND \"beginning\"*",
                                   "\"in the beginning\"", "\"love\"*", "\"your\"*", "\"enemies\"*", "\"faith\"*", "\"hope\"*",
                                   "\"Melchizedek\"*"}) {
        std::int64_t matches = 0;
        const double us = bench::median(
            bench::sorted_times<std::micro>(runs, [&](int) { matches = count_matches(db, "verse_search", part); }));
        std::printf("  %-40s %8lld rows %10.0f\n", part.c_str(), static_cast<long long>(matches), us);
    }
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM (SELECT 1 FROM verse_search WHERE verse_search MATCH '\"the\"' LIMIT 15551)", -1, &statement, nullptr);
        std::int64_t matches = 0;
        const double us = bench::median(bench::sorted_times<std::micro>(runs, [&](int) {
            sqlite3_reset(statement);
            if (sqlite3_step(statement) == SQLITE_ROW) matches = sqlite3_column_int64(statement, 0);
        }));
        sqlite3_finalize(statement);
        std::printf("  %-40s %8lld rows %10.0f\n", "\"the\" LIMIT 15551", static_cast<long long>(matches), us);
    }
    sqlite3_close(db);
}

void ten_bibles(int runs, const std::filesystem::path& dir) {
    const std::string path = (dir / "ten" / "library.sqlite").string();
    std::fprintf(stderr, "making ten Bibles and 2,000 notes…\n");
    bench::make_large_library(path);
    std::int64_t kjv = 0;
    {
        auto db = must(library::open_library_database(path), "open");
        kjv = bible_ids(db).front();
    }
    struct Call {
        const char* name;
        std::string options;
    };
    const std::vector<Call> calls = {
        {"all", "{\"scope\":\"all\"}"},
        {"bible", "{\"scope\":\"bible\"}"},
        {"one Bible", "{\"scope\":\"bible\",\"translationId\":" + std::to_string(kjv) + "}"},
        {"notes", "{\"scope\":\"notes\"}"},
    };
    std::printf("\nTen Bibles and 2,000 notes, search_study, %d turns (median ms; target 50); the last two columns\n"
                "the verse search as one statement on a connection of its own, all Bibles and one Bible\n", runs);
    std::printf("%-18s", "query");
    for (const Call& call : calls) std::printf(" %10s", call.name);
    std::printf(" %10s %10s\n", "1 stmt", "1 stmt one");
    for (const auto& q : QUERIES) {
        std::vector<std::function<void()>> works;
        for (const Call& call : calls) {
            const std::string args = "{\"query\":" + json_string(q.text) + ",\"options\":" + call.options + "}";
            works.push_back([&path, args] { call_search(path, args); });
        }
        if (!library::parse_search_reference(q.text)) {
            const std::string expression = *library::build_match_query(q.text);
            for (std::optional<std::int64_t> translation : {std::optional<std::int64_t>(), std::optional<std::int64_t>(kjv)})
                works.push_back([&path, expression, translation] {
                    auto fresh = must(library::open_library_for_command(path), "open");
                    single_statement(fresh, expression, translation);
                });
        }
        const auto times = bench::sorted_times_in_turns(runs, works);
        std::printf("%-18s", q.name);
        for (const auto& list : times) std::printf(" %10.3f", bench::median(list));
        std::printf("\n");
    }
}

std::int64_t file_bytes(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    std::int64_t bytes = 0;
    sqlite3_prepare_v2(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size", -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW) bytes = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return bytes;
}

std::int64_t count_matches(sqlite3* db, const std::string& table, const std::string& expression) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT count(*) FROM " + table + " WHERE " + table + " MATCH ?1";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, expression.data(), static_cast<int>(expression.size()), SQLITE_STATIC);
    std::int64_t count = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

void prefix_index(int runs, const std::filesystem::path& dir) {
    const std::string library = (dir / "ten" / "library.sqlite").string();
    const std::string path = (dir / "ten" / "prefix.sqlite").string();
    {
        // The copy is taken through SQLite, so whatever the log still holds comes along.
        sqlite3* source = bare_connection(library);
        const std::string copy = "VACUUM INTO '" + path + "'";
        if (sqlite3_exec(source, copy.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::exit(1);
        sqlite3_close(source);
    }
    sqlite3* db = bare_connection(path);
    const std::int64_t before = file_bytes(db);
    const auto start = bench::Clock::now();
    if (sqlite3_exec(db,
                     "BEGIN;"
                     "CREATE VIRTUAL TABLE verse_prefix USING fts5(text, content='verses', content_rowid='rowid',"
                     " tokenize='unicode61 remove_diacritics 2', prefix='2 3');"
                     "INSERT INTO verse_prefix(verse_prefix) VALUES ('rebuild');"
                     "COMMIT;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    const double built = bench::elapsed_since(start);
    const std::int64_t after = file_bytes(db);
    std::printf("\nA prefix index (prefix='2 3') over the ten Bibles' verses, as a diagnosis: built in %.0f ms; the\n"
                "file grows from %.1f MB to %.1f MB. Bare count of the matches, %d turns (median ms)\n",
                built, static_cast<double>(before) / 1e6, static_cast<double>(after) / 1e6, runs);
    std::printf("%-10s %10s %12s %12s %8s\n", "prefix", "matches", "today ms", "indexed ms", "ratio");
    for (const std::string typed : {"th", "the", "wh", "lo"}) {
        const std::string expression = *library::build_match_query(typed);
        std::int64_t matches = 0, indexed_matches = 0;
        const auto times = bench::sorted_times_in_turns(
            runs, {[&] { matches = count_matches(db, "verse_search", expression); },
                   [&] { indexed_matches = count_matches(db, "verse_prefix", expression); }});
        const double today = bench::median(times[0]), indexed = bench::median(times[1]);
        std::printf("%-10s %10lld %12.3f %12.3f %8.2f%s\n", typed.c_str(), static_cast<long long>(matches), today, indexed,
                    today / indexed, matches == indexed_matches ? "" : "  (the counts differ)");
    }
    // The search itself on the indexed table: the copy's tables swap names, so that the command
    // reads the prefix index under the name it knows.
    if (sqlite3_exec(db,
                     "ALTER TABLE verse_search RENAME TO verse_plain;"
                     "ALTER TABLE verse_prefix RENAME TO verse_search;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
    std::printf("search_study, all and bible scopes, on the library and on the copy with the prefix index (median ms)\n");
    std::printf("%-10s %10s %10s %12s %12s\n", "query", "all", "bible", "all indexed", "bible indexed");
    for (const std::string typed : {"th", "the", "wh", "lo"}) {
        std::vector<std::function<void()>> works;
        for (const std::string& on : {library, path})
            for (const char* scope : {"all", "bible"}) {
                const std::string args =
                    "{\"query\":" + json_string(typed) + ",\"options\":{\"scope\":\"" + scope + "\"}}";
                works.push_back([on, args] { call_search(on, args); });
            }
        const auto times = bench::sorted_times_in_turns(runs, works);
        std::printf("%-10s", typed.c_str());
        for (const auto& list : times) std::printf(" %10.3f", bench::median(list));
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 31;
    if (argc > 2) {
        const std::string wanted = argv[2];
        std::erase_if(QUERIES, [&](const Query& q) { return std::string(q.name).find(wanted) == std::string::npos; });
    }
    const auto dir = std::filesystem::temp_directory_path() / ("eluvora-search-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    one_bible(runs, dir);
    open_breakdown(runs, (dir / "kjv" / "library.sqlite").string());
    if (argc <= 3 || std::string(argv[3]) != "one") {
        ten_bibles(runs, dir);
        prefix_index(runs, dir);
    }
    std::filesystem::remove_all(dir);
}
