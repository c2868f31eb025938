#pragma once

// The map drawing's target in the window: a paint box's canvas.

#include "toolkit/Graphics.h"
#include "mapview/MapDrawing.h"

TColor ToColor(talvor::Rgb rgb);

class TCanvasMapTarget : public talvor::MapCanvas {
public:
    TCanvasMapTarget(TCanvas& canvas, int width, int height) : Canvas(canvas), CanvasWidth(width), CanvasHeight(height) {}
    int Width() const override { return CanvasWidth; }
    int Height() const override { return CanvasHeight; }
    // With the brush, and with a solid pen, as the view has always drawn.
    void FillRect(int left, int top, int right, int bottom, talvor::Rgb colour) override;
    void Polyline(const std::vector<talvor::PixelPoint>& points, int width, talvor::Rgb colour) override;

private:
    TCanvas& Canvas;
    int CanvasWidth, CanvasHeight;
};
