// Downloading a commentary of the built-in catalog from the content host and installing it,
// checked at three levels against its catalog entry: the package file (size and SHA-256),
// its "commentary.json" (the source checksum) and the passages read from it (content
// checksum and counts).
#pragma once

#include "commentaries/catalog.hpp"
#include "downloads/download_slot.hpp"
#include "downloads/engine.hpp"
#include "host/windows.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace eluvora::commentaries {

inline constexpr std::uint64_t MAX_COMMENTARY_PACKAGE_BYTES = 40'000'000;

// Verifies the package against the entry and installs it in one transaction of its own.
// On any failure nothing is written.
Result<std::int64_t> install_commentary_package(sqlite::Database& db, const CommentaryCatalogEntry& entry,
                                                std::string_view bytes, const std::atomic<bool>& cancel,
                                                host::Channel* progress);

// The whole command once the caller holds the download slot (`operation`, ended when this
// returns). An entry whose source is installed already answers its id without downloading.
Result<std::int64_t> download_passage_commentary(const std::string& library_path,
                                                 scripture::downloads::DownloadOperation operation,
                                                 std::string_view catalog_id, host::Channel* progress,
                                                 const downloads::DownloadEngine& engine =
                                                     downloads::program_download_engine());

}  // namespace eluvora::commentaries
