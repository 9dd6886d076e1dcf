#include "host/opener.hpp"

#include <gio/gio.h>

namespace eluvora::host {

Status open_uri(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        std::string message = error ? error->message : "The system could not open it.";
        if (error) g_error_free(error);
        return fail(message);
    }
    return ok();
}

Status open_path(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    Status status = open_uri(uri);
    g_free(uri);
    g_object_unref(file);
    return status;
}

Status reveal_item_in_dir(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bool shown = false;
    if (bus) {
        const char* uris[] = {uri, nullptr};
        GVariant* result = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
        if (result) {
            shown = true;
            g_variant_unref(result);
        }
        if (error) g_clear_error(&error);
        g_object_unref(bus);
    }
    Status status = ok();
    if (!shown) {
        GFile* parent = g_file_get_parent(file);
        char* parent_uri = g_file_get_uri(parent);
        status = open_uri(parent_uri);
        g_free(parent_uri);
        g_object_unref(parent);
    }
    g_free(uri);
    g_object_unref(file);
    return status;
}

}  // namespace eluvora::host
