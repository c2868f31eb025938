/*
 * Moves a map's cells into a grid of another size. The anchor says which side or corner of the old
 * map stays in place, and AnchorOffset turns it into a shift for each axis. ResizeCells streams
 * the old cells through that shift, drops those that land outside, and can put a wall ring around
 * the result.
 */
#include "MapResize.h"

#include <array>
#include <utility>

namespace talvor {

// The match is exact, so "NW" or an empty text gives nothing.
std::optional<ResizeAnchor> ParseAnchor(const std::string& text)
{
    static const std::array<std::pair<const char*, ResizeAnchor>, 9> anchors = {{
        {"nw", {-1, -1}}, {"n", {0, -1}}, {"ne", {1, -1}},
        {"w", {-1, 0}}, {"center", {0, 0}}, {"e", {1, 0}},
        {"sw", {-1, 1}}, {"s", {0, 1}}, {"se", {1, 1}},
    }};
    for (const auto& [name, anchor] : anchors)
        if (text == name)
            return anchor;
    return std::nullopt;
}

std::int32_t AnchorOffset(int side, std::int32_t oldExtent, std::int32_t newExtent)
{
    // Growing from 10 to 15 leaves room 5: the offset is 0 at the near side, 5 at the far side and
    // 2 in the centre. Shrinking from 10 to 7 gives -3 and a centre of -2, so two cells go at the
    // start and one at the end.
    const std::int32_t room = newExtent - oldExtent;
    if (side < 0)
        return 0;
    if (side > 0)
        return room;
    return room >= 0 ? room / 2 : -((1 - room) / 2); // rounded down for a negative room too
}

namespace {

void SetRing(TileGrid& grid, bool walls)
{
    const std::int32_t width = grid.Width(), height = grid.Height();
    auto set = [&](std::int32_t x, std::int32_t y) {
        grid.At(x, y) = walls ? TileGrid::ResetTile(x, y, width, height) : TTile {};
    };
    for (std::int32_t y = 0; y < height; ++y) {
        set(0, y);
        set(width - 1, y);
    }
    for (std::int32_t x = 0; x < width; ++x) {
        set(x, 0);
        set(x, height - 1);
    }
}

} // namespace

TileGrid ResizeCells(MapCellStream& old, std::int32_t width, std::int32_t height, ResizeAnchor anchor, bool ring)
{
    TileGrid grid = TileGrid::CreateReset(width, height);
    // Clears the border of the new grid, so that without `ring` the edge cells no old cell reaches
    // are plain ones.
    SetRing(grid, false);
    const std::int32_t oldHeight = old.Header().Height;
    const std::int32_t dx = AnchorOffset(anchor.Horizontal, old.Header().Width, width);
    const std::int32_t dy = AnchorOffset(anchor.Vertical, oldHeight, height);
    for (std::span<const TTile> cells; !(cells = old.Next()).empty();) {
        // The batch can start anywhere in a column, so its first index is turned into x and y; the
        // loop then steps down each column.
        const std::uint64_t first = old.Position() - cells.size();
        auto x = static_cast<std::int32_t>(first / static_cast<std::uint64_t>(oldHeight));
        auto y = static_cast<std::int32_t>(first % static_cast<std::uint64_t>(oldHeight));
        for (const TTile& tile : cells) {
            if (grid.Contains(x + dx, y + dy))
                grid.At(x + dx, y + dy) = tile;
            if (++y == oldHeight) {
                y = 0;
                ++x;
            }
        }
    }
    // Done last, because the ring has to replace any old cells that landed on the border.
    if (ring)
        SetRing(grid, true);
    return grid;
}

} // namespace talvor
