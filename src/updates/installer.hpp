// The file work of the self-update: bringing the chosen installer into the updates folder
// (reusing an intact copy, otherwise streaming it into a temporary file that is renamed into
// place only after its size and SHA-256 match the manifest), hashing the stored file again
// right before it is opened, and handing it to the system.
#pragma once

#include "host/windows.hpp"
#include "updates/release.hpp"
#include "support/result.hpp"

#include <functional>
#include <string>

namespace eluvora::updates {

inline constexpr const char* UPDATES_FOLDER_NAME = "Eluvora Updates";

// "<local data directory>/Eluvora Updates", or the directory service's failure.
Result<std::string> updates_folder();

// The installer file's path, or a sentence. Progress messages are bare percentages (0 to 100)
// at most every 150 ms, then a final 100. No temporary file outlives the call.
Result<std::string> download_update_asset(const UpdateServiceSettings& settings, const std::string& folder,
                                          const std::string& release_url, const Asset& asset, host::Channel* progress);

// The path when the stored file still has exactly the published size and digest.
Result<std::string> verify_prepared_update(const std::string& path, std::uint64_t bytes, const std::string& sha256);

// How the system is asked to open a file and to show it in its folder.
struct InstallerOpener {
    std::function<Status(const std::string&)> open_path;
    std::function<Status(const std::string&)> reveal_item_in_dir;
};

// {"status":"installer"} when the system took the file, otherwise {"status":"saved","path":…}
// after asking it to show the file in its folder (whether or not that worked).
std::string open_verified_installer(const std::string& path, const InstallerOpener& opener);

}  // namespace eluvora::updates
