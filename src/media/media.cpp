// The media library's records, their stored JSON form and the read side of the store.
#include "media/media.hpp"

#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <cmath>
#include <sys/stat.h>

namespace eluvora::scripture {
namespace {

const json::RecordShape TIMING_SHAPE{"AudioVerseTiming", {"verse", "start", "end"}};
// Unknown keys are skipped, so a record with extra keys can still be read. A new stored field has
// to be added to this list, to deserialize and to serialize_members together.
const json::RecordShape MEDIA_ITEM_SHAPE{
    "MediaItem",
    {"id", "kind", "name", "fileName", "mimeType", "bytes", "source", "attribution", "passage", "createdAt",
     "verseTimings"},
    json::UnknownKeys::Skip,
    1};

Result<AudioVerseTiming> read_timing(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, TIMING_SHAPE));
    AudioVerseTiming timing;
    timing.verse = TRY(json::required_field(fields, "verse", json::read_string));
    timing.start = TRY(json::required_field(fields, "start", json::read_f64));
    timing.end = TRY(json::required_field(fields, "end", json::read_f64));
    return timing;
}

// JSON has no way to write infinity or a value that is not a number, so such a value becomes null
// and the text stays valid JSON.
void write_double(json::Writer& out, double value) {
    if (std::isfinite(value))
        out.number_double(value);
    else
        out.null();
}

// Text as UTF-8, each malformed byte sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // The loop has no step of its own: next_scalar moves i past what it read, and start keeps
    // where that began.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        const char32_t c = unicode::next_scalar(bytes, i);
        // U+FFFD is the decoder's sign for malformed bytes. A real U+FFFD in the input takes the
        // same path and comes out unchanged, as its UTF-8 form is the three bytes added below. An
        // "a", a stray byte FF and a "b" become five bytes, so the result can outgrow the reserved
        // size.
        if (c != U'\uFFFD') {
            out.append(bytes.substr(start, i - start));
            continue;
        }
        out += "\xEF\xBF\xBD";
    }
    return out;
}

}  // namespace

Result<std::vector<AudioVerseTiming>> AudioVerseTiming::deserialize(const json::Value& value) {
    return json::read_list<AudioVerseTiming>(value, read_timing);
}

// The key is written along with the list, so the caller must have an object open. No timings give
// an empty array, not a missing key.
void AudioVerseTiming::serialize(json::Writer& out, const std::vector<AudioVerseTiming>& timings) {
    out.key("verseTimings").begin_array();
    for (const auto& timing : timings) {
        out.begin_object();
        out.key("verse").string(timing.verse);
        out.key("start");
        write_double(out, timing.start);
        out.key("end");
        write_double(out, timing.end);
        out.end_object();
    }
    out.end_array();
}

Result<MediaItem> MediaItem::deserialize(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, MEDIA_ITEM_SHAPE));
    MediaItem item;
    item.id = TRY(json::required_field(fields, "id", json::read_string));
    item.kind = TRY(json::required_field(fields, "kind", json::read_string));
    item.name = TRY(json::required_field(fields, "name", json::read_string));
    item.file_name = TRY(json::required_field(fields, "fileName", json::read_string));
    item.mime_type = TRY(json::required_field(fields, "mimeType", json::read_string));
    item.bytes = TRY(json::required_field(fields, "bytes", json::read_u64));
    item.source = TRY(json::required_field(fields, "source", json::read_string));
    item.attribution = TRY(json::required_field(fields, "attribution", json::read_string));
    item.created_at = TRY(json::required_field(fields, "createdAt", json::read_u64));
    // The passage and the timings may be absent, and the item then keeps them empty. The fields
    // above are required, and one that is missing or of the wrong type fails the whole item.
    if (const json::Value* passage = fields.get("passage")) item.passage = TRY(personal::read_optional_passage(*passage));
    if (const json::Value* timings = fields.get("verseTimings")) item.verse_timings = TRY(AudioVerseTiming::deserialize(*timings));
    return item;
}

Result<MediaItem> MediaItem::deserialize(std::string_view text) {
    const json::Value value = TRY(json::parse(text, json::Repeats::Keep));
    return deserialize(value);
}

void MediaItem::serialize(json::Writer& out) const {
    out.begin_object();
    serialize_members(out);
    out.end_object();
}

// Writes the members without the braces, so the caller must have an object open. ListedMediaItem
// relies on this to put its own key into the same object.
void MediaItem::serialize_members(json::Writer& out) const {
    out.key("id").string(id);
    out.key("kind").string(kind);
    out.key("name").string(name);
    out.key("fileName").string(file_name);
    out.key("mimeType").string(mime_type);
    out.key("bytes").number(bytes);
    out.key("source").string(source);
    out.key("attribution").string(attribution);
    personal::serialize_passage_field(out, passage);
    out.key("createdAt").number(created_at);
    AudioVerseTiming::serialize(out, verse_timings);
}

// This is the text kept in the data column: the timing refresh stores it, and load_media_item and
// list_media_items read it back through deserialize.
std::string MediaItem::serialize() const {
    json::Writer out;
    serialize(out);
    return out.take();
}

std::string serialize(const MediaSource& source) {
    json::Writer out;
    out.begin_object();
    out.key("id").string(source.id);
    out.key("kind").string(source.kind);
    out.key("name").string(source.name);
    out.key("url").string(source.url);
    out.key("localPath").optional_string(source.local_path);
    out.key("attribution").string(source.attribution);
    personal::serialize_passage_field(out, source.passage);
    out.key("position");
    write_double(out, source.position);
    AudioVerseTiming::serialize(out, source.verse_timings);
    out.end_object();
    return out.take();
}

Result<std::filesystem::path> media_folder_for(const std::string& library_path) {
    // A bare file name has an empty parent and fails, while "/data/library.db" gives
    // "/data/media". The path is only worked out here; no folder is created.
    const std::filesystem::path parent = std::filesystem::path(library_path).parent_path();
    if (parent.empty()) return fail("Missing media directory.");
    return parent / "media";
}

Status validate_media_id(std::string_view id) {
    // The flag can only turn from true to false, so one bad character is enough to refuse the id.
    // An empty id, one of 101 characters, and one with a dot, slash or underscore are refused.
    bool valid = !id.empty() && id.size() <= 100;
    for (char c : id) {
        valid = valid && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    }
    if (!valid) return fail("Invalid media identifier.");
    return ok();
}

Result<std::filesystem::path> resolve_saved_media_path(const std::filesystem::path& media_folder,
                                                       std::string_view file_name) {
    // The first dot must stand at index 64, which also proves that the name is long enough for the
    // loop and for the cut at 65. A name without a dot gives npos and fails. With 64 hex digits
    // and one of the listed extensions in lower case, no slash can pass, so the path stays
    // directly inside media_folder.
    const std::size_t dot = file_name.find('.');
    bool valid = dot == 64;
    for (std::size_t i = 0; valid && i < 64; ++i) valid = ascii::is_hex_digit(file_name[i]);
    if (valid) {
        const std::string_view extension = file_name.substr(65);
        valid = extension == "mp3" || extension == "m4a" || extension == "ogg" || extension == "wav" ||
                extension == "mp4" || extension == "webm";
    }
    if (!valid) return fail("Invalid saved media path.");
    // The form of the name is all that is checked. Whether the file exists is a separate question,
    // which callers put to is_existing_file.
    return media_folder / std::string(file_name);
}

Result<std::optional<MediaItem>> load_media_item(sqlite::Database& db, std::string_view id) {
    auto statement = TRY(db.prepare("SELECT data FROM media_items WHERE id=?1"));
    statement.bind(1, id);
    // No row is a success with an empty value, not a failure, so callers must test the optional as
    // well as the result.
    if (!TRY(statement.step())) return std::optional<MediaItem>{};
    // The text view belongs to the statement's current row, so it is parsed here, while the
    // statement is still alive.
    return std::optional<MediaItem>(TRY(MediaItem::deserialize(statement.column_text_view(0))));
}

bool is_existing_file(const std::filesystem::path& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file counts and a folder does not. When
    // stat fails for whatever reason, such as a missing permission, the file counts as absent.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

Result<std::vector<ListedMediaItem>> list_media_items(sqlite::Database& db, const std::filesystem::path& media_folder) {
    // The texts are copied out first so that the statement is closed at the end of the inner
    // block, before the parsing and the disk checks begin. No read stays open on the database
    // during that slower work.
    std::vector<std::string> texts;
    {
        // The highest rowid comes first, and the returned list keeps that order.
        auto statement = TRY(db.prepare("SELECT data FROM media_items ORDER BY rowid DESC"));
        while (TRY(statement.step())) texts.push_back(statement.column_text(0));
    }
    std::vector<ListedMediaItem> listed;
    listed.reserve(texts.size());
    for (const std::string& text : texts) {
        MediaItem item = TRY(MediaItem::deserialize(std::string_view(text)));
        // An unreadable record or a malformed file name fails the whole list. A well-formed name
        // whose file is gone does not: the item is listed with available set to false.
        const auto path = TRY(resolve_saved_media_path(media_folder, item.file_name));
        const bool available = is_existing_file(path);
        listed.push_back(ListedMediaItem{std::move(item), available});
    }
    return listed;
}

void ListedMediaItem::serialize(json::Writer& out) const {
    out.begin_object();
    item.serialize_members(out);
    out.key("available").boolean(available);
    out.end_object();
}

// A path's native bytes need not be valid UTF-8, but JSON text must be, so malformed bytes are
// replaced. The result is for output; after a replacement it no longer names the file.
std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace eluvora::scripture
