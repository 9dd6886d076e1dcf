// What the host asks of the application: the hooks it calls on the main thread for window
// events, page loads, the one-time setup and every command a page invokes. Both backends
// (GTK/WebKit and headless) call the same hooks in the same order: windows of the
// configuration are created first, then setup runs, then page loads and commands arrive.
#pragma once

#include "host/capabilities.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::host {

class Channel;

enum class WindowEvent {
    CloseRequested,  // the frame's close button, the close host command, window.close()
    Destroyed,       // the window is gone
};

enum class LoadPhase { Started, Finished };

// The answer to one command: compact JSON text, or one sentence. Called exactly once, on the
// main thread.
using Reply = std::function<void(Result<std::string>)>;

// Makes the progress channel a page passed in a call's arguments ("__CHANNEL__:<n>"); null
// when the value is not a channel of the calling page.
using ChannelFactory = std::function<std::shared_ptr<Channel>(const json::Value&)>;

struct CommandCall {
    std::string name;
    json::Value args;
    std::string window_label;
    ChannelFactory make_channel;
};

struct Hooks {
    std::function<void(const std::string& label, WindowEvent event)> window_event;
    std::function<void(const std::string& label, LoadPhase phase)> page_load;
    // Runs once, after the configured windows exist and before any command; an error ends
    // start-up (fail-fast).
    std::function<Status()> setup;
    // Returns false when the name is not a command of the application: the host then answers
    // "Command <name> not found" itself.
    std::function<bool(CommandCall call, Reply reply)> dispatch;
    // The origins, besides the application's own pages, that a window's frames may load (the
    // video page server's once it runs, and the player its pages embed); asked on every
    // navigation.
    std::function<std::vector<std::string>()> frame_origins;
    // The origins the pages reach besides their own, named by the content policy of every
    // page-scheme response; asked for each response. None: the pages reach only their own
    // files and the user's media.
    std::function<PageOrigins()> page_origins;
};

// The host's own answer to a name nobody routes.
inline std::string command_not_found(const std::string& name) { return "Command " + name + " not found"; }

}  // namespace eluvora::host

namespace eluvora::host {

// A call's arguments as the page's JSON.stringify wrote them, parsed once: a key given twice
// keeps its last value, and the values carry no text positions, so argument errors read like
// errors of any already-parsed value.
Result<json::Value> parse_command_arguments(std::string_view text);

// A text member of a page message, as the JSON literal the host reads it in (the host never
// reads a page's string as a C string, which would end at a NUL or an unpaired surrogate).
// Answers the text, or nullopt when the literal is not a JSON string of valid Unicode.
std::optional<std::string> read_message_text(std::string_view json_literal);

// A name as the host shows it in its answers: the text, or, when the text holds an unpaired
// surrogate, the literal without its quotes ("get_\ud800library"). Either way a name that is
// not exactly a command's name matches none.
std::string message_name(std::string_view json_literal);

// The envelope of an answer as the page's bridge receives it. The web view carries a text with
// any character past U+00FF in two bytes per character all the way to the page, and that copy
// and the page's parse of it grow with the whole answer: a chapter of English with one Hebrew
// letter in its heading travels at twice its size. So when only a few characters are beyond
// ASCII, each is written as its JSON escape (\uXXXX, a surrogate pair past U+FFFF) and the text
// stays one byte per character. Escapes occur only inside JSON strings, where non-ASCII text
// can stand, so the page's JSON.parse reads exactly the same value. A text that is mostly
// non-ASCII (its escapes would outgrow two bytes a character), or that is no JSON text (not
// valid UTF-8, a raw NUL), is answered as it is.
std::string page_reply_text(std::string envelope);

}  // namespace eluvora::host
