// The tile inspector: property edits, the refresh and the enabling rules.
#include "support/WindowFixture.h"

#include <random>

using namespace talvor::test;

namespace {

// The enabling rule, from the five boxes as shown.
void ExpectEnablingRule(TForm1* f, const std::string& where)
{
    // The trace names the case in each failure below; without it the report would point only into
    // this shared helper.
    SCOPED_TRACE(where);
    // The expected states come from the boxes on screen and not from the cell, so the check also
    // holds when the selection has no cell behind it.
    const bool wall = f->CheckBoxWall->Checked(), capture = f->CheckBoxCapture->Checked();
    const bool power = f->CheckBoxPower->Checked(), spawn = f->CheckBoxSpawn->Checked(),
               flag = f->CheckBoxFlag->Checked();
    for (TControl* c : std::initializer_list<TControl*>{f->CheckBoxInvis, f->CheckBoxIndes, f->ComboBoxNorth,
                                                        f->ComboBoxSouth, f->ComboBoxEast, f->ComboBoxWest})
        EXPECT_EQ(c->Enabled(), wall) << c->Name;
    // Spawn follows the wall alone, because spawns exist on every map. Only the flag box and the
    // team buttons below also need capture the flag.
    for (TControl* c : std::initializer_list<TControl*>{f->CheckBoxPower, f->CheckBoxIce, f->CheckBoxLava,
                                                        f->CheckBoxTurret, f->CheckBoxBurst, f->CheckBoxSpawn})
        EXPECT_EQ(c->Enabled(), !wall) << c->Name;
    EXPECT_EQ(f->CheckBoxFlag->Enabled(), !wall && capture);
    // Each team pair depends on its own box: with capture and Spawn ticked but Flag unticked, the
    // player pair is enabled and the flag pair is not.
    EXPECT_EQ(f->RadioButtonPlayerTeam1->Enabled(), !wall && capture && spawn);
    EXPECT_EQ(f->RadioButtonPlayerTeam2->Enabled(), !wall && capture && spawn);
    EXPECT_EQ(f->RadioButtonFlagTeam1->Enabled(), !wall && capture && flag);
    EXPECT_EQ(f->RadioButtonFlagTeam2->Enabled(), !wall && capture && flag);
    EXPECT_EQ(f->ComboBoxPower->Enabled(), !wall && power);
    // These three are enabled in every combination. Unticking Wall is how the user gets back to
    // the floor options, so a wall must never lock its own box.
    EXPECT_TRUE(f->CheckBoxWall->Enabled());
    EXPECT_TRUE(f->CheckBoxCapture->Enabled());
    EXPECT_TRUE(f->ComboBoxTop->Enabled());
}

// Adds a log of handler runs to the window fixture, so a test can check which handlers a refresh
// ran and in what order, besides what they left in the cell.
class InspectorTest : public WindowTest {
protected:
    // Logs every check-box and radio-button handler run, by control name.
    void LogHandlers()
    {
        // Call it once per test: a second call would wrap the wrappers and log each run twice. The
        // capture box is not wrapped, so its runs never show in the log.
        for (TCheckBox* box : {F->CheckBoxWall, F->CheckBoxInvis, F->CheckBoxIndes, F->CheckBoxPower, F->CheckBoxIce,
                               F->CheckBoxLava, F->CheckBoxTurret, F->CheckBoxBurst, F->CheckBoxSpawn, F->CheckBoxFlag}) {
            // The lambda keeps a copy of the old handler and calls it after logging, so the cell
            // is still written and repaints are still asked for. The name goes in first, so the
            // log gives the order in which handlers start.
            auto inner = box->OnClick;
            box->OnClick = [this, box, inner](TObject* s) { Ran.push_back(box->Name); inner(s); };
        }
        for (TRadioButton* r : {F->RadioButtonPlayerTeam1, F->RadioButtonPlayerTeam2, F->RadioButtonFlagTeam1,
                                F->RadioButtonFlagTeam2}) {
            auto inner = r->OnClick;
            r->OnClick = [this, r, inner](TObject* s) { Ran.push_back(r->Name); inner(s); };
        }
    }
    // Names in the order the handlers started. Tests clear it between steps when only the later
    // runs matter.
    std::vector<std::string> Ran;
};

} // namespace

TEST_F(InspectorTest, FirstClickOnCellZeroShowsTheWall)
{
    LogHandlers();
    ClickCell(0, 0);
    EXPECT_TRUE(F->CheckBoxWall->Checked());
    EXPECT_TRUE(F->CheckBoxIndes->Checked());
    // Only boxes whose state changes run their handlers, so the log holds just the two that go
    // from unticked to ticked. CheckBoxInvis already matches the cell and stays out.
    EXPECT_EQ(Ran, (std::vector<std::string>{"CheckBoxWall", "CheckBoxIndes"}));
    ExpectEnablingRule(F, "after the first click");
}

TEST_F(InspectorTest, RefreshRunsHandlersOfChangedBoxesInTableOrder)
{
    // Wall, Invis and Indes stay false, so the refresh changes the seven floor boxes and the team
    // buttons and nothing else.
    TTile cell;
    cell.Power = cell.Spawn = cell.Flag = cell.Lava = cell.Ice = cell.Turret = cell.Burst = true;
    cell.Team = true;
    cell.PowerType = 3;
    F->Tiles.At(2, 2) = cell;
    LogHandlers();
    ClickCell(2, 2);
    // The order is the refresh's own, neither that of LogHandlers nor the tab order. In each radio
    // pair only the button that becomes checked runs its handler; the one that loses its mark logs
    // nothing.
    EXPECT_EQ(Ran, (std::vector<std::string>{"CheckBoxPower", "CheckBoxSpawn", "CheckBoxFlag", "CheckBoxLava",
                                             "CheckBoxIce", "CheckBoxTurret", "CheckBoxBurst",
                                             "RadioButtonPlayerTeam2", "RadioButtonFlagTeam2"}));
    // Handlers run while the refresh is still under way, when later boxes may show the previous
    // cell. Each must write only its own field, or the old state would leak into this cell.
    EXPECT_EQ(F->Tiles.At(2, 2), cell); // written back as it was
    // Kinds count from 1 and list entries from 0, so kind 3 is entry 2.
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), 2);
    EXPECT_EQ(F->InspectorTile, cell);

    // A cell whose ten booleans match the boxes runs nothing and asks for no
    // repaint from the refresh, even with another kind and textures.
    TTile same = cell;
    same.PowerType = 17;
    same.TopTexture = 4;
    F->Tiles.At(3, 3) = same;
    Ran.clear();
    const int before = Repaints();
    F->RefreshInspector(); // the selection is still (2, 2)
    EXPECT_TRUE(Ran.empty());
    EXPECT_EQ(Repaints(), before);
    // The selection is set directly because a click on the view asks for a repaint of its own,
    // which would spoil the count.
    F->SelX = F->SelY = 3;
    F->RefreshInspector();
    EXPECT_TRUE(Ran.empty());
    EXPECT_EQ(Repaints(), before);
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), 16);

    // Back to Team 1: both Team 1 handlers run.
    Ran.clear();
    F->Tiles.At(4, 4) = cell;
    F->Tiles.At(4, 4).Team = false;
    ClickCell(4, 4);
    // Only Team differs from the cell shown before, so no check box runs, and the one field drives
    // both pairs.
    EXPECT_EQ(Ran, (std::vector<std::string>{"RadioButtonPlayerTeam1", "RadioButtonFlagTeam1"}));
    EXPECT_FALSE(F->Tiles.At(4, 4).Team);
}

TEST_F(InspectorTest, RefreshLeavesEveryCellAsItWas)
{
    // The seed is fixed and the standard defines this generator's output, so every run tests the
    // same cells and a failure can be repeated.
    std::mt19937 random(5);
    for (std::int32_t x = 0; x < 10; ++x)
        for (std::int32_t y = 0; y < 10; ++y) {
            TTile& t = F->Tiles.At(x, y);
            for (bool* b : {&t.Power, &t.Spawn, &t.Flag, &t.Team, &t.Lava, &t.Ice, &t.Turret, &t.Burst, &t.Wall,
                            &t.Invis, &t.Indes})
                *b = random() % 2;
            // The range is -1 to 18, while kinds with an entry are 1 to 17, so -1, 0 and 18 cover
            // both sides. The cast comes before the subtraction, since 0 - 1 in unsigned
            // arithmetic would wrap.
            t.PowerType = static_cast<std::int32_t>(random() % 20) - 1;
            // Indices run from -1 to 5 against five textures, so both ends fall just outside the
            // lists.
            for (std::int32_t* texture : {&t.TopTexture, &t.NorthTexture, &t.SouthTexture, &t.EastTexture, &t.WestTexture})
                *texture = static_cast<std::int32_t>(random() % 7) - 1;
        }
    const std::pair<TComboBox*, std::int32_t TTile::*> lists[] = {
        {F->ComboBoxTop, &TTile::TopTexture}, {F->ComboBoxNorth, &TTile::NorthTexture},
        {F->ComboBoxSouth, &TTile::SouthTexture}, {F->ComboBoxEast, &TTile::EastTexture},
        {F->ComboBoxWest, &TTile::WestTexture}};
    F->ComboBoxTop->Items()->Assign({"t0.bmp", "t1.bmp", "t2.bmp", "t3.bmp", "t4.bmp"}); // all five lists
    // With capture on, the flag box and team buttons become enabled for some of the cells, so the
    // rule is tested both ways.
    F->CheckBoxCapture->SetChecked(true);
    talvor::TileGrid before = F->Tiles.Clone();
    for (std::int32_t x = 0; x < 10; ++x)
        for (std::int32_t y = 0; y < 10; ++y) {
            ClickCell(x, y);
            ExpectEnablingRule(F, "cell " + std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(F->Tiles.At(x, y), before.At(x, y));
            EXPECT_EQ(F->CheckBoxWall->Checked(), before.At(x, y).Wall);
            const std::int32_t kind = before.At(x, y).PowerType;
            // Kind 17 gives entry 16; kinds 0 and 18 give -1, no selection.
            EXPECT_EQ(F->ComboBoxPower->ItemIndex(), kind >= 1 && kind <= 17 ? kind - 1 : -1);
            for (const auto& [list, field] : lists) {
                const std::int32_t index = before.At(x, y).*field;
                EXPECT_EQ(list->ItemIndex(), index >= 0 && index < 5 ? index : -1) << list->Name;
            }
        }
    // The check in the loop looks only at the cell just clicked. This one also catches a later
    // click that writes into a cell visited earlier.
    EXPECT_TRUE(SameGrid(F->Tiles, before));
}

// Each of the five texture lists shows its own field of the cell: all five
// differ, so two lists swapped or given the same field show up.
TEST_F(InspectorTest, RefreshShowsEachTextureFieldInItsOwnList)
{
    F->ComboBoxTop->Items()->Assign({"t0.bmp", "t1.bmp", "t2.bmp", "t3.bmp", "t4.bmp"}); // all five lists
    // A wall, so that the four side lists are enabled as well.
    TTile wall;
    wall.Wall = true;
    wall.TopTexture = 4;
    wall.NorthTexture = 0;
    wall.SouthTexture = 3;
    wall.EastTexture = 1;
    wall.WestTexture = 2;
    F->Tiles.At(2, 2) = wall;
    ClickCell(2, 2);
    const struct {
        TComboBox* list;
        int index;
        const char* text;
    } shown[] = {{F->ComboBoxTop, 4, "t4.bmp"}, {F->ComboBoxNorth, 0, "t0.bmp"}, {F->ComboBoxSouth, 3, "t3.bmp"},
                 {F->ComboBoxEast, 1, "t1.bmp"}, {F->ComboBoxWest, 2, "t2.bmp"}};
    for (const auto& [list, index, text] : shown) {
        SCOPED_TRACE(list->Name);
        EXPECT_EQ(list->ItemIndex(), index);
        EXPECT_EQ(list->Text(), text);
    }
    EXPECT_EQ(F->Tiles.At(2, 2), wall);
}

TEST_F(InspectorTest, HandlersWriteTheShownStateAndAskForRepaintsAsTheTableSays)
{
    ClickCell(3, 3); // empty floor; the refresh changes no box
    struct Row {
        TCheckBox* box;
        bool TTile::*field;
    };
    const Row rows[] = {{F->CheckBoxPower, &TTile::Power}, {F->CheckBoxIce, &TTile::Ice},
                        {F->CheckBoxLava, &TTile::Lava},   {F->CheckBoxTurret, &TTile::Turret},
                        {F->CheckBoxBurst, &TTile::Burst}, {F->CheckBoxSpawn, &TTile::Spawn}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box->Name);
        const int before = Repaints();
        Click(row.box);
        EXPECT_TRUE(F->Tiles.At(3, 3).*row.field);
        EXPECT_EQ(Repaints(), before + 1);
        // The shown state is written, not a toggle of the stored value.
        F->Tiles.At(3, 3).*row.field = false;
        row.box->SetChecked(true); // same state: nothing runs
        EXPECT_FALSE(F->Tiles.At(3, 3).*row.field);
        // The box is ticked while the cell holds false. The first click unticks it and writes
        // false, the second ticks it and writes true. A handler that toggled the stored value
        // would go to true and then back to false.
        Click(row.box);
        Click(row.box);
        EXPECT_TRUE(F->Tiles.At(3, 3).*row.field);
    }
    // Lists: textures write the position and ask for no repaint; power-ups do.
    F->CheckBoxPower->SetChecked(true);
    int before = Repaints();
    Pick(F->ComboBoxPower, 0);
    EXPECT_EQ(F->Tiles.At(3, 3).PowerType, 1);
    Pick(F->ComboBoxPower, 16);
    EXPECT_EQ(F->Tiles.At(3, 3).PowerType, 17);
    EXPECT_EQ(Repaints(), before + 2);
    F->ComboBoxTop->Items()->Assign({"t0.bmp", "t1.bmp", "t2.bmp"}); // all five lists
    before = Repaints();
    Pick(F->ComboBoxTop, 2);
    EXPECT_EQ(F->Tiles.At(3, 3).TopTexture, 2);
    // The side lists are enabled only for a wall, so this click has to come before the picks
    // below.
    Click(F->CheckBoxWall);
    EXPECT_TRUE(F->Tiles.At(3, 3).Wall);
    // Counted afresh after the wall click, so that only the four side picks are measured.
    before = Repaints();
    Pick(F->ComboBoxNorth, 1);
    Pick(F->ComboBoxSouth, 2);
    Pick(F->ComboBoxEast, 0);
    Pick(F->ComboBoxWest, 1);
    // A reference into the grid, so the checks further down see what the Invis and Indes clicks
    // write.
    const TTile& t = F->Tiles.At(3, 3);
    EXPECT_EQ(std::vector<int>({t.NorthTexture, t.SouthTexture, t.EastTexture, t.WestTexture}),
              std::vector<int>({1, 2, 0, 1}));
    EXPECT_EQ(Repaints(), before);
    Click(F->CheckBoxInvis);
    Click(F->CheckBoxIndes);
    EXPECT_TRUE(t.Invis && t.Indes);
    EXPECT_EQ(Repaints(), before + 2);
}

TEST_F(InspectorTest, TeamButtonsShareOneField)
{
    F->CheckBoxCapture->SetChecked(true);
    // Set before the click, so the refresh checks Team 2 in both pairs and the later clicks on
    // Team 1 are real changes.
    F->Tiles.At(2, 2).Team = true; // both groups show Team 2
    ClickCell(2, 2);
    Click(F->CheckBoxSpawn);
    Click(F->CheckBoxFlag);
    // Counted after the Spawn and Flag clicks, which ask for repaints themselves.
    const int before = Repaints();
    Click(F->RadioButtonPlayerTeam1);
    EXPECT_FALSE(F->Tiles.At(2, 2).Team);
    Click(F->RadioButtonPlayerTeam2);
    EXPECT_TRUE(F->Tiles.At(2, 2).Team);
    // The last button clicked decides the field: it goes false, true, false over the three clicks,
    // while the player pair still shows Team 2.
    Click(F->RadioButtonFlagTeam1);
    EXPECT_FALSE(F->Tiles.At(2, 2).Team);
    EXPECT_EQ(Repaints(), before); // Team is not drawn
    EXPECT_TRUE(F->RadioButtonPlayerTeam2->Checked()); // until the next refresh
    F->RefreshInspector();
    EXPECT_TRUE(F->RadioButtonPlayerTeam1->Checked());
    EXPECT_TRUE(F->RadioButtonFlagTeam1->Checked());
}

// What the guide tells the user: a greyed-out pair (its box unticked) keeps
// showing the team it showed while the other pair changes the cell's team,
// and shows the cell's team from the next selection on.
TEST_F(InspectorTest, GreyedOutTeamPairCatchesUpAtTheNextSelection)
{
    F->CheckBoxCapture->SetChecked(true);
    ClickCell(2, 2);
    Click(F->CheckBoxSpawn); // player pair available, flag pair greyed out
    ASSERT_TRUE(F->RadioButtonPlayerTeam2->Enabled());
    ASSERT_FALSE(F->RadioButtonFlagTeam2->Enabled());
    Click(F->RadioButtonPlayerTeam2);
    EXPECT_TRUE(F->Tiles.At(2, 2).Team);
    EXPECT_TRUE(F->RadioButtonFlagTeam1->Checked()); // not redrawn yet
    // Selecting another cell and coming back makes the refresh set both pairs from the cell, the
    // greyed-out one included.
    ClickCell(3, 3);
    ClickCell(2, 2);
    EXPECT_FALSE(F->RadioButtonFlagTeam2->Enabled());
    EXPECT_TRUE(F->RadioButtonFlagTeam2->Checked());
    EXPECT_TRUE(F->RadioButtonPlayerTeam2->Checked());
    // The pair took its team from the cell. The old Team 1 of the greyed-out pair was not written
    // over the user's choice.
    EXPECT_TRUE(F->Tiles.At(2, 2).Team);
}

TEST_F(InspectorTest, ListPositionsOutsideTheListSelectNothing)
{
    TTile cell;
    // One past the last kind, 17. The texture list is still empty here, so index 2 has no entry
    // either.
    cell.PowerType = 18;
    cell.TopTexture = 2;
    F->Tiles.At(1, 1) = cell;
    ClickCell(1, 1);
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), -1);
    EXPECT_EQ(F->ComboBoxPower->Text(), "Choose Power-Up"); // never had a selection
    EXPECT_EQ(F->ComboBoxTop->ItemIndex(), -1);
    // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit an int.
    // Kind minus 1 cannot be represented for it, so this tests the range at its very edge.
    F->Tiles.At(1, 1).PowerType = -2147483647 - 1;
    F->RefreshInspector();
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), -1);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        F->ComboBoxTop->Items()->Add(name);
    // The cell kept index 2 while the list was too short, so once a third name exists the refresh
    // can show it.
    F->RefreshInspector();
    EXPECT_EQ(F->ComboBoxTop->ItemIndex(), 2);
    EXPECT_EQ(F->ComboBoxTop->Text(), "c.bmp");
    EXPECT_EQ(F->Tiles.At(1, 1).PowerType, -2147483647 - 1); // kept until the user picks
}

// Every combination of the five boxes reached by the user's clicks.
TEST_F(InspectorTest, EnablingRuleHoldsAfterEveryClick)
{
    ClickCell(2, 2);
    // Nothing is reset between rounds: each combination starts from the boxes the previous one
    // left, and the rule is checked after every single click on the way.
    for (int combo = 0; combo < 32; ++combo) {
        // One bit for each box: combination 21 is 1 + 4 + 16, so wall, power and flag are wanted
        // and capture and spawn are not.
        const bool wall = combo & 1, capture = combo & 2, power = combo & 4, spawn = combo & 8, flag = combo & 16;
        auto set = [&](TCheckBox* box, bool want) {
            if (box->Checked() != want) {
                // The assertion leaves only this lambda, so after a failure the remaining boxes
                // and combinations are still tried.
                ASSERT_TRUE(box->Enabled()) << box->Name;
                Click(box);
                ExpectEnablingRule(F, "after clicking " + box->Name + " for combination " + std::to_string(combo));
            }
        };
        // Only enabled boxes can be clicked: reach the floor boxes first.
        set(F->CheckBoxWall, false);
        set(F->CheckBoxCapture, true);
        set(F->CheckBoxPower, power);
        set(F->CheckBoxSpawn, spawn);
        set(F->CheckBoxFlag, flag);
        set(F->CheckBoxCapture, capture);
        set(F->CheckBoxWall, wall);
        // Capture and wall are set last because they disable other boxes. The floor fields must
        // keep their values even then, as with a flag on a map where capture is off.
        EXPECT_EQ(F->CaptureTheFlag, capture);
        EXPECT_EQ(F->Tiles.At(2, 2).Wall, wall);
        EXPECT_EQ(F->Tiles.At(2, 2).Power, power);
        EXPECT_EQ(F->Tiles.At(2, 2).Spawn, spawn);
        EXPECT_EQ(F->Tiles.At(2, 2).Flag, flag);
    }
}

// Every combination reached by refreshes, from every previous one.
TEST_F(InspectorTest, EnablingRuleHoldsAfterEveryRefresh)
{
    for (int capture = 0; capture < 2; ++capture) {
        F->CheckBoxCapture->SetChecked(capture);
        // Handlers run only for boxes that change, so what ends up enabled could depend on the
        // cell shown before. All 256 ordered pairs are tried, once with capture off and once with
        // it on.
        for (int from = 0; from < 16; ++from)
            for (int to = 0; to < 16; ++to) {
                for (auto [cell, bits] : {std::pair{1, from}, std::pair{2, to}}) {
                    TTile& t = F->Tiles.At(cell, 1);
                    // Clears what the previous round left. The cells are written directly, so the
                    // inspector learns of them only from the two clicks below.
                    t = TTile{};
                    t.Wall = bits & 1;
                    t.Power = bits & 2;
                    t.Spawn = bits & 4;
                    t.Flag = bits & 8;
                }
                ClickCell(1, 1);
                ClickCell(2, 1);
                ExpectEnablingRule(F, "from " + std::to_string(from) + " to " + std::to_string(to));
            }
    }
}

TEST_F(InspectorTest, WallHidesFloorOptionsWithoutChangingThem)
{
    F->CheckBoxCapture->SetChecked(true);
    ClickCell(2, 2);
    Click(F->CheckBoxPower);
    Click(F->CheckBoxSpawn);
    Click(F->CheckBoxFlag);
    // Entry 4 is picked while the list is enabled, so there is a selection that the wall could
    // lose.
    Pick(F->ComboBoxPower, 4);
    Click(F->CheckBoxWall);
    ExpectEnablingRule(F, "wall ticked");
    EXPECT_FALSE(F->RadioButtonPlayerTeam1->Enabled());
    EXPECT_TRUE(F->CheckBoxPower->Checked() && F->CheckBoxSpawn->Checked() && F->CheckBoxFlag->Checked());
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), 4);
    const TTile& t = F->Tiles.At(2, 2);
    // The wall is stored beside the floor options instead of replacing them, which lets the next
    // click bring them all back.
    EXPECT_TRUE(t.Power && t.Spawn && t.Flag && t.Wall);
    Click(F->CheckBoxWall);
    EXPECT_TRUE(F->ComboBoxPower->Enabled() && F->RadioButtonFlagTeam2->Enabled() && F->CheckBoxFlag->Enabled());
    Click(F->CheckBoxPower); // unticking disables the list, which keeps its entry
    EXPECT_FALSE(F->ComboBoxPower->Enabled());
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), 4);
}

TEST_F(InspectorTest, WallCellAfterSpawnFloorDisablesTeamsOnCaptureMaps)
{
    F->CheckBoxCapture->SetChecked(true);
    F->Tiles.At(3, 3).Wall = true;
    F->Tiles.At(3, 3).Spawn = true;
    // Starting from an empty floor cell, the next click ticks both Wall and Spawn in one refresh.
    // Spawn on a capture map would enable the player pair, but the wall must win whichever handler
    // runs last.
    ClickCell(2, 2);
    ClickCell(3, 3);
    EXPECT_FALSE(F->RadioButtonPlayerTeam1->Enabled());
    ExpectEnablingRule(F, "wall with spawn");
}

TEST_F(InspectorTest, DisabledBoxesStillRunTheirHandlersOnRefresh)
{
    F->Tiles.At(2, 2).Flag = true; // not a capture-the-flag map: the box is disabled
    LogHandlers();
    const int before = Repaints();
    ClickCell(2, 2);
    EXPECT_EQ(Ran, std::vector<std::string>{"CheckBoxFlag"});
    EXPECT_TRUE(F->CheckBoxFlag->Checked());
    EXPECT_FALSE(F->CheckBoxFlag->Enabled());
    EXPECT_EQ(Repaints(), before + 2); // the click's own request and the handler's
}

TEST_F(InspectorTest, CaptureTheFlagIsStoredInEveryCase)
{
    Click(F->CheckBoxWall); // wall ticked
    Click(F->CheckBoxCapture);
    EXPECT_TRUE(F->CaptureTheFlag);
    EXPECT_FALSE(F->CheckBoxFlag->Enabled());
    Click(F->CheckBoxWall);
    EXPECT_TRUE(F->CheckBoxFlag->Enabled());
    ChangeSize(5, 5);
    // Capture the flag belongs to the map and not to a cell, so its handler has to store it even
    // when the selection has no cell.
    F->SelX = 7; // outside the grid
    Click(F->CheckBoxCapture);
    EXPECT_FALSE(F->CaptureTheFlag);
}

TEST_F(InspectorTest, SelectionOutsideTheGridChangesNothingButTheBoxes)
{
    ChangeSize(20, 20);
    ClickCell(15, 3);
    // Shrinking the map through the edits and the button leaves the selection at column 15, beyond
    // the new last column 9.
    F->EditX->SetText("10");
    F->EditY->SetText("10");
    F->BitBtn1->Click();
    EXPECT_EQ(F->SelX, 15);
    talvor::TileGrid before = F->Tiles.Clone();
    const TTile snapshot = F->InspectorTile;
    LogHandlers();
    F->RefreshInspector();
    // With no cell to show, the refresh leaves the boxes alone, so no handler runs.
    EXPECT_TRUE(Ran.empty());
    const int repaints = Repaints();
    Click(F->CheckBoxLava);
    // Ticking Power enables the list, which the pick on the next line needs.
    Click(F->CheckBoxPower);
    Pick(F->ComboBoxPower, 3);
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), 3);
    Click(F->CheckBoxWall);
    EXPECT_TRUE(F->CheckBoxWall->Checked());
    EXPECT_TRUE(F->CheckBoxInvis->Enabled()); // the rules still apply
    EXPECT_EQ(Repaints(), repaints);
    EXPECT_TRUE(SameGrid(F->Tiles, before));
    // The copy of the shown cell does not follow the boxes either: with no cell selected, the
    // clicks change only what is on screen.
    EXPECT_EQ(F->InspectorTile, snapshot);
}
