// Command download_study_resources: fetches the Strong's study package (no resource id) or
// one study edition of the built-in catalog from the content host, with progress on the
// page's channel and cancellation through the download slot, and installs it.
#pragma once

#include "catalogs/catalog.hpp"
#include "downloads/download_slot.hpp"
#include "downloads/engine.hpp"
#include "host/windows.hpp"
#include "study/editions.hpp"
#include "support/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace eluvora::study {

inline constexpr std::uint64_t MAX_STUDY_PACKAGE_DOWNLOAD_BYTES = 40'000'000;

// Where the study material comes from: the program's own engine and catalogs, or a test's.
struct StudySources {
    const downloads::DownloadEngine* engine = nullptr;
    std::optional<scripture::HostedObject> package;  // the hosted catalog's "study" entry
    std::string resource_base_text;
    const std::vector<Edition>* editions = nullptr;
    static StudySources program();
};

// The work of one call, on a worker, while the caller holds `operation`.
Status download_study_resources(const std::string& library_path, const std::optional<std::string>& resource_id,
                                const scripture::downloads::DownloadOperation& operation, host::Channel* progress,
                                const StudySources& sources);

}  // namespace eluvora::study
