// Bible audio chapter by chapter: where one chapter of an audio edition plays from (its saved
// file, the content host, the outside audio publisher, or the WordProject assets under the
// resource base) and how it is saved into the media library. Every routine runs on the
// calling command's connection and opens, locks and begins nothing itself.
#pragma once

#include "catalogs/catalog.hpp"
#include "media/audio_catalog.hpp"
#include "media/media.hpp"
#include "host/windows.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eluvora::scripture {

inline constexpr std::uint64_t MAX_CHAPTER_RECORDING_BYTES = 80'000'000;

// "<edition>-<book>-<chapter>", the id a chapter is saved and its position kept under.
std::string chapter_media_id(std::string_view edition_id, std::string_view book_code, std::uint32_t chapter);

// Where the chapter plays from; saves nothing. The cancel flag only reaches the timing file's
// download.
Result<MediaSource> resolve_audio_chapter_source(sqlite::Database& db, const std::filesystem::path& media_folder,
                                                 std::string_view book_code, std::uint32_t chapter,
                                                 std::string_view edition_id, const std::atomic<bool>& cancel,
                                                 const AudioNetwork& network);

// The WordProject road: a saved chapter, else its asset of the hosted resource catalog.
Result<MediaSource> resolve_wordproject_chapter(sqlite::Database& db, const std::filesystem::path& media_folder,
                                                std::string_view book_code, std::uint32_t chapter,
                                                const AudioNetwork& network);

// Saves the chapter (once) and gives its stored record. Progress, when a channel is given:
// the engine's messages, then "installing" (not on the WordProject asset road). The cancel
// flag is looked at during the transfer and once after the checks, never after that.
Result<MediaItem> download_audio_chapter_file(sqlite::Database& db, const std::filesystem::path& media_folder,
                                              std::string_view book_code, std::uint32_t chapter,
                                              std::string_view edition_id, const std::atomic<bool>& cancel,
                                              host::Channel* progress, const AudioNetwork& network);

// Ids of the audio items whose file is present.
Result<std::set<std::string>> saved_audio_item_ids(sqlite::Database& db, const std::filesystem::path& media_folder);

// The (book, chapter) pairs of an edition that are not saved, books in the given order.
std::vector<std::pair<const CatalogBook*, std::uint32_t>> missing_edition_chapters(
    const std::set<std::string>& saved, std::string_view edition_id, const std::vector<CatalogBook>& books);

}  // namespace eluvora::scripture
