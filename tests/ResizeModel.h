#pragma once

// What `tlvtool resize` does, written out plainly for tests that make
// resized maps and need to know where the old cells went.

#include "TileGrid.h"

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

} // namespace talvor::test
