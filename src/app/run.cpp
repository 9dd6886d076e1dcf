// Process assembly: reads the command line, builds the managed states (video page server from
// the built-in video catalog, prepared update, download slot, start-up status), installs the
// hooks and the dispatcher, and hands the main thread to the desktop host's event loop, whose
// exit code is the process's.
#include "app/run.hpp"

#include "app/routes.hpp"
#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "host/desktop.hpp"
#include "host/paths.hpp"
#include "host/uploads.hpp"
#include "runtime/worker_pool.hpp"
#include "downloads/download_slot.hpp"
#include "support/fatal.hpp"
#include "translations/prepared_library.hpp"
#include "updates/prepared_update.hpp"
#include "media/video_player_server.hpp"

#include "build_settings.hpp"

#include <cstring>
#include <filesystem>
#include <string_view>

extern "C" const char eluvora_prepared_library_br[];
extern "C" const char eluvora_prepared_library_br_end[];

namespace eluvora::app {

namespace {

bool has_flag(int argc, char** argv, const char* flag) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], flag) == 0) return true;
    }
    return false;
}

std::string option_value(int argc, char** argv, std::string_view name) {
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
            return std::string(arg.substr(name.size() + 1));
        }
    }
    return {};
}

}  // namespace

std::string_view carried_prepared_library() {
    return {eluvora_prepared_library_br, static_cast<std::size_t>(eluvora_prepared_library_br_end - eluvora_prepared_library_br)};
}

Status setup_library_path(commands::AppHandle& app) {
    auto data_dir = TRY(host::application_data_dir());
    // Registered once; a second registration keeps the first value.
    if (app.library_path.empty()) {
        app.data_dir = data_dir;
        app.library_path = data_dir + "/library.sqlite";
    }
    return ok();
}

int run(int argc, char** argv) {
    bool preview = startup::has_preview_flag(argc, argv);
    bool automation = has_flag(argc, argv, "--automation");

    auto catalog_ids = video_player::read_video_catalog_ids(video_player::bundled_video_catalog());
    if (!catalog_ids.ok()) fail_fast("Bundled video catalog must be valid: " + catalog_ids.error());

    // The managed states live as long as the process: tasks still running at exit keep using them.
    auto* app = new commands::AppHandle();
    app->video_player = new video_player::VideoPlayerServer(std::move(catalog_ids).value());
    app->prepared_update = new updates::PreparedUpdate();
    app->downloads = new scripture::downloads::DownloadManager();
    app->startup = new startup::StartupState(preview);
    app->downloads_dir = host::downloads_dir();
    auto data_dir = host::application_data_dir();
    if (data_dir.ok()) library::start_from_prepared_library_in_background(data_dir.value() + "/library.sqlite", carried_prepared_library());

    auto* dispatcher = new Dispatcher(*app, commands::all_routes(), runtime::shared_pool());

    host::HostOptions options;
    options.app_name = "eluvora";
    options.version = build_settings::VERSION;
    options.data_dir = data_dir.ok() ? data_dir.value() : std::string();
    options.downloads_dir = app->downloads_dir;
    options.automation = automation;
    // Uploads land beside the library, so the import reads them from the same disk.
    app->uploads = new host::Uploads((data_dir.ok() ? data_dir.value() : std::filesystem::temp_directory_path().string()) +
                                     "/uploads");
    options.uploads = app->uploads;
    options.upload_limits = commands::upload_limits();
    if (automation) options.page_root = option_value(argc, argv, "--page-root");
    options.hooks.setup = [app] { return setup_library_path(*app); };
    options.hooks.window_event = [app](const std::string& label, host::WindowEvent event) {
        startup::handle_window_event(*app->windows, *app->startup, label, event);
    };
    options.hooks.page_load = [app](const std::string& label, host::LoadPhase phase) {
        startup::handle_page_load(*app->windows, label, phase);
    };
    // Frames may show the video page server's pages and the player those pages embed.
    options.hooks.frame_origins = [app] {
        std::vector<std::string> origins{std::string(video_player::EMBED_ORIGIN)};
        if (auto origin = app->video_player->started_origin()) origins.push_back(*origin);
        return origins;
    };
    // The pages' content policy names the outside origins of the build and the video page
    // server's origin with its port, so the server runs from the first page on.
    options.hooks.page_origins = [app] {
        auto origin = app->video_player->origin();
        return host::program_page_origins(origin.ok() ? std::optional<std::string>(origin.value()) : std::nullopt);
    };
    options.hooks.dispatch = [dispatcher](host::CommandCall call, host::Reply reply) {
        commands::Invocation invocation{std::move(call.name), std::move(call.args), std::move(call.window_label),
                              std::move(call.make_channel)};
        return dispatcher->dispatch(std::move(invocation), std::move(reply));
    };

    auto host = host::create_desktop_host(std::move(options), argc, argv);
    app->windows = &host->windows();
    auto main_window = startup::main_window_config();
    if (data_dir.ok()) main_window.placement_file = std::filesystem::path(data_dir.value()) / "window-state.json";
    int code = host->run({main_window, startup::splash_window_config()});
    host.release();  // windows and views go with the process
    return code;
}

}  // namespace eluvora::app
