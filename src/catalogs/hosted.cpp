// The hosted catalog is parsed once under a once-only guard and read without locks afterwards.
#include "catalogs/hosted.hpp"

#include "catalogs/content.hpp"
#include "support/fatal.hpp"
#include "support/sha256.hpp"
#include "support/zip.hpp"

#include <unicode/utf8.h>

// Turns JSON text linked into the program into one catalog for the whole process, works out an
// install address for each Bible in it, and checks or unpacks resource bytes handed in by a
// caller. The text passes through read_hosted_catalog once, inside hosted_catalog, and
// hosted_catalog_bibles then works on copies of its entries. The checksum test and the ZIP readers
// share no state with the catalog: they need the complete bytes in memory and report failure as an
// error result.
extern "C" const char eluvora_data_hosted_catalog_json[];
extern "C" const char eluvora_data_hosted_catalog_json_end[];

namespace eluvora::scripture {

std::string_view hosted_catalog_text() {
    // The length is the distance between the two symbols, so no terminating zero is needed. The
    // view points at static data and stays valid for the life of the process.
    return {eluvora_data_hosted_catalog_json,
            static_cast<std::size_t>(eluvora_data_hosted_catalog_json_end - eluvora_data_hosted_catalog_json)};
}

namespace {

const json::RecordShape catalog_shape{"HostedCatalog", {"bibles", "audio", "study", "bundled"}};
const json::RecordShape audio_shape{
    "AudioAsset", {"editionId", "bookCode", "chapter", "objectKey", "sha256", "downloadBytes"}};

// The JSON object is flat, but its last three keys fill the nested object. The first field that
// fails ends the read, so a partly filled asset is never returned.
Result<AudioAsset> read_audio_asset(const json::Value& value) {
    if (!value.is_object()) return json::invalid_type(value, "struct AudioAsset");
    auto fields = TRY(json::Fields::read(value, audio_shape));
    AudioAsset asset;
    asset.edition_id = TRY(json::required_field(fields, "editionId", json::read_string));
    asset.book_code = TRY(json::required_field(fields, "bookCode", json::read_string));
    asset.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    asset.object.object_key = TRY(json::required_field(fields, "objectKey", json::read_string));
    asset.object.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    asset.object.download_bytes = TRY(json::required_field(fields, "downloadBytes", json::read_u64));
    return asset;
}

}  // namespace

Result<HostedCatalog> read_hosted_catalog(std::string_view text) {
    auto value = TRY(json::parse(text));
    if (!value.is_object()) return json::invalid_type(value, "struct HostedCatalog");
    auto fields = TRY(json::Fields::read(value, catalog_shape));
    HostedCatalog catalog;
    catalog.bibles = TRY(json::required_field(fields, "bibles", read_catalog_bibles));
    catalog.audio = TRY(json::required_field(fields, "audio", [](const json::Value& v) {
        return json::read_list<AudioAsset>(v, read_audio_asset);
    }));
    catalog.study = TRY((json::read_optional<HostedObject>(fields.get("study"), HostedObject::deserialize)));
    catalog.bundled = TRY(json::required_field(fields, "bundled", [](const json::Value& v) {
        return json::read_list<std::string>(v, json::read_string);
    }));
    return catalog;
}

const HostedCatalog& hosted_catalog() {
    // A function-local static is initialised once even when threads race here: the others wait
    // until the lambda has finished.
    static const HostedCatalog catalog = [] {
        auto read = read_hosted_catalog(hosted_catalog_text());
        if (!read.ok()) fail_fast("Valid hosted resource catalog: " + read.error());
        return std::move(read).value();
    }();
    return catalog;
}

std::vector<CatalogBible> hosted_catalog_bibles(const HostedCatalog& catalog, std::string_view resource_base_text) {
    std::vector<CatalogBible> out;
    out.reserve(catalog.bibles.size());
    for (const CatalogBible& entry : catalog.bibles) {
        // The edits below go to this copy, because the catalog is shared by every caller.
        CatalogBible copy = entry;
        bool bundled = false;
        // Being built in takes precedence: an entry whose id is listed gets its bundled address
        // even if it also has a hosted object.
        for (const std::string& id : catalog.bundled) bundled = bundled || id == copy.id;
        if (bundled) {
            copy.download_url = "bundled://" + copy.id;
        } else {
            // An entry without a hosted object keeps the address it was read with. One whose
            // object yields no valid URL loses its address, so the test below sees it as
            // unavailable.
            if (auto object = hosted_object_of(copy)) {
                auto url = hosted_resource_url(object->object_key, resource_base_text);
                if (url.ok()) copy.download_url = std::move(url).value();
                else copy.download_url.reset();
            }
            if (!copy.download_url)
                copy.extra["unavailableReason"] = json::Value::from_string("Resource hosting is being prepared.");
        }
        out.push_back(std::move(copy));
    }
    return out;
}

std::vector<CatalogBible> hosted_catalog_bibles() {
    return hosted_catalog_bibles(hosted_catalog(), app_resource_base_text());
}

// ---- Hosted resources ------------------------------------------------------------------

Status verify_catalog_resource(const HostedObject& object, std::string_view bytes) {
    // The size is compared first, so bytes of the wrong length are refused without being hashed.
    if (bytes.size() != object.download_bytes || sha256_hex(bytes) != object.sha256)
        return fail("Resource checksum or size does not match the catalog. Nothing was installed.");
    return ok();
}

namespace {

bool is_valid_utf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int64_t>(bytes.size());
    std::int64_t i = 0;
    while (i < length) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        // Moves i past one whole character and makes c negative when the sequence is ill-formed.
        // The bytes C3 A9 advance i by 2, while a lone C3 at the end is refused.
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

Result<std::string> read_resource_zip_entry(std::string_view archive_bytes, std::string_view entry_name,
                                            std::uint64_t limit) {
    auto payload = TRY(read_optional_resource_zip_entry(archive_bytes, entry_name, limit));
    if (!payload) return fail("Missing " + std::string(entry_name) + " in the resource ZIP.");
    return std::move(*payload);
}

Result<std::optional<std::string>> read_optional_resource_zip_entry(std::string_view archive_bytes,
                                                                    std::string_view entry_name, std::uint64_t limit) {
    auto archive = zip::Archive::open_memory(archive_bytes);
    if (!archive.ok()) return fail("Invalid resource ZIP file.");
    const std::uint64_t count = archive->entry_count();
    // Tested before any entry is opened: 200 entries pass, 201 are refused.
    if (count > 200) return fail("Too many resource ZIP entries.");
    std::optional<std::string> payload;
    for (std::uint64_t index = 0; index < count; ++index) {
        // Opening checks the local header, the method and encryption of every entry.
        auto reader = TRY(archive->open(index));
        auto entry = TRY(archive->entry(index));
        // Comes before the name comparison, so an unsafe entry refuses the archive even when it is
        // not the wanted one.
        if (zip::is_unsafe_entry_name(entry.name) || entry.is_symbolic_link()) return fail("Unsafe resource ZIP entry.");
        if (entry.name != entry_name) continue;
        // The loop goes on after a match so that a second entry of the same name is caught here,
        // even if the first was empty. The size the archive declares is refused before anything is
        // expanded; with a limit of 1000, a declared 1001 stops here. The read below is still
        // bounded, so the limit does not depend on that declaration.
        if (payload || entry.size > limit) return fail("Repeated or oversized resource ZIP payload.");
        auto bytes = reader.read_at_most(limit);
        constexpr std::string_view unreadable = "Resource payload is not valid UTF-8 or failed its ZIP integrity check.";
        if (!bytes.ok()) return fail(std::string(unreadable));
        // Past the limit the read stopped early, so its last character may be cut: the size
        // decides before the UTF-8 test can.
        if (bytes->size() > limit) return fail("Resource payload is too large.");
        if (!is_valid_utf8(*bytes)) return fail(std::string(unreadable));
        payload = std::move(bytes).value();
    }
    return payload;
}

}  // namespace eluvora::scripture
