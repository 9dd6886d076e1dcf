// Creating a new file in a folder without ever replacing one: the proposed name, else the
// first free numbered variant ("notes.md", then "notes-1.md" … "notes-999.md"). Every try is a
// create-new open, so two writers racing for one name always end up in different files.
#pragma once

#include "support/result.hpp"

#include <string>
#include <string_view>

namespace eluvora::exports {

// The variant of `name` numbered n: the stem before the last ".", "-n", then the extension.
// The name always holds a "." (every caller has required an ending).
std::string numbered_name(std::string_view name, int n);

// Creates `folder` (with its parents) when missing, then creates folder/name, or the first
// free numbered variant, as a new file, writes all of `bytes` and flushes them to the disk.
// Answers the path of the file written. On a failure nothing is left behind but the folder:
// a partly written file is deleted. When the name and all 999 variants exist: "There are too
// many exports with this name. Choose a different filename.".
Result<std::string> write_unique_file(const std::string& folder, std::string_view name, std::string_view bytes);

}  // namespace eluvora::exports
