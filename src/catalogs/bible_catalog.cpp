// Building the merged Bible catalog and marking what is installed from it.
#include "catalogs/bible_catalog.hpp"

#include "storage/database.hpp"
#include "catalogs/content.hpp"
#include "catalogs/hosted.hpp"
#include "support/ascii.hpp"
#include "support/fatal.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

// Combines several lists of Bibles into one ordered list and ties the library's installed
// translations to its entries. Entries of the content and hosted lists pass through one merge
// step, which picks the record to show and gathers the other abbreviations it is known by. Those
// gathered abbreviations are later what lets an installed translation find its entry, so marking
// has to follow merging. The embedded lists are parsed once and then shared by later calls.
extern "C" const char eluvora_data_builtin_bible_list_json[];
extern "C" const char eluvora_data_builtin_bible_list_json_end[];
extern "C" const char eluvora_data_ebible_catalog_json[];
extern "C" const char eluvora_data_ebible_catalog_json_end[];
extern "C" const char eluvora_data_wordproject_catalog_json[];
extern "C" const char eluvora_data_wordproject_catalog_json_end[];

namespace eluvora::catalogs {

namespace {

std::string_view embedded(const char* begin, const char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

// The text is part of the program, so a list that does not parse ends in fail_fast and callers get
// no error to handle.
std::vector<CatalogBible> load_list(std::string_view text, const char* failure) {
    auto list = parse_catalog_bibles(text);
    if (!list.ok()) fail_fast(std::string(failure) + ": " + list.error());
    return std::move(list).value();
}

// The pointer refers into the list itself, so it holds only while that list lives and is not
// changed. Null means no such id; with duplicate ids the earlier entry wins.
const CatalogBible* first_with_id(const std::vector<CatalogBible>& list, const std::string& id) {
    for (const CatalogBible& entry : list)
        if (entry.id == id) return &entry;
    return nullptr;
}

bool is_builtin_id(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Gathers the abbreviations under which the source is known besides the one the output shows.
// Items of the legacy list that are not strings are skipped.
void collect_abbreviations(const CatalogBible& source, const CatalogBible& output, std::vector<std::string>& out) {
    auto legacy = source.extra.find("legacyAbbreviations");
    if (legacy != source.extra.end() && legacy->second.is_array())
        for (const json::Value& item : legacy->second.items)
            if (item.is_string()) out.push_back(item.text);
    if (source.abbreviation != output.abbreviation) out.push_back(source.abbreviation);
}

// For an id in the built-in list the hosted record, when there is one, replaces the entry as the
// base. If the entry says "OLD" and the hosted record "NEW", the result shows "NEW" and lists
// "OLD" as a legacy abbreviation.
CatalogBible merged_record(const CatalogBible& entry, const BibleCatalogSources& s) {
    const CatalogBible* companion = first_with_id(s.hosted, entry.id);
    if (!companion) companion = first_with_id(s.builtin, entry.id);

    const CatalogBible* base = &entry;
    if (is_builtin_id(s.builtin_ids, entry.id))
        if (const CatalogBible* hosted = first_with_id(s.hosted, entry.id)) base = hosted;
    CatalogBible output = *base;

    // Only the provider is taken from this list, replacing one the record already has; its other
    // fields stay as they were.
    if (const CatalogBible* wordproject = first_with_id(s.wordproject, output.id)) {
        auto provider = wordproject->extra.find("provider");
        if (provider != wordproject->extra.end()) output.extra["provider"] = provider->second;
    }

    // The legacy list is rebuilt, not extended. Nothing of the output's own list is lost, because
    // the output is a copy of either the entry or the hosted companion and both are collected
    // here.
    std::vector<std::string> earlier;
    collect_abbreviations(entry, output, earlier);
    if (companion) collect_abbreviations(*companion, output, earlier);
    // std::unique drops only neighbouring repeats, so the sort must come first.
    std::sort(earlier.begin(), earlier.end());
    earlier.erase(std::unique(earlier.begin(), earlier.end()), earlier.end());
    if (!earlier.empty()) {
        std::vector<json::Value> items;
        for (std::string& abbreviation : earlier) items.push_back(json::Value::from_string(std::move(abbreviation)));
        output.extra["legacyAbbreviations"] = json::Value::array(std::move(items));
    }
    return output;
}

bool matches(const CatalogBible& entry, std::string_view abbreviation, std::string_view language,
             const std::optional<std::string>& catalog_id) {
    // An equal catalog id settles the match alone. Otherwise the language must agree and the
    // abbreviation must equal the current or a legacy one, ignoring ASCII case, so a translation
    // without a catalog id can still be found.
    if (catalog_id && *catalog_id == entry.id) return true;
    if (!ascii::equals_ignoring_case(language, entry.language)) return false;
    if (ascii::equals_ignoring_case(abbreviation, entry.abbreviation)) return true;
    auto legacy = entry.extra.find("legacyAbbreviations");
    if (legacy == entry.extra.end() || !legacy->second.is_array()) return false;
    for (const json::Value& item : legacy->second.items)
        if (item.is_string() && ascii::equals_ignoring_case(abbreviation, item.text)) return true;
    return false;
}

}  // namespace

Result<std::vector<CatalogBible>> parse_catalog_bibles(std::string_view text) {
    auto value = TRY(json::parse(text));
    return scripture::read_catalog_bibles(value);
}

const std::vector<CatalogBible>& wordproject_catalog() {
    static const std::vector<CatalogBible> list =
        load_list(embedded(eluvora_data_wordproject_catalog_json, eluvora_data_wordproject_catalog_json_end),
                  "WordProject catalog must be valid");
    return list;
}

const std::vector<CatalogBible>& builtin_bible_catalog() {
    static const std::vector<CatalogBible> list = [] {
        auto all = load_list(embedded(eluvora_data_builtin_bible_list_json, eluvora_data_builtin_bible_list_json_end),
                             "Built-in Bible catalog must be valid");
        auto ebible = load_list(embedded(eluvora_data_ebible_catalog_json, eluvora_data_ebible_catalog_json_end),
                                "eBible catalog must be valid");
        // Order matters here: first_with_id takes the earliest entry, so for a shared id the
        // built-in list wins over the two lists appended after it.
        all.insert(all.end(), ebible.begin(), ebible.end());
        const auto& wordproject = wordproject_catalog();
        all.insert(all.end(), wordproject.begin(), wordproject.end());
        return all;
    }();
    return list;
}

std::vector<CatalogBible> merge_bible_catalog(const BibleCatalogSources& s) {
    std::vector<CatalogBible> merged;
    for (const CatalogBible& entry : s.content) merged.push_back(merged_record(entry, s));
    // A hosted entry is added on its own only if its id is built in and the content list lacks it,
    // which avoids listing it twice.
    for (const CatalogBible& entry : s.hosted)
        if (is_builtin_id(s.builtin_ids, entry.id) && !first_with_id(s.content, entry.id))
            merged.push_back(merged_record(entry, s));

    std::unordered_set<std::string> listed;
    for (const CatalogBible& entry : merged) listed.insert(entry.id);
    for (const CatalogBible& entry : s.wordproject)
        if (!listed.count(entry.id)) merged.push_back(entry);

    // The built-in Bibles lead, in the order of the built-in id list; the rest keep theirs.
    auto rank = [&](const CatalogBible& entry) {
        auto found = std::find(s.builtin_ids.begin(), s.builtin_ids.end(), entry.id);
        // With three built-in ids the ranks are 0, 1 and 2, and any other entry gets 3.
        return found == s.builtin_ids.end() ? s.builtin_ids.size() : static_cast<std::size_t>(found - s.builtin_ids.begin());
    };
    // Entries outside the built-in list share one rank, so the sort must be stable to keep their
    // order.
    std::stable_sort(merged.begin(), merged.end(),
                     [&](const CatalogBible& a, const CatalogBible& b) { return rank(a) < rank(b); });
    return merged;
}

std::vector<CatalogBible> bible_catalog() {
    SharedContentCatalog content = current_content_catalog();
    const std::vector<CatalogBible> hosted = scripture::hosted_catalog_bibles();
    return merge_bible_catalog({content->bibles, hosted, scripture::hosted_catalog().bundled, builtin_bible_catalog(),
                                wordproject_catalog()});
}

Status mark_installed_bibles(sqlite::Database& db, std::vector<CatalogBible>& entries) {
    // The left join keeps translations that have no install row; their catalog id reads as null.
    // Ordering by id means that when two translations match the same entry, the higher id is the
    // one left in it.
    auto statement = TRY(db.prepare(
        "SELECT t.id,t.abbreviation,t.language,ci.catalog_id FROM translations t LEFT JOIN catalog_installs ci ON "
        "ci.translation_id=t.id ORDER BY t.id"));
    while (TRY(statement.step())) {
        const std::int64_t id = statement.column_int64(0);
        const std::string abbreviation = statement.column_text(1);
        const std::string language = statement.column_text(2);
        const std::optional<std::string> catalog_id = statement.column_optional_text(3);
        for (CatalogBible& entry : entries) {
            if (matches(entry, abbreviation, language, catalog_id)) {
                entry.installed_id = id;
                // One translation marks at most one entry, the first that matches, so the order of
                // the merged list can decide which.
                break;
            }
        }
    }
    return {};
}

Result<std::string> get_bible_catalog(const std::string& library_path, PublicCatalogSource& source) {
    const std::filesystem::path directory = std::filesystem::path(library_path).parent_path();
    // A bare file name such as "library.db" has no parent path and is refused before the library
    // is opened.
    if (directory.empty()) return fail("Missing library directory.");
    auto db = TRY(library::open_library_for_command(library_path));
    // Loading comes before the catalog is read from the same source's cache, so the merge below
    // works with what the load left there.
    load_public_content_catalog(directory, source);
    SharedContentCatalog content = current_content_catalog(source.cache);
    const std::vector<CatalogBible> hosted = scripture::hosted_catalog_bibles();
    std::vector<CatalogBible> entries = merge_bible_catalog(
        {content->bibles, hosted, scripture::hosted_catalog().bundled, builtin_bible_catalog(), wordproject_catalog()});
    TRY(mark_installed_bibles(db, entries));
    json::Writer writer;
    writer.begin_array();
    for (const CatalogBible& entry : entries) entry.serialize(writer);
    writer.end_array();
    return writer.take();
}

Result<std::string> get_bible_catalog(const std::string& library_path) {
    return get_bible_catalog(library_path, program_source());
}

}  // namespace eluvora::catalogs
