// TForm1: the texture lists.
#include "Unit1.h"

#include "MapNames.h"
#include "SysUtils.h"

void TForm1::Add1Click(TObject*)
{
    OpenDialog1->DefaultExt = "bmp";
    OpenDialog1->Filter = "Bitmaps (*.bmp)|*.bmp";
    if (!OpenDialog1->Execute())
        return;
    const std::string name = ExtractFileName(OpenDialog1->FileName);
    const std::string why = talvor::WhyNameWillNotReadBack(name);
    if (!why.empty())
        throw Exception("Cannot add the texture \"" + talvor::PrintableName(name)
                        + "\": a map file could not keep its name, as " + why);
    for (TComboBox* list : {ComboBoxTop, ComboBoxNorth, ComboBoxSouth, ComboBoxEast, ComboBoxWest})
        list->AddItem(name);
}

void TForm1::Clear1Click(TObject*)
{
    // Texture indices in the cells stay as they are.
    for (TComboBox* list : {ComboBoxTop, ComboBoxNorth, ComboBoxSouth, ComboBoxEast, ComboBoxWest})
        list->ClearItems();
    RefreshInspector();
}
