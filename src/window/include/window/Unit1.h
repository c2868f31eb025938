#pragma once

// The editor's main window: its layout, the map it edits and every handler.
// The handlers live in files of their own by concern (Unit1*.cpp).

#include "mapfile/CellsNotKept.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"
#include "toolkit/Graphics.h"
#include "toolkit/Menus.h"
#include "toolkit/StdCtrls.h"
#include "mapdata/TMapData.h"
#include "mapfile/TextureList.h"

#include <cstdint>
#include <string>
#include <vector>

class TApplication;

class TForm1 : public TForm {
public:
    explicit TForm1(TApplication* owner);
    ~TForm1() override;

    // ---- controls --------------------------------------------------------
    // Map settings
    TPanel* Panel3;
    TLabel *Label1, *Label10, *Label2, *Label4;
    TEdit *Edit2, *EditX, *EditY;
    TBitBtn* BitBtn1;
    TCheckBox* CheckBoxCapture;
    // Tile inspector
    TPanel* Panel1;
    TLabel *Label5, *Label3, *Label6, *Label7, *Label8, *Label9;
    TComboBox *ComboBoxTop, *ComboBoxNorth, *ComboBoxSouth, *ComboBoxEast, *ComboBoxWest, *ComboBoxPower;
    TCheckBox *CheckBoxWall, *CheckBoxInvis, *CheckBoxIndes, *CheckBoxPower, *CheckBoxIce, *CheckBoxLava,
        *CheckBoxTurret, *CheckBoxBurst, *CheckBoxSpawn, *CheckBoxFlag;
    TPanel *Panel4, *Panel5;
    TRadioButton *RadioButtonPlayerTeam1, *RadioButtonPlayerTeam2, *RadioButtonFlagTeam1, *RadioButtonFlagTeam2;
    // Map view and legend
    TPanel* Panel2;
    TPaintBox* PaintBox1;
    TScrollBar *ScrollBar1, *ScrollBar2;
    TLabel *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19, *Label20,
        *Label21, *Label22;
    TPaintBox *WallPaint, *IndesPaint, *PowerPaint, *InvisPaint, *LavaPaint, *IcePaint, *TurretPaint, *BurstPaint,
        *SpawnPaint, *FlagPaint, *FloorPaint;
    TStatusBar* StatusBar1;
    // Menus and dialogs
    TMainMenu* MainMenu1;
    TMenuItem *F1, *Load1, *Save1, *Edit1, *Cut1, *Copy1, *Paste1, *Delete1, *PasteOnBorders1, *PasteAllWalls1,
        *Texture1, *Add1, *Clear1;
    TPopupMenu* PopupMenu1;
    TMenuItem *Cut2, *Copy2, *Paste2, *Delete2;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;

    // ---- the map being edited (held by Map, named here as the window's) --
    talvor::TMapData Map;
    std::int32_t& MapWidth = Map.MapWidth;
    std::int32_t& MapHeight = Map.MapHeight;
    bool& CaptureTheFlag = Map.CaptureTheFlag;
    talvor::TileGrid& Tiles = Map.Tiles;
    TTile& InspectorTile = Map.InspectorTile;
    TTile& ClipboardTile = Map.ClipboardTile;
    std::int32_t& SelX = Map.SelX;
    std::int32_t& SelY = Map.SelY;
    std::int32_t& ScrollX = Map.ScrollX;
    std::int32_t& ScrollY = Map.ScrollY;

    void ResetGrid() { Map.ResetGrid(); }
    void PasteTileAt(std::int32_t x, std::int32_t y) { Map.PasteTileAt(x, y); }
    void ClearSelectedTile() { Map.ClearSelectedTile(); }
    void CopySelectedTile() { Map.CopySelectedTile(); }
    void PasteAtSelection();

    // The inspector refresh; also what Update does on this window.
    void RefreshInspector();
    void Update() override { RefreshInspector(); }

    // ---- handlers --------------------------------------------------------
    // Inspector (property edits and enabling rules)
    void CheckBoxWallClick(TObject* Sender);
    void CheckBoxInvisClick(TObject* Sender);
    void CheckBoxIndesClick(TObject* Sender);
    void ComboBoxTopSelect(TObject* Sender);
    void ComboBoxNorthSelect(TObject* Sender);
    void ComboBoxSouthSelect(TObject* Sender);
    void ComboBoxEastSelect(TObject* Sender);
    void ComboBoxWestSelect(TObject* Sender);
    void CheckBoxPowerClick(TObject* Sender);
    void ComboBoxPowerSelect(TObject* Sender);
    void CheckBoxIceClick(TObject* Sender);
    void CheckBoxLavaClick(TObject* Sender);
    void CheckBoxTurretClick(TObject* Sender);
    void CheckBoxBurstClick(TObject* Sender);
    void CheckBoxSpawnClick(TObject* Sender);
    void CheckBoxFlagClick(TObject* Sender);
    void RadioButtonPlayerTeam1Click(TObject* Sender);
    void RadioButtonPlayerTeam2Click(TObject* Sender);
    void RadioButtonFlagTeam1Click(TObject* Sender);
    void RadioButtonFlagTeam2Click(TObject* Sender);
    void CheckBoxCaptureClick(TObject* Sender);
    // Map view
    void PaintBox1Paint(TObject* Sender);
    void PaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ScrollBar1Change(TObject* Sender);
    void ScrollBar2Change(TObject* Sender);
    // Legend swatches: each fills itself with the canvas brush, which the
    // toolkit has set to the swatch's own colour.
    void WallPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void IndesPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void PowerPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void InvisPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void LavaPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void IcePaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void TurretPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void BurstPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void SpawnPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void FlagPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    void FloorPaintPaint(TObject* Sender) { FillSwatch(Sender); }
    // Map settings
    void EditXChange(TObject* Sender);
    void EditYChange(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    // Files and textures
    void Load1Click(TObject* Sender);
    // What Load does once a file is chosen (also for a file named on the
    // command line). False when the user cancelled it.
    bool LoadMapFile(const std::string& path);
    // The view scrolled so that cell (x, y) is in it, and the cell selected
    // as a click on it selects it: for a cell named on the command line.
    // A cell outside the map raises Exception (CellOutsideMapText).
    void ShowCell(std::int32_t x, std::int32_t y);
    void Save1Click(TObject* Sender);
    void Add1Click(TObject* Sender);
    void Clear1Click(TObject* Sender);
    // Clipboard
    void Cut1Click(TObject* Sender);
    void Copy1Click(TObject* Sender);
    void Paste1Click(TObject* Sender);
    void Delete1Click(TObject* Sender);
    void PasteOnBorders1Click(TObject* Sender);
    void PasteAllWalls1Click(TObject* Sender);
    void Cut2Click(TObject* Sender) { Cut1Click(Sender); }
    void Copy2Click(TObject* Sender) { Copy1Click(Sender); }
    void Paste2Click(TObject* Sender) { Paste1Click(Sender); }
    void Delete2Click(TObject* Sender) { Delete1Click(Sender); }

    // The 17 entries of the power-up list, in PowerType order (1..17).
    static const std::vector<std::string>& PowerUpNames();

private:
    void CreateControls();
    void CreateMenus();
    void BindHandlers();
    void SetTabOrders();

    static void FillSwatch(TObject* Sender);

    // Inspector helpers
    void WriteSelected(bool TTile::*field, bool value, bool repaint);
    void WriteSelected(std::int32_t TTile::*field, std::int32_t value, bool repaint);
    void ApplyWallRules();
    void ApplyPowerRule();
    void EnableTeams(TRadioButton* team1, TRadioButton* team2, const TCheckBox* spawnBox);
    void ApplyPlayerTeamRule();
    void ApplyFlagTeamRule();

    // Save: says which cells the file stores otherwise than the window shows
    // them.
    void WarnCellsNotKept(const std::string& path, const talvor::CellsNotKept& cells);

    // View helpers
    void SetUpScrollBars();
    // What a click on the view does once the selection is where it goes:
    // the repaint and the inspector refresh.
    void SelectionClicked();
    // Size edit clamp shared by EditXChange and EditYChange.
    void ClampSizeEdit(TEdit* edit);
};

extern TForm1* Form1;

// Why cell (x, y) is not one of a `width` x `height` map's, in words
// ("cell (x, y) is outside the map, ..."); empty when it is one of them.
std::string CellOutsideMapText(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// The names a list holds, as a map file's texture list.
talvor::TextureList TextureNames(const TStrings& names);
