// Listing the media library, finding a saved recording's playable source, importing a file.
#include "media/media_commands.hpp"

#include "storage/database.hpp"
#include "library/library_listing.hpp"
#include "support/unicode.hpp"
#include "media/media_files.hpp"
#include "media/nasv_timings.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"

#include <algorithm>

namespace eluvora::scripture {
namespace {

// Lists the library, finds a recording's playable source and imports files. Each command derives
// the media folder from the library path before it opens the database, so a path without a parent
// folder fails first. An import goes from the parsed argument through Base64 decoding, or straight
// from uploaded bytes, to the chapter and attribution checks and then to add_media_item, which
// writes the file and its record. A saved recording is found by its own id or through the file
// name kept beside a playback position.
constexpr std::size_t MAX_BASE64_BYTES = 134'000'000;
constexpr std::size_t MAX_ATTRIBUTION_CHARACTERS = 4000;
constexpr std::string_view DEFAULT_ATTRIBUTION =
    "Imported by you. Keep the original recording\u2019s attribution and use it according to its permissions.";

const json::RecordShape MEDIA_INPUT_SHAPE{"MediaInput", {"id", "name", "data", "passage", "attribution", "upload"},
                                         json::UnknownKeys::Skip, 3};

// Hands out a view into the parsed value instead of a copy, so the json::Value must outlive the
// MediaInput that holds the view.
Result<std::string_view> read_string_view(const json::Value& value) {
    if (!value.is_string()) return json::invalid_type(value, "a string");
    return std::string_view(value.text);
}

// The passage must name an installed chapter of an installed translation, as a whole chapter.
Status check_linked_chapter(sqlite::Database& db, const MediaPassage& passage) {
    // Translation, book and chapter are looked up in that order, so the error tells the first
    // level that did not match. The same abbreviation in another language is not a match.
    const library::Library installed = TRY(library::load_library(db));
    const library::LibraryTranslation* translation = nullptr;
    for (const auto& candidate : installed.translations) {
        if (candidate.abbreviation == passage.abbreviation && candidate.language == passage.language) {
            translation = &candidate;
            break;
        }
    }
    if (!translation) return fail("Install the selected Bible before linking a recording.");
    const library::LibraryBook* book = nullptr;
    for (const auto& candidate : translation->books) {
        if (candidate.code == passage.book_code) {
            book = &candidate;
            break;
        }
    }
    if (!book) return fail("This recording\u2019s book is not in the selected Bible.");
    const bool installed_chapter =
        std::find(book->chapters.begin(), book->chapters.end(), passage.chapter) != book->chapters.end();
    // The book name must equal the installed one exactly, because the import builds the item's
    // display name from it. Chapter 0 is refused even if the book lists it, and a passage that
    // selects verses is refused because a recording is linked to a whole chapter.
    if (passage.chapter == 0 || !installed_chapter || passage.book_name != book->name || !passage.verses.empty())
        return fail("Choose an installed Bible chapter for this recording.");
    return ok();
}

}  // namespace

Result<MediaInput> MediaInput::deserialize(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, MEDIA_INPUT_SHAPE));
    MediaInput input;
    input.id = TRY(json::required_field(fields, "id", json::read_string));
    input.name = TRY(json::required_field(fields, "name", json::read_string));
    // A null upload counts as missing, which makes data required. With an upload present, null
    // data is accepted but any other value is refused, so the bytes have one source.
    if (const json::Value* upload = fields.get("upload"); upload && !upload->is_null()) {
        input.upload = TRY(json::read_string(*upload));
        if (const json::Value* data = fields.get("data"); data && !data->is_null())
            return fail("a media file comes with its data or an upload, not both");
    } else {
        input.data = TRY(json::required_field(fields, "data", read_string_view));
    }
    if (const json::Value* passage = fields.get("passage")) input.passage = TRY(personal::read_optional_passage(*passage));
    if (const json::Value* attribution = fields.get("attribution"); attribution && !attribution->is_null())
        input.attribution = TRY(json::read_string(*attribution));
    return input;
}

Result<double> load_media_position(sqlite::Database& db, std::string_view id) {
    auto statement = TRY(db.prepare("SELECT position FROM media_positions WHERE id=?1"));
    statement.bind(1, id);
    if (!TRY(statement.step())) return 0.0;
    return statement.column_double(0);
}

Result<MediaSource> load_saved_recording(sqlite::Database& db, std::string_view id,
                                         const std::filesystem::path& media_folder) {
    std::optional<MediaItem> item = TRY(load_media_item(db, id));
    if (!item) {
        // No item has this id, but a position saved under it may still name a file. Another item
        // holding the same file then stands in, for example after the recording was deleted and
        // imported again under a new id. The lowest item id wins, so repeated calls choose alike.
        auto statement = TRY(db.prepare(
            "SELECT m.data FROM media_items m JOIN media_positions p ON json_extract(m.data,'$.fileName')=p.file_name "
            "WHERE p.id=?1 ORDER BY m.id LIMIT 1"));
        statement.bind(1, id);
        if (!TRY(statement.step())) return fail("Import the original recording again to resume listening.");
        item = TRY(MediaItem::deserialize(statement.column_text_view(0)));
    }
    const auto file_path = TRY(resolve_saved_media_path(media_folder, item->file_name));
    if (!is_existing_file(file_path)) return fail("The saved media file is unavailable. Download or import it again.");
    // Fills in the built-in timings, and the passage if there is none, on this loaded copy; the
    // stored row is not changed. Items of other kinds, and audio that already has both, skip the
    // lookup.
    if (item->kind == "audio" && (item->verse_timings.empty() || !item->passage)) attach_nasv_timings(*item);
    // Uses the id of the item found, which differs from the requested id when the fallback by file
    // name supplied it.
    const double position = TRY(load_media_position(db, item->id));
    MediaSource source;
    source.id = item->id;
    source.kind = item->kind;
    source.name = item->name;
    source.url = item->source;
    source.local_path = path_text(file_path);
    source.attribution = item->attribution;
    source.passage = item->passage;
    source.position = position;
    source.verse_timings = item->verse_timings;
    return source;
}

Result<std::vector<ListedMediaItem>> get_media_library(const std::string& path) {
    const auto media_folder = TRY(media_folder_for(path));
    auto db = TRY(library::open_library_for_command(path));
    return list_media_items(db, media_folder);
}

Result<MediaSource> get_media_source(const std::string& path, const std::string& id) {
    const auto media_folder = TRY(media_folder_for(path));
    auto db = TRY(library::open_library_for_command(path));
    return load_saved_recording(db, id, media_folder);
}

Result<MediaItem> import_media_file(const std::string& path, const MediaInput& input) {
    // Checked before decoding, so an oversized argument is never expanded. 100,000,000 bytes
    // encode to 133,333,336 characters, which fits. The limit of 134,000,000 characters decodes to
    // at most 100,500,000 bytes, and add_media_item refuses whatever is still above its exact
    // limit.
    if (input.data.size() > MAX_BASE64_BYTES) return fail("Choose a media file under 100 MB.");
    std::optional<std::string> bytes = decode_base64_strict(input.data);
    if (!bytes) return fail("Invalid media file data.");
    return import_media_bytes(path, input, *bytes);
}

Result<MediaItem> import_media_bytes(const std::string& path, const MediaInput& input, std::string_view bytes) {
    const auto media_folder = TRY(media_folder_for(path));
    auto db = TRY(library::open_library_for_command(path));

    if (input.passage) {
        TRY(check_linked_chapter(db, *input.passage));
        // The type is needed here to refuse a video for a chapter link before anything is written.
        // It is read from input.name, because the item's display name is about to be composed from
        // the passage and has no extension.
        const MediaType type = TRY(detect_media_type(input.name, bytes));
        if (type.kind != "audio") return fail("Choose an audio file to link to a Bible chapter.");
    }

    MediaItem item;
    if (!input.attribution || unicode::is_blank(*input.attribution)) {
        item.attribution = DEFAULT_ATTRIBUTION;
    } else {
        // A UTF-8 character takes at least one byte, so text of up to 4,000 bytes cannot exceed
        // the limit and is not counted. 3,000 characters of three bytes each make 9,000 bytes;
        // they are counted and accepted.
        if (input.attribution->size() > MAX_ATTRIBUTION_CHARACTERS &&
            unicode::count_scalars(*input.attribution) > MAX_ATTRIBUTION_CHARACTERS)
            return fail("Keep the recording attribution under 4,000 characters.");
        item.attribution = *input.attribution;
    }
    item.id = input.id;
    // A linked recording is named after its chapter, for example book "Genesis", chapter 3 and
    // abbreviation "KJV" give "Genesis 3 · KJV". Otherwise the name of the chosen file is kept.
    item.name = input.passage ? input.passage->book_name + " " + std::to_string(input.passage->chapter) + " \u00B7 " +
                                    input.passage->abbreviation
                              : input.name;
    // Only carries the extension to add_media_item, which replaces it with the content file name.
    item.file_name = input.name;
    item.source = "Local file import";
    item.passage = input.passage;
    const Milliseconds now = TRY(current_time_millis());
    item.created_at = static_cast<std::uint64_t>(now);
    return add_media_item(db, media_folder, std::move(item), bytes);
}

}  // namespace eluvora::scripture
