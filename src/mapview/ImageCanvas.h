#pragma once

// The drawing's target in an RGB image, for the whole-map images.

#include "mapview/MapDrawing.h"
#include "mapview/MapRender.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace talvor {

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

} // namespace talvor
