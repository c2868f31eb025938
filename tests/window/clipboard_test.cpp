// The clipboard commands through the window's menus: Copy, Cut, Paste,
// Delete, Paste To Borders and Paste All Walls.
#include "support/WindowFixture.h"

using namespace talvor::test;

namespace {

class ClipboardTest : public WindowTest {};

} // namespace

TEST_F(ClipboardTest, CopyPasteCutDeleteMoveWholeCells)
{
    const TTile wall = SampleWall();
    F->Tiles.At(2, 2) = wall;
    ClickCell(4, 4);
    F->Paste1->Click(); // clipboard empty at start: empty floor
    EXPECT_EQ(F->Tiles.At(4, 4), TTile{});

    ClickCell(2, 2);
    int repaints = Repaints();
    F->Copy1->Click();
    EXPECT_EQ(Repaints(), repaints); // Copy changes nothing on screen
    EXPECT_EQ(F->ClipboardTile, wall);
    ClickCell(6, 6);
    repaints = Repaints();
    F->Paste1->Click();
    EXPECT_EQ(F->Tiles.At(6, 6), wall);
    EXPECT_TRUE(F->CheckBoxWall->Checked()); // refreshed
    EXPECT_GT(Repaints(), repaints);

    ClickCell(2, 2);
    F->ClipboardTile = TTile{};
    F->Cut1->Click();
    EXPECT_EQ(F->ClipboardTile, wall);
    EXPECT_EQ(F->Tiles.At(2, 2), TTile{});
    EXPECT_FALSE(F->CheckBoxWall->Checked()); // the inspector shows empty floor
    ClickCell(0, 0);
    F->Delete1->Click();
    EXPECT_EQ(F->Tiles.At(0, 0), TTile{});
    EXPECT_FALSE(F->CheckBoxIndes->Checked());
}

TEST_F(ClipboardTest, ClipboardCommandsWithTheSelectionOutsideTheGrid)
{
    ChangeSize(20, 20);
    ClickCell(15, 3);
    ChangeSize(10, 10);
    F->ClipboardTile.Lava = true;
    const TTile clip = F->ClipboardTile;
    talvor::TileGrid before = F->Tiles.Clone();
    const int repaints = Repaints();
    F->Copy1->Click();
    F->Cut1->Click();
    F->Delete1->Click();
    F->Paste1->Click();
    EXPECT_EQ(F->ClipboardTile, clip);
    EXPECT_TRUE(SameGrid(F->Tiles, before));
    EXPECT_EQ(Repaints(), repaints + 1); // Paste still asks for its repaint
}

TEST_F(ClipboardTest, PasteToBordersAndAllWallsOnSeveralSizes)
{
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {10, 10}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ChangeSize(w, h);
        F->ClipboardTile = TTile{};
        F->ClipboardTile.Burst = true;
        int repaints = Repaints();
        F->PasteOnBorders1->Click();
        EXPECT_GT(Repaints(), repaints);
        int pasted = 0;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                pasted += F->Tiles.At(x, y).Burst;
        EXPECT_EQ(pasted, w == 10 ? 36 : w * h);

        // All walls: none are left after Paste To Borders of a floor cell.
        ChangeSize(w, h);
        F->ClipboardTile = TTile{};
        F->PasteAllWalls1->Click();
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                EXPECT_EQ(F->Tiles.At(x, y), TTile{});
        repaints = Repaints();
        F->PasteAllWalls1->Click(); // no walls: changes nothing, still refreshes and repaints
        EXPECT_GT(Repaints(), repaints);
    }
}
