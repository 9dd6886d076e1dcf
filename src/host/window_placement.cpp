/*
 * Reads and writes a window's placement as a small JSON object. Reading needs a usable width and
 * height, while position and maximized state may be missing without losing the rest. Writing
 * follows the same rule for the position, so what it writes within the bounds reads back equal.
 */
#include "host/window_placement.hpp"

#include "support/atomic_file.hpp"
#include "support/json.hpp"

#include <fstream>
#include <iterator>
#include <string>

namespace eluvora::host {

namespace {

// The file is ours, but it may be left half-written by another program or edited by hand:
// every field is checked and anything unexpected means "no placement".
std::optional<int> bounded(const json::Value* value, int low, int high) {
    // A missing key arrives as a null pointer and is treated like a value of the wrong type. Both
    // bounds are inclusive.
    if (!value || !value->is_number()) return std::nullopt;
    auto number = json::read_i32(*value);
    if (!number.ok() || *number < low || *number > high) return std::nullopt;
    return *number;
}

}  // namespace

std::optional<WindowPlacement> read_window_placement(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Anything over 4096 bytes is refused before it is parsed.
    if (text.size() > 4096) return std::nullopt;
    auto parsed = json::parse(text);
    if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
    const json::Value& root = *parsed;

    WindowPlacement placement;
    auto width = bounded(root.find("width"), MIN_PLACEMENT_SIZE, MAX_PLACEMENT_SIZE);
    auto height = bounded(root.find("height"), MIN_PLACEMENT_SIZE, MAX_PLACEMENT_SIZE);
    // A width of 199 discards the whole placement, as it is below the minimum of 200.
    if (!width || !height) return std::nullopt;
    placement.width = *width;
    placement.height = *height;
    // A position is kept only whole: one coordinate alone cannot place a window.
    auto x = bounded(root.find("x"), -MAX_PLACEMENT_OFFSET, MAX_PLACEMENT_OFFSET);
    auto y = bounded(root.find("y"), -MAX_PLACEMENT_OFFSET, MAX_PLACEMENT_OFFSET);
    // With x 100 and y 70000, y is out of range, so both are left unset and the size is still
    // used.
    if (x && y) {
        placement.x = x;
        placement.y = y;
    }
    const json::Value* maximized = root.find("maximized");
    // A missing or non-boolean value counts as not maximized.
    placement.maximized = maximized && maximized->kind == json::Kind::Boolean && maximized->boolean;
    return placement;
}

Status write_window_placement(const std::filesystem::path& file, const WindowPlacement& placement) {
    json::Writer out;
    out.begin_object();
    out.key("width").number(placement.width);
    out.key("height").number(placement.height);
    // A lone coordinate is left out, since the reader would ignore it.
    if (placement.x && placement.y) {
        out.key("x").number(*placement.x);
        out.key("y").number(*placement.y);
    }
    out.key("maximized").boolean(placement.maximized);
    out.end_object();
    return write_file_atomically(file, out.take());
}

}  // namespace eluvora::host
