#include "mapview/DiffImage.h"

#include "mapview/MapColours.h"

namespace talvor {

StreamedMapImage::StreamedMapImage(std::int32_t width, std::int32_t height, int cellPixels) : Pitch(cellPixels)
{
    Pixels.Width = width * cellPixels;
    Pixels.Height = height * cellPixels;
    Pixels.Pixels.resize(static_cast<std::size_t>(Pixels.Width) * static_cast<std::size_t>(Pixels.Height) * 3);
}

void StreamedMapImage::Cell(std::int32_t x, std::int32_t y, const TTile& tile, bool changed)
{
    const int left = x * Pitch, top = y * Pitch;
    FillImageRect(Pixels, left, top, left + Pitch, top + Pitch, ColourOf(tile));
    if (changed)
        MarkCell(Pixels, x, y, Pitch);
}

} // namespace talvor
