/*
 * Passes the map drawing's calls on to the toolkit's canvas, converting colours and points on the
 * way.
 */
#include "CanvasMapTarget.h"

TColor ToColor(talvor::Rgb rgb) { return TColor {rgb.Red, rgb.Green, rgb.Blue}; }

void TCanvasMapTarget::FillRect(int left, int top, int right, int bottom, talvor::Rgb colour)
{
    Canvas.Brush.Color = ToColor(colour);
    Canvas.FillRect(TRect {left, top, right, bottom});
}

void TCanvasMapTarget::Polyline(const std::vector<talvor::PixelPoint>& points, int width, talvor::Rgb colour)
{
    // The pen belongs to the canvas and keeps its settings, so each call sets all three.
    Canvas.Pen.Style = TPenStyle::psSolid;
    Canvas.Pen.Width = width;
    Canvas.Pen.Color = ToColor(colour);
    std::vector<TPoint> path;
    path.reserve(points.size());
    for (const talvor::PixelPoint& point : points)
        path.push_back(TPoint {point.X, point.Y});
    Canvas.Polyline(path);
}
