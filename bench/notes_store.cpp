// The note store's hot paths: the document walk of a note at the 100,000-character limit
// beside a bare parse of the same text, one save of that note (walk, sorted write, insert,
// search index), and get_notes over 2,000 notes (every row's document parsed).
//
// usage: bench_notes_store [runs]
#include "bench_support.hpp"
#include "storage/database.hpp"
#include "notes/commands.hpp"
#include "notes/document.hpp"
#include "notes/note.hpp"
#include "support/json.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace eluvora;
using bench::median_ms;

// About `characters` of text in paragraphs of 50 characters, every other run bold.
static std::string document(std::size_t characters) {
    std::string out = R"({"type":"doc","content":[)";
    for (std::size_t written = 0, i = 0; written + 50 <= characters; written += 50, ++i) {
        if (i) out += ',';
        out += R"({"type":"paragraph","content":[{"type":"text","text":"In the beginning was the Word, and the Word was ","marks":[{"type":"bold"}]},{"type":"text","text":"G"}]})";
    }
    return out + "]}";
}

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const std::string text = document(99'950);
    auto value = json::parse(text);
    if (!value.ok()) return std::fprintf(stderr, "%s\n", value.error().c_str()), 1;

    std::size_t sink = 0;
    const double parse = median_ms(runs, [&] { sink += json::parse(text)->items.size(); });
    const double walk = median_ms(runs, [&] {
        sink += notes::validate_note_document(*value, notes::EmptyDocument::Refused, notes::Vocabulary::Note)->size();
    });
    std::printf("document of %zu bytes: parse %.2f ms, walk %.2f ms (walk/parse %.2f)\n", text.size(), parse, walk,
                walk / parse);

    const auto folder = std::filesystem::temp_directory_path() / "eluvora-bench-notes";
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "library.sqlite").string();
    auto db = library::open_library_for_command(path);
    if (!db.ok()) return std::fprintf(stderr, "%s\n", db.error().c_str()), 1;
    notes::SaveNoteRequest request;
    request.title = "Bench";
    request.content = *value;
    const double save = median_ms(runs, [&] {
        auto saved = sqlite::in_transaction(*db, [&] { return notes::store_note(*db, request); });
        if (!saved.ok()) std::fprintf(stderr, "%s\n", saved.error().c_str()), std::exit(1);
    });
    std::printf("store_note of that document: %.2f ms\n", save);

    // 2,000 notes of about 2,000 characters each.
    request.content = *json::parse(document(2'000));
    auto filled = sqlite::in_transaction(*db, [&]() -> Status {
        for (int i = 0; i < 2000 - runs; ++i) TRY(notes::store_note(*db, request));
        return ok();
    });
    if (!filled.ok()) return std::fprintf(stderr, "%s\n", filled.error().c_str()), 1;
    const double list = median_ms(runs, [&] { sink += notes::get_notes(path)->size(); });
    const double list_json = median_ms(runs, [&] { sink += notes::serialize_notes(*notes::get_notes(path)).size(); });
    std::printf("get_notes over 2000 notes: %.2f ms (with the reply JSON %.2f ms)\n", list, list_json);
    std::filesystem::remove_all(folder);
    return sink == 0;
}
