// Where along a frameless window's border a press resizes it, and which way.
#include "host/resize_edges.hpp"

#include <gtest/gtest.h>

namespace eluvora::host {
namespace {

TEST(ResizeEdges, BandAlongTheBorderWiderAtTheCorners) {
    struct Case {
        double x, y;
        ResizeEdge edge;
    };
    // An 800 × 600 window.
    const Case cases[] = {
        {400, 300, ResizeEdge::None},       {400, 5, ResizeEdge::None},          {5, 300, ResizeEdge::None},
        {400, 0, ResizeEdge::North},        {400, 4, ResizeEdge::North},         {400, 599, ResizeEdge::South},
        {400, 595, ResizeEdge::South},      {0, 300, ResizeEdge::West},          {799, 300, ResizeEdge::East},
        {0, 0, ResizeEdge::NorthWest},      {15, 2, ResizeEdge::NorthWest},      {2, 15, ResizeEdge::NorthWest},
        {16, 2, ResizeEdge::North},         {2, 16, ResizeEdge::West},           {799, 0, ResizeEdge::NorthEast},
        {784, 1, ResizeEdge::NorthEast},    {783, 1, ResizeEdge::North},         {0, 599, ResizeEdge::SouthWest},
        {799, 599, ResizeEdge::SouthEast},  {797, 585, ResizeEdge::SouthEast},   {797, 583, ResizeEdge::East},
        {10, 10, ResizeEdge::None},         {-1, 300, ResizeEdge::None},         {800, 300, ResizeEdge::None},
        {400, 600, ResizeEdge::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resize_edge_at(c.x, c.y, 800, 600), c.edge) << "at " << c.x << ", " << c.y;
    }
}

}  // namespace
}  // namespace eluvora::host
