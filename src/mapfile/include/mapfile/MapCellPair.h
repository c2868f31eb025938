#pragma once

#include "mapfile/MapCellGroup.h"

#include <cstdint>
#include <span>

namespace talvor {

// Two maps of the same size read side by side, OLD and NEW, as a
// MapCellGroup reads them with NEW first: the bytes they share are parsed
// from NEW, and NEW's refusal is reported when both go bad at the same cell.
class MapCellPair {
public:
    struct Batch {
        std::uint64_t First = 0; // index of the batch's first cell
        std::span<const TTile> Old, New;
        bool Same = false; // the files hold the same bytes for these cells
        bool Empty() const { return New.empty(); }
    };
    using Tuning = MapCellGroup::Tuning;

    // Both streams stand at the same cell of maps of the same size.
    MapCellPair(MapCellStream& old, MapCellStream& now, const Tuning& tuning) : Group({&now, &old}, tuning) {}
    MapCellPair(MapCellStream& old, MapCellStream& now) : MapCellPair(old, now, Tuning {}) {}

    // The next cells of both maps, valid until the next call; empty after
    // the last. Throws MapFileError.
    Batch Next()
    {
        const MapCellGroup::Batch batch = Group.Next();
        return {batch.First, batch.Cells[1], batch.Cells[0], batch.Same};
    }
    // Gives no cell from `end` on (at most the map's cell count).
    void SetEnd(std::uint64_t end) { Group.SetEnd(end); }
    std::uint64_t Position() const { return Group.Position(); }

private:
    MapCellGroup Group;
};

} // namespace talvor
