// Audio chapter sources and their download.
#include "media/audio_chapters.hpp"

#include "catalogs/content.hpp"
#include "catalogs/hosted.hpp"
#include "downloads/verification.hpp"
#include "media/audio_timings.hpp"
#include "media/media_commands.hpp"
#include "media/media_files.hpp"
#include "media/nasv_timings.hpp"
#include "support/clock.hpp"

namespace eluvora::scripture {
namespace {

// Turns an edition, book and chapter into a playable source, and on request downloads, checks and
// stores the recording. A source comes by one of three roads: the content catalog, the WordProject
// assets or the outside publisher. Each road looks for a saved file before it builds a streaming
// source. Downloading resolves the source first, returns the stored record if there is one, and
// otherwise fetches the bytes, checks them where a digest is published and stores them. The id
// from chapter_media_id ties the saved record, the playing position and the list of missing
// chapters together.
constexpr std::string_view DOT = " \u00B7 ";

const CatalogBook* builtin_book(std::string_view code) {
    for (const auto& book : builtin_book_list())
        if (book.code == code) return &book;
    return nullptr;
}

// Edition, book and chapter must all match, because the hosted list can hold assets of other
// editions too.
const AudioAsset* find_wordproject_asset(std::string_view book_code, std::uint32_t chapter) {
    for (const auto& asset : hosted_catalog().audio)
        if (asset.edition_id == WORDPROJECT_EDITION && asset.book_code == book_code && asset.chapter == chapter)
            return &asset;
    return nullptr;
}

MediaPassage chapter_passage(std::string abbreviation, std::string language, std::string code, std::string name,
                             std::uint32_t chapter) {
    MediaPassage passage;
    passage.abbreviation = std::move(abbreviation);
    passage.language = std::move(language);
    passage.book_code = std::move(code);
    passage.book_name = std::move(name);
    passage.chapter = chapter;
    return passage;
}

// A saved chapter whose file is present, as its saved source; none when it must stream.
Result<std::optional<MediaSource>> saved_chapter(sqlite::Database& db, const std::filesystem::path& media_folder,
                                                 const std::string& id) {
    // An empty optional means not saved and is no error. Failures of the database or of the path
    // check are passed on, so they are not mistaken for a chapter that must stream.
    std::optional<MediaItem> item = TRY(load_media_item(db, id));
    if (!item) return std::optional<MediaSource>{};
    const auto path = TRY(resolve_saved_media_path(media_folder, item->file_name));
    // A record whose file is gone counts as not saved. The chapter then streams again, and a
    // download fetches it anew instead of returning a record with nothing to play.
    if (!is_existing_file(path)) return std::optional<MediaSource>{};
    return std::optional<MediaSource>(TRY(load_saved_recording(db, id, media_folder)));
}

// Leaves created_at unset; store_downloaded fills it in just before saving. The MIME type is fixed
// because chapter recordings are handled as MP3 on every road.
MediaItem item_from_source(const MediaSource& source, std::string file_name) {
    MediaItem item;
    item.id = source.id;
    item.kind = "audio";
    item.name = source.name;
    item.file_name = std::move(file_name);
    item.mime_type = "audio/mpeg";
    item.source = source.url;
    item.attribution = source.attribution;
    item.passage = source.passage;
    item.verse_timings = source.verse_timings;
    return item;
}

Result<MediaSource> resolve_hosted(sqlite::Database& db, const std::filesystem::path& media_folder,
                                   std::string_view book_code, std::uint32_t chapter, std::string_view edition_id) {
    // edition, book and record below all point into this catalog, so it is held in a local until
    // the function returns.
    const auto content = catalogs::current_content_catalog();
    const auto [edition, book] = TRY(find_hosted_book(*content, edition_id, book_code));
    const catalogs::ContentAudioChapter* record = nullptr;
    for (const auto& candidate : book->chapters)
        if (candidate.chapter == chapter) {
            record = &candidate;
            break;
        }
    // Comes before the look for a saved file, so on this road a chapter that the catalog does not
    // list is refused even when it was saved earlier.
    if (!record) return fail("This audio chapter is unavailable.");
    const std::string id = chapter_media_id(edition_id, book_code, chapter);
    if (auto saved = TRY(saved_chapter(db, media_folder, id))) return std::move(*saved);

    MediaSource source;
    source.id = id;
    source.kind = "audio";
    source.name = book->name + " " + std::to_string(chapter) + std::string(DOT) + edition->name;
    source.url = record->url;
    source.attribution = edition->attribution;
    source.passage = chapter_passage(edition->abbreviation, edition->language, book->code, book->name, chapter);
    // The position is kept under the chapter id whether or not the file is saved, so a streamed
    // chapter can resume too.
    source.position = TRY(load_media_position(db, id));
    // The published digest goes along with the id, so the lookup gets the exact recording as well
    // as the chapter.
    source.verse_timings = nasv_timings_for(id, record->sha256);
    return source;
}

Result<MediaSource> resolve_publisher(sqlite::Database& db, const std::filesystem::path& media_folder,
                                      std::string_view book_code, std::uint32_t chapter, std::string_view edition_id,
                                      const std::atomic<bool>& cancel, const AudioNetwork& network) {
    // An edition id that neither the catalog nor the built-in list knows ends here, since the
    // dispatcher sends everything it does not recognise down this road.
    const AudioEdition edition = TRY(find_audio_edition(edition_id));
    const CatalogBook* book = builtin_book(book_code);
    if (!book) return fail("Unsupported audio book.");
    // Chapters count from 1. For a book of 50 chapters, 0 and 51 are refused before any request is
    // made.
    if (chapter < 1 || chapter > book->chapters) return fail("This audio chapter is unavailable.");
    const std::string id = chapter_media_id(edition_id, book_code, chapter);
    // Must stay ahead of the timing download, so that a saved chapter plays without the network.
    if (auto saved = TRY(saved_chapter(db, media_folder, id))) return std::move(*saved);

    // The timing file is needed even for plain playback, because it gives the name of the
    // recording file from which the URL is built. It is small and fetched on the way to the
    // source, so no progress is reported.
    const auto bytes = TRY(network.engine->download_bytes(
        publisher_timing_url(network, edition.timing, book->audio_slug, chapter), MAX_TIMING_FILE_BYTES, cancel,
        nullptr));
    // Not passed on with TRY, so that the user reads a message about the publisher and not a
    // parser error.
    auto metadata = json::parse(bytes.view());
    if (!metadata.ok()) return fail("The publisher returned invalid audio metadata.");
    // Checks the metadata against the book number, chapter and edition that were asked for, and
    // only then yields the file name used in the URL below.
    const std::string file_name = TRY(check_publisher_audio_metadata(*metadata, book->number, chapter, edition));

    MediaSource source;
    source.id = id;
    source.kind = "audio";
    source.name = book->name + " " + std::to_string(chapter) + std::string(DOT) + edition.abbreviation +
                  std::string(DOT) + edition.narrator;
    source.url = publisher_recording_url(network, edition.directory, file_name);
    source.attribution = edition.attribution;
    source.passage = chapter_passage(edition.abbreviation, edition.language, book->code, book->name, chapter);
    source.position = TRY(load_media_position(db, id));
    source.verse_timings = read_publisher_verse_timings(*metadata);
    return source;
}

// Common last step of both download roads. If the clock cannot be read, nothing is stored.
Result<MediaItem> store_downloaded(sqlite::Database& db, const std::filesystem::path& media_folder, MediaItem item,
                                   std::string_view bytes) {
    const Milliseconds now = TRY(current_time_millis());
    item.created_at = static_cast<std::uint64_t>(now);
    return add_media_item(db, media_folder, std::move(item), bytes);
}

}  // namespace

// For edition kjv-elwyth, book code GEN and chapter 3 this gives kjv-elwyth-GEN-3, with no zero
// padding. Saved records and positions are found by this exact text, so changing its form would
// cut existing ones off from their chapters.
std::string chapter_media_id(std::string_view edition_id, std::string_view book_code, std::uint32_t chapter) {
    return std::string(edition_id) + "-" + std::string(book_code) + "-" + std::to_string(chapter);
}

Result<MediaSource> resolve_wordproject_chapter(sqlite::Database& db, const std::filesystem::path& media_folder,
                                                std::string_view book_code, std::uint32_t chapter,
                                                const AudioNetwork& network) {
    const std::string id = chapter_media_id(WORDPROJECT_EDITION, book_code, chapter);
    // Looked at before the asset list, so a saved chapter still plays when its asset is no longer
    // listed.
    if (auto saved = TRY(saved_chapter(db, media_folder, id))) return std::move(*saved);
    const AudioAsset* asset = find_wordproject_asset(book_code, chapter);
    if (!asset) return fail("This Amharic recording is unavailable.");
    const CatalogBook* book = builtin_book(book_code);
    if (!book) return fail("Unknown audio book.");
    const std::string url = TRY(hosted_resource_url(asset->object.object_key, network.resource_base_text));

    MediaSource source;
    source.id = id;
    source.kind = "audio";
    source.name = book->name + " " + std::to_string(chapter) + " \u00B7 Amharic";
    source.url = url;
    source.attribution = wordproject_credit();
    // The abbreviation and language repeat those of the built-in edition in audio_catalog.cpp, and
    // the two places must be changed together. Verse timings stay empty on this road.
    source.passage = chapter_passage("WP-AM", "am", std::string(book_code), book->name, chapter);
    source.position = TRY(load_media_position(db, id));
    return source;
}

Result<MediaSource> resolve_audio_chapter_source(sqlite::Database& db, const std::filesystem::path& media_folder,
                                                 std::string_view book_code, std::uint32_t chapter,
                                                 std::string_view edition_id, const std::atomic<bool>& cancel,
                                                 const AudioNetwork& network) {
    // The order decides: an edition in the content catalog takes the hosted road even when its id
    // is that of a built-in one, WordProject included. This agrees with audio_edition_catalog,
    // where the catalog's edition replaces the built-in one.
    if (find_hosted_edition(*catalogs::current_content_catalog(), edition_id))
        return resolve_hosted(db, media_folder, book_code, chapter, edition_id);
    if (edition_id == WORDPROJECT_EDITION) return resolve_wordproject_chapter(db, media_folder, book_code, chapter, network);
    return resolve_publisher(db, media_folder, book_code, chapter, edition_id, cancel, network);
}

Result<MediaItem> download_audio_chapter_file(sqlite::Database& db, const std::filesystem::path& media_folder,
                                              std::string_view book_code, std::uint32_t chapter,
                                              std::string_view edition_id, const std::atomic<bool>& cancel,
                                              host::Channel* progress, const AudioNetwork& network) {
    const MediaSource source =
        TRY(resolve_audio_chapter_source(db, media_folder, book_code, chapter, edition_id, cancel, network));
    // The streaming sources built in this file leave local_path unset, so a value here means that
    // the chapter is already saved. Its stored record is returned with no download, which is why
    // asking twice saves it once.
    if (source.local_path) {
        std::optional<MediaItem> stored = TRY(load_media_item(db, source.id));
        if (!stored) return fail("This saved recording is unavailable.");
        return std::move(*stored);
    }

    // Same test as in resolve_audio_chapter_source, so a WordProject edition replaced by the
    // catalog goes on to the common road below.
    if (edition_id == WORDPROJECT_EDITION && !find_hosted_edition(*catalogs::current_content_catalog(), edition_id)) {
        // On this road a progress channel is required; a call without one is refused before any
        // transfer.
        if (!progress) return fail("This edition has no complete download.");
        const MediaSource wordproject = TRY(resolve_wordproject_chapter(db, media_folder, book_code, chapter, network));
        const AudioAsset* asset = find_wordproject_asset(book_code, chapter);
        if (!asset) return fail("Unknown Amharic audio chapter.");
        const std::string url = TRY(hosted_resource_url(asset->object.object_key, network.resource_base_text));
        const auto bytes = TRY(network.engine->download_bytes(url, MAX_CHAPTER_RECORDING_BYTES, cancel, progress));
        // Compares the bytes with the catalog's own record of the asset before anything is stored,
        // so a damaged or cut transfer leaves no item behind.
        TRY(verify_catalog_resource(asset->object, bytes.view()));
        if (cancel.load()) return fail("Download cancelled.");
        MediaItem item = item_from_source(wordproject, std::to_string(chapter) + ".mp3");
        item.verse_timings.clear();
        return store_downloaded(db, media_folder, std::move(item), bytes.view());
    }

    // The whole recording is held in memory, up to MAX_CHAPTER_RECORDING_BYTES, so it can be
    // checked in full before a file is written.
    const auto bytes = TRY(network.engine->download_bytes(source.url, MAX_CHAPTER_RECORDING_BYTES, cancel, progress));
    {
        // MediaSource does not carry the published size and digest, so the record is looked up
        // again. The inner block keeps the catalog alive while record points into it and lets it
        // go before the store.
        const auto content = catalogs::current_content_catalog();
        if (const auto* hosted = find_hosted_edition(*content, edition_id)) {
            const catalogs::ContentAudioChapter* record = nullptr;
            for (const auto& book : hosted->books)
                if (book.code == book_code)
                    for (const auto& candidate : book.chapters)
                        if (candidate.chapter == chapter) {
                            record = &candidate;
                            break;
                        }
            // The catalog may have been exchanged during the transfer. If it no longer lists the
            // chapter there is nothing to check the bytes against, and the download is refused.
            if (!record) return fail("This audio chapter is unavailable.");
            TRY(::eluvora::downloads::verify_published_checksum(bytes.view(), record->bytes, record->sha256));
        }
    }
    // Last look at the flag. From here on the chapter is stored even if cancel is set, so the
    // caller gets a full record or an error.
    if (cancel.load()) return fail("Download cancelled.");
    // Done and total are both the full size, so a recording of 5,000,000 bytes is reported as
    // 5,000,000 of 5,000,000 while it is being saved.
    if (progress)
        ::eluvora::downloads::send_download_progress(*progress, {::eluvora::downloads::DownloadPhase::Installing, bytes.size(), bytes.size()});
    return store_downloaded(db, media_folder, item_from_source(source, "download.mp3"), bytes.view());
}

Result<std::set<std::string>> saved_audio_item_ids(sqlite::Database& db, const std::filesystem::path& media_folder) {
    std::set<std::string> ids;
    // Items whose file is missing are left out, in line with saved_chapter, so their chapters are
    // counted as missing and can be fetched again.
    for (const auto& listed : TRY(list_media_items(db, media_folder)))
        if (listed.item.kind == "audio" && listed.available) ids.insert(listed.item.id);
    return ids;
}

// For a book of three chapters with only chapter 2 saved, this gives the book paired with 1 and
// with 3. The pointers refer to elements of books, so the caller must keep that vector alive and
// unchanged while using the result.
std::vector<std::pair<const CatalogBook*, std::uint32_t>> missing_edition_chapters(
    const std::set<std::string>& saved, std::string_view edition_id, const std::vector<CatalogBook>& books) {
    std::vector<std::pair<const CatalogBook*, std::uint32_t>> missing;
    for (const auto& book : books)
        for (std::uint32_t chapter = 1; chapter <= book.chapters; ++chapter)
            if (!saved.contains(chapter_media_id(edition_id, book.code, chapter))) missing.emplace_back(&book, chapter);
    return missing;
}

}  // namespace eluvora::scripture
