#include "mapview/MapRender.h"

#include "mapview/MapDrawing.h"
#include "system/MemoryBudget.h"

#include <algorithm>

namespace talvor {

int DefaultCellPixels(std::int32_t width, std::int32_t height)
{
    return std::clamp(4096 / std::max(width, height), 1, 8);
}

std::uint64_t ImageBytes(std::int32_t width, std::int32_t height, int cellPixels)
{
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
    if (2 * width >= pitch) {
        FillImageRect(image, left, top, right, bottom, MarkColour);
        return;
    }
    FillImageRect(image, left, top, right, top + width, MarkColour);
    FillImageRect(image, left, bottom - width, right, bottom, MarkColour);
    FillImageRect(image, left, top, left + width, bottom, MarkColour);
    FillImageRect(image, right - width, top, right, bottom, MarkColour);
}

namespace {

// The drawing's target in an RGB image.
class ImageCanvas : public MapCanvas {
public:
    explicit ImageCanvas(RgbImage& image) : Image(image) {}
    int Width() const override { return Image.Width; }
    int Height() const override { return Image.Height; }

    void FillRect(int left, int top, int right, int bottom, Rgb colour) override
    {
        FillImageRect(Image, left, top, right, bottom, colour);
    }

    // Every pixel whose centre lies within half the pen width of the path
    // through the centres of the points: a wide line with round joins and
    // ends, as the view's canvas draws it.
    void Polyline(const std::vector<PixelPoint>& points, int width, Rgb colour) override
    {
        if (points.empty())
            return;
        int left = points[0].X, right = left, top = points[0].Y, bottom = top;
        for (const PixelPoint& p : points) {
            left = std::min(left, p.X);
            right = std::max(right, p.X);
            top = std::min(top, p.Y);
            bottom = std::max(bottom, p.Y);
        }
        const int reach = width / 2 + 1;
        for (int y = std::max(top - reach, 0); y <= std::min(bottom + reach, Image.Height - 1); ++y)
            for (int x = std::max(left - reach, 0); x <= std::min(right + reach, Image.Width - 1); ++x)
                if (NearPath(points, x, y, width))
                    FillRect(x, y, x + 1, y + 1, colour);
    }

private:
    // Whether pixel (x, y) lies within width / 2 of a segment of the path,
    // in exact integer arithmetic.
    static bool NearPath(const std::vector<PixelPoint>& points, int x, int y, int width)
    {
        const std::int64_t limit = std::int64_t{width} * width; // (2 x half the width) squared
        for (std::size_t i = 0; i < points.size(); ++i) {
            const PixelPoint a = points[i], b = points[i + 1 < points.size() ? i + 1 : i];
            const std::int64_t dx = b.X - a.X, dy = b.Y - a.Y, px = x - a.X, py = y - a.Y;
            const std::int64_t length2 = dx * dx + dy * dy, along = px * dx + py * dy;
            const std::int64_t toA2 = px * px + py * py;
            bool near;
            if (length2 == 0 || along <= 0) {
                near = 4 * toA2 <= limit;
            } else if (along >= length2) {
                const std::int64_t qx = x - b.X, qy = y - b.Y;
                near = 4 * (qx * qx + qy * qy) <= limit;
            } else {
                // The distance to the line squared is toA2 - along^2 / length2.
                near = 4 * (toA2 * length2 - along * along) <= limit * length2;
            }
            if (near)
                return true;
        }
        return false;
    }

    RgbImage& Image;
};

} // namespace

RgbImage RenderMap(const TileGrid& grid, const RenderOptions& options)
{
    RgbImage image;
    const int pitch = options.CellPixels;
    image.Width = grid.Width() * pitch;
    image.Height = grid.Height() * pitch;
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
