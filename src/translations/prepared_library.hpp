// The prepared library: a library file that the build made by running the first-use install on
// an empty library (tools/prepared_library), kept Brotli-compressed in the program. A brand-new
// library starts as a copy of it, which costs a decompression and one file write where the
// install costs the conversion, the parsing and the full-text index of both built-in Bibles.
// Only a library that does not exist yet when the program starts begins from it; any existing
// file goes through the first-use install, whose rules (a removed Bible never comes back, the
// same abbreviation and language suppress it) then apply as ever. A library that does not
// exist holds nothing the user installed, so the copy is exactly what its first listing would
// have installed.
#pragma once

#include "support/result.hpp"

#include <string>
#include <string_view>

namespace eluvora::library {

// Puts the prepared library at `path` when neither the library file nor a write-ahead log of
// it exists there. The copy is decompressed into a new file beside the destination, its
// install times are set to now (the build's clock is not the install's), flushed to the device
// and linked into place only if no file appeared there meanwhile, so no reader ever sees half
// a library and a library another command created in the meantime is never replaced.
// Answers whether the library was made from the prepared one; false leaves nothing behind.
// Failures: "The prepared library could not be decompressed." or the system's text.
Result<bool> start_from_prepared_library(const std::string& path, std::string_view compressed);

// The program's start: runs start_from_prepared_library on a thread of its own, while the
// window and its page load, and holds every command's library open until it is done (see
// hold_library_opens_until), so that the start-up commands, which all run before the page's
// first listing, find the whole library rather than creating an empty one. A failure leaves
// the library to the first-use install. `compressed` must outlive the thread.
void start_from_prepared_library_in_background(const std::string& path, std::string_view compressed);

}  // namespace eluvora::library
