/*
 * Paints a map into an RGB image one cell at a time, each cell a square at its own place, so cells
 * may come in any order.
 */
#include "DiffImage.h"

#include "MapColours.h"

namespace talvor {

StreamedMapImage::StreamedMapImage(std::int32_t width, std::int32_t height, int cellPixels) : Pitch(cellPixels)
{
    Pixels.Width = width * cellPixels;
    Pixels.Height = height * cellPixels;
    // Three bytes a pixel, multiplied as size_t so that the product does not overflow int.
    Pixels.Pixels.resize(static_cast<std::size_t>(Pixels.Width) * static_cast<std::size_t>(Pixels.Height) * 3);
}

void StreamedMapImage::Fill(int left, int top, int right, int bottom, Rgb colour)
{
    FillImageRect(Pixels, left, top, right, bottom, colour);
}

void StreamedMapImage::Cell(std::int32_t x, std::int32_t y, const TTile& tile, bool changed)
{
    const int left = x * Pitch, top = y * Pitch, right = left + Pitch, bottom = top + Pitch;
    // Under 3 pixels a frame would cover the whole square and leave no tile colour.
    if (changed && Pitch < 3) {
        Fill(left, top, right, bottom, ChangedCellColour);
        return;
    }
    Fill(left, top, right, bottom, ColourOf(tile));
    if (changed) {
        Fill(left, top, right, top + 1, ChangedCellColour);
        Fill(left, bottom - 1, right, bottom, ChangedCellColour);
        Fill(left, top, left + 1, bottom, ChangedCellColour);
        Fill(right - 1, top, right, bottom, ChangedCellColour);
    }
}

} // namespace talvor
