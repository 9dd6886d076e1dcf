// Exports into a folder: the free numbered name, create-new only, the checks by kind, names
// that try to leave the folder, the Downloads folder looked up on every call, recovery copies
// and storage usage.
#include "exports/downloads_folder.hpp"
#include "exports/export_kinds.hpp"
#include "exports/storage_usage.hpp"
#include "exports/unique_file.hpp"
#include "host/uploads.hpp"
#include "support/route_call.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace eluvora::exports {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// Reads in binary, so comparisons see the exact bytes, including line endings and NULs. A file
// that cannot be opened gives an empty string rather than a failure, so an expectation of empty
// contents would not prove that the file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces whatever the file held, unlike the functions under test. The tests use it to plant
// names that are already taken and to set up configuration and library files.
void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The path starts from the source folder given at build time, so the tests find their fixtures
// from whatever folder they are run in.
std::string fixture(const std::string& name) {
    return read_file(fs::path(ELUVORA_SOURCE_DIR) / "tests/fixtures/exports" / name);
}

// A missing folder counts as an empty one, so a test can check that nothing was written without
// knowing whether the folder was created. The names are sorted because directory iteration has no
// fixed order, and hidden names are included, so a leftover temporary file would show up here.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The explicit length keeps the NUL bytes: 8 bytes of signature, 4 of chunk length and 4 of "IHDR"
// make 16. Without it the string would end at the first NUL, after 8 bytes.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "rest";
// The line ending after %%EOF is deliberate: ChecksEachKind reads the saved file back to see that
// it is still there.
const std::string PDF = "%PDF-1.7\nbody\n%%EOF\r\n";

TEST(NumberedName, SplitsAtTheLastDot) {
    // The number goes before the last dot only, so "a.tar.json" keeps ".tar" in its stem. In ".md"
    // the last dot is also the first character, which leaves an empty stem and gives "-1.md".
    struct Case { const char* name; int n; const char* expected; };
    for (const Case& c : std::initializer_list<Case>{
             {"notes.md", 1, "notes-1.md"}, {".md", 1, "-1.md"}, {"a.tar.json", 2, "a.tar-2.json"},
             {"note.pdf", 999, "note-999.pdf"}}) {
        EXPECT_EQ(numbered_name(c.name, c.n), c.expected) << c.name;
    }
}

TEST(WriteUniqueFile, NeverReplacesAndTakesTheFirstFreeNumber) {
    TempFolder folder;
    auto first = write_unique_file(folder.path().string(), "notes.md", "one");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, (folder.path() / "notes.md").string());
    // Number 2 is taken while number 1 is still free. Going by the highest number or by the count
    // of files would miss the gap; trying numbers upwards from 1 gives notes-1.md, then steps over
    // 2 to notes-3.md.
    write_file(folder.path() / "notes-2.md", "taken");
    auto second = write_unique_file(folder.path().string(), "notes.md", "two");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, (folder.path() / "notes-1.md").string());  // the gap below a taken number
    auto third = write_unique_file(folder.path().string(), "notes.md", "three");
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(*third, (folder.path() / "notes-3.md").string());
    // The plain name and the planted number must still hold their first contents after three
    // writes of the same name.
    EXPECT_EQ(read_file(folder.path() / "notes.md"), "one");
    EXPECT_EQ(read_file(folder.path() / "notes-2.md"), "taken");
}

TEST(WriteUniqueFile, AnExistingLinkOrFolderIsNeverFollowedOrReplaced) {
    TempFolder folder;
    TempFolder outside;
    fs::path target = outside.path() / "victim.md";
    write_file(target, "keep");
    // Opening this name for writing in the ordinary way would go through the link and overwrite
    // the file in the other folder.
    fs::create_symlink(target, folder.path() / "notes.md");
    // An existence check that follows links reports this name as free, although the name itself is
    // taken. Creating through it would make missing.md in the other folder, which the last
    // expectation rules out.
    fs::create_symlink(outside.path() / "missing.md", folder.path() / "notes-1.md");  // dangling
    // With the plain name, 1 and 2 taken by a link, a dangling link and a folder, the first free
    // number is 3.
    fs::create_directory(folder.path() / "notes-2.md");
    auto written = write_unique_file(folder.path().string(), "notes.md", "new");
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*written, (folder.path() / "notes-3.md").string());
    EXPECT_EQ(read_file(target), "keep");
    EXPECT_FALSE(fs::exists(outside.path() / "missing.md"));
}

TEST(WriteUniqueFile, GivesUpAfterNineHundredNinetyNineVariants) {
    TempFolder folder;
    write_file(folder.path() / "notes.md", "");
    // Together with the plain name this fills 1000 names, every one that the writer may try, since
    // the numbers stop at 999.
    for (int n = 1; n <= 999; ++n) write_file(folder.path() / numbered_name("notes.md", n), "");
    auto written = write_unique_file(folder.path().string(), "notes.md", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "There are too many exports with this name. Choose a different filename.");
    // The count is still 1000, so giving up leaves no temporary file behind either.
    EXPECT_EQ(names_in(folder.path()).size(), 1000u);
}

TEST(WriteUniqueFile, CreatesMissingFoldersAndReportsTheSystemsText) {
    TempFolder folder;
    auto nested = folder.path() / "a" / "b";
    // Neither "a" nor "b" exists yet, so both levels have to be made before the file is written.
    ASSERT_TRUE(write_unique_file(nested.string(), "x.txt", "hi").ok());
    EXPECT_EQ(read_file(nested / "x.txt"), "hi");

    // A regular file stands where a parent folder is needed, so the folder below it cannot be
    // created, whoever runs the test.
    write_file(folder.path() / "file", "");
    auto under_file = write_unique_file((folder.path() / "file" / "sub").string(), "x.txt", "hi");
    ASSERT_FALSE(under_file.ok());
    // Only the "(os error" part is compared, which shows that the system's own failure is passed
    // on without tying the test to its wording.
    EXPECT_NE(under_file.error().find("(os error"), std::string::npos) << under_file.error();
}

// What happened to the names in a folder, in order, as inotify tells it: "+name" created,
// "~name" written, ">name" moved in, "-name" deleted.
class FolderEvents {
public:
    // Nonblocking, so that take() ends when the queue is empty instead of waiting for another
    // event. Changes made before construction are not reported, which lets a test plant files
    // first and watch only what the export does.
    explicit FolderEvents(const fs::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Moves out of a name are not watched, so renaming a temporary file within the folder
        // shows up only as ">name" for the new name. A hard link is reported as a creation,
        // "+name".
        inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE);
    }
    ~FolderEvents() { close(m_fd); }
    // Drains the queue, so a second call returns only what happened since the first. Equal
    // neighbours are merged because one large write may arrive as many events: "+a", "~a", "~a",
    // "-a" becomes "+a", "~a", "-a".
    std::vector<std::string> take() {
        std::vector<std::string> events;
        // The records are read in place through a cast, so the buffer needs their alignment. One
        // read returns several whole records, never part of one, and the buffer has room for far
        // more than the longest name.
        alignas(inotify_event) char buffer[65536];
        ssize_t got;
        while ((got = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                // The bits are tested in turn and deletion is what remains, so a new event kind
                // added to the watch needs its own mark here or it would be reported as "-".
                const char mark = event->mask & IN_CREATE ? '+' : event->mask & IN_MODIFY ? '~' : event->mask & IN_MOVED_TO ? '>' : '-';
                // An event about the watched folder itself has no name and a length of 0.
                // Otherwise the name is NUL-terminated and may be padded with more NULs, which the
                // conversion to a string drops.
                std::string entry = std::string(1, mark) + (event->len ? event->name : "");
                if (events.empty() || events.back() != entry) events.push_back(entry);
                // Records vary in size: the fixed header is followed by len bytes, padding
                // included, so the next one starts after both.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    // Owned by this object and closed in the destructor, which also ends the watch.
    int m_fd;
};

TEST(WriteUniqueFile, AnExportTakesItsNameOnlyOnceItIsWhole) {
    // Both ways of holding the unfinished file must give the same name, contents, permissions and
    // events, so each kind runs the whole test in a fresh folder.
    for (TemporaryKind kind : {TemporaryKind::Unnamed, TemporaryKind::Hidden}) {
        TempFolder folder;
        // Planted before the watch begins, so it causes no events, and it forces the export to
        // take a numbered name.
        write_file(folder.path() / "study.json", "taken");
        FolderEvents events(folder.path());
        const std::string big(4 << 20, 'x');
        // The contents are passed in three pieces, and the file must hold them joined in order
        // with nothing between them.
        auto written = write_unique_file(folder.path().string(), "study.json", {"{\"a\":\"", big, "\"}"}, kind);
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(*written, (folder.path() / "study-1.json").string());
        EXPECT_EQ(read_file(*written), "{\"a\":\"" + big + "\"}");
        EXPECT_EQ(read_file(folder.path() / "study.json"), "taken");
        // The umask can only be read by setting it, so it is set to 0 and put back at once. It
        // belongs to the whole process, and a file created in between would get wider permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 022 the file must have 0644, and with 077 it must have 0600. A temporary
        // file made private and never widened would fail here.
        EXPECT_EQ(static_cast<unsigned>(fs::status(*written).permissions()), 0644u & ~mask) << "as readable as any saved file";
        // The name appears once, by a link or a move of the whole file, and is never written to.
        auto seen = events.take();
        // Events of other names, such as the temporary file's, are left out. A write after the
        // name appeared would add "~study-1.json" to this list and break both comparisons below.
        std::vector<std::string> named;
        for (const auto& entry : seen)
            if (entry.substr(1) == "study-1.json") named.push_back(entry);
        EXPECT_TRUE(named == std::vector<std::string>{"+study-1.json"} || named == std::vector<std::string>{">study-1.json"})
            << ::testing::PrintToString(seen);
        EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"study-1.json", "study.json"}));
        // The first event must be the creation of the hidden temporary file. The 17 characters
        // compared are the "+" mark and the 16 of the fixed prefix; what follows the prefix is
        // left open.
        if (kind == TemporaryKind::Hidden) {
            EXPECT_EQ(seen.front().substr(0, 17), "+.eluvora-export-") << ::testing::PrintToString(seen);
        }
    }
}

TEST(WriteUniqueFile, AFailedWriteLeavesNoFileAndNoNameBehind) {
    // The disk refusing more bytes, as a full one does: a file size limit (its signal ignored,
    // so the write fails with the system's text instead).
    struct Limit {
        // The limit and the signal handler belong to the whole process, so both old values are
        // kept and put back.
        rlimit old{};
        void (*handler)(int) = nullptr;
        Limit() {
            getrlimit(RLIMIT_FSIZE, &old);
            // By default this signal ends the process. When it is ignored, the write that passes
            // the limit fails with EFBIG, which the code under test can report.
            handler = std::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit drops, to 1 MiB. The hard limit stays as it was, because an
            // ordinary process that lowers it cannot raise it again and the destructor could not
            // restore the old state.
            rlimit small{1 << 20, old.rlim_max};
            setrlimit(RLIMIT_FSIZE, &small);
        }
        ~Limit() {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, handler);
        }
    };
    for (TemporaryKind kind : {TemporaryKind::Unnamed, TemporaryKind::Hidden}) {
        TempFolder folder;
        FolderEvents events(folder.path());
        // Starts as a failure only so that it can be declared outside the block below; the call
        // replaces it.
        Result<std::string> written = fail("not run");
        {
            // The limit lasts for this block alone, so the expectations and the test's own output
            // run without it. The 3 MiB of contents are certain to pass the 1 MiB limit partway
            // through.
            Limit limit;
            written = write_unique_file(folder.path().string(), "study.json", {std::string(3 << 20, 'x')}, kind);
        }
        ASSERT_FALSE(written.ok());
        // The message is the system's text followed by the number; on Linux EFBIG gives "File too
        // large (os error 27)".
        EXPECT_EQ(written.error(), std::string(std::strerror(EFBIG)) + " (os error " + std::to_string(EFBIG) + ")");
        EXPECT_TRUE(names_in(folder.path()).empty()) << ::testing::PrintToString(names_in(folder.path()));
        // An empty folder alone would not show a file that was created under its final name and
        // then deleted, so the events are checked too.
        for (const auto& entry : events.take()) EXPECT_NE(entry.substr(1), "study.json") << entry;  // never named
    }
}

TEST(WriteUniqueFile, RacingWritersOfOneNameGetDifferentFiles) {
    TempFolder folder;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes to its own element and the vector never
    // reallocates under them.
    std::vector<std::string> paths(16);
    for (int i = 0; i < 16; ++i) {
        // The index is captured by value because the loop goes on changing it. The references stay
        // valid because every thread is joined before the test ends.
        threads.emplace_back([&, i] {
            auto written = write_unique_file(folder.path().string(), "same.txt", std::to_string(i));
            paths[i] = written.ok() ? *written : written.error();
        });
    }
    for (auto& t : threads) t.join();
    std::sort(paths.begin(), paths.end());
    // Duplicates must be neighbours for std::unique to find them, hence the sort. An end iterator
    // back means that all 16 results differ.
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
    EXPECT_EQ(names_in(folder.path()).size(), 16u);
}

TEST(WriteExport, NamesFromOutsideCannotLeaveTheFolder) {
    TempFolder root;
    // The folder is named but not created, so the end of the test can show that refusals do not
    // create it.
    fs::path folder = root.path() / "Downloads";
    struct Case { const char* name; const char* error; };
    for (const Case& c : std::initializer_list<Case>{
             {"../escape.md", "This export filename or size is invalid."},
             {"a/b.md", "This export filename or size is invalid."},
             {"a\\b.txt", "This export filename or size is invalid."},
             {"a:b.md", "This export filename or size is invalid."},
             {"/tmp/abs.json", "This export filename or size is invalid."},
             {"..", "This export filename or size is invalid."},
             {"a/b.png", "This image could not be saved."},
             {"../b.png", "This image could not be saved."}}) {
        // The names ending in "g" are the PNG ones. They get a valid image, so the name is the
        // only thing wrong with them; the others get plain text, which their kinds accept.
        auto written = write_export(folder.string(), c.name, c.name[std::strlen(c.name) - 1] == 'g' ? encode_base64(PNG) : "x");
        ASSERT_FALSE(written.ok()) << c.name;
        EXPECT_EQ(written.error(), c.error) << c.name;
    }
    // The length of 6 keeps the NUL inside the name; without it the string would be just "a".
    std::string nul_name("a\0b.md", 6);
    EXPECT_FALSE(write_export(folder.string(), nul_name, "x").ok());
    EXPECT_FALSE(fs::exists(folder)) << "a refused export creates nothing, not even the folder";
    // "../escape.md" would have landed here, beside the export folder, so the parent is checked as
    // well.
    EXPECT_EQ(names_in(root.path()).size(), 0u);
}

TEST(WriteExport, ChecksEachKind) {
    TempFolder folder;
    const std::string base = folder.path().string();
    const std::string docx = encode_base64(fixture("word_minimal.docx"));
    // The shortest JPEG used here: the three opening bytes ff d8 ff, closed by ff d9 with the ff
    // shared.
    const std::string jpeg_short = encode_base64("\xff\xd8\xff\xd9");
    struct Case { std::string name; std::string contents; const char* error; };  // error null: written
    // Image, Word and PDF contents are Base64 and text is taken as it stands. The cases share one
    // folder, so a later accepted case of the same name would be numbered. The error tells which
    // check failed: "photo.PNG" has an unknown extension, since case matters, while "photo.png"
    // with JPEG bytes has a good name and the wrong contents. Base64 must be exact: a trailing
    // line break or a missing last character is refused.
    std::vector<Case> cases = {
        {"card.png", encode_base64(PNG), nullptr},
        {"photo.PNG", encode_base64(PNG), "This export filename or size is invalid."},
        {"photo.png", jpeg_short, "This image could not be saved."},
        {"photo.jpg", jpeg_short, nullptr},
        {"photo.jpg", encode_base64("\xff\xd8\xff\x00"), "This image could not be saved."},
        {"anim.gif", encode_base64("GIF89a...."), nullptr},
        {"anim.gif", encode_base64("GIF88a...."), "This image could not be saved."},
        {"pic.webp", encode_base64("RIFF....WEBPVP8 "), nullptr},
        {"pic.avif", encode_base64("....ftypavis...."), nullptr},
        {"pic.avif", encode_base64("....ftypmif1...."), "This image could not be saved."},
        {"pic.png", encode_base64(PNG) + "\n", "This image could not be saved."},
        {".md", "dot", nullptr},
        {"a.md", "", nullptr},
        {"ab", "x", "This export filename or size is invalid."},
        {"notes.html", "x", "This export filename or size is invalid."},
        {"note.docx", docx, nullptr},
        {"note.docx", encode_base64(fixture("word_without_content_types.docx")), "This Word document could not be saved."},
        {"note.docx", encode_base64(fixture("word_content_types_wrong_case.docx")), "This Word document could not be saved."},
        {"note.docx", encode_base64("not a zip"), "This Word document could not be saved."},
        {"note.docx", docx.substr(0, docx.size() - 1), "This Word document could not be saved."},
        {"note.pdf", encode_base64(PDF), nullptr},
        {"note.pdf", encode_base64(" %PDF-1.7\n%%EOF"), "This PDF document could not be saved."},
        {"note.pdf", encode_base64(std::string("%PDF-1.7\n%%EOF\0", 15)), "This PDF document could not be saved."},
        {"note.pdf", "JVBERi0", "This PDF document could not be saved."},
    };
    for (const Case& c : cases) {
        auto written = write_export(base, c.name, c.contents);
        if (c.error) {
            ASSERT_FALSE(written.ok()) << c.name;
            EXPECT_EQ(written.error(), c.error) << c.name;
        } else {
            // The error is asked for only when there is one, because the message is built from a
            // result that may hold a path.
            EXPECT_TRUE(written.ok()) << c.name << ": " << (written.ok() ? "" : written.error());
        }
    }
    EXPECT_EQ(read_file(folder.path() / "note.pdf"), PDF) << "trailing white space is kept";
    EXPECT_EQ(read_file(folder.path() / ".md"), "dot");
    // The file holds the decoded bytes, not the Base64 text that was passed in.
    EXPECT_EQ(read_file(folder.path() / "note.docx"), fixture("word_minimal.docx"));
}

TEST(WriteExport, SizeLimitsByKind) {
    TempFolder folder;
    const std::string base = folder.path().string();
    // Exactly the largest JSON export. One more byte, added below, is refused.
    std::string json(150'000'000, ' ');
    EXPECT_TRUE(write_export(base, "big.json", json).ok());
    json.push_back(' ');
    EXPECT_EQ(write_export(base, "big.json", json).error(), "This export filename or size is invalid.");
    json.clear();
    // clear() keeps the 150 MB allocated; this asks for the memory back before the next large
    // strings are made.
    json.shrink_to_fit();
    std::string text(25'000'001, 'a');
    EXPECT_EQ(write_export(base, "big.txt", text).error(), "This export filename or size is invalid.");
    // 16,000,004 characters are whole Base64 groups and would decode to 12,000,003 bytes. The
    // document's own error comes back here, while the longer text on the next line is refused with
    // the general size error.
    EXPECT_EQ(write_export(base, "big.docx", std::string(16'000'004, 'A')).error(), "This Word document could not be saved.");
    EXPECT_EQ(write_export(base, "big.docx", text).error(), "This export filename or size is invalid.");
    // These characters would decode to 12,582,915 bytes, 3 more than 12 MiB.
    EXPECT_EQ(write_export(base, "big.png", std::string(16'777'220, 'A')).error(), "This image could not be saved.");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"big.json"});
}

TEST(DownloadsFolder, ReadsTheUserDirsLine) {
    struct Case { const char* text; const char* expected; };
    // $HOME stands for the second argument, a trailing slash is dropped, an escaped quote loses
    // its backslash and the final line break is optional. A value that is not an absolute path
    // gives no folder, quoted or not.
    for (const Case& c : std::initializer_list<Case>{
             {"XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", "/home/u/Fetched"},
             {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/data/dl/\"\n", "/data/dl"},
             {"XDG_DOWNLOAD_DIR=\"$HOME/My\\\"Files\"", "/home/u/My\"Files"},
             {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", nullptr},  // the home folder itself: none set
             {"XDG_DOWNLOAD_DIR=relative\n", nullptr},
             {"XDG_DOWNLOAD_DIR=\"Downloads\"\n", nullptr},
             {"", nullptr}}) {
        auto folder = download_dir_from_user_dirs(c.text, "/home/u");
        if (c.expected) {
            ASSERT_TRUE(folder.has_value()) << c.text;
            EXPECT_EQ(*folder, c.expected) << c.text;
        } else {
            EXPECT_FALSE(folder.has_value()) << c.text;
        }
    }
}

// Points HOME and XDG_CONFIG_HOME at a temporary folder for one test.
class ExportRoutes : public ::testing::Test {
protected:
    // The old values are copied into strings before the environment changes, since the pointers
    // from getenv may not outlive a setenv. An unset variable is kept as an empty string.
    void SetUp() override {
        saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        saved_config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        ::setenv("HOME", home.path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        // The data folder is only named here, not created, so every test starts without a library
        // or media.
        app.data_dir = (home.path() / "data").string();
        app.library_path = app.data_dir + "/library.sqlite";
    }
    void TearDown() override {
        ::setenv("HOME", saved_home.c_str(), 1);
        // Empty means that the variable was not set before, so it is removed again rather than set
        // to an empty value.
        if (saved_config.empty()) ::unsetenv("XDG_CONFIG_HOME");
        else ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    }
    // Writes the file in the place used when XDG_CONFIG_HOME is unset. Calling it again replaces
    // the setting.
    void set_user_dirs(const std::string& text) {
        fs::create_directories(home.path() / ".config");
        write_file(home.path() / ".config" / "user-dirs.dirs", text);
    }
    // Success and failure come back as one string, so a single comparison checks both the outcome
    // and its text. A successful reply is raw JSON, so a path keeps its quotes.
    std::string call(const std::string& name, const std::string& args) {
        auto reply = testing::call_route(app, name, args);
        return reply.ok() ? *reply : "error: " + reply.error();
    }

    TempFolder home;
    commands::AppHandle app;
    std::string saved_home, saved_config;
};

// Gives a path as the JSON string that a route replies with, escapes included, for comparison with
// call().
std::string quoted(const fs::path& path) {
    std::string out;
    json::write_string(out, path.string());
    return out;
}

TEST_F(ExportRoutes, SaveExportFollowsTheDownloadsFolderOnEveryCall) {
    // With no user-dirs file, the folder is Downloads under HOME.
    EXPECT_EQ(call("save_export", R"({"name":"notes.md","contents":"# one"})"), quoted(home.path() / "Downloads/notes.md"));
    set_user_dirs("XDG_DOWNLOAD_DIR=\"$HOME/Elsewhere\"\n");
    // The setting changed between two calls on the same app, so a folder remembered from the first
    // call would fail here. The name is free in the new folder and gets no number.
    EXPECT_EQ(call("save_export", R"({"name":"notes.md","contents":"# two"})"), quoted(home.path() / "Elsewhere/notes.md"));
    EXPECT_EQ(call("save_export", R"({"name":"notes.md","contents":"# three"})"), quoted(home.path() / "Elsewhere/notes-1.md"));
    EXPECT_EQ(read_file(home.path() / "Downloads/notes.md"), "# one");
    EXPECT_EQ(call("save_export", R"({"name":"../notes.md","contents":"x"})"), "error: This export filename or size is invalid.");
    // rfind with a start of 0 looks only at the beginning, so this asks whether the reply starts
    // with the text and leaves the rest of the message open.
    EXPECT_EQ(call("save_export", R"({"name":"notes.md"})").rfind("error: invalid args `contents`", 0), 0u);
}

// A study backup written here: the envelope and the outline from the page, the data from the
// library; the arguments of one form only, the name checked as a document's before the library
// is read, and nothing left in Downloads by a refusal.
TEST_F(ExportRoutes, SaveExportWritesAStudyBackupAroundThePagesEnvelope) {
    const std::string outline = call("get_study_backup", R"({"outline":true})");
    ASSERT_EQ(outline.rfind("error", 0), std::string::npos) << outline;
    // The envelope has no "data" member; the route has to put it in.
    const std::string envelope = R"({"format":"eluvora-study","version":2,"backupId":"0b6f2c1e-93a4-4d5b-8e7f-1a2b3c4d5e6f","workspaces":{"saved":[],"last":null}})";
    auto args = [&](const std::string& name, const std::string& extra = "") {
        json::Writer out;
        out.begin_object().key("name").string(name).key("studyBackup").string(envelope).key("outline").string(outline).end_object();
        std::string text = out.take();
        // The extra member goes just before the closing brace, which is the last character of the
        // text.
        if (!extra.empty()) text.insert(text.size() - 1, "," + extra);
        return text;
    };
    EXPECT_EQ(call("save_export", args("eluvora-study-2026-01-01.json")), quoted(home.path() / "Downloads/eluvora-study-2026-01-01.json"));
    const std::string file = read_file(home.path() / "Downloads/eluvora-study-2026-01-01.json");
    // The data sits between "backupId" and "workspaces", and it must match the full backup reply
    // byte for byte.
    EXPECT_EQ(file, R"({"format":"eluvora-study","version":2,"backupId":"0b6f2c1e-93a4-4d5b-8e7f-1a2b3c4d5e6f","data":)" +
                        call("get_study_backup", "{}") + R"(,"workspaces":{"saved":[],"last":null}})");
    // An .md name is fine for a text export but not for a study backup, which has to be JSON.
    EXPECT_EQ(call("save_export", args("study.md")), "error: This export filename or size is invalid.");
    EXPECT_EQ(call("save_export", args("../study.json")), "error: This export filename or size is invalid.");
    // Contents and studyBackup together mix the two forms. The next line gives half of the second
    // form, without its outline.
    EXPECT_EQ(call("save_export", args("study.json", R"("contents":"{}")")).rfind("error: invalid args `studyBackup`", 0), 0u);
    EXPECT_EQ(call("save_export", R"({"name":"study.json","studyBackup":"{}"})").rfind("error: invalid args `outline`", 0), 0u);
    EXPECT_EQ(names_in(home.path() / "Downloads"), std::vector<std::string>{"eluvora-study-2026-01-01.json"});
}

// A large export (a study backup) may come as an upload in place of its text: the file holds the
// upload's bytes exactly, as it would hold the same text sent in the message (a leading byte
// order mark and every character kept), and the upload is checked as the text would be.
TEST_F(ExportRoutes, SaveExportWritesAnUploadsBytesAsItWouldTheText) {
    host::Uploads uploads((home.path() / "uploads").string());
    // The app borrows this local object, so no route may be called through it once the test body
    // ends.
    app.uploads = &uploads;
    // Takes an upload through its whole life: a token is issued for one command, the bytes are
    // received under it and the upload is finished. The token returned is what the command is then
    // given.
    auto send = [&](const std::string& command, const std::string& bytes) {
        auto issued = uploads.issue(command, "main", MAX_EXPORT_CONTENTS_BYTES);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a string.
        EXPECT_TRUE(issued.ok());
        auto begun = uploads.begin_receive("PUT", "/upload/" + issued->token, bytes.size());
        // The reply is a variant, and only the receiver alternative means that the upload was
        // accepted; get_if gives null for anything else.
        auto* receiver = std::get_if<std::unique_ptr<host::UploadReceiver>>(&begun);
        EXPECT_TRUE(receiver);
        if (receiver) {
            EXPECT_TRUE((*receiver)->write(bytes).ok());
            EXPECT_TRUE((*receiver)->finish().ok());
        }
        return issued->token;
    };
    // A byte order mark, a three-byte and a four-byte character, and two JSON escapes. The escapes
    // are plain characters in this text, so decoding them on the way to the file would change its
    // bytes.
    const std::string text = "\xEF\xBB\xBF{\"format\":\"eluvora-study\",\"t\":\"\xE1\x88\x80 \\u2028 \xF0\x9F\x93\x96\\n\"}";
    std::string quoted_text;
    json::write_string(quoted_text, text);
    EXPECT_EQ(call("save_export", R"({"name":"by-text.json","contents":)" + quoted_text + "}"), quoted(home.path() / "Downloads/by-text.json"));
    EXPECT_EQ(call("save_export", R"({"name":"by-upload.json","upload":")" + send("save_export", text) + R"("})"),
              quoted(home.path() / "Downloads/by-upload.json"));
    EXPECT_EQ(read_file(home.path() / "Downloads/by-upload.json"), text);
    EXPECT_EQ(read_file(home.path() / "Downloads/by-text.json"), text);

    // Bytes that are not UTF-8 are refused like a name or size that does not fit, and nothing
    // is written; so is an upload issued for another command, or an upload beside the text.
    EXPECT_EQ(call("save_export", R"({"name":"bad.json","upload":")" + send("save_export", "{\"a\":\"\x80\"}") + R"("})"),
              "error: This export filename or size is invalid.");
    // The token is real and its upload is complete, but it was issued for restore_study, so
    // save_export may not use it.
    EXPECT_EQ(call("save_export", R"({"name":"other.json","upload":")" + send("restore_study", "{}") + R"("})"),
              "error: " + std::string(host::UPLOAD_UNAVAILABLE));
    EXPECT_EQ(call("save_export", R"({"name":"both.json","contents":"{}","upload":")" + send("save_export", "{}") + R"("})")
                  .rfind("error: invalid args `contents`", 0),
              0u);
    EXPECT_FALSE(fs::exists(home.path() / "Downloads/bad.json"));
    EXPECT_FALSE(fs::exists(home.path() / "Downloads/other.json"));
    EXPECT_FALSE(fs::exists(home.path() / "Downloads/both.json"));
    // A kind's own limits still hold for an upload: a text export past its size is refused.
    EXPECT_EQ(call("save_export", R"({"name":"long.md","upload":")" + send("save_export", std::string(25'000'001, 'a')) + R"("})"),
              "error: This export filename or size is invalid.");
}

TEST_F(ExportRoutes, RecoveryCopiesGoToTheDataFolder) {
    // The contents are deliberately not JSON in spite of the name: a recovery copy is kept as it
    // stands.
    const std::string args = R"({"name":"eluvora-before-restore-2026-01-02.json","contents":"not json {"})";
    EXPECT_EQ(call("save_recovery_export", args), quoted(home.path() / "data/recovery/eluvora-before-restore-2026-01-02.json"));
    // The same call again must keep the first copy and number the second.
    EXPECT_EQ(call("save_recovery_export", args), quoted(home.path() / "data/recovery/eluvora-before-restore-2026-01-02-1.json"));
    EXPECT_EQ(read_file(home.path() / "data/recovery/eluvora-before-restore-2026-01-02.json"), "not json {");
    // Inside the JSON the doubled backslash is one backslash, so the name tried is a\b.json.
    EXPECT_EQ(call("save_recovery_export", R"({"name":"a\\b.json","contents":"{}"})"), "error: This export filename or size is invalid.");
}

TEST_F(ExportRoutes, StorageUsageCountsTheLibraryAndTopLevelMediaFilesOnly) {
    // Neither the library nor the media folder exists yet, and both count as 0 instead of failing.
    EXPECT_EQ(call("get_storage_usage", "{}"), R"({"databaseBytes":0,"device":null,"mediaBytes":0})");
    fs::create_directories(home.path() / "data/media/sub");
    // The library's 1000 bytes and the 24 of its -wal file give the 1024 expected below. The sizes
    // all differ, so a file counted by mistake can be told from the total.
    write_file(app.library_path, std::string(1000, 'x'));
    write_file(app.library_path + "-wal", std::string(24, 'x'));
    write_file(app.library_path + "-shm", std::string(5000, 'x'));
    write_file(home.path() / "data/media/a.mp3", std::string(300, 'x'));
    write_file(home.path() / "data/media/sub/b.mp3", std::string(7000, 'x'));
    write_file(home.path() / "big", std::string(9000, 'x'));
    // Neither the link nor the 9000 bytes it leads to may count as media.
    fs::create_symlink(home.path() / "big", home.path() / "data/media/link.mp3");
    EXPECT_EQ(call("get_storage_usage", "{}"), R"({"databaseBytes":1024,"device":null,"mediaBytes":300})");

    fs::remove_all(home.path() / "data/media");
    write_file(home.path() / "data/media", "a file where the folder should be");
    // Error 20 is "not a directory" on Linux. A missing media folder counts as 0, but a file in
    // its place is reported.
    EXPECT_NE(call("get_storage_usage", "{}").find("(os error 20)"), std::string::npos);
}

TEST_F(ExportRoutes, VerseCardsGoToTheDownloadsFolderReadOnEveryCall) {
    // The 24 bytes run to the end of the height: signature 8, length 4, "IHDR" 4, width 4 and
    // height 4. Width and height are both 0x0438, which is 1080.
    std::string card = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x04\x38\0\0\x04\x38", 24);
    std::string args = R"({"name":"eluvora-JHN-3-16.png","data":")" + encode_base64(card) + "\"}";
    EXPECT_EQ(call("save_verse_card", args), quoted(home.path() / "Downloads/eluvora-JHN-3-16.png"));
    set_user_dirs("XDG_DOWNLOAD_DIR=\"$HOME/Pictures\"\n");
    EXPECT_EQ(call("save_verse_card", args), quoted(home.path() / "Pictures/eluvora-JHN-3-16.png"));
    EXPECT_EQ(read_file(home.path() / "Pictures/eluvora-JHN-3-16.png"), card);
    EXPECT_EQ(call("save_verse_card", R"({"name":"x.png","data":"%%"})"), "error: Invalid verse card image.");
    ::unsetenv("HOME");
    // With no HOME there is no folder to start from, so the card is refused. TearDown puts HOME
    // back.
    EXPECT_EQ(call("save_verse_card", args), "error: unknown path");
}

}  // namespace
}  // namespace eluvora::exports
