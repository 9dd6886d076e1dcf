// The user's Downloads folder, looked up afresh for every export: the XDG_DOWNLOAD_DIR line of
// the user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, by default ~/.config/user-dirs.dirs),
// else ~/Downloads. Reading the file each time means a folder the user moves while the program
// runs is honoured by the next export.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eluvora::exports {

// The folder a user-dirs file names for XDG_DOWNLOAD_DIR, given the home folder: a quoted
// "$HOME/…" or absolute path. nullopt when the file has no usable line, or when the line names
// the home folder itself (which is how the file says "no Downloads folder").
std::optional<std::string> download_dir_from_user_dirs(std::string_view file_text, const std::string& home);

// The Downloads folder for the current environment (HOME, XDG_CONFIG_HOME), or nullopt when
// there is no home folder to resolve it against.
std::optional<std::string> current_downloads_dir();

}  // namespace eluvora::exports
