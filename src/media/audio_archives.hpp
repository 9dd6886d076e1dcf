// Per-book audio archives of the content host's audio editions: one ZIP per book holding one
// MP3 per chapter. The archive is checked as it is (its published size and digest), then
// entry by entry (names, links, sizes, chapter numbers, the book's folder), and each chapter
// against its own published size and digest, before any chapter is saved.
#pragma once

#include "catalogs/content_catalog.hpp"
#include "media/audio_catalog.hpp"
#include "media/media.hpp"
#include "host/windows.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::scripture {

inline constexpr std::uint64_t MAX_AUDIO_ARCHIVE_BYTES = 200'000'000;
inline constexpr std::uint64_t MAX_AUDIO_ARCHIVE_ENTRIES = 500;
inline constexpr std::uint64_t MAX_AUDIO_ENTRY_BYTES = 80'000'000;
inline constexpr std::uint64_t MAX_AUDIO_ARCHIVE_EXPANDED_BYTES = 300'000'000;

struct ArchiveChapter {
    std::uint32_t chapter = 0;
    std::string bytes;
};

// The chapter number an entry name gives ("01_Genesis/Genesis_01.mp3" → 1), and the book
// number of its folder when the folder is numbered; none when the entry is no chapter.
struct ChapterEntryName {
    std::uint32_t chapter = 0;
    std::optional<std::uint64_t> folder_number;
};
std::optional<ChapterEntryName> read_chapter_entry_name(std::string_view name);

// Downloads, checks and unpacks a book's archive; stores nothing. Chapters in ascending order.
Result<std::vector<ArchiveChapter>> fetch_audio_book_archive(const catalogs::ContentAudioBook& book,
                                                             const std::atomic<bool>& cancel, host::Channel* progress,
                                                             const AudioNetwork& network);

// The checks and unpacking of fetch_audio_book_archive on an archive's bytes as received.
Result<std::vector<ArchiveChapter>> check_audio_book_archive(const catalogs::ContentAudioBook& book, std::string_view bytes,
                                                             const std::atomic<bool>& cancel);

// Saves one chapter of a book under its chapter media id. Looks at no cancel flag.
Result<MediaItem> add_audio_book_chapter(sqlite::Database& db, const std::filesystem::path& media_folder,
                                         const catalogs::ContentAudioEdition& edition,
                                         const catalogs::ContentAudioBook& book, std::uint32_t chapter,
                                         std::string_view bytes, std::optional<MediaPassage> passage);

// The command's saving loop: stops at a set cancel flag or the first failure; what was saved
// before stays saved.
struct LinkedBible {
    std::string abbreviation;
    std::string language;
};
Result<std::vector<MediaItem>> import_audio_book_chapters(sqlite::Database& db, const std::filesystem::path& media_folder,
                                                          const catalogs::ContentAudioEdition& edition,
                                                          const catalogs::ContentAudioBook& book,
                                                          const std::vector<ArchiveChapter>& chapters,
                                                          const std::optional<LinkedBible>& bible,
                                                          const std::atomic<bool>& cancel);

}  // namespace eluvora::scripture
