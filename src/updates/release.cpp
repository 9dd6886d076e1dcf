/*
 * Decides whether the update service offers a newer release and which installers in it fit this
 * system. fetch_available_release reads a small channel document, compares its version with the
 * running one, and only for a newer version fetches the manifest whose address and SHA-256 the
 * channel names. parse_release_manifest checks that digest before it reads the text, then picks
 * assets by their expected names. Both requests go through one UpdateClient, which owns the
 * libcurl handle with the connection rules. The version parser and comparison follow semantic
 * versioning and also serve the running version.
 */
#include "updates/release.hpp"

#include "build_settings.hpp"
#include "support/json.hpp"
#include "support/sha256.hpp"
#include "support/decimal.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>

namespace eluvora::updates {

namespace {

bool is_numeric_identifier(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty identifiers fail, so "1.0.0-" and "1.0.0-alpha..1" are not versions.
bool is_identifier(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Accepts "0" and "10" but not "01" or an empty text, so a number has a single spelling.
std::optional<std::uint64_t> read_number(std::string_view text) {
    if (!is_numeric_identifier(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    return parse_decimal<std::uint64_t>(text);
}

// Splits the dot-separated part after "-" or "+". One bad identifier rejects the whole text:
// "alpha.01" fails as a pre-release but passes as build data.
std::optional<std::vector<std::string>> split_identifiers(std::string_view text, bool pre_release) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!is_identifier(id)) return std::nullopt;
        // Numeric pre-release identifiers carry no leading zeros; build identifiers may.
        if (pre_release && is_numeric_identifier(id) && !read_number(id)) return std::nullopt;
        out.emplace_back(id);
        if (dot == std::string_view::npos) return out;
        start = dot + 1;
    }
}

void join(std::string& out, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out += '.';
        out += ids[i];
    }
}

// Orders two pre-release identifiers: numbers by value, other texts by their characters, and a
// number below any text, so "1" comes before "alpha".
int compare_identifier(const std::string& a, const std::string& b) {
    bool an = is_numeric_identifier(a), bn = is_numeric_identifier(b);
    if (an && bn) {
        // Without leading zeros, the longer number is the larger one. "9" against "10" is settled
        // by length, where a plain text comparison would put "10" first; equal lengths compare
        // digit by digit.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (an != bn) return an ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const json::RecordShape channel_shape{"ChannelInfo", {"schema", "version", "manifestUrl", "manifestSha256"}};
const json::RecordShape manifest_shape{"Manifest", {"schema", "version", "assets"}};
const json::RecordShape asset_shape{"Asset", {"name", "bytes", "sha256"}};

Result<Asset> read_asset(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, asset_shape));
    Asset asset;
    asset.name = TRY(json::required_field(fields, "name", json::read_string));
    asset.bytes = TRY(json::required_field(fields, "bytes", json::read_u64));
    asset.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    return asset;
}

struct Manifest {
    std::uint8_t schema = 0;
    std::string version;
    std::vector<Asset> assets;
};

// Checks only the form of the document. The values of schema and version are left to
// parse_release_manifest, which turns a failure here into its own sentence.
Result<Manifest> read_manifest(std::string_view text) {
    auto value = TRY(json::parse(text));
    auto fields = TRY(json::Fields::read(value, manifest_shape));
    Manifest manifest;
    manifest.schema = TRY(json::required_field(fields, "schema", json::read_u8));
    manifest.version = TRY(json::required_field(fields, "version", json::read_string));
    const json::Value* assets = TRY(fields.require("assets"));
    manifest.assets = TRY(json::read_list<Asset>(*assets, read_asset));
    return manifest;
}

// Collects a body up to one byte past the document limit, so that "too long" is known without
// trusting any declared length.
struct DocumentSink {
    std::string body;
    bool too_long = false;
};

std::size_t collect_document(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<DocumentSink*>(user);
    const std::size_t length = size * count;
    // Can't wrap around: a body over the limit ends the transfer, so on entry it holds at most
    // DOCUMENT_LIMIT bytes and there is room for at least one more.
    const std::size_t room = DOCUMENT_LIMIT + 1 - sink->body.size();
    sink->body.append(data, std::min(length, room));
    if (sink->body.size() > DOCUMENT_LIMIT) {
        sink->too_long = true;
        return 0;  // ends the transfer
    }
    return length;
}

}  // namespace

// Writes the form that parse_semantic_version reads, such as "1.2.0-alpha.3+45". Release addresses
// and installer names are built from it, so changing it changes what is requested and matched.
std::string SemanticVersion::text() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty()) {
        out += '-';
        join(out, pre_release);
    }
    if (!build.empty()) {
        out += '+';
        join(out, build);
    }
    return out;
}

// Cuts the text from the right: build data, then pre-release, then the three numbers.
// "1.2.0-alpha.3+b-7" yields build "b-7", pre-release "alpha" and "3", and leaves "1.2.0".
std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    // The plus is handled first because build data may contain a dash. Searching for the dash
    // first would read "1.0.0+a-b" as having a pre-release.
    std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto build = split_identifiers(text.substr(plus + 1), false);
        if (!build) return std::nullopt;
        version.build = std::move(*build);
        text = text.substr(0, plus);
    }
    // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-rc-1" has the
    // single identifier "rc-1".
    std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        auto pre = split_identifiers(text.substr(dash + 1), true);
        if (!pre) return std::nullopt;
        version.pre_release = std::move(*pre);
        text = text.substr(0, dash);
    }
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t dot = text.find('.', start);
        if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
        auto number = read_number(text.substr(start, i < 2 ? dot - start : std::string_view::npos));
        if (!number) return std::nullopt;
        *parts[i] = *number;
        start = dot + 1;
    }
    return version;
}

// Returns -1, 0 or 1. Build data takes no part, so versions that differ only in it compare equal
// and don't count as an update.
int compare_precedence(const SemanticVersion& a, const SemanticVersion& b) {
    for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
        if (x != y) return x < y ? -1 : 1;
    // With equal numbers, a version without a pre-release ranks higher: 1.0.0 comes after
    // 1.0.0-alpha.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        if (a.pre_release.empty() == b.pre_release.empty()) return 0;
        return a.pre_release.empty() ? 1 : -1;
    }
    // The first differing identifier decides. If all shared ones are equal, the longer list wins,
    // so "alpha" comes before "alpha.1".
    const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < common; ++i)
        if (int c = compare_identifier(a.pre_release[i], b.pre_release[i])) return c;
    if (a.pre_release.size() == b.pre_release.size()) return 0;
    return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

// Upper-case digits are refused because digests are later compared as plain text with the ones
// computed here.
bool is_lower_hex_digest(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

UpdateServiceSettings UpdateServiceSettings::program() {
    UpdateServiceSettings settings;
    settings.base_url = build_settings::UPDATE_BASE_URL;
    settings.ca_file = build_settings::UPDATE_CA_FILE;
    return settings;
}

// Each entry is the end of an installer's file name; parse_release_manifest looks for one asset
// per entry and keeps this order.
std::vector<std::string> installer_suffixes() { return {"linux-amd64.deb"}; }

std::string channel_address(const UpdateServiceSettings& settings) { return settings.base_url + "/channels/alpha.json"; }

std::string release_folder_address(const UpdateServiceSettings& settings, const SemanticVersion& version) {
    return settings.base_url + "/v" + version.text();
}

// Sets what every request shares; address, timeout and write callback are set per request. If an
// option fails, the local client's destructor frees what has been made so far.
Result<UpdateClient> UpdateClient::build(const UpdateServiceSettings& settings) {
    UpdateClient client;
    CURL* curl = curl_easy_init();
    if (!curl) return fail(UNREACHABLE_SENTENCE);
    client.m_handle = curl;
    // Only the address is kept, so the settings must outlive the client.
    client.m_settings = &settings;
    // Requests are limited to HTTPS with certificate and host name checks. Redirects stay off, so
    // a 3xx answer reaches the callers as a failed status. NOSIGNAL keeps libcurl's timeouts from
    // using signals, which matters in a program with several threads.
    bool ok = curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count())) ==
                  CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 65536L) == CURLE_OK;
    if (ok && !settings.ca_file.empty()) ok = curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file.c_str()) == CURLE_OK;
    if (ok && !settings.connect_to.empty()) {
        curl_slist* list = nullptr;
        for (const std::string& entry : settings.connect_to) list = curl_slist_append(list, entry.c_str());
        // libcurl doesn't copy this list, so the client keeps it for as long as the handle may use
        // it.
        client.m_connect_to = list;
        ok = list && curl_easy_setopt(curl, CURLOPT_CONNECT_TO, list) == CURLE_OK;
    }
    if (!ok) return fail(UNREACHABLE_SENTENCE);
    return client;
}

// Leaves null pointers in the source, so its destructor doesn't free the handle and the list a
// second time.
UpdateClient::UpdateClient(UpdateClient&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_connect_to(std::exchange(other.m_connect_to, nullptr)),
      m_settings(other.m_settings) {}

// Swapping hands this object's old handle and list to the source, whose destructor then frees
// them.
UpdateClient& UpdateClient::operator=(UpdateClient&& other) noexcept {
    std::swap(m_handle, other.m_handle);
    std::swap(m_connect_to, other.m_connect_to);
    m_settings = other.m_settings;
    return *this;
}

UpdateClient::~UpdateClient() {
    // The handle goes first because it may still refer to the list.
    if (m_handle) curl_easy_cleanup(static_cast<CURL*>(m_handle));
    if (m_connect_to) curl_slist_free_all(static_cast<curl_slist*>(m_connect_to));
}

// Fetches one small document into memory. Each call sets its own address and sink, so one client
// can serve several requests in a row.
Result<std::string> fetch_update_document(const UpdateClient& client, const std::string& address) {
    CURL* curl = static_cast<CURL*>(client.handle());
    DocumentSink sink;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(client.settings().document_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_document);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A request without any answer leaves the status at 0 and ends here as well.
    if (status < 200 || status > 299) return fail(UNREACHABLE_SENTENCE);
    // Tested before the transfer result: the sink stops a long body by returning 0, which libcurl
    // reports as an error, and the service would wrongly seem unreachable.
    if (sink.too_long) return fail(UNVERIFIED_SENTENCE);
    if (code != CURLE_OK) return fail(UNREACHABLE_SENTENCE);
    return std::move(sink.body);
}

Result<ReleaseChannel> read_release_channel(std::string_view text) {
    auto value = TRY(json::parse(text));
    auto fields = TRY(json::Fields::read(value, channel_shape));
    ReleaseChannel info;
    info.schema = TRY(json::required_field(fields, "schema", json::read_u8));
    info.version = TRY(json::required_field(fields, "version", json::read_string));
    info.manifest_url = TRY(json::required_field(fields, "manifestUrl", json::read_string));
    info.manifest_sha256 = TRY(json::required_field(fields, "manifestSha256", json::read_string));
    return info;
}

// Turns the manifest text into a release with the installers for the given suffixes. A failed
// check gives the same sentence whatever the cause; a valid manifest without a fitting installer
// is no error but NoPackage.
Result<ReleaseCheck> parse_release_manifest(std::string_view manifest_text, const SemanticVersion& channel_version,
                                            std::string_view manifest_sha256, const std::vector<std::string>& suffixes,
                                            const std::string& release_url) {
    const Error unverified = fail(UNVERIFIED_SENTENCE);
    // The digest covers the raw text, so it is compared before parsing, and nothing from a
    // manifest that doesn't match the channel is read.
    if (sha256_hex(manifest_text) != manifest_sha256) return unverified;
    auto manifest = read_manifest(manifest_text);
    if (!manifest.ok() || manifest->schema != 1) return unverified;
    auto version = parse_semantic_version(manifest->version);
    // The manifest must describe the version that the channel announced, since addresses and file
    // names are derived from that one.
    if (!version || !(*version == channel_version)) return unverified;

    ReleaseCheck check;
    AvailableRelease release{channel_version, {}, release_url};
    const std::string version_text = channel_version.text();
    for (const std::string& suffix : suffixes) {
        // For version 1.2.0-alpha.3 this gives "Eluvora_1.2.0-alpha.3_linux-amd64.deb". The match
        // is exact, so other assets in the manifest are passed over.
        const std::string expected = "Eluvora_" + version_text + "_" + suffix;
        auto first = std::find_if(manifest->assets.begin(), manifest->assets.end(),
                                  [&](const Asset& a) { return a.name == expected; });
        if (first == manifest->assets.end()) continue;
        // The lower bound also matters to the download, which divides by the size for its
        // percentage. Only the matching asset is checked; one bad entry rejects the whole
        // manifest.
        if (first->bytes < 1 || first->bytes > INSTALLER_LIMIT || !is_lower_hex_digest(first->sha256)) return unverified;
        // Two entries with the same name could carry different sizes or digests, so the manifest
        // is refused rather than the first one chosen.
        if (std::any_of(first + 1, manifest->assets.end(), [&](const Asset& a) { return a.name == expected; }))
            return unverified;
        release.assets.push_back(*first);
    }
    if (release.assets.empty()) {
        check.status = ReleaseCheck::Status::NoPackage;
        return check;
    }
    check.status = ReleaseCheck::Status::Available;
    check.release = std::move(release);
    return check;
}

// Only the two fetches, building the client among them, can report the service as unreachable; a
// channel that was received but doesn't hold up gives the unverified sentence.
Result<ReleaseCheck> fetch_available_release(const UpdateServiceSettings& settings, const SemanticVersion& running) {
    auto client = TRY(UpdateClient::build(settings));
    const std::vector<std::string> suffixes = installer_suffixes();
    const std::string channel_text = TRY(fetch_update_document(client, channel_address(settings)));

    const Error unverified = fail(UNVERIFIED_SENTENCE);
    auto channel = read_release_channel(channel_text);
    if (!channel.ok() || channel->schema != 1) return unverified;
    auto version = parse_semantic_version(channel->version);
    if (!version) return unverified;
    const std::string release_url = release_folder_address(settings, *version);
    // The address must be the one derived from the configured base and the announced version, such
    // as base + "/v1.2.0/release-manifest.json". The channel therefore can't direct the next
    // request elsewhere.
    if (channel->manifest_url != release_url + "/release-manifest.json") return unverified;
    if (!is_lower_hex_digest(channel->manifest_sha256)) return unverified;
    // An equal or older version ends the check without a second request, so a channel that steps
    // back never offers a downgrade.
    if (compare_precedence(*version, running) <= 0) return ReleaseCheck{};

    // The digest from the channel goes along, which ties this second document to the first.
    const std::string manifest = TRY(fetch_update_document(client, channel->manifest_url));
    return parse_release_manifest(manifest, *version, channel->manifest_sha256, suffixes, release_url);
}

}  // namespace eluvora::updates
