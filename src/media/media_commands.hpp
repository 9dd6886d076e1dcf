// The media library commands: listing, the playable source of one saved recording, and
// importing a file the user chose (its bytes as Base64 inside the command's arguments).
#pragma once

#include "media/media.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// The argument "input" of import_media_file. `data` refers to the argument's text, which
// outlives the call; it is never copied.
struct MediaInput {
    std::string id;
    std::string name;
    std::string_view data;
    std::optional<MediaPassage> passage;
    std::optional<std::string> attribution;
    // The token of an upload that carries the file's bytes in place of data (base64).
    std::optional<std::string> upload;

    // From the parsed argument: id, name and data or upload required; passage and attribution
    // optional (missing or null); other members ignored.
    static Result<MediaInput> deserialize(const json::Value& value);
};

// The saved recording behind a media id: the item stored under it or, failing that, the
// item that holds the file of the position saved under it. "Import the original recording
// again to resume listening." when neither exists; "The saved media file is unavailable.
// Download or import it again." when its file is missing.
Result<MediaSource> load_saved_recording(sqlite::Database& db, std::string_view id,
                                         const std::filesystem::path& media_folder);

// The position saved under id in seconds; 0 when none is saved.
Result<double> load_media_position(sqlite::Database& db, std::string_view id);

// ---- Commands (path: the library file) ------------------------------------------------

Result<std::vector<ListedMediaItem>> get_media_library(const std::string& path);
Result<MediaSource> get_media_source(const std::string& path, const std::string& id);
Result<MediaItem> import_media_file(const std::string& path, const MediaInput& input);
// The same import for bytes that came through an upload (input.data unused): the same checks
// from the decoded bytes on.
Result<MediaItem> import_media_bytes(const std::string& path, const MediaInput& input, std::string_view bytes);

}  // namespace eluvora::scripture
