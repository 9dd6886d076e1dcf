// Full-Bible USX import, measured against its floors in one run:
//   parse   parse_usx_book over the 66 books, against a bare libxml2 xmlTextReader pass over the
//           same bytes (the cost of reading the XML at all); target within 2x;
//   write   install_translation's transaction (BEGIN to COMMIT), against a bare prepared bulk
//           insert of the same rows into the same schema, triggers included; target within 1.5x;
//   memory  peak resident set of one whole import_usx.
// The books are the SWORD KJV module (engKJV2006eb) converted by the test converter.
// Run: cmake --build <build> --target bench_usx_import && <build>/bench_usx_import [repeats]
#include "../tests/translations/sword_usx.cpp"

#include "bench_support.hpp"
#include "storage/database.hpp"
#include "translations/install.hpp"
#include "translations/usx.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace eluvora;
using bench::Clock;
using bench::median;

double seconds_since(Clock::time_point start) { return bench::elapsed_since<std::ratio<1>>(start); }

// libxml2's reader, loaded at run time so that the program itself never links it.
struct LibXml2 {
    using ReaderForMemory = void* (*)(const char*, int, const char*, const char*, int);
    using ReaderRead = int (*)(void*);
    using FreeReader = void (*)(void*);
    ReaderForMemory reader_for_memory = nullptr;
    ReaderRead read = nullptr;
    FreeReader free_reader = nullptr;

    bool load() {
        void* library = dlopen("libxml2.so.2", RTLD_NOW);
        if (!library) return false;
        reader_for_memory = reinterpret_cast<ReaderForMemory>(dlsym(library, "xmlReaderForMemory"));
        read = reinterpret_cast<ReaderRead>(dlsym(library, "xmlTextReaderRead"));
        free_reader = reinterpret_cast<FreeReader>(dlsym(library, "xmlFreeTextReader"));
        return reader_for_memory && read && free_reader;
    }

    // Reads every node of the document; false when the reader reports an error.
    bool pass(const std::string& document) const {
        void* reader = reader_for_memory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8", 0);
        if (!reader) return false;
        int status;
        while ((status = read(reader)) == 1) {}
        free_reader(reader);
        return status == 0;
    }
};

// Time from the transaction's BEGIN to the moment install_translation returns.
Clock::time_point g_begin;
int trace_begin(unsigned, void*, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql && std::strncmp(sql, "BEGIN", 5) == 0) g_begin = Clock::now();
    return 0;
}

std::string fresh_library(const std::filesystem::path& folder, int run, const char* name) {
    std::string path = (folder / (std::string(name) + std::to_string(run) + ".sqlite")).string();
    std::filesystem::remove(path);
    auto db = library::open_library_database(path);
    if (!db.ok()) {
        std::fprintf(stderr, "%s\n", db.error().c_str());
        std::exit(1);
    }
    return path;
}

bool run_sql(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "sqlite error");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// The same rows as the install, through raw prepared statements, inside one transaction.
double bare_insert(const std::string& path, const std::vector<scripture::UsxBook>& books,
                   const std::vector<std::vector<std::string>>& chapter_texts) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    run_sql(db, "PRAGMA foreign_keys = ON;");
    auto start = Clock::now();
    run_sql(db, "BEGIN DEFERRED");
    run_sql(db, "INSERT INTO translations(id,name,abbreviation,language,attribution,direction) "
                "VALUES (1,'King James Version','KJV','en','','ltr')");
    sqlite3_stmt *book_statement, *chapter_statement, *verse_statement;
    sqlite3_prepare_v2(db, "INSERT INTO books VALUES (?1, ?2, ?3, ?4)", -1, &book_statement, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO chapters VALUES (?1, ?2, ?3, ?4)", -1, &chapter_statement, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO verses VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &verse_statement, nullptr);
    for (std::size_t b = 0; b < books.size(); ++b) {
        const auto& book = books[b];
        sqlite3_bind_int64(book_statement, 1, 1);
        sqlite3_bind_text(book_statement, 2, book.code.data(), static_cast<int>(book.code.size()), SQLITE_STATIC);
        sqlite3_bind_text(book_statement, 3, book.name.data(), static_cast<int>(book.name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(book_statement, 4, static_cast<sqlite3_int64>(b));
        sqlite3_step(book_statement);
        sqlite3_reset(book_statement);
        for (std::size_t c = 0; c < book.chapters.size(); ++c) {
            const std::string& text = chapter_texts[b][c];
            sqlite3_bind_int64(chapter_statement, 1, 1);
            sqlite3_bind_text(chapter_statement, 2, book.code.data(), static_cast<int>(book.code.size()), SQLITE_STATIC);
            sqlite3_bind_int64(chapter_statement, 3, book.chapters[c].number);
            sqlite3_bind_text(chapter_statement, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_step(chapter_statement);
            sqlite3_reset(chapter_statement);
        }
        for (std::size_t v = 0; v < book.verses.size(); ++v) {
            const auto& verse = book.verses[v];
            sqlite3_bind_int64(verse_statement, 1, 1);
            sqlite3_bind_text(verse_statement, 2, book.code.data(), static_cast<int>(book.code.size()), SQLITE_STATIC);
            sqlite3_bind_int64(verse_statement, 3, verse.chapter);
            sqlite3_bind_text(verse_statement, 4, verse.label.data(), static_cast<int>(verse.label.size()), SQLITE_STATIC);
            sqlite3_bind_int64(verse_statement, 5, static_cast<sqlite3_int64>(v));
            sqlite3_bind_text(verse_statement, 6, verse.text.data(), static_cast<int>(verse.text.size()), SQLITE_STATIC);
            sqlite3_step(verse_statement);
            sqlite3_reset(verse_statement);
        }
    }
    sqlite3_finalize(book_statement);
    sqlite3_finalize(chapter_statement);
    sqlite3_finalize(verse_statement);
    run_sql(db, "COMMIT");
    double elapsed = seconds_since(start);
    sqlite3_close(db);
    return elapsed;
}

long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Two modes for bench/usx_import_page.mjs: "--write-usx DIR" writes the books as files, and
    // "--bare-insert" prints the seconds of one bare insert of the parsed books into a fresh
    // library, the floor the page's import is measured against.
    std::string mode = argc > 1 && std::strncmp(argv[1], "--", 2) == 0 ? argv[1] : "";
    int repeats = mode.empty() && argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    auto imp = testing::read_sword_module("engKJV2006eb");
    if (!imp.ok()) {
        std::fprintf(stderr, "%s\n", imp.error().c_str());
        return 1;
    }
    auto files = testing::imp_to_usx(*imp);
    if (!files.ok()) {
        std::fprintf(stderr, "%s\n", files.error().c_str());
        return 1;
    }
    if (mode == "--write-usx" && argc > 2) {
        for (const auto& file : *files) std::ofstream(std::filesystem::path(argv[2]) / file.name, std::ios::binary) << file.content;
        return 0;
    }
    if (mode == "--bare-insert") {
        std::vector<scripture::UsxBook> parsed;
        std::vector<std::vector<std::string>> texts;
        for (const auto& file : *files) {
            auto book = scripture::parse_usx_book(file.content);
            if (!book.ok()) return std::fprintf(stderr, "%s: %s\n", file.name.c_str(), book.error().c_str()), 1;
            texts.emplace_back();
            for (const auto& chapter : book->chapters) texts.back().push_back(chapter.serialize());
            parsed.push_back(std::move(book).value());
        }
        auto folder = std::filesystem::temp_directory_path() / ("eluvora-bench-usx-bare-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        double seconds = bare_insert(fresh_library(folder, 0, "bare"), parsed, texts);
        std::filesystem::remove_all(folder);
        std::printf("%.4f\n", seconds);
        return 0;
    }
    std::size_t bytes = 0;
    for (const auto& file : *files) bytes += file.content.size();
    double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("input: %zu USX books, %.1f MB, %d repeats (medians)\n", files->size(), megabytes, repeats);

    LibXml2 libxml2;
    if (!libxml2.load()) {
        std::fprintf(stderr, "libxml2.so.2 could not be loaded\n");
        return 1;
    }

    // Peak memory first, in a child process whose mark is reset once the request is in memory,
    // so that nothing this benchmark holds afterwards counts.
    scripture::ImportRequest request;
    request.metadata = {"King James Version", "KJV", "en", "", "ltr"};
    request.files = *files;
    auto folder = std::filesystem::temp_directory_path() / "eluvora-bench-usx";
    std::filesystem::create_directories(folder);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 1;
    pid_t child = fork();
    if (child == 0) {
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        long before = peak_rss_kib();
        std::string path = (folder / "memory.sqlite").string();
        std::filesystem::remove(path);
        auto id = scripture::import_usx(path, request);
        long peak = id.ok() ? peak_rss_kib() : -1;
        long report[2] = {before, peak};
        (void)!write(pipe_ends[1], report, sizeof report);
        _exit(id.ok() ? 0 : 1);
    }
    long report[2] = {0, -1};
    (void)!read(pipe_ends[0], report, sizeof report);
    waitpid(child, nullptr, 0);
    std::printf("memory  peak RSS of import_usx %.1f MiB above the %.1f MiB held before it (request %.1f MB)\n",
                (report[1] - report[0]) / 1024.0, report[0] / 1024.0, megabytes);

    // Parse against the bare reader, interleaved so that both see the same machine state; the
    // books of the previous round are freed before each round, as an install starts empty.
    std::vector<double> parse_times, reader_times;
    std::vector<scripture::UsxBook> books;
    for (int r = 0; r < repeats; ++r) {
        books.clear();
        books.shrink_to_fit();
        auto start = Clock::now();
        for (const auto& file : *files)
            if (!libxml2.pass(file.content)) return std::fprintf(stderr, "libxml2 refused %s\n", file.name.c_str()), 1;
        reader_times.push_back(seconds_since(start));
        start = Clock::now();
        std::vector<scripture::UsxBook> parsed;
        for (const auto& file : *files) {
            auto book = scripture::parse_usx_book(file.content);
            if (!book.ok()) return std::fprintf(stderr, "%s: %s\n", file.name.c_str(), book.error().c_str()), 1;
            parsed.push_back(std::move(book).value());
        }
        parse_times.push_back(seconds_since(start));
        books = std::move(parsed);
    }
    double parse = median(parse_times), reader = median(reader_times);
    std::printf("parse   parse_usx_book %7.1f ms %6.1f MB/s | bare xmlTextReader %7.1f ms %6.1f MB/s | ratio %.2fx\n",
                parse * 1e3, megabytes / parse, reader * 1e3, megabytes / reader, parse / reader);

    // Writes against the bare insert, each on a fresh library in the same folder.
    std::vector<std::vector<std::string>> chapter_texts;
    for (const auto& book : books) {
        chapter_texts.emplace_back();
        for (const auto& chapter : book.chapters) chapter_texts.back().push_back(chapter.serialize());
    }
    std::vector<double> write_times, bare_times, install_times;
    for (int r = 0; r < repeats; ++r) {
        std::string bare_path = fresh_library(folder, r, "bare");
        bare_times.push_back(bare_insert(bare_path, books, chapter_texts));
        std::string path = fresh_library(folder, r, "install");
        auto db = library::open_library_database(path);
        sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, trace_begin, nullptr);
        auto start = Clock::now();
        auto id = scripture::install_translation(*db, request, std::nullopt);
        auto end = Clock::now();
        if (!id.ok()) return std::fprintf(stderr, "%s\n", id.error().c_str()), 1;
        write_times.push_back(std::chrono::duration<double>(end - g_begin).count());
        install_times.push_back(std::chrono::duration<double>(end - start).count());
    }
    double write = median(write_times), bare = median(bare_times);
    std::printf("write   transaction    %7.1f ms              | bare prepared insert %5.1f ms              | ratio %.2fx\n",
                write * 1e3, bare * 1e3, write / bare);
    std::printf("install whole install_translation %.1f ms\n", median(install_times) * 1e3);

    std::filesystem::remove_all(folder);
    return 0;
}
