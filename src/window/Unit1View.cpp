// TForm1: the map view, scrolling and the scroll-bar set-up.
#include "Unit1.h"

#include "CellColours.h"

#include <algorithm>

namespace {

TColor ToColor(talvor::Rgb rgb) { return TColor {rgb.Red, rgb.Green, rgb.Blue}; }

constexpr int ViewCells = 20; // columns and rows the view shows at most

} // namespace

void TForm1::PaintBox1Paint(TObject*)
{
    using talvor::CellPitch;
    TCanvas& canvas = *PaintBox1->Canvas;
    canvas.Brush.Color = clWhite;
    canvas.FillRect(TRect{0, 0, PaintBox1->Width(), PaintBox1->Height()});

    // The grid carries its own size; the view never reads past it.
    const int columns = std::min({ViewCells, MapWidth, Tiles.Width() - ScrollX});
    const int rows = std::min({ViewCells, MapHeight, Tiles.Height() - ScrollY});
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const TTile& tile = Tiles.At(ScrollX + i, ScrollY + j);
            canvas.Brush.Color = ToColor(talvor::ColourOf(tile));
            const int left = CellPitch * i, top = CellPitch * j;
            canvas.FillRect(TRect{left, top, left + talvor::CellSize, top + talvor::CellSize});
            // The outline goes right after its own square, so the squares
            // drawn later cover the part of the wide line that reaches them.
            if (SelX - ScrollX == i && SelY - ScrollY == j) {
                canvas.Pen.Style = TPenStyle::psSolid;
                canvas.Pen.Width = talvor::SelectionPenWidth;
                canvas.Pen.Color = clYellow;
                const int right = left + talvor::CellSize - 1, bottom = top + talvor::CellSize - 1;
                canvas.Polyline({{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}});
            }
        }
    }
}

void TForm1::PaintBox1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    const int column = X / talvor::CellPitch;
    const int row = Y / talvor::CellPitch;
    if (X >= 0 && Y >= 0 && column < MapWidth && row < MapHeight) {
        SelX = column + ScrollX;
        SelY = row + ScrollY;
    }
    PaintBox1->Invalidate();
    RefreshInspector();
}

void TForm1::ScrollBar1Change(TObject*)
{
    ScrollX = ScrollBar1->Position();
    PaintBox1->Invalidate();
}

void TForm1::ScrollBar2Change(TObject*)
{
    ScrollY = ScrollBar2->Position();
    PaintBox1->Invalidate();
}

void TForm1::SetUpScrollBars()
{
    // Max before PageSize: Max = extent - 20 is at least 1, never below 1.
    auto setUp = [](TScrollBar* bar, int extent) {
        if (extent > ViewCells) {
            bar->SetEnabled(true);
            bar->SetMax(extent - ViewCells);
            bar->SetPageSize(1);
        } else {
            bar->SetEnabled(false);
        }
    };
    setUp(ScrollBar1, MapWidth);
    setUp(ScrollBar2, MapHeight);
}
