// The built-in commentary catalog, embedded at build time and read once per process.
#include "commentaries/catalog.hpp"

#include "support/fatal.hpp"
#include "support/json.hpp"

// The catalog's bytes lie between these two symbols, the second standing just past the last byte.
extern "C" const char eluvora_data_commentary_catalog_json[];
extern "C" const char eluvora_data_commentary_catalog_json_end[];

namespace eluvora::commentaries {

namespace {

// These are the JSON spellings, in camel case, and have to agree with the keys read_entry asks
// for. A new field needs its key in both places.
const json::RecordShape catalog_entry_shape{
    "CommentaryCatalogEntry",
    {"id", "name", "description", "downloadUrl", "downloadBytes", "sha256", "sourceSha256", "contentSha256",
     "passageCount", "entryCount", "sourceUrl", "licenseUrl", "attribution"}};

// Each TRY returns on the first missing or unreadable field, so a partly filled entry never leaves
// this function.
Result<CommentaryCatalogEntry> read_entry(const json::Value& value) {
    if (!value.is_object()) return json::invalid_type(value, "struct CommentaryCatalogEntry");
    auto fields = TRY(json::Fields::read(value, catalog_entry_shape));
    CommentaryCatalogEntry entry;
    entry.id = TRY(json::required_field(fields, "id", json::read_string));
    entry.name = TRY(json::required_field(fields, "name", json::read_string));
    entry.description = TRY(json::required_field(fields, "description", json::read_string));
    entry.download_url = TRY(json::required_field(fields, "downloadUrl", json::read_string));
    entry.download_bytes = TRY(json::required_field(fields, "downloadBytes", json::read_u64));
    entry.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    entry.source_sha256 = TRY(json::required_field(fields, "sourceSha256", json::read_string));
    entry.content_sha256 = TRY(json::required_field(fields, "contentSha256", json::read_string));
    entry.passage_count = TRY(json::required_field(fields, "passageCount", json::read_u64));
    entry.entry_count = TRY(json::required_field(fields, "entryCount", json::read_u64));
    entry.source_url = TRY(json::required_field(fields, "sourceUrl", json::read_string));
    entry.license_url = TRY(json::required_field(fields, "licenseUrl", json::read_string));
    entry.attribution = TRY(json::required_field(fields, "attribution", json::read_string));
    return entry;
}

// The length comes from the two addresses, not from a search for a terminator. The view covers
// static data and stays valid for the whole run.
std::string_view builtin_text() {
    return {eluvora_data_commentary_catalog_json,
            static_cast<std::size_t>(eluvora_data_commentary_catalog_json_end - eluvora_data_commentary_catalog_json)};
}

}  // namespace

Result<std::vector<CommentaryCatalogEntry>> parse_commentary_catalog(std::string_view text) {
    auto value = TRY(json::parse(text));
    return json::read_list<CommentaryCatalogEntry>(value, read_entry);
}

// The first call parses the embedded text and later calls return the same vector. It is const and
// never resized, so references and pointers to its entries stay valid while the program runs
// normally.
const std::vector<CommentaryCatalogEntry>& commentary_catalog() {
    // A function-local static is initialised once even when several tasks call at once.
    static const std::vector<CommentaryCatalogEntry> catalog = [] {
        auto read = parse_commentary_catalog(builtin_text());
        // parse_commentary_catalog hands errors back to its caller, but this function returns a
        // plain reference and has no way to report one, so it stops before value() is reached.
        if (!read.ok()) fail_fast("Valid commentary catalog: " + read.error());
        return std::move(read).value();
    }();
    return catalog;
}

// Scans in list order, so the first of two equal ids wins. The pointer leads into the shared
// catalog and must not be freed.
const CommentaryCatalogEntry* find_commentary_catalog_entry(std::string_view id) {
    for (const CommentaryCatalogEntry& entry : commentary_catalog())
        if (entry.id == id) return &entry;
    return nullptr;
}

}  // namespace eluvora::commentaries
