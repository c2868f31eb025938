// A cell named on the command line: the view scrolled to it, the cell
// selected and the inspector showing it, as a click on it leaves the window.
#include "support/WindowFixture.h"

#include "toolkit/Application.h"

#include <tuple>

using namespace talvor::test;

namespace {

// What the window shows of the selection: the cell, the scroll state and
// every inspector control's state.
struct Shown {
    std::int32_t SelX, SelY, ScrollX, ScrollY, Bar1, Bar2;
    std::vector<std::pair<bool, bool>> Boxes;  // checked, enabled
    std::vector<std::pair<int, bool>> Lists;   // entry, enabled
    bool operator==(const Shown&) const = default;
};

Shown WhatIsShown(const TForm1& f)
{
    Shown shown {f.SelX, f.SelY, f.ScrollX, f.ScrollY, f.ScrollBar1->Position(), f.ScrollBar2->Position(), {}, {}};
    for (const TCheckBox* box : {f.CheckBoxWall, f.CheckBoxInvis, f.CheckBoxIndes, f.CheckBoxPower, f.CheckBoxIce,
                                 f.CheckBoxLava, f.CheckBoxTurret, f.CheckBoxBurst, f.CheckBoxSpawn, f.CheckBoxFlag})
        shown.Boxes.emplace_back(box->Checked(), box->Enabled());
    for (const TRadioButton* button : {f.RadioButtonPlayerTeam1, f.RadioButtonPlayerTeam2, f.RadioButtonFlagTeam1,
                                       f.RadioButtonFlagTeam2})
        shown.Boxes.emplace_back(button->Checked(), button->Enabled());
    for (const TComboBox* list : {f.ComboBoxTop, f.ComboBoxNorth, f.ComboBoxSouth, f.ComboBoxEast, f.ComboBoxWest,
                                  f.ComboBoxPower})
        shown.Lists.emplace_back(list->ItemIndex(), list->Enabled());
    return shown;
}

class ShowCellTest : public WindowTest {
protected:
    // A 2000 x 2000 capture-the-flag map with a floor cell of its own far
    // from the origin, a wall beside it.
    void SetUp() override
    {
        WindowTest::SetUp();
        talvor::TileGrid grid = talvor::TileGrid::CreateReset(2000, 2000);
        TTile& floor = grid.At(1500, 1234);
        floor.PowerType = 5;
        floor.Power = floor.Spawn = floor.Flag = floor.Team = floor.Ice = floor.Turret = true;
        floor.TopTexture = 2;
        TTile& wall = grid.At(1501, 1234);
        wall.Wall = wall.Indes = true;
        wall.NorthTexture = 1;
        const talvor::TextureList textures = {"a.bmp", "b.bmp", "c.bmp"};
        talvor::SaveMapToPath(Path, talvor::MapFileView {"Big", textures, true, grid});
    }
    TempFolder Folder;
    const std::string Path = Folder.File("big.tlv");
};

} // namespace

TEST_F(ShowCellTest, TheCellIsInViewSelectedAndInspectedAsAClickLeavesIt)
{
    ASSERT_TRUE(F->LoadMapFile(Path)); // what the command line does: the map, then the cell
    const int repaints = Repaints();
    F->ShowCell(1500, 1234);
    const Shown started = WhatIsShown(*F);
    EXPECT_EQ(F->SelX, 1500);
    EXPECT_EQ(F->SelY, 1234);
    // In view, with the bars where the view is.
    EXPECT_LE(F->ScrollX, 1500);
    EXPECT_GT(F->ScrollX + 20, 1500);
    EXPECT_LE(F->ScrollY, 1234);
    EXPECT_GT(F->ScrollY + 20, 1234);
    EXPECT_EQ(F->ScrollBar1->Position(), F->ScrollX);
    EXPECT_EQ(F->ScrollBar2->Position(), F->ScrollY);
    EXPECT_GT(Repaints(), repaints);
    // The inspector shows the cell's fields.
    EXPECT_FALSE(F->CheckBoxWall->Checked());
    EXPECT_TRUE(F->CheckBoxPower->Checked());
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), 4);
    EXPECT_TRUE(F->ComboBoxPower->Enabled());
    EXPECT_TRUE(F->CheckBoxSpawn->Checked());
    EXPECT_TRUE(F->CheckBoxFlag->Checked());
    EXPECT_TRUE(F->RadioButtonPlayerTeam2->Checked());
    EXPECT_TRUE(F->RadioButtonFlagTeam2->Checked());
    EXPECT_TRUE(F->CheckBoxIce->Checked());
    EXPECT_TRUE(F->CheckBoxTurret->Checked());
    EXPECT_FALSE(F->CheckBoxLava->Checked());
    EXPECT_EQ(F->ComboBoxTop->ItemIndex(), 2);
    EXPECT_FALSE(F->ComboBoxNorth->Enabled());
    // The view draws the outline around it: the left edge of its square.
    const int column = 1500 - F->ScrollX, row = 1234 - F->ScrollY;
    ProcessEvents();
    const QImage view = Render(F->PaintBox1->Widget());
    EXPECT_EQ(view.pixelColor(33 * column, 33 * row + 15), QColor(255, 255, 0));
    EXPECT_EQ(view.pixelColor(33 * column + 15, 33 * row + 15), QColor(192, 220, 192)); // a power-up spawn's money green
    // The user's way to the same cell: File > Load, the bars dragged to
    // where the view is, a click on the cell. The window shows the same.
    Load(Path);
    ASSERT_EQ(F->SelX, 1500); // Load keeps the selection; the click must still
    ClickCell(3, 3);          // set it, so select another cell first
    ASSERT_NE(WhatIsShown(*F), started);
    F->ScrollBar1->UserScroll(started.ScrollX);
    F->ScrollBar2->UserScroll(started.ScrollY);
    ClickCell(column, row);
    EXPECT_EQ(WhatIsShown(*F), started);
    EXPECT_EQ(Recorder.Messages.size(), 0u);
}

TEST_F(ShowCellTest, TheViewScrollsAsFarAsTheBarsGo)
{
    ASSERT_TRUE(F->LoadMapFile(Path));
    struct Case {
        std::int32_t x, y;
    };
    for (const Case c : {Case {0, 0}, Case {1999, 1999}, Case {5, 1990}, Case {1501, 1234}}) {
        F->ShowCell(c.x, c.y);
        EXPECT_EQ(F->SelX, c.x);
        EXPECT_EQ(F->SelY, c.y);
        EXPECT_TRUE(F->ScrollX <= c.x && c.x < F->ScrollX + 20) << c.x << "," << c.y << " at " << F->ScrollX;
        EXPECT_TRUE(F->ScrollY <= c.y && c.y < F->ScrollY + 20) << c.x << "," << c.y << " at " << F->ScrollY;
        EXPECT_LE(F->ScrollX, 1980);
        EXPECT_LE(F->ScrollY, 1980);
        EXPECT_EQ(F->CheckBoxWall->Checked(), F->Tiles.At(c.x, c.y).Wall);
    }
    EXPECT_TRUE(F->CheckBoxIndes->Checked()); // the last, the wall beside the floor cell
}

TEST_F(WindowTest, ACellOnAMapThatFitsTheViewLeavesTheBarsAlone)
{
    F->ShowCell(7, 2); // the new 10 x 10 map
    EXPECT_EQ(F->SelX, 7);
    EXPECT_EQ(F->SelY, 2);
    EXPECT_EQ(F->ScrollX, 0);
    EXPECT_EQ(F->ScrollY, 0);
    EXPECT_FALSE(F->ScrollBar2->Enabled());
    EXPECT_FALSE(F->CheckBoxWall->Checked()); // an inner cell, shown
}

TEST_F(WindowTest, ACellOutsideTheMapIsShownAsAnErrorAndSelectsNothing)
{
    ClickCell(4, 5);
    const Shown before = WhatIsShown(*F);
    for (const auto& [x, y] : {std::pair {10, 0}, std::pair {0, 10}, std::pair {2000, 2000}}) {
        Application->Dispatch([&] { F->ShowCell(x, y); }); // as the start-up runs it
        EXPECT_EQ(WhatIsShown(*F), before);
    }
    ASSERT_EQ(Recorder.Errors().size(), 3u);
    EXPECT_EQ(Recorder.Errors()[0], "Cannot show the cell: cell (10, 0) is outside the map, which is 10 x 10 cells: X "
                                    "runs from 0 to 9 and Y from 0 to 9.");
}
