// The media library: the user's recordings and videos, each one file in the media folder
// beside the library plus one `MediaItem` row in `media_items`; and the read side of that
// store (identifier rule, stored-name rule, loading one item, listing them all).
//
//   media_items      id TEXT PRIMARY KEY | data: MediaItem JSON (fileName stays top-level:
//                                          other code reads json_extract(data,'$.fileName'))
//   media_positions  id TEXT PRIMARY KEY | position REAL >= 0 | file_name TEXT (may be null)
//
// Stored file names are 64 hexadecimal digits (the SHA-256 of the bytes), ".", and one of
// mp3 m4a ogg wav mp4 webm. resolve_saved_media_path is the only way from a name to a path.
// None of the routines here opens the database, begins a transaction or writes a file.
#pragma once

#include "storage/saved_passage.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

using MediaPassage = personal::SavedPassage;

struct AudioVerseTiming {
    std::string verse;
    double start = 0;
    double end = 0;

    bool operator==(const AudioVerseTiming&) const = default;
    // A list: the value must be an array of {verse, start, end} objects (or 3-value arrays).
    static Result<std::vector<AudioVerseTiming>> deserialize(const json::Value& value);
    // Writes the member "verseTimings" (key and array) into the object being written.
    static void serialize(json::Writer& out, const std::vector<AudioVerseTiming>& timings);
};

struct MediaItem {
    std::string id;
    std::string kind;  // "audio" or "video"
    std::string name;
    std::string file_name;
    std::string mime_type;
    std::uint64_t bytes = 0;
    std::string source;
    std::string attribution;
    std::optional<MediaPassage> passage;
    std::uint64_t created_at = 0;
    std::vector<AudioVerseTiming> verse_timings;

    bool operator==(const MediaItem&) const = default;
    static Result<MediaItem> deserialize(const json::Value& value);
    static Result<MediaItem> deserialize(std::string_view text);
    // The eleven members in order, compact.
    void serialize(json::Writer& out) const;
    // The members alone, into an object being written.
    void serialize_members(json::Writer& out) const;
    std::string serialize() const;
};

// What the interface plays: a saved file (localPath set) or an address (localPath null).
struct MediaSource {
    std::string id;
    std::string kind;
    std::string name;
    std::string url;
    std::optional<std::string> local_path;
    std::string attribution;
    std::optional<MediaPassage> passage;
    double position = 0;
    std::vector<AudioVerseTiming> verse_timings;

    bool operator==(const MediaSource&) const = default;
};

// A path as text: malformed UTF-8 becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The reply text of a MediaSource, compact, members in order.
std::string serialize(const MediaSource& source);

// "media" in the folder that holds the library file; "Missing media directory." when the
// library path has no parent folder.
Result<std::filesystem::path> media_folder_for(const std::string& library_path);

// 1 to 100 bytes of ASCII letters, digits and "-"; else "Invalid media identifier.".
Status validate_media_id(std::string_view id);

// The stored file's path, or "Invalid saved media path.". Looks at no disk.
Result<std::filesystem::path> resolve_saved_media_path(const std::filesystem::path& media_folder,
                                                       std::string_view file_name);

// The item stored under id, none, or the database's or the reader's text.
Result<std::optional<MediaItem>> load_media_item(sqlite::Database& db, std::string_view id);

// A regular file (links followed); false when missing, a folder, or not inspectable.
bool is_existing_file(const std::filesystem::path& path);

struct ListedMediaItem {
    MediaItem item;
    bool available = false;  // its file exists in the media folder and is not a folder

    // One entry of the media library listing: the item's members, then "available".
    void serialize(json::Writer& out) const;
};

// The whole library, newest row first. The first row that does not read or whose name does
// not resolve fails the whole listing.
Result<std::vector<ListedMediaItem>> list_media_items(sqlite::Database& db, const std::filesystem::path& media_folder);

}  // namespace eluvora::scripture
