// The folders the program uses on Linux: the application data folder
// ($XDG_DATA_HOME/org.eluvora.desktop, by default ~/.local/share/org.eluvora.desktop) and the
// user's Downloads folder (from the XDG user directories, ~/Downloads when none is set).
#pragma once

#include "support/result.hpp"

#include <string>

namespace eluvora::host {

inline constexpr const char* APPLICATION_IDENTIFIER = "org.eluvora.desktop";

Result<std::string> application_data_dir();
std::string downloads_dir();

}  // namespace eluvora::host
