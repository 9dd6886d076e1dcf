// Start-up status, the splash hand-over and the window rules, on the headless host.
#include "app/startup.hpp"
#include "host/headless.hpp"

#include <gtest/gtest.h>

namespace eluvora::startup {
namespace {

// Puts the start-up state on a headless host with both windows open. The state is created in
// `start` and not in a constructor, because the preview flag has to be known when it is built;
// until a test calls `start`, the pointer is null.
class StartupTest : public ::testing::Test {
protected:
    void start(bool preview = false) {
        state = std::make_unique<StartupState>(preview);
        // Installed before the windows are created, so that no event of theirs is missed. This is
        // the way a closed window reaches the start-up rules, including the one that ends the
        // program.
        windows.set_window_event_hook([this](const std::string& label, host::WindowEvent event) {
            handle_window_event(windows, *state, label, event);
        });
        // Fatal gtest assertions can only be used in a function returning void, which is why
        // `start` reports nothing to its caller.
        ASSERT_TRUE(windows.create(main_window_config()).ok());
        ASSERT_TRUE(windows.create(splash_window_config()).ok());
    }

    // The payloads in the order they were sent, with other events left out, so a test can compare
    // the whole sequence and so also catch an extra or missing report.
    std::vector<std::string> progress_payloads() {
        std::vector<std::string> out;
        for (const auto& e : windows.events()) {
            if (e.event == "startup-progress") out.push_back(e.payload);
        }
        return out;
    }

    host::HeadlessWindows windows;
    std::unique_ptr<StartupState> state;
};

TEST(StartupFlag, OnlyTheExactArgumentSetsPreview) {
    struct Case {
        std::vector<const char*> args;
        bool preview;
    };
    // The flag counts at any position and may be repeated, but only as a whole argument in this
    // exact spelling: a suffix, an added value or other capitals do not match. The bytes FF FE are
    // not valid UTF-8 and must simply fail to match.
    const Case cases[] = {
        {{"eluvora"}, false},
        {{"eluvora", "--preview-splash"}, true},
        {{"eluvora", "--automation", "--preview-splash", "--preview-splash"}, true},
        {{"--preview-splash"}, true},  // the program's own name is examined too
        {{"eluvora", "--Preview-Splash"}, false},
        {{"eluvora", "--preview-splash=1"}, false},
        {{"eluvora", "--preview-splashx"}, false},
        {{"eluvora", "\xff\xfe", "x"}, false},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        // The cast only satisfies the type of `argv`; these are string literals, so the function
        // must not write to them. No null pointer is appended either, so it has to stop at the
        // count.
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(has_preview_flag(static_cast<int>(argv.size()), argv.data()), c.preview) << c.args.back();
    }
}

TEST(StartupStageReader, NamesAndSingleKeyObjects) {
    // A stage may come as a plain string or as an object with one key whose value is null.
    EXPECT_EQ(*read_startup_stage(json::parse(R"("workspace")").value()), StartupStage::Workspace);
    EXPECT_EQ(*read_startup_stage(json::parse(R"({"failed":null})").value()), StartupStage::Failed);
    // Names are matched with their case, so a capital makes an unknown variant, and the error
    // lists the accepted names.
    auto capital = read_startup_stage(json::Value::from_string("Library"));
    ASSERT_FALSE(capital.ok());
    EXPECT_EQ(capital.error(),
              "unknown variant `Library`, expected one of `starting`, `library`, `study`, `workspace`, `ready`, `failed`");
    // Refused in turn: two keys, since the stage would be ambiguous; a key whose value is not
    // null; and a value that is neither a string nor an object.
    EXPECT_FALSE(read_startup_stage(json::parse(R"({"ready":null,"failed":null})").value()).ok());
    EXPECT_FALSE(read_startup_stage(json::parse(R"({"ready":1})").value()).ok());
    EXPECT_FALSE(read_startup_stage(json::parse("3").value()).ok());
}

TEST_F(StartupTest, InitialStatusAndWindows) {
    start();
    EXPECT_EQ(serialize(get_startup_state(*state)), R"({"stage":"starting","preview":false,"complete":false})");
    auto main = windows.window("main");
    auto splash = windows.window("splash");
    ASSERT_TRUE(main && splash);
    // Both windows exist from the beginning and only the splash can be seen, so finishing start-up
    // has to show the main window, not create it.
    EXPECT_FALSE(main->visible);
    EXPECT_TRUE(splash->visible);
    EXPECT_EQ(main->config.page, "index.html");
    EXPECT_EQ(splash->config.page, "splash.html");
    EXPECT_EQ(splash->width, 720);
    EXPECT_EQ(splash->height, 440);
    EXPECT_TRUE(splash->config.transparent && splash->config.always_on_top && splash->config.skip_taskbar);
    EXPECT_FALSE(main->config.decorations || splash->config.decorations);
}

TEST_F(StartupTest, StagesReachTheSplashInOrderUntilComplete) {
    start();
    // Workspace is reported before Library on purpose: stages are passed on as they come, with no
    // sorting and no refusal to go back.
    ASSERT_TRUE(set_startup_stage(windows, *state, "main", StartupStage::Workspace).ok());
    ASSERT_TRUE(set_startup_stage(windows, *state, "main", StartupStage::Library).ok());
    ASSERT_TRUE(set_startup_stage(windows, *state, "main", StartupStage::Ready).ok());
    EXPECT_FALSE(windows.window("main")->visible) << "a ready stage report does not finish start-up";
    ASSERT_TRUE(finish_startup(windows, *state, "main", false).ok());
    // Still answered with success, but ignored once start-up is complete: it sends no event and
    // leaves the stage at `ready`. That is why five calls give four payloads.
    ASSERT_TRUE(set_startup_stage(windows, *state, "main", StartupStage::Library).ok());
    // The last payload comes from `finish_startup` itself, the one step that turns `complete` to
    // true.
    EXPECT_EQ(progress_payloads(), (std::vector<std::string>{
                                       R"({"stage":"workspace","preview":false,"complete":false})",
                                       R"({"stage":"library","preview":false,"complete":false})",
                                       R"({"stage":"ready","preview":false,"complete":false})",
                                       R"({"stage":"ready","preview":false,"complete":true})",
                                   }));
    EXPECT_EQ(serialize(state->status()), R"({"stage":"ready","preview":false,"complete":true})");
}

TEST_F(StartupTest, FinishShowsMainClosesSplashAndFocusesMain) {
    start();
    ASSERT_TRUE(finish_startup(windows, *state, "main", false).ok());
    EXPECT_TRUE(windows.window("main")->visible);
    // A lower bound, because how often the window is focused on the way is not part of the rule.
    EXPECT_GE(windows.window("main")->focused, 1);
    EXPECT_FALSE(windows.exists("splash"));
    // Closing the splash runs the window event hook, which ends the program if the main window has
    // not been shown yet. Main must therefore be marked as shown before the splash is closed.
    EXPECT_FALSE(windows.exit_code()) << "closing the splash after main was shown must not end the program";
    EXPECT_TRUE(state->main_window_shown());
    // A second finish (failed) rewrites the stage and shows main again; no splash, no event.
    windows.clear_events();
    ASSERT_TRUE(finish_startup(windows, *state, "main", true).ok());
    EXPECT_EQ(serialize(state->status()), R"({"stage":"failed","preview":false,"complete":true})");
    EXPECT_TRUE(progress_payloads().empty());
}

TEST_F(StartupTest, PreviewFlagKeepsMainHidden) {
    start(true);
    // With the preview flag, finishing records the stage and completion but touches neither
    // window; the splash stays until someone acts on it.
    ASSERT_TRUE(finish_startup(windows, *state, "main", false).ok());
    EXPECT_FALSE(windows.window("main")->visible);
    EXPECT_TRUE(windows.exists("splash"));
    EXPECT_EQ(serialize(state->status()), R"({"stage":"ready","preview":true,"complete":true})");
    // Opening the app from the splash is what ends a preview: it shows main and closes the splash,
    // as finishing does without the flag.
    ASSERT_TRUE(open_app_from_splash(windows, *state, "splash").ok());
    EXPECT_TRUE(windows.window("main")->visible);
    EXPECT_FALSE(windows.exists("splash"));
}

// "Open app" on a main page that never reported: its load may have been lost (a blank page), so
// it is loaded again, and the window carries the system's frame until the page reports, so that
// it can be closed whatever the page does. A page that reported is left as it is.
TEST_F(StartupTest, OpenAppLoadsAMainPageThatNeverReportedAgainInAFrame) {
    start();
    ASSERT_TRUE(open_app_from_splash(windows, *state, "splash").ok());
    auto main = *windows.window("main");
    EXPECT_TRUE(main.visible);
    // One load from creating the window and one from loading it again.
    EXPECT_EQ(main.page_loads, 2);
    EXPECT_TRUE(main.decorated);
    EXPECT_FALSE(windows.exists("splash"));
    EXPECT_FALSE(windows.exit_code());
    // The page loaded again reports: its own title bar takes the frame's place.
    ASSERT_TRUE(set_startup_stage(windows, *state, "main", StartupStage::Library).ok());
    EXPECT_FALSE(windows.window("main")->decorated);
    ASSERT_TRUE(finish_startup(windows, *state, "main", false).ok());
    EXPECT_FALSE(windows.window("main")->decorated);
    // Finishing after the report causes no further load.
    EXPECT_EQ(windows.window("main")->page_loads, 2);

    // Either kind of report counts, a stage or the finish itself. In both runs the page has been
    // heard from, so opening the app leaves it at its first load and without a frame.
    for (bool finished : {false, true}) {
        // A fresh host for each run, so that load counts start anew. No event hook is installed,
        // so closing this splash does not go through the exit rule.
        host::HeadlessWindows other;
        StartupState other_state(true);  // preview: finishing leaves main hidden
        ASSERT_TRUE(other.create(main_window_config()).ok());
        ASSERT_TRUE(other.create(splash_window_config()).ok());
        if (finished) {
            ASSERT_TRUE(finish_startup(other, other_state, "main", false).ok());
        } else {
            ASSERT_TRUE(set_startup_stage(other, other_state, "main", StartupStage::Study).ok());
        }
        ASSERT_TRUE(open_app_from_splash(other, other_state, "splash").ok());
        EXPECT_TRUE(other.window("main")->visible) << finished;
        EXPECT_EQ(other.window("main")->page_loads, 1) << finished;
        EXPECT_FALSE(other.window("main")->decorated) << finished;
    }
}

TEST_F(StartupTest, CallerRules) {
    start();
    struct Case {
        // Held as functions so that the calls run one after another in the loop, against the same
        // state.
        std::function<Status()> call;
        const char* refusal;
    };
    // The first five are refused because of the window that calls. The last comes from the right
    // window and is refused for the state instead: main has not been shown yet.
    const Case cases[] = {
        {[&] { return set_startup_stage(windows, *state, "splash", StartupStage::Library); },
         "Only the main window can report startup progress."},
        {[&] { return set_startup_stage(windows, *state, "note-editor-1", StartupStage::Library); },
         "Only the main window can report startup progress."},
        {[&] { return finish_startup(windows, *state, "splash", false); }, "Only the main window can finish startup."},
        {[&] { return open_app_from_splash(windows, *state, "main"); }, "This action belongs to the startup window."},
        {[&] { return cancel_startup(windows, *state, "main"); }, "This action belongs to the startup window."},
        {[&] { return preview_startup_screen(windows, *state, "main"); },
         "Open the app before previewing its startup screen."},
    };
    for (const auto& c : cases) {
        auto status = c.call();
        ASSERT_FALSE(status.ok()) << c.refusal;
        EXPECT_EQ(status.error(), c.refusal);
    }
    // Checked after all six refusals: a refused call must leave the status, the events and the
    // windows as they were.
    EXPECT_EQ(serialize(state->status()), R"({"stage":"starting","preview":false,"complete":false})");
    EXPECT_TRUE(progress_payloads().empty());
    EXPECT_FALSE(windows.window("main")->visible);
    EXPECT_FALSE(windows.exit_code());
}

TEST_F(StartupTest, CancellingOrClosingTheSplashBeforeMainEndsWithZero) {
    start();
    ASSERT_TRUE(cancel_startup(windows, *state, "splash").ok());
    // The exit code is an optional, and an empty one does not equal 0, so this also proves that an
    // exit was requested.
    EXPECT_EQ(windows.exit_code(), 0);

    // The first host has already been told to exit, so closing the window directly is tried on a
    // second one. There no command is called, and the exit can only come through the event hook.
    host::HeadlessWindows other;
    StartupState other_state(false);
    other.set_window_event_hook([&](const std::string& label, host::WindowEvent event) {
        handle_window_event(other, other_state, label, event);
    });
    ASSERT_TRUE(other.create(main_window_config()).ok());
    ASSERT_TRUE(other.create(splash_window_config()).ok());
    ASSERT_TRUE(other.close("splash").ok());  // the frame's close button
    EXPECT_EQ(other.exit_code(), 0);
}

TEST_F(StartupTest, AfterMainWasShownCancelOnlyClosesTheSplash) {
    start();
    ASSERT_TRUE(finish_startup(windows, *state, "main", false).ok());
    // Opens a new splash after start-up is over. The preview flag becomes true while the stage and
    // completion keep their values.
    ASSERT_TRUE(preview_startup_screen(windows, *state, "main").ok());
    ASSERT_TRUE(windows.exists("splash"));
    EXPECT_EQ(serialize(state->status()), R"({"stage":"ready","preview":true,"complete":true})");
    // With a splash open, a second preview only focuses it.
    int focused = windows.window("splash")->focused;
    ASSERT_TRUE(preview_startup_screen(windows, *state, "main").ok());
    EXPECT_EQ(windows.window("splash")->focused, focused + 1);
    // The same command ends the program in the test before this one; here main has been shown, so
    // only the splash goes.
    ASSERT_TRUE(cancel_startup(windows, *state, "splash").ok());
    EXPECT_FALSE(windows.exists("splash"));
    EXPECT_FALSE(windows.exit_code());
}

TEST_F(StartupTest, ShowMainWindowWithoutMain) {
    start();
    ASSERT_TRUE(windows.destroy("main").ok());
    // The calling window is the right one, so the failure comes from the missing main window and
    // not from the caller rule.
    auto status = open_app_from_splash(windows, *state, "splash");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "The app window is unavailable.");
}

TEST_F(StartupTest, NoteWindowDestructionTellsMainOnly) {
    start();
    // What follows the prefix `note-editor-` is not examined: a number, a letter or nothing at all
    // counts as a note window.
    for (const char* label : {"note-editor-5", "note-editor-", "note-editor-x"}) {
        host::WindowConfig config;
        config.label = label;
        ASSERT_TRUE(windows.create(config).ok());
        // Drops whatever creating the window has logged, so that the one event expected below can
        // only come from closing it.
        windows.clear_events();
        ASSERT_TRUE(windows.close(label).ok());
        auto events = windows.events();
        // Fatal on failure, since the lines below read the first element.
        ASSERT_EQ(events.size(), 1u) << label;
        EXPECT_EQ(events[0].target, "main");
        EXPECT_EQ(events[0].event, "note-window-closed");
        EXPECT_EQ(events[0].payload, "null");
    }
    host::WindowConfig other;
    other.label = "note-editor";  // not the prefix
    ASSERT_TRUE(windows.create(other).ok());
    windows.clear_events();
    ASSERT_TRUE(windows.close("note-editor").ok());
    EXPECT_TRUE(windows.events().empty());
}

TEST_F(StartupTest, SplashPageLoadSizesCentresAndFocuses) {
    start();
    // Moves the window away from its usual 720 by 440, so that the handler's resizing can be seen.
    ASSERT_TRUE(windows.set_size("splash", 100, 100).ok());
    auto before = *windows.window("splash");
    // Neither of these two may act: the first is the splash but only starting to load, the second
    // has finished but is the main window. The width of 100 shows that both were passed over.
    handle_page_load(windows, "splash", host::LoadPhase::Started);
    handle_page_load(windows, "main", host::LoadPhase::Finished);
    EXPECT_EQ(windows.window("splash")->width, 100);
    handle_page_load(windows, "splash", host::LoadPhase::Finished);
    auto after = *windows.window("splash");
    EXPECT_EQ(after.width, 720);
    EXPECT_EQ(after.height, 440);
    // Compared with the earlier snapshot, as creating the window may have raised the counts
    // already; exactly one more means that only the finished splash load acted.
    EXPECT_EQ(after.centered, before.centered + 1);
    EXPECT_EQ(after.focused, before.focused + 1);
}

}  // namespace
}  // namespace eluvora::startup
