// TForm1: the Load and Save commands.
#include "Unit1.h"

#include "Application.h"
#include "MapFileIO.h"
#include "NameText.h"

#include <string>
#include <utility>

namespace {

void RequireReadableName(const std::string& name, const std::string& what)
{
    const std::string why = WhyNameWillNotReadBack(name);
    if (!why.empty())
        throw Exception("Cannot save: the " + what + " \"" + name + "\" would not read back from the map file, as "
                        + why + ". Nothing was written");
}

} // namespace

void TForm1::Save1Click(TObject*)
{
    if (!SaveDialog1->Execute())
        return;
    const std::string name = Edit2->Text();
    const std::vector<std::string>& textures = ComboBoxNorth->Items();
    RequireReadableName(name, "map name");
    for (const std::string& texture : textures)
        RequireReadableName(texture, "texture name");
    TBusyCursor busy;
    // Written to a temporary file and renamed over the old one only when
    // complete: a failure leaves the old file as it was and says why.
    talvor::SaveMapToPath(SaveDialog1->FileName, talvor::MapFileView{name, textures, CaptureTheFlag, Tiles});
}

void TForm1::Load1Click(TObject*)
{
    OpenDialog1->DefaultExt = ".tlv";
    OpenDialog1->Filter = ".tlv";
    if (!OpenDialog1->Execute()) {
        PaintBox1->Invalidate();
        RefreshInspector();
        return;
    }
    LoadMapFile(OpenDialog1->FileName);
}

void TForm1::LoadMapFile(const std::string& path)
{
    OpenDialog1->FileName = path; // offered again by the next Load
    ScrollBar1->SetPosition(0);
    ScrollBar2->SetPosition(0);
    ScrollX = 0;
    ScrollY = 0;

    // The whole file is read into a map of its own first: a file that cannot
    // be opened or is refused changes nothing and says why.
    talvor::MapReadResult result;
    {
        TBusyCursor busy;
        result = talvor::LoadMapFromPath(path);
    }
    talvor::MapFileContents& loaded = result.Map;
    Edit2->SetText(NameForDisplay(loaded.Name));
    MapWidth = loaded.Tiles.Width();
    EditX->SetText(std::to_string(MapWidth));
    MapHeight = loaded.Tiles.Height();
    EditY->SetText(std::to_string(MapHeight));
    CaptureTheFlag = loaded.CaptureTheFlag; // the check box stays as the user left it
    SetUpScrollBars();
    TComboBox* const lists[] = {ComboBoxTop, ComboBoxNorth, ComboBoxSouth, ComboBoxEast, ComboBoxWest};
    for (TComboBox* list : lists)
        list->ClearItems();
    for (const std::string& texture : loaded.Textures) {
        const std::string shown = NameForDisplay(texture);
        for (TComboBox* list : lists)
            list->AddItem(shown);
    }
    Map.AdoptGrid(std::move(loaded.Tiles));

    // A short file still shows the map that is now in memory.
    PaintBox1->Invalidate();
    RefreshInspector();
    if (result.EarlyEnd)
        Application->ShowWarning("\"" + path + "\" ended after " + std::to_string(result.CellsRead)
                                 + " of " + std::to_string(Tiles.CellCount())
                                 + " cells; the cells missing from the file are plain floor ringed by walls, as in a new map");
}
