/*
 * Draws the part of a grid that a MapDrawing describes onto a canvas: background first, then the
 * squares, with the selected cell's outline in between.
 */
#include "mapview/MapDrawing.h"

#include <algorithm>

namespace talvor {

void DrawMap(MapCanvas& canvas, const TileGrid& grid, const MapDrawing& drawing)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), BackgroundColour);
    if (drawing.FirstColumn < 0 || drawing.FirstRow < 0)
        return;
    // Cut to the cells the grid has: 20 columns asked from column 95 of 100 draw 5, and a start
    // past the edge gives a count that runs no loop.
    const std::int32_t columns = std::min(drawing.Columns, grid.Width() - drawing.FirstColumn);
    const std::int32_t rows = std::min(drawing.Rows, grid.Height() - drawing.FirstRow);
    for (std::int32_t i = 0; i < columns; ++i) {
        for (std::int32_t j = 0; j < rows; ++j) {
            const std::int32_t x = drawing.FirstColumn + i, y = drawing.FirstRow + j;
            const int left = drawing.Pitch * i, top = drawing.Pitch * j;
            canvas.FillRect(left, top, left + drawing.Square, top + drawing.Square, ColourOf(grid.At(x, y)));
            if (drawing.Selection && drawing.Selection->first == x && drawing.Selection->second == y)
                DrawSelectionOutline(canvas, left, top, drawing);
        }
    }
}

void DrawSelectionOutline(MapCanvas& canvas, int left, int top, const MapDrawing& drawing)
{
    const int right = left + drawing.Square - 1, bottom = top + drawing.Square - 1;
    // Returns to its first point to close the frame, which runs through the square's outermost
    // pixels.
    canvas.Polyline({{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}}, drawing.OutlineWidth,
                    SelectionColour);
}

} // namespace talvor
