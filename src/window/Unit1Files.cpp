// TForm1: the Load and Save commands.
#include "Unit1.h"

#include "Application.h"
#include "BackgroundWork.h"
#include "MapFileIO.h"
#include "MapNames.h"
#include "NameText.h"
#include "SysUtils.h"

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

} // namespace

void TForm1::Save1Click(TObject*)
{
    if (!SaveDialog1->Execute())
        return;
    const std::string name = Edit2->Text();
    RequireReadableName(name, "map name");
    for (const std::string& texture : ComboBoxNorth->Items())
        RequireReadableName(texture, "texture name");
    const talvor::TextureList textures(ComboBoxNorth->Items());
    // Written to a temporary file and renamed over the old one only when
    // complete: a failure leaves the old file as it was and says why. The
    // work runs beside the event loop; the map cannot be edited meanwhile.
    const std::string path = SaveDialog1->FileName;
    talvor::SaveResult saved;
    try {
        TBackgroundWork::Run("Saving", ExtractFileName(path), [&](TBackgroundWork::TProgress& progress) {
            ProgressToWork sink(progress);
            saved = talvor::SaveMapToPath(path, talvor::MapFileView{name, textures, CaptureTheFlag, Tiles}, &sink);
        });
    } catch (const talvor::OperationCancelled&) {
        return; // the user cancelled: the old file is as it was
    }
    if (!saved.Note.empty())
        Application->ShowWarning(saved.Note);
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

    // The whole file is read into a map of its own first, beside the event
    // loop: a file that cannot be opened or is refused, or a cancelled load,
    // changes nothing, and nothing the window shows changes until the map is
    // complete.
    talvor::MapReadResult result;
    try {
        TBackgroundWork::Run("Loading", ExtractFileName(path), [&](TBackgroundWork::TProgress& progress) {
            ProgressToWork sink(progress);
            result = talvor::LoadMapFromPath(path, &sink);
        });
    } catch (const talvor::OperationCancelled&) {
        return;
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
    for (const std::string_view texture : loaded.Textures) {
        const std::string shown = NameForDisplay(std::string(texture));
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
