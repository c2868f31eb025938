// TForm1: the map view, scrolling and the scroll-bar set-up.
#include "window/Unit1.h"

#include "CanvasMapTarget.h"
#include "mapview/MapDrawing.h"

#include <algorithm>

namespace {

constexpr int ViewCells = 20; // columns and rows the view shows at most

} // namespace

void TForm1::PaintBox1Paint(TObject*)
{
    TCanvasMapTarget target(*PaintBox1->Canvas, PaintBox1->Width(), PaintBox1->Height());
    talvor::MapDrawing view;
    view.FirstColumn = ScrollX;
    view.FirstRow = ScrollY;
    view.Columns = std::min(ViewCells, MapWidth);
    view.Rows = std::min(ViewCells, MapHeight);
    view.Selection = std::make_pair(SelX, SelY);
    talvor::DrawMap(target, Tiles, view);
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
