// Writes the seeds that are files the program itself writes: a notes backup and a study
// backup exported from a library holding a USX import, restored notes and an imported
// commentary. Run by make_seeds.sh; its output is kept in seeds/.
#include "backup/notes_backup.hpp"
#include "backup/study_export.hpp"
#include "commentaries/import.hpp"
#include "storage/database.hpp"
#include "translations/install.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace eluvora;

namespace {

// Reads in binary mode so that the bytes reach the importer unchanged. A file that cannot be
// opened gives an empty string, with no message from here.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The parent folders are made first because std::ofstream creates the file but not its folders. An
// existing seed of the same name is replaced.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Unwraps a result or ends the program with status 1, so main can nest a call inside the next one
// and needs no error paths. The value is moved out of the by-value parameter.
template <typename T>
T expect(Result<T> result, const char* what) {
    if (!result.ok()) {
        std::fprintf(stderr, "seed_maker: %s: %s\n", what, result.error().c_str());
        std::exit(1);
    }
    return std::move(*result);
}

// The overload for calls that answer only with success or an error.
void expect(Status status, const char* what) {
    if (!status.ok()) {
        std::fprintf(stderr, "seed_maker: %s: %s\n", what, status.error().c_str());
        std::exit(1);
    }
}

}  // namespace

// The order matters: the library is filled first and exported last, so that both backups hold the
// imported text, the notes and the commentary. A wrong argument count returns 2, a failed step 1.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: seed_maker <scratch folder> <usx file> <seeds folder>\n");
        return 2;
    }
    const std::filesystem::path scratch = argv[1];
    const std::filesystem::path seeds = argv[3];
    const std::string path = (scratch / "library.sqlite").string();
    std::filesystem::create_directories(scratch);

    scripture::ImportRequest request;
    request.metadata = {"Seed Bible", "SEED", "en", "", "ltr"};
    request.files.push_back({std::filesystem::path(argv[2]).filename().string(), read_file(argv[2])});
    expect(scripture::import_usx(path, request), "import_usx");

    // The two notes differ in shape: the first has a bold mark, a tag and a notebook, the second
    // has plain text, an empty tag list and no notebook key.
    const std::string notes =
        R"({"format":"eluvora-notes","version":1,"notes":[)"
        R"({"title":"Grace","content":{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","marks":[{"type":"bold"}],"text":"Grace and peace"}]}]},"tags":["greeting"],"notebook":"Letters","createdAt":1700000000000,"updatedAt":1700000100000},)"
        R"({"title":"Plain","content":{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"to you"}]}]},"tags":[],"createdAt":1700000200000,"updatedAt":1700000200000}]})";
    expect(backup::restore_notes(path, notes), "restore_notes");
    expect(commentaries::import_passage_commentaries(
               path, "Seed commentary", R"({"Genesis 1:1":[{"author":"A","quote":"In the beginning.","source":"s"}]})"),
           "import_passage_commentaries");

    write_file(seeds / "notes_backup" / "program_notes_backup.json", expect(backup::get_notes_backup(path), "get_notes_backup"));
    // The export gives only the value of "data", so it is spliced unquoted into an envelope
    // written here. The backupId is fixed, which keeps that part of the seed the same from run to
    // run.
    const std::string data = expect(backup::get_study_backup(path), "get_study_backup");
    write_file(seeds / "study_backup" / "program_study_backup.json",
               R"({"format":"eluvora-study","version":3,"backupId":"0b6f2c1e-93a4-4d5b-8e7f-1a2b3c4d5e6f","data":)" + data + "}");
    return 0;
}
