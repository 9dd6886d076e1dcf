// The largest commentary of the built-in catalog, downloaded and installed from a loopback
// HTTPS content host serving the build's content host folder (download_passage_commentary on a
// fresh library each run), against the floor of `curl -o /dev/null` for the same package plus
// a bare insert of the same rows into a fresh library (data already written, no checks; the
// library's creation is in both). Then get_passage_commentaries
// for John 3:16 and Psalm 23:1 against the bare indexed select of the same rows. Medians.
//
// usage: bench_commentary_download [runs] [build folder]
#include "bench_support.hpp"
#include "commentaries/catalog.hpp"
#include "commentaries/download.hpp"
#include "commentaries/import.hpp"
#include "commentaries/queries.hpp"
#include "commentaries/records.hpp"
#include "catalogs/hosted.hpp"
#include "storage/database.hpp"

#include "../tests/support/https_test_server.hpp"
#include "../tests/support/temp_folder.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace eluvora;
using bench::median_ms;
using bench::read_file;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    const std::string build = argc > 2 ? argv[2] : std::string(ELUVORA_SOURCE_DIR) + "/build";
    const commentaries::CommentaryCatalogEntry* largest = nullptr;
    // A strict comparison keeps the first of equally large entries. The pointer refers into the
    // catalog, which has to stay in place until main ends.
    for (const auto& entry : commentaries::commentary_catalog())
        if (!largest || entry.download_bytes > largest->download_bytes) largest = &entry;
    if (!largest) return std::fprintf(stderr, "the commentary catalog is empty\n"), 1;
    // The same key is the file's path below the content host folder and the route on the server,
    // so it has to begin with a slash.
    const std::string key = "/study/commentaries/" + largest->id + "/v1/commentary.zip";
    const std::string package = read_file(build + "/content-host" + key);
    // A file whose size differs from the catalog's figure stops the benchmark before anything is
    // timed. The comma expression prints the message and then yields the exit status 1.
    if (package.size() != largest->download_bytes) return std::fprintf(stderr, "no package at %s\n", key.c_str()), 1;

    test_support::TempFolder folder;
    test_support::TestCertificates certificates(folder.path());
    // Names under .invalid never resolve in DNS, so requests reach this server only through the
    // connect-to mapping below.
    certificates.issue("host", {"content.eluvora.invalid"});
    test_support::HttpsTestServer server(certificates, "host");
    // The handler refers to package, which is declared before the server and therefore destroyed
    // after it.
    server.routes().Get(key, [&](const httplib::Request&, httplib::Response& res) { res.set_content(package, "application/zip"); });
    server.start();
    downloads::DownloadSettings settings;
    settings.hosting = downloads::load_content_hosting();
    settings.ca_file = certificates.ca_file();
    // One mapping serves both the engine and the curl command, so both fetch from the same server.
    const std::string connect = "::127.0.0.1:" + std::to_string(server.port());
    settings.connect_to = {connect};
    const downloads::DownloadEngine engine(settings);

    // The counter runs on through both timed installs, so each call gets a folder of its own and
    // starts with a new library.
    int run = 0;
    const double installed = median_ms(runs, [&] {
        const std::string path = folder.file("lib" + std::to_string(run++) + "/library.sqlite");
        scripture::downloads::DownloadManager slot;
        auto operation = scripture::downloads::begin_download_operation(slot, "bench");
        auto id = commentaries::download_passage_commentary(path, std::move(operation).value(), largest->id, nullptr, engine);
        // A lambda can't return from main, so a failure ends the whole process here.
        if (!id.ok()) std::fprintf(stderr, "%s\n", id.error().c_str()), std::exit(1);
    });

    const std::string curl = "curl -s -o /dev/null --cacert " + certificates.ca_file() + " --connect-to " + connect + " " +
                             largest->download_url;
    // Each sample includes starting a shell and the curl process, not just the transfer.
    const double fetched = median_ms(runs, [&] {
        if (std::system(curl.c_str()) != 0) std::fprintf(stderr, "curl failed\n"), std::exit(1);
    });

    // Unpacking, parsing and writing the entries back to JSON happen once, before the clock runs,
    // so the insert floor holds database work alone.
    auto text = scripture::read_resource_zip_entry(package, "commentary.json", 80'000'000);
    auto passages = commentaries::parse_commentary_file(*text);
    std::vector<std::string> data;
    // data[i] belongs to the passage at index i; the insert loop relies on both having the same
    // order and length.
    for (const auto& passage : *passages) data.push_back(commentaries::commentary_entries_json(passage.entries));
    const double inserted = median_ms(runs, [&] {
        const std::string path = folder.file("bare" + std::to_string(run++) + "/library.sqlite");
        auto db = library::open_library_for_command(path);
        (void)db->exec("BEGIN; INSERT INTO commentary_sources(name,sha256) VALUES('bare','x')");
        // The literal 1 stands for the source row inserted just before, which relies on that row
        // being the first in a new library.
        auto insert = db->prepare("INSERT INTO passage_commentaries VALUES(1,?1,?2,?3,?4)");
        for (std::size_t i = 0; i < passages->size(); ++i) {
            const auto& passage = (*passages)[i];
            insert->bind(1, passage.book_code).bind(2, passage.chapter).bind(3, passage.verse).bind(4, data[i]);
            (void)insert->run();
            (void)insert->reset();
        }
        (void)db->exec("COMMIT");
    });

    std::printf("%s: %zu bytes, %zu passages, %d runs (medians)\n", largest->id.c_str(), package.size(), passages->size(), runs);
    std::printf("  download_passage_commentary   %8.1f ms\n", installed);
    // Here the floor is the sum of two medians. With 60 ms for the install, 20 for curl and 10 for
    // the insert, the ratio is 60 / 30 = 2.00x.
    std::printf("  curl + bare insert            %8.1f ms   (curl %.1f, insert %.1f)   ratio %.2fx\n", fetched + inserted,
                fetched, inserted, installed / (fetched + inserted));

    // Queries on a library holding both catalog commentaries.
    const std::string path = folder.file("query/library.sqlite");
    for (const auto& entry : commentaries::commentary_catalog()) {
        scripture::downloads::DownloadManager slot;
        auto operation = scripture::downloads::begin_download_operation(slot, "bench");
        auto id = commentaries::download_passage_commentary(path, std::move(operation).value(), entry.id, nullptr, engine);
        // The server has a route only for the largest package, so only that entry's failure ends
        // the program; a failure of another entry is passed over.
        if (!id.ok() && entry.id == largest->id) return std::fprintf(stderr, "%s\n", id.error().c_str()), 1;
    }
    // A single lookup is short, so it is sampled far more often than an install: 9 runs become
    // 450.
    const int query_runs = runs * 50;
    // Adding each result to sink keeps the measured work in use, and the exit status depends on
    // it.
    std::size_t sink = 0;
    for (auto [book, chapter, verse] : {std::tuple{"JHN", 3u, 16u}, {"PSA", 23u, 1u}}) {
        const double query = median_ms(query_runs, [&] {
            sink += commentaries::get_passage_commentaries(path, book, chapter, verse)->entries.size();
        });
        const double bare = median_ms(query_runs, [&] {
            // The database is opened inside the timed block because the function compared with it
            // is handed only a path and has to reach the library itself on each call.
            auto db = library::open_library_database(path);
            auto select = db->prepare("SELECT data FROM passage_commentaries WHERE book_code=?1 AND chapter=?2 AND verse=?3");
            select->bind(1, book).bind(2, chapter).bind(3, verse);
            while (*select->step()) sink += select->column_text_view(0).size();
        });
        std::printf("  get_passage_commentaries %s %u:%u  %6.3f ms   bare select %6.3f ms   ratio %.2fx\n", book, chapter, verse,
                    query, bare, query / bare);
    }
    // A total of zero means that neither the function nor the bare select found any data, so the
    // timings compared nothing and the program reports failure.
    return sink == 0 ? 1 : 0;
}
