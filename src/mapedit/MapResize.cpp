#include "mapedit/MapResize.h"

#include "mapcompare/CellCompare.h"

#include <utility>

namespace talvor {

void LostCells::Add(const TTile& tile)
{
    ++Cells;
    Walls += tile.Wall;
    PlayerSpawns += tile.Spawn;
    FlagSpawns += tile.Flag;
    PowerUps += tile.PowerType != 0;
}

namespace {

// Makes the outer ring of `grid` reset walls (or empty floor); `replaced`
// hears of each cell it replaces.
template <typename Replaced> void SetRing(TileGrid& grid, bool walls, Replaced replaced)
{
    const std::int32_t width = grid.Width(), height = grid.Height();
    auto set = [&](std::int32_t x, std::int32_t y) {
        TTile& cell = grid.At(x, y);
        const TTile now = walls ? TileGrid::ResetTile(x, y, width, height) : TTile {};
        replaced(x, y, cell, now);
        cell = now;
    };
    // Each cell of the ring once, also on a map one cell wide or high.
    for (std::int32_t y = 0; y < height; ++y) {
        set(0, y);
        if (width > 1)
            set(width - 1, y);
    }
    for (std::int32_t x = 1; x + 1 < width; ++x) {
        set(x, 0);
        if (height > 1)
            set(x, height - 1);
    }
}

} // namespace

TileGrid ResizeCells(MapCellStream& old, std::int32_t width, std::int32_t height, ResizeAnchor anchor, RingMode ring,
                     ResizeLosses& losses)
{
    // The wall on a new map's border: every cell of a 1 x 1 map is on it.
    const TTile ringWall = TileGrid::ResetTile(0, 0, 1, 1);
    auto onRing = [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        return x == 0 || y == 0 || x == w - 1 || y == h - 1;
    };
    TileGrid grid = TileGrid::CreateReset(width, height);
    SetRing(grid, false, [](std::int32_t, std::int32_t, const TTile&, const TTile&) {});
    const std::int32_t oldWidth = old.Header().Width, oldHeight = old.Header().Height;
    const std::int32_t dx = AnchorOffset(anchor.Horizontal, oldWidth, width);
    const std::int32_t dy = AnchorOffset(anchor.Vertical, oldHeight, height);
    for (std::span<const TTile> cells; !(cells = old.Next()).empty();) {
        const std::uint64_t first = old.Position() - cells.size();
        auto x = static_cast<std::int32_t>(first / static_cast<std::uint64_t>(oldHeight));
        auto y = static_cast<std::int32_t>(first % static_cast<std::uint64_t>(oldHeight));
        for (const TTile& tile : cells) {
            losses.PlayerSpawns += tile.Spawn;
            losses.FlagSpawns += tile.Flag;
            if (!grid.Contains(x + dx, y + dy)) {
                losses.Cut.Add(tile);
            } else if (ring == RingMode::MoveRing && onRing(x, y, oldWidth, oldHeight)
                       && !onRing(x + dx, y + dy, width, height) && SameCell(tile, ringWall)) {
                grid.At(x + dx, y + dy) = TTile {}; // already floor; the cell is opened
                ++losses.OpenedBorder;
            } else {
                grid.At(x + dx, y + dy) = tile;
            }
            if (++y == oldHeight) {
                y = 0;
                ++x;
            }
        }
    }
    // A cell of the old map under the ring is lost when the ring's wall
    // differs from it.
    if (ring != RingMode::Keep)
        SetRing(grid, true, [&](std::int32_t x, std::int32_t y, const TTile& was, const TTile& now) {
            const bool fromOld = x - dx >= 0 && x - dx < oldWidth && y - dy >= 0 && y - dy < oldHeight;
            if (fromOld && !(was == now))
                losses.UnderRing.Add(was);
        });
    return grid;
}

} // namespace talvor
