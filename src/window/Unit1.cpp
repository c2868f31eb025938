// TForm1: construction and layout of the main window.
#include "window/Unit1.h"

#include "CanvasMapTarget.h"
#include "mapdata/PowerUps.h"
#include "toolkit/Application.h" // the owner, as the form sees it: its exception display

// Builds the main window in code: its look, menus, controls, tab order and event handlers. The
// constructor runs these steps in a fixed order, because the create steps fill the member pointers
// that SetTabOrders and BindHandlers then use. Handlers are bound after the controls have their
// starting values, so setting those values runs none of them. The member pointers are plain
// pointers, through which the rest of the form reads and changes the controls. Adding a control
// therefore touches several places: its creation and position, its tab position and its handler.
TForm1* Form1 = nullptr;

namespace {

// The layout is in pixels for 96 dots per inch, with 17-pixel check boxes
// whose captions start 17 pixels in. An 11-pixel condensed sans-serif with
// its letters 0.2 pixels closer fits every caption into its box ("Burst
// Arrow" into 73 pixels, "Name:" before its edit); the layout test measures
// them all.
TFont WindowFont()
{
    // Labels take their width from this font through PlacedLabel, but check boxes and buttons have
    // fixed widths. A wider face, a larger size or looser spacing therefore makes labels grow
    // towards their neighbours and can cut off the other captions.
    TFont font;
    font.Name = "DejaVu Sans Condensed";
    font.PixelSize = 11;
    font.LetterSpacing = -0.2;
    return font;
}

// Returns the pointer it was given, with its concrete type, so that one expression can create a
// control, place it and store it in a typed member. For children of a panel, left and top count
// from that panel's corner, not from the window's.
template <typename T>
T* Placed(T* control, int left, int top, int width, int height)
{
    control->SetBounds(left, top, width, height);
    return control;
}

// Labels size themselves to their caption, as auto-sized labels do.
TLabel* PlacedLabel(TLabel* label, int left, int top)
{
    // The label must be sized first: SetBounds takes the current width and height back in, so
    // without this step the label would be fixed at whatever size it had before.
    label->AdjustSize();
    label->SetBounds(left, top, label->Width(), label->Height());
    return label;
}

// The application icon as drawn when no icon theme has one (the same picture
// as the installed SVG): a small map ringed by walls with a lava, a spawn
// and an ice cell, one cell selected.
void DrawApplicationIcon(TBitmap& icon)
{
    TCanvas& canvas = icon.Canvas();
    canvas.Brush.Color = clWhite;
    // Without a pen the white rounded plate gets no outline; the pen comes back only for the
    // selection frame at the end.
    canvas.Pen.Style = TPenStyle::psClear;
    canvas.RoundRect(TRect{0, 0, 64, 64}, 16, 16);
    // Indexed by column first, then row: blue, at [0][1], lies below red, and black, at [1][0],
    // lies to the right of red.
    const TColor inner[2][2] = {{TColor{255, 0, 0}, TColor{0, 0, 255}}, {TColor{0, 0, 0}, TColor{0, 255, 255}}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // True for the 12 outer cells of the 4 x 4 grid. The colour choice below reads the
            // inner table only when this is false, which keeps i - 1 and j - 1 within 0 and 1.
            const bool ring = i == 0 || j == 0 || i == 3 || j == 3;
            // Cells start every 14 pixels, at 4, 18, 32 and 46.
            const int left = 4 + 14 * i, top = 4 + 14 * j;
            canvas.Brush.Color = ring ? TColor{128, 128, 128} : inner[i - 1][j - 1];
            // A cell is 13 pixels wide, which leaves a one-pixel white grid line before the next.
            // The last column and row have no neighbour to part from and take 14, so the grid ends
            // at 46 + 14 = 60, with the same 4-pixel margin as on the left and top.
            canvas.FillRect(TRect{left, top, left + (i == 3 ? 14 : 13), top + (j == 3 ? 14 : 13)});
        }
    canvas.Pen = TPen{TPenStyle::psSolid, 3, TColor{255, 255, 0}};
    // With a clear brush the rectangle is only a frame, and the cell inside it stays visible.
    canvas.Brush.Style = TBrushStyle::bsClear;
    // The frame follows the cell at column 2, row 1 (the black one): left is 4 + 14 * 2 = 32 and
    // top is 4 + 14 * 1 = 18, each running 14 pixels on.
    canvas.Rectangle(TRect{32, 18, 46, 32});
}

} // namespace

const std::vector<std::string>& TForm1::PowerUpNames()
{
    // Built from the map data's table on the first call and kept until the program ends, so
    // callers may hold on to the reference. The order is that of the table.
    static const std::vector<std::string> names(talvor::PowerUpNames.begin(), talvor::PowerUpNames.end());
    return names;
}

TForm1::TForm1(TApplication* owner) : TForm(owner)
{
    // The toolkit builds every control with its initial state; no handler
    // runs while it does. The map itself (Map) is already the default
    // 10 x 10 map with selection and scroll at (0, 0).
    SetFont(WindowFont());
    SetColor(clBtnFace);
    SetCaption("TALVOR Editor");
    // The installed icon in the user's theme, at every size it was made for.
    TBitmap drawnIcon(64, 64);
    DrawApplicationIcon(drawnIcon);
    SetIcon("talvor-editor", drawnIcon);
    CreateMenus();
    CreateControls();
    SetTabOrders();
    BindHandlers();
    // The size has to hold the panels: Panel2 ends at 176 + 713 = 889 across and 8 + 745 = 753
    // down, and the status bar adds 19 to the height. Enlarging a panel means enlarging the window
    // too.
    Place(179, 22, 892, 774);
}

TForm1::~TForm1() = default;

void TForm1::CreateMenus()
{
    MainMenu1 = CreateMainMenu("MainMenu1");
    // Each item starts out owned by a unique_ptr; Add takes it over and hands back the plain
    // pointer that the member keeps.
    auto item = [](const char* name, const char* caption) { return std::make_unique<TMenuItem>(name, caption); };
    {
        // The submenu is filled while the local variable still owns it. The move into MainMenu1
        // leaves that variable empty, so new entries must be added before it.
        auto file = item("F1", "File");
        Load1 = file->Add(item("Load1", "Load"));
        Save1 = file->Add(item("Save1", "Save"));
        F1 = MainMenu1->Add(std::move(file));
    }
    {
        auto edit = item("Edit1", "Edit");
        Cut1 = edit->Add(item("Cut1", "Cut"));
        Copy1 = edit->Add(item("Copy1", "Copy"));
        Paste1 = edit->Add(item("Paste1", "Paste"));
        Delete1 = edit->Add(item("Delete1", "Delete"));
        PasteOnBorders1 = edit->Add(item("PasteOnBorders1", "Paste To Borders"));
        PasteAllWalls1 = edit->Add(item("PasteAllWalls1", "Paste All Walls"));
        Edit1 = MainMenu1->Add(std::move(edit));
    }
    {
        auto texture = item("Texture1", "Texture");
        Add1 = texture->Add(item("Add1", "Add"));
        Clear1 = texture->Add(item("Clear1", "Clear"));
        Texture1 = MainMenu1->Add(std::move(texture));
    }
    // Both dialogs are made once and used again by every command, which is how LoadMapFile can
    // leave a file name in OpenDialog1 for the next Load.
    OpenDialog1 = Make<TOpenDialog>(this, "OpenDialog1");
    SaveDialog1 = Make<TSaveDialog>(this, "SaveDialog1");
}

// A panel has to exist before the controls in it, as each is created with its parent.
void TForm1::CreateControls()
{
    // Map settings
    Panel3 = Placed(Make<TPanel>(this, "Panel3"), 8, 8, 153, 145);
    Label1 = PlacedLabel(Make<TLabel>(Panel3, "Label1", "Map Info"), 8, 8);
    Label10 = PlacedLabel(Make<TLabel>(Panel3, "Label10", "Name:"), 8, 32);
    Edit2 = Placed(Make<TEdit>(Panel3, "Edit2", "Name"), 40, 32, 105, 21);
    Label2 = PlacedLabel(Make<TLabel>(Panel3, "Label2", "Tiles:"), 8, 66);
    // The texts of EditX and EditY match the 10 x 10 map the form starts with; no step here copies
    // the size from the map.
    EditX = Placed(Make<TEdit>(Panel3, "EditX", "10"), 40, 64, 41, 21);
    Label4 = PlacedLabel(Make<TLabel>(Panel3, "Label4", "X"), 88, 66);
    EditY = Placed(Make<TEdit>(Panel3, "EditY", "10"), 102, 64, 41, 21);
    BitBtn1 = Placed(Make<TBitBtn>(Panel3, "BitBtn1", "Change Size"), 8, 88, 137, 25);
    CheckBoxCapture = Placed(Make<TCheckBox>(Panel3, "CheckBoxCapture", "Capture The Flag"), 8, 120, 121, 17);

    // Tile inspector: wall and texture controls
    Panel1 = Placed(Make<TPanel>(this, "Panel1"), 8, 160, 153, 593);
    Label5 = PlacedLabel(Make<TLabel>(Panel1, "Label5", "Tile Info"), 8, 8);
    Label3 = PlacedLabel(Make<TLabel>(Panel1, "Label3", "Top Texture:"), 8, 32);
    // Made before the other four texture boxes, because they are created with the list that this
    // one holds.
    ComboBoxTop = Placed(Make<TComboBox>(Panel1, "ComboBoxTop", "Top Texture"), 16, 48, 121, 21);
    // The five texture lists show one list of names: they always hold the
    // same names in the same order, and a change reaches all five at once.
    const std::shared_ptr<TStrings>& textureNames = ComboBoxTop->SharedItems();
    CheckBoxWall = Placed(Make<TCheckBox>(Panel1, "CheckBoxWall", "Wall"), 8, 80, 97, 17);
    CheckBoxInvis = Placed(Make<TCheckBox>(Panel1, "CheckBoxInvis", "Invisible"), 24, 104, 97, 17);
    CheckBoxIndes = Placed(Make<TCheckBox>(Panel1, "CheckBoxIndes", "Indestructable"), 24, 120, 97, 17);
    Label6 = PlacedLabel(Make<TLabel>(Panel1, "Label6", "North Wall Texture:"), 16, 144);
    ComboBoxNorth = Placed(Make<TComboBox>(Panel1, "ComboBoxNorth", "North Wall Texture", textureNames), 24, 160, 121, 21);
    Label7 = PlacedLabel(Make<TLabel>(Panel1, "Label7", "South Wall Texture:"), 16, 184);
    ComboBoxSouth = Placed(Make<TComboBox>(Panel1, "ComboBoxSouth", "South Wall Texture", textureNames), 24, 200, 121, 21);
    Label8 = PlacedLabel(Make<TLabel>(Panel1, "Label8", "East Wall Texture:"), 16, 224);
    ComboBoxEast = Placed(Make<TComboBox>(Panel1, "ComboBoxEast", "East Wall Texture", textureNames), 24, 240, 121, 21);
    Label9 = PlacedLabel(Make<TLabel>(Panel1, "Label9", "West Wall Texture:"), 16, 264);
    ComboBoxWest = Placed(Make<TComboBox>(Panel1, "ComboBoxWest", "West Wall Texture", textureNames), 24, 280, 121, 21);
    // The list type is spelled out because the elements are pointers to different control classes,
    // from which the loop could not deduce a common type.
    for (TControl* wallControl : std::initializer_list<TControl*>{CheckBoxInvis, CheckBoxIndes, ComboBoxNorth,
                                                                  ComboBoxSouth, ComboBoxEast, ComboBoxWest})
        wallControl->SetEnabled(false);

    // Tile inspector: floor controls
    CheckBoxPower = Placed(Make<TCheckBox>(Panel1, "CheckBoxPower", "Power-Up Spawn"), 8, 312, 121, 17);
    ComboBoxPower = Placed(Make<TComboBox>(Panel1, "ComboBoxPower", "Choose Power-Up"), 24, 336, 121, 21);
    // This box gets no shared list, so replacing the texture names on a load leaves the power-ups
    // alone. Its entries keep the order of PowerUpNames, so a selected index is also an index into
    // that table.
    ComboBoxPower->Items()->Assign(PowerUpNames());
    ComboBoxPower->SetEnabled(false);
    CheckBoxIce = Placed(Make<TCheckBox>(Panel1, "CheckBoxIce", "Ice"), 8, 368, 57, 17);
    CheckBoxLava = Placed(Make<TCheckBox>(Panel1, "CheckBoxLava", "Lava"), 72, 368, 65, 17);
    CheckBoxTurret = Placed(Make<TCheckBox>(Panel1, "CheckBoxTurret", "Turret"), 8, 392, 65, 17);
    CheckBoxBurst = Placed(Make<TCheckBox>(Panel1, "CheckBoxBurst", "Burst Arrow"), 72, 392, 73, 17);
    CheckBoxSpawn = Placed(Make<TCheckBox>(Panel1, "CheckBoxSpawn", "Player Spawn"), 8, 416, 97, 17);
    // The player and flag team buttons sit in panels of their own, so that each pair keeps its own
    // choice: both start at Team 1 below.
    Panel4 = Placed(Make<TPanel>(Panel1, "Panel4"), 24, 440, 121, 49);
    RadioButtonPlayerTeam1 = Placed(Make<TRadioButton>(Panel4, "RadioButtonPlayerTeam1", "Team 1"), 8, 8, 97, 17);
    RadioButtonPlayerTeam2 = Placed(Make<TRadioButton>(Panel4, "RadioButtonPlayerTeam2", "Team 2"), 8, 24, 97, 17);
    CheckBoxFlag = Placed(Make<TCheckBox>(Panel1, "CheckBoxFlag", "Flag Spawn"), 8, 496, 97, 17);
    Panel5 = Placed(Make<TPanel>(Panel1, "Panel5"), 24, 520, 121, 49);
    RadioButtonFlagTeam1 = Placed(Make<TRadioButton>(Panel5, "RadioButtonFlagTeam1", "Team 1"), 8, 8, 97, 17);
    RadioButtonFlagTeam2 = Placed(Make<TRadioButton>(Panel5, "RadioButtonFlagTeam2", "Team 2"), 8, 24, 97, 17);
    // Initial states; no handler is bound yet, so none runs.
    RadioButtonPlayerTeam1->SetChecked(true);
    RadioButtonFlagTeam1->SetChecked(true);
    // CheckBoxSpawn is not in this list: a player spawn can be ticked from the start, while its
    // team buttons are still disabled.
    for (TControl* control : std::initializer_list<TControl*>{CheckBoxFlag, RadioButtonPlayerTeam1,
                                                              RadioButtonPlayerTeam2, RadioButtonFlagTeam1,
                                                              RadioButtonFlagTeam2})
        control->SetEnabled(false);

    // Map view, scroll bars and legend
    Panel2 = Placed(Make<TPanel>(this, "Panel2"), 176, 8, 713, 745);
    PaintBox1 = Placed(Make<TPaintBox>(Panel2, "PaintBox1"), 8, 8, 660, 660);
    ScrollBar1 = Placed(Make<TScrollBar>(Panel2, "ScrollBar1", TScrollBarKind::sbHorizontal), 8, 680, 665, 17);
    ScrollBar2 = Placed(Make<TScrollBar>(Panel2, "ScrollBar2", TScrollBarKind::sbVertical), 680, 8, 17, 665);
    ScrollBar2->SetEnabled(false);
    Label11 = PlacedLabel(Make<TLabel>(Panel2, "Label11", "Key:"), 8, 700);
    // The label and swatch fields hold the addresses of form members, so that a single loop can
    // create the controls and store each in its own member.
    struct Legend {
        TLabel** label;
        const char* labelName;
        const char* caption;
        int labelLeft, labelTop;
        TPaintBox** swatch;
        const char* swatchName;
        int swatchLeft, swatchTop;
        talvor::CellKind kind; // the swatch shows this kind's colour from the view's table
    };
    using talvor::CellKind;
    // Entries stand in two rows, at 704 and 720, with the swatch to the right of its caption. A
    // new entry needs two members and a row here, and also an OnPaint binding in BindHandlers.
    const Legend legend[] = {
        {&Label12, "Label12", "Wall:", 40, 704, &WallPaint, "WallPaint", 120, 704, CellKind::Wall},
        {&Label13, "Label13", "Indestructable:", 40, 720, &IndesPaint, "IndesPaint", 120, 720, CellKind::Indestructible},
        {&Label15, "Label15", "Power-up:", 152, 704, &PowerPaint, "PowerPaint", 216, 704, CellKind::PowerUp},
        {&Label14, "Label14", "Invisible:", 152, 720, &InvisPaint, "InvisPaint", 216, 720, CellKind::Invisible},
        {&Label17, "Label17", "Lava:", 248, 704, &LavaPaint, "LavaPaint", 288, 704, CellKind::Lava},
        {&Label16, "Label16", "Ice:", 248, 720, &IcePaint, "IcePaint", 288, 720, CellKind::Ice},
        {&Label18, "Label18", "Turret:", 320, 704, &TurretPaint, "TurretPaint", 360, 704, CellKind::Turret},
        {&Label19, "Label19", "Burst:", 320, 720, &BurstPaint, "BurstPaint", 360, 720, CellKind::Burst},
        {&Label20, "Label20", "Spawn:", 392, 704, &SpawnPaint, "SpawnPaint", 440, 704, CellKind::Spawn},
        {&Label21, "Label21", "Flag:", 392, 720, &FlagPaint, "FlagPaint", 440, 720, CellKind::Flag},
        {&Label22, "Label22", "Floor:", 472, 704, &FloorPaint, "FloorPaint", 512, 704, CellKind::Floor},
    };
    for (const Legend& entry : legend) {
        *entry.label = PlacedLabel(Make<TLabel>(Panel2, entry.labelName, entry.caption), entry.labelLeft, entry.labelTop);
        *entry.swatch = Placed(Make<TPaintBox>(Panel2, entry.swatchName, ToColor(talvor::ColourOfKind(entry.kind))),
                               entry.swatchLeft, entry.swatchTop, 17, 17);
    }

    StatusBar1 = Make<TStatusBar>(this, "StatusBar1");
    SetStatusBar(StatusBar1, 19);

    // The context menu has items of its own, since a menu item is owned by the one menu it was
    // added to and those of the Edit menu cannot be shown here too.
    PopupMenu1 = Make<TPopupMenu>(PaintBox1, "PopupMenu1");
    auto item = [](const char* name, const char* caption) { return std::make_unique<TMenuItem>(name, caption); };
    Cut2 = PopupMenu1->Add(item("Cut2", "Cut"));
    Copy2 = PopupMenu1->Add(item("Copy2", "Copy"));
    Paste2 = PopupMenu1->Add(item("Paste2", "Paste"));
    Delete2 = PopupMenu1->Add(item("Delete2", "Delete"));
    // This ties the menu to the map view; creating it with PaintBox1 as its parent does not set
    // this field.
    PaintBox1->PopupMenu = PopupMenu1;
}

void TForm1::SetTabOrders()
{
    // The order differs from the layout: EditX and EditY come before Edit2, which stands above
    // them, and ComboBoxTop comes after the other inspector controls. The list takes the pointers'
    // present values, so every control must exist by now.
    SetTabOrder({EditX, EditY, CheckBoxCapture, BitBtn1, Edit2,
                 CheckBoxWall, CheckBoxInvis, CheckBoxIndes, ComboBoxNorth, ComboBoxSouth, ComboBoxEast,
                 ComboBoxWest, CheckBoxPower, ComboBoxPower, CheckBoxIce, CheckBoxLava, CheckBoxTurret,
                 CheckBoxSpawn, CheckBoxFlag, CheckBoxBurst, RadioButtonPlayerTeam1, RadioButtonPlayerTeam2,
                 RadioButtonFlagTeam1, RadioButtonFlagTeam2, ComboBoxTop,
                 ScrollBar1, ScrollBar2});
}

void TForm1::BindHandlers()
{
    // Turns a member function into a TNotifyEvent. The inner lambda copies the form pointer and
    // the handler, so it outlives this function, but it must not be called once the form is gone.
    auto bind = [this](void (TForm1::*handler)(TObject*)) {
        return [this, handler](TObject* sender) { (this->*handler)(sender); };
    };
    // From here on a change made by code can run a handler as well: LoadMapFile relies on that
    // when it sets this box. Edit2 gets no handler, as Save1Click reads its text when it saves.
    CheckBoxCapture->OnClick = bind(&TForm1::CheckBoxCaptureClick);
    EditX->OnChange = bind(&TForm1::EditXChange);
    EditY->OnChange = bind(&TForm1::EditYChange);
    BitBtn1->OnClick = bind(&TForm1::BitBtn1Click);

    ComboBoxTop->OnSelect = bind(&TForm1::ComboBoxTopSelect);
    CheckBoxWall->OnClick = bind(&TForm1::CheckBoxWallClick);
    CheckBoxInvis->OnClick = bind(&TForm1::CheckBoxInvisClick);
    CheckBoxIndes->OnClick = bind(&TForm1::CheckBoxIndesClick);
    ComboBoxNorth->OnSelect = bind(&TForm1::ComboBoxNorthSelect);
    ComboBoxSouth->OnSelect = bind(&TForm1::ComboBoxSouthSelect);
    ComboBoxEast->OnSelect = bind(&TForm1::ComboBoxEastSelect);
    ComboBoxWest->OnSelect = bind(&TForm1::ComboBoxWestSelect);
    CheckBoxPower->OnClick = bind(&TForm1::CheckBoxPowerClick);
    ComboBoxPower->OnSelect = bind(&TForm1::ComboBoxPowerSelect);
    CheckBoxIce->OnClick = bind(&TForm1::CheckBoxIceClick);
    CheckBoxLava->OnClick = bind(&TForm1::CheckBoxLavaClick);
    CheckBoxTurret->OnClick = bind(&TForm1::CheckBoxTurretClick);
    CheckBoxBurst->OnClick = bind(&TForm1::CheckBoxBurstClick);
    CheckBoxSpawn->OnClick = bind(&TForm1::CheckBoxSpawnClick);
    RadioButtonPlayerTeam1->OnClick = bind(&TForm1::RadioButtonPlayerTeam1Click);
    RadioButtonPlayerTeam2->OnClick = bind(&TForm1::RadioButtonPlayerTeam2Click);
    CheckBoxFlag->OnClick = bind(&TForm1::CheckBoxFlagClick);
    RadioButtonFlagTeam1->OnClick = bind(&TForm1::RadioButtonFlagTeam1Click);
    RadioButtonFlagTeam2->OnClick = bind(&TForm1::RadioButtonFlagTeam2Click);

    PaintBox1->OnPaint = bind(&TForm1::PaintBox1Paint);
    // Mouse events carry the button, the shift state and the position, which the one-argument form
    // made by bind cannot pass on.
    PaintBox1->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        PaintBox1MouseDown(sender, button, shift, x, y);
    };
    ScrollBar1->OnChange = bind(&TForm1::ScrollBar1Change);
    ScrollBar2->OnChange = bind(&TForm1::ScrollBar2Change);
    WallPaint->OnPaint = bind(&TForm1::WallPaintPaint);
    IndesPaint->OnPaint = bind(&TForm1::IndesPaintPaint);
    PowerPaint->OnPaint = bind(&TForm1::PowerPaintPaint);
    InvisPaint->OnPaint = bind(&TForm1::InvisPaintPaint);
    LavaPaint->OnPaint = bind(&TForm1::LavaPaintPaint);
    IcePaint->OnPaint = bind(&TForm1::IcePaintPaint);
    TurretPaint->OnPaint = bind(&TForm1::TurretPaintPaint);
    BurstPaint->OnPaint = bind(&TForm1::BurstPaintPaint);
    SpawnPaint->OnPaint = bind(&TForm1::SpawnPaintPaint);
    FlagPaint->OnPaint = bind(&TForm1::FlagPaintPaint);
    FloorPaint->OnPaint = bind(&TForm1::FloorPaintPaint);

    Load1->OnClick = bind(&TForm1::Load1Click);
    Save1->OnClick = bind(&TForm1::Save1Click);
    Cut1->OnClick = bind(&TForm1::Cut1Click);
    Copy1->OnClick = bind(&TForm1::Copy1Click);
    Paste1->OnClick = bind(&TForm1::Paste1Click);
    Delete1->OnClick = bind(&TForm1::Delete1Click);
    PasteOnBorders1->OnClick = bind(&TForm1::PasteOnBorders1Click);
    PasteAllWalls1->OnClick = bind(&TForm1::PasteAllWalls1Click);
    Add1->OnClick = bind(&TForm1::Add1Click);
    Clear1->OnClick = bind(&TForm1::Clear1Click);
    Cut2->OnClick = bind(&TForm1::Cut2Click);
    Copy2->OnClick = bind(&TForm1::Copy2Click);
    Paste2->OnClick = bind(&TForm1::Paste2Click);
    Delete2->OnClick = bind(&TForm1::Delete2Click);
}

// Works for any legend swatch, as it takes the box from Sender. The cast is unchecked, so Sender
// must really be a TPaintBox. No colour is set here: the fill uses the brush the canvas already
// has.
void TForm1::FillSwatch(TObject* Sender)
{
    auto* swatch = static_cast<TPaintBox*>(Sender);
    // Right and bottom are excluded, so a 17 x 17 swatch is filled from pixel 0 to pixel 16 each
    // way.
    swatch->Canvas->FillRect(TRect{0, 0, swatch->Width(), swatch->Height()});
}
