// The dispatcher: exact matching, the two modes, argument reading and its errors.
#include "app/dispatcher.hpp"
#include "app/routes.hpp"
#include "host/headless.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace eluvora::app {
namespace {

using namespace commands;

// What one call's answer callback has delivered so far. An answer fills either `value` or `error`,
// and both stay empty until it arrives. `calls` counts the deliveries, so a test can tell a
// command that answered twice from one that answered once, which `called` alone would hide.
struct Answer {
    bool called = false;
    int calls = 0;
    std::optional<std::string> value;
    std::optional<std::string> error;
};

// Runs a dispatcher over two small routes of its own, one for each mode, instead of the program's
// table. Members are destroyed in reverse order of declaration, so the dispatcher goes before the
// pool, the app handle and the windows it was built from; keep that order when adding members.
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() {
        // Set before any call is made: task answers return through the queue of these windows,
        // which `settle` runs.
        app.windows = &windows;
        std::vector<Route> routes = {
            {"get_chapter", Runs::Task, [this](CommandContext& c) -> Result<std::string> {
                 // Raised before the argument is read, so a call with a missing `position` counts
                 // as a run as well. The handler runs on a pool thread, hence the atomic counter;
                 // `main_runs` is touched only on the calling thread and is a plain int.
                 ++task_runs;
                 task_thread = std::this_thread::get_id();
                 auto position = TRY(c.required("position", json::read_string));
                 // The text is put between quotes without escaping, so the positions used here
                 // must contain nothing that JSON would escape.
                 return std::string("\"") + position + "\"";
             }},
            {"echo_main", Runs::MainThread, [this](CommandContext& c) -> Result<std::string> {
                 ++main_runs;
                 // The three reads happen in this order and the first failure returns at once, so
                 // arguments that lack both `flag` and `any` are answered with the error about
                 // `flag`.
                 auto flag = TRY(c.required("flag", json::read_bool));
                 // An absent key and an explicit null both give an empty optional, shown as
                 // `none`; a value that is present must still fit u32.
                 auto count = TRY(c.optional("count", json::read_u32));
                 // This reader accepts whatever it is given, null included, so the only way to
                 // fail here is to leave the key out.
                 auto any = TRY(c.required("any", [](const json::Value& v) -> Result<json::Value> { return v; }));
                 return std::string(flag ? "true" : "false") + "/" + (count ? std::to_string(*count) : "none") + "/" +
                        json::write(any) + "/" + c.window_label();
             }},
        };
        dispatcher = std::make_unique<Dispatcher>(app, std::move(routes), pool);
    }

    // Returns what dispatch returned, which tells whether the name has a route and not whether the
    // command succeeded. The callback keeps a reference to `answer`, so that object must stay
    // alive and in place until the answer has arrived. `args_json` has to parse, because its
    // result is unwrapped without a check.
    bool call(const std::string& name, const std::string& args_json, Answer& answer, const std::string& label = "main") {
        Invocation invocation{name, host::parse_command_arguments(args_json).value(), label, {}};
        return dispatcher->dispatch(std::move(invocation), [&answer](Result<std::string> result) {
            answer.called = true;
            ++answer.calls;
            if (result.ok()) answer.value = result.value();
            else answer.error = result.error();
        });
    }

    // Task answers come back through the main-thread queue.
    void settle(Answer& answer) {
        // Up to 500 rounds with a wait of 10 ms, about five seconds in all, so that a lost answer
        // fails the test's expectations instead of hanging it.
        for (int i = 0; i < 500 && !answer.called; ++i) {
            windows.wait_for_work(std::chrono::milliseconds(10));
            windows.run_pending();
        }
    }

    host::HeadlessWindows windows;
    AppHandle app;
    runtime::WorkerPool pool{4};
    std::unique_ptr<Dispatcher> dispatcher;
    std::atomic<int> task_runs{0};
    int main_runs = 0;
    std::thread::id task_thread;
};

TEST_F(DispatcherTest, NamesMatchOnlyExactly) {
    // Wrong case, a trailing space, one letter short, one letter too many, empty, and a leading
    // space: matching by prefix, trimming or folding case would let at least one of them through.
    for (std::string name : {"Get_chapter", "get_chapter ", "get_chapte", "get_chapterr", "", " get_chapter"}) {
        Answer answer;
        EXPECT_FALSE(call(name, R"({"position":"x"})", answer)) << name;
        // For an unknown name the callback is not called at all; the false result is the only
        // sign, and the text for the page comes from `command_not_found`, checked below.
        EXPECT_FALSE(answer.called) << name;
    }
    // Without this wait the count could be read as zero while a task queued by mistake had yet to
    // run.
    pool.wait_idle();
    EXPECT_EQ(task_runs, 0);
    EXPECT_EQ(host::command_not_found("get_chapte"), "Command get_chapte not found");
}

TEST_F(DispatcherTest, TaskRunsOnThePoolAndAnswersThroughTheMainQueue) {
    Answer answer;
    ASSERT_TRUE(call("get_chapter", R"({"position":"JHN"})", answer));
    // After this the handler has finished, so an answer still missing can only be waiting in the
    // main-thread queue. That makes the next check independent of timing.
    pool.wait_idle();
    EXPECT_FALSE(answer.called) << "answered before the main thread ran the queue";
    settle(answer);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.value, "\"JHN\"");
    // Safe to read without a lock only because the answer has already come back, which happens
    // after the handler stored its thread.
    EXPECT_NE(task_thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, TaskArgumentErrorIsAnsweredAfterDispatchReturned) {
    Answer answer;
    // Dispatch accepts the call although `position` is missing: arguments are read inside the
    // task, so their errors take the same way back as a value does.
    ASSERT_TRUE(call("get_chapter", R"({})", answer));
    settle(answer);
    EXPECT_EQ(answer.error, "invalid args `position` for command `get_chapter`: command get_chapter missing required key position");
}

TEST_F(DispatcherTest, MainThreadCommandAnswersBeforeDispatchReturns) {
    Answer answer;
    // There is no `settle` here: the callback must have run by the time `call` returns. The unread
    // key `extra` is ignored, the absent `count` shows as `none`, and the window label reaches the
    // handler unchanged.
    ASSERT_TRUE(call("echo_main", R"({"flag":true,"any":null,"extra":[1,2]})", answer, "note-editor-3"));
    EXPECT_TRUE(answer.called);
    EXPECT_EQ(answer.value, "true/none/null/note-editor-3");
}

TEST_F(DispatcherTest, ArgumentReading) {
    struct Case {
        const char* args;
        const char* expected;  // the answer or the error
    };
    // A value of the wrong kind is an `invalid type`, while -1 is an integer that does not fit and
    // so an `invalid value`. An array in place of the arguments object acts like an object without
    // keys: `[]` is reported as lacking `flag`.
    const Case cases[] = {
        {R"({"flag":false,"count":null,"any":{"a":1}})", "false/none/{\"a\":1}/main"},
        {R"({"flag":false,"count":7,"any":"x"})", "false/7/\"x\"/main"},
        {R"({"flag":true,"flag":false,"any":0})", "false/none/0/main"},  // repeated key: the last wins
        {R"({"flag":null,"any":0})", "invalid args `flag` for command `echo_main`: invalid type: null, expected a boolean"},
        {R"({"flag":"true","any":0})", "invalid args `flag` for command `echo_main`: invalid type: string \"true\", expected a boolean"},
        {R"({"flag":true})", "invalid args `any` for command `echo_main`: command echo_main missing required key any"},
        {R"({"flag":true,"count":-1,"any":0})", "invalid args `count` for command `echo_main`: invalid value: integer `-1`, expected u32"},
        {R"([])", "invalid args `flag` for command `echo_main`: command echo_main missing required key flag"},
    };
    for (const auto& c : cases) {
        Answer answer;
        ASSERT_TRUE(call("echo_main", c.args, answer)) << c.args;
        // Must hold before the comparison below, which takes the error whenever there is no value
        // and would read an empty optional if neither had been set.
        ASSERT_TRUE(answer.called) << c.args;
        EXPECT_EQ(answer.value ? *answer.value : *answer.error, c.expected) << c.args;
    }
}

// A huge value is quoted by its first hundred bytes only (a multi-byte character is never cut),
// so an error stays short however large the argument was.
TEST_F(DispatcherTest, ArgumentErrorsQuoteAShortPrefix) {
    const std::string huge(10'000'000, 'a');
    const std::string digits(300, '7');  // longer integers are out of range for the reader itself
    // Grows in steps of three bytes until it reaches at least 200: 66 characters give 198, so a
    // 67th is added and the text ends at 201 bytes.
    std::string ethiopic;
    while (ethiopic.size() < 200) ethiopic += "\xE1\x88\x80";  // U+1200, three bytes
    struct Case {
        std::string args;
        std::string expected;
    };
    // The first two texts are single-byte characters and are cut at exactly 100 bytes. In the
    // third, byte 100 falls inside the 34th character, so the cut moves back to 33 whole
    // characters, which is 99 bytes. The ellipsis stands inside the quotation, before its closing
    // mark.
    const Case cases[] = {
        {R"({"flag":")" + huge + R"(","any":0})",
         "invalid args `flag` for command `echo_main`: invalid type: string \"" + huge.substr(0, 100) +
             "\u2026\", expected a boolean"},
        {R"({"flag":true,"count":)" + digits + R"(,"any":0})",
         "invalid args `count` for command `echo_main`: invalid value: integer `" + digits.substr(0, 100) +
             "\u2026`, expected u32"},
        {R"({"flag":")" + ethiopic + R"(","any":0})",
         "invalid args `flag` for command `echo_main`: invalid type: string \"" + ethiopic.substr(0, 99) +
             "\u2026\", expected a boolean"},
    };
    for (const auto& c : cases) {
        Answer answer;
        ASSERT_TRUE(call("echo_main", c.args, answer));
        ASSERT_TRUE(answer.called && answer.error);
        EXPECT_EQ(*answer.error, c.expected);
    }
}

TEST_F(DispatcherTest, ManyTasksEachAnswerOnce) {
    // Sized once and not grown afterwards, because each pending callback holds a reference to its
    // element and a reallocation would leave it dangling.
    std::vector<Answer> answers(40);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(call("get_chapter", "{\"position\":\"" + std::to_string(i) + "\"}", answers[i]));
    }
    // Once the pool is idle all forty answers are queued, so a single pass over the queue delivers
    // them. The tasks may finish in any order; each answer is checked against its own index.
    pool.wait_idle();
    windows.run_pending();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].calls, 1);
        EXPECT_EQ(answers[i].value, "\"" + std::to_string(i) + "\"");
    }
}

TEST(RouteTable, ShellRoutesHaveTheirModes) {
    std::map<std::string, Runs> expected = {
        {"get_startup_state", Runs::MainThread},      {"set_startup_stage", Runs::MainThread},
        {"finish_startup", Runs::MainThread},         {"preview_startup_screen", Runs::MainThread},
        {"open_app_from_splash", Runs::MainThread},   {"cancel_startup", Runs::MainThread},
        {"get_android_accessibility", Runs::Task},    {"set_android_system_bars", Runs::Task},
        {"set_android_reader_fullscreen", Runs::Task}, {"hide_android_keyboard", Runs::Task},
        {"pick_android_documents", Runs::Task},       {"android_content_action", Runs::Task},
        {"android_audio", Runs::Task},                {"android_reminder", Runs::Task},
        {"get_video_player_origin", Runs::MainThread}, {"get_corvane_video_player_url", Runs::MainThread},
        {"set_video_player_catalog", Runs::MainThread}, {"store_manages_updates", Runs::MainThread},
        {"cancel_download", Runs::MainThread},
    };
    auto routes = shell_routes();
    // Compared before the loop, which walks only the routes and would not notice an expected name
    // that has none.
    ASSERT_EQ(routes.size(), expected.size());
    for (const auto& route : routes) {
        auto it = expected.find(std::string(route.name));
        ASSERT_NE(it, expected.end()) << route.name;
        EXPECT_EQ(route.runs, it->second) << route.name;
    }
}

// The names the page may send, as the interface declares them (web/src/native/commandNames.ts,
// which `invoke` is typed by): the quoted names between the list's brackets.
std::set<std::string> page_command_names() {
    // Built from the source folder given at compile time, so the test does not depend on its
    // working directory. A file that cannot be opened gives empty text, hence no markers and an
    // empty set.
    std::ifstream file(std::string(ELUVORA_SOURCE_DIR) + "/web/src/native/commandNames.ts");
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    const auto open = source.find("COMMAND_NAMES = [");
    // Searched from the opening marker onwards, so that an earlier list with the same ending is
    // not taken for this one's end.
    const auto close = source.find("] as const", open);
    std::set<std::string> names;
    if (open == std::string::npos || close == std::string::npos) return names;
    const std::string list = source.substr(open, close - open);
    // Accepts lower-case letters and underscores only. A name with a digit or a capital would be
    // passed over here and show up as a wrong total in the test below.
    const std::regex quoted("\"([a-z_]+)\"");
    // The iterator points into `list`, which therefore has to be a named string that outlives the
    // loop; group 1 is the name without its quotes.
    for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

TEST(RouteTable, EveryRoutedNameIsOneOfTheNinetyAndRoutedOnce) {
    const std::set<std::string> ninety = page_command_names();
    // Stops here if the list could not be read, rather than reporting every route as unknown.
    ASSERT_EQ(ninety.size(), 90u);
    static const std::set<std::string> synchronous = {
        "get_startup_state", "set_startup_stage", "finish_startup", "preview_startup_screen", "open_app_from_splash",
        "cancel_startup", "get_video_player_origin", "get_corvane_video_player_url", "set_video_player_catalog",
        "store_manages_updates", "cancel_download"};
    std::set<std::string> seen;
    for (const auto& route : all_routes()) {
        std::string name(route.name);
        EXPECT_TRUE(ninety.contains(name)) << name << " is not one of the ninety commands";
        EXPECT_TRUE(seen.insert(name).second) << name << " is routed twice";
        // Checks both directions at once: a listed name must run on the main thread, and a name
        // outside the list must not.
        EXPECT_EQ(route.runs == Runs::MainThread, synchronous.contains(name)) << name << " runs in the wrong mode";
    }
    // The loop above shows that the page knows each routed name; this one shows the reverse, so
    // together the two sets must be equal.
    for (const auto& name : ninety) EXPECT_TRUE(seen.contains(name)) << "the page may send " << name << ", which is not routed";
}

}  // namespace
}  // namespace eluvora::app
