// TForm1: the texture lists.
#include "window/Unit1.h"

#include "mapfile/MapNames.h"
#include "toolkit/SysUtils.h"

void TForm1::Add1Click(TObject*)
{
    OpenDialog1->DefaultExt = "bmp";
    OpenDialog1->Filter = "Bitmaps (*.bmp)|*.bmp";
    if (!OpenDialog1->Execute())
        return;
    const std::string name = talvor::TextureNameOfFile(OpenDialog1->FileName);
    const std::string why = talvor::WhyNameWillNotReadBack(name);
    if (!why.empty())
        throw Exception("Cannot add the texture \"" + talvor::PrintableName(name)
                        + "\": a map file could not keep its name, as " + why);
    // One list of names behind ComboBoxTop, ComboBoxNorth, ComboBoxSouth,
    // ComboBoxEast and ComboBoxWest: the name is added to all five.
    ComboBoxTop->Items()->Add(name);
}

void TForm1::Clear1Click(TObject*)
{
    // All five lists are emptied; texture indices in the cells stay as they are.
    ComboBoxTop->Items()->Clear();
    RefreshInspector();
}
