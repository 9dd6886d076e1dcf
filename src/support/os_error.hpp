// File-system failures as the user sees them: the system's description, then " (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace eluvora {

// "No such file or directory (os error 2)" for errno 2.
std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& code);

}  // namespace eluvora
