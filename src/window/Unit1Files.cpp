// TForm1: the Load and Save commands.
#include "window/Unit1.h"

#include "toolkit/Application.h"
#include "toolkit/BackgroundWork.h"
#include "mapfile/CellsNotKept.h"
#include "mapfile/EarlyEnd.h"
#include "mapfile/MapFileIO.h"
#include "mapfile/MapNames.h"
#include "toolkit/SysUtils.h"

#include <string>
#include <utility>

namespace {

// The file layer's progress reports, passed on to the background work.
class ProgressToWork : public talvor::ProgressSink {
public:
    explicit ProgressToWork(TBackgroundWork::TProgress& progress) : Progress(progress) {}
    bool Report(std::uint64_t done, std::uint64_t total) override { return Progress.Report(done, total); }

private:
    TBackgroundWork::TProgress& Progress;
};

void RequireReadableName(const std::string& name, const std::string& what)
{
    const std::string why = talvor::WhyNameWillNotReadBack(name);
    if (!why.empty())
        throw Exception("Cannot save: the " + what + " \"" + talvor::PrintableName(name)
                        + "\" would not read back from the map file, as " + why + ". Nothing was written");
}

// "3 cells have WHAT, the first at cell (2, 7)" or "1 cell has WHAT at cell (2, 7)".
// Built up in steps: GCC 12 misreads "..." + string + "..." at -O3 (-Wrestrict).
std::string CountedCells(const talvor::CellGroup& cells, const std::string& what)
{
    const bool one = cells.Count == 1;
    std::string text = std::to_string(cells.Count);
    text += one ? " cell has " : " cells have ";
    text += what;
    text += one ? " at cell (" : ", the first at cell (";
    text += std::to_string(cells.FirstX);
    text += ", ";
    text += std::to_string(cells.FirstY);
    text += ")";
    return text;
}

} // namespace

talvor::TextureList TextureNames(const TStrings& names)
{
    talvor::TextureList list;
    for (int i = 0; i < names.Count(); ++i)
        list.push_back(names[i]);
    return list;
}

void TForm1::Save1Click(TObject*)
{
    if (!SaveDialog1->Execute())
        return;
    // The bytes the controls hold: a name loaded from a file and not edited
    // is written back exactly as it was read.
    const std::string name = Edit2->Text();
    RequireReadableName(name, "map name");
    const TStrings& names = *ComboBoxNorth->Items();
    for (int i = 0; i < names.Count(); ++i)
        RequireReadableName(std::string(names[i]), "texture name");
    const talvor::TextureList textures = TextureNames(names);
    // Written to a temporary file and renamed over the old one only when
    // complete: a failure leaves the old file as it was and says why. The
    // work runs beside the event loop; the map cannot be edited meanwhile.
    const std::string path = SaveDialog1->FileName;
    talvor::SaveResult saved;
    talvor::CellsNotKept notKept;
    try {
        TBackgroundWork::Run(this, "Saving", ExtractFileName(path), [&](TBackgroundWork::TProgress& progress) {
            ProgressToWork sink(progress);
            saved = talvor::SaveMapToPath(path, talvor::MapFileView{name, textures, CaptureTheFlag, Tiles}, &sink);
            notKept = talvor::FindCellsNotKept(Tiles);
        });
    } catch (const talvor::OperationCancelled&) {
        return; // the user cancelled: the old file is as it was
    }
    for (const std::string& note : saved.Notes)
        Application->ShowWarning(note);
    WarnCellsNotKept(path, notKept);
}

void TForm1::WarnCellsNotKept(const std::string& path, const talvor::CellsNotKept& cells)
{
    const talvor::CellGroup& withoutKind = cells.PowerUpsWithoutKind;
    const talvor::CellGroup& withoutSpawn = cells.KindsWithoutPowerUp;
    if (withoutKind.Count == 0 && withoutSpawn.Count == 0)
        return;
    std::string text = "\"";
    text += path;
    text += "\" was saved, but the map file stores a power-up only as its kind.";
    if (withoutKind.Count > 0) {
        text += " ";
        text += CountedCells(withoutKind, "\"Power-Up Spawn\" ticked with no power-up chosen");
        text += withoutKind.Count == 1 ? ": it is" : ": they are";
        text += " stored without a power-up.";
    }
    if (withoutSpawn.Count > 0) {
        text += " ";
        text += CountedCells(withoutSpawn, "a power-up chosen with \"Power-Up Spawn\" unticked");
        text += withoutSpawn.Count == 1 ? ": it will read back as a power-up spawn."
                                        : ": they will read back as power-up spawns.";
    }
    Application->ShowWarning(text);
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

bool TForm1::LoadMapFile(const std::string& path)
{
    OpenDialog1->FileName = path; // offered again by the next Load
    ScrollBar1->SetPosition(0);
    ScrollBar2->SetPosition(0);
    ScrollX = 0;
    ScrollY = 0;

    // The whole file is read into a map of its own first, beside the event
    // loop: a file that cannot be opened or is refused, or a cancelled load,
    // changes nothing, and nothing the window shows changes until the map is
    // complete.
    talvor::MapReadResult result;
    try {
        TBackgroundWork::Run(this, "Loading", ExtractFileName(path), [&](TBackgroundWork::TProgress& progress) {
            ProgressToWork sink(progress);
            result = talvor::LoadMapFromPath(path, &sink);
        });
    } catch (const talvor::OperationCancelled&) {
        return false;
    }
    const std::string offTheirLines = talvor::CellsOffTheirLinesText(result);
    const talvor::CellsEnd end = talvor::EndOf(result); // before the grid moves into the window
    talvor::MapFileContents& loaded = result.Map;
    Edit2->SetText(loaded.Name); // the name's bytes, shown as TextBytes.h says
    MapWidth = loaded.Tiles.Width();
    EditX->SetText(std::to_string(MapWidth));
    MapHeight = loaded.Tiles.Height();
    EditY->SetText(std::to_string(MapHeight));
    // The box shows the loaded game mode, as if the user had clicked it: its
    // handler stores CaptureTheFlag and applies the enabling rules. A box that
    // already shows it runs nothing, and then the field holds it already.
    CheckBoxCapture->SetChecked(loaded.CaptureTheFlag);
    CaptureTheFlag = loaded.CaptureTheFlag;
    SetUpScrollBars();
    // The five texture lists share their names: cleared and filled at once.
    ComboBoxTop->Items()->Assign(loaded.Textures);
    Map.AdoptGrid(std::move(loaded.Tiles));

    // A short file still shows the map that is now in memory.
    PaintBox1->Invalidate();
    RefreshInspector();
    if (!offTheirLines.empty())
        Application->ShowWarning("\"" + path + "\": " + offTheirLines
                                 + ". The map is loaded as the file reads; check those cells before you save it");
    if (end.EarlyEnd)
        Application->ShowWarning("\"" + path + "\" " + talvor::EndedAfterText(end)
                                 + "; the cells missing from the file are plain floor ringed by walls, as in a new map");
    return true;
}
