// The built-in book catalog and alias table, the catalog Bible record, the content-hosting
// settings and the hosted resource catalog.
#include "translations/bibles_test_support.hpp"

#include "catalogs/aliases.hpp"
#include "catalogs/catalog.hpp"
#include "catalogs/content.hpp"
#include "catalogs/hosted.hpp"
#include "support/json.hpp"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace eluvora::scripture {
namespace {

using bibles_testing::error_of;

// Checks the table as a whole, so a dropped, repeated or misplaced book shows up in the numbering
// or in the chapter total.
TEST(BookCatalog, SixtySixBooksInOrderWithTheirCounts) {
    auto books = builtin_books();
    ASSERT_EQ(books.size(), 66u);
    std::uint32_t chapters = 0;
    for (std::size_t i = 0; i < books.size(); ++i) {
        EXPECT_EQ(books[i].number, i + 1);
        chapters += books[i].chapters;
        std::string slug;
        // The expected slug is the name without spaces in lower case: "Song of Solomon" gives
        // "songofsolomon". The cast to unsigned char is needed because tolower is undefined for
        // negative char values.
        for (char c : books[i].name) if (c != ' ') slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(books[i].audio_slug, slug);
        // Old Testament names stay English; the New Testament's are in Ethiopic script.
        if (books[i].number <= 39) EXPECT_EQ(books[i].amharic_name, books[i].name);
        else EXPECT_EQ(static_cast<unsigned char>(books[i].amharic_name.back()) & 0x80, 0x80) << books[i].code;
    }
    EXPECT_EQ(chapters, 1189u);
    EXPECT_EQ(books[0].amharic_name, "Genesis");
    EXPECT_EQ(books[39].amharic_name, "ማቴዎስ");
    EXPECT_EQ(books[42].amharic_name, "ዮሐንስ");
    EXPECT_EQ(books[65].amharic_name, "ራእይ");
    EXPECT_EQ(books[21].audio_slug, "songofsolomon");
    EXPECT_EQ(books[61].audio_slug, "1john");

    // Changing the returned list must not reach the shared table, so a second call still gives the
    // original name.
    books[0].name = "changed";
    EXPECT_EQ(builtin_books()[0].name, "Genesis");
}

// Lookup takes only the catalog's own upper-case code; other spellings of a book go through
// resolve_book_alias instead.
TEST(BookCatalog, IndexByExactCode) {
    auto song = find_book_index("SNG");
    // The lines below dereference the result, so the test must stop here if the book is not found.
    ASSERT_TRUE(song);
    EXPECT_EQ(song->chapters, 8u);
    EXPECT_EQ(song->number, 22u);
    EXPECT_FALSE(find_book_index("SOL"));
    EXPECT_FALSE(find_book_index("gen"));
    for (const char* one : {"OBA", "PHM", "2JN", "3JN", "JUD"}) EXPECT_EQ(find_book_index(one)->chapters, 1u) << one;
    EXPECT_EQ(find_book_index("PSA")->chapters, 150u);
}

TEST(BookAliases, TableOf362NamesFor84Codes) {
    auto table = json::parse(book_aliases_text());
    ASSERT_TRUE(table.ok());
    std::set<std::string> codes;
    for (const auto& [key, code] : table->members) {
        // Names are normalized before they are looked up, so a key that normalization would change
        // could never be matched.
        EXPECT_EQ(normalize_book_name(key), key) << key;
        // Many names share a code, so the set counts the distinct books behind the 362 names.
        codes.insert(code.text);
    }
    EXPECT_EQ(table->members.size(), 362u);
    EXPECT_EQ(codes.size(), 84u);
    // This is the length in bytes, so any edit to the table's text, even in spacing, has to update
    // it.
    EXPECT_EQ(book_aliases_text().size(), 10'100u);
    // Every catalog code, publishers' code and name is in the table under its own code.
    for (const CatalogBook& book : builtin_books())
        for (const std::string& form : {book.code, book.source_code, book.name})
            EXPECT_EQ(error_of(resolve_book_alias(form)) == "<ok>" ? *resolve_book_alias(form) : "", book.code) << form;
}

// Every book name the interface shows (its own table of the 66 books) names its book here too,
// so a commentary file written with the names a reader sees is accepted.
TEST(ResolveBookAlias, EveryNameOfTheInterfaceBookTable) {
    // The interface's source file is read from the source tree at run time, so the test needs that
    // tree present and not just the built program.
    std::ifstream file(std::string(ELUVORA_SOURCE_DIR) + "/web/src/native/books.ts");
    ASSERT_TRUE(file) << "web/src/native/books.ts";
    std::stringstream text;
    text << file.rdbuf();
    // The regex iterator keeps pointers into this string, so it has to be a named variable that
    // outlives the loop, not a temporary.
    const std::string source = text.str();
    // Matches rows of the form ["GEN", "Genesis", 50], capturing the code and the name. The raw
    // string needs its own delimiter because the pattern itself contains a closing parenthesis
    // followed by a quote.
    const std::regex entry(R"re(\["([0-9A-Z]{3})", "([^"]+)", [0-9]+\])re");
    std::size_t names = 0;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), entry); it != std::sregex_iterator(); ++it) {
        ++names;
        const std::string code = (*it)[1], name = (*it)[2];
        auto found = resolve_book_alias(name, BookNames::CatalogAndInterface);
        ASSERT_TRUE(found.ok()) << name << ": " << error_of(found);
        EXPECT_EQ(*found, code) << name;
    }
    // Without this count, a change in the layout of the interface file could leave the regex with
    // no matches and the test would pass without checking anything.
    EXPECT_EQ(names, 66u);
}

TEST(ResolveBookAlias, Table) {
    struct Case {
        std::string name;
        std::string code;  // empty: refused
    };
    // Case, spaces, dots and hyphens don't matter, so "1-CORINTHIANS" and "1.Corinthians" both
    // give 1CO. A code is not automatically a name: "Tobit" gives TOB while "TOB" itself is
    // refused, and "1 Maccabees" gives 1MQ while "1MA" stays 1MA. Text made only of separators is
    // refused just like empty text.
    const std::vector<Case> cases = {
        {"1 Corinthians", "1CO"}, {"1corinthians", "1CO"}, {"1-CORINTHIANS", "1CO"}, {"1.Corinthians", "1CO"},
        {"Gen.", "GEN"}, {"Song of Solomon", "SNG"}, {"EZE", "EZK"}, {"Ezekiel", "EZK"}, {"Psalm", "PSA"},
        {"Psalms", "PSA"}, {"1 Maccabees", "1MQ"}, {"1MA", "1MA"}, {"Tobit", "TOB"}, {"ኦሪት ዘፍጥረት", "GEN"},
        {"ትንቢትህዝቅኤ", "EZK"}, {"Song of Songs", ""}, {"TOB", ""}, {"Song of Psalms", ""}, {"", ""}, {" .-, ", ""},
    };
    for (const Case& c : cases) {
        auto code = resolve_book_alias(c.name);
        if (c.code.empty()) {
            // The message quotes the name as the caller wrote it, not its normalized form.
            EXPECT_EQ(error_of(code), "Unknown Bible book '" + c.name + "'. Use a normalized package with an explicit book code.");
        } else {
            ASSERT_TRUE(code.ok()) << c.name << ": " << error_of(code);
            EXPECT_EQ(*code, c.code) << c.name;
        }
    }
    // Full lower-casing with the final-sigma rule and numbers of every kind are kept.
    EXPECT_EQ(normalize_book_name("ΟΔΟΣ"), "οδος");
    // The Roman numeral is a single character, not two letters; it is lower-cased and kept, and
    // only the space is dropped.
    EXPECT_EQ(normalize_book_name("Ⅱ Kings"), "ⅱkings");
}

// The number must lie between 1 and the given maximum and be written in its one plain form, so
// "01" and "+1" are refused although they have a value. 4294967296 is one more than 32 bits can
// hold and must be refused, not wrapped to 0. The first argument is used for the error text.
TEST(ParseCanonicalNumber, Table) {
    EXPECT_EQ(*parse_canonical_number("John 1", "1", 200), 1u);
    EXPECT_EQ(*parse_canonical_number("John 200", "200", 200), 200u);
    for (const char* text : {"0", "201", "01", "+1", "1a", "", "4294967296", " 1", "-1", "+"})
        EXPECT_EQ(error_of(parse_canonical_number("Ref 9:9", text, 200)), "Invalid commentary reference: Ref 9:9") << text;
}

// ---- Catalog Bible record ----

constexpr const char* SAMPLE_ENTRY =
    R"({"id":"kjv","name":"King James Version","abbreviation":"KJV","language":"en","languageName":"English",)"
    R"("description":"d","attribution":"a","license":"Public domain","licenseUrl":"","sourceUrl":"",)"
    R"("sha256":"abc","bundled":true,"objectKey":"bibles/kjv.json.zip","bookCount":66,"downloadBytes":1281705})";

// Parses and reads one entry for tests that expect success. The EXPECT lines report the reason for
// a failure but don't stop the function, so callers should pass only text that is meant to be
// accepted.
CatalogBible read_entry(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.ok()) << error_of(value);
    auto entry = CatalogBible::deserialize(*value);
    EXPECT_TRUE(entry.ok()) << error_of(entry);
    return std::move(entry).value();
}

TEST(CatalogBible, DefaultsExtrasAndKeyOrder) {
    const CatalogBible entry = read_entry(SAMPLE_ENTRY);
    // The sample has no direction, so this value comes from the record's default.
    EXPECT_EQ(entry.direction, "ltr");
    EXPECT_FALSE(entry.download_url);
    // Known fields are written in a fixed order with null for those not set. Keys the record has
    // no field for follow in alphabetical order, so sha256 moves behind bundled and objectKey
    // although it came first in the input. installedId is written last.
    EXPECT_EQ(entry.serialize(),
              R"({"id":"kjv","name":"King James Version","abbreviation":"KJV","language":"en","languageName":"English",)"
              R"("description":"d","attribution":"a","license":"Public domain","licenseUrl":"","sourceUrl":"",)"
              R"("downloadUrl":null,"format":null,"vplFile":null,"bookCount":66,"downloadBytes":1281705,"direction":"ltr",)"
              R"("chapterCount":null,"bundled":true,"objectKey":"bibles/kjv.json.zip","sha256":"abc","installedId":null})");
    // The nulls just written must read back as unset fields, or the two records would differ.
    EXPECT_EQ(read_entry(entry.serialize()), entry);

    // The key and digest are taken from the entry's extra values and the size from its own field.
    // Without any size there is no object, as the copy below shows.
    auto object = hosted_object_of(entry);
    ASSERT_TRUE(object);
    EXPECT_EQ(*object, (HostedObject{"bibles/kjv.json.zip", "abc", 1281705}));
    CatalogBible no_size = entry;
    no_size.download_bytes.reset();
    EXPECT_FALSE(hosted_object_of(no_size));
}

TEST(CatalogBible, ReadingRulesTable) {
    // Drops the sample's closing brace so that each case can append its own fields and close the
    // object again.
    const std::string base = std::string(SAMPLE_ENTRY).substr(0, std::string(SAMPLE_ENTRY).size() - 1);
    struct Case {
        std::string extra;
        bool accepted;
    };
    // Null is fine for an optional field but not for direction, whose default applies only when
    // the key is absent. Repeating a known field such as id is refused, while a repeated unknown
    // key is allowed. Counts must be written as non-negative integers, so 66.0 fails; installedId
    // is signed and may be negative.
    const std::vector<Case> cases = {
        {R"(,"downloadUrl":null)", true}, {R"(,"provider":null)", true}, {R"(,"provider":1,"provider":2)", true},
        {R"(,"direction":null)", false}, {R"(,"bookCount":null)", false}, {R"(,"id":"again")", false},
        {R"(,"chapterCount":66.0)", false}, {R"(,"chapterCount":-1)", false}, {R"(,"installedId":-5)", true},
    };
    for (const Case& c : cases) {
        auto value = json::parse(base + c.extra + "}");
        ASSERT_TRUE(value.ok());
        EXPECT_EQ(CatalogBible::deserialize(*value).ok(), c.accepted) << c.extra;
    }
    const CatalogBible twice = read_entry(base + R"(,"provider":1,"provider":2})");
    // For a repeated unknown key the last value wins.
    EXPECT_EQ(json::write(twice.extra.at("provider")), "2");
    // An unknown key with a null value is kept and written back, not dropped as if it were absent.
    EXPECT_NE(read_entry(base + R"(,"provider":null})").serialize().find(R"("provider":null)"), std::string::npos);

    auto missing = json::parse(R"({"id":"x","name":"n"})");
    // Fields are checked in a fixed order, so with id and name present the first one reported
    // missing is abbreviation.
    EXPECT_TRUE(error_of(CatalogBible::deserialize(*missing)).starts_with("missing field `abbreviation`"));
}

// The array form depends on position: key, digest, size. The object form goes by name, so its
// fields are given here in a different order on purpose.
TEST(HostedObject, ObjectAndArrayFormsAgree) {
    // 64 characters is the length of a SHA-256 digest in hex.
    const std::string digest(64, 'a');
    auto from_array = json::parse(R"(["study/kjv-study.json.zip",")" + digest + R"(",6548430])");
    auto from_object = json::parse(R"({"downloadBytes":6548430,"objectKey":"study/kjv-study.json.zip","sha256":")" + digest + "\"}");
    auto a = HostedObject::deserialize(*from_array);
    auto b = HostedObject::deserialize(*from_object);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
}

// ---- Content hosting ----

const ContentHosting hosting{"https://content.example.org", "https://fallback.example.net"};

// An address passes when it uses https on one of the two hosts, in any letter case and with any
// path. Port 443 is the https default and counts as the same place, while 8443 does not. A query,
// a fragment or user details make it fail even on the right host.
TEST(TrustedContentUrl, Table) {
    struct Case {
        std::string url;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"https://content.example.org/catalog.json", true}, {"https://content.example.org:443/x", true},
        {"https://CONTENT.Example.ORG/x", true}, {"https://fallback.example.net/deep/path", true},
        {"https://content.example.org:8443/x", false}, {"https://content.example.org/x?y=1", false},
        {"https://content.example.org/x#top", false}, {"https://user@content.example.org/x", false},
        {"https://user:pw@content.example.org/x", false}, {"http://content.example.org/x", false},
        {"https://other.example.org/catalog.json", false}, {"not a url", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_trusted_content_url(c.url, hosting), c.trusted) << c.url;
    // The program's own settings have to pass the same check as the addresses built from them.
    EXPECT_TRUE(is_trusted_content_url(load_content_hosting().base_url + "/catalog.json"));
}

TEST(HostedResourceUrl, KeysAndBases) {
    const std::string base = R"({"baseUrl":"https://content.example.org/app/"})";
    EXPECT_EQ(*hosted_resource_url("bibles/kjv.json.zip", base), "https://content.example.org/app/bibles/kjv.json.zip");
    // A base without its closing slash gives the same kind of address; the last part of its path
    // is kept, not replaced by the key.
    EXPECT_EQ(*hosted_resource_url("bibles/esv.json.zip", R"({"baseUrl":"https://content.example.org/app"})"),
              "https://content.example.org/app/bibles/esv.json.zip");
    // 295 characters plus ".zip" make 299, which is accepted; the one with an extra "x" in the
    // list below has 300 and is refused.
    const std::string longest = std::string(295, 'k') + ".zip";
    EXPECT_TRUE(hosted_resource_url(longest, base).ok());
    // The refused keys include empty parts from stray slashes, "." and ".." parts, spaces and
    // percent signs, so the key can't lead to a path outside the base.
    for (const std::string& key : std::vector<std::string>{"", "/a", "a/", "a//b", "a/./b", "a/../b", "..", "a b", "a%20b", longest + "x"})
        EXPECT_EQ(error_of(hosted_resource_url(key, base)), "Invalid resource object key.") << key;
    // Settings that can't be read and settings with an unsuitable address give the same error, so
    // a caller sees one "not configured" state.
    for (const std::string bad_base : {"", "[]", R"({"baseUrl":5})", R"({"baseUrl":"http://content.example.org/app/"})",
                                       R"({"baseUrl":"https://content.example.org/app/?q=1"})",
                                       R"({"baseUrl":"https://u:p@content.example.org/app/"})"})
        EXPECT_EQ(error_of(hosted_resource_url("bibles/kjv.json.zip", bad_base)), "Resource hosting is not configured yet.")
            << bad_base;
    auto built_in = hosted_resource_url("bibles/kjv.json.zip");
    ASSERT_TRUE(built_in.ok());
    // The key is joined on directly, so the program's base address has to end in a slash.
    EXPECT_EQ(*built_in, *app_resource_base_url() + "bibles/kjv.json.zip");
}

// ---- Hosted resource catalog ----

TEST(HostedCatalog, BuiltInTextListsTheBuiltInBiblesFirst) {
    const HostedCatalog& catalog = hosted_catalog();
    EXPECT_EQ(catalog.bundled, (std::vector<std::string>{"kjv", "web"}));
    // Guards the indexes up to 2 used below.
    ASSERT_GE(catalog.bibles.size(), 3u);
    EXPECT_EQ(catalog.bibles[0].id, "kjv");
    EXPECT_EQ(catalog.bibles[1].id, "web");
    EXPECT_EQ(catalog.bibles[2].id, "amh-1954");
    EXPECT_EQ(catalog.bibles[1].abbreviation, "WEB");
    EXPECT_EQ(catalog.bibles[1].language, "en");

    // This list is the raw catalog with download addresses worked out, so the entries keep the
    // same order and indexes.
    auto bibles = hosted_catalog_bibles();
    EXPECT_EQ(bibles[0].download_url, std::optional<std::string>("bundled://kjv"));
    EXPECT_EQ(bibles[1].download_url, std::optional<std::string>("bundled://web"));
    // No object can be built for the 1954 Amharic Bible: shown as not available yet.
    EXPECT_FALSE(bibles[2].download_url);
    EXPECT_EQ(json::write(bibles[2].extra.at("unavailableReason")), R"("Resource hosting is being prepared.")");
}

// Each Bible takes a different path. kjv is in the bundled list, esv has a full object, bad has an
// object key with a ".." part, and nosize lacks downloadBytes, so no object can be built from it.
TEST(HostedCatalog, AddressesFromObjectsAndTheResourceBase) {
    const std::string digest(64, 'f');
    auto catalog = read_hosted_catalog(R"({"bibles":[)"
                                       R"({"id":"kjv","name":"n","abbreviation":"K","language":"en","languageName":"E","description":"d","attribution":"a","license":"l","licenseUrl":"","sourceUrl":"","bookCount":66,"downloadUrl":"https://x.example/kjv"},)"
                                       R"({"id":"esv","name":"n","abbreviation":"E","language":"en","languageName":"E","description":"d","attribution":"a","license":"l","licenseUrl":"","sourceUrl":"","bookCount":66,"objectKey":"bibles/esv.json.zip","sha256":")" +
                                       digest + R"(","downloadBytes":10},)"
                                       R"({"id":"bad","name":"n","abbreviation":"B","language":"en","languageName":"E","description":"d","attribution":"a","license":"l","licenseUrl":"","sourceUrl":"","bookCount":66,"objectKey":"bibles/../x","sha256":")" +
                                       digest + R"(","downloadBytes":10},)"
                                       R"({"id":"nosize","name":"n","abbreviation":"N","language":"en","languageName":"E","description":"d","attribution":"a","license":"l","licenseUrl":"","sourceUrl":"","bookCount":66,"objectKey":"bibles/n.zip","sha256":")" +
                                       digest + R"(","downloadUrl":"https://kept.example/n"}],)"
                                       R"("audio":[{"editionId":"amh-wordproject","bookCode":"GEN","chapter":1,"objectKey":"audio/amharic/GEN/1.mp3","sha256":")" +
                                       digest + R"(","downloadBytes":80336,"other":true}],"bundled":["kjv"]})");
    ASSERT_TRUE(catalog.ok()) << error_of(catalog);
    // The study part is left out of the text, which is allowed and leaves it empty.
    EXPECT_FALSE(catalog->study);
    ASSERT_EQ(catalog->audio.size(), 1u);
    // The audio entry also carries an unknown key, "other", which doesn't stop it from being read.
    EXPECT_EQ(catalog->audio[0].object.object_key, "audio/amharic/GEN/1.mp3");

    const std::string base = R"({"baseUrl":"https://content.example.org/app/"})";
    auto bibles = hosted_catalog_bibles(*catalog, base);
    // Being bundled wins over the https address written in the entry itself.
    EXPECT_EQ(bibles[0].download_url, std::optional<std::string>("bundled://kjv"));
    EXPECT_EQ(bibles[1].download_url, std::optional<std::string>("https://content.example.org/app/bibles/esv.json.zip"));
    EXPECT_FALSE(bibles[1].extra.count("unavailableReason"));
    // The bad key doesn't fail the whole list; only this entry is left without an address and
    // marked with a reason.
    EXPECT_FALSE(bibles[2].download_url);
    EXPECT_TRUE(bibles[2].extra.count("unavailableReason"));
    // With no object to build from, the address given in the entry is kept.
    EXPECT_EQ(bibles[3].download_url, std::optional<std::string>("https://kept.example/n"));

    // Settings without a base address affect only entries that need one: kjv still resolves to its
    // bundled copy, while esv loses its address and gets the reason instead.
    auto unconfigured = hosted_catalog_bibles(*catalog, "{}");
    EXPECT_EQ(unconfigured[0].download_url, std::optional<std::string>("bundled://kjv"));
    EXPECT_FALSE(unconfigured[1].download_url);
    // The missing address is written as an explicit null, so readers of the output still find the
    // key.
    EXPECT_NE(unconfigured[1].serialize().find(R"("downloadUrl":null)"), std::string::npos);
    EXPECT_EQ(json::write(unconfigured[1].extra.at("unavailableReason")), R"("Resource hosting is being prepared.")");

    EXPECT_TRUE(read_hosted_catalog(R"({"bibles":[],"audio":[],"study":null,"bundled":[]})").ok());
    // This text lacks the bundled list and has a top-level key the catalog doesn't use.
    EXPECT_FALSE(read_hosted_catalog(R"({"bibles":[],"audio":[],"version":1})").ok());
    // A repeated top-level field is refused even when both values are the same.
    EXPECT_FALSE(read_hosted_catalog(R"({"bibles":[],"audio":[],"bundled":[],"bundled":[]})").ok());
}

}  // namespace
}  // namespace eluvora::scripture
