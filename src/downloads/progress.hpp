// The progress message of a download operation, sent as compact JSON on the page's channel
// ("onProgress"): {"phase":"downloading","received":0,"total":300000}.
#pragma once

#include "host/windows.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace eluvora::downloads {

enum class DownloadPhase { Downloading, Validating, Installing };

struct DownloadProgress {
    DownloadPhase phase = DownloadPhase::Downloading;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;  // the declared length; null when none was declared
};

std::string serialize(const DownloadProgress& progress);
// A closed channel never fails a download: delivery problems are the channel's own.
void send_download_progress(host::Channel& channel, const DownloadProgress& progress);

}  // namespace eluvora::downloads
