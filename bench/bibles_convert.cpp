// convert_json_bible on the built-in KJV package (7.8 MB of JSON with Strong's numbers)
// against a bare parse of the same text, both with our strict reader and with nlohmann-json.
// The conversion's target is within 3x of the bare parse.
//
// usage: bench_bibles_convert [runs]
#include "bench_support.hpp"
#include "translations/builtin_bibles.hpp"
#include "catalogs/hosted.hpp"
#include "translations/json_bible.hpp"
#include "support/json.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

using namespace eluvora;
using bench::median_ms;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    auto text = scripture::read_resource_zip_entry(library::builtin_bibles_archive(), "kjv.json", 30'000'000);
    if (!text.ok()) return std::fprintf(stderr, "%s\n", text.error().c_str()), 1;
    std::size_t sink = 0;
    const double convert = median_ms(runs, [&] {
        auto files = scripture::convert_json_bible(*text);
        sink += files->size();
    });
    const double ours = median_ms(runs, [&] {
        auto value = json::parse(*text, json::Repeats::LastWins);
        sink += value->members.size();
    });
    const double nlohmann_parse = median_ms(runs, [&] {
        auto value = nlohmann::json::parse(*text);
        sink += value.size();
    });
    std::printf("KJV package: %zu bytes, %d runs (medians)\n", text->size(), runs);
    std::printf("  convert_json_bible     %7.1f ms\n", convert);
    std::printf("  json::parse (ours)     %7.1f ms   convert / parse = %.2fx\n", ours, convert / ours);
    std::printf("  nlohmann::json::parse  %7.1f ms   convert / parse = %.2fx\n", nlohmann_parse, convert / nlohmann_parse);
    return sink == 0;
}
