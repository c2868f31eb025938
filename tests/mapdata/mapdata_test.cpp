/*
 * Checks the editable map and the grid of cells under it: the contents of a fresh or reset grid,
 * its memory layout, and clearing, copying and pasting cells. Tests that resize set MapWidth and
 * MapHeight first and then call ResetGrid, which builds the cells for that size. Selection and
 * clipboard live beside the grid in the map, so they outlast a reset and can point at or hold
 * cells the new grid lacks. Expected cells are worked out here from x, y and the size,
 * independently of the code under test.
 */
#include "mapdata/TMapData.h"
#include "support/SampleTiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace talvor;
using namespace talvor::test;

namespace {

// Adds up the Wall flags, each counting as 0 or 1, so the result can be compared with a ring size
// worked out by hand.
int CountWalls(const TileGrid& grid)
{
    int walls = 0;
    for (std::int32_t x = 0; x < grid.Width(); ++x)
        for (std::int32_t y = 0; y < grid.Height(); ++y)
            walls += grid.At(x, y).Wall;
    return walls;
}

} // namespace

TEST(MapData, ConstructionGivesTheDefaultTenByTenMap)
{
    TMapData map;
    EXPECT_EQ(map.MapWidth, 10);
    EXPECT_EQ(map.MapHeight, 10);
    EXPECT_FALSE(map.CaptureTheFlag);
    EXPECT_EQ(map.SelX, 0);
    EXPECT_EQ(map.SelY, 0);
    EXPECT_EQ(map.ScrollX, 0);
    EXPECT_EQ(map.ScrollY, 0);
    EXPECT_EQ(map.ClipboardTile, TTile{});
    EXPECT_EQ(map.InspectorTile, map.Tiles.At(0, 0));
    int walls = 0, floor = 0;
    for (std::int32_t x = 0; x < 10; ++x) {
        for (std::int32_t y = 0; y < 10; ++y) {
            const TTile& t = map.Tiles.At(x, y);
            const bool border = x == 0 || y == 0 || x == 9 || y == 9;
            TTile expected;
            // A reset border cell has both flags set and every other field at its default;
            // comparing whole tiles also catches a stray value in a field not named here.
            expected.Wall = expected.Indes = border;
            EXPECT_EQ(t, expected) << x << "," << y;
            (border ? walls : floor)++;
        }
    }
    // The ring is two full columns of 10 plus two rows of the 8 cells between them, 36 in all,
    // which leaves 8 x 8 = 64 floor cells.
    EXPECT_EQ(walls, 36);
    EXPECT_EQ(floor, 64);
}

TEST(MapData, SmallGridsAreAllWallAndThreeByThreeHasOneFloorCell)
{
    struct Case { std::int32_t w, h; int walls; };
    // With an extent of 1 or 2 every cell is on the border, so 2 x 7 gives 14 walls. 4 x 3 has 12
    // cells and a 2 x 1 interior, which gives 10.
    for (const Case c : std::vector<Case>{{1, 1, 1}, {1, 5, 5}, {5, 1, 5}, {2, 7, 14}, {3, 3, 8}, {4, 3, 10}}) {
        TMapData map;
        map.MapWidth = c.w;
        map.MapHeight = c.h;
        map.ResetGrid();
        EXPECT_EQ(CountWalls(map.Tiles), c.walls) << c.w << "x" << c.h;
        for (std::int32_t x = 0; x < c.w; ++x)
            for (std::int32_t y = 0; y < c.h; ++y)
                EXPECT_EQ(map.Tiles.At(x, y).Indes, map.Tiles.At(x, y).Wall);
    }
    TMapData three;
    three.MapWidth = three.MapHeight = 3;
    three.ResetGrid();
    EXPECT_FALSE(three.Tiles.At(1, 1).Wall);
}

TEST(MapData, GridIsColumnMajor)
{
    TMapData map;
    map.MapWidth = 3;
    map.MapHeight = 2;
    map.ResetGrid();
    // A cell's index is x * height + y: at height 2, (2, 1) is 2 * 2 + 1 = 5 and (1, 0) is 2. A
    // grid that is not square tells this apart from row-major order.
    EXPECT_EQ(&map.Tiles.At(2, 1), map.Tiles.Data() + 5);
    EXPECT_EQ(&map.Tiles.At(1, 0), map.Tiles.Data() + 2);
}

TEST(MapData, LargeGridUsesResetContentsToo)
{
    // Above the size where the grid comes from zeroed system pages.
    TileGrid grid = TileGrid::CreateReset(700, 600);
    // Two full rows of 700, plus two columns of 600 less the corners already counted in the rows.
    EXPECT_EQ(CountWalls(grid), 2 * 700 + 2 * 598);
    EXPECT_TRUE(grid.At(699, 599).Indes);
    EXPECT_EQ(grid.At(350, 300), TTile{});
}

TEST(MapData, ResetBorderFromFillsTheRingOnlyFromThatCell)
{
    // The reader makes an untouched zero grid, writes the cells the file
    // holds and then the ring where the file left cells unread.
    struct Case { std::int32_t w, h; std::size_t first; };
    // The starts fall on different parts of the ring. In 5 x 4, index 4 is the top of column 1, 6
    // is the interior cell (1, 2), 7 is the border cell (1, 3) and 19 is the last cell. A start
    // equal to the cell count, such as 20, must change nothing.
    const std::vector<Case> cases = {
        {1, 1, 0}, {1, 1, 1}, {1, 6, 2}, {6, 1, 3}, {2, 2, 1}, {5, 4, 0}, {5, 4, 4}, {5, 4, 6},
        {5, 4, 7}, {5, 4, 17}, {5, 4, 19}, {5, 4, 20}, {700, 600, 0}, {700, 600, 350 * 600 + 599},
        {700, 600, 699 * 600 + 1},
    };
    for (const Case& c : cases) {
        TileGrid grid = TileGrid::CreateZeroed(c.w, c.h);
        ASSERT_EQ(grid.CellCount(), static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h));
        TTile read; // what the file gave the cells before `first`
        // These values occur in neither reset wall nor reset floor, so an overwritten cell before
        // the start shows up.
        read.TopTexture = 7;
        read.Lava = true;
        for (std::size_t i = 0; i < c.first; ++i) {
            EXPECT_EQ(grid.Data()[i], TTile{});
            grid.Data()[i] = read;
        }
        grid.ResetBorderFrom(c.first);
        for (std::int32_t x = 0; x < c.w; ++x) {
            for (std::int32_t y = 0; y < c.h; ++y) {
                TTile expected = read;
                if (TileGrid::Index(x, y, c.h) >= c.first) {
                    expected = TTile{};
                    expected.Wall = expected.Indes = x == 0 || y == 0 || x == c.w - 1 || y == c.h - 1;
                }
                ASSERT_EQ(grid.At(x, y), expected) << c.w << "x" << c.h << " from " << c.first << ": " << x << ","
                                                   << y;
            }
        }
    }
}

TEST(MapData, ResetGridKeepsSelectionScrollFlagAndClipboard)
{
    TMapData map;
    map.SelX = 4;
    map.SelY = 5;
    map.Tiles.At(4, 5) = SampleWall();
    map.CopySelectedTile();
    map.CaptureTheFlag = true;
    map.ScrollX = 3;
    map.MapWidth = 25;
    map.MapHeight = 30;
    map.ResetGrid();
    EXPECT_EQ(map.SelX, 4);
    EXPECT_EQ(map.SelY, 5);
    EXPECT_EQ(map.ScrollX, 3);
    EXPECT_TRUE(map.CaptureTheFlag);
    EXPECT_EQ(map.Tiles.At(4, 5), TTile{});
    // (20, 20) exists only in the grown grid, so this paste shows both the new size and the
    // surviving clipboard.
    map.PasteTileAt(20, 20);
    EXPECT_EQ(map.Tiles.At(20, 20), SampleWall());
}

TEST(MapData, InvalidSizeKeepsTheOldGridAndSize)
{
    TMapData map;
    map.Tiles.At(3, 3).Lava = true;
    map.MapWidth = 0; // not a size the grid can have
    EXPECT_THROW(map.ResetGrid(), std::invalid_argument);
    // A failed reset puts the size fields back to match the grid that is still there; otherwise
    // loops over MapWidth and MapHeight would disagree with Tiles.
    EXPECT_EQ(map.MapWidth, 10);
    EXPECT_EQ(map.MapHeight, 10);
    EXPECT_TRUE(map.Tiles.At(3, 3).Lava);
}

TEST(MapData, ClearCopyPasteHandleEveryField)
{
    TMapData map;
    map.SelX = 0; // a border wall
    map.ClearSelectedTile();
    // Clearing gives a default tile even on the border; the ring's wall is not put back.
    EXPECT_EQ(map.Tiles.At(0, 0), TTile{});

    map.SelX = 5;
    map.SelY = 5;
    map.Tiles.At(5, 5) = SampleWall();
    map.CopySelectedTile();
    EXPECT_EQ(map.ClipboardTile, SampleWall());
    map.PasteTileAt(2, 2);
    EXPECT_EQ(map.Tiles.At(2, 2), SampleWall());
    map.SelX = map.SelY = 2;
    map.CopySelectedTile();
    EXPECT_EQ(map.ClipboardTile, SampleWall());
}

TEST(MapData, SelectionOutsideTheGridReadsAndWritesNothing)
{
    TMapData map;
    map.MapWidth = map.MapHeight = 20;
    map.ResetGrid();
    map.SelX = 15;
    map.SelY = 3;
    map.Tiles.At(15, 3) = SampleWall();
    // The selection stays at (15, 3) when the map shrinks to 10 x 10, so it now lies outside the
    // grid.
    map.MapWidth = map.MapHeight = 10;
    map.ResetGrid();
    // Makes the clipboard differ from a default tile, so a copy that stored an empty tile would be
    // noticed.
    map.ClipboardTile.Lava = true;
    const TTile clip = map.ClipboardTile;
    EXPECT_FALSE(map.SelectionInGrid());
    EXPECT_EQ(map.SelectedTile(), nullptr);
    map.CopySelectedTile();
    map.ClearSelectedTile();
    EXPECT_EQ(map.ClipboardTile, clip);
    EXPECT_EQ(map.SelX, 15);
    EXPECT_EQ(map.SelY, 3);
}

TEST(MapData, PasteOnBordersTouchesTheRingOnly)
{
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {10, 10}, {1, 6}}) {
        TMapData map;
        map.MapWidth = w;
        map.MapHeight = h;
        map.ResetGrid();
        map.ClipboardTile.Lava = true;
        map.PasteOnBorders();
        for (std::int32_t x = 0; x < w; ++x)
            for (std::int32_t y = 0; y < h; ++y) {
                const bool ring = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                EXPECT_EQ(map.Tiles.At(x, y).Lava, ring) << w << "x" << h << " " << x << "," << y;
            }
    }
}

TEST(MapData, BorderVisitOrder)
{
    std::vector<std::pair<int, int>> visits;
    ForEachBorderVisit(3, 2, [&](int x, int y) { visits.emplace_back(x, y); });
    // Each column's top and bottom come first, then each row's left and right ends. Corners are
    // visited twice, giving 2 * 3 + 2 * 2 = 10 visits, so a callback has to tolerate repeats.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0},
                                                       {2, 1}, {0, 0}, {2, 0}, {0, 1}, {2, 1}};
    EXPECT_EQ(visits, expected);
    visits.clear();
    ForEachBorderVisit(1, 1, [&](int x, int y) { visits.emplace_back(x, y); });
    EXPECT_EQ(visits, (std::vector<std::pair<int, int>>(4, {0, 0})));
}

TEST(MapData, PasteAllWallsReplacesExactlyTheWalls)
{
    TMapData map;
    // A wall inside the ring, so that replacing border cells alone would leave one behind.
    map.Tiles.At(4, 4).Wall = true;
    map.ClipboardTile = TTile{}; // floor in the clipboard: every wall goes
    map.PasteAllWalls();
    EXPECT_EQ(CountWalls(map.Tiles), 0);

    TMapData second;
    second.ClipboardTile = SampleWall();
    second.Tiles.At(5, 5).Ice = true;
    second.PasteAllWalls();
    EXPECT_EQ(second.Tiles.At(0, 0), SampleWall());
    EXPECT_EQ(second.Tiles.At(5, 5).Ice, true);
    EXPECT_FALSE(second.Tiles.At(5, 5).Wall);
    EXPECT_EQ(CountWalls(second.Tiles), 36);
}
