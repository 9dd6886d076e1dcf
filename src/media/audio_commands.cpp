// The audio commands.
#include "media/audio_commands.hpp"

#include "catalogs/bible_catalog.hpp"
#include "catalogs/catalog.hpp"
#include "downloads/progress.hpp"
#include "library/library_listing.hpp"
#include "media/audio_chapters.hpp"
#include "media/audio_timings.hpp"
#include "storage/database.hpp"
#include "support/ascii.hpp"
#include "support/json.hpp"

#include <algorithm>
#include <set>

namespace eluvora::scripture {
namespace {

// The fields of a progress message carry chapter counts here, not bytes: received is the number of
// chapters saved so far and total the number in the edition. A null channel means nobody is
// listening, and the call then does nothing.
void send_chapters(host::Channel* progress, std::uint64_t received, std::uint64_t total) {
    if (progress) ::eluvora::downloads::send_download_progress(*progress, {::eluvora::downloads::DownloadPhase::Downloading, received, total});
}

// The result points into the given list, so the list has to outlive every use of it. An id that no
// entry has gives null, which lets the caller try a second list.
const catalogs::CatalogBible* find_catalog_bible(const std::vector<catalogs::CatalogBible>& list, const std::string& id) {
    for (const auto& bible : list)
        if (bible.id == id) return &bible;
    return nullptr;
}

// The linked Bible of an archive download, checked against the edition and the book.
Result<LinkedBible> check_linked_bible(sqlite::Database& db, const catalogs::ContentAudioEdition& edition,
                                       const catalogs::ContentAudioBook& book, std::int64_t translation_id) {
    const library::Library installed = TRY(library::load_library(db));
    const library::LibraryTranslation* bible = nullptr;
    for (const auto& candidate : installed.translations)
        if (candidate.id == translation_id) bible = &candidate;
    if (!bible) return fail("The selected Bible is not installed.");
    // The list is held in a local because entry points into it while the loop below compares the
    // fields.
    const auto merged = catalogs::bible_catalog();
    bool matches = false;
    // A catalog text edition and an installed Bible share no id here, so they are matched by
    // abbreviation, ignoring ASCII case, and by exact language. One match among the edition's text
    // ids is enough: an installed "web" fits a catalog "WEB" when both have the same language, but
    // not when the languages differ.
    for (const auto& text_id : edition.text_edition_ids) {
        const catalogs::CatalogBible* entry = find_catalog_bible(merged, text_id);
        // The merged catalog is asked first and the WordProject catalog second. An id found in
        // neither is passed over and does not fail the check by itself, but an edition whose ids
        // all lead nowhere, or that lists none, ends in the failure after the loop.
        if (!entry) entry = find_catalog_bible(catalogs::wordproject_catalog(), text_id);
        if (!entry) continue;
        if (ascii::equals_ignoring_case(entry->abbreviation, bible->abbreviation) && entry->language == bible->language) {
            matches = true;
            break;
        }
    }
    if (!matches) return fail("Choose the matching Bible for these recordings.");
    const library::LibraryBook* bible_book = nullptr;
    for (const auto& candidate : bible->books)
        if (candidate.code == book.code) bible_book = &candidate;
    if (!bible_book) return fail("The selected Bible has no matching book.");
    // Coverage is checked in one direction: each recorded chapter must exist in the installed
    // book, while the book may have chapters without a recording. Recorded chapters 1 to 3 pass
    // against a book with chapters 1 to 5, and a recorded chapter 6 fails.
    for (const auto& chapter : book.chapters)
        if (std::find(bible_book->chapters.begin(), bible_book->chapters.end(), chapter.chapter) ==
            bible_book->chapters.end())
            return fail("This recording does not match the installed Bible's chapter coverage.");
    // Both values come from the installed Bible and not from the catalog entry, so where the
    // abbreviations differ in case the link carries the installed spelling.
    return LinkedBible{bible->abbreviation, bible->language};
}

// The keys are written by hand in byte order, from abbreviation to verses, to keep the order the
// header promises for the queue. A new key has to go in at its sorted place.
void write_queue_passage(json::Writer& out, const MediaPassage& passage) {
    out.begin_object();
    out.key("abbreviation").string(passage.abbreviation);
    out.key("bookCode").string(passage.book_code);
    out.key("bookName").string(passage.book_name);
    out.key("chapter").number(passage.chapter);
    out.key("language").string(passage.language);
    out.key("verses").begin_array();
    for (const auto& verse : passage.verses) out.string(verse);
    out.end_array();
    out.end_object();
}

}  // namespace

Result<MediaSource> get_audio_chapter(const std::string& path, const std::filesystem::path& media_folder,
                                      const std::string& book_code, std::uint32_t chapter,
                                      const std::string& edition_id, bool refresh_timings,
                                      const AudioNetwork& network) {
    auto db = TRY(library::open_library_for_command(path));
    // The resolver requires a cancel flag and this command is given none, so it passes one that
    // stays false.
    const std::atomic<bool> never_cancelled{false};
    MediaSource source =
        TRY(resolve_audio_chapter_source(db, media_folder, book_code, chapter, edition_id, never_cancelled, network));
    // The refresh takes over the resolved source and hands it back with timings. Its failure
    // becomes the failure of this command, so a caller that can do without timings should leave
    // refresh_timings false.
    if (refresh_timings) return refresh_verse_timings(db, std::move(source), network);
    return source;
}

Result<MediaItem> download_audio_chapter(const std::string& path, const std::filesystem::path& media_folder,
                                         const std::string& book_code, std::uint32_t chapter,
                                         const std::string& edition_id, const std::atomic<bool>& cancel,
                                         host::Channel* progress, const AudioNetwork& network) {
    auto db = TRY(library::open_library_for_command(path));
    return download_audio_chapter_file(db, media_folder, book_code, chapter, edition_id, cancel, progress, network);
}

// Hosted editions arrive as one archive per book, other editions as one file per chapter. Both
// paths compare the edition with the saved ids first, start the count at the chapters already
// there and add one for each chapter stored. A call after an interrupted one therefore fetches
// only what the saved ids still lack.
Result<std::uint64_t> download_audio_edition(const std::string& path, const std::filesystem::path& media_folder,
                                             const std::string& edition_id, const std::atomic<bool>& cancel,
                                             host::Channel* progress, const AudioNetwork& network) {
    auto db = TRY(library::open_library_for_command(path));
    // The catalog is held for the whole call because edition points to an entry in it.
    const auto content = catalogs::current_content_catalog();
    if (const catalogs::ContentAudioEdition* edition = find_hosted_edition(*content, edition_id)) {
        const std::set<std::string> saved = TRY(saved_audio_item_ids(db, media_folder));
        std::uint64_t total = 0;
        // One set per book, at the same index as in edition->books, so the download loop can find
        // a book's missing chapters by i.
        std::vector<std::set<std::uint32_t>> missing(edition->books.size());
        std::uint64_t missing_count = 0;
        for (std::size_t i = 0; i < edition->books.size(); ++i) {
            const auto& book = edition->books[i];
            total += book.chapters.size();
            for (const auto& chapter : book.chapters)
                if (!saved.contains(chapter_media_id(edition->id, book.code, chapter.chapter)))
                    missing[i].insert(chapter.chapter);
            missing_count += missing[i].size();
        }
        // The minimum keeps the unsigned subtraction from wrapping below zero. With 260 chapters
        // and 20 missing the count starts at 240; with nothing missing it starts at 260 and the
        // loop below fetches nothing.
        std::uint64_t received = total - std::min(total, missing_count);
        send_chapters(progress, received, total);
        for (std::size_t i = 0; i < edition->books.size(); ++i) {
            // This test comes before the fetch, so a complete book costs no download. A book that
            // lacks a single chapter still needs its whole archive.
            if (missing[i].empty()) continue;
            const auto& book = edition->books[i];
            // The flag is read before each archive and again before each chapter is stored, so a
            // cancelled download stops between chapters and not only between books.
            if (cancel.load()) return fail("Download cancelled.");
            // The archive fetch gets no channel, because its own progress messages would mix with
            // the chapter counts sent from here.
            auto chapters = fetch_audio_book_archive(book, cancel, nullptr, network);
            if (!chapters.ok()) return fail(book.name + ": " + chapters.error());
            for (const auto& chapter : *chapters) {
                // The archive holds chapters that may be saved already. Passing them over keeps
                // them from being stored again and from being counted twice, since received
                // started with them included.
                if (!missing[i].contains(chapter.chapter)) continue;
                if (cancel.load()) return fail("Download cancelled.");
                // The passage takes its abbreviation and language from the catalog edition,
                // because this command is given no installed Bible to link to. The single-book
                // download can link one instead.
                MediaPassage passage;
                passage.abbreviation = edition->abbreviation;
                passage.language = edition->language;
                passage.book_code = book.code;
                passage.book_name = book.name;
                passage.chapter = chapter.chapter;
                auto added = add_audio_book_chapter(db, media_folder, *edition, book, chapter.chapter, chapter.bytes,
                                                    std::move(passage));
                if (!added.ok())
                    return fail(book.name + " " + std::to_string(chapter.chapter) + ": " + added.error());
                // The count goes up before the message is sent, so the message includes the
                // chapter just stored.
                send_chapters(progress, ++received, total);
            }
        }
        // The result includes the chapters that were saved before this call, not just the new
        // ones.
        return received;
    }

    const AudioEdition edition = TRY(find_audio_edition(edition_id));
    // An edition with the timing "none" is turned away here, before the saved ids are read and
    // before anything is fetched.
    if (edition.timing == "none") return fail("This edition has no complete download.");
    const std::set<std::string> saved = TRY(saved_audio_item_ids(db, media_folder));
    const auto& books = builtin_book_list();
    const auto missing = missing_edition_chapters(saved, edition_id, books);
    // In the built-in book list, chapters is a number; in a hosted edition's book it is a list,
    // which is why the two totals are added up differently.
    std::uint64_t total = 0;
    for (const auto& book : books) total += book.chapters;
    std::uint64_t received = total - std::min<std::uint64_t>(total, missing.size());
    send_chapters(progress, received, total);
    for (const auto& [book, chapter] : missing) {
        if (cancel.load()) return fail("Download cancelled.");
        // No channel is passed, so progress within one file does not disturb the chapter count. A
        // failure ends the whole download and is given the book's name and the chapter number,
        // such as "Genesis 3: " before the reason.
        auto item = download_audio_chapter_file(db, media_folder, book->code, chapter, edition_id, cancel, nullptr, network);
        if (!item.ok()) return fail(book->name + " " + std::to_string(chapter) + ": " + item.error());
        send_chapters(progress, ++received, total);
    }
    return received;
}

Result<std::vector<MediaItem>> download_wordproject_audio_book(const std::string& path,
                                                               const std::filesystem::path& media_folder,
                                                               const std::string& edition_id,
                                                               const std::string& book_code,
                                                               std::optional<std::int64_t> translation_id,
                                                               const std::atomic<bool>& cancel,
                                                               host::Channel* progress, const AudioNetwork& network) {
    auto db = TRY(library::open_library_for_command(path));
    const auto content = catalogs::current_content_catalog();
    const auto [edition, book] = TRY(find_hosted_book(*content, edition_id, book_code));
    std::optional<LinkedBible> bible;
    // The chosen Bible is checked before the archive is fetched, so a wrong choice fails without a
    // download. With no translation id, bible stays empty and the import gets no link.
    if (translation_id) bible = TRY(check_linked_bible(db, *edition, *book, *translation_id));
    const auto chapters = TRY(fetch_audio_book_archive(*book, cancel, progress, network));
    // This message goes out between the fetch and the import. Both numbers are the catalog's
    // download size, so progress reads as complete while the phase changes to Installing.
    if (progress)
        ::eluvora::downloads::send_download_progress(
            *progress, {::eluvora::downloads::DownloadPhase::Installing, book->download_bytes, book->download_bytes});
    return import_audio_book_chapters(db, media_folder, *edition, *book, chapters, bible, cancel);
}

Result<std::string> get_android_audio_queue(const std::string& path, const std::filesystem::path& media_folder,
                                            const std::string& edition_id, const AudioNetwork& network) {
    auto db = TRY(library::open_library_for_command(path));
    const AudioEdition edition = TRY(find_audio_edition(edition_id));
    // Entries come in two shapes. Hosted editions and WORDPROJECT_EDITION get a url from the
    // resolver; other editions get the address of the publisher's timing file, which is put
    // together from the catalog fields without a request to the publisher.
    const bool source_entries =
        find_hosted_edition(*catalogs::current_content_catalog(), edition_id) || edition_id == WORDPROJECT_EDITION;
    const std::atomic<bool> never_cancelled{false};
    json::Writer out;
    out.begin_array();
    for (const auto& book : builtin_book_list()) {
        for (std::uint32_t chapter = 1; chapter <= book.chapters; ++chapter) {
            const std::string id = chapter_media_id(edition_id, book.code, chapter);
            const std::optional<MediaItem> item = TRY(load_media_item(db, id));
            if (!source_entries) {
                std::optional<std::string> local_path;
                if (item) {
                    // The local path is set only when the saved name has the valid form and the
                    // file is on disk. A record whose file is gone still gives a queue entry, just
                    // without a local path.
                    auto resolved = resolve_saved_media_path(media_folder, item->file_name);
                    if (resolved.ok() && is_existing_file(*resolved)) local_path = path_text(*resolved);
                }
                MediaPassage passage;
                passage.abbreviation = edition.abbreviation;
                passage.language = edition.language;
                passage.book_code = book.code;
                passage.book_name = book.name;
                passage.chapter = chapter;
                // The keys of this object are in byte order by the order of these calls, as are
                // those of the shorter object below, so an added key belongs at its sorted place
                // in each.
                out.begin_object();
                out.key("abbreviation").string(edition.abbreviation);
                out.key("attribution").string(edition.attribution);
                out.key("bookCode").string(book.code);
                out.key("bookNumber").number(book.number);
                out.key("chapter").number(chapter);
                out.key("directory").string(edition.directory);
                out.key("editionId").string(edition_id);
                out.key("id").string(id);
                out.key("localPath").optional_string(local_path);
                out.key("metadataUrl").string(publisher_timing_url(network, edition.timing, book.audio_slug, chapter));
                // The parts of the display name are joined with a middle dot, so chapter 3 of a
                // book named Genesis in an edition "KJV" reads "Genesis 3 · KJV · " followed by
                // the narrator.
                out.key("name").string(book.name + " " + std::to_string(chapter) + " \u00B7 " + edition.abbreviation +
                                       " \u00B7 " + edition.narrator);
                out.key("passage");
                write_queue_passage(out, passage);
                out.end_object();
                continue;
            }
            auto source =
                resolve_audio_chapter_source(db, media_folder, book.code, chapter, edition_id, never_cancelled, network);
            // A chapter that cannot be resolved is left out and the loop goes on, so one
            // unavailable recording does not cost the listener the rest of the queue.
            if (!source.ok()) continue;
            out.begin_object();
            out.key("attribution").string(source->attribution);
            out.key("bookCode").string(book.code);
            out.key("chapter").number(chapter);
            out.key("editionId").string(edition_id);
            out.key("id").string(id);
            out.key("localPath").optional_string(source->local_path);
            out.key("name").string(source->name);
            out.key("passage");
            // A source may have no passage. Writing null keeps the key in each entry of this
            // shape.
            if (source->passage)
                write_queue_passage(out, *source->passage);
            else
                out.null();
            out.key("url").string(source->url);
            out.end_object();
        }
    }
    out.end_array();
    return out.take();
}

}  // namespace eluvora::scripture
