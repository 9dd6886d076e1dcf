// Reading a commentary file and importing it as one source.
#include "commentaries/import.hpp"

#include "catalogs/aliases.hpp"
#include "commentaries/sources.hpp"
#include "storage/database.hpp"
#include "support/sha256.hpp"

#include <algorithm>

namespace eluvora::commentaries {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view SHAPE_SENTENCE = "Expected verse references with author, quote and source: ";

}  // namespace

// Splits at the last space, so book names may contain spaces: "1 John 3:16" gives the book "1
// John" and the rest "3:16", which the colon divides into chapter 3 and verse 16.
Result<CommentaryReference> parse_commentary_reference(std::string_view reference,
                                                       std::map<std::string, std::string, std::less<>>& cache) {
    const std::string example = "Expected commentary references such as John 3:16.";
    const auto space = reference.rfind(' ');
    if (space == std::string_view::npos) return fail(example);
    const std::string_view book = reference.substr(0, space);
    const std::string_view rest = reference.substr(space + 1);
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return fail(example);

    CommentaryReference parsed;
    // The cache is keyed by the spelling in the file and shared across its references, so each
    // spelling is resolved once. A failed lookup returns before anything is cached.
    if (auto cached = cache.find(book); cached != cache.end()) {
        parsed.book_code = cached->second;
    } else {
        parsed.book_code = TRY(scripture::resolve_book_alias(book, scripture::BookNames::CatalogAndInterface));
        cache.emplace(std::string(book), parsed.book_code);
    }
    parsed.chapter = TRY(scripture::parse_canonical_number(reference, rest.substr(0, colon), MAX_COMMENTARY_CHAPTER));
    parsed.verse = TRY(scripture::parse_canonical_number(reference, rest.substr(colon + 1), MAX_COMMENTARY_VERSE));
    return parsed;
}

Result<std::vector<CommentaryPassage>> parse_commentary_file(std::string_view text) {
    if (text.size() > MAX_COMMENTARY_FILE_BYTES) return fail("Choose a commentary JSON file under 80 MB.");
    while (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());

    auto parsed = json::parse(text, json::Repeats::Keep);
    if (!parsed.ok()) return fail("Invalid commentary JSON: " + parsed.error());
    json::Value value = std::move(parsed).value();
    if (!value.is_object())
        return fail(std::string(SHAPE_SENTENCE) + json::invalid_type(value, "a map").message);
    // A member named twice keeps its later value; the quotations' own repeated keys must
    // still be refused, so only the top level gives up its repeats.
    {
        std::vector<std::pair<std::string, json::Value>> members;
        std::map<std::string, std::size_t, std::less<>> seen;
        for (auto& [name, member] : value.members) {
            if (auto found = seen.find(name); found != seen.end()) {
                // The later value takes the first one's place: A=1, B=2, A=3 becomes A=3, B=2.
                members[found->second].second = std::move(member);
            } else {
                // Must come before the append: members.size() is then the index the new member
                // will get, and name has not yet been moved from.
                seen.emplace(name, members.size());
                members.emplace_back(std::move(name), std::move(member));
            }
        }
        value.members = std::move(members);
    }

    // Every member is mapped before any reference is read.
    std::vector<std::pair<std::string_view, std::vector<CommentaryEntry>>> members;
    // The names are views into value.members, so value must stay alive and unchanged until the
    // references have been parsed.
    members.reserve(value.members.size());
    for (const auto& [name, member] : value.members) {
        auto entries = json::read_list<CommentaryEntry>(member, CommentaryEntry::deserialize);
        if (!entries.ok()) return fail(std::string(SHAPE_SENTENCE) + entries.error());
        members.emplace_back(name, std::move(entries).value());
    }
    // Counted after repeats are merged, so a name given twice counts once.
    if (members.empty() || members.size() > MAX_COMMENTARY_PASSAGES)
        return fail("Expected 1\u2013100,000 commentary passages.");

    // Sorting by name makes the first bad reference reported depend on spelling, not on file
    // order. No two names are equal by now, so an unstable sort is enough.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, std::string, std::less<>> cache;
    std::vector<CommentaryPassage> passages;
    passages.reserve(members.size());
    for (auto& [name, entries] : members) {
        auto reference = TRY(parse_commentary_reference(name, cache));
        passages.push_back({std::move(reference.book_code), reference.chapter, reference.verse, std::move(entries)});
    }
    // Name order puts "John 10:1" before "John 3:16"; this sort compares the numbers and puts 3:16
    // first. Two spellings of one book can give equal keys, and those passages both stay, in name
    // order. read_commentary_emphasis relies on this order.
    std::stable_sort(passages.begin(), passages.end(), [](const CommentaryPassage& a, const CommentaryPassage& b) {
        return std::tie(a.book_code, a.chapter, a.verse) < std::tie(b.book_code, b.chapter, b.verse);
    });
    return passages;
}

Status import_passage_commentaries(const std::string& library_path, std::string_view name, std::string_view contents) {
    auto db = TRY(library::open_library_for_command(library_path));
    const auto passages = TRY(parse_commentary_file(contents));
    // Taken over the contents as given, including any byte order mark, so the same passages saved
    // with and without one have different checksums.
    const std::string checksum = sha256_hex(contents);
    // Parsing is finished by now, so an unreadable file never opens a transaction. The installed
    // source's details are dropped and the caller learns only success or the error.
    auto installed = sqlite::in_transaction(db, [&] { return install_commentary_source(db, name, checksum, passages); });
    if (!installed.ok()) return std::move(installed).take_error();
    return ok();
}

}  // namespace eluvora::commentaries
