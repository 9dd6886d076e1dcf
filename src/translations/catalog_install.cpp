// Catalog installs: the five routes that turn a catalog entry into books, the publisher
// archive reader with its limits, the install request, and download_catalog_bible.
#include "translations/catalog_install.hpp"

#include "catalogs/hosted.hpp"
#include "downloads/content_hosting.hpp"
#include "downloads/verification.hpp"
#include "storage/database.hpp"
#include "support/ascii.hpp"
#include "support/sha256.hpp"
#include "support/unicode.hpp"
#include "support/zip.hpp"
#include "translations/builtin_bibles.hpp"
#include "translations/json_bible.hpp"
#include "translations/publisher_pages.hpp"
#include "translations/publisher_vpl.hpp"
#include "translations/usx.hpp"
#include "translations/wordproject.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

namespace eluvora::scripture {

namespace {

const char* const CANCELLED = "Download cancelled.";

// Walks the text one scalar at a time, moving on by the length decode_utf8 reports; a length of 0
// means a malformed sequence and ends the walk. Empty text counts as valid.
bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t scalar;
        std::size_t length = unicode::decode_utf8(text, at, scalar);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// The last component of a stored name; "/" and "\" both separate.
std::string_view last_component(std::string_view name) {
    // A name ending in a separator gives an empty component: "books/gen.usx" yields "gen.usx",
    // "books/" yields "".
    std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Turns the digits of a numeric entity into a scalar. No digits, a character outside the base,
// zero, a surrogate or a value above 0x10FFFF gives nullopt, which makes decode_entities give up
// on the whole text.
std::optional<char32_t> numeric_reference(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so value is at most 0x10FFFF before the next multiplication and
        // a long run of digits cannot overflow it.
        if (value > 0x10FFFF) return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

// Takes the name without its "&" and ";". Names match by exact case, and so does the hexadecimal
// prefix: "#x41" gives "A", while "#X41" falls to the decimal branch, where the "X" is refused.
std::optional<std::string> entity_text(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> NAMED[] = {
        {"lt", "<"},          {"gt", ">"},          {"amp", "&"},
        {"apos", "'"},        {"quot", "\""},       {"nbsp", " "},
        {"copy", "\u00A9"},   {"reg", "\u00AE"},    {"ndash", "\u2013"},
        {"mdash", "\u2014"},  {"hellip", "\u2026"},
    };
    for (const auto& [entity, text] : NAMED)
        if (name == entity) return std::string(text);
    std::optional<char32_t> scalar;
    // The "#x" test has to come first, since a hexadecimal name also starts with "#" and would
    // fail as decimal at the "x".
    if (name.starts_with("#x")) scalar = numeric_reference(name.substr(2), 16);
    else if (name.starts_with("#")) scalar = numeric_reference(name.substr(1), 10);
    if (!scalar) return std::nullopt;
    std::string out;
    unicode::append_utf8(out, *scalar);
    return out;
}

// Every entity decoded, or none when any one of them is not known or not closed.
std::string decode_entities(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        std::size_t end = text.find(';', at + 1);
        // A bare "&" with no ";" after it also ends decoding, and what was already decoded into
        // out is dropped: "&lt; & x" comes back exactly as it was.
        if (end == std::string::npos) return text;
        std::optional<std::string> decoded = entity_text(std::string_view(text).substr(at + 1, end - at - 1));
        if (!decoded) return text;
        out += *decoded;
        // Scanning resumes after the ";", so decoded text is never decoded a second time:
        // "&amp;lt;" becomes "&lt;", not "<".
        at = end + 1;
    }
    return out;
}

// Collects scalars into a word and moves it to the output at each white space, so runs shrink to
// one space and none is left at either end. Text of white space alone gives an empty string.
std::string join_words(std::string_view text) {
    std::string out;
    std::string word;
    auto flush = [&] {
        if (word.empty()) return;
        if (!out.empty()) out += ' ';
        out += word;
        word.clear();
    };
    unicode::for_each_scalar(text, [&](char32_t c, std::string_view bytes) {
        if (unicode::is_white_space(c)) flush();
        else word += bytes;
    });
    // The last word has no white space after it to trigger a flush, so it would be lost without
    // this call.
    flush();
    return out;
}

// Matches by exact case and needs the underscore: "xyz_about.htm" is an about page, "about.htm" is
// not.
bool is_about_page(std::string_view file_name) {
    return file_name.ends_with("_about.htm") || file_name.ends_with("_about.html");
}

// Puts the book and chapter before a page's decoding or parsing error, as in "Genesis 3: ...", so
// that one bad page among many can be found.
std::string publisher_pages_digest_error(const std::string& book, std::uint32_t chapter, const std::string& error) {
    return book + " " + std::to_string(chapter) + ": " + error;
}

// The route for a "wordproject" entry whose address ends in ".zip". It dereferences download_url,
// so the caller must have checked it, as install_catalog_edition does. The digest recorded is that
// of the whole archive as received.
Result<CatalogEdition> install_publisher_zip(const CatalogBible& edition, const std::atomic<bool>& cancel,
                                             host::Channel* progress, const eluvora::downloads::DownloadEngine& engine) {
    auto bytes = TRY(engine.download_bytes(*edition.download_url, PUBLISHER_ZIP_MAX_BYTES, cancel, progress));
    // Checked on the raw bytes before the importer sees them, so a mismatch stops the route with
    // nothing converted.
    TRY(check_publisher_checksum(edition, bytes.view()));
    auto files = TRY(import_publisher_archive(edition.extra, bytes.view(), cancel));
    return CatalogEdition{std::move(files), {edition.id, *edition.download_url, sha256_hex(bytes.view()), std::nullopt}};
}

// Fetches each book's source page, takes the chapter links from it, then fetches and parses the
// chapters and builds one USX file per book. There is no single archive to hash, so one running
// digest covers every page in the order fetched; changing that order changes the recorded digest.
// The first failure abandons all books.
Result<CatalogEdition> install_publisher_pages(const CatalogBible& edition, const std::atomic<bool>& cancel,
                                               host::Channel* progress, const eluvora::downloads::DownloadEngine& engine) {
    Sha256 digest;
    std::uint64_t total = 0;
    auto books = TRY(read_publisher_book_list(edition.extra));
    std::vector<UsxFile> files;
    for (const PublisherBook& book : books) {
        TRY(downloads::check_download_cancelled(cancel));
        // Page downloads are given no progress channel; progress is sent from the chapter loop
        // instead, as the running total over all books.
        auto first = TRY(engine.download_bytes(book.sourceUrl, PUBLISHER_PAGE_MAX_BYTES, cancel, nullptr));
        digest.update(first.view());
        total += first.size();
        std::string first_text = TRY(decode_publisher_page(first.view()));
        HtmlDocument first_page = HtmlDocument::parse(first_text);
        auto links = TRY(collect_chapter_page_links(first_page, book.sourceUrl));
        if (links.empty()) return fail("The publisher has no chapter list for " + book.name + ".");
        // When the source page's own address carries a chapter number, that page serves as the
        // chapter too. With links 1 to 50 and a source page for chapter 1, the book takes 1 + 49
        // downloads; with no number in the address it takes 1 + 50.
        std::optional<std::uint32_t> first_number = parse_chapter_page_number(book.sourceUrl);
        std::map<std::uint32_t, std::vector<PublisherVerse>> chapters;
        for (const auto& [number, url] : links) {
            TRY(downloads::check_download_cancelled(cancel));
            // Only a starting value: both branches below assign a real result before it is read,
            // or the function returns.
            Result<std::vector<PublisherVerse>> verses = fail("");
            // Reuses the page already parsed. Its bytes were added to the digest and to total when
            // it was fetched, so they must not be added again here.
            if (first_number && *first_number == number) {
                verses = parse_publisher_chapter_page(first_page);
            } else {
                auto page = TRY(engine.download_bytes(url, PUBLISHER_PAGE_MAX_BYTES, cancel, nullptr));
                digest.update(page.view());
                total += page.size();
                // Tested before the page is decoded, so no parsing is spent on a page that takes
                // the total over the limit.
                if (total > PUBLISHER_PAGES_MAX_BYTES) return fail("The publisher Bible exceeds its supported size.");
                auto text = decode_publisher_page(page.view());
                if (!text.ok()) return fail(publisher_pages_digest_error(book.name, number, text.error()));
                verses = parse_publisher_chapter_page(HtmlDocument::parse(*text));
            }
            // Covers the branch that reuses the first page, whose size joined total before this
            // loop began. The total runs over all books, not one.
            if (total > PUBLISHER_PAGES_MAX_BYTES) return fail("The publisher Bible exceeds its supported size.");
            if (!verses.ok()) return fail(publisher_pages_digest_error(book.name, number, verses.error()));
            // The map is ordered by chapter number, so the USX builder receives chapters in
            // ascending order whatever the order of the links.
            chapters[number] = std::move(verses).value();
            if (progress)
                downloads::send_download_progress(*progress, {downloads::DownloadPhase::Downloading, total, std::nullopt});
        }
        files.push_back(TRY(build_publisher_chapter_usx(book, chapters)));
    }
    // The source recorded is the entry's download_url, not the addresses of the separate pages.
    return CatalogEdition{std::move(files), {edition.id, *edition.download_url, digest.finish_hex(), std::nullopt}};
}

}  // namespace

Result<std::int64_t> install_catalog_bible(sqlite::Database& db, const CatalogBible& entry,
                                           std::vector<UsxFile> files, const CatalogInstall& install,
                                           const WithInstall& with_install) {
    // The files arrive by value and are moved into the request, so a caller that moves them in
    // avoids copying whole books. The first-use install passes a with_install step to mark the
    // Bible handled; download_catalog_bible passes none.
    ImportRequest request;
    request.metadata.name = entry.name;
    request.metadata.abbreviation = entry.abbreviation;
    request.metadata.language = entry.language;
    request.metadata.attribution = entry.attribution;
    if (install.publisher_notice) request.metadata.attribution += "\n\nPublisher notice\n" + *install.publisher_notice;
    request.metadata.direction = entry.direction;
    request.files = std::move(files);
    return install_translation(db, request, install, with_install);
}

// The engine is kept by reference and the archive as a view, so both must outlive the returned
// object. The archive bytes are compiled into the program and last as long as it does.
EditionSources EditionSources::program() {
    return {eluvora::downloads::program_download_engine(), hosted_catalog().bundled, library::builtin_bibles_archive()};
}

Status check_publisher_checksum(const CatalogBible& edition, std::string_view bytes) {
    auto found = edition.extra.find("sha256");
    // An entry with no checksum, or with one that is not a JSON text, passes unchecked; only a
    // text value leads to a comparison.
    if (found == edition.extra.end() || !found->second.is_string()) return ok();
    // Without a catalogued size the received size is compared with itself, which leaves the
    // checksum alone to decide.
    return eluvora::downloads::verify_published_checksum(bytes, edition.download_bytes.value_or(bytes.size()),
                                                found->second.text);
}

std::string publisher_notice_text(std::string_view page) {
    // Drops everything up to and including "</head>", 7 characters long, so that a title or style
    // text does not end up in the notice. A page without that exact tag is used whole.
    std::size_t head = page.find("</head>");
    if (head != std::string_view::npos) page.remove_prefix(head + 7);
    std::string stripped;
    stripped.reserve(page.size());
    bool in_tag = false;
    for (char c : page) {
        if (c == '<') {
            in_tag = true;
            // Each end of a tag leaves a space, so words parted only by markup stay apart:
            // "one<br>two" becomes "one  two", and join_words then reduces the gap to one space.
            stripped += ' ';
        } else if (in_tag) {
            if (c == '>') {
                in_tag = false;
                stripped += ' ';
            }
        } else {
            stripped += c;
        }
    }
    // Markup is stripped before entities are decoded, so an escaped "&lt;b&gt;" stays in the
    // notice as the text "<b>" instead of being removed as a tag.
    return join_words(decode_entities(stripped));
}

// Works in two passes. The first walks the ZIP entries, applies the limits and collects books,
// payload and notice; the second parses every book and compares coverage with the catalog entry.
// Any failure refuses the whole archive, so a partial edition is never returned.
Result<CatalogEdition> read_publisher_archive(const CatalogBible& edition, std::string_view bytes,
                                              const std::atomic<bool>& cancel) {
    auto archive = zip::Archive::open_memory(bytes);
    if (!archive.ok()) return fail("The publisher did not send a valid Bible ZIP file.");
    const std::uint64_t count = archive->entry_count();
    if (count > PUBLISHER_ARCHIVE_MAX_ENTRIES) return fail("This Bible archive has too many entries.");

    // Any other format becomes empty text, so no entry is taken as a book and the book count below
    // decides the outcome.
    const std::string format = edition.format && (*edition.format == "usx" || *edition.format == "vpl") ? *edition.format : "";
    std::vector<UsxFile> books;
    std::optional<std::string> payload;
    std::optional<std::string> notice;
    std::uint64_t declared = 0;
    std::uint64_t read = 0;
    for (std::uint64_t index = 0; index < count; ++index) {
        auto reader = TRY(archive->open(index));
        auto entry = TRY(archive->entry(index));
        if (zip::is_unsafe_entry_name(entry.name)) return fail("This archive contains an unsafe path.");
        if (entry.is_symbolic_link()) return fail("Bible archives cannot contain symbolic links.");
        // Declared sizes come from the archive and can be huge, so the sum is tested before it is
        // made: 10 plus UINT64_MAX - 5 would wrap round to 4 and slip under the limit.
        if (entry.size > UINT64_MAX - declared) return fail("This archive is too large.");
        declared += entry.size;
        // Entries that are skipped later count as well. Three entries of 40,000,000 bytes reach
        // exactly 120,000,000 and pass; one more declared byte fails.
        if (entry.size > PUBLISHER_ENTRY_MAX_DECLARED || declared > PUBLISHER_ARCHIVE_MAX_DECLARED)
            return fail("The expanded Bible archive exceeds its supported size.");

        std::string_view component = last_component(entry.name);
        // A name that is not valid UTF-8 becomes empty, which fits neither the about nor the USX
        // suffix.
        std::string file_name = is_utf8(component) ? std::string(component) : std::string();
        bool about = is_about_page(file_name);
        // The USX suffix matches in any letter case, but the verse-per-line file must equal the
        // catalog's vpl_file exactly. Folders play no part, as only the last component is
        // compared.
        bool usx = format == "usx" && ascii::to_lower(file_name).ends_with(".usx");
        bool vpl = format == "vpl" && edition.vpl_file && file_name == *edition.vpl_file;
        // Other entries are never expanded, yet they have already passed the path, link and
        // declared-size tests above.
        if (!about && !usx && !vpl) continue;
        if (entry.name.ends_with('/') || entry.name.ends_with('\\')) continue;

        // Read through a cap one byte above the declared size (and the entry limit): an entry
        // that inflates past what it declares is caught without expanding it further.
        auto content = reader.read_at_most(std::min(entry.size, PUBLISHER_ENTRY_MAX_READ));
        if (!content.ok() || content->size() > entry.size) return fail("This Bible archive failed its integrity check.");
        read += content->size();
        // These limits count bytes really expanded and are tighter than the declared ones. Two
        // books of 16,000,000 bytes each pass the entry limit of 20,000,000 but fail together at
        // 32,000,000 against 30,000,000.
        if (content->size() > PUBLISHER_ENTRY_MAX_READ || read > PUBLISHER_ARCHIVE_MAX_READ)
            return fail("The Bible archive exceeds its supported expansion size.");
        if (!is_utf8(*content)) return fail("The publisher Bible text is not valid UTF-8.");

        if (about) {
            std::string text = publisher_notice_text(*content);
            // With several about pages the last one that yields text wins; an empty one leaves an
            // earlier notice in place.
            if (!text.empty()) notice = std::move(text);
        } else if (vpl) {
            // Matching ignores folders, so two entries in different folders can both fit vpl_file.
            // The second is refused rather than chosen over the first.
            if (payload) return fail("This archive repeats its Bible payload.");
            payload = std::move(content).value();
        } else {
            books.push_back({file_name, std::move(content).value()});
        }
    }
    if (format == "vpl") {
        if (!payload) return fail("The publisher archive has no Bible text.");
        books = TRY(parse_publisher_vpl(*payload, edition.language));
    }
    if (books.size() != edition.book_count)
        return fail("Expected " + std::to_string(edition.book_count) + " books, but the publisher archive contains " +
                    std::to_string(books.size()) + ". Nothing was installed.");

    std::set<std::string> codes;
    std::uint64_t chapter_total = 0;
    const std::vector<CatalogBook>& catalog = builtin_book_list();
    for (const UsxFile& book : books) {
        auto parsed = parse_usx_book(book.content);
        if (!parsed.ok()) return fail(prefix_error_with_file_name(book.name, parsed.error()));
        // Compares the code parsed from the content, so the same book under two file names is
        // still caught.
        if (!codes.insert(parsed->code).second) return fail("This archive repeats a Bible book. Nothing was installed.");
        std::vector<std::uint32_t> numbers;
        // Chapter number 0 is left out of both the total and the sequence test below.
        for (const auto& chapter : parsed->chapters)
            if (chapter.number != 0) numbers.push_back(chapter.number);
        chapter_total += numbers.size();
        // An entry that states a chapter count is judged only by the total after the loop.
        // Otherwise each book must match the built-in book list chapter by chapter.
        if (edition.chapter_count) continue;
        auto known = std::find_if(catalog.begin(), catalog.end(),
                                  [&](const CatalogBook& candidate) { return candidate.code == parsed->code; });
        if (known == catalog.end()) return fail("The catalog archive contains an unexpected book.");
        bool complete = numbers.size() == known->chapters;
        // Chapters must run 1, 2, 3 and so on in file order: for a book of three, 1, 2, 3 passes
        // and 1, 3, 2 fails at the second. The size test before it keeps the index in range.
        for (std::size_t i = 0; complete && i < numbers.size(); ++i) complete = numbers[i] == i + 1;
        if (!complete)
            return fail("The publisher archive has incomplete chapters for " + known->name + ". Nothing was installed.");
        if (edition.id == "amh-nt" && known->number <= 39)
            return fail("This Amharic catalog edition contains only the New Testament.");
    }
    if (edition.chapter_count && *edition.chapter_count != chapter_total)
        return fail("Expected " + std::to_string(*edition.chapter_count) +
                    " published chapters, but the archive contains " + std::to_string(chapter_total) +
                    ". Nothing was installed.");
    // The mere presence of "sourceId", whatever its value, makes a non-empty about page
    // compulsory.
    if (edition.extra.contains("sourceId") && !notice)
        return fail("This publisher archive has no attribution notice. Nothing was installed.");
    // The function's one test of the flag: a cancel made during expansion or parsing takes effect
    // here, before the result is handed over.
    TRY(downloads::check_download_cancelled(cancel));
    return CatalogEdition{std::move(books),
                          {edition.id, edition.download_url.value_or(""), sha256_hex(bytes), std::move(notice)}};
}

Result<CatalogEdition> install_publisher_archive(const CatalogBible& edition, const std::atomic<bool>& cancel,
                                                 host::Channel* progress, const eluvora::downloads::DownloadEngine& engine) {
    auto bytes = TRY(engine.download_bytes(*edition.download_url, PUBLISHER_ZIP_MAX_BYTES, cancel, progress));
    // Runs before the bytes are opened as a ZIP, as read_publisher_archive expects bytes already
    // checked.
    TRY(check_publisher_checksum(edition, bytes.view()));
    return read_publisher_archive(edition, bytes.view(), cancel);
}

Result<CatalogEdition> install_json_bible_asset(const CatalogBible& edition, const std::atomic<bool>& cancel,
                                                host::Channel* progress, const EditionSources& sources) {
    CatalogEdition result;
    const auto& ids = sources.builtin_ids;
    if (std::find(ids.begin(), ids.end(), edition.id) != ids.end()) {
        result.files = TRY(library::read_bundled_bible(edition, sources.builtin_archive));
        result.install = {edition.id, "bundled://" + edition.id, sha256_hex(sources.builtin_archive), std::nullopt};
    } else {
        std::optional<HostedObject> object = hosted_object_of(edition);
        if (!object) return fail("Invalid JSON Bible asset.");
        std::string url =
            TRY(eluvora::downloads::hosted_resource_url(object->object_key, sources.engine.settings().resource_base_text));
        auto bytes = TRY(sources.engine.download_bytes(url, HOSTED_JSON_MAX_BYTES, cancel, progress));
        // The package is checked against its catalog object before it is unzipped. The digest
        // recorded below is the catalog's own value, not one computed here.
        TRY(verify_catalog_resource(*object, bytes.view()));
        std::string package = TRY(read_resource_zip_entry(bytes.view(), "bible.json", HOSTED_JSON_MAX_BYTES));
        result.files = TRY(convert_json_bible(package));
        result.install = {edition.id, url, object->sha256, std::nullopt};
    }
    if (result.files.size() != edition.book_count) return fail("Bible book coverage does not match the catalog.");
    std::uint64_t chapters = 0;
    // Parsing also proves that each converted book is readable, as a parse error ends the install.
    // Every parsed chapter counts here, even one numbered 0, unlike in read_publisher_archive.
    for (const UsxFile& file : result.files) chapters += TRY(parse_usx_book(file.content)).chapters.size();
    if (edition.chapter_count && *edition.chapter_count != chapters)
        return fail("Bible chapter coverage does not match the catalog.");
    TRY(downloads::check_download_cancelled(cancel));
    return result;
}

Result<CatalogEdition> install_catalog_edition(const CatalogBible& edition, const std::atomic<bool>& cancel,
                                               host::Channel* progress, const EditionSources& sources) {
    const auto& ids = sources.builtin_ids;
    // Comes first so that a built-in edition is read from the program's archive whatever its
    // format, even "wordproject", and because neither JSON route needs a download_url.
    if (std::find(ids.begin(), ids.end(), edition.id) != ids.end() || edition.format == "json")
        return install_json_bible_asset(edition, cancel, progress, sources);
    // The three routes below dereference download_url, so this test must stay ahead of them.
    if (!edition.download_url) return fail("This edition is planned. Publisher files and offline permission are needed.");
    if (edition.format == "wordproject") {
        // The suffix is matched by exact case at the very end of the address; anything after
        // ".zip" sends the entry to the page-by-page route.
        if (edition.download_url->ends_with(".zip")) return install_publisher_zip(edition, cancel, progress, sources.engine);
        return install_publisher_pages(edition, cancel, progress, sources.engine);
    }
    return install_publisher_archive(edition, cancel, progress, sources.engine);
}

Result<std::int64_t> download_catalog_bible(const std::string& library_path, downloads::DownloadManager& manager,
                                            const std::vector<CatalogBible>& catalog, std::string_view catalog_id,
                                            std::string operation_id, host::Channel* progress,
                                            const EditionSources& sources) {
    auto found = std::find_if(catalog.begin(), catalog.end(),
                              [&](const CatalogBible& entry) { return entry.id == catalog_id; });
    if (found == catalog.end()) return fail("This Bible is outside the current download selection.");
    const CatalogBible& entry = *found;
    // Applies to every format, so a built-in or JSON entry without an address is refused here
    // although install_catalog_edition could route it. The entry's own reason, when it is a text,
    // replaces the general sentence.
    if (!entry.download_url) {
        auto reason = entry.extra.find("unavailableReason");
        if (reason != entry.extra.end() && reason->second.is_string()) return fail(reason->second.text);
        return fail("This edition is planned. Publisher files and offline permission are needed.");
    }
    // A publisher edition is fetched and cut by its book list: without one there is nothing to
    // install, which is said before anything is fetched.
    const auto& ids = sources.builtin_ids;
    // Built-in editions are exempt because they come from the program's archive and not from
    // publisher pages.
    if (entry.format == "wordproject" && std::find(ids.begin(), ids.end(), entry.id) == ids.end()) {
        auto books = read_publisher_book_list(entry.extra);
        if (!books.ok() || books->empty())
            return fail("This build has no book list for " + entry.name + ", so its chapters cannot be downloaded.");
    }
    // Held until this function returns, so the slot is free before the answer goes out.
    downloads::DownloadOperation operation = TRY(downloads::begin_download_operation(manager, std::move(operation_id)));
    // Refers to the flag reached through operation, so operation must stay alive for as long as
    // cancel is used.
    const std::atomic<bool>& cancel = *operation.cancel_flag();
    CatalogEdition edition = TRY(install_catalog_edition(entry, cancel, progress, sources));
    // The last point where a cancel counts: the flag is not passed to the install below, which
    // then runs to its end.
    TRY(downloads::check_download_cancelled(cancel));
    if (progress) downloads::send_download_progress(*progress, {downloads::DownloadPhase::Installing, 0, std::nullopt});
    // The library is opened only once the edition is complete, so a failed or cancelled download
    // never reaches it.
    sqlite::Database db = TRY(library::open_library_for_command(library_path));
    return install_catalog_bible(db, entry, std::move(edition.files), edition.install);
}

}  // namespace eluvora::scripture
