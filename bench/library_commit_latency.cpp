// Commit latency of the two reading writes, against a bare SQLite commit of the same rows
// in the same process:
//   save_reading_position   the command (fresh connection, stamp query, two upserts, commit)
//   set_highlights (200)    the command (fresh connection, 200 checks and upserts, commit)
// Two baselines: the same statements on one connection kept open ("bare"), and the same
// with a connection opened and closed around each commit ("bare + open").
//
//   bench_library_commit_latency [folder] [rounds]
// The folder decides the storage measured (a tmpfs /tmp makes fsync free); default: the
// system's temporary folder. Prints the median of each, in microseconds, and the ratios.
#include "bench_support.hpp"
#include "storage/database.hpp"
#include "library/highlights.hpp"
#include "library/reading.hpp"
#include "storage/records.hpp"
#include "support/sqlite.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace eluvora;
using namespace eluvora::library;

namespace {

// Fills a throwaway library, runs each write once unmeasured, then times the two commands, the
// same statements on one kept connection, and the same statements with an open and close in each
// round. All of them work on one database file in that order, so later measurements meet the rows
// that earlier ones left and their upserts update instead of insert. A failed step ends the
// process through die, so the table is printed only when the measured writes reported success.
constexpr int VERSES = 200;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_library_commit_latency: %s\n", what.c_str());
    std::exit(1);
}

// Accepts whatever has ok() and error(), so results with a value and plain statuses share it. The
// message string is built only on failure, which keeps that cost out of the timed loops.
template <typename R>
void check(const R& result, const char* what) {
    if (!result.ok()) die(std::string(what) + ": " + result.error());
}

double median_us(int rounds, const std::function<void(int)>& body) {
    return bench::median(bench::sorted_times<std::micro>(rounds, body));
}

void make_library(const std::string& path) {
    auto db = open_library_database(path);
    check(db, "open");
    // Translation 1 and book PSA go in first because the chapter and verse rows below name them,
    // and the timed writes use the same ids.
    std::string sql =
        "INSERT INTO translations VALUES (1, 'Bench Bible', 'BEN', 'en', '', 'ltr');"
        "INSERT INTO books VALUES (1, 'PSA', 'Psalms', 19);";
    // The save rounds visit chapter round % 150 + 1, so chapters 1 to 150 must exist: round 149
    // gives 150 and round 150 starts again at 1.
    for (int chapter = 1; chapter <= 150; ++chapter) {
        sql += "INSERT INTO chapters VALUES (1, 'PSA', " + std::to_string(chapter) + ", '{\"number\":" +
               std::to_string(chapter) + ",\"content\":[]}');";
    }
    for (int verse = 1; verse <= VERSES; ++verse) {
        sql += "INSERT INTO verses VALUES (1, 'PSA', 119, '" + std::to_string(verse) + "', " + std::to_string(verse) +
               ", 'Verse text of some ordinary length for the search index to hold, number " +
               std::to_string(verse) + ".');";
    }
    // One transaction around the 352 inserts (1 + 1 + 150 + 200) means one commit; without it
    // SQLite would commit each insert separately.
    check(db->exec("BEGIN;" + sql + "COMMIT;"), "fill");
}

// The statements of save_reading_position, on a given connection.
void bare_save(sqlite::Database& db, int chapter, std::int64_t stamp) {
    // A deferred transaction takes no lock here; the write lock comes with the first upsert.
    check(db.exec("BEGIN DEFERRED"), "begin");
    // Both statements are prepared again on each call, so the bare figure includes compiling them.
    // This table keeps one row per translation, so every round overwrites the same row.
    auto position = db.prepare("INSERT INTO reading_positions VALUES (?1, ?2, ?3, ?4)\n"
                               "ON CONFLICT(translation_id) DO UPDATE SET book_code=excluded.book_code,\n"
                               "chapter=excluded.chapter, updated_at=excluded.updated_at");
    check(position, "prepare");
    position->bind(1, std::int64_t{1}).bind(2, "PSA").bind(3, chapter).bind(4, stamp);
    check(position->run(), "position");
    // History is keyed by chapter too: 300 rounds leave 150 rows, and a second visit only moves
    // visited_at.
    auto history = db.prepare("INSERT INTO reading_history VALUES (?1, ?2, ?3, ?4)\n"
                              "ON CONFLICT(translation_id, book_code, chapter) DO UPDATE SET visited_at=excluded.visited_at");
    check(history, "prepare");
    history->bind(1, std::int64_t{1}).bind(2, "PSA").bind(3, chapter).bind(4, stamp);
    check(history->run(), "history");
    check(db.exec("COMMIT"), "commit");
}

// The rows set_highlights writes, as plain upserts on a given connection.
void bare_highlights(sqlite::Database& db, const std::vector<std::string>& verses, const std::string& color,
                     std::int64_t stamp) {
    check(db.exec("BEGIN DEFERRED"), "begin");
    // Prepared once and run for each verse, so 200 rows cost one compile.
    auto upsert = db.prepare("INSERT INTO highlights VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                             "ON CONFLICT(translation_id, book_code, chapter, verse) "
                             "DO UPDATE SET color=excluded.color, updated_at=excluded.updated_at");
    check(upsert, "prepare");
    for (const auto& verse : verses) {
        // SQLite refuses new bindings on a statement that was stepped and not reset, so this must
        // come before the binds. For the first verse there is nothing to undo.
        check(upsert->reset(), "reset");
        upsert->bind(1, std::int64_t{1}).bind(2, "PSA").bind(3, 119).bind(4, verse).bind(5, color).bind(6, stamp);
        check(upsert->run(), "highlight");
    }
    check(db.exec("COMMIT"), "commit");
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
    folder /= "eluvora-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::filesystem::create_directories(folder);
    std::string path = (folder / "library.sqlite").string();
    make_library(path);

    std::vector<std::string> verses;
    for (int verse = 1; verse <= VERSES; ++verse) verses.push_back(std::to_string(verse));
    // Even rounds write the first colour and odd rounds the second, so successive rounds change
    // the stored value. The warm-up uses pink, which makes round 0 a change as well.
    const char* colors[] = {"yellow", "custom:ff8800:50:Key verses"};

    // Warm the page cache and the statement paths once.
    check(save_reading_position(path, ReadingPosition{1, "PSA", 1}, true), "warm save");
    check(set_highlights(path, ReadingPosition{1, "PSA", 119}, verses, std::string("pink")), "warm highlights");

    double save_command = median_us(rounds, [&](int round) {
        check(save_reading_position(path, ReadingPosition{1, "PSA", static_cast<std::uint32_t>(round % 150 + 1)}, true),
              "save");
    });
    double highlights_command = median_us(rounds, [&](int round) {
        check(set_highlights(path, ReadingPosition{1, "PSA", 119}, verses, std::string(colors[round % 2])), "highlights");
    });

    double save_bare, highlights_bare, save_bare_open, highlights_bare_open;
    {
        // The enclosing block ends this connection's life before the measurements that open their
        // own.
        auto db = sqlite::Database::open(path);
        check(db, "open bare");
        // SQLite keeps this setting per connection and ignores a change inside a transaction, so
        // it is set after each open and before BEGIN.
        check(db->exec("PRAGMA foreign_keys = ON;"), "pragma");
        // The stamp differs in every round, and the later group starts from 3'000'000'000'000, so
        // no bare round repeats another's updated_at: round 5 writes 2000000000005 here and
        // 3000000000005 there.
        save_bare = median_us(rounds, [&](int round) { bare_save(*db, round % 150 + 1, 2'000'000'000'000 + round); });
        highlights_bare = median_us(rounds, [&](int round) {
            bare_highlights(*db, verses, colors[round % 2], 2'000'000'000'000 + round);
        });
    }
    save_bare_open = median_us(rounds, [&](int round) {
        auto db = sqlite::Database::open(path);
        check(db, "open bare");
        check(db->exec("PRAGMA foreign_keys = ON;"), "pragma");
        bare_save(*db, round % 150 + 1, 3'000'000'000'000 + round);
    });
    highlights_bare_open = median_us(rounds, [&](int round) {
        auto db = sqlite::Database::open(path);
        check(db, "open bare");
        check(db->exec("PRAGMA foreign_keys = ON;"), "pragma");
        bare_highlights(*db, verses, colors[round % 2], 3'000'000'000'000 + round);
    });

    std::printf("storage: %s, %d rounds, medians in microseconds\n", folder.string().c_str(), rounds);
    std::printf("%-28s %10s %10s %12s %8s %13s\n", "", "command", "bare", "bare + open", "ratio", "ratio (open)");
    // Ratios are command over baseline: 900 against 300 bare and 600 with open prints 3.00 and
    // 1.50.
    std::printf("%-28s %10.1f %10.1f %12.1f %8.2f %13.2f\n", "save_reading_position", save_command, save_bare,
                save_bare_open, save_command / save_bare, save_command / save_bare_open);
    std::printf("%-28s %10.1f %10.1f %12.1f %8.2f %13.2f\n", "set_highlights (200 verses)", highlights_command,
                highlights_bare, highlights_bare_open, highlights_command / highlights_bare,
                highlights_command / highlights_bare_open);

    // The error_code overload keeps a failed cleanup from throwing after the results are out.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
