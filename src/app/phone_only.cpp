// Desktop answers of the phone-only commands.
#include "app/phone_only.hpp"

namespace eluvora::app {

std::string serialize(const AccessibilitySettings& settings) {
    json::Writer w;
    w.begin_object();
    w.key("fontScale");
    // A floating value keeps its fraction ("1.0"), as the phone build writes it.
    if (settings.font_scale == static_cast<double>(static_cast<long long>(settings.font_scale))) {
        w.raw(std::to_string(static_cast<long long>(settings.font_scale)) + ".0");
    } else {
        w.number_double(settings.font_scale);
    }
    w.key("screenReader").boolean(settings.screen_reader);
    w.end_object();
    return w.take();
}

// The empty braces take the struct's member defaults, a scale of 1.0 and no screen reader.
AccessibilitySettings get_android_accessibility() { return {}; }

// Success here means only that nothing had to be done, so a shared page can call it on the desktop
// without handling an error.
Status set_android_system_bars(const std::string&, bool) { return ok(); }

Status set_android_reader_fullscreen(bool) { return ok(); }

Status hide_android_keyboard() { return ok(); }

Status pick_android_documents(bool, const std::string&, std::optional<bool>) {
    return fail("Native document selection is available on Android.");
}

// Both paths fail; the action name only selects the message.
Status android_content_action(const std::string& action, const json::Value&) {
    if (action == "openSavedDocument" || action == "shareContent") return fail("Native sharing is available on Android.");
    return fail("Unsupported content action.");
}

Status android_audio(const json::Value&) { return fail("Native playback is available on Android."); }

Status android_reminder(const json::Value&) { return fail("Native reminders are available on Android."); }

}  // namespace eluvora::app
