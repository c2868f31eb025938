// The map view (drawing, mouse selection, scrolling) and the map settings
// (size edits, Change Size, game mode).
#include "support/ExpectedColours.h"
#include "support/WindowFixture.h"

#include <QMenu>

using namespace talvor::test;

namespace {

// A cell takes 33 pixels each way: its square fills 33 * i to 33 * i + 31 and the separator lies
// at 33 * i + 32. The view is 660 pixels wide and high, so it shows 20 x 20 cells. On a freshly
// reset map the outer ring of cells is gray and the inner cells black. White serves both for the
// separators and for the part of the view beyond the map, and yellow marks the selection.
const QColor Yellow(255, 255, 0), White(255, 255, 255), Black(0, 0, 0), Gray(128, 128, 128);

} // namespace

// Samples single pixels of a rendered view of the fixture's 10 x 10 map, so a shift of one pixel
// in the square size, the separator or the outline shows up here.
TEST_F(WindowTest, DefaultMapIsDrawnWithWhiteLinesAndTheOutline)
{
    const QImage view = Render(F->PaintBox1->Widget());
    ASSERT_EQ(view.size(), QSize(660, 660));
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const bool border = i == 0 || j == 0 || i == 9 || j == 9;
            const QColor expected = border ? Gray : Black;
            // Inside the square, away from the outline of cell (0, 0).
            EXPECT_EQ(view.pixelColor(33 * i + 10, 33 * j + 10), expected) << i << "," << j;
            // The pixel (31, 31) of this cell lies inside the outline's band and (32, 10) is under
            // it, so the plain rule for squares and separators does not hold here.
            if (i == 0 && j == 0)
                continue; // the outline's own square and separators, checked below
            EXPECT_EQ(view.pixelColor(33 * i + 31, 33 * j + 31), expected) << i << "," << j;
            EXPECT_EQ(view.pixelColor(33 * i + 32, 33 * j + 10), White) << "separator " << i << "," << j;
            EXPECT_EQ(view.pixelColor(33 * i + 10, 33 * j + 32), White) << "separator " << i << "," << j;
        }
    // The map ends at 10 * 33 = 330, so 340 is past its right or bottom edge, where the view stays
    // white.
    EXPECT_EQ(view.pixelColor(340, 100), White);
    EXPECT_EQ(view.pixelColor(100, 340), White);
    EXPECT_EQ(view.pixelColor(659, 659), White);
    // The outline of cell (0, 0): a 5-pixel band centred on the square's edge.
    EXPECT_EQ(view.pixelColor(0, 15), Yellow);
    // The left edge is at 0, so the band covers -2 to 2 and 2 is its last yellow pixel. The right
    // edge is at 31, so the band covers 29 to 33 there.
    EXPECT_EQ(view.pixelColor(2, 15), Yellow);
    EXPECT_EQ(view.pixelColor(3, 15), Gray);
    EXPECT_EQ(view.pixelColor(29, 15), Yellow);
    EXPECT_EQ(view.pixelColor(28, 15), Gray);
    EXPECT_EQ(view.pixelColor(32, 15), Yellow);  // over the separator, no square covers it
    EXPECT_EQ(view.pixelColor(33, 15), Gray);    // the next square, drawn later, covers the spill
    EXPECT_EQ(view.pixelColor(15, 33), Gray);
}

// The squares' drawing order decides how much of the outline survives: it spills two pixels over
// its own square, and neighbours drawn afterwards paint over that spill.
TEST_F(WindowTest, LaterSquaresCoverTheOutlineEarlierOnesKeepIt)
{
    ClickCell(5, 5);
    const QImage view = Render(F->PaintBox1->Widget());
    // Cell (5, 5) spans 165..196. Its band reaches 163..167 and 194..198.
    EXPECT_EQ(view.pixelColor(163, 180), Yellow); // in cell (4, 5), drawn before
    EXPECT_EQ(view.pixelColor(180, 163), Yellow); // in cell (5, 4), drawn before
    EXPECT_EQ(view.pixelColor(198, 180), Black);  // cell (6, 5), drawn after
    EXPECT_EQ(view.pixelColor(180, 198), Black);  // cell (5, 6), drawn after
    EXPECT_EQ(view.pixelColor(196, 180), Yellow);
    EXPECT_EQ(view.pixelColor(180, 180), Black);
    EXPECT_EQ(view.pixelColor(10, 15), Gray); // the old outline is gone
    EXPECT_EQ(view.pixelColor(0, 15), Gray);
}

// Neighbouring rules are set against each other, so the winners give the whole order:
// indestructible, invisible, wall, power-up, spawn, ice, lava, turret, burst, flag, floor. Two
// cases show fields that do not count alone: a power kind without Power, and Invis without Wall,
// both draw as floor.
TEST_F(WindowTest, ColourRulesFirstMatchWins)
{
    struct Case {
        const char* name;
        TTile tile;
        const char* kind; // the legend's label of the colour that wins
    };
    // Starts from a default tile, so a case differs from plain floor just in the fields its lambda
    // sets.
    auto tile = [](auto change) {
        TTile t;
        change(t);
        return t;
    };
    const Case cases[] = {
        {"wall, invisible, indestructible", tile([](TTile& t) { t.Wall = t.Invis = t.Indes = true; }), "Indestructable:"},
        {"wall, invisible", tile([](TTile& t) { t.Wall = t.Invis = true; }), "Invisible:"},
        {"wall with floor fields", tile([](TTile& t) { t.Wall = t.Power = t.Lava = true; }), "Wall:"},
        {"power and spawn", tile([](TTile& t) { t.Power = t.Spawn = t.Flag = true; }), "Power-up:"},
        {"power kind without Power", tile([](TTile& t) { t.PowerType = 4; }), "Floor:"},
        {"spawn team 2 and ice", tile([](TTile& t) { t.Spawn = t.Team = t.Ice = true; }), "Spawn:"},
        {"lava and ice", tile([](TTile& t) { t.Lava = t.Ice = true; }), "Ice:"},
        {"lava and turret", tile([](TTile& t) { t.Lava = t.Turret = true; }), "Lava:"},
        {"turret and burst", tile([](TTile& t) { t.Turret = t.Burst = true; }), "Turret:"},
        {"burst and flag", tile([](TTile& t) { t.Burst = t.Flag = true; }), "Burst:"},
        {"flag", tile([](TTile& t) { t.Flag = true; }), "Flag:"},
        {"textures only", tile([](TTile& t) { t.TopTexture = 3; t.Invis = true; }), "Floor:"},
    };
    // Lays the cases out eight to a row inside the border: case 0 goes to cell (1, 1), case 7 to
    // (8, 1) and case 8 to (1, 2). The loop that checks the colours must use the same formula.
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        F->Tiles.At(i % 8 + 1, i / 8 + 1) = cases[i].tile;
    // Moves the selection to a corner away from the cases, so that its outline is not near the
    // sampled pixels.
    ClickCell(9, 9);
    const QImage view = Render(F->PaintBox1->Widget());
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const ExpectedKind& kind = ExpectedKindLabelled(cases[i].kind);
        EXPECT_EQ(view.pixelColor(33 * (i % 8 + 1) + 16, 33 * (i / 8 + 1) + 16), QColor(kind.Red, kind.Green, kind.Blue));
    }
}

TEST_F(WindowTest, MouseSelectsTheCellUnderItOrKeepsTheSelection)
{
    struct Case {
        int x, y, selX, selY;
    };
    // The cases run in order and hand the selection on. Pixel (40, 70) gives 40 / 33 = 1 and 70 /
    // 33 = 2. Pixel 32 is a separator and counts to the cell before it. Pixel 400 is beside the
    // map, so (0, 0) from the case before stays; 330 is the first pixel past column 9, so (9, 9)
    // stays.
    const Case cases[] = {{40, 70, 1, 2}, {32, 0, 0, 0}, {400, 100, 0, 0}, {329, 329, 9, 9}, {330, 10, 9, 9}};
    for (const Case& c : cases) {
        const int repaints = Repaints();
        ClickView(c.x, c.y);
        EXPECT_EQ(F->SelX, c.selX) << c.x << "," << c.y;
        EXPECT_EQ(F->SelY, c.selY) << c.x << "," << c.y;
        EXPECT_GT(Repaints(), repaints); // repaint asked for either way
    }
    // Outside the map the inspector is still refreshed from the selected cell.
    F->Tiles.At(9, 9).Lava = true;
    ClickView(500, 500);
    EXPECT_TRUE(F->CheckBoxLava->Checked());
    // Every button selects; a double click too.
    ClickView(100, 100, Qt::MiddleButton);
    EXPECT_EQ(F->SelX, 3);
    QTest::mouseDClick(F->PaintBox1->Widget(), Qt::LeftButton, {}, QPoint(140, 140));
    EXPECT_EQ(F->SelX, 4);
}

TEST_F(WindowTest, RightClickSelectsThenThePopupActsOnThatCell)
{
    F->Tiles.At(4, 4).Lava = true;
    ClickCell(2, 2);
    // Pixel 4 * 33 + 5 = 137 is in cell (4, 4). Since (2, 2) was selected before, the copy below
    // can pick up lava only if the right click moved the selection first.
    ClickView(4 * 33 + 5, 4 * 33 + 5, Qt::RightButton);
    EXPECT_EQ(F->SelX, 4);
    EXPECT_TRUE(F->PopupMenu1->Menu()->isVisible());
    // The menu must be closed here, or the later visibility check would pass without the second
    // right click opening it again.
    F->PopupMenu1->Menu()->hide();
    F->Copy2->Click();
    EXPECT_TRUE(F->ClipboardTile.Lava);
    // A right click beside the map keeps the selection; the menu still opens.
    ClickView(600, 600, Qt::RightButton);
    EXPECT_EQ(F->SelX, 4);
    EXPECT_TRUE(F->PopupMenu1->Menu()->isVisible());
    F->PopupMenu1->Menu()->hide();
    // The click beside the map kept (4, 4) selected, so Delete still acts on that cell and turns
    // it into a default tile.
    F->Delete2->Click();
    EXPECT_EQ(F->Tiles.At(4, 4), TTile{});
}

TEST_F(WindowTest, ScrollBarSetUpFollowsTheSize)
{
    struct Case {
        int width, height;
        bool hEnabled, vEnabled;
        int hMax, vMax;
    };
    // A bar is enabled when its side is longer than the 20 visible cells, and its Max is then the
    // size less 20: 25 gives 5 and 9999 gives 9979. The order matters, because a disabled bar
    // shows the Max of an earlier case: the 5 at width 20 comes from width 25.
    const Case cases[] = {{19, 20, false, false, 0, 0}, {21, 20, true, false, 1, 0}, {25, 30, true, true, 5, 10},
                          {20, 9999, false, true, 5, 9979}, {1, 1, false, false, 5, 9979}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ChangeSize(c.width, c.height);
        EXPECT_TRUE(Recorder.Messages.empty());
        EXPECT_EQ(F->ScrollBar1->Enabled(), c.hEnabled);
        EXPECT_EQ(F->ScrollBar2->Enabled(), c.vEnabled);
        // A disabled bar keeps its earlier Max and PageSize.
        EXPECT_EQ(F->ScrollBar1->Max(), c.hMax);
        EXPECT_EQ(F->ScrollBar2->Max(), c.vMax);
        EXPECT_EQ(F->ScrollBar1->Position(), 0);
        EXPECT_EQ(F->ScrollBar2->Position(), 0);
        EXPECT_EQ(F->ScrollX, 0);
        EXPECT_EQ(F->ScrollY, 0);
        if (c.hEnabled) {
            EXPECT_EQ(F->ScrollBar1->PageSize(), 1);
        }
    }
}

TEST_F(WindowTest, ScrolledViewShowsTheWindowOfTheMap)
{
    ChangeSize(25, 30);
    F->Tiles.At(23, 10).Lava = true;
    F->Tiles.At(5, 0).Ice = false;
    // Both bars go to their ends, 25 - 20 = 5 and 30 - 20 = 10. Map cell (23, 10) is then drawn at
    // column 23 - 5 = 18, row 10 - 10 = 0.
    F->ScrollBar1->UserScroll(5);
    EXPECT_EQ(F->ScrollX, 5);
    F->ScrollBar2->UserScroll(10);
    EXPECT_EQ(F->ScrollY, 10);
    const QImage view = Render(F->PaintBox1->Widget());
    EXPECT_EQ(view.pixelColor(33 * 18 + 16, 16), QColor(255, 0, 0)); // map (23, 10)
    EXPECT_EQ(view.pixelColor(33 * 19 + 16, 16), Gray);              // map (24, 10), the right border
    EXPECT_EQ(view.pixelColor(33 * 19 + 16, 33 * 19 + 16), Gray);    // map (24, 29), the bottom right corner
    EXPECT_EQ(F->SelX, 0); // scrolling never selects
    // The click hits the view's first cell, and the scroll offsets are added to it: 0 + 5 and 0 +
    // 10.
    ClickView(1, 1);
    EXPECT_EQ(F->SelX, 5);
    EXPECT_EQ(F->SelY, 10);
    // The selected cell scrolled out of view loses its outline; back, it has it.
    F->ScrollBar1->UserScroll(0);
    ClickView(1, 1); // (0, 10)
    F->ScrollBar1->UserScroll(5);
    EXPECT_EQ(F->SelX, 0);
    const QImage scrolled = Render(F->PaintBox1->Widget());
    // With column 5 at the left edge, an outline wrongly drawn for column 0 would colour x = 1,
    // which is inside the band's 0 to 2.
    for (int y = 0; y < 660; y += 2)
        ASSERT_NE(scrolled.pixelColor(1, y), Yellow) << y;
    F->ScrollBar1->UserScroll(0);
    EXPECT_EQ(Render(F->PaintBox1->Widget()).pixelColor(1, 10), Yellow);
}

// The smaller map fits the view, so its bars are disabled. An offset left over from the larger map
// would hide cells with no bar to bring them back.
TEST_F(WindowTest, ChangeSizeFromAScrolledMapResetsTheBars)
{
    ChangeSize(30, 30);
    F->ScrollBar1->UserScroll(4);
    F->ScrollBar2->UserScroll(7);
    ChangeSize(10, 10);
    EXPECT_FALSE(F->ScrollBar1->Enabled());
    EXPECT_FALSE(F->ScrollBar2->Enabled());
    EXPECT_EQ(F->ScrollBar1->Position(), 0);
    EXPECT_EQ(F->ScrollBar2->Position(), 0);
    EXPECT_EQ(F->ScrollX, 0);
    EXPECT_EQ(F->ScrollY, 0);
}

TEST_F(WindowTest, SizeEditClamp)
{
    struct Case {
        const char* typed;
        const char* shown;
        bool error;
    };
    // The clamp does not simply follow the number's value. "$1F", " 7" and "+3" become 1, while
    // "00" and "05" stay as typed. A leading x is read as hexadecimal: "x10" is 16 and stays,
    // "x2710" is 10000 and becomes 9999. Text that is no number is reported and left in the edit.
    const Case cases[] = {
        {"", "1", false},     {"0", "1", false},       {"-5", "1", false},     {" 7", "1", false},
        {"+3", "1", false},   {"$1F", "1", false},     {"00", "00", false},    {"05", "05", false},
        {"12", "12", false},  {"9999", "9999", false}, {"10000", "9999", false}, {"99999", "9999", false},
        {"12a", "12a", true}, {"x10", "x10", false},   {"x2710", "9999", false}, {"ab", "ab", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Recorder.Messages.clear();
        F->EditX->SetText("10");
        Type(F->EditX, c.typed);
        EXPECT_EQ(F->EditX->Text(), c.shown);
        EXPECT_EQ(!Recorder.Errors().empty(), c.error);
        if (c.error) {
            const std::string expected = std::string("'") + c.shown + "' is not a valid integer value.";
            EXPECT_EQ(Recorder.Errors().back(), expected);
        }
        EXPECT_EQ(F->MapWidth, 10); // typing never changes the map
    }
}

TEST_F(WindowTest, TypingLetterByLetterReportsEachInvalidText)
{
    F->EditY->SetText("1");
    auto* line = static_cast<QLineEdit*>(F->EditY->Widget());
    // Puts the cursor at the end without selecting, so the keys are appended: "12" is valid, "12a"
    // gives the first error and "12ab" the second.
    line->end(false);
    QTest::keyClicks(line, "2a");
    EXPECT_EQ(Recorder.Errors(), std::vector<std::string>{"'12a' is not a valid integer value."});
    QTest::keyClicks(line, "b");
    EXPECT_EQ(Recorder.Errors().size(), 2u);
    EXPECT_EQ(F->EditY->Text(), "12ab");
}

TEST_F(WindowTest, ChangeSizeRefusesBadTextsAndChangesNothing)
{
    F->Tiles.At(3, 3).Lava = true;
    struct Case {
        const char *x, *y, *message;
    };
    // The width is read first, so a bad width is the one message even when the height is bad too.
    // "00" is left alone by the edit's clamp but is refused here as 0, and "$FFFFFFFF" reads as
    // the signed 32-bit value -1.
    const Case cases[] = {
        {"12a", "x", "'12a' is not a valid integer value."},
        {"12", "7b", "'7b' is not a valid integer value."},
        {"00", "5", "The map width \"00\" (0) is outside the allowed range of 1 to 9999 cells; the map was not changed."},
        {"5", "$FFFFFFFF", "The map height \"$FFFFFFFF\" (-1) is outside the allowed range of 1 to 9999 cells; the map was not changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Recorder.Messages.clear();
        // Set the texts without the edits' own handlers, as a user could leave them.
        auto onX = F->EditX->OnChange, onY = F->EditY->OnChange;
        // With the handlers in place, the edits would report "12a" themselves and clamp texts such
        // as "$FFFFFFFF" before the button sees them.
        F->EditX->OnChange = F->EditY->OnChange = nullptr;
        F->EditX->SetText(c.x);
        F->EditY->SetText(c.y);
        F->EditX->OnChange = onX;
        F->EditY->OnChange = onY;
        const int repaints = Repaints();
        F->BitBtn1->Click();
        EXPECT_EQ(Recorder.Errors(), std::vector<std::string>{c.message});
        EXPECT_EQ(F->MapWidth, 10);
        EXPECT_EQ(F->MapHeight, 10);
        EXPECT_TRUE(F->Tiles.At(3, 3).Lava);
        EXPECT_EQ(Repaints(), repaints);
    }
}

TEST_F(WindowTest, ChangeSizeAlwaysResetsEveryCellAndKeepsTheRest)
{
    F->Tiles.At(3, 3).Lava = true;
    // The corner is a wall on a reset map, so clearing it shows that the border is rebuilt as well
    // as the inside emptied.
    F->Tiles.At(0, 0).Wall = false;
    F->Edit2->SetText("Keep");
    F->CheckBoxCapture->SetChecked(true);
    F->ClipboardTile.Ice = true;
    ClickCell(3, 3);
    // The size is the same as before, which must still reset the grid rather than count as no
    // change.
    ChangeSize(10, 10);
    EXPECT_TRUE(SameGrid(F->Tiles, talvor::TileGrid::CreateReset(10, 10)));
    EXPECT_EQ(F->Edit2->Text(), "Keep");
    EXPECT_TRUE(F->CaptureTheFlag);
    EXPECT_TRUE(F->ClipboardTile.Ice);
    EXPECT_EQ(F->SelX, 3);
    EXPECT_FALSE(F->CheckBoxLava->Checked()); // refreshed from the new cell

    ChangeSize(21, 20);
    EXPECT_EQ(F->Tiles.Width(), 21);
    EXPECT_TRUE(F->ScrollBar1->Enabled());
    EXPECT_EQ(F->ScrollBar1->Max(), 1);
    EXPECT_FALSE(F->ScrollBar2->Enabled());
}

TEST_F(WindowTest, SelectionLeftOutsideTheNewGridIsNotRefreshedOrWritten)
{
    ChangeSize(30, 30);
    F->Tiles.At(15, 15).Lava = true;
    F->ScrollBar1->UserScroll(10);
    F->ScrollBar2->UserScroll(10);
    // ClickCell counts cells in the view, so with both bars at 10 this selects map cell (15, 15).
    ClickCell(5, 5);
    ASSERT_EQ(F->SelX, 15);
    EXPECT_TRUE(F->CheckBoxLava->Checked());
    ChangeSize(10, 10);
    EXPECT_EQ(F->SelX, 15);
    EXPECT_EQ(F->SelY, 15);
    EXPECT_TRUE(F->CheckBoxLava->Checked()); // not refreshed from any cell
    // An inspector click normally writes to the selected cell. Here (15, 15) is outside the 10 x
    // 10 grid, so the click must leave the grid untouched.
    Click(F->CheckBoxIce);
    EXPECT_TRUE(SameGrid(F->Tiles, talvor::TileGrid::CreateReset(10, 10)));
    // No outline is drawn for it.
    const QImage view = Render(F->PaintBox1->Widget());
    // A step of 3 cannot pass over a band 5 pixels wide, so sampling is enough to find an outline
    // inside the map's 330 pixels.
    for (int x = 0; x < 330; x += 3)
        for (int y = 0; y < 330; y += 3)
            ASSERT_NE(view.pixelColor(x, y), Yellow) << x << "," << y;
}

TEST_F(WindowTest, LargestMapChangesSizeAndDrawsItsCorner)
{
    ChangeSize(9999, 9999);
    ASSERT_TRUE(Recorder.Messages.empty());
    EXPECT_EQ(F->Tiles.CellCount(), 99980001u);
    // 9979 is 9999 - 20, the far end of the bars, so the view's last column and row, 19, show cell
    // 9998.
    F->ScrollBar1->UserScroll(9979);
    F->ScrollBar2->UserScroll(9979);
    const QImage view = Render(F->PaintBox1->Widget());
    EXPECT_EQ(view.pixelColor(33 * 19 + 16, 33 * 19 + 16), Gray);  // (9998, 9998)
    EXPECT_EQ(view.pixelColor(33 * 18 + 16, 33 * 18 + 16), Black); // (9997, 9997)
    ChangeSize(10, 10);
}

TEST_F(WindowTest, GameModeBoxStoresTheModeAndDrawsNothing)
{
    Click(F->CheckBoxCapture);
    EXPECT_TRUE(F->CaptureTheFlag);
    Click(F->CheckBoxCapture);
    EXPECT_FALSE(F->CaptureTheFlag);
    // Compared with zero rather than with an earlier count, so this holds only while nothing
    // before it in the test asks for a repaint.
    EXPECT_EQ(Repaints(), 0); // the game mode draws nothing
}
