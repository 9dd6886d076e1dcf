// The emphasis of a commentary package's quotations. A package may carry "emphasis.json"
// beside its "commentary.json":
//
//   [{"bookCode":"JHN","chapter":3,"verse":16,"entries":[{"quote":[[from,to,"italic"],…]} or {},…]},…]
//
// one element per passage that has emphasis, ascending like the passages, its entries matching
// the passage's quotations one for one (support/emphasis.hpp has the stretches). The
// quotations' own record, its stored form and the checksums over it stay as they are; the
// emphasis is kept in its own table:
//
//   commentary_emphasis  source_id → commentary_sources(id) ON DELETE CASCADE · book_code ·
//                        chapter · verse · data (the entries' emphasis list, compact JSON)
//
// so a package without the file, a user's import and a study restore install exactly as before.
#pragma once

#include "commentaries/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::commentaries {

struct PassageEmphasis {
    std::string book_code;
    std::uint32_t chapter = 0;
    std::uint32_t verse = 0;
    std::string data;  // the compact list: one object per quotation of the passage
};

// Reads "emphasis.json" against the passages it belongs to: every element names a passage of
// the list (once, in ascending order), has one object per quotation of it, and every object is
// empty or the emphasis of that quotation's quote. Anything else: "The commentary passages do
// not match the download catalog." (the file travels in the verified package, so a mismatch
// is a package that was not built from these passages).
Result<std::vector<PassageEmphasis>> read_commentary_emphasis(std::string_view text,
                                                              const std::vector<CommentaryPassage>& passages);

// Stores the emphasis of a source just installed, inside the caller's transaction.
Status store_commentary_emphasis(sqlite::Database& db, std::int64_t source_id, const std::vector<PassageEmphasis>& rows);

}  // namespace eluvora::commentaries
