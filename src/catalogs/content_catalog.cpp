// Reading, validating, writing and sharing the content catalog.
#include "catalogs/content_catalog.hpp"

#include "downloads/url.hpp"
#include "support/fatal.hpp"
#include "support/ascii.hpp"

#include <unordered_set>

// Reads a content catalog from JSON, checks its limits and download URLs, writes it out again and
// hands out the one in force. Reading settles only types and the presence of fields; ranges,
// uniqueness and hosts are left to validate_content_catalog, so a parsed catalog has to pass that
// before use. The compiled-in catalog takes both steps once, at first use, and stops the program
// if either fails. current_content_catalog prefers the catalog in the shared cache, looked up
// under its lock, and otherwise falls back to the compiled-in one.
extern "C" const char eluvora_data_content_catalog_json[];
extern "C" const char eluvora_data_content_catalog_json_end[];

namespace eluvora::catalogs {

namespace {

// A decimal limit, inclusive, applied to each file separately: a Bible download, a whole audio
// book or a single chapter.
constexpr std::uint64_t MAX_FILE_BYTES = 200'000'000;

// Each shape must list the keys its reader below asks for, and write_content_catalog has to write
// the same names so that its output can be read back.
const json::RecordShape catalog_shape{"ContentCatalog", {"schema", "revision", "bibles", "audio"}};
const json::RecordShape edition_shape{
    "ContentAudioEdition",
    {"id", "name", "abbreviation", "language", "translation", "narrator", "timing", "directory", "provider",
     "sourceUrl", "bookCount", "textEditionIds", "licenseUrl", "attribution", "books"}};
const json::RecordShape book_shape{
    "ContentAudioBook",
    {"number", "code", "name", "sourceUrl", "chapterCount", "downloadUrl", "downloadBytes", "sha256", "chapters"}};
const json::RecordShape chapter_shape{"ContentAudioChapter", {"chapter", "url", "bytes", "sha256"}};

// Takes the numbers as they stand: chapter 0 reads without error here and is refused only by
// validation.
Result<ContentAudioChapter> read_chapter(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, chapter_shape));
    ContentAudioChapter chapter;
    chapter.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    chapter.url = TRY(json::required_field(fields, "url", json::read_string));
    chapter.bytes = TRY(json::required_field(fields, "bytes", json::read_u64));
    chapter.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    return chapter;
}

Result<ContentAudioBook> read_book(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, book_shape));
    ContentAudioBook book;
    book.number = TRY(json::required_field(fields, "number", json::read_u32));
    book.code = TRY(json::required_field(fields, "code", json::read_string));
    book.name = TRY(json::required_field(fields, "name", json::read_string));
    book.source_url = TRY(json::required_field(fields, "sourceUrl", json::read_string));
    book.chapter_count = TRY(json::required_field(fields, "chapterCount", json::read_u64));
    book.download_url = TRY(json::required_field(fields, "downloadUrl", json::read_string));
    book.download_bytes = TRY(json::required_field(fields, "downloadBytes", json::read_u64));
    book.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    // The lambda ties the element reader to read_list, giving required_field the one-argument
    // reader it calls.
    book.chapters = TRY(json::required_field(fields, "chapters", [](const json::Value& v) {
        return json::read_list<ContentAudioChapter>(v, read_chapter);
    }));
    return book;
}

// The readers nest, edition to book to chapter, and TRY passes a failure up through each level, so
// one bad chapter fails the whole catalog.
Result<ContentAudioEdition> read_edition(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, edition_shape));
    ContentAudioEdition edition;
    edition.id = TRY(json::required_field(fields, "id", json::read_string));
    edition.name = TRY(json::required_field(fields, "name", json::read_string));
    edition.abbreviation = TRY(json::required_field(fields, "abbreviation", json::read_string));
    edition.language = TRY(json::required_field(fields, "language", json::read_string));
    edition.translation = TRY(json::required_field(fields, "translation", json::read_string));
    edition.narrator = TRY(json::required_field(fields, "narrator", json::read_string));
    edition.timing = TRY(json::required_field(fields, "timing", json::read_string));
    edition.directory = TRY(json::required_field(fields, "directory", json::read_string));
    edition.provider = TRY(json::required_field(fields, "provider", json::read_string));
    edition.source_url = TRY(json::required_field(fields, "sourceUrl", json::read_string));
    // Kept as the document states it, not derived from the list; validation later compares the
    // two.
    edition.book_count = TRY(json::required_field(fields, "bookCount", json::read_u64));
    edition.text_edition_ids = TRY(json::required_field(fields, "textEditionIds", [](const json::Value& v) {
        return json::read_list<std::string>(v, json::read_string);
    }));
    edition.license_url = TRY(json::required_field(fields, "licenseUrl", json::read_string));
    edition.attribution = TRY(json::required_field(fields, "attribution", json::read_string));
    edition.books = TRY(json::required_field(fields, "books", [](const json::Value& v) {
        return json::read_list<ContentAudioBook>(v, read_book);
    }));
    return edition;
}

Result<ContentCatalog> read_catalog(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, catalog_shape));
    ContentCatalog catalog;
    catalog.schema = TRY(json::required_field(fields, "schema", json::read_u32));
    catalog.revision = TRY(json::required_field(fields, "revision", json::read_string));
    // Bibles use the shared record reader, which keeps unknown keys in `extra`. Validation depends
    // on that, because it finds a Bible's "sha256" there.
    catalog.bibles = TRY(json::required_field(fields, "bibles", scripture::read_catalog_bibles));
    catalog.audio = TRY(json::required_field(fields, "audio", [](const json::Value& v) {
        return json::read_list<ContentAudioEdition>(v, read_edition);
    }));
    return catalog;
}

// Allows ASCII letters, digits and "-", plus "_" when asked: "abc_1" passes for an audio edition
// and fails for a Bible. An empty id passes the loop, so callers test for that first.
bool id_bytes_ok(std::string_view id, bool underscore) {
    for (char c : id)
        if (!ascii::is_alphanumeric(c) && c != '-' && !(underscore && c == '_')) return false;
    return true;
}

// 64 hexadecimal digits spell the 32 bytes of a SHA-256 digest. Only the form is checked, not the
// digest of a file.
bool is_hex_digest(std::string_view digest) { return ascii::is_hex_text(digest, 64); }

Status refuse(const char* message) { return Error{message}; }

}  // namespace

// The result is typed but not yet validated: a catalog with schema 7 reads here and is refused by
// validate_content_catalog.
Result<ContentCatalog> parse_content_catalog(std::string_view bytes) {
    // The reader refuses strings that are not UTF-8 and anything but white space after the value.
    auto value = TRY(json::parse(bytes));
    return read_catalog(value);
}

bool is_catalog_download_url(std::string_view url, std::uint64_t size, std::string_view digest,
                             std::string_view path_prefix, const downloads::ContentHosting& hosting) {
    // Both ends are allowed, 1 byte and 200,000,000 bytes. Callers rely on 0 being refused, since
    // it stands in for an absent size.
    if (size < 1 || size > MAX_FILE_BYTES) return false;
    if (!is_hex_digest(digest)) return false;
    auto parsed = downloads::parse_url(url);
    if (!parsed) return false;
    // The path as the content host serves it (below the carried folder for a file: base). The
    // parser has resolved dot segments, so a path cannot climb out of the prefix.
    const auto path = downloads::content_path(*parsed, hosting);
    // The prefixes end in "/", so "/bibles/a.zip" matches "/bibles/" while "/bibles-old/a.zip"
    // does not. A URL for which content_path gives no path is refused.
    return path && path->starts_with(path_prefix);
}

// Stops at the first rule that fails, in the order catalog, Bibles, audio, and changes nothing in
// the catalog. Empty Bible and audio lists are accepted.
Status validate_content_catalog(const ContentCatalog& catalog, const downloads::ContentHosting& hosting) {
    // The list sizes are capped before the loops, which bounds the work below. The revision limit
    // counts bytes, not characters.
    if (catalog.schema != 1 || catalog.revision.empty() || catalog.revision.size() > 50 || catalog.bibles.size() > 500 ||
        catalog.audio.size() > 100)
        return refuse("Unsupported content catalog.");

    std::unordered_set<std::string> ids;
    for (const CatalogBible& bible : catalog.bibles) {
        // A lambda called on the spot, so that each rule can simply return false while a failure
        // of any of them gives the one message.
        const bool ok = [&] {
            if (bible.id.empty() || bible.id.size() > 100) return false;
            // insert reports false for an id already in the set, which makes this both the
            // duplicate test and the recording of the id.
            if (!ids.insert(bible.id).second) return false;
            if (!id_bytes_ok(bible.id, false)) return false;
            if (bible.book_count < 1 || bible.book_count > 200) return false;
            // The format must be present here although the record type leaves it optional, and
            // "json", which a catalog record may carry elsewhere, is not accepted.
            if (!bible.format || (*bible.format != "wordproject" && *bible.format != "usx" && *bible.format != "vpl"))
                return false;
            // CatalogBible has no member for the digest, so it is looked up among the extra keys.
            // One that is missing or not a string cannot pass the 64-digit check.
            auto sha = bible.extra.find("sha256");
            const std::string digest = sha != bible.extra.end() && sha->second.is_string() ? sha->second.text : "";
            return is_catalog_download_url(bible.download_url.value_or(""), bible.download_bytes.value_or(0), digest,
                                           "/bibles/", hosting);
        }();
        if (!ok) return refuse("Invalid Bible download metadata.");
    }

    // Audio ids are compared only with each other, so an edition may carry the same id as a Bible.
    ids.clear();
    for (const ContentAudioEdition& edition : catalog.audio) {
        // The stated count must equal the length of the list. An edition with no books and a count
        // of 0 passes, whereas a book without chapters is refused below.
        if (edition.id.empty() || edition.id.size() > 80 || !ids.insert(edition.id).second ||
            !id_bytes_ok(edition.id, true) || edition.books.size() != edition.book_count || edition.book_count > 200)
            return refuse("Invalid audio edition metadata.");
        // A new set for each edition, so codes must be unique within one edition but may recur in
        // another.
        std::unordered_set<std::string> codes;
        for (const ContentAudioBook& book : edition.books) {
            // Audio book codes are taken in either case.
            const bool code_ok = ascii::is_book_code(book.code, ascii::Letters::EitherCase);
            // The whole-book file must pass the same URL, size and digest rules as the separate
            // chapter files checked further down.
            if (!code_ok || !codes.insert(book.code).second || book.chapters.empty() || book.chapters.size() > 200 ||
                book.chapters.size() != book.chapter_count ||
                !is_catalog_download_url(book.download_url, book.download_bytes, book.sha256, "/audio/", hosting))
                return refuse("Invalid audio book metadata.");
            // Numbers must be unique and from 1 to 200, but need be neither sorted nor
            // consecutive: a book with a count of 2 may list chapters 150 and 1.
            std::unordered_set<std::uint32_t> numbers;
            for (const ContentAudioChapter& chapter : book.chapters) {
                if (chapter.chapter < 1 || chapter.chapter > 200 || !numbers.insert(chapter.chapter).second ||
                    !is_catalog_download_url(chapter.url, chapter.bytes, chapter.sha256, "/audio/", hosting))
                    return refuse("Invalid audio chapter metadata.");
            }
        }
    }
    return {};
}

Status validate_content_catalog(const ContentCatalog& catalog) {
    return validate_content_catalog(catalog, downloads::load_content_hosting());
}

// Writes the catalog as it stands, without validating it. Each begin call needs its matching end
// at the same depth, since the writer is driven by hand throughout.
void write_content_catalog(json::Writer& w, const ContentCatalog& catalog) {
    w.begin_object();
    w.key("schema").number(catalog.schema);
    w.key("revision").string(catalog.revision);
    w.key("bibles").begin_array();
    // The record's own writer also puts out `extra`, so the digest survives a write and a later
    // read.
    for (const CatalogBible& bible : catalog.bibles) bible.serialize(w);
    w.end_array();
    w.key("audio").begin_array();
    for (const ContentAudioEdition& e : catalog.audio) {
        w.begin_object();
        w.key("id").string(e.id).key("name").string(e.name).key("abbreviation").string(e.abbreviation);
        w.key("language").string(e.language).key("translation").string(e.translation);
        w.key("narrator").string(e.narrator).key("timing").string(e.timing).key("directory").string(e.directory);
        w.key("provider").string(e.provider).key("sourceUrl").string(e.source_url);
        w.key("bookCount").number(e.book_count);
        w.key("textEditionIds").begin_array();
        for (const std::string& id : e.text_edition_ids) w.string(id);
        w.end_array();
        w.key("licenseUrl").string(e.license_url).key("attribution").string(e.attribution);
        w.key("books").begin_array();
        for (const ContentAudioBook& b : e.books) {
            w.begin_object();
            w.key("number").number(b.number).key("code").string(b.code).key("name").string(b.name);
            w.key("sourceUrl").string(b.source_url).key("chapterCount").number(b.chapter_count);
            w.key("downloadUrl").string(b.download_url).key("downloadBytes").number(b.download_bytes);
            w.key("sha256").string(b.sha256);
            w.key("chapters").begin_array();
            for (const ContentAudioChapter& c : b.chapters) {
                w.begin_object();
                w.key("chapter").number(c.chapter).key("url").string(c.url).key("bytes").number(c.bytes);
                w.key("sha256").string(c.sha256);
                w.end_object();
            }
            w.end_array();
            w.end_object();
        }
        w.end_array();
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

std::string content_catalog_json(const ContentCatalog& catalog) {
    json::Writer writer;
    write_content_catalog(writer, catalog);
    return writer.take();
}

std::string_view bundled_content_catalog_text() {
    return {eluvora_data_content_catalog_json,
            static_cast<std::size_t>(eluvora_data_content_catalog_json_end - eluvora_data_content_catalog_json)};
}

// The static is filled once, and calls after that share the same constant catalog without parsing
// again.
SharedContentCatalog load_bundled_content_catalog() {
    static const SharedContentCatalog bundled = [] {
        auto catalog = parse_content_catalog(bundled_content_catalog_text());
        if (!catalog.ok()) fail_fast("Bundled content catalog must be valid: " + catalog.error());
        // Validated against the build's hosting settings, so the compiled-in catalog and those
        // settings must agree: a change of host in one alone would stop the program here.
        auto valid = validate_content_catalog(catalog.value());
        if (!valid.ok()) fail_fast("Bundled content downloads must be valid: " + valid.error());
        return std::make_shared<const ContentCatalog>(std::move(catalog).value());
    }();
    return bundled;
}

// One cache for the whole process, created at the first call. Its creation is thread-safe by the
// language, but its contents must be accessed under cache.lock.
PublicCatalogCache& public_catalog_cache() {
    static PublicCatalogCache cache;
    return cache;
}

SharedContentCatalog current_content_catalog(PublicCatalogCache& cache) {
    {
        // The pointer is tested and copied under the lock, so it cannot change between the two.
        // The block ends before the fallback, so a first parse of the compiled-in catalog does not
        // hold up other users of the cache.
        std::lock_guard guard(cache.lock);
        if (cache.catalog) return cache.catalog;
    }
    return load_bundled_content_catalog();
}

SharedContentCatalog current_content_catalog() { return current_content_catalog(public_catalog_cache()); }

}  // namespace eluvora::catalogs
