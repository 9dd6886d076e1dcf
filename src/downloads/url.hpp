// URL parsing by the rules of the WHATWG URL Standard: the basic URL parser for absolute URLs
// and for references resolved against a base, host parsing (domains through UTS #46 on ICU,
// IPv4 in all its numeric forms, IPv6), percent-encoding and serialisation. Download checks
// and the engine both work on the parsed form, and the engine hands curl the serialised text,
// so what was checked is exactly what is fetched.
//
// Why by hand: addresses come from catalogs, redirects and the page, and the page's own URL
// parser (the web view's) follows the WHATWG standard; curl's URL API follows RFC 3986 with
// quirks of its own, so the two would disagree on hostile input (backslashes, tabs, numeric
// hosts), and Debian 12 ships no WHATWG URL library for C++.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::downloads {

enum class HostKind { Domain, Ipv4, Ipv6, Opaque, Empty };

struct Url {
    std::string scheme;  // lower case, without ":"
    std::string username;
    std::string password;
    std::optional<std::string> host;  // serialised ("[::1]" for IPv6); none for URLs without one
    HostKind host_kind = HostKind::Empty;
    std::optional<std::uint16_t> port;  // none when absent or equal to the scheme's default
    std::vector<std::string> path;      // segments, when the path is not opaque
    std::optional<std::string> opaque_path;
    std::optional<std::string> query;     // "" for "…?" (present but empty)
    std::optional<std::string> fragment;  // "" for "…#"
    // The text only parsed after the standard's repairs: surrounding spaces or C0 controls,
    // tabs or newlines inside, a backslash used as a slash, or missing or extra slashes after
    // the scheme, or a user-info part (even an empty one). Trust checks refuse such text, since another parser may read it otherwise.
    bool repaired = false;

    bool is_special() const;
    bool has_credentials() const { return !username.empty() || !password.empty(); }
    bool host_is_ip() const { return host_kind == HostKind::Ipv4 || host_kind == HostKind::Ipv6; }
    std::string path_text() const;  // "/a/b", or the opaque path
    std::string serialize() const;  // the href, fragment included
};

// Parses `input`, as a reference against `base` when one is given. None is the standard's
// "failure".
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

// Same scheme, host and port (the tuple origin of special URLs).
bool same_origin(const Url& a, const Url& b);

}  // namespace eluvora::downloads
