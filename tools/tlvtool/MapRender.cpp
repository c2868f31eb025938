/*
 * Draws a map as an RGB image, each cell a square of one colour. The sizing functions come first:
 * they offer a default scale and explain why a scale would give too large an image. RenderMap then
 * fills the cells column by column through Fill and outlines the selected one, if there is one. It
 * does not check the size itself, so a caller has to ask WhyImageTooLarge beforehand.
 */
#include "MapRender.h"

#include "CellColours.h"

#include <algorithm>

namespace talvor {

// Aims at 4096 pixels on the longer side, rounded down: 100 cells get 40 pixels each, 4000 in all.
// Beyond 4096 cells it stays at 1. At least one side must be above zero, or this divides by zero.
int DefaultCellPixels(std::int32_t width, std::int32_t height)
{
    return std::max(1, 4096 / std::max(width, height));
}

std::uint64_t ImageBytes(std::int32_t width, std::int32_t height, int cellPixels)
{
    // Each factor is widened before multiplying, so the product is not worked out in 32 bits. The
    // 3 is the bytes of a pixel.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(cellPixels) * static_cast<std::uint64_t>(height)
           * static_cast<std::uint64_t>(cellPixels) * 3;
}

std::string WhyImageTooLarge(std::int32_t width, std::int32_t height, int cellPixels)
{
    // Taken in 64 bits, as a wide map times a large cell size can go past 32.
    const std::int64_t w = std::int64_t{width} * cellPixels, h = std::int64_t{height} * cellPixels;
    if (w > MaxImageSide || h > MaxImageSide || ImageBytes(width, height, cellPixels) > static_cast<std::uint64_t>(MaxImageBytes)) {
        const int fits = static_cast<int>(std::max<std::int64_t>(1, MaxImageSide / std::max(width, height)));
        return "an image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than the "
               + std::to_string(MaxImageSide) + " pixels a side allowed; use --cell " + std::to_string(fits)
               + " or less";
    }
    return {};
}

namespace {

// `right` and `bottom` are exclusive. The rectangle is cut to the image first, so a cell or
// outline pixel at the border cannot write outside the buffer.
void Fill(RgbImage& image, int left, int top, int right, int bottom, Rgb colour)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.Width);
    bottom = std::min(bottom, image.Height);
    for (int y = top; y < bottom; ++y) {
        // Rows follow each other without padding, so pixel (left, y) is y * Width + left pixels
        // in, at 3 bytes each.
        std::uint8_t* p = image.Pixels.data() + (static_cast<std::size_t>(y) * image.Width + left) * 3;
        for (int x = left; x < right; ++x) {
            *p++ = colour.Red;
            *p++ = colour.Green;
            *p++ = colour.Blue;
        }
    }
}

// Squared distance, times 4, from pixel (x, y) to the segment from (ax, ay)
// to (bx, by), the segment running along an axis.
std::int64_t DistanceSquared(int x, int y, int ax, int ay, int bx, int by)
{
    // A segment along an axis fills its own bounding box, so clamping each coordinate gives its
    // nearest point. The result is in plain pixels squared; Outline multiplies it by 4.
    const int cx = std::clamp(x, std::min(ax, bx), std::max(ax, bx));
    const int cy = std::clamp(y, std::min(ay, by), std::max(ay, by));
    const std::int64_t dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy;
}

// The outline: every pixel whose centre lies within half the pen width of
// the closed square path through the pixel centres of its corners (a wide
// line with round joins, as the view draws it).
void Outline(RgbImage& image, int left, int top, int right, int bottom)
{
    const int half = SelectionPenWidth / 2; // 2: the band is 5 pixels wide
    const std::int64_t reach = static_cast<std::int64_t>(SelectionPenWidth) * SelectionPenWidth; // (2.5 * 2)^2
    const int segments[4][4] = {{left, top, left, bottom}, {left, bottom, right, bottom},
                                {right, bottom, right, top}, {right, top, left, top}};
    for (int y = top - half; y <= bottom + half; ++y) {
        if (y < 0 || y >= image.Height)
            continue;
        for (int x = left - half; x <= right + half; ++x) {
            if (x < 0 || x >= image.Width)
                continue;
            // Both sides are scaled by 4 to stay in whole numbers. Past a corner, a pixel 2 across
            // and 1 down gives 4 * 5 = 20, within 25, while 2 and 2 gives 32 and is left out,
            // which rounds the corner.
            bool inside = false;
            for (const auto& s : segments)
                inside = inside || 4 * DistanceSquared(x, y, s[0], s[1], s[2], s[3]) <= reach;
            if (inside)
                Fill(image, x, y, x + 1, y + 1, CellColour::Selection);
        }
    }
}

} // namespace

RgbImage RenderMap(const TileGrid& grid, const RenderOptions& options)
{
    RgbImage image;
    const int pitch = options.CellPixels;
    image.Width = grid.Width() * pitch;
    image.Height = grid.Height() * pitch;
    image.Pixels.assign(static_cast<std::size_t>(image.Width) * image.Height * 3, 255); // white background
    // With the grid on, a pitch of 10 fills 9 pixels and leaves the last column and row of each
    // cell white as the line. Under 3 pixels the line is dropped, as it would take up half the
    // cell or more.
    const int square = options.Grid && pitch >= 3 ? pitch - 1 : pitch;
    for (std::int32_t x = 0; x < grid.Width(); ++x) {
        for (std::int32_t y = 0; y < grid.Height(); ++y) {
            const int left = x * pitch, top = y * pitch;
            Fill(image, left, top, left + square, top + square, ColourOf(grid.At(x, y)));
            if (options.Select && options.Select->first == x && options.Select->second == y)
                Outline(image, left, top, left + square - 1, top + square - 1);
        }
    }
    return image;
}

} // namespace talvor
