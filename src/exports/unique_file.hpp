// Creating a new file in a folder without ever replacing one: the proposed name, else the
// first free numbered variant ("notes.md", then "notes-1.md" … "notes-999.md"). The file is
// written whole under no name of its own first; every try at a name is create-new, so two
// writers racing for one name always end up in different files.
#pragma once

#include "support/result.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

namespace eluvora::exports {

// The variant of `name` numbered n: the stem before the last ".", "-n", then the extension.
// The name always holds a "." (every caller has required an ending).
std::string numbered_name(std::string_view name, int n);

// Where the bytes wait for their name: an unnamed file (falling back to a hidden one where the
// file system has none), or a hidden one ".eluvora-export-" and six random letters in the folder.
enum class TemporaryKind { Unnamed, Hidden };

// Creates `folder` (with its parents) when missing, writes all of `bytes` (or the pieces one
// after another) into a temporary in it and flushes them to the disk, then names the whole
// file folder/name, or the first free numbered variant. Answers the path of the file written.
// On a failure nothing is left behind but the folder: the temporary is deleted and no name
// was taken. When the name and all 999 variants exist: "There are too many exports with this
// name. Choose a different filename.".
Result<std::string> write_unique_file(const std::string& folder, std::string_view name, std::string_view bytes);
Result<std::string> write_unique_file(const std::string& folder, std::string_view name,
                                      std::initializer_list<std::string_view> pieces,
                                      TemporaryKind kind = TemporaryKind::Unnamed);

}  // namespace eluvora::exports
