// The study backup at its limits (2,000 notes, 2,000 drafts, 100 resources of 1.35 MB
// each, 100,000 highlights: a file near 150 MB): get_study_backup against a bare read of the
// same rows, and restore_study into a fresh library against a bare parse of the same file.
// Each phase runs in a child process of its own, so that its peak resident memory is its own.
//
// usage: bench_study_backup [runs]
#include "bench_support.hpp"
#include "backup/study_export.hpp"
#include "backup/study_restore.hpp"
#include "storage/database.hpp"
#include "support/json.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace eluvora;
using bench::median_ms;

namespace {

const char* const SEED = R"sql(
INSERT INTO translations VALUES (1, 'Bench Bible', 'BEN', 'en', '', 'ltr');
INSERT INTO books VALUES (1, 'PSA', 'Psalms', 19);
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<1000)
  INSERT INTO chapters SELECT 1, 'PSA', k, '{"number":1,"content":[]}' FROM n;
WITH RECURSIVE c(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM c WHERE k<1000),
               v(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM v WHERE k<100)
  INSERT INTO verses SELECT 1, 'PSA', c.k, CAST(v.k AS TEXT), c.k*1000+v.k, 'text' FROM c, v;
)sql";

const char* const FILL = R"sql(
WITH RECURSIVE c(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM c WHERE k<1000),
               v(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM v WHERE k<100)
  INSERT INTO highlights SELECT 1, 'PSA', c.k, CAST(v.k AS TEXT), 'yellow', 1700000000000 FROM c, v;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<2000)
  INSERT INTO notes(translation_id,book_code,chapter,verses,title,content,plain_text,created_at,updated_at,tags,notebook_id,link_key)
  SELECT NULL,NULL,NULL,'[]','Note '||k,
    '{"content":[{"content":[{"text":"Words of note '||k||'","type":"text"}],"type":"paragraph"}],"type":"doc"}',
    'Words of note '||k,1700000000000+k,1700000000000+k,'[]',NULL,printf('%032x',k) FROM n;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<2000)
  INSERT INTO note_drafts SELECT 'draft-'||k, NULL,
    '{"id":null,"position":null,"verses":[],"title":"Draft '||k||'","content":{"content":[{"type":"paragraph"}],"type":"doc"},"tags":[],"notebookId":null}',
    1700000000000+k FROM n;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<100)
  INSERT INTO study_resources(name,text,created_at,document) SELECT 'resource '||k||'.txt', replace(hex(zeroblob(675000)), '00', 'xx'), 1700000000000, NULL FROM n;
)sql";

// Runs `work` `runs` times in a child; prints the median and the child's peak memory.
void phase(const char* name, int runs, const std::function<void()>& work) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        // The child starts with the parent's pages and inherits its lifetime peak; the peak is
        // started again from the child's resident size, so what is reported is the phase's own.
        bench::reset_peak();
        const auto before = bench::status_kib("VmRSS:");
        const double ms = median_ms(runs, work);
        const auto peak = bench::status_kib("VmHWM:");
        std::printf("  %-34s %9.1f ms   peak +%7.1f MB\n", name, ms, static_cast<double>(peak - before) / 1024.0);
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

sqlite::Database open(const std::string& path) {
    auto db = library::open_library_for_command(path);
    if (!db.ok()) std::fprintf(stderr, "%s\n", db.error().c_str()), std::exit(1);
    return std::move(db).value();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const auto root = std::filesystem::temp_directory_path() / ("eluvora-backup-bench-" + std::to_string(getpid()));
    const std::string source = (root / "a/library.sqlite").string();
    {
        auto db = open(source);
        if (auto seeded = db.exec(std::string(SEED) + FILL); !seeded.ok()) return std::fprintf(stderr, "%s\n", seeded.error().c_str()), 1;
    }
    auto data = backup::get_study_backup(source);
    if (!data.ok()) return std::fprintf(stderr, "export: %s\n", data.error().c_str()), 1;
    const std::string file = R"({"format":"eluvora-study","version":2,"backupId":"0b6f2c1e-93a4-4d5b-8e7f-1a2b3c4d5e6f","data":)" +
                             *data + "}";
    std::printf("study backup at the limits: %zu bytes of file, %d runs (medians)\n", file.size(), runs);

    phase("bare read of the same rows", runs, [&] {
        auto db = open(source);
        std::size_t bytes = 0;
        for (const char* sql : {"SELECT * FROM notes", "SELECT * FROM note_drafts", "SELECT * FROM study_resources",
                                "SELECT * FROM highlights", "SELECT * FROM translations"}) {
            auto rows = db.prepare(sql);
            while (*rows->step())
                for (int c = 0; c < rows->column_count(); ++c) bytes += rows->column_text_view(c).size();
        }
        if (bytes == 0) std::abort();
    });
    phase("get_study_backup", runs, [&] {
        auto text = backup::get_study_backup(source);
        if (!text.ok()) std::fprintf(stderr, "%s\n", text.error().c_str()), std::abort();
    });
    phase("bare json::parse of the file", runs, [&] {
        auto value = json::parse(file);
        if (!value.ok()) std::abort();
    });
    int restore_run = 0;
    phase("restore_study into a fresh library", runs, [&] {
        const std::string target = (root / ("b" + std::to_string(restore_run++)) / "library.sqlite").string();
        {
            auto db = open(target);
            if (!db.exec(SEED).ok()) std::abort();
        }
        auto summary = backup::restore_study(target, file);
        if (!summary.ok()) std::fprintf(stderr, "%s\n", summary.error().c_str()), std::abort();
    });
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
