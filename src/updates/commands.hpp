// The update commands: the release check, the installer download that records the
// prepared update, and the opening of that installer after it is verified once more.
#pragma once

#include "host/windows.hpp"
#include "updates/installer.hpp"
#include "updates/prepared_update.hpp"
#include "updates/release.hpp"

namespace eluvora::updates {

// What the commands need from outside: the service, the running version, where installers go
// and how the system opens them. The program's value comes from the build settings and host.
struct UpdateEnvironment {
    UpdateServiceSettings service;
    SemanticVersion running;
    std::function<Result<std::string>()> folder;  // the updates folder
    InstallerOpener opener;

    static UpdateEnvironment program();
};

inline constexpr const char* CHANGED_SENTENCE = "The available update changed. Check again.";
inline constexpr const char* DOWNLOAD_FIRST_SENTENCE = "Download the update before opening the installer.";

Result<ReleaseCheck> check_for_update(const UpdateEnvironment& env);
// The UpdateCheck reply as JSON text.
Result<std::string> check_app_update(const UpdateEnvironment& env);
Status download_app_update(const UpdateEnvironment& env, PreparedUpdate& prepared, const std::string& name,
                           host::Channel* progress);
// The UpdateOpenOutcome reply as JSON text.
Result<std::string> open_app_update(const UpdateEnvironment& env, const PreparedUpdate& prepared,
                                    const std::string& name);

}  // namespace eluvora::updates
