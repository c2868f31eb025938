/*
 * Paints a map into an RGB image from cells that arrive one at a time, so no grid is needed. The
 * constructor fixes the geometry and allocates the pixels; Cell then paints the square, the
 * selection's outline when its cell comes, and last the mark. A mark has to lie over the outline
 * but may be asked for earlier, so Mark keeps those the outline could reach and Cell paints them
 * again after it.
 */
#include "mapview/DiffImage.h"

#include "ImageCanvas.h"
#include "mapview/MapColours.h"

#include <algorithm>
#include <cstring>

namespace talvor {

StreamedMapImage::StreamedMapImage(std::int32_t width, std::int32_t height, int cellPixels)
    : StreamedMapImage(width, height, RenderOptions {cellPixels, false, std::nullopt})
{
}

StreamedMapImage::StreamedMapImage(std::int32_t width, std::int32_t height, const RenderOptions& options)
{
    const int pitch = options.CellPixels;
    Pixels.Width = width * pitch;
    Pixels.Height = height * pitch;
    Drawing.Columns = width;
    Drawing.Rows = height;
    Drawing.Pitch = pitch;
    // Below a pitch of 3 there is no room for a line: with Grid, 8 gives squares of 7 pixels,
    // while 2 keeps 2.
    Drawing.Square = options.Grid && pitch >= 3 ? pitch - 1 : pitch;
    Drawing.Selection = options.Select;
    const std::size_t bytes = static_cast<std::size_t>(Pixels.Width) * static_cast<std::size_t>(Pixels.Height) * 3;
    // The squares cover every pixel but the lines between them, which show
    // the background.
    if (Drawing.Square == pitch)
        Pixels.Pixels.resize(bytes);
    else
        Pixels.Pixels.assign(bytes, BackgroundColour.Red); // the background is white: every byte 255
    static_assert(BackgroundColour.Red == 255 && BackgroundColour.Green == 255 && BackgroundColour.Blue == 255);
}

void StreamedMapImage::Cell(std::int32_t x, std::int32_t y, const TTile& tile, bool marked)
{
    const int left = x * Drawing.Pitch, top = y * Drawing.Pitch;
    const Rgb colour = ColourOf(tile);
    // Writes the pixel without the clipping FillImageRect does, so x and y must lie inside the
    // map.
    if (Drawing.Pitch == 1) {
        std::uint8_t* p = Pixels.Pixels.data()
            + (static_cast<std::size_t>(top) * static_cast<std::size_t>(Pixels.Width) + static_cast<std::size_t>(left)) * 3;
        p[0] = colour.Red;
        p[1] = colour.Green;
        p[2] = colour.Blue;
    } else {
        FillImageRect(Pixels, left, top, left + Drawing.Square, top + Drawing.Square, colour);
    }
    if (Drawing.Selection && Drawing.Selection->first == x && Drawing.Selection->second == y) {
        ImageCanvas canvas(Pixels);
        DrawSelectionOutline(canvas, left, top, Drawing);
        OutlineDrawn = true;
        for (const auto& [markX, markY] : MarksUnderOutline)
            MarkCell(Pixels, markX, markY, Drawing.Pitch);
        MarksUnderOutline.clear();
    }
    // Comes after the outline, so the selected cell's own mark shows over it.
    if (marked)
        Mark(x, y);
}

bool StreamedMapImage::UnderOutline(std::int32_t x, std::int32_t y) const
{
    if (!Drawing.Selection || OutlineDrawn)
        return false;
    // The outline's pixels lie within half its width (and one pixel more)
    // of its square's edge pixels.
    const std::int64_t pitch = Drawing.Pitch, reach = Drawing.OutlineWidth / 2 + 1;
    const std::int64_t left = Drawing.Selection->first * pitch, top = Drawing.Selection->second * pitch;
    const std::int64_t right = left + Drawing.Square - 1, bottom = top + Drawing.Square - 1;
    const std::int64_t cellLeft = x * pitch, cellTop = y * pitch;
    // With pitch 8, squares of 8 and outline width 5, reach is 3: a selection in column 10 covers
    // pixels 80 to 87, so columns 9 to 11 count and column 12, from pixel 96, does not.
    return cellLeft + pitch - 1 >= left - reach && cellLeft <= right + reach && cellTop + pitch - 1 >= top - reach
           && cellTop <= bottom + reach;
}

void StreamedMapImage::Mark(std::int32_t x, std::int32_t y)
{
    MarkCell(Pixels, x, y, Drawing.Pitch);
    if (UnderOutline(x, y))
        MarksUnderOutline.emplace_back(x, y);
}

} // namespace talvor
