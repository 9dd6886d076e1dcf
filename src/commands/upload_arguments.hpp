// Arguments a page may send through an upload (host/uploads.hpp) instead of the message
// channel. The command's argument then holds the upload's token under "upload" in place of
// the value itself; the upload must have been issued for this command and window.
#pragma once

#include "commands/command.hpp"
#include "host/uploads.hpp"

#include <string>
#include <string_view>
#include <vector>
#include <cstdint>

namespace eluvora::commands {

// The upload named by token, taken for this command and window; fails with the upload's
// sentence (also when the host has no uploads).
Result<host::UploadedFile> take_upload(CommandContext& context, std::string_view token);

// The bytes of an upload read as text: UTF-8 with a leading byte-order mark dropped, as the
// page's own reading of a file drops it. Bytes that are not UTF-8 fail with `unreadable`.
Result<std::string> upload_text(const host::UploadedFile& file, std::string_view unreadable);

// The upload cut into texts of the given lengths in bytes, in order, each of them UTF-8 (a byte
// order mark is kept: the page sends each text exactly). Lengths that do not add up to the
// upload's size, or a part that is not UTF-8, fail with `unreadable`.
Result<std::vector<std::string>> upload_parts(const host::UploadedFile& file, const std::vector<std::uint64_t>& lengths,
                                              std::string_view unreadable);

// The text argument `key`, or the text of the upload named by the argument "upload" in its
// place (see upload_text). Neither given: the argument error of a missing `key`; both: an
// argument error too, since the command could not tell which one the page meant.
Result<std::string> text_or_upload(CommandContext& context, std::string_view key, std::string_view unreadable);

}  // namespace eluvora::commands
