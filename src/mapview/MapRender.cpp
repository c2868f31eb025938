/*
 * Sizes, limits and paints whole-map images held as three bytes a pixel, row after row. The size
 * functions work from width, height and pixels per cell alone, so a caller can refuse an image
 * before RenderMap allocates it. RenderMap turns its options into a MapDrawing and lets DrawMap
 * paint through an ImageCanvas, whose drawing ends in FillImageRect; MarkCell frames a cell
 * through the same function.
 */
#include "mapview/MapRender.h"

#include "ImageCanvas.h"
#include "mapview/MapDrawing.h"
#include "system/MemoryBudget.h"

#include <algorithm>

namespace talvor {

int DefaultCellPixels(std::int32_t width, std::int32_t height)
{
    // A longer side of 1000 cells gives 4 pixels, 100 gives 40 cut to 8, and 5000 gives 0 raised
    // to 1. One side must be above zero, as the longer one divides.
    return std::clamp(4096 / std::max(width, height), 1, 8);
}

std::uint64_t ImageBytes(std::int32_t width, std::int32_t height, int cellPixels)
{
    // Each factor is widened before multiplying, as the product can pass the range of int: 30000 x
    // 30000 cells at 1 pixel take 2.7 billion bytes.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(cellPixels) * static_cast<std::uint64_t>(height)
           * static_cast<std::uint64_t>(cellPixels) * 3;
}

namespace {

// "an image of W x H pixels", as the messages name one.
std::string ImageText(std::int32_t width, std::int32_t height, int cellPixels)
{
    return "an image of " + std::to_string(std::int64_t{width} * cellPixels) + " x "
        + std::to_string(std::int64_t{height} * cellPixels) + " pixels";
}

} // namespace

void RequireImageMemory(std::int32_t width, std::int32_t height, int cellPixels)
{
    RequireMemory(ImageBytes(width, height, cellPixels), ImageText(width, height, cellPixels));
}

std::string WhyImageTooLarge(std::int32_t width, std::int32_t height, int cellPixels)
{
    const std::int64_t w = std::int64_t{width} * cellPixels, h = std::int64_t{height} * cellPixels;
    if (w > MaxImageSide || h > MaxImageSide || ImageBytes(width, height, cellPixels) > static_cast<std::uint64_t>(MaxImageBytes)) {
        const int fits = static_cast<int>(std::max<std::int64_t>(1, MaxImageSide / std::max(width, height)));
        return ImageText(width, height, cellPixels) + " is larger than the "
               + std::to_string(MaxImageSide) + " pixels a side allowed; use --cell " + std::to_string(fits)
               + " or less";
    }
    return {};
}

void FillImageRect(RgbImage& image, int left, int top, int right, int bottom, Rgb colour)
{
    // Cuts the rectangle to the image, so a caller's may run past an edge; one wholly outside
    // paints nothing.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.Width);
    bottom = std::min(bottom, image.Height);
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = image.Pixels.data()
            + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) + static_cast<std::size_t>(left)) * 3;
        for (int x = left; x < right; ++x) {
            *p++ = colour.Red;
            *p++ = colour.Green;
            *p++ = colour.Blue;
        }
    }
}

int MarkWidth(int pitch)
{
    return std::max(2, pitch / 8);
}

void MarkCell(RgbImage& image, std::int32_t x, std::int32_t y, int pitch)
{
    const int left = x * pitch, top = y * pitch, right = left + pitch, bottom = top + pitch;
    const int width = MarkWidth(pitch);
    // At pitch 4 two bars of 2 pixels fill the cell, so it is painted whole; pitch 5 still leaves
    // 1 pixel of its colour inside.
    if (2 * width >= pitch) {
        FillImageRect(image, left, top, right, bottom, MarkColour);
        return;
    }
    FillImageRect(image, left, top, right, top + width, MarkColour);
    FillImageRect(image, left, bottom - width, right, bottom, MarkColour);
    FillImageRect(image, left, top, left + width, bottom, MarkColour);
    FillImageRect(image, right - width, top, right, bottom, MarkColour);
}

RgbImage RenderMap(const TileGrid& grid, const RenderOptions& options)
{
    RgbImage image;
    const int pitch = options.CellPixels;
    image.Width = grid.Width() * pitch;
    image.Height = grid.Height() * pitch;
    // DrawMap paints the background over every pixel first, so the zeros left here never show.
    image.Pixels.resize(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 3);
    MapDrawing drawing;
    drawing.Columns = grid.Width();
    drawing.Rows = grid.Height();
    drawing.Pitch = pitch;
    drawing.Square = options.Grid && pitch >= 3 ? pitch - 1 : pitch;
    drawing.Selection = options.Select;
    ImageCanvas canvas(image);
    DrawMap(canvas, grid, drawing);
    return image;
}

} // namespace talvor
