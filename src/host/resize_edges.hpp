// The resize edges of a window drawn without a frame: a thin band along its border, wider at the
// corners, where the pointer shows the resize shape and a press resizes the window, as a framed
// window's border would.
#pragma once

#include <string_view>

namespace eluvora::host {

// In the order of the window system's edges (north-west first, south-east last).
enum class ResizeEdge { NorthWest, North, NorthEast, West, East, SouthWest, South, SouthEast, None };

// The band along each side, and how far from a corner along a side the corner's resize reaches.
inline constexpr double RESIZE_BORDER = 5;
inline constexpr double RESIZE_CORNER = 16;

/** The edge under the point (x, y) of a window `width` × `height`, or None inside it (or outside). */
constexpr ResizeEdge resize_edge_at(double x, double y, double width, double height) {
    if (x < 0 || y < 0 || x >= width || y >= height) return ResizeEdge::None;
    const bool left = x < RESIZE_BORDER, right = x >= width - RESIZE_BORDER;
    const bool top = y < RESIZE_BORDER, bottom = y >= height - RESIZE_BORDER;
    if (!left && !right && !top && !bottom) return ResizeEdge::None;
    const bool near_left = x < RESIZE_CORNER, near_right = x >= width - RESIZE_CORNER;
    const bool near_top = y < RESIZE_CORNER, near_bottom = y >= height - RESIZE_CORNER;
    if ((top && near_left) || (left && near_top)) return ResizeEdge::NorthWest;
    if ((top && near_right) || (right && near_top)) return ResizeEdge::NorthEast;
    if ((bottom && near_left) || (left && near_bottom)) return ResizeEdge::SouthWest;
    if ((bottom && near_right) || (right && near_bottom)) return ResizeEdge::SouthEast;
    if (top) return ResizeEdge::North;
    if (bottom) return ResizeEdge::South;
    return left ? ResizeEdge::West : ResizeEdge::East;
}

/** The pointer's shape over the edge, by its standard cursor name. */
constexpr std::string_view resize_cursor_name(ResizeEdge edge) {
    switch (edge) {
        case ResizeEdge::NorthWest: return "nw-resize";
        case ResizeEdge::North: return "n-resize";
        case ResizeEdge::NorthEast: return "ne-resize";
        case ResizeEdge::West: return "w-resize";
        case ResizeEdge::East: return "e-resize";
        case ResizeEdge::SouthWest: return "sw-resize";
        case ResizeEdge::South: return "s-resize";
        case ResizeEdge::SouthEast: return "se-resize";
        case ResizeEdge::None: break;
    }
    return "";
}

}  // namespace eluvora::host
