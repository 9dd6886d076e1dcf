// The built-in forms of the content-hosting checks: the build's own settings texts.
#include "catalogs/content.hpp"

namespace eluvora::scripture {

// Binds the download engine's hosting checks to the build's own settings, with each short form
// passing those settings on to the form that takes them.
bool is_trusted_content_url(std::string_view url) { return ::eluvora::downloads::is_trusted_content_url(url, load_content_hosting()); }

std::optional<std::string> app_resource_base_url(std::string_view settings_text) {
    auto url = ::eluvora::downloads::app_resource_base_url(settings_text);
    if (!url) return std::nullopt;
    return url->serialize();
}

std::optional<std::string> app_resource_base_url() { return app_resource_base_url(app_resource_base_text()); }

Result<std::string> hosted_resource_url(std::string_view object_key, std::string_view settings_text) {
    // The leading :: selects the engine's routine; unqualified, the name would find this function
    // and call it without end.
    return ::eluvora::downloads::hosted_resource_url(object_key, settings_text);
}

Result<std::string> hosted_resource_url(std::string_view object_key) {
    return hosted_resource_url(object_key, app_resource_base_text());
}

}  // namespace eluvora::scripture
