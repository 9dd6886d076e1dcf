// The book catalog is parsed once per process under a once-only guard and then read without
// locks; catalog Bible records follow the catalog reading rules (unknown keys kept in `extra`,
// a repeated field refused, absent or null optionals absent and written back as null).
#include "catalogs/catalog.hpp"

#include "support/fatal.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>

// Turns the embedded book list into a shared vector and a lookup by code, and converts catalog
// Bible records between JSON and CatalogBible. Book text runs from the linked bytes through
// read_book_catalog into builtin_book_list, and find_book_index fills its map from a copy of that
// list on its first call. A Bible record comes in through deserialize, which parts its members
// into typed fields and `extra`, and goes out through to_value or serialize; a new field has to be
// added to all three. hosted_object_of reuses to_value so that HostedObject's own reader decides
// what is complete.
extern "C" const char eluvora_data_book_catalog_json[];
extern "C" const char eluvora_data_book_catalog_json_end[];

namespace eluvora::scripture {

// ---- Book catalog ---------------------------------------------------------------------

std::string_view book_catalog_text() {
    // The length is the distance between the two symbols, so the text needs no terminating zero.
    // The view points into the program's own data and stays valid for the whole run.
    return {eluvora_data_book_catalog_json,
            static_cast<std::size_t>(eluvora_data_book_catalog_json_end - eluvora_data_book_catalog_json)};
}

namespace {

const json::RecordShape book_shape{
    "CatalogBook", {"code", "sourceCode", "name", "chapters", "audioSlug", "number", "amharicName"}};

// TRY hands the first failure straight back to the caller, so a partly filled book is not
// returned.
Result<CatalogBook> read_book(const json::Value& value) {
    // Fields::read also takes an array of values, as HostedObject's reader allows; this check
    // limits a book to the object form.
    if (!value.is_object()) return json::invalid_type(value, "struct CatalogBook");
    auto fields = TRY(json::Fields::read(value, book_shape));
    CatalogBook book;
    book.code = TRY(json::required_field(fields, "code", json::read_string));
    book.source_code = TRY(json::required_field(fields, "sourceCode", json::read_string));
    book.name = TRY(json::required_field(fields, "name", json::read_string));
    book.chapters = TRY(json::required_field(fields, "chapters", json::read_u32));
    book.audio_slug = TRY(json::required_field(fields, "audioSlug", json::read_string));
    book.number = TRY(json::required_field(fields, "number", json::read_u32));
    book.amharic_name = TRY(json::required_field(fields, "amharicName", json::read_string));
    return book;
}

}  // namespace

// Checks the form of the records only: the number of books, the range of `number` and repeated
// codes are not looked at here.
Result<std::vector<CatalogBook>> read_book_catalog(std::string_view text) {
    auto value = TRY(json::parse(text));
    return json::read_list<CatalogBook>(value, read_book);
}

const std::vector<CatalogBook>& builtin_book_list() {
    static const std::vector<CatalogBook> books = [] {
        auto read = read_book_catalog(book_catalog_text());
        // fail_fast must not return, because the next line takes the value without a further
        // check.
        if (!read.ok()) fail_fast("Built-in book catalog must be valid: " + read.error());
        return std::move(read).value();
    }();
    return books;
}

std::vector<CatalogBook> builtin_books() { return builtin_book_list(); }

std::optional<BookIndexEntry> find_book_index(std::string_view code) {
    // The map owns its key strings and holds plain numbers, so it does not depend on the temporary
    // list the loop walks. Should two books share a code, the later one would replace the earlier.
    static const std::unordered_map<std::string, BookIndexEntry> index = [] {
        std::unordered_map<std::string, BookIndexEntry> map;
        for (const CatalogBook& book : builtin_books()) map[book.code] = BookIndexEntry{book.chapters, book.number};
        return map;
    }();
    // The map is keyed by std::string with the default hash, so the view has to be copied into a
    // string for the lookup.
    auto found = index.find(std::string(code));
    if (found == index.end()) return std::nullopt;
    return found->second;
}

// ---- Catalog Bible record -------------------------------------------------------------

namespace {

// The order of the keys matters as well: it is the order of the values in the array form.
const json::RecordShape hosted_object_shape{"HostedObject", {"objectKey", "sha256", "downloadBytes"}};

// The order must match FIELD_KEYS, because field_of casts a position in that array to a Field. For
// example "licenseUrl" is at index 8 and so is Field::LicenseUrl; an entry added to one list alone
// would shift those after it onto the wrong field.
enum class Field {
    Id, Name, Abbreviation, Language, LanguageName, Description, Attribution, License, LicenseUrl,
    SourceUrl, DownloadUrl, Format, VplFile, BookCount, DownloadBytes, Direction, ChapterCount, InstalledId,
};
constexpr std::string_view FIELD_KEYS[] = {
    "id", "name", "abbreviation", "language", "languageName", "description", "attribution", "license",
    "licenseUrl", "sourceUrl", "downloadUrl", "format", "vplFile", "bookCount", "downloadBytes", "direction",
    "chapterCount", "installedId",
};
constexpr std::size_t FIELD_COUNT = std::size(FIELD_KEYS);

// The match is exact and case-sensitive. A key such as "ID" finds no field, and deserialize then
// keeps it in `extra`.
std::optional<Field> field_of(std::string_view key) {
    for (std::size_t i = 0; i < FIELD_COUNT; ++i)
        if (FIELD_KEYS[i] == key) return static_cast<Field>(i);
    return std::nullopt;
}

// Called for a key that is present, whose value may still be null; an absent key does not get here
// and leaves the member at its empty default.
Result<std::optional<std::string>> optional_text(const json::Value& value) {
    return json::read_optional<std::string>(&value, json::read_string);
}
Result<std::optional<std::uint64_t>> optional_u64(const json::Value& value) {
    return json::read_optional<std::uint64_t>(&value, json::read_u64);
}

}  // namespace

// There is no object check here, unlike in read_book, which leaves the array form open. Skipping
// keys outside the shape is what lets hosted_object_of pass a whole Bible record.
Result<HostedObject> HostedObject::deserialize(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, hosted_object_shape));
    HostedObject object;
    object.object_key = TRY(json::required_field(fields, "objectKey", json::read_string));
    object.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    object.download_bytes = TRY(json::required_field(fields, "downloadBytes", json::read_u64));
    return object;
}

// Walks the members itself instead of using json::Fields, because unknown keys must be kept and
// not skipped. Problems therefore surface in document order: a wrongly typed early member is
// reported before a later repeat, and missing fields come last.
Result<CatalogBible> CatalogBible::deserialize(const json::Value& value) {
    if (!value.is_object()) return json::invalid_type(value, "struct CatalogBible");
    CatalogBible entry;
    // Presence is tracked apart from the values, since an empty text or a count of 0 in the JSON
    // looks the same as a default member.
    bool seen[FIELD_COUNT] = {};
    for (const auto& [key, member] : value.members) {
        auto field = field_of(key);
        if (!field) {
            entry.extra[key] = member;  // a key set aside twice keeps its later value
            continue;
        }
        const auto index = static_cast<std::size_t>(*field);
        // Tested before the switch, so a second value cannot overwrite the first; the error is
        // placed at the repeated member.
        if (seen[index]) return json::error_at(member, "duplicate field `" + key + "`");
        seen[index] = true;
        switch (*field) {
        case Field::Id: entry.id = TRY(json::read_string(member)); break;
        case Field::Name: entry.name = TRY(json::read_string(member)); break;
        case Field::Abbreviation: entry.abbreviation = TRY(json::read_string(member)); break;
        case Field::Language: entry.language = TRY(json::read_string(member)); break;
        case Field::LanguageName: entry.language_name = TRY(json::read_string(member)); break;
        case Field::Description: entry.description = TRY(json::read_string(member)); break;
        case Field::Attribution: entry.attribution = TRY(json::read_string(member)); break;
        case Field::License: entry.license = TRY(json::read_string(member)); break;
        case Field::LicenseUrl: entry.license_url = TRY(json::read_string(member)); break;
        case Field::SourceUrl: entry.source_url = TRY(json::read_string(member)); break;
        case Field::DownloadUrl: entry.download_url = TRY(optional_text(member)); break;
        case Field::Format: entry.format = TRY(optional_text(member)); break;
        case Field::VplFile: entry.vpl_file = TRY(optional_text(member)); break;
        case Field::BookCount: entry.book_count = TRY(json::read_u64(member)); break;
        case Field::DownloadBytes: entry.download_bytes = TRY(optional_u64(member)); break;
        case Field::Direction: entry.direction = TRY(json::read_string(member)); break;
        case Field::ChapterCount: entry.chapter_count = TRY(optional_u64(member)); break;
        case Field::InstalledId:
            entry.installed_id = TRY((json::read_optional<std::int64_t>(&member, json::read_i64)));
            break;
        }
    }
    // Eleven of the eighteen fields must be present. The other seven may be absent, among them
    // direction, which then keeps its default "ltr".
    constexpr Field required[] = {Field::Id, Field::Name, Field::Abbreviation, Field::Language, Field::LanguageName,
                                  Field::Description, Field::Attribution, Field::License, Field::LicenseUrl,
                                  Field::SourceUrl, Field::BookCount};
    // The first gap in this order is the one reported: a record lacking both "name" and
    // "bookCount" gives the error for `name`.
    for (Field field : required) {
        const auto index = static_cast<std::size_t>(field);
        if (!seen[index]) return json::error_at(value, "missing field `" + std::string(FIELD_KEYS[index]) + "`");
    }
    return entry;
}

namespace {

// An absent text becomes an explicit null, so the key is still there in the object.
json::Value optional_string_value(const std::optional<std::string>& text) {
    return text ? json::Value::from_string(*text) : json::Value::null();
}
json::Value optional_u64_value(const std::optional<std::uint64_t>& n) {
    return n ? json::Value::from_uint(*n) : json::Value::null();
}

}  // namespace

json::Value CatalogBible::to_value() const {
    std::vector<std::pair<std::string, json::Value>> members;
    // Room for everything: seventeen fields go in before `extra` and installedId after it, which
    // makes FIELD_COUNT.
    members.reserve(FIELD_COUNT + extra.size());
    members.emplace_back("id", json::Value::from_string(id));
    members.emplace_back("name", json::Value::from_string(name));
    members.emplace_back("abbreviation", json::Value::from_string(abbreviation));
    members.emplace_back("language", json::Value::from_string(language));
    members.emplace_back("languageName", json::Value::from_string(language_name));
    members.emplace_back("description", json::Value::from_string(description));
    members.emplace_back("attribution", json::Value::from_string(attribution));
    members.emplace_back("license", json::Value::from_string(license));
    members.emplace_back("licenseUrl", json::Value::from_string(license_url));
    members.emplace_back("sourceUrl", json::Value::from_string(source_url));
    members.emplace_back("downloadUrl", optional_string_value(download_url));
    members.emplace_back("format", optional_string_value(format));
    members.emplace_back("vplFile", optional_string_value(vpl_file));
    members.emplace_back("bookCount", json::Value::from_uint(book_count));
    members.emplace_back("downloadBytes", optional_u64_value(download_bytes));
    members.emplace_back("direction", json::Value::from_string(direction));
    members.emplace_back("chapterCount", optional_u64_value(chapter_count));
    // Keys in `extra` cannot clash with field names when the record came from deserialize, which
    // routes those to their members. A record filled in by hand must keep to the same rule, or the
    // object would hold a key twice.
    for (const auto& [key, value] : extra) members.emplace_back(key, value);
    members.emplace_back("installedId", installed_id ? json::Value::from_int(*installed_id) : json::Value::null());
    // As an object value the record keeps its keys in ascending order.
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return json::Value::object(std::move(members));
}

// Writes straight to the writer without building a value first. The order is fixed by these
// statements, unlike in to_value, which sorts; each key must be followed by exactly one value.
void CatalogBible::serialize(json::Writer& w) const {
    // The return type is spelled out as a reference so that the writer is passed on and not
    // copied.
    auto optional_u64 = [&](const std::optional<std::uint64_t>& n) -> json::Writer& {
        return n ? w.number(*n) : w.null();
    };
    w.begin_object();
    w.key("id").string(id);
    w.key("name").string(name);
    w.key("abbreviation").string(abbreviation);
    w.key("language").string(language);
    w.key("languageName").string(language_name);
    w.key("description").string(description);
    w.key("attribution").string(attribution);
    w.key("license").string(license);
    w.key("licenseUrl").string(license_url);
    w.key("sourceUrl").string(source_url);
    w.key("downloadUrl").optional_string(download_url);
    w.key("format").optional_string(format);
    w.key("vplFile").optional_string(vpl_file);
    w.key("bookCount").number(book_count);
    w.key("downloadBytes");
    optional_u64(download_bytes);
    w.key("direction").string(direction);
    w.key("chapterCount");
    optional_u64(chapter_count);
    // AsStored leaves the keys of objects nested in an extra value in the order they were held.
    for (const auto& [key, value] : extra) w.key(key).value(value, json::KeyOrder::AsStored);
    w.key("installedId");
    if (installed_id) w.number(*installed_id);
    else w.null();
    w.end_object();
}

std::string CatalogBible::serialize() const {
    json::Writer writer;
    serialize(writer);
    return writer.take();
}

Result<std::vector<CatalogBible>> read_catalog_bibles(const json::Value& value) {
    return json::read_list<CatalogBible>(value, CatalogBible::deserialize);
}

// Going through to_value puts the two texts from `extra` and the typed size side by side in one
// object. With download_bytes absent, for instance, "downloadBytes" is null, the number reader
// refuses it and the result is empty; the reader's error text is dropped.
std::optional<HostedObject> hosted_object_of(const CatalogBible& entry) {
    auto object = HostedObject::deserialize(entry.to_value());
    if (!object.ok()) return std::nullopt;
    return std::move(object).value();
}

}  // namespace eluvora::scripture
