// The built-in Bible generator run on small stand-in modules: a stand-in for mod2imp prints
// module text that the test wrote, so that each fault the generator guards against (material
// after a chapter's end, paragraph marks, a verse far longer than the rest) is visible here.
// The verse texts are placeholders naming their verse, not scripture.
#include "translations/json_bible.hpp"
#include "translations/usx.hpp"
#include "support/json.hpp"
#include "support/temp_folder.hpp"
#include "support/zip.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace eluvora {
namespace {

using test_support::TempFolder;

// SWORD's English book names for the catalog's 66 codes, in canonical order.
const std::vector<std::pair<std::string, std::string>> sword_names = {
    {"GEN", "Genesis"}, {"EXO", "Exodus"}, {"LEV", "Leviticus"}, {"NUM", "Numbers"}, {"DEU", "Deuteronomy"},
    {"JOS", "Joshua"}, {"JDG", "Judges"}, {"RUT", "Ruth"}, {"1SA", "I Samuel"}, {"2SA", "II Samuel"},
    {"1KI", "I Kings"}, {"2KI", "II Kings"}, {"1CH", "I Chronicles"}, {"2CH", "II Chronicles"}, {"EZR", "Ezra"},
    {"NEH", "Nehemiah"}, {"EST", "Esther"}, {"JOB", "Job"}, {"PSA", "Psalms"}, {"PRO", "Proverbs"},
    {"ECC", "Ecclesiastes"}, {"SNG", "Song of Solomon"}, {"ISA", "Isaiah"}, {"JER", "Jeremiah"},
    {"LAM", "Lamentations"}, {"EZK", "Ezekiel"}, {"DAN", "Daniel"}, {"HOS", "Hosea"}, {"JOL", "Joel"},
    {"AMO", "Amos"}, {"OBA", "Obadiah"}, {"JON", "Jonah"}, {"MIC", "Micah"}, {"NAM", "Nahum"}, {"HAB", "Habakkuk"},
    {"ZEP", "Zephaniah"}, {"HAG", "Haggai"}, {"ZEC", "Zechariah"}, {"MAL", "Malachi"}, {"MAT", "Matthew"},
    {"MRK", "Mark"}, {"LUK", "Luke"}, {"JHN", "John"}, {"ACT", "Acts"}, {"ROM", "Romans"},
    {"1CO", "I Corinthians"}, {"2CO", "II Corinthians"}, {"GAL", "Galatians"}, {"EPH", "Ephesians"},
    {"PHP", "Philippians"}, {"COL", "Colossians"}, {"1TH", "I Thessalonians"}, {"2TH", "II Thessalonians"},
    {"1TI", "I Timothy"}, {"2TI", "II Timothy"}, {"TIT", "Titus"}, {"PHM", "Philemon"}, {"HEB", "Hebrews"},
    {"JAS", "James"}, {"1PE", "I Peter"}, {"2PE", "II Peter"}, {"1JN", "I John"}, {"2JN", "II John"},
    {"3JN", "III John"}, {"JUD", "Jude"}, {"REV", "Revelation of John"},
};

// A file that cannot be opened reads as an empty string, with no error raised.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream closes on return, so the text is complete on disk
// before a command started afterwards reads it.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Maps each book code to its number of chapters, taken from the same catalog file that generate
// hands to the generator, so the module texts and the generator agree on which chapters exist.
std::map<std::string, unsigned> catalog_chapters() {
    auto catalog = json::parse(read_file(std::string(ELUVORA_SOURCE_DIR) + "/data/book_catalog.json"));
    EXPECT_TRUE(catalog.ok());
    std::map<std::string, unsigned> chapters;
    for (const json::Value& book : catalog->items)
        chapters[book.find("code")->text] = static_cast<unsigned>(std::stoul(book.find("chapters")->text));
    return chapters;
}

// A module's mod2imp text: two verses in every chapter of the catalog ("GEN 1:2 text"), each
// entry's OSIS body given by `body` (which receives the code, chapter, verse and that text).
using Body = std::function<std::string(const std::string&, unsigned, unsigned, const std::string&)>;
// Writes one entry per verse, a "$$$" line with the SWORD name and then the body, for example
// "$$$Genesis 1:2" followed by "GEN 1:2 text". Books follow the order of sword_names, and at
// throws if one of its codes is absent from the catalog.
std::string module_text(const Body& body) {
    const auto chapters = catalog_chapters();
    std::string imp;
    for (const auto& [code, sword] : sword_names)
        for (unsigned chapter = 1; chapter <= chapters.at(code); ++chapter)
            for (unsigned verse = 1; verse <= 2; ++verse) {
                const std::string text = code + " " + std::to_string(chapter) + ":" + std::to_string(verse) + " text";
                imp += "$$$" + sword + " " + std::to_string(chapter) + ":" + std::to_string(verse) + "\n" +
                       body(code, chapter, verse, text) + "\n";
            }
    return imp;
}

// The body for a module without markup or paragraph marks, used for the module whose content a
// test does not vary.
std::string plain(const std::string&, unsigned, unsigned, const std::string& text) { return text; }

struct Generated {
    // The raw result of std::system, to be compared with 0 and not read as an exit code. It is -1
    // until the command has run.
    int status = -1;
    std::string errors;  // what the generator printed on its error stream
    // Stays empty when the generator fails.
    std::map<std::string, std::string> entries;  // archive entry → content
};

// Runs the generator on the two modules' texts, with a stand-in for mod2imp that prints them.
Generated generate(const std::string& kjv, const std::string& web) {
    TempFolder folder;
    // The file names matter: the script below turns its first argument into "<argument>.imp", so
    // they must equal the module names the generator asks for.
    write_file(folder.file("engKJV2006eb.imp"), kjv);
    write_file(folder.file("engWEB2015eb.imp"), web);
    const std::string fake = folder.file("mod2imp");
    write_file(fake, "#!/bin/sh\nexec cat \"" + folder.path().string() + "/$1.imp\"\n");
    // A newly written file is not executable, and the generator has to run this one as a program.
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const std::string output = folder.file("bibles.zip");
    const std::string command = std::string(ELUVORA_BINARY_DIR) + "/eluvora_builtin_bibles_generator --mod2imp '" + fake +
                                "' --catalog '" + ELUVORA_SOURCE_DIR + "/data/book_catalog.json' --output '" + output +
                                "' 2>'" + folder.file("errors") + "'";
    Generated run;
    run.status = std::system(command.c_str());
    run.errors = read_file(folder.file("errors"));
    // A failed run must not leave an archive behind, since a later build step could take it for a
    // finished one. Each test that expects a failure gets this check through generate.
    if (run.status != 0) {
        EXPECT_FALSE(std::filesystem::exists(output));
        return run;
    }
    const std::string bytes = read_file(output);
    auto archive = zip::Archive::open_memory(bytes);
    // GoogleTest's ASSERT macros need a function returning void, so this one records the failure
    // with EXPECT and then returns or skips by hand before touching a failed result.
    EXPECT_TRUE(archive.ok());
    if (!archive.ok()) return run;
    for (std::uint64_t i = 0; i < archive->entry_count(); ++i) {
        auto entry = archive->entry(i);
        auto reader = archive->open(i);
        EXPECT_TRUE(entry.ok() && reader.ok());
        if (!entry.ok() || !reader.ok()) continue;
        auto content = reader->read_at_most(100'000'000);
        EXPECT_TRUE(content.ok());
        if (content.ok()) run.entries[entry->name] = *content;
    }
    return run;
}

// Follows books, code, chapters, chapter number and verse number, with both numbers as string
// keys. No step is checked, so the verse must exist, and package must stay alive while the
// returned reference is in use.
const json::Value& verse_of(const json::Value& package, const std::string& code, unsigned chapter, unsigned verse) {
    return *package.find("books")->find(code)->find("chapters")->find(std::to_string(chapter))->find(std::to_string(verse));
}

// The verse numbers that open each "p" paragraph of a converted chapter, paragraph by paragraph.
std::vector<std::vector<std::string>> paragraphs_of(const std::string& package, const std::string& code, unsigned chapter) {
    // Sends the package through the JSON converter and the USX parser, so the tests see the
    // paragraphs a reader of the converted book gets and not just how the package stores them. If
    // either step fails, the failure is recorded and what has been gathered so far is returned.
    std::vector<std::vector<std::string>> out;
    auto files = scripture::convert_json_bible(package);
    EXPECT_TRUE(files.ok()) << (files.ok() ? "" : files.error());
    if (!files.ok()) return out;
    for (const scripture::UsxFile& file : *files) {
        if (file.name != code + ".usx") continue;
        auto book = scripture::parse_usx_book(file.content);
        EXPECT_TRUE(book.ok()) << (book.ok() ? "" : book.error());
        if (!book.ok()) return out;
        for (const library::Chapter& stored : book->chapters) {
            if (stored.number != chapter) continue;
            for (const library::ContentNode& node : stored.content) {
                // Each top-level node of the chapter opens a list, which stays empty if the node
                // has no verse marker among its direct children.
                out.emplace_back();
                for (const library::ContentNode& child : node.children)
                    if (child.tag == "verse") out.back().push_back(child.attributes.at("number"));
            }
        }
    }
    return out;
}

TEST(BuiltinBiblesGenerator, EndsTheLastVerseAtTheChapterEnd) {
    // As engWEB2015eb stores it: the book's end and a whole glossary behind the last verse.
    const auto web = module_text([](const std::string& code, unsigned chapter, unsigned verse, const std::string& text) {
        // Only the very last verse of the module is changed; the others keep their plain text.
        if (code != "REV" || chapter != 22 || verse != 2) return text;
        std::string glossary = R"( <chapter eID="Rev.22"/><div eID="p1" type="x-p"/> <div eID="b1" osisID="Rev" type="book"/>)"
                               R"( <div sID="g1" type="glossary"/> <title type="main">Glossary</title>)";
        // The items add about 7,000 bytes of words to a verse of 13, so a glossary that was not
        // cut off could not go unnoticed.
        for (int k = 0; k < 200; ++k) glossary += " <item>keyword " + std::to_string(k) + " explained at some length.</item>";
        return text + glossary;
    });
    // A chapter end inside a KJV entry, followed by a colophon written as a title.
    const auto kjv = module_text([](const std::string& code, unsigned chapter, unsigned verse, const std::string& text) {
        // Here the end of the chapter falls in the middle of the module, with 1 Corinthians still
        // to come. The cut must drop the colophon without losing the books after it.
        if (code != "ROM" || chapter != 16 || verse != 2) return text;
        return text + R"( <chapter eID="Rom.16"/> <title>colophon</title> <div eID="b2" osisID="Rom" type="book"/>)";
    });
    const Generated run = generate(kjv, web);
    ASSERT_EQ(run.status, 0) << run.errors;
    auto package = json::parse(run.entries.at("web.json"));
    ASSERT_TRUE(package.ok());
    // A verse with nothing but text is written as a bare JSON string, so this compares the whole
    // stored value and leaves no room for a stray blank or extra field.
    EXPECT_EQ(json::write(verse_of(*package, "REV", 22, 2)), "\"REV 22:2 text\"");
    auto kjv_package = json::parse(run.entries.at("kjv.json"));
    ASSERT_TRUE(kjv_package.ok());
    EXPECT_EQ(json::write(verse_of(*kjv_package, "ROM", 16, 2)), "\"ROM 16:2 text\"");
}

TEST(BuiltinBiblesGenerator, ParagraphMarksBecomeParagraphs) {
    // Four verses in GEN 1, the third opening a paragraph; GEN 2:2 opens one as well.
    auto kjv = module_text([](const std::string& code, unsigned chapter, unsigned verse, const std::string& text) {
        // This mark stands in plain text, while the one inserted for 1:3 sits inside a word
        // element; both forms must be recognised.
        if (code == "GEN" && chapter == 2 && verse == 2) return "\xC2\xB6 " + text;
        return text;
    });
    // A replacement of length 0 inserts. The two entries land right after Genesis 1:2, which keeps
    // the verses in order.
    kjv.replace(kjv.find("$$$Genesis 2:1"), 0,
                "$$$Genesis 1:3\n<w lemma=\"strong:H1\">\xC2\xB6</w> GEN 1:3 text\n$$$Genesis 1:4\nGEN 1:4 text\n");
    const Generated run = generate(kjv, module_text(plain));
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string& package = run.entries.at("kjv.json");
    // The sign itself must be gone from the text once it has been turned into a paragraph.
    EXPECT_EQ(package.find("\xC2\xB6"), std::string::npos);
    using Paragraphs = std::vector<std::vector<std::string>>;
    // A mark opens a paragraph at its own verse, and the verses after it join that paragraph until
    // the next mark. Verse 1 opens one without a mark, so a mark on verse 3 of 4 gives 1-2 and
    // 3-4.
    EXPECT_EQ(paragraphs_of(package, "GEN", 1), (Paragraphs{{"1", "2"}, {"3", "4"}}));
    EXPECT_EQ(paragraphs_of(package, "GEN", 2), (Paragraphs{{"1"}, {"2"}}));
    // Exodus 1 has no mark, but its module has some elsewhere, so the chapter stays one paragraph.
    // In the module without any marks the same chapter splits into one paragraph per verse, as
    // checked at the end.
    EXPECT_EQ(paragraphs_of(package, "EXO", 1), (Paragraphs{{"1", "2"}}));
    auto parsed = json::parse(package);
    ASSERT_TRUE(parsed.ok());
    // The word element held nothing but the mark, yet its Strong's number is kept, and a verse
    // with such numbers is written as an object. No blank is left where the mark stood.
    EXPECT_EQ(json::write(verse_of(*parsed, "GEN", 1, 3)), "{\"text\":\"GEN 1:3 text\",\"strongs\":[\"H1\"]}");

    // A module without marks keeps one paragraph per verse.
    EXPECT_EQ(run.entries.at("web.json").find("\"paragraph\""), std::string::npos);
    EXPECT_EQ(paragraphs_of(run.entries.at("web.json"), "EXO", 1), (Paragraphs{{"1"}, {"2"}}));
}

TEST(BuiltinBiblesGenerator, StopsTheBuildOnVersesItCannotTrust) {
    struct Case {
        const char* what;
        Body kjv;
        // A part of the expected message, naming the module and the verse so that the faulty entry
        // can be found.
        std::string error;
    } cases[] = {
        {"a verse thirty times the median",
         [](const std::string& code, unsigned chapter, unsigned verse, const std::string& text) {
             if (code != "PSA" || chapter != 119 || verse != 1) return text;
             std::string longer;
             // "PSA 119:1 text" and its blank make 15 bytes, and 30 times that is 450. The
             // reported 449 leaves out the blank at the end. The ordinary verses have 12 to 14
             // bytes, so ten times their median is at most 140 and this verse is well past it.
             for (int k = 0; k < 30; ++k) longer += text + " ";
             return longer;
         },
         "engKJV2006eb PSA 119:1 has 449 bytes, more than 10 times the median verse"},
        {"a paragraph mark inside a verse",
         [](const std::string& code, unsigned chapter, unsigned verse, const std::string& text) {
             // The mark follows the verse's words instead of leading them, so it cannot be stored
             // as a paragraph that begins at this verse.
             return code == "JHN" && chapter == 3 && verse == 2 ? text + " \xC2\xB6 more" : text;
         },
         "a paragraph mark inside a verse (entry engKJV2006eb John 3:2)"},
    };
    for (const Case& c : cases) {
        // The fault is in the KJV module alone; the other is plain, so the failure can only come
        // from the case being tested.
        const Generated run = generate(module_text(c.kjv), module_text(plain));
        EXPECT_NE(run.status, 0) << c.what;
        // The message is searched for within the error output, so other lines printed around it do
        // not matter.
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.what << ": " << run.errors;
    }
}

}  // namespace
}  // namespace eluvora
