// Publisher HTML chapter archives (WordProject editions): a ZIP of chapter pages, one folder
// per book, read into one USX book per listed book. The built-in archive reader
// (library_listing.cpp) and the catalog install hand their publisher archives here.
#pragma once

#include "translations/install.hpp"
#include "translations/publisher_pages.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// One book of a publisher's HTML edition, as the catalog entry's "books" list gives it.
struct PublisherBook {
    std::uint32_t number = 0;  // the archive folder of its pages carries it
    std::string code;          // written into the USX
    std::string name;          // written into the USX and into failure sentences
    std::string sourceUrl;     // the book's first page; chapter links are resolved against it
};

// The "books" list of a catalog entry's extra fields: objects {number, code, name, sourceUrl}
// in any order (other keys ignored) or arrays of the four in that order.
Result<std::vector<PublisherBook>> read_publisher_book_list(const std::map<std::string, json::Value>& extra);

// One book's USX from its chapters' verses, ascending by chapter; the chapters must run from
// 1 without a gap. Repeated labels merge; repeats after the notes marker become footnotes.
Result<UsxFile> build_publisher_chapter_usx(const PublisherBook& book,
                                            const std::map<std::uint32_t, std::vector<PublisherVerse>>& chapters);

// Converts a publisher archive of HTML chapter pages into one UsxFile per listed book, in list
// order. The cancel flag is tested before each archive entry.
Result<std::vector<UsxFile>> import_publisher_archive(const std::map<std::string, json::Value>& edition_fields,
                                                      std::string_view archive, const std::atomic<bool>& cancel);

}  // namespace eluvora::scripture
