#pragma once

#include "mapdata/TTile.h"
#include "mapdata/TileGrid.h"

#include <cstdint>

namespace talvor {

// The cells Paste To Borders visits, in its order: for each column the top
// then the bottom row, then for each row the left then the right column.
// Corners (and every cell of a map one cell wide or high) come more than once.
template <typename Visit>
void ForEachBorderVisit(std::int32_t width, std::int32_t height, Visit visit)
{
    for (std::int32_t x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (std::int32_t y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
}

// The map being edited and the editor state that goes with it: size, game
// mode, grid, selection, scroll position and the one-cell clipboard. The
// main window holds one of these and forwards to it; it needs no window, so
// tests and tools drive it directly.
class TMapData {
public:
    // A 10 x 10 reset map, selection and scroll at (0, 0), an empty
    // clipboard, and InspectorTile a copy of cell (0, 0).
    TMapData();

    std::int32_t MapWidth = 0;
    std::int32_t MapHeight = 0;
    bool CaptureTheFlag = false;
    TileGrid Tiles;
    TTile InspectorTile;
    TTile ClipboardTile;
    std::int32_t SelX = 0;
    std::int32_t SelY = 0;
    std::int32_t ScrollX = 0;
    std::int32_t ScrollY = 0;

    // Replaces the grid by a reset grid of MapWidth x MapHeight. If that
    // grid cannot be made, the old grid stays, MapWidth and MapHeight go back
    // to its size, and GridAllocationError (or std::invalid_argument for a
    // size outside 1..9999) is raised.
    void ResetGrid();
    // Takes a grid made elsewhere (a loaded map) and its size.
    void AdoptGrid(TileGrid&& grid);

    void PasteTileAt(std::int32_t x, std::int32_t y);
    void ClearSelectedTile();
    void CopySelectedTile();

    // The selection addresses a cell only while it lies inside the grid.
    bool SelectionInGrid() const;
    TTile* SelectedTile(); // nullptr while the selection lies outside the grid

    // Paste To Borders: top and bottom rows column by column, then the left
    // and right columns row by row.
    void PasteOnBorders();
    // Paste All Walls: every cell in grid order, pasting over those that are
    // walls at their turn.
    void PasteAllWalls();
};

} // namespace talvor
