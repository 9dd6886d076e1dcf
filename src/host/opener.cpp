/*
 * Hands URIs and files to the desktop through GIO. Both path functions first turn the path into a
 * file URI; open_path passes it straight to open_uri, while reveal_item_in_dir asks the file
 * manager over D-Bus and uses open_uri only as its fallback, on the parent folder.
 */
#include "host/opener.hpp"

#include "host/gobject_ptr.hpp"

#include <gio/gio.h>

namespace eluvora::host {

Status open_uri(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        GErrorPtr failure(error);
        return fail(failure ? failure->message : "The system could not open it.");
    }
    return ok();
}

Status open_path(const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    return open_uri(uri.get());
}

Status reveal_item_in_dir(const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    bool shown = false;
    if (bus) {
        // The closing null ends the list, since the ^as format reads strings until it meets one.
        const char* uris[] = {uri.get(), nullptr};
        GError* error = nullptr;
        // Blocks for at most 3000 milliseconds; on failure result is null and shown stays false.
        GVariant* result = g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
        GErrorPtr failure(error);  // no file manager answers: open the folder instead
        if (result) {
            shown = true;
            g_variant_unref(result);
        }
    }
    if (shown) return ok();
    GObjectPtr<GFile> parent(g_file_get_parent(file.get()));
    GCharPtr parent_uri(g_file_get_uri(parent.get()));
    return open_uri(parent_uri.get());
}

}  // namespace eluvora::host
