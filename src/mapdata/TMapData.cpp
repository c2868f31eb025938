/*
 * Holds the edited map's grid together with its size fields, selection and one-cell clipboard.
 * ResetGrid builds from MapWidth and MapHeight, while AdoptGrid sets them from the grid it takes.
 * The selection is checked against them before a cell is reached through it.
 */
#include "mapdata/TMapData.h"

#include <utility>

namespace talvor {

TMapData::TMapData()
{
    MapWidth = 10;
    MapHeight = 10;
    SelX = SelY = 0;
    ScrollX = ScrollY = 0;
    ResetGrid();
    InspectorTile = Tiles.At(0, 0);
}

void TMapData::ResetGrid()
{
    try {
        // The new grid is complete before the assignment frees the old one, so a throw here leaves
        // Tiles untouched.
        Tiles = TileGrid::CreateReset(MapWidth, MapHeight);
    } catch (...) {
        // The size must keep describing the grid that is really there.
        if (!Tiles.Empty()) {
            MapWidth = Tiles.Width();
            MapHeight = Tiles.Height();
        }
        throw;
    }
}

void TMapData::AdoptGrid(TileGrid&& grid)
{
    Tiles = std::move(grid);
    MapWidth = Tiles.Width();
    MapHeight = Tiles.Height();
}

bool TMapData::SelectionInGrid() const
{
    return SelX >= 0 && SelY >= 0 && SelX < MapWidth && SelY < MapHeight;
}

TTile* TMapData::SelectedTile()
{
    return SelectionInGrid() ? &Tiles.At(SelX, SelY) : nullptr;
}

void TMapData::PasteTileAt(std::int32_t x, std::int32_t y)
{
    // At does no range check, so x and y must lie inside the grid.
    Tiles.At(x, y) = ClipboardTile;
}

void TMapData::ClearSelectedTile()
{
    if (TTile* tile = SelectedTile())
        *tile = TTile{};
}

void TMapData::CopySelectedTile()
{
    if (const TTile* tile = SelectedTile())
        ClipboardTile = *tile;
}

void TMapData::PasteOnBorders()
{
    // Corners are pasted repeatedly, which is harmless as the clipboard cell stays the same.
    ForEachBorderVisit(MapWidth, MapHeight, [this](std::int32_t x, std::int32_t y) { PasteTileAt(x, y); });
}

void TMapData::PasteAllWalls()
{
    // Grid order is memory order, so this is one pass over the block.
    TTile* cell = Tiles.Data();
    TTile* const end = cell + Tiles.CellCount();
    const TTile clip = ClipboardTile;
    for (; cell != end; ++cell)
        if (cell->Wall)
            *cell = clip;
}

} // namespace talvor
