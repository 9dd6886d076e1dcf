// The desktop's answers to the phone-only commands, through their routes.
#include "app/routes.hpp"
#include "support/route_call.hpp"

#include <gtest/gtest.h>

namespace eluvora::app {
namespace {

using namespace commands;

// Joins outcome and text into one string, so a case can state both in a single column: `ok ` comes
// before the JSON answer, `error ` before the message. The caller is built anew for each call, so
// no case depends on what an earlier one did.
std::string answer_of(const std::string& name, const std::string& args) {
    testing::RouteCaller caller(shell_routes(), 2);
    auto answer = caller.call(name, args);
    return answer.ok() ? "ok " + answer.value() : "error " + answer.error();
}

TEST(PhoneOnly, DesktopAnswers) {
    struct Case {
        const char* name;
        const char* args;
        // The whole expected string, prefix included.
        const char* answer;
    };
    // Reading the accessibility settings and the display or keyboard commands succeed with fixed
    // values or null; documents, sharing, playback and reminders are refused with a sentence.
    // Arguments are read before that refusal: without `mime` the picker reports the missing key,
    // not that it needs Android. Keys a command does not read are ignored, and for `args` it is
    // enough to be present, so null passes. Content actions are matched exactly: `shareContent` is
    // known and refused for the platform, while `ShareContent` or a leading space makes it
    // unsupported.
    const Case cases[] = {
        {"get_android_accessibility", R"({})", R"(ok {"fontScale":1.0,"screenReader":false})"},
        {"get_android_accessibility", R"({"x":1})", R"(ok {"fontScale":1.0,"screenReader":false})"},
        {"set_android_system_bars", R"({"color":"anything","dark":false})", "ok null"},
        {"set_android_system_bars", R"({"color":"#ffffff","dark":"true"})",
         "error invalid args `dark` for command `set_android_system_bars`: invalid type: string \"true\", expected a boolean"},
        {"set_android_reader_fullscreen", R"({"enabled":true})", "ok null"},
        {"hide_android_keyboard", R"({"a":[]})", "ok null"},
        {"pick_android_documents", R"({"multiple":true,"mime":"*/*"})",
         "error Native document selection is available on Android."},
        {"pick_android_documents", R"({"multiple":true,"mime":"*/*","studyBackup":null})",
         "error Native document selection is available on Android."},
        {"pick_android_documents", R"({"multiple":true})",
         "error invalid args `mime` for command `pick_android_documents`: command pick_android_documents missing required key mime"},
        {"android_content_action", R"({"action":"shareContent","args":null})", "error Native sharing is available on Android."},
        {"android_content_action", R"({"action":"openSavedDocument","args":{"path":"x"}})",
         "error Native sharing is available on Android."},
        {"android_content_action", R"({"action":"ShareContent","args":1})", "error Unsupported content action."},
        {"android_content_action", R"({"action":" shareContent","args":1})", "error Unsupported content action."},
        {"android_content_action", R"({"action":"","args":1})", "error Unsupported content action."},
        {"android_content_action", R"({"action":"shareContent"})",
         "error invalid args `args` for command `android_content_action`: command android_content_action missing required key args"},
        {"android_audio", R"({"args":null})", "error Native playback is available on Android."},
        {"android_audio", R"({})",
         "error invalid args `args` for command `android_audio`: command android_audio missing required key args"},
        {"android_reminder", R"({"args":null})", "error Native reminders are available on Android."},
        {"android_reminder", R"({})",
         "error invalid args `args` for command `android_reminder`: command android_reminder missing required key args"},
    };
    // The arguments are printed along with the name because several cases share one command.
    for (const auto& c : cases) EXPECT_EQ(answer_of(c.name, c.args), c.answer) << c.name << " " << c.args;
}

}  // namespace
}  // namespace eluvora::app
