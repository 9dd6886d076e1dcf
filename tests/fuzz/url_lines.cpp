// The URL parser on the command line, for the differential test against Node's WHATWG URL
// (url_differential.mjs): each input line is a JSON array [input, base or null]; each output
// line is {"href": serialisation, "origin": scheme://host[:port] or null, "repaired": bool}, or
// {"failure": true}.
#include "downloads/url.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

using eluvora::downloads::parse_url;
using eluvora::downloads::Url;

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto request = nlohmann::json::parse(line);
        const std::string input = request.at(0).get<std::string>();
        std::optional<Url> base;
        if (!request.at(1).is_null()) base = parse_url(request.at(1).get<std::string>());
        if (!request.at(1).is_null() && !base) {
            std::cout << R"({"failure":true})" << '\n';
            continue;
        }
        const auto url = parse_url(input, base ? &*base : nullptr);
        if (!url) {
            std::cout << R"({"failure":true})" << '\n';
            continue;
        }
        nlohmann::json out;
        out["href"] = url->serialize();
        out["repaired"] = url->repaired;
        if (url->is_special() && url->scheme != "file" && url->host)
            out["origin"] = url->scheme + "://" + *url->host + (url->port ? ":" + std::to_string(*url->port) : "");
        else
            out["origin"] = nullptr;
        std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    return 0;
}
