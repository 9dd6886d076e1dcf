// XDG folders through GLib.
#include "host/paths.hpp"

#include <glib.h>

namespace eluvora::host {

Result<std::string> application_data_dir() {
    const char* base = g_get_user_data_dir();
    if (!base || !*base) return fail("The application data folder could not be resolved.");
    return std::string(base) + "/" + APPLICATION_IDENTIFIER;
}

std::string downloads_dir() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const char* home = g_get_home_dir();
    // A Downloads folder equal to the home folder counts as unset: with home /home/u, the setting
    // /home/u gives /home/u/Downloads, while /home/u/files is returned unchanged.
    if (folder && *folder && (!home || std::string(folder) != home)) return folder;
    return std::string(home ? home : "") + "/Downloads";
}

}  // namespace eluvora::host
