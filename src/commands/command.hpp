// How a command meets the dispatcher: one invocation (name, parsed argument object, calling
// window), the context a command body reads its arguments and managed states from, and the
// route that names a command, its mode and its body. Each subsystem lists its own routes in
// its folder's routes.hpp, in this namespace; only the application (app/routes.hpp) gathers
// them into the table the dispatcher serves.
#pragma once

#include "host/hooks.hpp"
#include "host/windows.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::startup { class StartupState; }
namespace eluvora::scripture::downloads { class DownloadManager; }
namespace eluvora::video_player { class VideoPlayerServer; }
namespace eluvora::updates { class PreparedUpdate; }
namespace eluvora::host { class Uploads; }

namespace eluvora::commands {

// The managed states and host facilities, registered once at start.
struct AppHandle {
    std::string library_path;  // LibraryPath: "<data folder>/library.sqlite"
    std::string data_dir;      // the application data folder
    std::string downloads_dir;  // the user's Downloads folder
    host::Windows* windows = nullptr;
    startup::StartupState* startup = nullptr;
    scripture::downloads::DownloadManager* downloads = nullptr;
    video_player::VideoPlayerServer* video_player = nullptr;
    updates::PreparedUpdate* prepared_update = nullptr;
    host::Uploads* uploads = nullptr;  // the files pages send through the upload scheme
    // Makes a progress channel from the value the page passed ("onProgress").
    std::function<std::shared_ptr<host::Channel>(const json::Value&)> make_channel;
};

struct Invocation {
    std::string name;
    json::Value args;  // the argument object as the page sent it (repeated keys: last wins)
    std::string window_label;
    // Makes the progress channels of this call (the calling page's channels); when unset,
    // AppHandle::make_channel is used.
    host::ChannelFactory make_channel;
};

// What a command body sees. The argument readers answer the host's argument error:
// "invalid args `key` for command `name`: reason".
class CommandContext {
public:
    CommandContext(const Invocation& invocation, AppHandle& app) : m_invocation(invocation), m_app(app) {}

    const std::string& name() const { return m_invocation.name; }
    const std::string& window_label() const { return m_invocation.window_label; }
    AppHandle& app() { return m_app; }
    const std::string& library_path() const { return m_app.library_path; }

    // The raw argument under key, or null when absent.
    const json::Value* arg(std::string_view key) const;

    // A required argument: absent → "command <name> missing required key <key>"; JSON null is
    // a mismatch unless the reader accepts it.
    template <typename F>
    auto required(std::string_view key, F&& reader) const -> decltype(reader(std::declval<const json::Value&>())) {
        const json::Value* value = arg(key);
        if (!value) return argument_error(key, "command " + name() + " missing required key " + std::string(key));
        auto result = reader(*value);
        if (!result.ok()) return argument_error(key, result.error());
        return result;
    }

    // An optional argument: absent or null → nullopt.
    template <typename F>
    auto optional(std::string_view key, F&& reader) const
        -> Result<std::optional<std::decay_t<decltype(*reader(std::declval<const json::Value&>()))>>> {
        using T = std::decay_t<decltype(*reader(std::declval<const json::Value&>()))>;
        const json::Value* value = arg(key);
        if (!value || value->is_null()) return std::optional<T>{};
        auto result = reader(*value);
        if (!result.ok()) return argument_error(key, result.error());
        return std::optional<T>(std::move(result).value());
    }

    // The progress channel under key ("onProgress").
    Result<std::shared_ptr<host::Channel>> channel(std::string_view key) const;

    Error argument_error(std::string_view key, const std::string& reason) const;

private:
    const Invocation& m_invocation;
    AppHandle& m_app;
};

enum class Runs { MainThread, Task };

// A body answers compact JSON text ("null" for no result) or its sentence.
using CommandBody = std::function<Result<std::string>(CommandContext&)>;

// The answer of a command that has no result: "null", or the command's sentence.
inline Result<std::string> null_answer() { return std::string("null"); }
inline Result<std::string> null_answer(Status status) {
    if (!status.ok()) return std::move(status).take_error();
    return null_answer();
}

// What a task does to the library: a command that only reads it runs apart from the ones that
// write (runtime/worker_pool.hpp), so that a read never waits for a burst of writes to start.
// (Its open may still bring a library's schema up to date; that waits on the write lock itself.)
enum class Access { Writes, Reads };

struct Route {
    std::string_view name;
    Runs runs;
    CommandBody body;
    Access access = Access::Writes;
};

}  // namespace eluvora::commands
