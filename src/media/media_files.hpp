// Media files in and out of the library: recognising a file's type, storing a new file under
// the SHA-256 of its bytes with its record, playback positions, and deleting a record with
// its file when no other record names it.
//
// One process-wide lock serialises every decision about a content file together with the
// transaction that records it: an add that finds (or writes) a file and a deletion that
// removes the last record of the same file can therefore never interleave so that a record
// names a file that is gone.
#pragma once

#include "media/media.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace eluvora::scripture {

struct MediaType {
    std::string_view kind;       // "audio" or "video"
    std::string_view mime_type;  // "audio/mpeg", …
    std::string_view extension;  // "mp3", …
};

// The type chosen by the name's extension (after its last "."; lower-cased) whose content
// test the bytes pass; else "Choose a valid MP3, M4A, OGG, WAV, MP4 or WebM file. The file
// must match its extension.".
Result<MediaType> detect_media_type(std::string_view file_name, std::string_view bytes);

// The lock held from the decision about a content file through the commit that records it.
std::mutex& media_file_lock();

// The largest media file the library keeps.
inline constexpr std::size_t MAX_MEDIA_BYTES = 100'000'000;

// Stores the bytes (once per content) and the record. `item.file_name` comes in as the name
// whose extension selects the type and leaves as the content file name; kind, mime type and
// size are set here. Returns the record as stored. On failure nothing is recorded, and a file
// written by this call is removed again.
Result<MediaItem> add_media_item(sqlite::Database& db, const std::filesystem::path& media_folder, MediaItem item,
                                 std::string_view bytes);

// The record (upsert) and a copy of the saved position of the same file, in one transaction.
Status store_media_item(sqlite::Database& db, const MediaItem& item);

// Creates `temporary` as a new file, writes and flushes the bytes, renames it to `final_path`.
Status write_media_file(const std::filesystem::path& temporary, std::string_view bytes,
                        const std::filesystem::path& final_path);

// ---- Commands (path: the library file) ------------------------------------------------

// A position from 0 to 86,400 seconds; orphaned positions of the same file follow it.
Status save_media_position(const std::string& path, const std::string& id, double position);
// Removes the record, and its file when no other record names it. "This media is already
// removed." when there is no such record.
Status delete_media_file(const std::string& path, const std::string& id);

}  // namespace eluvora::scripture
