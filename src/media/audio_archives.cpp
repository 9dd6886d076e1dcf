// Audio-book archives: fetching, checking and unpacking one book, and saving its chapters.
#include "media/audio_archives.hpp"

#include "downloads/verification.hpp"
#include "media/audio_chapters.hpp"
#include "media/media_files.hpp"
#include "support/ascii.hpp"
#include "support/clock.hpp"
#include "support/zip.hpp"

#include <map>
#include <set>

namespace eluvora::scripture {
namespace {

// Decimal digits with leading zeros and one leading "+" allowed.
std::optional<std::uint64_t> read_decimal(std::string_view text) {
    // Only one sign is dropped, so "+07" gives 7, while "+" alone and "++7" give no number.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Tested before the multiplication, so value never goes past about ten trillion and cannot
        // overflow 64 bits, however many digits follow.
        if (value > 1'000'000'000'000ULL) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Writes the set in ascending order for the mismatch message, for example "{1, 2, 5}"; an empty
// set gives "{}".
std::string chapter_set_text(const std::set<std::uint32_t>& chapters) {
    std::string out = "{";
    bool first = true;
    for (std::uint32_t chapter : chapters) {
        if (!first) out += ", ";
        out += std::to_string(chapter);
        first = false;
    }
    return out + "}";
}

}  // namespace

// Takes the chapter from the digits after the last "_" or "-" of the file name, and the book
// number from the start of the folder directly above it. "audio/01_Genesis/Gen_03.mp3" gives
// chapter 3 and folder number 1; "12.mp3" gives chapter 12 and no folder number. Names that do not
// fit return nothing, which the archive check treats as a file to skip.
std::optional<ChapterEntryName> read_chapter_entry_name(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::string lower = ascii::to_lower(file);
    if (!lower.ends_with(".mp3")) return std::nullopt;
    const std::string_view stem = std::string_view(file).substr(0, file.size() - 4);
    const std::size_t cut = stem.find_last_of("_-");
    const auto number = read_decimal(cut == std::string_view::npos ? stem : stem.substr(cut + 1));
    // Zero and numbers above 200 are refused here, which also makes the narrowing to 32 bits below
    // lossless.
    if (!number || *number < 1 || *number > 200) return std::nullopt;
    ChapterEntryName entry;
    entry.chapter = static_cast<std::uint32_t>(*number);
    if (slash != std::string_view::npos) {
        std::string_view parent = name.substr(0, slash);
        const std::size_t parent_slash = parent.find_last_of("/\\");
        if (parent_slash != std::string_view::npos) parent = parent.substr(parent_slash + 1);
        // Without a "_" the whole folder name is tried. A folder such as "Genesis" leaves
        // folder_number empty, and the book comparison is then skipped.
        entry.folder_number = read_decimal(parent.substr(0, parent.find('_')));
    }
    return entry;
}

// Downloads one book's archive into memory, up to the size limit, and passes it to the check.
// Nothing is saved here; the returned chapters go to import_audio_book_chapters.
Result<std::vector<ArchiveChapter>> fetch_audio_book_archive(const catalogs::ContentAudioBook& book,
                                                             const std::atomic<bool>& cancel, host::Channel* progress,
                                                             const AudioNetwork& network) {
    const auto bytes = TRY(network.engine->download_bytes(book.download_url, MAX_AUDIO_ARCHIVE_BYTES, cancel, progress));
    return check_audio_book_archive(book, bytes.view(), cancel);
}

// Accepts the whole book or nothing: the first failed test returns an error and drops every
// chapter read so far. The archive's own checksum comes first, before the ZIP is parsed, then the
// tests on each entry, then the chapter set, and last each chapter's checksum.
Result<std::vector<ArchiveChapter>> check_audio_book_archive(const catalogs::ContentAudioBook& book, std::string_view bytes,
                                                             const std::atomic<bool>& cancel) {
    TRY(::eluvora::downloads::verify_published_checksum(bytes, book.download_bytes, book.sha256));
    std::set<std::uint32_t> expected;
    for (const auto& chapter : book.chapters) expected.insert(chapter.chapter);

    auto opened = zip::Archive::open_memory(bytes);
    if (!opened.ok()) return fail("The publisher did not send an audio book ZIP.");
    const zip::Archive& archive = *opened;
    if (archive.entry_count() > MAX_AUDIO_ARCHIVE_ENTRIES) return fail("The audio archive has too many files.");

    std::map<std::uint32_t, std::string> kept;
    std::uint64_t total = 0;
    for (std::uint64_t index = 0; index < archive.entry_count(); ++index) {
        if (cancel.load()) return fail("Download cancelled.");
        const zip::Entry entry = TRY(archive.entry(index));
        auto reader = TRY(archive.open(index));
        // The name, link and size tests come before the skips below, so they also cover
        // directories and files that are not chapters.
        if (zip::is_unsafe_entry_name(entry.name)) return fail("The audio archive contains an unsafe path.");
        if (entry.is_symbolic_link()) return fail("Audio archives cannot contain symbolic links.");
        // A sum smaller than total means the unsigned addition wrapped, so this is tested before
        // total is updated.
        if (total + entry.size < total) return fail("The audio archive is too large.");
        total += entry.size;
        if (entry.size > MAX_AUDIO_ENTRY_BYTES || total > MAX_AUDIO_ARCHIVE_EXPANDED_BYTES)
            return fail("The audio archive exceeds its supported expansion size.");
        if (entry.is_directory()) continue;
        const auto chapter = read_chapter_entry_name(entry.name);
        if (!chapter) continue;
        // Compared only when the folder starts with a number: "02_Exodus/Ex_01.mp3" fails for book
        // 1.
        if (chapter->folder_number && *chapter->folder_number != book.number)
            return fail("The publisher archive belongs to a different Bible book.");
        // Different names can give the same number, such as "Gen_1.mp3" and "Gen_01.mp3". Failing
        // here keeps one from silently standing in for the other.
        if (kept.contains(chapter->chapter)) return fail("The audio archive repeats a chapter.");
        // The size tested above is the one the entry declares; this bounds the data actually read.
        auto read = reader.read_at_most(MAX_AUDIO_ENTRY_BYTES);
        if (!read.ok() || read->size() > MAX_AUDIO_ENTRY_BYTES)
            return fail("The audio archive failed its integrity check.");
        // Only the failure matters, so the detected type is dropped. The fixed name matches the
        // file name that add_audio_book_chapter gives each item.
        TRY(detect_media_type("chapter.mp3", *read));
        kept.emplace(chapter->chapter, std::move(*read));
    }

    std::set<std::uint32_t> found;
    for (const auto& [chapter, _] : kept) found.insert(chapter);
    // The sets must be equal, so a missing chapter fails as well as an extra one: {1, 2} against
    // an expected {1, 2, 3} is refused.
    if (found.empty() || (!expected.empty() && expected != found))
        return fail("The publisher audio book has chapters " + chapter_set_text(found) + "; expected " +
                    chapter_set_text(expected) + ". Nothing was installed.");

    std::vector<ArchiveChapter> chapters;
    // The map is ordered by number, so chapters come back ascending whatever their order in the
    // ZIP.
    for (auto& [number, data] : kept) {
        const catalogs::ContentAudioChapter* record = nullptr;
        for (const auto& candidate : book.chapters)
            if (candidate.chapter == number) {
                record = &candidate;
                break;
            }
        if (!record) return fail("Unexpected audio chapter.");
        // Must stay ahead of the push below, which moves the data away.
        TRY(::eluvora::downloads::verify_published_checksum(data, record->bytes, record->sha256));
        chapters.push_back({number, std::move(data)});
    }
    return chapters;
}

// Builds the media item for one chapter and stores it with its bytes. The id comes from the
// edition, book code and chapter number, not from the content. The bytes are not checked here
// against the published checksum; archive chapters have already passed that test.
Result<MediaItem> add_audio_book_chapter(sqlite::Database& db, const std::filesystem::path& media_folder,
                                         const catalogs::ContentAudioEdition& edition,
                                         const catalogs::ContentAudioBook& book, std::uint32_t chapter,
                                         std::string_view bytes, std::optional<MediaPassage> passage) {
    MediaItem item;
    item.id = chapter_media_id(edition.id, book.code, chapter);
    item.kind = "audio";
    item.name = book.name + " " + std::to_string(chapter) + " \u00B7 " + edition.name;
    item.file_name = "chapter.mp3";
    item.mime_type = "audio/mpeg";
    item.source = book.source_url;
    item.attribution = edition.attribution;
    item.passage = std::move(passage);
    item.created_at = static_cast<std::uint64_t>(TRY(current_time_millis()));
    return add_media_item(db, media_folder, std::move(item), bytes);
}

// Saves the chapters in the order given and returns the stored items. The first failure ends the
// loop and returns the error in place of the list.
Result<std::vector<MediaItem>> import_audio_book_chapters(sqlite::Database& db, const std::filesystem::path& media_folder,
                                                          const catalogs::ContentAudioEdition& edition,
                                                          const catalogs::ContentAudioBook& book,
                                                          const std::vector<ArchiveChapter>& chapters,
                                                          const std::optional<LinkedBible>& bible,
                                                          const std::atomic<bool>& cancel) {
    std::vector<MediaItem> saved;
    for (const auto& chapter : chapters) {
        // The flag is read only between chapters, so a save that has begun is not interrupted by
        // it.
        if (cancel.load()) return fail("Download cancelled.");
        // Stays empty when there is no linked Bible, and the chapter is then stored without a
        // passage.
        std::optional<MediaPassage> passage;
        if (bible) {
            passage.emplace();
            passage->abbreviation = bible->abbreviation;
            passage->language = bible->language;
            passage->book_code = book.code;
            passage->book_name = book.name;
            passage->chapter = chapter.chapter;
        }
        saved.push_back(TRY(add_audio_book_chapter(db, media_folder, edition, book, chapter.chapter, chapter.bytes,
                                                   std::move(passage))));
    }
    return saved;
}

}  // namespace eluvora::scripture
