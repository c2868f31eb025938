#include "CellsNotKept.h"

namespace talvor {

CellsNotKept PowerUpsWithoutKind(const TileGrid& tiles)
{
    CellsNotKept found;
    const TTile* cell = tiles.Data();
    for (std::int32_t x = 0; x < tiles.Width(); ++x) {
        for (std::int32_t y = 0; y < tiles.Height(); ++y, ++cell) { // column by column, as the file
            if (cell->Wall || !cell->Power || cell->PowerType != 0)
                continue;
            if (found.Count++ == 0) {
                found.FirstX = x;
                found.FirstY = y;
            }
        }
    }
    return found;
}

} // namespace talvor
