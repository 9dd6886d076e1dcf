// The desktop's fixed answers to the commands only the phone build serves natively. They read
// their arguments like every command and then change nothing.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <optional>
#include <string>

namespace eluvora::app {

struct AccessibilitySettings {
    double font_scale = 1.0;
    bool screen_reader = false;
};
// {"fontScale":1.0,"screenReader":false}
std::string serialize(const AccessibilitySettings& settings);

AccessibilitySettings get_android_accessibility();
Status set_android_system_bars(const std::string& color, bool dark);
Status set_android_reader_fullscreen(bool enabled);
Status hide_android_keyboard();
Status pick_android_documents(bool multiple, const std::string& mime, std::optional<bool> study_backup);
Status android_content_action(const std::string& action, const json::Value& args);
Status android_audio(const json::Value& args);
Status android_reminder(const json::Value& args);

}  // namespace eluvora::app
