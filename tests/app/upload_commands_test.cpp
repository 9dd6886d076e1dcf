// The commands that take a large file through an upload instead of the message channel: each
// imports from its upload exactly what it imports from the inline argument, takes only an
// upload issued for itself and its window, and reads a text upload as UTF-8 or refuses it
// with its own sentence.
#include "app/routes.hpp"
#include "backup/backup_fixture.hpp"
#include "host/uploads.hpp"
#include "media/fixtures.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/json.hpp"
#include "support/route_call.hpp"
#include "support/temp_folder.hpp"
#include "translations/usx_test_support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace eluvora;
using eluvora::testing::answer_text;
using eluvora::testing::call_route;

std::string json_quoted(std::string_view text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

const std::string NOTE_DOC = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Grace"}]}]})";
const std::string METADATA = R"({"name":"Upload Test","abbreviation":"UPT","language":"en","attribution":"","direction":"ltr"})";

// One command that takes an upload. `payload` is what the page sends, made on a library of
// its own where needed; `inline_args` sends it in the message, `upload_args` names the upload
// instead; `state` reads back what the import stored.
struct UploadCase {
    std::string command;
    std::function<std::string(commands::AppHandle&)> payload;
    std::function<std::string(const std::string&)> inline_args;
    std::function<std::string(const std::string&)> upload_args;
    std::string state;
    bool text = true;              // the upload is read as UTF-8 text
    std::string unreadable = "";  // the sentence for an upload that is not UTF-8
};

std::string note_library_export(commands::AppHandle& app, const std::string& command) {
    EXPECT_TRUE(call_route(app, "save_note", R"({"request":{"verses":[],"title":"Kept","content":)" + NOTE_DOC +
                                                 R"(,"tags":["psalm"]}})")
                    .ok());
    auto exported = call_route(app, command, "{}");
    EXPECT_TRUE(exported.ok()) << answer_text(exported);
    if (!exported.ok()) return std::string();
    // The study export is the data the page wraps into its backup file.
    return command == "get_study_backup" ? backup::testing::envelope(*exported, 8) : *exported;
}

std::string contents_args(const std::string& payload) { return R"({"contents":)" + json_quoted(payload) + "}"; }
std::string upload_only(const std::string& token) { return R"({"upload":")" + token + R"("})"; }

std::vector<UploadCase> upload_cases() {
    const std::string usx_request = R"({"metadata":)" + METADATA + R"(,"files":[{"name":"GEN.usx","content":)" +
                                    json_quoted(usx_testing::book_usx("GEN")) + "}]}";
    const std::string json_bible =
        R"({"format":"eluvora-json","version":1,"books":{"GEN":{"name":"Genesis","chapters":{"1":{"1":"In the beginning"}}}}})";
    const std::string commentary = R"({"John 3:16":[{"author":"Upload Author","quote":"For God so loved","source":"Sermons"}]})";
    return {
        {"restore_notes", [](commands::AppHandle& app) { return note_library_export(app, "get_notes_backup"); },
         contents_args, upload_only, "get_notes", true, "This file is not a valid notes backup."},
        {"preview_study_restore", [](commands::AppHandle& app) { return note_library_export(app, "get_study_backup"); },
         contents_args, upload_only, "get_notes", true, "Choose a valid Eluvora study backup."},
        {"restore_study", [](commands::AppHandle& app) { return note_library_export(app, "get_study_backup"); },
         contents_args, upload_only, "get_notes", true, "Choose a valid Eluvora study backup."},
        {"import_usx", [usx_request](commands::AppHandle&) { return usx_request; },
         [](const std::string& payload) { return R"({"request":)" + payload + "}"; }, upload_only, "get_library", true,
         "The USX import request is not UTF-8 text."},
        {"import_json_bible", [json_bible](commands::AppHandle&) { return json_bible; },
         [](const std::string& payload) { return R"({"metadata":)" + METADATA + R"(,"contents":)" + json_quoted(payload) + "}"; },
         [](const std::string& token) { return R"({"metadata":)" + METADATA + R"(,"upload":")" + token + R"("})"; },
         "get_library", true, "Invalid Bible JSON: the file is not UTF-8 text."},
        {"import_passage_commentaries", [commentary](commands::AppHandle&) { return commentary; },
         [](const std::string& payload) { return R"({"name":"Sermons.json","contents":)" + json_quoted(payload) + "}"; },
         [](const std::string& token) { return R"({"name":"Sermons.json","upload":")" + token + R"("})"; },
         "get_commentary_sources", true, "Invalid commentary JSON: the file is not UTF-8 text."},
        {"import_media_file", [](commands::AppHandle&) { return eluvora::testing::media_samples().at("mp3"); },
         [](const std::string& payload) {
             return R"({"input":{"id":"m1","name":"tone.mp3","data":")" + encode_base64(payload) + R"("}})";
         },
         [](const std::string& token) { return R"({"input":{"id":"m1","name":"tone.mp3","upload":")" + token + R"("}})"; },
         "get_media_library", false},
    };
}

class UploadCommands : public ::testing::Test {
protected:
    void SetUp() override { set_clock_for_testing([] { return Milliseconds(1'700'000'000'000); }); }
    void TearDown() override { set_clock_for_testing({}); }

    // A fresh library in a folder of its own, sharing the one upload folder.
    commands::AppHandle library(const std::string& name) {
        commands::AppHandle app;
        app.data_dir = (folder.path() / name).string();
        app.library_path = app.data_dir + "/library.sqlite";
        app.uploads = &uploads;
        return app;
    }
    // What the page does: an upload issued for `command` in `window`, its body sent whole.
    std::string send(const std::string& command, const std::string& bytes, const std::string& window = "main") {
        auto issued = uploads.issue(command, window, 200'000'000);
        EXPECT_TRUE(issued.ok());
        auto begun = uploads.begin_receive("PUT", "/upload/" + issued->token, bytes.size());
        auto* receiver = std::get_if<std::unique_ptr<host::UploadReceiver>>(&begun);
        EXPECT_TRUE(receiver);
        if (!receiver) return issued->token;
        EXPECT_TRUE((*receiver)->write(bytes).ok());
        EXPECT_TRUE((*receiver)->finish().ok());
        return issued->token;
    }
    static std::string call(commands::AppHandle& app, const std::string& name, const std::string& args,
                            const std::string& window = "main") {
        eluvora::testing::RouteCaller caller;
        host::Windows* windows = caller.app().windows;
        caller.app() = app;
        caller.app().windows = windows;
        return answer_text(caller.call(name, args, window));
    }
    // The stored state with the library's own folder named alike, so two libraries compare.
    static std::string state(commands::AppHandle& app, const std::string& command) {
        std::string text = call(app, command, "{}");
        for (std::size_t at; (at = text.find(app.data_dir)) != std::string::npos;) text.replace(at, app.data_dir.size(), "<data>");
        return text;
    }

    test_support::TempFolder folder;
    host::Uploads uploads{(folder.path() / "uploads").string()};
};

TEST_F(UploadCommands, EveryUploadCommandIsRoutedAndTested) {
    std::set<std::string> tested;
    for (const UploadCase& c : upload_cases()) tested.insert(c.command);
    tested.insert("import_study_resources");  // with the study documents' own tests
    tested.insert("save_export");             // with the exports' own tests: it keeps the bytes exactly
    eluvora::testing::RouteCaller caller;
    for (const auto& [command, limit] : commands::upload_limits()) {
        EXPECT_TRUE(caller.route(command)) << command;
        EXPECT_TRUE(tested.erase(command)) << command << " takes uploads but has no case here";
        EXPECT_GT(limit, 0u) << command;
    }
    EXPECT_TRUE(tested.empty());
}

TEST_F(UploadCommands, AnUploadImportsWhatTheInlineArgumentImports) {
    for (const UploadCase& c : upload_cases()) {
        SCOPED_TRACE(c.command);
        auto source = library(c.command + "-source");
        const std::string payload = c.payload(source);
        auto by_message = library(c.command + "-inline");
        auto by_upload = library(c.command + "-upload");
        const std::string inline_answer = call(by_message, c.command, c.inline_args(payload));
        EXPECT_EQ(inline_answer.rfind("error:", 0), std::string::npos) << inline_answer;
        // A text file may begin with a byte-order mark, which reading it as text drops.
        const std::string sent = c.text ? "\xEF\xBB\xBF" + payload : payload;
        EXPECT_EQ(call(by_upload, c.command, c.upload_args(send(c.command, sent))), inline_answer);
        EXPECT_EQ(state(by_upload, c.state), state(by_message, c.state));
    }
    EXPECT_EQ(uploads.pending(), 0u);
}

TEST_F(UploadCommands, TakesOnlyAnUploadIssuedForItselfAndItsWindowAndOnlyOnce) {
    const std::string unavailable = "error: " + std::string(host::UPLOAD_UNAVAILABLE);
    for (const UploadCase& c : upload_cases()) {
        SCOPED_TRACE(c.command);
        auto app = library(c.command);
        const std::string payload = c.payload(app);
        const std::string before = state(app, c.state);
        const std::string other = c.command == "restore_notes" ? "restore_study" : "restore_notes";
        EXPECT_EQ(call(app, c.command, c.upload_args(send(other, payload))), unavailable);
        EXPECT_EQ(call(app, c.command, c.upload_args(send(c.command, payload, "note-7"))), unavailable);
        EXPECT_EQ(call(app, c.command, c.upload_args(std::string(64, 'a'))), unavailable);
        EXPECT_EQ(state(app, c.state), before);

        const std::string token = send(c.command, payload);
        EXPECT_EQ(call(app, c.command, c.upload_args(token)).rfind("error:", 0), std::string::npos);
        EXPECT_EQ(call(app, c.command, c.upload_args(token)), unavailable);
    }
    // The upload must stand in for the inline text, not come beside it.
    auto app = library("both");
    EXPECT_NE(call(app, "restore_notes", R"({"contents":"{}","upload":")" + send("restore_notes", "{}") + R"("})")
                  .find("invalid args `contents` for command `restore_notes`"),
              std::string::npos);
    // A host without uploads refuses a token with the same sentence.
    app.uploads = nullptr;
    EXPECT_EQ(call(app, "restore_notes", upload_only(std::string(64, 'b'))), unavailable);
}

TEST_F(UploadCommands, ATextUploadThatIsNotUtf8GetsTheCommandsSentence) {
    // A stray continuation byte, a truncated sequence at the end, an encoded surrogate, and
    // UTF-16 with its byte-order mark.
    const std::vector<std::string> not_utf8 = {"{\"a\":\"\x80\"}", "{\"a\":\"\xE2\x82", "\"\xED\xA0\x80\"",
                                               std::string("\xFF\xFE{\0}\0", 6)};
    for (const UploadCase& c : upload_cases()) {
        if (!c.text) continue;
        SCOPED_TRACE(c.command);
        auto app = library(c.command);
        for (const std::string& bytes : not_utf8)
            EXPECT_EQ(call(app, c.command, c.upload_args(send(c.command, bytes))), "error: " + c.unreadable);
    }
}

}  // namespace

// The page's form of import_usx: the books' texts back to back in one upload, each named with its
// length in bytes beside the metadata; it installs what the request with the same books does.
TEST_F(UploadCommands, UsxBooksBackToBackInstallWhatTheirRequestInstalls) {
    const std::string genesis = usx_testing::book_usx("GEN", 2, 3), exodus = usx_testing::book_usx("EXO", 1, 2, "Éxodo");
    const std::string request = R"({"request":{"metadata":)" + METADATA + R"(,"files":[{"name":"GEN.usx","content":)" +
                                json_quoted(genesis) + R"(},{"name":"EXO.usx","content":)" + json_quoted(exodus) + "}]}}";
    auto books = [&](std::size_t first, std::size_t second, const std::string& token) {
        return R"({"metadata":)" + METADATA + R"(,"files":[{"name":"GEN.usx","bytes":)" + std::to_string(first) +
               R"(},{"name":"EXO.usx","bytes":)" + std::to_string(second) + R"(}],"upload":")" + token + R"("})";
    };
    auto by_request = library("usx-request");
    auto by_books = library("usx-books");
    const std::string answer = call(by_request, "import_usx", request);
    ASSERT_EQ(answer.rfind("error:", 0), std::string::npos) << answer;
    EXPECT_EQ(call(by_books, "import_usx", books(genesis.size(), exodus.size(), send("import_usx", genesis + exodus))), answer);
    EXPECT_EQ(state(by_books, "get_library"), state(by_request, "get_library"));

    // Lengths that cut the upload elsewhere than its size, or a book that is not UTF-8, install
    // nothing and take the upload all the same.
    const std::string unreadable = "error: The USX import request is not UTF-8 text.";
    auto refused = library("usx-refused");
    const std::string before = state(refused, "get_library");
    for (const auto& [first, second, bytes] : std::vector<std::tuple<std::size_t, std::size_t, std::string>>{
             {genesis.size(), exodus.size() - 1, genesis + exodus},
             {genesis.size(), exodus.size() + 1, genesis + exodus},
             {genesis.size() + 1, exodus.size(), genesis + "\xC3" + exodus},
         }) {
        EXPECT_EQ(call(refused, "import_usx", books(first, second, send("import_usx", bytes))), unreadable);
    }
    EXPECT_EQ(state(refused, "get_library"), before);
    // The books stand in for the request, not beside it.
    const std::string both = R"({"request":{},"metadata":)" + METADATA + R"(,"files":[],"upload":")" + send("import_usx", "") + R"("})";
    EXPECT_NE(call(refused, "import_usx", both).find("invalid args `request` for command `import_usx`"), std::string::npos);
    EXPECT_EQ(uploads.pending(), 1u);  // the upload named beside a request is left to expire
}
