#pragma once

#include "TileGrid.h"

#include <cstdint>

namespace talvor {

// Cells that a map file cannot keep as the editor shows them: floor cells
// with a power-up spawn but no kind (PowerType 0). A floor line stores only
// the kind, and the reader derives the spawn from it, so these cells read
// back as plain floor.
struct CellsNotKept {
    std::uint64_t Count = 0;
    std::int32_t FirstX = 0, FirstY = 0; // the first one in file order
};

CellsNotKept PowerUpsWithoutKind(const TileGrid& tiles);

} // namespace talvor
