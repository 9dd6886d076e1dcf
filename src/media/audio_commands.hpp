// The audio commands: one chapter's playable source and its download, a whole edition's
// download, a book's archive download, and the phone build's audio queue. Each opens its own
// library connection; the download commands run inside the operation their route took.
#pragma once

#include "media/audio_archives.hpp"
#include "media/audio_catalog.hpp"
#include "media/media.hpp"
#include "host/windows.hpp"
#include "support/result.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::scripture {

// path: the library file; media_folder: media_folder_for(path), worked out by the route.
Result<MediaSource> get_audio_chapter(const std::string& path, const std::filesystem::path& media_folder,
                                      const std::string& book_code, std::uint32_t chapter,
                                      const std::string& edition_id, bool refresh_timings,
                                      const AudioNetwork& network);

Result<MediaItem> download_audio_chapter(const std::string& path, const std::filesystem::path& media_folder,
                                         const std::string& book_code, std::uint32_t chapter,
                                         const std::string& edition_id, const std::atomic<bool>& cancel,
                                         host::Channel* progress, const AudioNetwork& network);

// The count of the edition's chapters saved when it ends. Progress counts chapters.
Result<std::uint64_t> download_audio_edition(const std::string& path, const std::filesystem::path& media_folder,
                                             const std::string& edition_id, const std::atomic<bool>& cancel,
                                             host::Channel* progress, const AudioNetwork& network);

// The saved chapters of one book of a hosted edition, ascending.
Result<std::vector<MediaItem>> download_wordproject_audio_book(const std::string& path,
                                                               const std::filesystem::path& media_folder,
                                                               const std::string& edition_id,
                                                               const std::string& book_code,
                                                               std::optional<std::int64_t> translation_id,
                                                               const std::atomic<bool>& cancel,
                                                               host::Channel* progress, const AudioNetwork& network);

// The queue as JSON text: one object per chapter of the 66 books, keys in byte order.
Result<std::string> get_android_audio_queue(const std::string& path, const std::filesystem::path& media_folder,
                                            const std::string& edition_id, const AudioNetwork& network);

}  // namespace eluvora::scripture
