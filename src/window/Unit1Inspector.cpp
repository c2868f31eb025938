// TForm1: the tile inspector. Each property handler writes the state its
// control shows into the selected cell; RefreshInspector sets the controls
// from a snapshot of the selected cell, and the handlers that this sets off
// write the same values back, ask for repaints and re-apply the enabling
// rules of the wall, power-up, player spawn and flag spawn boxes.
#include "window/Unit1.h"

#include <initializer_list>

namespace {

void EnableAll(std::initializer_list<TControl*> controls, bool enabled)
{
    for (TControl* control : controls)
        control->SetEnabled(enabled);
}

// A list position for a stored index: outside the list is "no entry".
int PositionFor(std::int64_t index, int count)
{
    return index >= 0 && index < count ? static_cast<int>(index) : -1;
}

} // namespace

// ---- writing into the selected cell ----------------------------------------

void TForm1::WriteSelected(bool TTile::*field, bool value, bool repaint)
{
    // Outside the grid the handler writes nothing and asks for no repaint.
    if (TTile* tile = Map.SelectedTile()) {
        tile->*field = value;
        if (repaint)
            PaintBox1->Invalidate();
    }
}

void TForm1::WriteSelected(std::int32_t TTile::*field, std::int32_t value, bool repaint)
{
    if (TTile* tile = Map.SelectedTile()) {
        tile->*field = value;
        if (repaint)
            PaintBox1->Invalidate();
    }
}

// ---- enabling rules ---------------------------------------------------------
// They read the boxes as shown, never the cell or the stored game mode.

void TForm1::ApplyWallRules()
{
    const bool wall = CheckBoxWall->Checked();
    const bool capture = CheckBoxCapture->Checked();
    EnableAll({CheckBoxInvis, CheckBoxIndes, ComboBoxNorth, ComboBoxSouth, ComboBoxEast, ComboBoxWest}, wall);
    EnableAll({CheckBoxPower, CheckBoxIce, CheckBoxLava, CheckBoxTurret, CheckBoxBurst, CheckBoxSpawn}, !wall);
    CheckBoxFlag->SetEnabled(!wall && capture);
    EnableTeams(RadioButtonFlagTeam1, RadioButtonFlagTeam2, CheckBoxFlag);
    EnableTeams(RadioButtonPlayerTeam1, RadioButtonPlayerTeam2, CheckBoxSpawn);
    ComboBoxPower->SetEnabled(!wall && CheckBoxPower->Checked());
}

void TForm1::ApplyPowerRule()
{
    if (!CheckBoxWall->Checked())
        ComboBoxPower->SetEnabled(CheckBoxPower->Checked());
}

// A pair of team buttons is enabled on floor, in capture-the-flag, while
// the spawn box it belongs to is ticked.
void TForm1::EnableTeams(TRadioButton* team1, TRadioButton* team2, const TCheckBox* spawnBox)
{
    EnableAll({team1, team2}, !CheckBoxWall->Checked() && CheckBoxCapture->Checked() && spawnBox->Checked());
}

// On a wall the buttons stay as the wall rules left them.
void TForm1::ApplyPlayerTeamRule()
{
    if (!CheckBoxWall->Checked())
        EnableTeams(RadioButtonPlayerTeam1, RadioButtonPlayerTeam2, CheckBoxSpawn);
}

void TForm1::ApplyFlagTeamRule()
{
    if (!CheckBoxWall->Checked())
        EnableTeams(RadioButtonFlagTeam1, RadioButtonFlagTeam2, CheckBoxFlag);
}

// ---- property handlers ------------------------------------------------------

void TForm1::CheckBoxWallClick(TObject*)
{
    ApplyWallRules();
    WriteSelected(&TTile::Wall, CheckBoxWall->Checked(), true);
}

void TForm1::CheckBoxInvisClick(TObject*) { WriteSelected(&TTile::Invis, CheckBoxInvis->Checked(), true); }
void TForm1::CheckBoxIndesClick(TObject*) { WriteSelected(&TTile::Indes, CheckBoxIndes->Checked(), true); }

void TForm1::ComboBoxTopSelect(TObject*) { WriteSelected(&TTile::TopTexture, ComboBoxTop->ItemIndex(), false); }
void TForm1::ComboBoxNorthSelect(TObject*) { WriteSelected(&TTile::NorthTexture, ComboBoxNorth->ItemIndex(), false); }
void TForm1::ComboBoxSouthSelect(TObject*) { WriteSelected(&TTile::SouthTexture, ComboBoxSouth->ItemIndex(), false); }
void TForm1::ComboBoxEastSelect(TObject*) { WriteSelected(&TTile::EastTexture, ComboBoxEast->ItemIndex(), false); }
void TForm1::ComboBoxWestSelect(TObject*) { WriteSelected(&TTile::WestTexture, ComboBoxWest->ItemIndex(), false); }

void TForm1::CheckBoxPowerClick(TObject*)
{
    ApplyPowerRule();
    WriteSelected(&TTile::Power, CheckBoxPower->Checked(), true);
}

void TForm1::ComboBoxPowerSelect(TObject*)
{
    WriteSelected(&TTile::PowerType, ComboBoxPower->ItemIndex() + 1, true);
}

void TForm1::CheckBoxIceClick(TObject*) { WriteSelected(&TTile::Ice, CheckBoxIce->Checked(), true); }
void TForm1::CheckBoxLavaClick(TObject*) { WriteSelected(&TTile::Lava, CheckBoxLava->Checked(), true); }
void TForm1::CheckBoxTurretClick(TObject*) { WriteSelected(&TTile::Turret, CheckBoxTurret->Checked(), true); }
void TForm1::CheckBoxBurstClick(TObject*) { WriteSelected(&TTile::Burst, CheckBoxBurst->Checked(), true); }

void TForm1::CheckBoxSpawnClick(TObject*)
{
    ApplyPlayerTeamRule();
    WriteSelected(&TTile::Spawn, CheckBoxSpawn->Checked(), true);
}

void TForm1::CheckBoxFlagClick(TObject*)
{
    ApplyFlagTeamRule();
    WriteSelected(&TTile::Flag, CheckBoxFlag->Checked(), true);
}

// One Team field serves both groups: Team 2 checked means true.
void TForm1::RadioButtonPlayerTeam1Click(TObject*) { WriteSelected(&TTile::Team, !RadioButtonPlayerTeam1->Checked(), false); }
void TForm1::RadioButtonPlayerTeam2Click(TObject*) { WriteSelected(&TTile::Team, RadioButtonPlayerTeam2->Checked(), false); }
void TForm1::RadioButtonFlagTeam1Click(TObject*) { WriteSelected(&TTile::Team, !RadioButtonFlagTeam1->Checked(), false); }
void TForm1::RadioButtonFlagTeam2Click(TObject*) { WriteSelected(&TTile::Team, RadioButtonFlagTeam2->Checked(), false); }

void TForm1::CheckBoxCaptureClick(TObject*)
{
    const bool capture = CheckBoxCapture->Checked();
    ApplyPlayerTeamRule();
    ApplyFlagTeamRule();
    if (!CheckBoxWall->Checked())
        CheckBoxFlag->SetEnabled(capture);
    // The game mode belongs to the map, so it is stored whatever the cell.
    CaptureTheFlag = capture;
}

// ---- the refresh ------------------------------------------------------------

void TForm1::RefreshInspector()
{
    if (!Map.SelectionInGrid())
        return;
    InspectorTile = Tiles.At(SelX, SelY);
    // From here on every value comes from the snapshot: the handlers set off
    // below write into the live cell while the refresh goes on.
    const TTile& shown = InspectorTile;
    CheckBoxPower->SetChecked(shown.Power);
    ComboBoxPower->SetItemIndex(PositionFor(static_cast<std::int64_t>(shown.PowerType) - 1, ComboBoxPower->Count()));
    CheckBoxSpawn->SetChecked(shown.Spawn);
    CheckBoxFlag->SetChecked(shown.Flag);
    CheckBoxLava->SetChecked(shown.Lava);
    CheckBoxIce->SetChecked(shown.Ice);
    CheckBoxTurret->SetChecked(shown.Turret);
    CheckBoxBurst->SetChecked(shown.Burst);
    CheckBoxWall->SetChecked(shown.Wall);
    CheckBoxInvis->SetChecked(shown.Invis);
    CheckBoxIndes->SetChecked(shown.Indes);
    ComboBoxTop->SetItemIndex(PositionFor(shown.TopTexture, ComboBoxTop->Count()));
    ComboBoxNorth->SetItemIndex(PositionFor(shown.NorthTexture, ComboBoxNorth->Count()));
    ComboBoxSouth->SetItemIndex(PositionFor(shown.SouthTexture, ComboBoxSouth->Count()));
    ComboBoxEast->SetItemIndex(PositionFor(shown.EastTexture, ComboBoxEast->Count()));
    ComboBoxWest->SetItemIndex(PositionFor(shown.WestTexture, ComboBoxWest->Count()));
    if (shown.Team) {
        RadioButtonPlayerTeam2->SetChecked(true);
        RadioButtonFlagTeam2->SetChecked(true);
    } else {
        RadioButtonPlayerTeam1->SetChecked(true);
        RadioButtonFlagTeam1->SetChecked(true);
    }
}
