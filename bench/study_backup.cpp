// The study backup at its limits (2,000 notes, 2,000 drafts, 100 resources of 1.35 MB
// each, 100,000 highlights and 1,000 reading history records: a file near 150 MB), each side
// against its floor, in turns within one loop:
//  - get_study_backup against a bare SELECT of the same rows written as JSON;
//  - restore_study into a fresh library against RapidJSON's SAX reader over the same file
//    (validating its UTF-8, as the program's reader does), and the restore's own reading and
//    checks of the file alone, beside the way it used to read it (the whole file as one tree,
//    then the records from the tree); the fresh library is seeded before the clock starts;
//  - beside them, the least that storing the same bytes costs: the records' rows inserted
//    into bare tables (no checks or lookups), committed and closed, without the search index
//    and with it.
// Every turn of every side runs in a child process of its own, so that its peak resident
// memory is its own; the peaks are given beside the file's size.
//
// usage: bench_study_backup [runs] [only the sides whose names hold this]
//        bench_study_backup export <library.sqlite> <file>
// The second form is the native export as another benchmark's floor: get_study_backup of the
// given library written to the file, its time and its peak resident memory above the start
// printed as one line of JSON.
#include "bench_support.hpp"
#include "backup/study_export.hpp"
#include "backup/study_restore.hpp"
#include "storage/database.hpp"
#include "support/json.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace eluvora;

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
WITH RECURSIVE c(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM c WHERE k<1000)
  INSERT INTO reading_history SELECT 1, 'PSA', c.k, 1700000000000+c.k FROM c;
INSERT INTO reading_positions VALUES (1, 'PSA', 23, 1700000000000);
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

struct Turn {
    double ms = 0;
    double peak_mb = 0;
};

// Runs `prepare` and then `work` once in a child; the time of `work` and its own peak resident
// memory (above what the child held when `work` began).
Turn in_child(const std::function<void()>& prepare, const std::function<void()>& work) {
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (prepare) prepare();
        // The child starts with the parent's pages and inherits its lifetime peak; the peak is
        // started again from the child's resident size, so what is reported is the turn's own.
        bench::reset_peak();
        const auto before = bench::status_kib("VmRSS:");
        const auto start = bench::Clock::now();
        work();
        Turn turn{bench::elapsed_since(start), 0};
        turn.peak_mb = static_cast<double>(bench::status_kib("VmHWM:") - before) / 1024.0;
        if (write(fds[1], &turn, sizeof turn) != static_cast<ssize_t>(sizeof turn)) std::_Exit(1);
        std::_Exit(0);
    }
    close(fds[1]);
    Turn turn;
    const bool got = read(fds[0], &turn, sizeof turn) == static_cast<ssize_t>(sizeof turn);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "a turn failed\n"), std::exit(1);
    return turn;
}

sqlite::Database open(const std::string& path) {
    auto db = library::open_library_for_command(path);
    if (!db.ok()) std::fprintf(stderr, "%s\n", db.error().c_str()), std::exit(1);
    return std::move(db).value();
}

// The floor of the export: the rows the export reads, selected and written as JSON arrays
// of their columns, with no record built.
std::string select_as_json(const std::string& path) {
    auto db = open(path);
    json::Writer out;
    out.begin_array();
    for (const char* sql :
         {"SELECT id, name FROM notebooks", "SELECT * FROM notes", "SELECT id, name, text, created_at, document FROM study_resources",
          "SELECT id, abbreviation, language FROM translations", "SELECT key, request, updated_at FROM note_drafts",
          "SELECT * FROM personal_items", "SELECT * FROM daily_progress",
          "SELECT translation_id,book_code,chapter,updated_at,verse,color FROM highlights",
          "SELECT translation_id,book_code,chapter,visited_at FROM reading_history",
          "SELECT translation_id,book_code,chapter,updated_at FROM reading_positions", "SELECT * FROM media_positions",
          "SELECT * FROM removed_bible_study", "SELECT * FROM commentary_sources"}) {
        auto rows = db.prepare(sql);
        if (!rows.ok()) std::fprintf(stderr, "%s\n", rows.error().c_str()), std::exit(1);
        out.begin_array();
        while (*rows->step()) {
            out.begin_array();
            for (int c = 0; c < rows->column_count(); ++c) {
                if (rows->is_null(c)) out.null();
                else out.string(rows->column_text_view(c));
            }
            out.end_array();
        }
        out.end_array();
    }
    out.end_array();
    return out.take();
}

void must(const Status& status) {
    if (!status.ok()) std::fprintf(stderr, "%s\n", status.error().c_str()), std::abort();
}

// The floor of the restore: a streaming parse of the file that builds nothing.
void sax_parse(const std::string& file) {
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> handler;
    rapidjson::StringStream stream(file.c_str());
    auto result = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler);
    if (result.IsError()) std::fprintf(stderr, "%s\n", rapidjson::GetParseError_En(result.Code())), std::abort();
}

}  // namespace

int export_once(const char* library, const char* path) {
    const auto start = bench::Clock::now();
    const auto before = bench::status_kib("VmRSS:");
    bench::reset_peak();
    auto data = backup::get_study_backup(library);
    if (!data.ok()) return std::fprintf(stderr, "export: %s\n", data.error().c_str()), 1;
    {
        std::ofstream out(path, std::ios::binary);
        out.write(data->data(), static_cast<std::streamsize>(data->size()));
        if (!out) return std::fprintf(stderr, "export: the file could not be written\n"), 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(bench::Clock::now() - start).count();
    const auto peak = bench::status_kib("VmHWM:");
    std::printf("{\"ms\":%.1f,\"bytes\":%zu,\"peakBytes\":%llu}\n", ms, data->size(),
                static_cast<unsigned long long>((peak > before ? peak - before : 0) * 1024));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "export") return export_once(argv[2], argv[3]);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    // A second argument runs only the sides whose names hold it (for a profile of one side).
    const char* only = argc > 2 ? argv[2] : nullptr;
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
    data = Result<std::string>(std::string());
    const double file_mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
    std::printf("study backup at the limits: %zu bytes of file (%.1f MB), %d turns (medians)\n", file.size(), file_mb, runs);

    int targets = 0;
    // A fresh library for each turn that writes, seeded in the turn's child before the clock
    // starts (the parent counts the turns).
    auto fresh_target = [&] {
        const std::string target = (root / ("b" + std::to_string(targets)) / "library.sqlite").string();
        auto db = open(target);
        if (!db.exec(SEED).ok()) std::abort();
        return target;
    };
    std::string target;
    backup::Archive archive;
    struct Side {
        const char* name;
        std::function<void()> prepare, work;
        std::vector<double> ms, peak;
    };
    // What storing the same bytes costs at least: the records' own rows (resources, notes,
    // drafts, highlights) inserted into a fresh library's tables without checks or lookups,
    // committed and closed; without the search index, or with it kept by its triggers.
    auto bare_inserts = [&](bool search_index) {
        auto db = open(target);
        if (!search_index) must(db.exec("DROP TRIGGER resource_search_insert; DROP TRIGGER notes_search_insert"));
        must(db.exec("BEGIN IMMEDIATE"));
        auto resource = db.prepare("INSERT INTO study_resources(name,text,created_at,document) VALUES (?1,?2,?3,NULL)");
        for (const auto& item : archive.data.resources) {
            must(resource->reset());
            resource->bind(1, item.name).bind(2, item.text).bind(3, item.created_at);
            must(resource->run());
        }
        auto note = db.prepare("INSERT INTO notes(verses,title,content,plain_text,created_at,updated_at,tags,link_key) "
                               "VALUES ('[]',?1,?2,'',?3,?3,'[]',?4)");
        for (const auto& item : archive.data.notes) {
            must(note->reset());
            note->bind(1, item.note.title).bind(2, json::write(item.note.content)).bind(3, item.note.created_at);
            note->bind(4, item.note.link_key);
            must(note->run());
        }
        auto draft = db.prepare("INSERT INTO note_drafts(key,note_id,request,updated_at) VALUES (?1,NULL,?2,?3)");
        for (const auto& item : archive.data.drafts) {
            must(draft->reset());
            draft->bind(1, item.key).bind(2, json::write(item.content)).bind(3, item.updated_at);
            must(draft->run());
        }
        auto highlight = db.prepare("INSERT INTO highlights VALUES (1,?1,?2,?3,?4,?5)");
        for (const auto& item : archive.data.reading->highlights) {
            must(highlight->reset());
            highlight->bind(1, item.at.book_code).bind(2, item.at.chapter).bind(3, item.verse);
            highlight->bind(4, item.color).bind(5, item.at.updated_at);
            must(highlight->run());
        }
        must(db.exec("COMMIT"));
    };
    std::vector<Side> sides = {
        {"bare SELECT written as JSON", nullptr, [&] {
             if (select_as_json(source).size() < file.size() / 2) std::abort();
         }, {}, {}},
        {"get_study_backup", nullptr, [&] {
             auto text = backup::get_study_backup(source);
             if (!text.ok()) std::fprintf(stderr, "%s\n", text.error().c_str()), std::abort();
         }, {}, {}},
        {"RapidJSON SAX parse of the file", nullptr, [&] { sax_parse(file); }, {}, {}},
        {"former reading: whole tree, then records", nullptr, [&] {
             auto tree = json::parse(file);
             if (!tree.ok()) std::abort();
             auto records = backup::StudyBackupData::deserialize(*tree->find("data"));
             if (!records.ok()) std::abort();
         }, {}, {}},
        {"restore: reading and checks alone", nullptr, [&] {
             auto read = backup::read_archive(file);
             if (!read.ok() || !backup::check_archive(*read).ok()) std::abort();
         }, {}, {}},
        {"restore_study into a fresh library", [&] { target = fresh_target(); }, [&] {
             auto summary = backup::restore_study(target, file);
             if (!summary.ok()) std::fprintf(stderr, "%s\n", summary.error().c_str()), std::abort();
         }, {}, {}},
        {"bare inserts of the rows, committed", [&] {
             target = fresh_target();
             archive = std::move(backup::read_archive(file)).value();
         }, [&] { bare_inserts(false); }, {}, {}},
        {"the same with their search index", [&] {
             target = fresh_target();
             archive = std::move(backup::read_archive(file)).value();
         }, [&] { bare_inserts(true); }, {}, {}},
    };
    for (int run = 0; run < runs; ++run) {
        for (Side& side : sides) {
            if (only && std::string(side.name).find(only) == std::string::npos) continue;
            const Turn turn = in_child(side.prepare, side.work);
            ++targets;
            side.ms.push_back(turn.ms);
            side.peak.push_back(turn.peak_mb);
        }
    }
    if (only) {
        for (const Side& side : sides)
            if (!side.ms.empty()) std::printf("  %-36s %9.1f ms\n", side.name, bench::median(side.ms));
        std::filesystem::remove_all(root);
        return 0;
    }
    std::vector<double> ms, peak;
    for (const Side& side : sides) {
        ms.push_back(bench::median(side.ms));
        peak.push_back(bench::median(side.peak));
        std::printf("  %-36s %9.1f ms   peak +%7.1f MB (%.2f x the file)\n", side.name, ms.back(), peak.back(),
                    peak.back() / file_mb);
    }
    std::printf("  export / its floor:                  %.2f\n", ms[1] / ms[0]);
    std::printf("  restore / its floor:                 %.2f\n", ms[5] / ms[2]);
    std::printf("  bare inserts of the rows / floor:    %.2f (restore / (floor + bare inserts): %.2f)\n", ms[6] / ms[2],
                ms[5] / (ms[2] + ms[6]));
    std::printf("  with their search index / floor:     %.2f (restore / (floor + those inserts): %.2f)\n", ms[7] / ms[2],
                ms[5] / (ms[2] + ms[7]));
    std::printf("  restore's reading and checks / floor: %.2f (the former reading: %.2f)\n", ms[4] / ms[2], ms[3] / ms[2]);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
