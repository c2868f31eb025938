// TForm1: map name, size and game mode settings.
#include "window/Unit1.h"

#include "toolkit/SysUtils.h"

#include <string>
#include <utility>

void TForm1::ClampSizeEdit(TEdit* edit)
{
    // Byte-wise: the empty text, "0" and every text that begins below "0"
    // (space, signs, "$" ...) become "1". Each replacement runs this handler
    // once more, nested, on the new text.
    if (edit->Text() <= std::string("0"))
        edit->SetText("1");
    if (StrToInt(edit->Text()) > talvor::MaxMapExtent)
        edit->SetText("9999");
}

void TForm1::EditXChange(TObject*) { ClampSizeEdit(EditX); }
void TForm1::EditYChange(TObject*) { ClampSizeEdit(EditY); }

void TForm1::BitBtn1Click(TObject*)
{
    const std::int32_t width = StrToInt(EditX->Text());
    const std::int32_t height = StrToInt(EditY->Text());
    auto check = [](std::int32_t value, const std::string& text, const char* what) {
        if (!talvor::IsValidMapExtent(value))
            throw Exception("The map " + std::string(what) + " \"" + text + "\" (" + std::to_string(value)
                            + ") is outside the allowed range of 1 to 9999 cells; the map was not changed");
    };
    check(width, EditX->Text(), "width");
    check(height, EditY->Text(), "height");
    // The new grid is made before anything changes, so a size that cannot
    // be allocated leaves the map, the sizes and the scroll bars as they were.
    talvor::TileGrid grid = talvor::TileGrid::CreateReset(width, height);
    MapWidth = width;
    MapHeight = height;
    SetUpScrollBars();
    ScrollBar1->SetPosition(0);
    ScrollBar2->SetPosition(0);
    ScrollX = 0;
    ScrollY = 0;
    Map.AdoptGrid(std::move(grid)); // the reset grid of the new size
    PaintBox1->Invalidate();
    RefreshInspector();
}
