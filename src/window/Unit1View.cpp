// TForm1: the map view, scrolling and the scroll-bar set-up.
#include "window/Unit1.h"

#include "CanvasMapTarget.h"
#include "mapview/MapDrawing.h"

#include "toolkit/Types.h"

#include <algorithm>
#include <string>

namespace {

constexpr int ViewCells = 20; // columns and rows the view shows at most

} // namespace

void TForm1::PaintBox1Paint(TObject*)
{
    TCanvasMapTarget target(*PaintBox1->Canvas, PaintBox1->Width(), PaintBox1->Height());
    talvor::MapDrawing view;
    view.FirstColumn = ScrollX;
    view.FirstRow = ScrollY;
    // A 12-column map draws 12 columns and a 50-column map draws 20, starting at the scroll
    // offset.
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
    SelectionClicked();
}

void TForm1::SelectionClicked()
{
    PaintBox1->Invalidate();
    RefreshInspector();
}

void TForm1::ShowCell(std::int32_t x, std::int32_t y)
{
    const std::string outside = CellOutsideMapText(x, y, MapWidth, MapHeight);
    if (!outside.empty())
        throw Exception("Cannot show the cell: " + outside);
    // The cell in the middle of the view where the bars can put it there;
    // a bar moved runs its handler, which scrolls the view.
    auto scrollTo = [](TScrollBar* bar, std::int32_t cell) {
        if (bar->Enabled())
            bar->SetPosition(std::clamp(cell - ViewCells / 2, 0, bar->Max()));
    };
    scrollTo(ScrollBar1, x);
    scrollTo(ScrollBar2, y);
    SelX = x;
    SelY = y;
    SelectionClicked();
}

std::string CellOutsideMapText(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (x >= 0 && y >= 0 && x < width && y < height)
        return {};
    return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the map, which is "
        + std::to_string(width) + " x " + std::to_string(height) + " cells: X runs from 0 to "
        + std::to_string(width - 1) + " and Y from 0 to " + std::to_string(height - 1);
}

void TForm1::ScrollBar1Change(TObject*)
{
    // The selection is held in map cells, so scrolling doesn't move it to another cell.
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
            // With 50 columns Max is 30, and the last position shows columns 30 to 49.
            bar->SetMax(extent - ViewCells);
            bar->SetPageSize(1);
        } else {
            // Max and position stay as they were; callers zero the position and offsets
            // themselves.
            bar->SetEnabled(false);
        }
    };
    setUp(ScrollBar1, MapWidth);
    setUp(ScrollBar2, MapHeight);
}
