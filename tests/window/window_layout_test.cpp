// The main window as it starts: every control with its caption, place,
// size and initial state, the menus and the default map.
#include "support/ExpectedColours.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

using namespace talvor::test;

// Reads a newly built main window back through the form's own controls and through the Qt widgets
// behind them. The tests on the fixture's form, F, compare it with literal values written in each
// test and change nothing in it, so none relies on another having run. The icon test builds its
// own forms instead, because it must set the icon theme before a form exists. A control's place is
// given relative to its parent.
TEST_F(WindowTest, WindowCaptionPlaceAndSize)
{
    EXPECT_EQ(F->Caption(), "TALVOR Editor");
    QMainWindow* window = F->Window();
    // The central widget leaves out the menu bar and the status bar, so this is the room for the
    // panels: Panel2 ends at 176 + 713 = 889 across and 8 + 745 = 753 down, just inside 892 x 755.
    EXPECT_EQ(window->centralWidget()->size(), QSize(892, 755));
    EXPECT_EQ(window->statusBar()->height(), 19);
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
    // pos() is the outer corner with the window frame counted in, unlike geometry().
    EXPECT_EQ(window->pos(), QPoint(179, 22));
}

// The window's icon comes from the icon theme where one holds
// "talvor-editor" (as the package installs it), else it is drawn: the
// editor's map picture with an aqua cell at (32..44, 32..44) of 64 pixels.
TEST(WindowIcon, FromTheIconThemeElseDrawn)
{
    TempFolder folder;
    const QString theme = QString::fromStdString(folder.Path) + "/hicolor";
    // The asserts stand before any change to the global icon settings, so a failed set-up leaves
    // nothing to restore. mkpath also makes the hicolor folder that index.theme is written into.
    ASSERT_TRUE(QDir().mkpath(theme + "/64x64/apps"));
    // Qt needs this index to take the folder as a theme and to know which subfolders hold icons.
    // The fixed size of 64 matches the pixmap asked for below.
    WriteFile(folder.File("hicolor/index.theme"),
              "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Fixed\n");
    QImage magenta(64, 64, QImage::Format_ARGB32);
    magenta.fill(QColor(255, 0, 255));
    ASSERT_TRUE(magenta.save(theme + "/64x64/apps/talvor-editor.png"));

    // Search paths and theme name belong to the whole process, so they are kept here and put back
    // at the end for the tests that follow. The EXPECT in the loop does not return on failure, so
    // the restoring lines are still reached.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeName("hicolor");
    // The rounds differ only in the search path. The first finds the magenta picture; the second
    // names a folder that is never made, so no theme icon turns up and the drawn one must appear.
    for (const auto& [paths, expected] : {std::pair{QStringList{QString::fromStdString(folder.Path)}, "#ff00ff"},
                                          std::pair{QStringList{QString::fromStdString(folder.File("none"))}, "#00ffff"}}) {
        QIcon::setThemeSearchPaths(paths);
        // Each round needs a new form, built after the path is set, so that its icon is chosen
        // under that path.
        TForm1 form(Application);
        const QImage icon = form.Window()->windowIcon().pixmap(64, 64).toImage();
        // (38, 38) is the middle of the aqua cell, 6 pixels from both 32 and 44, so smoothing at
        // the cell's edge cannot change the colour. The magenta picture is one colour throughout,
        // so the same point serves both rounds.
        EXPECT_EQ(icon.pixelColor(38, 38).name().toStdString(), expected) << paths.join(":").toStdString();
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

TEST_F(WindowTest, EveryControlHasItsCaptionPlaceAndState)
{
    struct Row {
        TControl* control;
        std::string caption;
        // Both Team 1 buttons stand at (8, 8), each counted from its own panel.
        int left, top, width, height;
        bool enabled;
        int checked; // -1 not a button
    };
    // The control's type decides where its text is read: edits and combo boxes give their text,
    // the buttons their caption. Panels, the paint box and the scroll bars match no cast and give
    // the empty string their rows expect.
    auto caption = [](TControl* c) -> std::string {
        if (auto* b = dynamic_cast<TCheckBox*>(c)) return b->Caption();
        if (auto* r = dynamic_cast<TRadioButton*>(c)) return r->Caption();
        if (auto* e = dynamic_cast<TEdit*>(c)) return e->Text();
        if (auto* l = dynamic_cast<TComboBox*>(c)) return l->Text();
        if (auto* b = dynamic_cast<TBitBtn*>(c)) return b->Caption();
        return "";
    };
    // Returning -1 keeps a control that cannot be ticked apart from one that is unticked, which
    // gives 0.
    auto checked = [](TControl* c) {
        if (auto* b = dynamic_cast<TCheckBox*>(c)) return b->Checked() ? 1 : 0;
        if (auto* r = dynamic_cast<TRadioButton*>(c)) return r->Checked() ? 1 : 0;
        return -1;
    };
    // Each control's place and size are a requirement of the window, not a
    // copy of how Unit1.cpp happens to build it: the window must look and
    // answer to clicks as its users know it, and the guide's pictures, the
    // end-to-end test's clicks and the captions' room depend on these
    // numbers. They are written out here so that a change to the layout is a
    // deliberate change of this table too.
    const Row rows[] = {
        {F->Panel3, "", 8, 8, 153, 145, true, -1},
        {F->Panel1, "", 8, 160, 153, 593, true, -1},
        {F->Panel2, "", 176, 8, 713, 745, true, -1},
        {F->Edit2, "Name", 40, 32, 105, 21, true, -1},
        {F->EditX, "10", 40, 64, 41, 21, true, -1},
        {F->EditY, "10", 102, 64, 41, 21, true, -1},
        {F->BitBtn1, "Change Size", 8, 88, 137, 25, true, -1},
        {F->CheckBoxCapture, "Capture The Flag", 8, 120, 121, 17, true, 0},
        {F->ComboBoxTop, "Top Texture", 16, 48, 121, 21, true, -1},
        {F->CheckBoxWall, "Wall", 8, 80, 97, 17, true, 0},
        {F->CheckBoxInvis, "Invisible", 24, 104, 97, 17, false, 0},
        {F->CheckBoxIndes, "Indestructable", 24, 120, 97, 17, false, 0},
        {F->ComboBoxNorth, "North Wall Texture", 24, 160, 121, 21, false, -1},
        {F->ComboBoxSouth, "South Wall Texture", 24, 200, 121, 21, false, -1},
        {F->ComboBoxEast, "East Wall Texture", 24, 240, 121, 21, false, -1},
        {F->ComboBoxWest, "West Wall Texture", 24, 280, 121, 21, false, -1},
        {F->CheckBoxPower, "Power-Up Spawn", 8, 312, 121, 17, true, 0},
        {F->ComboBoxPower, "Choose Power-Up", 24, 336, 121, 21, false, -1},
        {F->CheckBoxIce, "Ice", 8, 368, 57, 17, true, 0},
        {F->CheckBoxLava, "Lava", 72, 368, 65, 17, true, 0},
        {F->CheckBoxTurret, "Turret", 8, 392, 65, 17, true, 0},
        {F->CheckBoxBurst, "Burst Arrow", 72, 392, 73, 17, true, 0},
        {F->CheckBoxSpawn, "Player Spawn", 8, 416, 97, 17, true, 0},
        {F->Panel4, "", 24, 440, 121, 49, true, -1},
        {F->RadioButtonPlayerTeam1, "Team 1", 8, 8, 97, 17, false, 1},
        {F->RadioButtonPlayerTeam2, "Team 2", 8, 24, 97, 17, false, 0},
        {F->CheckBoxFlag, "Flag Spawn", 8, 496, 97, 17, false, 0},
        {F->Panel5, "", 24, 520, 121, 49, true, -1},
        {F->RadioButtonFlagTeam1, "Team 1", 8, 8, 97, 17, false, 1},
        {F->RadioButtonFlagTeam2, "Team 2", 8, 24, 97, 17, false, 0},
        {F->PaintBox1, "", 8, 8, 660, 660, true, -1},
        {F->ScrollBar1, "", 8, 680, 665, 17, true, -1},
        {F->ScrollBar2, "", 680, 8, 17, 665, false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control->Name);
        EXPECT_EQ(caption(row.control), row.caption);
        EXPECT_EQ(row.control->Left(), row.left);
        EXPECT_EQ(row.control->Top(), row.top);
        EXPECT_EQ(row.control->Width(), row.width);
        EXPECT_EQ(row.control->Height(), row.height);
        // isEnabled() is also false when a parent is disabled, so an enabled row vouches for its
        // parents too. Panel4 and Panel5 are enabled while their radio buttons are not, so those
        // buttons must be disabled themselves.
        EXPECT_EQ(row.control->Widget()->isEnabled(), row.enabled);
        EXPECT_EQ(checked(row.control), row.checked);
        // The widget must carry the control's name as its Qt object name. The search goes down
        // through all levels of children, and a name that is not found gives null, which fails the
        // comparison.
        EXPECT_EQ(F->Window()->findChild<QWidget*>(QString::fromStdString(row.control->Name)), row.control->Widget());
    }
    // The radio groups are the two small panels.
    EXPECT_EQ(F->RadioButtonPlayerTeam1->Widget()->parentWidget(), F->Panel4->Widget());
    // Qt's radio buttons exclude one another among the children of one parent. With a panel for
    // each pair, both Team 1 buttons can be ticked at once, as the table expects.
    EXPECT_EQ(F->RadioButtonFlagTeam2->Widget()->parentWidget(), F->Panel5->Widget());
    // The text these boxes show, such as "Top Texture", is therefore not an entry of their lists.
    // ComboBoxPower is left out because its list is filled from the start.
    for (TComboBox* list : {F->ComboBoxTop, F->ComboBoxNorth, F->ComboBoxSouth, F->ComboBoxEast, F->ComboBoxWest})
        EXPECT_EQ(list->Count(), 0);
    // Both bars have the empty range 0 to 0, yet the table has ScrollBar1 enabled and ScrollBar2
    // disabled, so the enabled state cannot be worked out from the range.
    for (TScrollBar* bar : {F->ScrollBar1, F->ScrollBar2}) {
        EXPECT_EQ(bar->Min(), 0);
        EXPECT_EQ(bar->Max(), 0);
        EXPECT_EQ(bar->Position(), 0);
        EXPECT_EQ(bar->PageSize(), 0);
    }
}

TEST_F(WindowTest, PowerUpListHasTheSeventeenEntriesAndNoSelection)
{
    // The vectors are compared entry by entry, so the order, the number of entries and each
    // spelling count.
    const std::vector<std::string> expected = {
        "Machine Gun", "Pusher", "Missile", "Drunken Missile", "Laser", "Flame Wall", "Ice", "Spikes",
        "Flame Spurt", "Mine", "Pit", "Crushing Wall", "Double Damage", "Health (Mini)", "Health (Mega)",
        "Sheild", "Speed"};
    EXPECT_EQ(F->ComboBoxPower->Items()->ToVector(), expected);
    // With no entry chosen, the "Choose Power-Up" that the box shows is text only.
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), -1);
}

// The swatches' colours: colour_test.cpp.
TEST_F(WindowTest, LegendLabelsAndSwatchesInTheirPlaces)
{
    struct Entry {
        TLabel* label;
        // Also the key for looking up the expected swatch, so the colon is part of it.
        std::string caption;
        int labelLeft, labelTop;
        TPaintBox* swatch;
        int left, top;
    };
    // The rows are 16 pixels apart but a swatch is 17 high: one at 704 covers 704 to 720, so it
    // shares a line of pixels with the swatch below it.
    const Entry entries[] = {
        {F->Label12, "Wall:", 40, 704, F->WallPaint, 120, 704},
        {F->Label13, "Indestructable:", 40, 720, F->IndesPaint, 120, 720},
        {F->Label15, "Power-up:", 152, 704, F->PowerPaint, 216, 704},
        {F->Label14, "Invisible:", 152, 720, F->InvisPaint, 216, 720},
        {F->Label17, "Lava:", 248, 704, F->LavaPaint, 288, 704},
        {F->Label16, "Ice:", 248, 720, F->IcePaint, 288, 720},
        {F->Label18, "Turret:", 320, 704, F->TurretPaint, 360, 704},
        {F->Label19, "Burst:", 320, 720, F->BurstPaint, 360, 720},
        {F->Label20, "Spawn:", 392, 704, F->SpawnPaint, 440, 704},
        {F->Label21, "Flag:", 392, 720, F->FlagPaint, 440, 720},
        {F->Label22, "Floor:", 472, 704, F->FloorPaint, 512, 704},
    };
    EXPECT_EQ(F->Label11->Caption(), "Key:");
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.caption);
        EXPECT_EQ(e.label->Caption(), e.caption);
        EXPECT_EQ(e.label->Left(), e.labelLeft);
        EXPECT_EQ(e.label->Top(), e.labelTop);
        EXPECT_EQ(e.swatch->Name, ExpectedKindLabelled(e.caption).Swatch);
        EXPECT_EQ(QRect(e.swatch->Left(), e.swatch->Top(), e.swatch->Width(), e.swatch->Height()),
                  QRect(e.left, e.top, 17, 17));
    }
    // For these labels only the text is checked, not the place.
    const std::pair<TLabel*, std::string> labels[] = {
        {F->Label1, "Map Info"}, {F->Label10, "Name:"}, {F->Label2, "Tiles:"}, {F->Label4, "X"},
        {F->Label5, "Tile Info"}, {F->Label3, "Top Texture:"}, {F->Label6, "North Wall Texture:"},
        {F->Label7, "South Wall Texture:"}, {F->Label8, "East Wall Texture:"}, {F->Label9, "West Wall Texture:"}};
    for (const auto& [label, text] : labels)
        EXPECT_EQ(label->Caption(), text);
}

TEST_F(WindowTest, MenusAndPopupMenu)
{
    // Joins name and caption, as in "Cut1:Cut", so that one comparison covers both and the order
    // of the entries. The list is taken by reference because its unique_ptr items cannot be
    // copied.
    auto captions = [](const std::vector<std::unique_ptr<TMenuItem>>& items) {
        std::vector<std::string> names;
        for (const auto& item : items)
            names.push_back(item->Name + ":" + item->Caption());
        return names;
    };
    EXPECT_EQ(captions(F->MainMenu1->Items()),
              (std::vector<std::string>{"F1:File", "Edit1:Edit", "Texture1:Texture"}));
    EXPECT_EQ(captions(F->F1->Items()), (std::vector<std::string>{"Load1:Load", "Save1:Save"}));
    EXPECT_EQ(captions(F->Edit1->Items()),
              (std::vector<std::string>{"Cut1:Cut", "Copy1:Copy", "Paste1:Paste", "Delete1:Delete",
                                        "PasteOnBorders1:Paste To Borders", "PasteAllWalls1:Paste All Walls"}));
    EXPECT_EQ(captions(F->Texture1->Items()), (std::vector<std::string>{"Add1:Add", "Clear1:Clear"}));
    EXPECT_EQ(captions(F->PopupMenu1->Items()),
              (std::vector<std::string>{"Cut2:Cut", "Copy2:Copy", "Paste2:Paste", "Delete2:Delete"}));
    EXPECT_EQ(F->PaintBox1->PopupMenu, F->PopupMenu1);
    // Real menu entries in the menu bar, without shortcuts.
    QMenuBar* bar = F->Window()->menuBar();
    // This must be an ASSERT, as the lines below index entry 1.
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[1]->text(), "Edit");
    // Qt counts a separator as an action too, so six means the Edit entries listed above and
    // nothing between them.
    EXPECT_EQ(bar->actions()[1]->menu()->actions().size(), 6);
    for (QAction* action : bar->actions()[1]->menu()->actions())
        EXPECT_TRUE(action->shortcut().isEmpty());
}

TEST_F(WindowTest, HoldsTheDefaultMapAndShowsLayoutStatesNotCellZero)
{
    EXPECT_EQ(F->MapWidth, 10);
    EXPECT_EQ(F->MapHeight, 10);
    EXPECT_TRUE(F->Tiles.At(0, 0).Wall);
    // The inspector's tile already equals the wall cell; only the check box does not show it yet.
    EXPECT_EQ(F->InspectorTile, F->Tiles.At(0, 0));
    // No refresh at start: the Wall box is unticked although cell (0, 0) is a wall.
    EXPECT_FALSE(F->CheckBoxWall->Checked());
    EXPECT_EQ(Repaints(), 0);
}
