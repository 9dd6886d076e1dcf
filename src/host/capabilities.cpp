// The capability table and the opener and asset scopes.
#include "host/capabilities.hpp"
#include "support/ascii.hpp"
#include "support/base64.hpp"
#include "build_settings.hpp"
#include "support/sha256.hpp"
#include "support/decimal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace eluvora::host {

namespace {

enum Allowed : unsigned { MainAndNotes = 1, Splash = 2 };

struct HostCommand {
    std::string_view name;
    unsigned allowed;
};

constexpr std::array<HostCommand, 16> commands{{
    {"window.close", MainAndNotes},
    {"window.destroy", MainAndNotes},
    {"window.minimize", MainAndNotes},
    {"window.toggle_maximize", MainAndNotes},
    {"window.set_fullscreen", MainAndNotes},
    {"window.is_maximized", MainAndNotes},
    {"window.is_fullscreen", MainAndNotes},
    {"window.inner_size", MainAndNotes},
    {"window.intercept_close", MainAndNotes},
    {"window.start_dragging", MainAndNotes | Splash},
    {"event.emit", MainAndNotes | Splash},
    {"event.emit_to", MainAndNotes | Splash},
    {"opener.open_url", MainAndNotes},
    {"opener.open_path", MainAndNotes},
    {"opener.reveal_item", MainAndNotes},
    {"upload.begin", MainAndNotes},
}};


std::optional<std::string> real_path(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

}  // namespace

std::vector<std::string_view> host_command_names() {
    std::vector<std::string_view> out;
    for (const auto& command : commands) out.push_back(command.name);
    return out;
}

bool host_command_allowed(std::string_view command, std::string_view label) {
    unsigned kind = 0;
    if (label == "main" || label.starts_with("note-editor-")) kind = MainAndNotes;
    if (label == "splash") kind = Splash;
    for (const auto& entry : commands) {
        if (entry.name == command) return (entry.allowed & kind) != 0;
    }
    return false;
}

std::string host_command_refusal(std::string_view command, std::string_view label) {
    return std::string(command) + " not allowed on window " + std::string(label);
}

bool opener_url_allowed(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme = ascii::to_lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "mailto" || scheme == "tel") return true;
    if (scheme == "http" || scheme == "https") return rest.starts_with("//") && rest.size() > 2;
    return false;
}

Result<std::string> opener_path_allowed(const std::string& path, const std::string& downloads_dir) {
    const std::string refusal = "The path is outside the Downloads folder.";
    if (path.empty() || path.front() != '/') return fail(refusal);
    auto folder = real_path(downloads_dir);
    auto target = real_path(path);
    if (!folder || !target) return fail(refusal);
    auto slash = target->rfind('/');
    if (slash == std::string::npos || target->substr(0, slash) != *folder || slash + 1 == target->size()) {
        return fail(refusal);
    }
    return *target;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex(text[i + 1]);
        int low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        char c = static_cast<char>(high * 16 + low);
        if (c == '\0') return std::nullopt;
        out.push_back(c);
        i += 2;
    }
    return out;
}

namespace {

// True when `uri` is `origin` itself or an address below it: the origin must end where the
// host and port end, so "http://127.0.0.1:4000" matches neither "http://127.0.0.1:40001/" nor
// "http://127.0.0.1:4000@elsewhere/".
bool on_origin(std::string_view uri, std::string_view origin) {
    if (origin.empty() || !uri.starts_with(origin)) return false;
    if (uri.size() == origin.size()) return true;
    char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

}  // namespace

bool navigation_allowed(std::string_view uri, const std::vector<std::string>& frame_origins) {
    if (uri.starts_with(std::string(PAGE_ORIGIN) + "/")) return true;
    // No "about:" document is: WebKit does not say which frame navigates, and in the top frame
    // "about:blank" or "about:srcdoc" would leave the window empty, without the bridge. A frame
    // refused "about:blank" keeps the empty document it began with, which is the same document;
    // the pages make no srcdoc frames.
    for (const auto& origin : frame_origins) {
        if (on_origin(uri, origin)) return true;
    }
    return false;
}

namespace {

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// "<scheme>://<host>[:<port>]" with a plain host and port, so that it reads as one source.
bool is_plain_origin(std::string_view origin) {
    const std::size_t sep = origin.find("://");
    if (sep == std::string_view::npos || sep == 0) return false;
    for (char c : origin.substr(0, sep))
        if (!(c >= 'a' && c <= 'z')) return false;
    std::string_view rest = origin.substr(sep + 3);
    const std::size_t colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view port = rest.substr(colon + 1);
    const auto value = parse_decimal<unsigned>(port);
    return value && port.front() != '0' && *value <= 65535;
}

void add_sources(std::string& policy, std::string_view directive, std::string_view fixed,
                 const std::vector<std::string>& origins) {
    policy += directive;
    policy += ' ';
    policy += fixed;
    std::vector<std::string_view> added;
    for (const auto& origin : origins) {
        if (!is_plain_origin(origin) || std::find(added.begin(), added.end(), origin) != added.end()) continue;
        added.push_back(origin);
        policy += ' ';
        policy += origin;
    }
    policy += "; ";
}

void add_setting(std::vector<std::string>& to, std::string_view url) {
    if (auto origin = https_origin(url)) to.push_back(std::move(*origin));
}

}  // namespace

std::optional<std::string> https_origin(std::string_view url) {
    constexpr std::string_view HTTPS = "https://";
    if (url.size() <= HTTPS.size() || !ascii::equals_ignoring_case(url.substr(0, HTTPS.size()), HTTPS)) return std::nullopt;
    std::string_view authority = url.substr(HTTPS.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    std::string origin = "https://" + ascii::to_lower(authority);
    if (origin.ends_with(":443")) origin.resize(origin.size() - 4);
    if (!is_plain_origin(origin)) return std::nullopt;
    return origin;
}

PageOrigins program_page_origins(std::optional<std::string> video_origin) {
    PageOrigins origins;
    for (const char* setting : {build_settings::PHOTO_API_URL, build_settings::PHOTO_IMAGE_ORIGIN,
                                build_settings::PHOTO_THUMB_ORIGIN, build_settings::CORVANE_API_URL,
                                build_settings::CORVANE_IMAGE_PREFIX})
        add_setting(origins.connect, setting);
    add_setting(origins.images, build_settings::PHOTO_IMAGE_ORIGIN);
    add_setting(origins.images, build_settings::PHOTO_THUMB_ORIGIN);
    // Streamed chapters come from the content host (its hosted catalog's recordings and the
    // WordProject assets) and from the outside audio publisher.
    add_setting(origins.media, build_settings::CONTENT_BASE_URL);
    add_setting(origins.media, build_settings::CONTENT_FALLBACK_URL);
    add_setting(origins.media, std::string("https://") + build_settings::AUDIO_FILE_HOST);
    if (video_origin) origins.frames.push_back(std::move(*video_origin));
    return origins;
}

std::string page_content_policy(const PageOrigins& origins) {
    std::string policy =
        "default-src 'self' eluvora-asset: blob: data:; "
        "script-src 'self' blob: 'wasm-unsafe-eval'; "
        "style-src 'self' 'unsafe-inline' blob: data:; ";
    add_sources(policy, "img-src", "'self' eluvora-asset: blob: data:", origins.images);
    add_sources(policy, "media-src", "'self' eluvora-asset: blob: data:", origins.media);
    policy += "font-src 'self' blob: data:; ";
    add_sources(policy, "connect-src", "'self' eluvora-asset: blob: data:", origins.connect);
    policy += "worker-src 'self' blob:; ";
    add_sources(policy, "frame-src", "'self'", origins.frames);
    policy += "object-src 'none'; base-uri 'self'; form-action 'none'";
    return policy;
}

std::string page_content_policy(std::string_view html, const PageOrigins& origins) {
    std::string hashes;
    for (std::size_t at = html.find("<script"); at != std::string_view::npos; at = html.find("<script", at)) {
        const std::size_t tag_end = html.find('>', at);
        if (tag_end == std::string_view::npos) break;
        const std::string_view tag = html.substr(at, tag_end - at);
        const std::size_t close = html.find("</script", tag_end);
        if (close == std::string_view::npos) break;
        at = close;
        if (tag.size() > 7 && tag[7] != ' ' && tag[7] != '\t' && tag[7] != '\n') continue;  // <scriptx>
        if (tag.find(" src=") != std::string_view::npos || tag.find("\nsrc=") != std::string_view::npos) continue;
        Sha256 digest;
        digest.update(html.substr(tag_end + 1, close - tag_end - 1));
        const auto bytes = digest.finish();
        hashes += " 'sha256-" + encode_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) + "'";
    }
    std::string policy = page_content_policy(origins);
    if (hashes.empty()) return policy;
    constexpr std::string_view SCRIPTS = "script-src 'self'";
    const std::size_t scripts = policy.find(SCRIPTS);
    policy.insert(scripts + SCRIPTS.size(), hashes);
    return policy;
}

bool asset_requester_allowed(const char* origin_header) {
    return origin_header && std::string_view(origin_header) == PAGE_ORIGIN;
}

Result<std::string> resolve_asset_path(std::string_view url_path, const std::string& data_dir) {
    const std::string refusal = "The file is outside the media folder.";
    if (url_path.starts_with('/')) url_path.remove_prefix(1);
    auto decoded = percent_decode(url_path);
    if (!decoded || decoded->empty() || decoded->front() != '/') return fail(refusal);
    auto media = real_path(data_dir + "/media");
    if (!media) return fail(refusal);
    // A path that does not resolve gets the same refusal: nothing is told about files
    // outside the folder.
    auto target = real_path(*decoded);
    if (!target) return fail(refusal);
    if (!target->starts_with(*media + "/")) return fail(refusal);
    struct stat info {};
    if (::stat(target->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail(refusal);
    return *target;
}

}  // namespace eluvora::host
