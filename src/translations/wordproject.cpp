// Publisher HTML chapter archives: the book list, the archive walk with its limits, and the
// USX of one book. Pages are read and reduced to verses one at a time, so only verse lists
// stay in memory until the books are written.
#include "translations/wordproject.hpp"

#include "translations/json_bible.hpp"
#include "support/unicode.hpp"
#include "support/zip.hpp"

#include <limits>
#include <set>

namespace eluvora::scripture {

namespace {

// Turns an archive of HTML chapter pages into one USX file for each book in the edition's list.
// import_publisher_archive reads the list first, then walks the entries once, matching each name
// to a book and chapter and keeping the page's verses and the chapter numbers it links to. Only
// after the whole walk are the books tested for gaps and written by build_publisher_chapter_usx,
// which merges repeated verse labels through merge_chapter. A single bad page, book or entry fails
// the whole import.
constexpr std::uint64_t max_entries = 5000;
// Compared with the sizes that all entries declare, pages or not. The limit for pages further down
// counts the bytes really read, and only those of chapter pages.
constexpr std::uint64_t max_declared_total = 120'000'000;
constexpr std::uint64_t max_page_bytes = 5'000'000;
constexpr std::uint64_t max_pages_total = 60'000'000;
// A verse text ending in this closes the chapter's running text: repeats after it are notes.
constexpr std::string_view notes_marker = "q \xE1\x89\x8D@";

// Accepts two shapes: an array of exactly four values in the order of keys, or an object with
// those four members in any order. Both end as four pointers into value, so the checks after that
// are shared.
Result<PublisherBook> read_book(const json::Value& value) {
    const auto invalid = [] { return fail("Invalid publisher book list."); };
    const json::Value* fields[4] = {};
    static constexpr std::string_view keys[4] = {"number", "code", "name", "sourceUrl"};
    if (value.is_array()) {
        if (value.items.size() != 4) return invalid();
        for (int k = 0; k < 4; ++k) fields[k] = &value.items[static_cast<std::size_t>(k)];
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.members)
            for (int k = 0; k < 4; ++k)
                if (key == keys[k]) {
                    // A slot already filled means the member is repeated, which is refused.
                    // Members with other names are ignored.
                    if (fields[k]) return invalid();
                    fields[k] = &member;
                }
        for (const json::Value* field : fields)
            if (!field) return invalid();
    } else {
        return invalid();
    }
    auto number = json::read_u32(*fields[0]);
    if (!number.ok()) return invalid();
    for (int k = 1; k < 4; ++k)
        if (!fields[k]->is_string()) return invalid();
    return PublisherBook{*number, fields[1]->text, fields[2]->text, fields[3]->text};
}

// The book number a page folder names: leading "B"s removed, then digits with an optional "+".
std::optional<std::uint32_t> folder_number(std::string_view folder) {
    while (!folder.empty() && folder.front() == 'B') folder.remove_prefix(1);
    if (!folder.empty() && folder.front() == '+') folder.remove_prefix(1);
    if (folder.empty()) return std::nullopt;
    // Summed in 64 bits and tested after each digit, so a long run of digits cannot wrap into a
    // valid number. "B01" gives 1 and "BB+7" gives 7, while "B" alone has no digits and gives
    // nothing.
    std::uint64_t value = 0;
    for (char c : folder) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

struct PageName {
    std::size_t book;  // index into the book list
    std::uint32_t chapter;
};

// Looks only at the last two parts of the path: "x/B01/3.htm" gives folder "B01" and file "3.htm".
// A name without a folder gives nothing, and neither does a folder number missing from the list.
// The caller passes over such entries without an error.
std::optional<PageName> chapter_page_of(std::string_view name, const std::vector<PublisherBook>& books) {
    if (name.empty() || name.back() == '/' || name.back() == '\\') return std::nullopt;
    const std::size_t last = name.find_last_of("/\\");
    if (last == std::string_view::npos) return std::nullopt;
    const std::string_view file = name.substr(last + 1);
    const std::string_view before = name.substr(0, last);
    const std::size_t previous = before.find_last_of("/\\");
    const std::string_view folder = previous == std::string_view::npos ? before : before.substr(previous + 1);
    const auto number = folder_number(folder);
    if (!number) return std::nullopt;
    // The file name alone: a "\" would otherwise not count as a separator for the page rule.
    const auto chapter = parse_chapter_page_number(file);
    if (!chapter) return std::nullopt;
    // If two books in the list share a number, the first one gets the page.
    for (std::size_t k = 0; k < books.size(); ++k)
        if (books[k].number == *number) return PageName{k, *chapter};
    return std::nullopt;
}

// One verse label of a chapter after merging: its running text, and the repeats that came once the
// notes had begun.
struct PublisherUsxVerse {
    std::string label;
    std::string text;
    std::vector<std::string> notes;
};

// Removes every trailing notes marker and the white space before them; true when there was one.
bool strip_notes_marker(std::string& text) {
    if (!std::string_view(text).ends_with(notes_marker)) return false;
    while (std::string_view(text).ends_with(notes_marker)) text.resize(text.size() - notes_marker.size());
    text.resize(unicode::trim_end(text).size());
    return true;
}

// Records keep the order in which labels first appear, and index finds a label's record again.
// Given 1 "A", 2 "B" with the marker, then 1 "n", verse 1 keeps "A" and gets "n" as a note;
// without the marker its text would be "A n". A label first seen after the marker still starts a
// verse.
std::vector<PublisherUsxVerse> merge_chapter(const std::vector<PublisherVerse>& verses) {
    std::vector<PublisherUsxVerse> records;
    std::map<std::string, std::size_t> index;
    bool notes_mode = false;
    for (const PublisherVerse& verse : verses) {
        std::string text = verse.text;
        const bool marker = strip_notes_marker(text);
        const auto found = index.find(verse.label);
        if (found == index.end()) {
            index.emplace(verse.label, records.size());
            records.push_back({verse.label, std::move(text), {}});
        } else if (notes_mode) {
            records[found->second].notes.push_back(std::move(text));
        } else if (!text.empty()) {
            records[found->second].text += ' ';
            records[found->second].text += text;
        }
        // Set only after the verse is placed, so the text that carries the marker still counts as
        // running text.
        if (marker) notes_mode = true;
    }
    return records;
}

}  // namespace

Result<std::vector<PublisherBook>> read_publisher_book_list(const std::map<std::string, json::Value>& extra) {
    const auto found = extra.find("books");
    if (found == extra.end()) return fail("Missing publisher book list.");
    if (!found->second.is_array()) return fail("Invalid publisher book list.");
    std::vector<PublisherBook> books;
    for (const json::Value& item : found->second.items) books.push_back(TRY(read_book(item)));
    return books;
}

Result<UsxFile> build_publisher_chapter_usx(const PublisherBook& book,
                                            const std::map<std::uint32_t, std::vector<PublisherVerse>>& chapters) {
    // The map is sorted, so this counts the unbroken run from chapter 1. Chapters 1, 2 and 4 stop
    // with expected at 3: a run of 2 against 3 chapters, so the book is refused. A book that
    // starts at chapter 2 has a run of 0.
    std::uint32_t expected = 1;
    for (const auto& [number, verses] : chapters) {
        if (number != expected) break;
        ++expected;
    }
    if (chapters.empty() || expected - 1 != chapters.size())
        return fail("The publisher archive has missing chapters for " + book.name + ". Nothing was installed.");
    std::string usx = "<usx version=\"2.0\"><book code=\"" + book.code + "\" style=\"id\">";
    append_escaped_xml(usx, book.name);
    // parse_usx_book takes the book's name from this paragraph, as no toc2 is written and the text
    // of the book element is not consulted.
    usx += "</book><para style=\"h\">";
    append_escaped_xml(usx, book.name);
    usx += "</para>";
    for (const auto& [number, verses] : chapters) {
        // No end milestones are written, for chapters or verses. The USX parser closes each at the
        // next start.
        usx += "<chapter number=\"" + std::to_string(number) + "\" style=\"c\"/>";
        for (const PublisherUsxVerse& record : merge_chapter(verses)) {
            usx += "<para style=\"p\"><verse number=\"";
            append_escaped_xml(usx, record.label);
            usx += "\" style=\"v\"/>";
            append_escaped_xml(usx, record.text);
            // Notes stay inside the verse's paragraph and so in the stored chapter, but
            // collect_usx_verses skips note elements, which keeps them out of the plain verse
            // text.
            for (const std::string& note : record.notes) {
                usx += "<note style=\"f\" caller=\"q\"><char style=\"ft\">";
                append_escaped_xml(usx, note);
                usx += "</char></note>";
            }
            usx += "</para>";
        }
    }
    usx += "</usx>";
    return UsxFile{book.code + ".usx", std::move(usx)};
}

Result<std::vector<UsxFile>> import_publisher_archive(const std::map<std::string, json::Value>& edition_fields,
                                                      std::string_view archive_bytes, const std::atomic<bool>& cancel) {
    const std::vector<PublisherBook> books = TRY(read_publisher_book_list(edition_fields));
    auto archive = zip::Archive::open_memory(archive_bytes);
    if (!archive.ok()) return fail("The publisher did not send a Bible ZIP archive.");
    const std::uint64_t count = archive->entry_count();
    if (count > max_entries) return fail("This Bible archive has too many entries.");

    // Both vectors run parallel to books and are indexed by PageName::book. The first holds the
    // chapters found, the second the chapters that the pages link to.
    std::vector<std::map<std::uint32_t, std::vector<PublisherVerse>>> pages(books.size());
    std::vector<std::set<std::uint32_t>> linked(books.size());
    std::uint64_t declared_total = 0, read_total = 0;
    for (std::uint64_t index = 0; index < count; ++index) {
        // Asked once per entry, so a cancel takes effect after the page in hand is finished.
        if (cancel.load()) return fail("Download cancelled.");
        const zip::Entry entry = TRY(archive->entry(index));
        auto reader = TRY(archive->open(index));
        // The path and link checks come before the page filter, so one bad entry refuses the
        // archive even when it is no chapter page.
        if (zip::is_unsafe_entry_name(entry.name)) return fail("This archive contains an unsafe path.");
        if (entry.is_symbolic_link()) return fail("Bible archives cannot contain symbolic links.");
        // Guards the addition below against wrapping: with 100 declared so far, a size of 2^64 -
        // 50 would bring the total to 50 and slip under the limit.
        if (entry.size > std::numeric_limits<std::uint64_t>::max() - declared_total) return fail("This archive is too large.");
        declared_total += entry.size;
        if (declared_total > max_declared_total) return fail("This Bible archive exceeds its supported expansion size.");
        const auto page = chapter_page_of(entry.name, books);
        if (!page) continue;
        if (entry.size > max_page_bytes) return fail("The publisher chapter exceeds its supported size.");
        auto bytes = reader.read_at_most(max_page_bytes);
        if (!bytes.ok()) return fail("This Bible archive failed its integrity check.");
        read_total += bytes->size();
        // The declared size was tested before reading; this tests the bytes that really came out,
        // for the page and for all pages so far.
        if (bytes->size() > max_page_bytes || read_total > max_pages_total) return fail("The Bible payload is too large.");
        auto text = decode_publisher_page(*bytes);
        if (!text.ok()) return fail(prefix_error_with_file_name(entry.name, text.error()));
        const HtmlDocument document = HtmlDocument::parse(*text);
        auto verses = parse_publisher_chapter_page(document);
        if (!verses.ok()) return fail(prefix_error_with_file_name(entry.name, verses.error()));
        // Different folders can name the same book, such as "B01" and "1", so a repeated chapter
        // is caught here by number rather than by path.
        if (!pages[page->book].emplace(page->chapter, std::move(*verses)).second) return fail("This archive repeats a Bible chapter.");
        const auto links = TRY(collect_chapter_page_links(document, books[page->book].sourceUrl));
        // Only the chapter numbers are kept. They reveal chapters missing at the end of a book,
        // which the unbroken run cannot show: pages 1 to 3 look complete until one of them links
        // to 4.
        for (const auto& [chapter, url] : links) linked[page->book].insert(chapter);
    }

    std::vector<UsxFile> files;
    for (std::size_t k = 0; k < books.size(); ++k) {
        const PublisherBook& book = books[k];
        // Every listed book needs at least one page. The files come out in the order of the book
        // list, whatever the order of the entries.
        if (pages[k].empty()) return fail("The publisher archive is missing " + book.name + ". Nothing was installed.");
        for (std::uint32_t chapter : linked[k])
            if (!pages[k].contains(chapter))
                return fail("The publisher archive is missing chapters for " + book.name + ". Nothing was installed.");
        files.push_back(TRY(build_publisher_chapter_usx(book, pages[k])));
    }
    return files;
}

}  // namespace eluvora::scripture
