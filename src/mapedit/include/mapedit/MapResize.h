#pragma once

#include "mapfile/MapCellStream.h"
#include "mapcompare/ResizeAnchor.h"
#include "mapdata/TileGrid.h"

#include <functional>
#include <span>
#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

// Cells of the old map that a resize loses, and what they held.
struct LostCells {
    std::uint64_t Cells = 0;
    std::uint64_t Walls = 0;
    std::uint64_t PlayerSpawns = 0;
    std::uint64_t FlagSpawns = 0;
    std::uint64_t PowerUps = 0;
    void Add(const TTile& tile);
};

// What a resize lost: the old cells that fell outside the new map, those
// that the new ring replaced with something else, the walls of the old
// border that moving the ring opened, and, to compare, how many player and
// flag spawns the old map had.
struct ResizeLosses {
    LostCells Cut;
    LostCells UnderRing;
    std::uint64_t OpenedBorder = 0;
    std::uint64_t PlayerSpawns = 0;
    std::uint64_t FlagSpawns = 0;
};

// What a resize does with the rings of walls.
enum class RingMode : std::uint8_t {
    Keep,     // the cells stay as they land; new cells are floor
    Ring,     // the new map's outer ring is made of the reset walls
    MoveRing, // as Ring, and the old map's border is opened where it still
              // holds the reset wall
};

// The cells of `old` placed in a new map of `width` x `height` by `anchor`,
// cut where the new map is smaller. The other cells are empty floor. With
// RingMode::Ring the new map's outer ring is made of indestructible walls,
// as a new map's is, over whatever cells landed there; with
// RingMode::MoveRing also each cell of the old map's border that lands
// inside the new ring and is stored as the reset wall (an indestructible
// wall with every texture 0) becomes empty floor.
//
// A resize moves every cell by the same offset, so the new map's cells
// come in file order as the old map's are read: `column` is given each
// column of the new map in turn (its cells valid until the next call),
// while the old map is read a column at a time and never held whole.
// Returns what was lost and how many old border cells were opened; throws
// what reading `old` throws.
ResizeLosses ResizeCells(MapCellStream& old, std::int32_t width, std::int32_t height, ResizeAnchor anchor,
                         RingMode ring, const std::function<void(std::span<const TTile>)>& column);

} // namespace talvor
