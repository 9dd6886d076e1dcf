// The fourteen note commands through the dispatcher: argument keys, reply JSON, the window
// rule read from the calling window (never from the arguments), and the note windows.
#include "notes/routes.hpp"
#include "notes_fixture.hpp"
#include "support/route_call.hpp"

#include <set>

namespace eluvora::notes {
namespace {

using namespace testing;

// Drives the note commands by name, passing argument JSON and the label of the calling window, and
// compares the reply or error text. Each test starts from the seeded library, and the caller
// shares the fixture's path and fake windows, so a test can open a window, run a command and then
// read what was created, shown, focused or emitted. Refusals go through call, which hands back the
// raw result; ok_call records a failure when a command is refused, and new_note builds on it to
// get a note's id.
class NoteRoutes : public NotesLibrary {
protected:
    // The base constructor has already set path and m_caller exists before this body runs, so the
    // commands open the same file that SetUp seeds and rows() reads.
    NoteRoutes() { m_caller.app().library_path = path; }

    Result<std::string> call(const std::string& name, const std::string& args, const std::string& label = "main") {
        return m_caller.call(name, args, label);
    }
    std::string ok_call(const std::string& name, const std::string& args, const std::string& label = "main") {
        auto answer = call(name, args, label);
        EXPECT_TRUE(answer.ok()) << name << ": " << error_of(answer);
        // The failure above is not fatal, so the empty text lets the test go on to its other
        // checks.
        return answer.ok() ? *answer : "";
    }
    std::int64_t new_note(const std::string& title) {
        // The title is pasted into the JSON as it is, so it must not hold quotes or backslashes.
        // The body is "x" because save_note refuses an empty document.
        auto note = value(ok_call("save_note", R"({"request":{"verses":[],"title":")" + title + R"(","content":)" + doc("x") + "}}"));
        return std::stoll(note.find("id")->text);
    }

private:
    // Keeps the address of the base class's windows, which is built before this member and
    // destroyed after it.
    eluvora::testing::RouteCaller m_caller{commands::notes_routes(), 64, &windows};
};

TEST_F(NoteRoutes, FourteenTaskCommands) {
    std::set<std::string> names;
    for (const commands::Route& route : commands::notes_routes()) {
        names.insert(std::string(route.name));
        EXPECT_EQ(route.runs, commands::Runs::Task) << route.name;
    }
    // Comparing sets leaves the order of registration free, while a missing, extra or renamed
    // command fails.
    EXPECT_EQ(names, (std::set<std::string>{"get_notes", "save_note", "delete_note", "link_note_passage",
                                            "open_note_window", "focus_note_window", "show_note_source",
                                            "get_note_drafts", "autosave_note", "delete_note_draft", "get_notebooks",
                                            "save_notebook", "delete_notebook", "move_notes_to_notebook"}));
}

TEST_F(NoteRoutes, NoteCommandsAnswerTheirJson) {
    EXPECT_EQ(ok_call("get_notes", "{}"), "[]");
    EXPECT_EQ(error_of(call("save_note", "{}")),
              "invalid args `request` for command `save_note`: command save_note missing required key request");
    EXPECT_NE(error_of(call("save_note", R"({"request":{"verses":[],"title":"t"}})")).find("missing field `content`"),
              std::string::npos);
    // A request may also be an array in member order: id, position, verses, title, content. The
    // last two, tags and notebookId, are left off here and take their defaults.
    const std::string saved = ok_call("save_note", R"({"request":[null,null,[],"Title",)" + doc("body") + "]}");
    // The first 19 characters end at the quote that opens the link key, so the key's own digits
    // stay out of the comparison.
    EXPECT_EQ(saved.substr(0, 19), R"({"id":1,"linkKey":")");
    auto note = value(saved);
    EXPECT_EQ(note.find("plainText")->text, "body");
    EXPECT_TRUE(note.find("content")->is_object());
    EXPECT_EQ(value(ok_call("get_notes", "{}")).items.size(), 1u);

    // The verses go in as 2a, 1 and come back as 1, 2a. The book name, abbreviation, language and
    // direction are not in the arguments; they are read from the library.
    const std::string linked =
        ok_call("link_note_passage", R"({"id":1,"position":{"translationId":2,"bookCode":"GEN","chapter":1},"verses":["2a","1"]})");
    EXPECT_NE(linked.find(R"("translationId":2,"bookCode":"GEN","chapter":1,"verses":["1","2a"],"bookName":"Genesis","abbreviation":"SEC","language":"am","direction":"rtl")"),
              std::string::npos)
        << linked;
    EXPECT_EQ(ok_call("delete_note", R"({"id":1})"), "null");
    // Deleting a note that is already gone succeeds too, so a repeated delete is no error.
    EXPECT_EQ(ok_call("delete_note", R"({"id":1})"), "null");
    EXPECT_NE(error_of(call("delete_note", R"({"id":"1"})")).find("invalid args `id` for command `delete_note`"),
              std::string::npos);
}

TEST_F(NoteRoutes, DraftAndNotebookCommands) {
    EXPECT_EQ(ok_call("get_note_drafts", "{}"), "[]");
    // An empty paragraph, which save_note would refuse, is still kept as a draft, and the reply
    // then has a null note.
    const std::string autosaved = ok_call("autosave_note", R"({"key":"k1","request":{"verses":[],"title":"","content":)" + doc("") + "}}");
    EXPECT_EQ(autosaved.substr(0, 32), R"({"note":null,"draft":{"key":"k1")");
    EXPECT_EQ(value(ok_call("get_note_drafts", "{}")).items.size(), 1u);
    EXPECT_EQ(ok_call("delete_note_draft", R"({"key":"k1"})"), "null");
    EXPECT_EQ(ok_call("get_note_drafts", "{}"), "[]");

    // A null id and a missing id both create a notebook, and the name is trimmed; a number renames
    // the notebook with that id.
    EXPECT_EQ(ok_call("save_notebook", R"({"id":null,"name":" Psalms "})"), R"({"id":1,"name":"Psalms"})");
    EXPECT_EQ(ok_call("save_notebook", R"({"name":"Gospels"})"), R"({"id":2,"name":"Gospels"})");
    EXPECT_EQ(ok_call("save_notebook", R"({"id":2,"name":"Letters"})"), R"({"id":2,"name":"Letters"})");
    // Letters comes first although its id is the higher one, so the list does not follow ascending
    // ids.
    EXPECT_EQ(ok_call("get_notebooks", "{}"), R"([{"id":2,"name":"Letters"},{"id":1,"name":"Psalms"}])");
    std::int64_t id = new_note("n");
    const std::string moved = ok_call("move_notes_to_notebook", R"({"ids":[)" + std::to_string(id) + R"(],"notebookId":1})");
    EXPECT_NE(moved.find(R"("notebookId":1)"), std::string::npos) << moved;
    EXPECT_EQ(ok_call("delete_notebook", R"({"id":1})"), "null");
    // Deleting the notebook keeps its note, which becomes unfiled.
    EXPECT_NE(ok_call("get_notes", "{}").find(R"("notebookId":null)"), std::string::npos);
    // An empty list falls below the lower bound of one note and is refused, not treated as nothing
    // to do.
    EXPECT_EQ(error_of(call("move_notes_to_notebook", R"({"ids":[],"notebookId":null})")),
              "Choose between 1 and 2,000 notes to move.");
}

TEST_F(NoteRoutes, DeeplyNestedContentIsRefusedWithoutCrashing) {
    // 55 nested blockquotes (110 JSON levels): within the argument reader's 127 levels, far past
    // the document's 32.
    std::string open, close;
    for (int i = 0; i < 55; ++i) {
        open += R"({"type":"blockquote","content":[)";
        close += "]}";
    }
    const std::string deep = R"({"type":"doc","content":[)" + open + R"({"type":"paragraph"})" + close + "]}";
    EXPECT_EQ(error_of(call("save_note", R"({"request":{"verses":[],"title":"t","content":)" + deep + "}}")),
              "This document is nested too deeply.");
    EXPECT_EQ(error_of(call("autosave_note", R"({"key":"k","request":{"verses":[],"title":"t","content":)" + deep + "}}")),
              "This document is nested too deeply.");
    // Deep values where the walk does not look (an attribute of a paragraph) are kept as they are
    // and read back.
    std::string arrays(110, '[');
    arrays += std::string(110, ']');
    // Six levels enclose the arrays: arguments, request, document, its content array, the
    // paragraph and attrs. With the 110 arrays that makes 116, still within the argument reader's
    // limit.
    const std::string padded = R"({"type":"doc","content":[{"type":"paragraph","attrs":{"pad":)" + arrays +
                               R"(},"content":[{"type":"text","text":"deep"}]}]})";
    EXPECT_TRUE(call("autosave_note", R"({"key":"k","request":{"verses":[],"title":"t","content":)" + padded + "}}").ok());
    // One autosave stored the document twice, as a note and as a draft, so both lists must give
    // the nested value back.
    EXPECT_NE(ok_call("get_notes", "{}").find(arrays), std::string::npos);
    EXPECT_NE(ok_call("get_note_drafts", "{}").find(arrays), std::string::npos);
}

TEST_F(NoteRoutes, TheWindowRuleUsesTheCallersLabel) {
    std::int64_t id = new_note("n");
    const std::string label = "note-editor-" + std::to_string(id);
    windows.open(label);
    // The arguments name the note's own window. Both calls below send this same text, so only the
    // label of the caller can explain the different answers.
    const std::string args = R"({"id":)" + std::to_string(id) + R"(,"windowLabel":")" + label + R"("})";
    EXPECT_EQ(error_of(call("delete_note", args, "main")), "This note is open in another window.");
    EXPECT_EQ(ok_call("delete_note", args, label), "null");
}

TEST_F(NoteRoutes, OpenNoteWindowCreatesOnceThenFocuses) {
    // Zero, negative and unknown ids share one sentence, and none of them may leave a window
    // behind.
    EXPECT_EQ(error_of(call("open_note_window", R"({"id":0})")), "This note is unavailable.");
    EXPECT_EQ(error_of(call("open_note_window", R"({"id":-5})")), "This note is unavailable.");
    EXPECT_EQ(error_of(call("open_note_window", R"({"id":3})")), "This note is unavailable.");
    EXPECT_TRUE(windows.created.empty());

    std::int64_t untitled = new_note("");
    std::int64_t titled = new_note("Sermon draft");
    const std::string label = "note-editor-" + std::to_string(untitled);
    // Focusing a note that has no window answers false instead of failing.
    EXPECT_EQ(ok_call("focus_note_window", R"({"id":)" + std::to_string(untitled) + "}"), "false");
    EXPECT_EQ(ok_call("open_note_window", R"({"id":)" + std::to_string(untitled) + "}"), "null");
    ASSERT_EQ(windows.created.size(), 1u);
    // This reference points into a vector that grows when the next window is created, so it must
    // not be used after that call.
    const host::WindowConfig& config = windows.created[0];
    EXPECT_EQ(config.label, label);
    EXPECT_EQ(config.page, "index.html");
    // The note has an empty title, so the window gets the fallback title.
    EXPECT_EQ(config.title, "Eluvora \u00B7 Note");
    EXPECT_EQ(config.width, 980);
    EXPECT_EQ(config.height, 780);
    EXPECT_EQ(config.min_width, 480);
    EXPECT_EQ(config.min_height, 420);

    // A second open brings the window forward instead of making another.
    EXPECT_EQ(ok_call("open_note_window", R"({"id":)" + std::to_string(untitled) + "}"), "null");
    EXPECT_EQ(windows.created.size(), 1u);
    // One entry only: creating the window records no show, so this one comes from the second open.
    EXPECT_EQ(windows.shown, (std::vector<std::string>{label}));
    EXPECT_EQ(windows.focused, (std::vector<std::string>{label}));
    EXPECT_EQ(ok_call("focus_note_window", R"({"id":)" + std::to_string(untitled) + "}"), "true");

    EXPECT_EQ(ok_call("open_note_window", R"({"id":)" + std::to_string(titled) + "}"), "null");
    EXPECT_EQ(windows.created.at(1).title, "Sermon draft");

    // A failed focus is the host's text; the show before it stays done.
    windows.fail_focus.insert(label);
    EXPECT_EQ(error_of(call("focus_note_window", R"({"id":)" + std::to_string(untitled) + "}")), "window focus failed");
    // The three shows are the second open, the focus that answered true and the one that just
    // failed. Creating the titled note's window adds none.
    EXPECT_EQ(windows.shown.size(), 3u);
}

TEST_F(NoteRoutes, ShowNoteSourceSendsTheValueUnchangedToMain) {
    // Without a main window the command is refused before anything is emitted.
    EXPECT_EQ(error_of(call("show_note_source", R"({"source":{"type":"note","key":"k"}})")), "The main Eluvora window is closed.");
    EXPECT_TRUE(windows.emitted.empty());
    windows.open("main");
    // The caller is a note window, yet the event still goes to main.
    EXPECT_EQ(ok_call("show_note_source", R"({"source":{"type":"bible","citation":{"z":1,"a":[1.50,"x"]}}})", "note-editor-4"), "null");
    EXPECT_EQ(ok_call("show_note_source", R"({"source":7})"), "null");
    ASSERT_EQ(windows.emitted.size(), 2u);
    EXPECT_EQ(windows.emitted[0].label, "main");
    EXPECT_EQ(windows.emitted[0].event, "open-note-source");
    // Members keep the order they were sent in, z before a, unlike stored note content, which is
    // put in key order. Only the number's spelling changes, from 1.50 to 1.5.
    EXPECT_EQ(windows.emitted[0].payload, R"({"type":"bible","citation":{"z":1,"a":[1.5,"x"]}})");
    EXPECT_EQ(windows.emitted[1].payload, "7");
    EXPECT_EQ(windows.shown, (std::vector<std::string>{"main", "main"}));
    EXPECT_EQ(windows.focused, (std::vector<std::string>{"main", "main"}));
    EXPECT_NE(error_of(call("show_note_source", "{}")).find("missing required key source"), std::string::npos);
}

}  // namespace
}  // namespace eluvora::notes
