// Tags with many attributes through the XML pull reader, the part of a USX import that once
// compared each attribute name with every earlier one of its tag (a 4.9 MB file with 549,772
// attributes on one tag took 480 s):
//   crowded  one tag with 20,000 / 50,000 attributes (now refused at the reader's bound);
//   full     2,000 tags of 250 attributes each, the USX event budget's worth, all within the
//            bound: the duplicate check's cost where it still runs;
//   plain    200,000 tags of 3 attributes, the common case, which must not get slower.
// Each line gives the median of the runs in milliseconds. The program uses only the reader's
// interface, so the same file also builds against an earlier reader for a before/after
// comparison:
//   g++ -std=c++20 -O2 -I<src> bench/xml_attributes.cpp <src>/support/xml_reader.cpp
//       <src>/support/unicode.cpp -licuuc -o xml_attributes
// Run: cmake --build <build> --target bench_xml_attributes && <build>/bench_xml_attributes [runs]
//
// Measured on the shared 8-core build machine under load, median of 5 runs, the reader before
// (every name compared with every earlier one, no bound) and after (a set past eight names,
// at most 256 attributes):
//   crowded 20,000     301.8 ms ->  0.20 ms  (refused at the bound)
//   crowded 50,000    2529.0 ms ->  0.46 ms  (refused at the bound)
//   full 2,000 x 250   102.3 ms -> 27.2 ms   (3.8 times faster)
//   plain 200,000 x 3   21.3 ms -> 20.3 ms   (unchanged)
#include "bench_support.hpp"
#include "support/xml_reader.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace eluvora;

std::string tag_with(std::size_t attributes) {
    std::string out = "<char style=\"w\"";
    for (std::size_t k = 1; k < attributes; ++k) out += " x" + std::to_string(k) + "=\"v\"";
    return out + "/>";
}

std::string document(std::size_t tags, std::size_t attributes_each) {
    const std::string tag = tag_with(attributes_each);
    std::string out = "<usx version=\"3.0\"><para style=\"p\">";
    out.reserve(out.size() + tags * tag.size() + 32);
    for (std::size_t k = 0; k < tags; ++k) out += tag;
    return out + "</para></usx>";
}

// Reads every event; the count of attributes read, or the reader's error.
std::string read_all(const std::string& text, std::size_t& attributes) {
    xml::Reader reader(text);
    xml::Event event;
    attributes = 0;
    while (reader.next(event)) {
        if (event.kind == xml::EventKind::End) return "read";
        attributes += event.attributes.size();
    }
    return reader.error().description.substr(0, 60);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    struct Case {
        const char* name;
        std::size_t tags;
        std::size_t attributes_each;
    } cases[] = {
        {"crowded 20,000", 1, 20'000},
        {"crowded 50,000", 1, 50'000},
        {"full 2,000 x 250", 2'000, 250},
        {"plain 200,000 x 3", 200'000, 3},
    };
    for (const Case& c : cases) {
        const std::string text = document(c.tags, c.attributes_each);
        std::size_t attributes = 0;
        std::string outcome;
        const double ms = bench::median_ms(runs, [&] { outcome = read_all(text, attributes); });
        std::printf("%-18s %10.2f ms  (%zu bytes, %zu attributes read: %s)\n", c.name, ms, text.size(), attributes,
                    outcome.c_str());
    }
    return 0;
}
