// The release channel of the update service and what makes a release acceptable. Trust
// rests on four things only: the service's base URL is a setting of the build; every request
// is HTTPS with no redirect followed; the manifest's address must be exactly the one derived
// from the announced version; and SHA-256 digests chain the channel document to the
// manifest and the manifest to each installer. There are no signatures.
#pragma once

#include "support/result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::updates {

// A Semantic Versioning 2.0.0 version.
struct SemanticVersion {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;
    // The canonical text, for example 0.2.0 or 0.2.0-beta.1+b7.
    std::string text() const;
    // Equal in all five parts, build metadata included.
    bool operator==(const SemanticVersion&) const = default;
};

std::optional<SemanticVersion> parse_semantic_version(std::string_view text);
// Precedence: negative, zero or positive. Build metadata is ignored.
int compare_precedence(const SemanticVersion& a, const SemanticVersion& b);

struct Asset {
    std::string name;
    std::uint64_t bytes = 0;
    std::string sha256;
};

struct AvailableRelease {
    SemanticVersion version;
    std::vector<Asset> assets;  // 1 or 2, in this build's order of preference
    std::string release_url;    // the release folder; installers are fetched from under it
};

// What a check found: a newer release, or none to offer.
struct ReleaseCheck {
    enum class Status { Available, Current, NoPackage } status = Status::Current;
    std::optional<AvailableRelease> release;  // set when Available
};

// Where the update service is and how its client connects. The program's value comes from
// the build settings; tests name their own loopback service and test CA.
struct UpdateServiceSettings {
    std::string base_url;  // one HTTPS origin, no trailing slash
    // A PEM file of trusted roots in place of the system's; the program leaves it empty.
    std::string ca_file;
    // curl CONNECT_TO entries, so that addresses keep their names; the program has none.
    std::vector<std::string> connect_to;
    std::chrono::milliseconds connect_timeout{8000};
    std::chrono::milliseconds document_timeout{15000};
    std::chrono::milliseconds installer_timeout{900000};

    static UpdateServiceSettings program();
};

inline constexpr const char* UNREACHABLE_SENTENCE =
    "Could not reach the update service. Check your connection and try again.";
inline constexpr const char* UNVERIFIED_SENTENCE = "The update information could not be verified.";
inline constexpr std::size_t DOCUMENT_LIMIT = 250000;
inline constexpr std::uint64_t INSTALLER_LIMIT = 536870912;

// The installer kinds this build knows, in its order of preference. On Linux the program is
// delivered as one Debian package, so there is one: "linux-amd64.deb".
std::vector<std::string> installer_suffixes();

std::string channel_address(const UpdateServiceSettings& settings);
std::string release_folder_address(const UpdateServiceSettings& settings, const SemanticVersion& version);

// A blocking HTTPS client for one check or one installer download: HTTPS only, redirects never
// followed (a redirect is an unsuccessful status), the connect time-out of the settings, no
// user agent of its own. Nothing is shared with the content downloads.
class UpdateClient {
public:
    static Result<UpdateClient> build(const UpdateServiceSettings& settings);
    UpdateClient(UpdateClient&&) noexcept;
    UpdateClient& operator=(UpdateClient&&) noexcept;
    ~UpdateClient();

    // The curl easy handle, set up as above; each request sets its own URL, time-out and sink.
    void* handle() const { return m_handle; }
    const UpdateServiceSettings& settings() const { return *m_settings; }

private:
    UpdateClient() = default;
    void* m_handle = nullptr;
    void* m_connect_to = nullptr;
    const UpdateServiceSettings* m_settings = nullptr;
};

// A document of at most 250,000 bytes, or one of the two sentences above.
Result<std::string> fetch_update_document(const UpdateClient& client, const std::string& address);

// The channel document as it reads: {schema, version, manifestUrl, manifestSha256} (or an
// array of the four); what its values must be is fetch_available_release's check.
struct ReleaseChannel {
    std::uint8_t schema = 0;
    std::string version, manifest_url, manifest_sha256;
};
Result<ReleaseChannel> read_release_channel(std::string_view text);

Result<ReleaseCheck> parse_release_manifest(std::string_view manifest, const SemanticVersion& channel_version,
                                            std::string_view manifest_sha256, const std::vector<std::string>& suffixes,
                                            const std::string& release_url);

Result<ReleaseCheck> fetch_available_release(const UpdateServiceSettings& settings, const SemanticVersion& running);

bool is_lower_hex_digest(std::string_view text);

}  // namespace eluvora::updates
