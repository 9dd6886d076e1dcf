// The strict JSON reader on three realistic texts, beside a bare nlohmann::json::parse of the
// same text as a floor: a large note-like document (nested objects, arrays, marks, attributes,
// escapes and non-ASCII text), a 5 MB chapter-like text, and a 100 MB command argument that is
// one long Base64 string (read the way the host reads arguments: last key wins, positions
// forgotten). Prints the median times, the ratio to the floor, and the peak of live heap bytes
// during one parse.
//
// usage: bench_json_parse [runs] [input name contains]
#include "bench_support.hpp"
#include "support/json.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <string_view>

using namespace eluvora;
using bench::median_ms;

// ---- Heap accounting: live bytes through operator new, and their peak ---------------------

namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* counted_alloc(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    std::size_t now = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
    return p;
}
void counted_free(void* p) {
    if (!p) return;
    g_live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

// Heap bytes held at the peak of `work`, above what was live before it.
std::size_t peak_bytes(const std::function<void()>& work) {
    std::size_t before = g_live.load();
    g_peak.store(before);
    work();
    return g_peak.load() - before;
}

// ---- Inputs ------------------------------------------------------------------------------

// A note document of about `bytes`: paragraphs, headings and lists of text nodes with marks,
// links with attributes, verse references, escapes and non-ASCII text.
std::string note_document(std::size_t bytes) {
    std::string out = R"({"type":"doc","content":[)";
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        if (i) out += ',';
        switch (i % 4) {
        case 0:
            out += R"({"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Notes on John )" +
                   std::to_string(i % 21 + 1) + R"("}]})";
            break;
        case 1:
            out += R"({"type":"paragraph","content":[{"type":"text","text":"In the beginning was the Word, and the Word was with God, and the Word was God. "},)"
                   R"({"type":"text","text":"The same was in the beginning with God.","marks":[{"type":"bold"},{"type":"italic"}]},)"
                   R"({"type":"text","text":" See ","marks":[]},)"
                   R"({"type":"text","text":"John 1:1\u20132","marks":[{"type":"link","attrs":{"href":"eluvora://bible/43/1/1","target":null,"verse":1}}]},)"
                   R"({"type":"text","text":" \u2014 \u201cthe light shineth in darkness\u201d, sagt er; \"quoted\" \\ done."}]})";
            break;
        case 2:
            out += R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Grace and truth came by Jesus Christ (v. 17)."}]}]},)"
                   R"({"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Λόγος — ὁ λόγος ἦν πρὸς τὸν θεόν","marks":[{"type":"italic"}]}]}]}]})";
            break;
        default:
            out += R"({"type":"paragraph","attrs":{"textAlign":"left","indent":0,"ratio":1.5,"big":12345678901234567890},"content":[{"type":"text","text":"He came unto his own, and his own received him not."},{"type":"hardBreak"},{"type":"text","text":"But as many as received him, to them gave he power to become the sons of God.","marks":[{"type":"highlight","attrs":{"color":"#ffe08a"}}]}]})";
        }
    }
    return out + "]}";
}

// A stored chapter of about `bytes`: verse markers and verse texts, a few notes.
std::string chapter_text(std::size_t bytes) {
    std::string out = R"({"number":119,"content":[)";
    for (std::size_t verse = 1; out.size() < bytes; ++verse) {
        if (verse > 1) out += ',';
        std::string n = std::to_string(verse);
        out += R"({"type":"element","tag":"verse","attributes":{"number":")" + n + R"(","style":"v","sid":"PSA 119:)" + n +
               R"("},"children":[]},{"type":"text","text":"Blessed are the undefiled in the way, who walk in the law of the LORD. )"
               R"(Blessed are they that keep his testimonies, and that seek him with the whole heart.\n"},)"
               R"({"type":"element","tag":"note","attributes":{"caller":"+","style":"f"},"children":[{"type":"text","text":"Or, \u2018perfect\u2019 or \u2018sincere\u2019"}]})";
    }
    return out + "]}";
}

// A command argument of about `bytes`: a few small fields and one long Base64 string.
std::string base64_argument(std::size_t bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = R"({"fileName":"sermon.mp3","mediaType":"audio/mpeg","data":")";
    std::uint32_t state = 12345;
    std::size_t body = bytes - out.size() - 2;
    body -= body % 4;
    out.reserve(bytes);
    for (std::size_t k = 0; k < body; ++k) {
        state = state * 1103515245u + 12345u;
        out += alphabet[(state >> 16) & 63];
    }
    return out + "\"}";
}

struct Case {
    const char* name;
    std::string text;
    json::Repeats repeats;
    bool argument;  // read the way command arguments are: positions forgotten
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    Case cases[] = {
        {"note document 13 MB (last wins)", note_document(13'000'000), json::Repeats::LastWins, false},
        {"note document 13 MB (keep)", note_document(13'000'000), json::Repeats::Keep, false},
        {"chapter 5 MB", chapter_text(5'000'000), json::Repeats::Keep, false},
        {"argument 100 MB Base64", base64_argument(100'000'000), json::Repeats::LastWins, true},
    };
    std::size_t sink = 0;
    std::printf("%-34s %10s %10s %7s %12s %12s\n", "input", "parse ms", "floor ms", "ratio", "peak MiB", "floor MiB");
    for (Case& c : cases) {
        if (argc > 2 && std::string_view(c.name).find(argv[2]) == std::string_view::npos) continue;
        auto check = json::parse(c.text, c.repeats);
        if (!check.ok()) return std::fprintf(stderr, "%s: %s\n", c.name, check.error().c_str()), 1;
        if (nlohmann::json::parse(json::write(*check)) != nlohmann::json::parse(c.text))
            return std::fprintf(stderr, "%s: read differently from the floor\n", c.name), 1;
        check = json::Value();
        auto ours = [&] {
            auto v = json::parse(c.text, c.repeats);
            if (c.argument) json::forget_positions(*v);
            sink += v->items.size() + v->members.size();
        };
        auto floor = [&] { sink += nlohmann::json::parse(c.text).size(); };
        const double parse_ms = median_ms(runs, ours);
        const double floor_ms = median_ms(runs, floor);
        const double mib = 1024.0 * 1024.0;
        const double peak = static_cast<double>(peak_bytes(ours)) / mib;
        const double floor_peak = static_cast<double>(peak_bytes(floor)) / mib;
        std::printf("%-34s %10.1f %10.1f %7.2f %12.1f %12.1f\n", c.name, parse_ms, floor_ms, parse_ms / floor_ms, peak,
                    floor_peak);
    }
    std::printf("(text sizes: %zu, %zu, %zu bytes; sink %zu)\n", cases[0].text.size(), cases[2].text.size(),
                cases[3].text.size(), sink);
    return 0;
}
