// The prepared library: a library file that the build made by running the first-use install on
// an empty library (tools/prepared_library), kept Brotli-compressed in the program. A brand-new
// library starts as a copy of it, which costs a decompression and one file write where the
// install costs the conversion, the parsing and the full-text index of both built-in Bibles.
// Only a library that does not exist yet starts from it: any existing file, even an empty one
// another command created first, goes through the first-use install, whose rules (a removed
// Bible never comes back, the same abbreviation and language suppress it) then apply as ever.
#pragma once

#include "support/result.hpp"

#include <string>
#include <string_view>

namespace eluvora::library {

// The program's prepared library, registered once at start-up before any command runs; empty
// (the default) when the running program carries none, as in the build's own tools.
void set_prepared_library(std::string_view compressed);
std::string_view prepared_library();

// Puts the prepared library at `path` when neither the library file nor a write-ahead log of
// it exists there. The copy is decompressed into a new file beside the destination, its
// install times are set to now (the build's clock is not the install's), flushed to the device
// and linked into place only if no file appeared there meanwhile, so no reader ever sees half
// a library and a library another command created in the meantime is never replaced.
// Answers whether the library was made from the prepared one; false leaves nothing behind.
// Failures: "The prepared library could not be decompressed." or the system's text.
Result<bool> start_from_prepared_library(const std::string& path, std::string_view compressed);

}  // namespace eluvora::library
