#pragma once

#include "mapdata/TileGrid.h"

#include <cstdint>

namespace talvor {

// Cells of one kind, counted, with the first one in file order.
struct CellGroup {
    std::uint64_t Count = 0;
    std::int32_t FirstX = 0, FirstY = 0;
};

// Floor cells that a map file cannot keep as the editor shows them. A floor
// line stores a power-up only as its kind, and the reader derives the spawn
// from the kind (walls store no floor fields, so they are never among these).
struct CellsNotKept {
    // A power-up spawn with no kind (PowerType 0): read back without a power-up.
    CellGroup PowerUpsWithoutKind;
    // A kind on a cell that is no power-up spawn: read back as a power-up spawn.
    CellGroup KindsWithoutPowerUp;
};

CellsNotKept FindCellsNotKept(const TileGrid& tiles);

} // namespace talvor
