// Commentary packages of the content host, converted from SWORD commentary modules.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace content_host {

// Writes <output>/study/commentaries/<id>/v1/commentary.zip for every template entry whose
// module this machine has, and returns the commentary catalog that describes them. `zip`
// turns named entries into archive bytes; `digest` is the SHA-256 text of bytes.
nlohmann::ordered_json build_commentary_packages(
    const nlohmann::ordered_json& template_entries, const nlohmann::ordered_json& book_catalog,
    const std::string& mod2imp, const std::string& sword_path, const std::string& base_url,
    const std::filesystem::path& output,
    const std::function<std::string(const std::filesystem::path&, const std::vector<std::pair<std::string, std::string>>&)>& zip,
    const std::function<std::string(const std::string&)>& digest,
    const std::function<void(const std::filesystem::path&, const std::string&)>& write);

}  // namespace content_host
