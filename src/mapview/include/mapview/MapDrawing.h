#pragma once

#include "mapview/MapColours.h"
#include "mapdata/TileGrid.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace talvor {

// The view's cell geometry: squares of 32 x 32 pixels at a pitch of 33, so
// one white pixel line separates neighbours; the selection outline is 5
// pixels wide.
inline constexpr int CellPitch = 33;
inline constexpr int CellSize = 32;
inline constexpr int SelectionPenWidth = 5;

struct PixelPoint {
    int X = 0, Y = 0;
};

// What drawing a map needs of a surface: the window's canvas, or an image.
class MapCanvas {
public:
    virtual ~MapCanvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Fills the pixels from (left, top) up to, not including, (right, bottom).
    virtual void FillRect(int left, int top, int right, int bottom, Rgb colour) = 0;
    // A line `width` pixels wide through the centres of the pixels `points`,
    // with round joins and ends.
    virtual void Polyline(const std::vector<PixelPoint>& points, int width, Rgb colour) = 0;
};

// Which cells to draw, and at what size.
struct MapDrawing {
    std::int32_t FirstColumn = 0; // the map cell drawn at the top left
    std::int32_t FirstRow = 0;
    std::int32_t Columns = 0;     // how many cells across and down
    std::int32_t Rows = 0;
    int Pitch = CellPitch;        // pixels from one cell to the next
    int Square = CellSize;        // pixels of each cell's square; the rest of the pitch stays background
    int OutlineWidth = SelectionPenWidth;
    std::optional<std::pair<std::int32_t, std::int32_t>> Selection; // the map cell to outline
};

// Fills the whole canvas with the background, then draws the cells column
// by column, each a square in its colour. The selected cell's outline goes
// right after its own square, so the squares drawn later cover the part of
// the wide line that reaches into them and the earlier ones keep it. Cells
// outside the grid are never read.
void DrawMap(MapCanvas& canvas, const TileGrid& grid, const MapDrawing& drawing);

// The selection's outline around the square whose top left pixel is
// (left, top), as DrawMap draws it right after that square.
void DrawSelectionOutline(MapCanvas& canvas, int left, int top, const MapDrawing& drawing);

} // namespace talvor
