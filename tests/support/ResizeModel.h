#pragma once

// What `tlvtool resize` does, written out plainly for tests that make
// resized maps and need to know where the old cells went.

#include "mapdata/TileGrid.h"

#include <cstdint>

namespace talvor::test {

// Where an anchor puts the old map along one axis: 's' at the start, 'e' at
// the end, 'm' in the middle, rounded down.
inline std::int32_t Placed(char side, std::int32_t old, std::int32_t now)
{
    const std::int32_t room = now - old;
    if (side == 's')
        return 0;
    if (side == 'e')
        return room;
    return room >= 0 ? room / 2 : -((1 - room) / 2);
}

// `old` resized: each cell moved by (dx, dy), new cells empty floor, with
// `ring` the new outer ring indestructible walls.
inline TileGrid ResizedGrid(const TileGrid& old, std::int32_t width, std::int32_t height, std::int32_t dx,
                            std::int32_t dy, bool ring)
{
    TileGrid grid = TileGrid::CreateReset(width, height);
    for (std::int32_t x = 0; x < width; ++x)
        for (std::int32_t y = 0; y < height; ++y) {
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            if (!(ring && border))
                grid.At(x, y) = old.Contains(x - dx, y - dy) ? old.At(x - dx, y - dy) : TTile {};
        }
    return grid;
}

// Whether a file stores `cell` as the wall of a new map's ring: a wall
// line with every texture 0, indestructible and not invisible. (A wall line
// holds nothing of the floor's fields.)
inline bool IsStoredRingWall(const TTile& cell)
{
    return cell.Wall && cell.Indes && !cell.Invis && cell.TopTexture == 0 && cell.NorthTexture == 0
           && cell.SouthTexture == 0 && cell.EastTexture == 0 && cell.WestTexture == 0;
}

// `old` resized with the ring moved (`resize --move-ring`): as ResizedGrid
// with the ring, and each cell of the old map's border that lands inside
// the new ring and is stored as the ring's wall becomes empty floor.
inline TileGrid MovedRingGrid(const TileGrid& old, std::int32_t width, std::int32_t height, std::int32_t dx,
                              std::int32_t dy)
{
    TileGrid grid = ResizedGrid(old, width, height, dx, dy, true);
    for (std::int32_t x = 1; x + 1 < width; ++x)
        for (std::int32_t y = 1; y + 1 < height; ++y) {
            const std::int32_t oldX = x - dx, oldY = y - dy;
            const bool oldBorder = oldX == 0 || oldY == 0 || oldX == old.Width() - 1 || oldY == old.Height() - 1;
            if (old.Contains(oldX, oldY) && oldBorder && IsStoredRingWall(old.At(oldX, oldY)))
                grid.At(x, y) = TTile {};
        }
    return grid;
}

} // namespace talvor::test
