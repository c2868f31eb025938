#pragma once

#include "TTile.h"
#include "TileGrid.h"

#include <cstdint>

namespace talvor {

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
