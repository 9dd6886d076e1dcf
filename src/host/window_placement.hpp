// A window's size, position and maximized state, kept in a small JSON file between runs so the
// main window opens where the user left it. A missing, unreadable or implausible file gives no
// placement (the window opens at its configured size), never an error.
#pragma once

#include "support/result.hpp"

#include <filesystem>
#include <optional>

namespace eluvora::host {

struct WindowPlacement {
    int width = 0;
    int height = 0;
    std::optional<int> x;  // absent where the display does not tell windows their position
    std::optional<int> y;
    bool maximized = false;

    bool operator==(const WindowPlacement&) const = default;
};

// Sizes outside these bounds are not a window anyone left behind.
inline constexpr int MIN_PLACEMENT_SIZE = 200;
inline constexpr int MAX_PLACEMENT_SIZE = 16384;
inline constexpr int MAX_PLACEMENT_OFFSET = 65535;

std::optional<WindowPlacement> read_window_placement(const std::filesystem::path& file);
// Written under a temporary name and renamed, so a crash leaves the old file or the new one.
Status write_window_placement(const std::filesystem::path& file, const WindowPlacement& placement);

}  // namespace eluvora::host
