/*
 * Tallies the floor cells whose power-up flag and kind disagree, in two groups by which of the two
 * is missing.
 */
#include "mapfile/CellsNotKept.h"

namespace talvor {

namespace {

void Count(CellGroup& group, std::int32_t x, std::int32_t y)
{
    // The count before the increment is tested, so only the group's first cell in scan order sets
    // the position.
    if (group.Count++ == 0) {
        group.FirstX = x;
        group.FirstY = y;
    }
}

} // namespace

CellsNotKept FindCellsNotKept(const TileGrid& tiles)
{
    CellsNotKept found;
    const TTile* cell = tiles.Data();
    for (std::int32_t x = 0; x < tiles.Width(); ++x) {
        for (std::int32_t y = 0; y < tiles.Height(); ++y, ++cell) { // column by column, as the file
            const bool power = FlagSet(cell->Power);
            // Power clear with PowerType 3 goes on to be counted; a wall never does.
            if (FlagSet(cell->Wall) || power == (cell->PowerType != 0))
                continue;
            Count(power ? found.PowerUpsWithoutKind : found.KindsWithoutPowerUp, x, y);
        }
    }
    return found;
}

} // namespace talvor
