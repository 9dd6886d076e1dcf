// The study restore's preview of a backup that carries commentaries: its peak resident memory
// above what the process held before it began, beside the file's size and the largest record of
// the file (the largest commentary source, as its text stands in the file), and beside the way a
// source used to be read (the source's record as one JSON tree). Three sources of some 4.5 MB
// each, made by the export from an installed library, so the file is the export's own.
// Every turn of every side runs in a fresh process of its own, so that its peak is its own.
//
// usage: bench_study_restore_commentaries [runs]
#include "bench_support.hpp"
#include "backup/study_export.hpp"
#include "backup/study_restore.hpp"
#include "commentaries/sources.hpp"
#include "storage/database.hpp"
#include "support/json.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace eluvora;

namespace {

constexpr int SOURCES = 3;
constexpr int CHAPTERS = 150;
constexpr int VERSES = 30;

sqlite::Database open(const std::string& path) {
    auto db = library::open_library_for_command(path);
    if (!db.ok()) std::fprintf(stderr, "%s\n", db.error().c_str()), std::exit(1);
    return std::move(db).value();
}

// One turn in a fresh process (this program again, so no heap of the parent's is at hand): it
// reads the file, then runs the side and writes its peak resident memory above what it held
// before the side began (MB) to stdout.
double turn(const char* self, const std::string& side, const std::string& file, const std::string& target) {
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(self, self, "--turn", side.c_str(), file.c_str(), target.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(fds[1]);
    char buffer[64] = {};
    const auto got = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "a turn failed\n"), std::exit(1);
    return std::atof(buffer);
}

int run_turn(const std::string& side, const std::string& path, const std::string& target) {
    const std::string file = bench::read_file(path);
    std::string record;
    if (side == "tree") record = bench::read_file(path + ".largest");
    if (side == "preview") (void)open(target);
    bench::reset_peak();
    const auto before = bench::status_kib("VmRSS:");
    if (side == "preview") {
        auto summary = backup::preview_study_restore(target, file);
        if (!summary.ok() || summary->added_commentaries != SOURCES)
            return std::fprintf(stderr, "%s\n", summary.ok() ? "the preview added no commentaries" : summary.error().c_str()), 1;
    } else {
        auto value = json::parse(record);
        if (!value.ok()) return 1;
    }
    std::printf("%f\n", static_cast<double>(bench::status_kib("VmHWM:") - before) / 1024.0);
    return 0;
}

std::string make_backup(const std::string& library_path) {
    auto db = open(library_path);
    for (int s = 0; s < SOURCES; ++s) {
        std::vector<commentaries::CommentaryPassage> passages;
        for (int c = 1; c <= CHAPTERS; ++c)
            for (int v = 1; v <= VERSES; ++v) {
                commentaries::CommentaryPassage passage{"PSA", static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(v), {}};
                for (int e = 0; e < 3; ++e)
                    passage.entries.push_back({"Author " + std::to_string(e), std::string(300, static_cast<char>('a' + (c + v + e) % 26)),
                                               "Source " + std::to_string(s), std::nullopt});
                passages.push_back(std::move(passage));
            }
        auto installed = commentaries::install_commentary_source(db, "Commentary " + std::to_string(s),
                                                                 std::string(63, '0') + std::to_string(s), passages);
        if (!installed.ok()) std::fprintf(stderr, "%s\n", installed.error().c_str()), std::exit(1);
    }
    auto data = backup::get_study_backup(library_path);
    if (!data.ok()) std::fprintf(stderr, "%s\n", data.error().c_str()), std::exit(1);
    // The file as the interface saves it: the export's data in its envelope.
    return R"({"format":"eluvora-study","version":8,"backupId":"00000000-0000-4000-8000-000000000001","data":)" + *data + "}";
}

// The text of each commentary source record in the file.
std::vector<std::string> source_records(const std::string& file) {
    auto tree = json::parse(file);
    if (!tree.ok()) std::exit(1);
    std::vector<std::string> out;
    for (const auto& member : tree->members)
        if (member.first == "data")
            for (const auto& field : member.second.members)
                if (field.first == "commentaries")
                    for (const auto& item : field.second.items) out.push_back(json::write(item));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--turn") return run_turn(argv[2], argv[3], argv[4]);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const auto folder = std::filesystem::temp_directory_path() / ("eluvora-bench-restore-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = make_backup((folder / "source" / "library.sqlite").string());
    const auto records = source_records(file);
    if (records.size() != SOURCES) std::fprintf(stderr, "the export wrote %zu sources\n", records.size()), std::exit(1);
    const auto largest = std::max_element(records.begin(), records.end(),
                                          [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    const double file_mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
    const double record_mb = static_cast<double>(largest->size()) / (1024.0 * 1024.0);
    const std::string path = (folder / "backup.json").string();
    std::ofstream(path, std::ios::binary) << file;
    std::ofstream(path + ".largest", std::ios::binary) << *largest;

    std::vector<double> preview, tree;
    for (int run = 0; run < runs; ++run) {
        preview.push_back(turn(argv[0], "preview", path, (folder / ("target-" + std::to_string(run)) / "library.sqlite").string()));
        tree.push_back(turn(argv[0], "tree", path, ""));
    }
    const double preview_mb = bench::median(preview), tree_mb = bench::median(tree);
    std::printf("backup file %.1f MB, largest record (a commentary source) %.1f MB, %d runs (medians)\n", file_mb, record_mb, runs);
    std::printf("  preview_study_restore peak   %7.1f MB  (%.2f x the largest record, %.2f x the file)\n", preview_mb,
                preview_mb / record_mb, preview_mb / file_mb);
    std::printf("  the largest record as a tree %7.1f MB  (%.2f x the largest record)\n", tree_mb, tree_mb / record_mb);
    std::filesystem::remove_all(folder);
    return 0;
}
