// Adding, positioning and deleting media files.
#include "media/media_files.hpp"

#include "storage/database.hpp"
#include "support/unicode.hpp"
#include "support/atomic_file.hpp"
#include "support/clock.hpp"
#include "support/os_error.hpp"
#include "support/sha256.hpp"

#include <cmath>
#include <cstdio>

namespace eluvora::scripture {
namespace {

// Keeps the content files in the media folder in step with the rows of media_items and
// media_positions. An add detects the type, names the file by its hash, writes it if it is not
// there yet and then commits the record; a delete moves the file aside, commits and only then
// removes it. Both hold media_file_lock over the file decision and the commit. Position rows
// outlive a deleted record and keep its file name, so a later import of the same bytes resumes
// where listening stopped.
constexpr std::string_view INVALID_TYPE =
    "Choose a valid MP3, M4A, OGG, WAV, MP4 or WebM file. The file must match its extension.";
constexpr std::size_t MAX_NAME_CHARACTERS = 200;
constexpr double MAX_POSITION = 86'400;

// substr stops at the end of the data, so input shorter than the prefix compares unequal instead
// of reading past it.
bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

bool has_ftyp(std::string_view bytes) { return bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp"; }

struct TypeRow {
    std::string_view extension;
    MediaType type;
    bool (*test)(std::string_view bytes);
};

//  extension  kind   mimeType     content test (offsets from byte 0)
//  mp3        audio  audio/mpeg   "ID3" at 0, or 0xFF then a byte >= 0xE0 (frame sync)
//  m4a        audio  audio/mp4    "ftyp" at 4
//  ogg        audio  audio/ogg    "OggS" at 0
//  wav        audio  audio/wav    "RIFF" at 0 and "WAVE" at 8
//  mp4        video  video/mp4    "ftyp" at 4
//  webm       video  video/webm   1A 45 DF A3 at 0 (EBML)
const TypeRow TYPES[] = {
    {"mp3", {"audio", "audio/mpeg", "mp3"},
     [](std::string_view b) {
         // The casts matter where char is signed: there the byte 0xFF reads as -1 and would never
         // equal 0xFF.
         return starts_with(b, "ID3") ||
                (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) >= 0xE0);
     }},
    {"m4a", {"audio", "audio/mp4", "m4a"}, has_ftyp},
    {"ogg", {"audio", "audio/ogg", "ogg"}, [](std::string_view b) { return starts_with(b, "OggS"); }},
    {"wav", {"audio", "audio/wav", "wav"},
     [](std::string_view b) { return b.size() >= 12 && starts_with(b, "RIFF") && b.substr(8, 4) == "WAVE"; }},
    {"mp4", {"video", "video/mp4", "mp4"}, has_ftyp},
    {"webm", {"video", "video/webm", "webm"}, [](std::string_view b) { return starts_with(b, "\x1A\x45\xDF\xA3"); }},
};

// The error_code form does not throw. Cleanup runs after another result is already decided, and a
// failed removal must not replace that result.
void remove_ignoring_errors(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

Status create_folders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Only the error is tested, because create_directories also returns false when the folder
    // already exists.
    if (error) return fail(os_error_text(error));
    return ok();
}

Status check_clock() {
    TRY(current_time_millis());
    return ok();
}

}  // namespace

Result<MediaType> detect_media_type(std::string_view file_name, std::string_view bytes) {
    const std::size_t dot = file_name.rfind('.');
    // "talk.final.MP3" gives "mp3". A name without a dot is taken whole, so a file called just
    // "mp3" is judged as an MP3.
    const std::string extension = unicode::to_lower(dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
    for (const TypeRow& row : TYPES) {
        if (row.extension == extension) {
            // Extensions are unique in the table, so a failed content test ends the search with
            // the error. M4A and MP4 share one test, which leaves the extension alone to decide
            // between audio and video.
            if (!row.test(bytes)) break;
            return row.type;
        }
    }
    return fail(std::string(INVALID_TYPE));
}

// The mutex is not recursive: add_media_item and delete_media_file take it themselves, so their
// callers must not already hold it.
std::mutex& media_file_lock() {
    static std::mutex lock;
    return lock;
}

Status write_media_file(const std::filesystem::path& temporary, std::string_view bytes,
                        const std::filesystem::path& final_path) {
    return write_new_file_and_rename(temporary, bytes, final_path);
}

Status store_media_item(sqlite::Database& db, const MediaItem& item) {
    return sqlite::in_transaction(db, [&]() -> Status {
        const std::string data = item.serialize();
        auto insert = TRY(db.prepare(
            "INSERT INTO media_items(id,data) VALUES(?1,?2) ON CONFLICT(id) DO UPDATE SET data=excluded.data"));
        insert.bind(1, item.id).bind(2, data);
        TRY(insert.run());
        // If item "a" has this file saved at 120, a new item "b" with the same file starts at 120
        // too. A position already saved under the item's own id is kept, and with no position for
        // the file the SELECT yields no row and nothing is inserted.
        auto position = TRY(db.prepare(
            "INSERT INTO media_positions(id,position,file_name) SELECT ?1,position,file_name FROM media_positions "
            "WHERE file_name=?2 ORDER BY id LIMIT 1 ON CONFLICT(id) DO NOTHING"));
        position.bind(1, item.id).bind(2, item.file_name);
        return position.run();
    });
}

Result<MediaItem> add_media_item(sqlite::Database& db, const std::filesystem::path& media_folder, MediaItem item,
                                 std::string_view bytes) {
    TRY(validate_media_id(item.id));
    if (unicode::is_blank(item.name) || bytes.size() > MAX_MEDIA_BYTES ||
        (item.name.size() > MAX_NAME_CHARACTERS && unicode::count_scalars(item.name) > MAX_NAME_CHARACTERS))
        return fail("Use a media name under 200 characters and a file under 100 MB.");
    const MediaType type = TRY(detect_media_type(item.file_name, bytes));
    item.kind = type.kind;
    item.mime_type = type.mime_type;
    item.bytes = bytes.size();
    // The same bytes under the same extension give the same name, so they are stored once. The
    // incoming file name is gone after this line; type detection must come before it.
    item.file_name = sha256_hex(bytes) + "." + std::string(type.extension);

    TRY(create_folders(media_folder));
    const auto final_path = TRY(resolve_saved_media_path(media_folder, item.file_name));

    // From here to the commit, no deletion may decide about this content file.
    std::lock_guard lock(media_file_lock());
    // The name is the hash of the content, so an existing file is reused and only the record is
    // written. If that fails, the file stays, since other records may name it.
    if (is_existing_file(final_path)) {
        TRY(store_media_item(db, item));
        return item;
    }
    TRY(check_clock());
    const auto temporary = temporary_path_for(final_path);
    if (Status written = write_media_file(temporary, bytes, final_path); !written.ok()) {
        remove_ignoring_errors(temporary);
        return std::move(written).take_error();
    }
    // The file goes to disk before the record, so a committed record does not point at a file
    // still to be written. On failure the file can be removed because this call created it.
    if (Status stored = store_media_item(db, item); !stored.ok()) {
        remove_ignoring_errors(final_path);
        return std::move(stored).take_error();
    }
    return item;
}

Status save_media_position(const std::string& path, const std::string& id, double position) {
    auto db = TRY(library::open_library_for_command(path));
    TRY(validate_media_id(id));
    // NaN needs the isfinite test, as both range comparisons are false for it.
    if (!std::isfinite(position) || position < 0 || position > MAX_POSITION) return fail("Invalid playback position.");
    if (position == 0) position = 0;  // negative zero is stored as 0
    return sqlite::in_transaction(db, [&]() -> Status {
        // The subselect gives null when no item has this id. COALESCE then keeps the file name
        // saved earlier, which load_saved_recording needs to find the file again after its record
        // was deleted.
        auto upsert = TRY(db.prepare(
            "INSERT INTO media_positions(id,position,file_name) VALUES(?1,?2,(SELECT json_extract(data,'$.fileName') "
            "FROM media_items WHERE id=?1)) ON CONFLICT(id) DO UPDATE SET position=excluded.position,"
            "file_name=COALESCE(excluded.file_name,media_positions.file_name)"));
        upsert.bind(1, id).bind(2, position);
        TRY(upsert.run());
        // Positions whose own record is gone but which name the same file move along. If the id
        // has no item, the subselect is null, the comparison matches no row and nothing changes.
        auto orphans = TRY(db.prepare(
            "UPDATE media_positions SET position=?2 WHERE file_name=(SELECT json_extract(data,'$.fileName') FROM "
            "media_items WHERE id=?1) AND NOT EXISTS(SELECT 1 FROM media_items m WHERE m.id=media_positions.id)"));
        orphans.bind(1, id).bind(2, position);
        return orphans.run();
    });
}

Status delete_media_file(const std::string& path, const std::string& id) {
    const auto media_folder = TRY(media_folder_for(path));
    auto db = TRY(library::open_library_for_command(path));
    TRY(validate_media_id(id));
    const auto item = TRY(load_media_item(db, id));
    if (!item) return fail("This media is already removed.");
    const auto file_path = TRY(resolve_saved_media_path(media_folder, item->file_name));

    // Count, delete, move the file aside and commit as one step with respect to every add.
    std::lock_guard lock(media_file_lock());
    std::int64_t others = 0;
    {
        // The deleted id is left out of the count, so 0 means no other record names the file.
        auto count =
            TRY(db.prepare("SELECT COUNT(*) FROM media_items WHERE id<>?1 AND json_extract(data,'$.fileName')=?2"));
        count.bind(1, id).bind(2, item->file_name);
        TRY(count.step());
        others = count.column_int64(0);
    }
    TRY(db.begin());
    {
        // TRY is not used here, because returning early would leave the transaction open; a failed
        // prepare is turned into a Status so that it too reaches the rollback.
        auto remove = db.prepare("DELETE FROM media_items WHERE id=?1");
        Status removed = remove.ok() ? remove->bind(1, id).run() : Status(fail(remove.error()));
        if (!removed.ok()) {
            db.rollback();
            return removed;
        }
    }
    std::filesystem::path moved;
    if (others == 0 && is_existing_file(file_path)) {
        std::filesystem::path aside = file_path;
        // The aside name stays in the same folder, for example "<hash>.mp3.deleting-a1". The id
        // was validated above and holds no path separator.
        aside += ".deleting-" + id;
        if (::rename(file_path.c_str(), aside.c_str()) != 0) {
            // errno is saved first, since the rollback may overwrite it.
            const int error = errno;
            db.rollback();
            return fail(os_error_text(error));
        }
        moved = aside;
    }
    if (Status committed = db.commit(); !committed.ok()) {
        // A rename can be undone where a removal cannot, so a failed commit puts the file back
        // under the name its record still holds.
        if (!moved.empty()) ::rename(moved.c_str(), file_path.c_str());
        db.rollback();
        return committed;
    }
    if (!moved.empty()) remove_ignoring_errors(moved);
    return ok();
}

}  // namespace eluvora::scripture
