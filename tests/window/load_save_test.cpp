// Load and Save through the window: the dialogs, what a file gives the
// controls and what the controls give a file, names and files that are
// refused, and what the window says after a save or a load.
#include "support/WindowFixture.h"

#include "mapfile/MapFileIO.h"
#include "mapfile/MapNames.h"

#include <sys/stat.h>

#include <functional>

using namespace talvor::test;

namespace {

class LoadSaveTest : public WindowTest {
protected:
    TempFolder Folder;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(LoadSaveTest, SaveThenLoadRestoresTheMapAndTheGameModeBox)
{
    AddTexture("/some/folder/rock.bmp");
    AddTexture("sand.bmp");
    ChangeSize(25, 12);
    F->Edit2->SetText("Arena");
    Click(F->CheckBoxCapture);
    F->Tiles = RandomStorableGrid(25, 12, 3);
    const std::string path = Folder.File("arena.tlv");
    Save(path);
    ASSERT_TRUE(Recorder.Messages.empty()) << Recorder.Messages[0].Text;
    EXPECT_EQ(Dialogs.Asked.back().Name, "SaveDialog1");
    EXPECT_EQ(Dialogs.Asked.back().Filter, "");
    EXPECT_EQ(Dialogs.Asked.back().DefaultExt, "");
    talvor::TileGrid saved = F->Tiles.Clone();

    // Change everything, then load.
    Click(F->CheckBoxCapture); // unticked, CaptureTheFlag false
    F->Clear1->Click();
    AddTexture("other.bmp");
    ChangeSize(5, 5);
    F->Edit2->SetText("Else");
    F->ScrollBar1->SetEnabled(true);
    Load(path);
    ASSERT_TRUE(Recorder.Messages.empty()) << Recorder.Messages[0].Text;
    EXPECT_EQ(Dialogs.Asked.back().DefaultExt, ".tlv");
    EXPECT_EQ(Dialogs.Asked.back().Filter, ".tlv");
    EXPECT_EQ(F->Edit2->Text(), "Arena");
    EXPECT_EQ(F->MapWidth, 25);
    EXPECT_EQ(F->MapHeight, 12);
    EXPECT_EQ(F->EditX->Text(), "25");
    EXPECT_EQ(F->EditY->Text(), "12");
    EXPECT_TRUE(F->CaptureTheFlag);
    EXPECT_TRUE(F->CheckBoxCapture->Checked()); // the box shows the loaded game mode
    EXPECT_EQ(TextureLists(), std::vector<Names>(5, Names{"rock.bmp", "sand.bmp"}));
    EXPECT_TRUE(SameGrid(F->Tiles, saved));
    EXPECT_TRUE(F->ScrollBar1->Enabled());
    EXPECT_EQ(F->ScrollBar1->Max(), 5);
    EXPECT_FALSE(F->ScrollBar2->Enabled());

    // Saving right away writes the same file.
    Save(Folder.File("again.tlv"));
    ExpectSameBytes(ReadFile(Folder.File("again.tlv")), ReadFile(path));
}

TEST_F(LoadSaveTest, LoadingThreeNamesIntoListsOfFive)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
        AddTexture(name);
    WriteFile(Folder.File("three.tlv"), "Three 1 1 0 3 x.bmp y.bmp z.bmp 1 0 0 0 0 0 0 1");
    Load(Folder.File("three.tlv"));
    EXPECT_EQ(TextureLists(), std::vector<Names>(5, Names{"x.bmp", "y.bmp", "z.bmp"}));
}

TEST_F(LoadSaveTest, CancelledDialogs)
{
    F->Tiles.At(2, 2).Lava = true;
    ClickCell(2, 2);
    F->Tiles.At(2, 2).Ice = true; // changed behind the inspector
    const int repaints = Repaints();
    Dialogs.Cancel();
    F->Load1->Click(); // cancelled: repaint and refresh, nothing else
    EXPECT_EQ(Repaints(), repaints + 2); // its own request and the Ice handler's
    EXPECT_TRUE(F->CheckBoxIce->Checked());
    Dialogs.Cancel();
    F->Save1->Click();
    Dialogs.Cancel();
    F->Add1->Click();
    EXPECT_EQ(Dialogs.Asked.back().DefaultExt, "bmp");
    EXPECT_EQ(Dialogs.Asked.back().Filter, "Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(F->ComboBoxTop->Count(), 0);
    EXPECT_TRUE(Folder.Entries().empty());
    EXPECT_TRUE(Recorder.Messages.empty());
}

TEST_F(LoadSaveTest, NamesThatWouldNotReadBackAreRefused)
{
    const std::string path = Folder.File("map.tlv");
    WriteFile(path, "old");
    std::vector<std::pair<std::string, std::string>> refused = {{"empty", ""}, {"256 bytes", std::string(256, 'n')}};
    for (const auto& [what, byte] : BytesThatEndAName())
        refused.push_back({what, std::string("My") + byte + "Map"});
    for (const auto& [what, name] : refused) {
        SCOPED_TRACE(what);
        Recorder.Messages.clear();
        AddTexture("/textures/" + name);
        const std::string why = talvor::WhyNameWillNotReadBack(name);
        ASSERT_EQ(Recorder.Errors().size(), 1u);
        EXPECT_NE(Recorder.Errors()[0].find("Cannot add the texture"), std::string::npos) << Recorder.Errors()[0];
        EXPECT_NE(Recorder.Errors()[0].find(why), std::string::npos) << Recorder.Errors()[0];
        // The name as a message can show it: a zero byte would end the message.
        std::string quoted = "\""; // built up in steps: GCC 12 misreads "..." + string + "..." at -O3 (-Wrestrict)
        quoted += talvor::PrintableName(name);
        quoted += '"';
        EXPECT_NE(Recorder.Errors()[0].find(quoted), std::string::npos);
        EXPECT_EQ(F->ComboBoxTop->Count(), 0);

        F->Edit2->SetText(name);
        Save(path);
        ASSERT_EQ(Recorder.Errors().size(), 2u);
        EXPECT_NE(Recorder.Errors()[1].find("Nothing was written"), std::string::npos) << Recorder.Errors()[1];
        EXPECT_NE(Recorder.Errors()[1].find(why), std::string::npos) << Recorder.Errors()[1];
        EXPECT_EQ(ReadFile(path), "old");
    }
    F->Edit2->SetText(std::string(255, 'n'));
    Save(path);
    EXPECT_EQ(talvor::LoadMapFromPath(path).Map.Name, std::string(255, 'n'));
}

TEST_F(LoadSaveTest, FailedSaveSaysSoAndKeepsTheOldFile)
{
    const std::string path = Folder.File("missing-folder/map.tlv");
    Save(path);
    ASSERT_EQ(Recorder.Errors().size(), 1u);
    EXPECT_NE(Recorder.Errors()[0].find(path), std::string::npos);
    EXPECT_NE(Recorder.Errors()[0].find("No such file or directory"), std::string::npos) << Recorder.Errors()[0];
    // Saving over a folder fails too, and the folder stays; so does a FIFO,
    // at once, without waiting for a reader.
    Save(Folder.Path);
    EXPECT_EQ(Recorder.Errors().size(), 2u);
    const std::string fifo = Folder.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    Save(fifo);
    ASSERT_EQ(Recorder.Errors().size(), 3u);
    EXPECT_NE(Recorder.Errors()[2].find("it is a FIFO (named pipe), not a regular file"), std::string::npos)
        << Recorder.Errors()[2];
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // An existing file is replaced whole (no bytes of a longer one remain),
    // and a name without extension is used as it is.
    WriteFile(Folder.File("plain"), std::string(100000, 'x'));
    Save(Folder.File("plain"));
    EXPECT_EQ(talvor::LoadMapFromPath(Folder.File("plain")).Map.Name, "Name");
    EXPECT_LT(ReadFile(Folder.File("plain")).size(), 2000u);
}

// A file with two names is replaced under the name saved to; the window
// says that the other name keeps the old map.
TEST_F(LoadSaveTest, SaveOverAHardLinkSaysTheOtherNameKeepsTheOldMap)
{
    const std::string path = Folder.File("one.tlv"), other = Folder.File("two.tlv");
    WriteFile(path, "old");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    Save(path);
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_TRUE(Recorder.Messages[0].Warning);
    EXPECT_NE(Recorder.Messages[0].Text.find("had 2 names (hard links)"), std::string::npos) << Recorder.Messages[0].Text;
    EXPECT_EQ(talvor::LoadMapFromPath(path).Map.Name, "Name");
    EXPECT_EQ(ReadFile(other), "old");
}

TEST_F(LoadSaveTest, FailedLoadSaysSoAndChangesNothingButTheScroll)
{
    ChangeSize(30, 30);
    F->ScrollBar1->UserScroll(4);
    F->Edit2->SetText("Mine");
    AddTexture("a.bmp");
    F->Tiles.At(5, 5).Lava = true;
    F->CaptureTheFlag = true;
    const std::string bad = Folder.File("bad.tlv");
    WriteFile(bad, "Name\r\n30\r\nwide\r\n");
    // Line 12 lacks a field, so that the cells leave their lines there; line
    // 15 holds a token that is no number.
    const std::string shifted = Folder.File("shifted bad.tlv");
    std::string text = "Shifted\r\n3\r\n3\r\n0\r\n\r\n0\r\n\r\n";
    for (int cell = 0; cell < 9; ++cell)
        text += cell == 4 ? "0\t0\t0\t0\t0\t0\t1\t0\t0\r\n" : cell == 7 ? "1\tx\t0\t0\t0\t0\t0\t1\r\n" : "1\t0\t0\t0\t0\t0\t0\t1\r\n";
    WriteFile(shifted, text);
    for (const std::string& path : {Folder.File("none.tlv"), bad, shifted, Folder.Path}) {
        SCOPED_TRACE(path);
        Recorder.Messages.clear();
        Load(path);
        ASSERT_EQ(Recorder.Errors().size(), 1u);
        EXPECT_NE(Recorder.Errors()[0].find(path), std::string::npos) << Recorder.Errors()[0];
        EXPECT_EQ(F->ScrollX, 0);
        EXPECT_EQ(F->ScrollBar1->Position(), 0);
        EXPECT_EQ(F->MapWidth, 30);
        EXPECT_EQ(F->Edit2->Text(), "Mine");
        EXPECT_EQ(F->EditX->Text(), "30");
        EXPECT_EQ(F->ComboBoxTop->Items()->ToVector(), Names{"a.bmp"});
        EXPECT_TRUE(F->Tiles.At(5, 5).Lava);
        EXPECT_TRUE(F->CaptureTheFlag);
        if (path == bad) {
            EXPECT_NE(Recorder.Errors()[0].find("line 3, column 1"), std::string::npos) << Recorder.Errors()[0];
        }
        if (path == shifted) {
            const std::string error = Recorder.Errors()[0];
            EXPECT_NE(error.find("line 15, column 3"), std::string::npos) << error;
            EXPECT_NE(error.find("(the cells stop being one per line at line 12: a field is missing or extra there)"),
                      std::string::npos) << error;
        }
    }
}

// A map git merged as text: Load refuses it as any reader does, with what
// happened, the line, and how to merge it again as a map.
TEST_F(LoadSaveTest, LoadNamesATextMergesConflictMarkers)
{
    ChangeSize(20, 20);
    const std::string path = Folder.File("merged.tlv");
    std::string text = "Merged\r\n2\r\n2\r\n0\r\n\r\n0\r\n\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n";
    text += "<<<<<<< HEAD\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n=======\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n>>>>>>> art\r\n";
    text += "1\t0\t0\t0\t0\t0\t0\t1\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n";
    WriteFile(path, text);
    Load(path);
    ASSERT_EQ(Recorder.Errors().size(), 1u);
    EXPECT_NE(Recorder.Errors()[0].find("Cannot load \"" + path + "\": the file holds a text merge's conflict markers "
                                        "at line 9 (git merged it as text; run \"tlvtool git-setup\" once in this "
                                        "clone, then \"git checkout -m " + path + "\" to merge it again as a map)"),
              std::string::npos)
        << Recorder.Errors()[0];
    EXPECT_EQ(F->MapWidth, 20); // the map in the window stays
}

TEST_F(LoadSaveTest, ShortFileLoadsWhatItHasShowsItAndWarns)
{
    // 3 x 3, the first two cells floor with lava, then the file ends.
    WriteFile(Folder.File("short.tlv"), "Short 3 3 0 0 0 0 0 0 0 0 0 1 0 0\n0 0 0 0 0 0 0 1 0 0\n");
    ClickCell(1, 1);
    const int repaints = Repaints();
    Load(Folder.File("short.tlv"));
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_TRUE(Recorder.Messages[0].Warning);
    EXPECT_NE(Recorder.Messages[0].Text.find("ended after 2 of 9 cells"), std::string::npos) << Recorder.Messages[0].Text;
    EXPECT_TRUE(F->Tiles.At(0, 0).Lava);
    EXPECT_TRUE(F->Tiles.At(0, 2).Wall);
    EXPECT_GT(Repaints(), repaints); // the view shows the map in memory
    EXPECT_EQ(F->InspectorTile, F->Tiles.At(1, 1)); // and so does the inspector
}

// After a Load the selection stays, and Tile Info shows that cell of the
// loaded map: cell (0, 0), a ring wall, before the first click; a selection
// outside a smaller map leaves Tile Info as it was and edits nothing.
TEST_F(LoadSaveTest, TileInfoAfterALoadShowsTheSelectedCell)
{
    const talvor::TextureList none;
    talvor::SaveMapToPath(Folder.File("small.tlv"),
                          talvor::MapFileView{"Small", none, false, talvor::TileGrid::CreateReset(3, 3)});
    ASSERT_FALSE(F->CheckBoxWall->Checked()); // the starting state
    Load(Folder.File("small.tlv"));
    EXPECT_TRUE(F->CheckBoxWall->Checked());
    EXPECT_TRUE(F->CheckBoxIndes->Checked());
    EXPECT_FALSE(F->CheckBoxLava->Enabled());

    ChangeSize(10, 10);
    F->Tiles.At(5, 5).Lava = true;
    ClickCell(5, 5);
    ASSERT_TRUE(F->CheckBoxLava->Checked());
    Load(Folder.File("small.tlv"));
    EXPECT_TRUE(F->CheckBoxLava->Checked()); // (5, 5) lies outside: as it was
    EXPECT_FALSE(F->CheckBoxWall->Checked());
    Click(F->CheckBoxTurret);
    EXPECT_TRUE(F->CheckBoxTurret->Checked());
    for (std::int32_t x = 0; x < 3; ++x)
        for (std::int32_t y = 0; y < 3; ++y)
            EXPECT_FALSE(F->Tiles.At(x, y).Turret) << x << "," << y;
}

// A line that lost its last field: the map is loaded by the tokens, as the
// file format has it, and the warning names the line where the cells stop
// being one per line, before the one about the file's early end.
TEST_F(LoadSaveTest, CellsOffTheirLinesAreLoadedAndWarnedAbout)
{
    std::string text = "Shifted\r\n3\r\n3\r\n0\r\n\r\n0\r\n\r\n";
    for (int cell = 0; cell < 9; ++cell)
        text += cell == 4 ? "0\t0\t0\t0\t0\t0\t1\t0\t0\r\n" : "1\t0\t0\t0\t0\t0\t0\t1\r\n"; // line 12 lacks a field
    WriteFile(Folder.File("shifted.tlv"), text);
    Load(Folder.File("shifted.tlv"));
    ASSERT_EQ(Recorder.Messages.size(), 2u);
    EXPECT_TRUE(Recorder.Messages[0].Warning);
    EXPECT_EQ(Recorder.Messages[0].Text,
              "\"" + Folder.File("shifted.tlv") + "\": the cells stop being one per line at line 12, as when a line "
              "lacks a field or has one too many: from cell (1, 1) on, each cell may be read from its neighbours' "
              "fields. The map is loaded as the file reads; check those cells before you save it.");
    EXPECT_NE(Recorder.Messages[1].Text.find("ended after 8 of 9 cells"), std::string::npos) << Recorder.Messages[1].Text;
    EXPECT_TRUE(F->Tiles.At(1, 1).Ice);  // the file's seventh field of cell (1, 1)
    EXPECT_TRUE(F->Tiles.At(1, 1).Burst); // its last field, taken from the next line
    EXPECT_EQ(F->MapWidth, 3);
}

TEST_F(LoadSaveTest, LoadingSetsTheGameModeBoxAsAClickWould)
{
    const talvor::TileGrid grid = talvor::TileGrid::CreateReset(3, 3);
    const talvor::TextureList none;
    talvor::SaveMapToPath(Folder.File("ctf.tlv"), talvor::MapFileView{"Ctf", none, true, grid});
    talvor::SaveMapToPath(Folder.File("plain.tlv"), talvor::MapFileView{"Plain", none, false, grid});
    F->Tiles.At(1, 1).Spawn = F->Tiles.At(1, 1).Flag = true;
    ClickCell(1, 1); // a floor cell: the flag box and the teams follow the game mode
    std::vector<std::string> ran;
    auto handler = F->CheckBoxCapture->OnClick;
    F->CheckBoxCapture->OnClick = [&](TObject* sender) { ran.push_back("capture"); handler(sender); };
    struct Step {
        const char* file;
        bool capture;
        int handlerRuns;
    };
    const Step steps[] = {{"ctf.tlv", true, 1}, {"ctf.tlv", true, 1}, {"plain.tlv", false, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file);
        Load(Folder.File(step.file));
        EXPECT_EQ(F->CheckBoxCapture->Checked(), step.capture);
        EXPECT_EQ(F->CaptureTheFlag, step.capture);
        EXPECT_EQ(ran.size(), static_cast<std::size_t>(step.handlerRuns)); // only when the box changes
        // The loaded map's cell (1, 1) is plain floor: the enabling rules
        // follow the box as after a click.
        EXPECT_EQ(F->CheckBoxFlag->Enabled(), step.capture);
        EXPECT_FALSE(F->RadioButtonFlagTeam1->Enabled());
    }
    EXPECT_TRUE(Recorder.Messages.empty());
}

// A floor line keeps a power-up only as its kind, and reading derives the
// spawn from the kind. After a save the window says which cells will read
// back otherwise than it shows them, in both directions: how many, and the
// first in file order.
TEST_F(LoadSaveTest, SaveWarnsOfPowerUpsThatWillNotReadBackAsShown)
{
    struct Cell {
        int x, y;
        bool power; // read back from the file
    };
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> said;    // in the warning; none: no warning
        std::vector<std::string> notSaid;
        std::vector<Cell> readBack;
    };
    auto set = [this](int x, int y, bool power, std::int32_t kind) {
        F->Tiles.At(x, y).Power = power;
        F->Tiles.At(x, y).PowerType = kind;
    };
    const std::string ticked = "\"Power-Up Spawn\" ticked with no power-up chosen";
    const std::string unticked = "a power-up chosen with \"Power-Up Spawn\" unticked";
    const Case cases[] = {
        {"a power-up chosen in the window",
         [this] { ClickCell(3, 3); Click(F->CheckBoxPower); Pick(F->ComboBoxPower, 4); }, {}, {}, {{3, 3, true}}},
        {"ticked in the window, no kind chosen", [this] { ClickCell(3, 3); Click(F->CheckBoxPower); },
         {"1 cell has " + ticked + " at cell (3, 3): it is stored without a power-up."},
         {"the first", "plain floor", "read back"}, {{3, 3, false}}},
        {"several ticked with no kind, one with lava, one a wall",
         [&] {
             set(4, 1, true, 0);
             F->Tiles.At(4, 1).Lava = true; // kept: only the power-up is lost
             set(2, 7, true, 0);            // first in file order: column 2 comes before column 4
             set(3, 3, true, 5);            // has a kind: kept
             F->Tiles.At(0, 0).Power = true; // a wall: the file keeps no floor fields of walls anyway
             set(5, 5, true, 0);
         },
         {"3 cells have " + ticked + ", the first at cell (2, 7): they are stored without a power-up."},
         {"plain floor", unticked}, {{2, 7, false}, {4, 1, false}, {3, 3, true}}},
        {"a kind chosen, then the box unticked in the window",
         [this] { ClickCell(6, 2); Click(F->CheckBoxPower); Pick(F->ComboBoxPower, 2); Click(F->CheckBoxPower); },
         {"1 cell has " + unticked + " at cell (6, 2): it will read back as a power-up spawn."}, {ticked},
         {{6, 2, true}}},
        {"both, several of each",
         [&] {
             set(1, 2, true, 0);
             set(1, 1, true, 0);
             set(3, 4, false, 17);
             set(2, 8, false, 1);
             set(8, 8, false, -3); // any kind but 0 reads back as a power-up spawn
         },
         {"2 cells have " + ticked + ", the first at cell (1, 1): they are stored without a power-up.",
          "3 cells have " + unticked + ", the first at cell (2, 8): they will read back as power-up spawns."},
         {}, {{1, 1, false}, {1, 2, false}, {2, 8, true}, {3, 4, true}, {8, 8, true}}},
    };
    const std::string path = Folder.File("power.tlv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Recorder.Messages.clear();
        c.edit();
        Save(path);
        if (c.said.empty()) {
            EXPECT_TRUE(Recorder.Messages.empty()) << Recorder.Messages[0].Text;
        } else {
            ASSERT_EQ(Recorder.Messages.size(), 1u);
            const auto& warning = Recorder.Messages[0];
            EXPECT_TRUE(warning.Warning);
            const std::string start = "\"" + path + "\" was saved, but the map file stores a power-up only as its kind.";
            EXPECT_EQ(warning.Text.find(start), 0u) << warning.Text;
            for (const std::string& part : c.said)
                EXPECT_NE(warning.Text.find(part), std::string::npos) << part << " in: " << warning.Text;
            for (const std::string& part : c.notSaid)
                EXPECT_EQ(warning.Text.find(part), std::string::npos) << part << " in: " << warning.Text;
        }
        // The file is written as always; the warning says how it reads back.
        const talvor::MapFileContents saved = talvor::LoadMapFromPath(path).Map;
        for (const Cell& cell : c.readBack)
            EXPECT_EQ(saved.Tiles.At(cell.x, cell.y).Power, cell.power) << cell.x << "," << cell.y;
    }
    // A failed save says nothing of it.
    Recorder.Messages.clear();
    Save(Folder.File("no-such-folder/power.tlv"));
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_FALSE(Recorder.Messages[0].Warning);
}

TEST_F(LoadSaveTest, NamesKeepTheirBytesUntilTheUserEditsThem)
{
    // An older file: a map name and texture names in Windows-1252, one of
    // them 255 bytes long (510 as UTF-8, too long for a map file).
    const std::string name = "Ar\xe8na\x80";
    const std::vector<std::string> textures = {"p\xe9.bmp", std::string(251, '\xe9') + ".bmp", "plain.bmp"};
    const talvor::TileGrid grid = talvor::TileGrid::CreateReset(3, 3);
    const std::string old = Folder.File("old.tlv");
    talvor::SaveMapToPath(old, talvor::MapFileView{name, talvor::TextureList(textures), false, grid});
    Load(old);
    auto shown = [](TControl* control) {
        if (auto* list = dynamic_cast<QComboBox*>(control->Widget()))
            return list->itemText(0).toStdString();
        return static_cast<QLineEdit*>(control->Widget())->text().toStdString();
    };
    EXPECT_EQ(shown(F->Edit2), "Ar\xc3\xa8na\xe2\x82\xac"); // shown as Windows-1252
    EXPECT_EQ(shown(F->ComboBoxWest), "p\xc3\xa9.bmp");
    EXPECT_EQ(F->Edit2->Text(), name);
    EXPECT_EQ(F->ComboBoxWest->Items()->ToVector(), textures);

    // Saved unedited: byte for byte the file that was loaded.
    Save(Folder.File("same.tlv"));
    ASSERT_TRUE(Recorder.Messages.empty()) << Recorder.Messages[0].Text;
    EXPECT_EQ(ReadFile(Folder.File("same.tlv")), ReadFile(old));

    // The user edits the name: from then on it is the text typed, in UTF-8.
    auto* edit = static_cast<QLineEdit*>(F->Edit2->Widget());
    edit->setFocus();
    edit->end(false);
    TypeText("s");
    EXPECT_EQ(F->Edit2->Text(), "Ar\xc3\xa8na\xe2\x82\xacs");
    Save(Folder.File("edited.tlv"));
    const talvor::MapFileContents edited = talvor::LoadMapFromPath(Folder.File("edited.tlv")).Map;
    EXPECT_EQ(edited.Name, "Ar\xc3\xa8na\xe2\x82\xacs");
    EXPECT_TRUE(edited.Textures == talvor::TextureList(textures)); // the texture names were not edited

    // A name in UTF-8 shows as it is.
    WriteFile(Folder.File("new.tlv"), "\xc3\xa9t\xc3\xa9 1 1 0 0 1 0 0 0 0 0 0 1");
    Load(Folder.File("new.tlv"));
    EXPECT_EQ(shown(F->Edit2), "\xc3\xa9t\xc3\xa9");
}

TEST_F(LoadSaveTest, NonexistentFileInTheOpenDialogResetsOnlyTheScroll)
{
    ChangeSize(30, 30);
    F->ScrollBar2->UserScroll(6);
    const int repaints = Repaints();
    Load(Folder.File("nothing-here.tlv"));
    EXPECT_EQ(F->ScrollY, 0);
    EXPECT_EQ(Repaints(), repaints + 1); // the scroll bar's handler only
    EXPECT_EQ(F->MapWidth, 30);
}

TEST_F(LoadSaveTest, MapNamedAtStartLoadsAsLoadDoes)
{
    WriteFile(Folder.File("start.tlv"), "Start 25 3 1 1 s.bmp 1 0 0 0 0 0 0 1");
    F->LoadMapFile(Folder.File("start.tlv")); // what a file on the command line does
    EXPECT_EQ(F->Edit2->Text(), "Start");
    EXPECT_EQ(F->MapWidth, 25);
    EXPECT_TRUE(F->ScrollBar1->Enabled());
    EXPECT_EQ(F->ComboBoxWest->Items()->ToVector(), Names{"s.bmp"});
    ASSERT_EQ(Recorder.Messages.size(), 1u); // the file is short: the same warning
    EXPECT_TRUE(Recorder.Messages[0].Warning);
    // The next Load offers the same file.
    Dialogs.Cancel();
    F->Load1->Click();
    EXPECT_EQ(F->OpenDialog1->FileName, Folder.File("start.tlv"));
}
