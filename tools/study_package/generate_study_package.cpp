// Build-time generator of the Strong's study package "study.json", made only from public-domain
// material that Debian ships:
//   - the Strong's-tagged King James text: the "kjv.json" package of the built-in Bible
//     archive, itself made from engKJV2006eb (sword-text-kjv), whose tags are already read
//     as "H430" rather than the module's "H0430";
//   - Strong's Greek and Hebrew dictionaries: the SWORD modules StrongsGreek and
//     StrongsHebrew (sword-dict-strongs-greek, sword-dict-strongs-hebrew), read with mod2imp.
// Each dictionary entry's TEI markup becomes plain text (tools/sword_markup.hpp: the words kept,
// the markup and the "* word *" of SWORD's own plain rendering gone, and the Hebrew dictionary's
// braces read as the list commas of Strong's print): the first <orth> is the lemma, the
// <orth type="trans"> the transliteration, the <pron> the pronunciation, and the rest of the
// entry (the ASCII beta-code spellings dropped) the definition, split at Strong's own usage
// marker (":--" in the Greek, ": -" in the Hebrew) into the definition and the KJV usage.
// The words the dictionaries emphasise (<hi rend="italic|bold">) stay plain in the texts; an
// entry with any carries "emphasis" beside them: {"definition": spans, "usage": spans}, each
// present only when not empty, a span being [from, to, "italic" | "bold"] in UTF-16 code units
// of its text. The package's readers skip keys a record does not list, so an older reader
// installs the same package.
// No public cross-reference table is packaged for the build, so "references" stays empty.
//
// With --lexicon it also writes the lexicon edition's "entries.jsonl" from the same entries:
// one record per number, keyed by the number, holding one sense (tag = the number, lemma,
// transliteration, gloss = the short KJV usage, morphology empty, since the dictionaries give
// no part of speech of their own, definition, related = the Strong's numbers the entry cites),
// and the definition's emphasis as {"emphasis": {"definition": spans}} when it has any.
//
// usage: generate_study_package --mod2imp PATH --bibles builtin_bibles.zip --output study.json
//          [--lexicon entries.jsonl]
#include "../sword_markup.hpp"

#include <nlohmann/json.hpp>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::ordered_json;

[[noreturn]] void die(const std::string& message) {
    std::cerr << "generate_study_package: " << message << "\n";
    std::exit(1);
}

std::string run_capture(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) die("cannot run " + command);
    std::string out;
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    if (pclose(pipe) != 0) die("failed: " + command);
    return out;
}

std::string read_zip_entry(const std::string& path, const std::string& name) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) die("cannot open " + path);
    zip_stat_t stat;
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0) die("no " + name + " in " + path);
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (!file) die("cannot open " + name);
    std::string content(stat.size, '\0');
    if (zip_fread(file, content.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) die("short " + name);
    zip_fclose(file);
    zip_close(archive);
    return content;
}

// Writes to a temporary name first, so an interrupted build never leaves half a file.
void write_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) die("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) die("cannot rename " + temporary);
}

bool is_strongs_number(std::string_view t) {
    if (t.size() < 2 || t.size() > 6 || (t[0] != 'G' && t[0] != 'H') || t[1] == '0') return false;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// Collapses runs of white space into one blank and trims the ends; a blank that stays takes
// the emphasis of the first blank of its run.
sword_markup::Styled collapse(const sword_markup::Styled& text) {
    sword_markup::Styled out;
    bool blank = false;
    std::uint8_t gap = 0;
    for (std::size_t i = 0; i < text.text.size(); ++i) {
        const char c = text.text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!blank) gap = text.style[i];
            blank = true;
            continue;
        }
        if (blank && !out.text.empty()) out.append(' ', gap);
        blank = false;
        out.append(c, text.style[i]);
    }
    return out;
}

// The text of markup with its emphasis: tags removed (a line break tag becomes a blank),
// entities decoded, and the dictionaries' braces read as they mean them.
sword_markup::Styled styled_plain(std::string_view markup) {
    if (markup.find('<') != std::string_view::npos && markup.find('>', markup.rfind('<')) == std::string_view::npos)
        die("unclosed tag in dictionary markup");
    return collapse(sword_markup::resolve_braces(sword_markup::styled_markup_text(markup, false)));
}

std::string plain(std::string_view markup) { return styled_plain(markup).text; }

// A text's emphasis as the package writes it: [[from, to, "italic" | "bold"], ...], offsets in
// UTF-16 code units of the text.
ordered_json emphasis_json(const sword_markup::Styled& text) {
    ordered_json spans = ordered_json::array();
    for (const sword_markup::Span& span : sword_markup::emphasis_spans(text))
        spans.push_back(ordered_json::array({span.from, span.to, std::string(span.style)}));
    return spans;
}

// The content of the first element that opens with `open` (a start tag prefix such as
// `<orth>` or `<pron`), and the offset just after its end tag.
std::optional<std::pair<std::string, std::size_t>> element(std::string_view markup, std::string_view open,
                                                           std::string_view close, std::size_t from = 0) {
    const std::size_t at = markup.find(open, from);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t content = markup.find('>', at) + 1;
    const std::size_t end = markup.find(close, content);
    if (end == std::string_view::npos) die("unclosed element in dictionary markup");
    return std::make_pair(std::string(markup.substr(content, end - content)), end + close.size());
}

// Removes every element that opens with `open` together with its content.
std::string without(std::string markup, std::string_view open, std::string_view close) {
    for (std::size_t at; (at = markup.find(open)) != std::string::npos;) {
        const std::size_t end = markup.find(close, at);
        if (end == std::string::npos) die("unclosed element in dictionary markup");
        markup.erase(at, end + close.size() - at);
    }
    return markup;
}

struct Entry {
    std::string number, lemma, transliteration, pronunciation;
    sword_markup::Styled definition, usage;
    std::vector<std::string> cited;  // Strong's numbers of its <ref> elements, in order, once each
};

// The Strong's numbers an entry's markup cites: each <ref> whose target is a Strong's
// dictionary, as its text shows it ("G5368") or, when the text is not a number, as the target
// names it ("StrongsHebrew:0433" gives H433). The entry's own number is left out.
std::vector<std::string> cited_numbers(std::string_view markup, const std::string& own) {
    std::vector<std::string> out;
    for (std::size_t at = 0; (at = markup.find("<ref ", at)) != std::string_view::npos;) {
        const std::size_t open_end = markup.find('>', at);
        const std::size_t close = markup.find("</ref>", open_end);
        if (open_end == std::string_view::npos || close == std::string_view::npos) die("unclosed <ref> in dictionary markup");
        const std::string_view tag = markup.substr(at, open_end - at);
        const std::string text = plain(markup.substr(open_end + 1, close - open_end - 1));
        at = close;
        std::string number;
        for (const auto& [target, prefix] : {std::pair{"target=\"StrongsGreek:", 'G'}, std::pair{"target=\"StrongsHebrew:", 'H'}}) {
            const std::size_t found = tag.find(target);
            if (found == std::string_view::npos) continue;
            if (is_strongs_number(text)) {
                number = text;
            } else {
                const std::size_t digits = found + std::string_view(target).size();
                const std::size_t end = tag.find('"', digits);
                try {
                    number = std::string(1, prefix) + std::to_string(std::stoul(std::string(tag.substr(digits, end - digits))));
                } catch (...) {
                    number.clear();
                }
            }
        }
        if (is_strongs_number(number) && number != own && std::find(out.begin(), out.end(), number) == out.end())
            out.push_back(number);
    }
    return out;
}

// The entries of one dictionary module, from mod2imp's "$$$key" / body lines.
std::vector<Entry> read_dictionary(const std::string& mod2imp, const std::string& module, char prefix,
                                   std::string_view usage_marker) {
    const std::string dump = run_capture(mod2imp + " " + module);
    std::vector<Entry> entries;
    std::set<std::string> seen;
    std::istringstream lines(dump);
    std::string line, key;
    while (std::getline(lines, line)) {
        if (line.rfind("$$$", 0) == 0) {
            key = line.substr(3);
            continue;
        }
        const std::string_view body = line;
        if (body.find("<entryFree") == std::string_view::npos) continue;
        unsigned long value = 0;
        try {
            value = std::stoul(key);
        } catch (...) {
            continue;  // module headers and other non-numbered keys
        }
        Entry entry;
        entry.number = std::string(1, prefix) + std::to_string(value);
        if (!is_strongs_number(entry.number) || !seen.insert(entry.number).second) continue;
        entry.cited = cited_numbers(body, entry.number);
        const std::string markup = without(std::string(body), "<orth type=\"writing\">", "</orth>");
        std::size_t rest = 0;
        if (auto lemma = element(markup, "<orth>", "</orth>")) entry.lemma = plain(lemma->first), rest = lemma->second;
        if (auto trans = element(markup, "<orth rend=\"bold\" type=\"trans\">", "</orth>"))
            entry.transliteration = plain(trans->first), rest = std::max(rest, trans->second);
        if (auto pron = element(markup, "<pron", "</pron>"))
            entry.pronunciation = plain(pron->first), rest = std::max(rest, pron->second);
        sword_markup::Styled text = styled_plain(std::string_view(markup).substr(rest));
        // The marker may stand after a line break, which became a blank.
        std::size_t marker = text.text.find(usage_marker), marker_size = usage_marker.size();
        if (marker == std::string::npos) {
            const std::string spaced = std::string(usage_marker.substr(0, 1)) + " " + std::string(usage_marker.substr(1));
            marker = text.text.find(spaced), marker_size = spaced.size();
        }
        if (marker != std::string::npos) {
            entry.usage = collapse(text.substr(marker + marker_size));
            text = text.substr(0, marker);
        }
        entry.definition = collapse(text);
        entries.push_back(std::move(entry));
    }
    if (entries.size() < 1000) die("too few entries in " + module);
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    for (const char* required : {"--mod2imp", "--bibles", "--output"})
        if (!options.count(required)) die(std::string("missing option ") + required);

    ordered_json document = ordered_json::object();
    document["format"] = "eluvora-study";
    document["version"] = 1;

    ordered_json entries = ordered_json::array();
    std::string lexicon;
    for (const auto& [module, prefix, marker] : {std::tuple{"StrongsGreek", 'G', ":--"}, std::tuple{"StrongsHebrew", 'H', ": -"}})
        for (const Entry& e : read_dictionary(options["--mod2imp"], module, prefix, marker)) {
            ordered_json entry = {{"number", e.number},
                                  {"lemma", e.lemma},
                                  {"transliteration", e.transliteration},
                                  {"pronunciation", e.pronunciation},
                                  {"definition", e.definition.text},
                                  {"usage", e.usage.text}};
            // The emphasis beside the texts, only where there is some: a reader of the
            // package's records ignores a key it does not know.
            ordered_json emphasis = ordered_json::object();
            if (auto spans = emphasis_json(e.definition); !spans.empty()) emphasis["definition"] = std::move(spans);
            if (auto spans = emphasis_json(e.usage); !spans.empty()) emphasis["usage"] = std::move(spans);
            if (!emphasis.empty()) entry["emphasis"] = emphasis;
            entries.push_back(std::move(entry));
            std::string related;
            for (const std::string& number : e.cited) related += (related.empty() ? "" : ", ") + number;
            ordered_json sense = {{"tag", e.number}, {"related", related}, {"lemma", e.lemma},
                                  {"transliteration", e.transliteration}, {"morphology", ""},
                                  {"gloss", e.usage.text}, {"definition", e.definition.text}};
            if (emphasis.contains("definition")) sense["emphasis"] = {{"definition", emphasis["definition"]}};
            // The key is written without escapes (a Strong's number has none to write).
            lexicon += ordered_json::array({e.number, ordered_json::array({sense})}).dump() + "\n";
        }
    document["entries"] = std::move(entries);

    // The tagged verses, in the package's book order and chapter and verse number order.
    const ordered_json kjv = ordered_json::parse(read_zip_entry(options["--bibles"], "kjv.json"));
    ordered_json verses = ordered_json::array();
    for (const auto& [code, book] : kjv.at("books").items()) {
        std::map<unsigned long, const ordered_json*> chapters;
        for (const auto& [number, chapter] : book.at("chapters").items()) chapters[std::stoul(number)] = &chapter;
        for (const auto& [chapter_number, chapter] : chapters) {
            std::map<unsigned long, std::pair<std::string, const ordered_json*>> ordered;
            for (const auto& [label, verse] : chapter->items()) ordered[std::stoul(label)] = {label, &verse};
            for (const auto& [order, item] : ordered) {
                const ordered_json& verse = *item.second;
                ordered_json numbers = ordered_json::array();
                std::string text = verse.is_string() ? verse.get<std::string>() : verse.at("text").get<std::string>();
                if (verse.is_object() && verse.contains("strongs"))
                    for (const auto& number : verse.at("strongs")) {
                        if (!is_strongs_number(number.get<std::string>())) die("bad Strong's number in kjv.json");
                        numbers.push_back(number);
                    }
                if (numbers.size() > 500) die("a verse with more than 500 Strong's numbers");
                verses.push_back({{"bookCode", code}, {"chapter", chapter_number}, {"verse", item.first},
                                  {"text", text}, {"numbers", std::move(numbers)}});
            }
        }
    }
    document["verses"] = std::move(verses);
    document["references"] = ordered_json::array();
    document["attribution"] =
        "Strong's Greek and Hebrew dictionaries (James Strong, 1890; public domain) from the SWORD modules "
        "StrongsGreek (XML edition by Ulrik Sandborg-Petersen) and StrongsHebrew (Jens Grebner), as packaged in "
        "Debian's sword-dict-strongs-greek and sword-dict-strongs-hebrew, their markup turned into plain text. King "
        "James Version (1769 standardized text; public domain) with Strong's numbers from the SWORD module "
        "engKJV2006eb (eBible.org), as packaged in Debian's sword-text-kjv. No cross references are included yet.";

    write_file(options["--output"], document.dump());
    if (options.count("--lexicon")) write_file(options["--lexicon"], lexicon);
    return 0;
}
