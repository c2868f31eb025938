// TForm1: the one-cell clipboard commands.
#include "window/Unit1.h"

void TForm1::PasteAtSelection()
{
    if (Map.SelectionInGrid())
        PasteTileAt(SelX, SelY);
    PaintBox1->Invalidate();
    RefreshInspector();
}

void TForm1::Copy1Click(TObject*) { CopySelectedTile(); }

// Cut and Delete leave the repaint to the refresh: the boxes that change
// with the emptied cell ask for it.
void TForm1::Cut1Click(TObject*)
{
    CopySelectedTile();
    ClearSelectedTile();
    RefreshInspector();
}

void TForm1::Delete1Click(TObject*)
{
    ClearSelectedTile();
    RefreshInspector();
}

void TForm1::Paste1Click(TObject*) { PasteAtSelection(); }

void TForm1::PasteOnBorders1Click(TObject*)
{
    Map.PasteOnBorders();
    RefreshInspector();
    PaintBox1->Invalidate();
}

void TForm1::PasteAllWalls1Click(TObject*)
{
    Map.PasteAllWalls();
    RefreshInspector();
    PaintBox1->Invalidate();
}
