// Removing a whole Bible with remove_translation against the bare cascading DELETE of the same
// translation, each on its own copy of the same library (the WEB installed from the built
// content host's verse-per-line archive, with a few hundred highlights, notes and history
// entries on it). Target: within 1.5x of the bare delete.
//
// usage: bench_remove_bible [archive.zip] [runs]
#include "bench_support.hpp"
#include "storage/database.hpp"
#include "translations/catalog_install.hpp"
#include "translations/remove_bible.hpp"

#include "../tests/support/temp_folder.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace eluvora;

// Installs one Bible into a master library, adds study rows to it, then times two ways of deleting
// it and prints the medians and their ratio. The master is written once and closed; each run works
// on new copies of it, so no deletion sees the effects of an earlier one. The translation's id,
// assigned at install, is valid in every copy and links the setup to both timed deletions. A
// failed step ends the program with status 1 before any figures are printed.
int main(int argc, char** argv) {
    // An empty first argument also selects the default archive, so a run count can be given
    // without naming a path.
    const std::string archive_path = argc > 1 && *argv[1] ? argv[1] : std::string(ELUVORA_SOURCE_DIR) + "/build/content-host/bibles/web/v1/bible.zip";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::ifstream in(archive_path, std::ios::binary);
    const std::string archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    test_support::TempFolder folder;
    const std::string master = folder.file("master.sqlite");

    scripture::CatalogBible entry;
    entry.id = "bench-remove";
    entry.name = "Benchmark Bible";
    entry.abbreviation = "BRM";
    entry.language = "en";
    entry.format = "vpl";
    entry.vpl_file = "web_vpl.txt";
    entry.book_count = 66;
    entry.download_url = "https://pub.test/bible.zip";
    std::atomic<bool> no{false};
    auto edition = scripture::read_publisher_archive(entry, archive, no);
    if (!edition.ok()) {
        std::fprintf(stderr, "%s: %s\n", archive_path.c_str(), edition.error().c_str());
        return 1;
    }
    std::int64_t id = 0;
    {
        // This connection lives only inside the block, so it is closed before the copies are made:
        // copy_file takes the one file it is given, not a log beside it.
        auto db = library::open_library_for_command(master);
        if (!db.ok()) return 1;
        auto installed = scripture::install_catalog_bible(*db, entry, std::move(edition->files), edition->install);
        if (!installed.ok()) {
            std::fprintf(stderr, "%s\n", installed.error().c_str());
            return 1;
        }
        id = *installed;
        // The LIMITs below are ceilings: a translation with fewer chapters gets fewer rows,
        // without an error.
        const std::string t = std::to_string(id);
        // Study data on it: 300 highlights, 100 notes, 150 history entries and a position.
        Status filled = db->exec(
            "INSERT INTO highlights SELECT translation_id,book_code,chapter,label,'yellow',1 FROM verses WHERE translation_id=" + t +
            " AND label='1' LIMIT 300;"
            "INSERT INTO notes(translation_id,book_code,chapter,verses,title,content,plain_text,created_at,updated_at,link_key) "
            "SELECT translation_id,book_code,number,'[\"1\"]','n','{}','',1,1,lower(hex(randomblob(16))) FROM chapters WHERE "
            "translation_id=" + t + " AND number>0 LIMIT 100;"
            "INSERT INTO reading_history SELECT translation_id,book_code,number,1 FROM chapters WHERE translation_id=" + t +
            " AND number>0 LIMIT 150;"
            "INSERT INTO reading_positions VALUES(" + t + ",'JHN',3,1);");
        if (!filled.ok()) {
            std::fprintf(stderr, "%s\n", filled.error().c_str());
            return 1;
        }
    }
    auto copy = [&](const std::string& name) {
        const std::string path = folder.file(name);
        // From the second run on, the names already exist; without overwrite_existing, copy_file
        // would throw.
        std::filesystem::copy_file(master, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    };

    std::vector<double> ours, bare;
    for (int run = 0; run < runs; ++run) {
        const std::string a = copy("a.sqlite"), b = copy("b.sqlite");
        auto start = bench::Clock::now();
        // This call receives a path, so opening the library counts in its time; the bare side
        // opens its connection before its clock starts.
        Status removed = scripture::remove_translation(a, id);
        ours.push_back(bench::elapsed_since(start));
        if (!removed.ok()) {
            std::fprintf(stderr, "%s\n", removed.error().c_str());
            return 1;
        }
        auto db = library::open_library_database(b);
        if (!db.ok()) return 1;
        start = bench::Clock::now();
        // Only translations is named here; the dependent rows go by cascade, which SQLite performs
        // only on a connection with foreign keys enabled.
        Status deleted = sqlite::in_transaction(*db, [&] { return db->exec("DELETE FROM translations WHERE id=" + std::to_string(id)); });
        bare.push_back(bench::elapsed_since(start));
        if (!deleted.ok()) return 1;
    }
    const double mine = bench::median(ours), theirs = bench::median(bare);
    std::printf("removing a whole Bible (%s), %d runs (medians)\n", archive_path.c_str(), runs);
    std::printf("remove_translation      %8.1f ms\n", mine);
    std::printf("bare cascading DELETE   %8.1f ms\n", theirs);
    // For example, 300 ms against 200 ms prints 1.50, just within the target. A higher ratio is
    // only printed; the exit status stays 0.
    std::printf("ratio %.2f (target at most 1.5)\n", mine / theirs);
    return 0;
}
