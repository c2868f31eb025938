// The window answers only to what the user meant: a list picks an entry only
// when the user picks one, a wheel turn goes to the list that has the focus,
// the keyboard reaches every control (the scroll bars too) and Alt types
// nothing, boxes answer in their whole rectangle, and every caption fits.
// Everything here is real input through Qt: clicks, keys, wheel turns.
#include "support/WindowFixture.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include <functional>

using namespace talvor::test;

namespace {

class InputTest : public WindowTest {
protected:
    // A fresh window for each case of a table.
    void Restart()
    {
        TearDown();
        SetUp();
        Recorder.Messages.clear();
        Selects = 0;
    }
    // Counts the select handler runs of a list.
    void CountSelects(TComboBox* list)
    {
        auto inner = list->OnSelect;
        list->OnSelect = [this, inner](TObject* sender) {
            ++Selects;
            inner(sender);
        };
    }
    // Gives a list the focus as the user does: a click into its text part.
    static void FocusText(TComboBox* list)
    {
        QLineEdit* text = static_cast<QComboBox*>(list->Widget())->lineEdit();
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(5, text->height() / 2));
        text->selectAll();
    }
    static void ClickInto(TEdit* edit)
    {
        QTest::mouseClick(edit->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    static std::string FocusName()
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : "(none)";
    }
    int Selects = 0;
};

} // namespace

// Typing into a list's text part never picks an entry: not when the list
// loses the focus, not on Return, not by completing the text. An entry is
// picked only by a click in the drop-down, the arrow keys, or the wheel while
// the list has the focus. Typed text stays while the list keeps the focus;
// when the focus leaves, or on Return or Escape, the list shows again what
// it showed before: its entry, its prompt, or nothing once it had an entry.
TEST_F(InputTest, ListsPickOnlyWhatTheUserPicks)
{
    struct Case {
        const char* what;
        bool texture;                 // the top-texture list, else the power-up list
        std::function<void()> act;
        std::int32_t written;         // the cell field afterwards
        int selects;
        std::string text;             // the list's text part afterwards
    };
    const std::int32_t none = 9; // a texture index outside the list: no selection shown
    auto selectAll = [] { PressKey(Qt::Key_A, Qt::ControlModifier); };
    const Case cases[] = {
        {"typed, then a click on another box", false,
         [this] { TypeText("Laser"); Click(F->CheckBoxLava); }, 0, 0, "Choose Power-Up"},
        {"typed, then Return", false,
         [] { TypeText("Pusher"); PressKey(Qt::Key_Return); }, 0, 0, "Choose Power-Up"},
        {"typed, then Escape", false,
         [] { TypeText("Pusher"); PressKey(Qt::Key_Escape); }, 0, 0, "Choose Power-Up"},
        {"typed the start of an entry, then Tab", false,
         [] { TypeText("Las"); PressKey(Qt::Key_Tab); }, 0, 0, "Choose Power-Up"},
        {"an entry chosen, typed over, then Return", false,
         [&] { PressKey(Qt::Key_Down); selectAll(); TypeText("Laser"); PressKey(Qt::Key_Return); }, 1, 1,
         "Machine Gun"},
        {"an entry chosen, typed over, then Escape", false,
         [&] { PressKey(Qt::Key_Down); selectAll(); TypeText("Laser"); PressKey(Qt::Key_Escape); }, 1, 1,
         "Machine Gun"},
        {"an entry chosen, typed over, then Shift+Tab", false,
         [&] { PressKey(Qt::Key_Down); selectAll(); TypeText("Laser"); PressKey(Qt::Key_Tab, Qt::ShiftModifier); },
         1, 1, "Machine Gun"},
        {"an entry chosen, emptied by a cell without a kind, typed, then Tab", false,
         [this] {
             PressKey(Qt::Key_Down);
             F->Tiles.At(4, 4).Power = true; // the list stays enabled, and keeps the focus
             ClickCell(4, 4);
             TypeText("Laser");
             PressKey(Qt::Key_Tab);
         },
         1, 1, ""},
        {"typed, then another cell clicked: the list keeps the focus and the text", true,
         [this] { TypeText("b.bmp"); ClickCell(4, 4); }, none, 0, "b.bmp"},
        {"typed, another cell clicked, then the focus leaves", true,
         [this] { TypeText("b.bmp"); ClickCell(4, 4); ClickInto(F->EditX); }, none, 0, "Top Texture"},
        {"wheel over the list while the width edit has the focus", false,
         [this] { ClickInto(F->EditX); TurnWheel(F->ComboBoxPower->Widget(), -1); }, 0, 0,
         "Choose Power-Up"},
        {"wheel over the list that has the focus", false,
         [this] { TurnWheel(F->ComboBoxPower->Widget(), -1); }, 1, 1, "Machine Gun"},
        {"arrow key down", false, [] { PressKey(Qt::Key_Down); PressKey(Qt::Key_Down); }, 2, 2, "Pusher"},
        {"arrow key on a texture list", true, [] { PressKey(Qt::Key_Down); }, 0, 1, "a.bmp"},
        {"a click on an entry of the drop-down, then Tab", false,
         [this] { Pick(F->ComboBoxPower, 4); PressKey(Qt::Key_Tab); }, 5, 1, "Laser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        F->ComboBoxTop->Items()->Assign({"a.bmp", "b.bmp", "c.bmp"});
        F->Tiles.At(3, 3).TopTexture = F->Tiles.At(4, 4).TopTexture = none;
        ClickCell(3, 3);
        Click(F->CheckBoxPower); // the power-up list is enabled for a power-up spawn
        TComboBox* list = c.texture ? F->ComboBoxTop : F->ComboBoxPower;
        CountSelects(list);
        FocusText(list);
        ASSERT_EQ(FocusName(), list->Name);
        c.act();
        const TTile& cell = F->Tiles.At(3, 3);
        EXPECT_EQ(c.texture ? cell.TopTexture : cell.PowerType, c.written);
        EXPECT_EQ(F->Tiles.At(4, 4).TopTexture, none);
        EXPECT_EQ(F->Tiles.At(4, 4).PowerType, 0);
        EXPECT_EQ(Selects, c.selects);
        EXPECT_EQ(list->Text(), c.text);
        EXPECT_TRUE(Recorder.Messages.empty());
    }
}

// A refresh sets the list over what was typed while the list keeps the focus.
TEST_F(InputTest, ARefreshSetsTheListOverTypedText)
{
    F->Tiles.At(3, 3).PowerType = 2;
    F->Tiles.At(3, 3).Power = true;
    ClickCell(5, 5);
    Click(F->CheckBoxPower);
    FocusText(F->ComboBoxPower);
    TypeText("Laser");
    ClickCell(3, 3); // the view takes no focus: the list keeps it
    ASSERT_EQ(FocusName(), "ComboBoxPower");
    EXPECT_EQ(F->ComboBoxPower->Text(), "Pusher");
    EXPECT_EQ(F->ComboBoxPower->ItemIndex(), 1);
    EXPECT_EQ(F->Tiles.At(5, 5).PowerType, 0);
}

// Tab visits the enabled controls in their tab order, panel by panel: the
// map settings, the inspector, then the two scroll bars of the view.
TEST_F(InputTest, TabReachesEveryEnabledControlInOrderAndTheScrollBars)
{
    ChangeSize(30, 30); // both scroll bars enabled
    Click(F->CheckBoxCapture);
    F->Tiles.At(3, 3).Spawn = F->Tiles.At(3, 3).Flag = F->Tiles.At(3, 3).Power = true;
    F->Tiles.At(4, 4).Wall = true;
    using Names = std::vector<std::string>;
    const Names settings = {"EditX", "EditY", "CheckBoxCapture", "BitBtn1", "Edit2"};
    const Names view = {"ScrollBar1", "ScrollBar2"};
    struct Case {
        int x, y;
        Names inspector;
    };
    const Case cases[] = {
        {3, 3, {"CheckBoxWall", "CheckBoxPower", "ComboBoxPower", "CheckBoxIce", "CheckBoxLava", "CheckBoxTurret",
                "CheckBoxSpawn", "CheckBoxFlag", "CheckBoxBurst", "RadioButtonPlayerTeam1", "RadioButtonPlayerTeam2",
                "RadioButtonFlagTeam1", "RadioButtonFlagTeam2", "ComboBoxTop"}},
        {4, 4, {"CheckBoxWall", "CheckBoxInvis", "CheckBoxIndes", "ComboBoxNorth", "ComboBoxSouth", "ComboBoxEast",
                "ComboBoxWest", "ComboBoxTop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        ClickCell(c.x, c.y);
        Names expected = settings;
        expected.insert(expected.end(), c.inspector.begin(), c.inspector.end());
        expected.insert(expected.end(), view.begin(), view.end());
        expected.push_back("EditX"); // and round again
        ClickInto(F->EditX);
        Names visited = {FocusName()};
        for (std::size_t i = 1; i < expected.size(); ++i) {
            PressKey(Qt::Key_Tab);
            visited.push_back(FocusName());
        }
        EXPECT_EQ(visited, expected);
        // Shift+Tab goes back.
        PressKey(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(FocusName(), "ScrollBar2");
    }
    EXPECT_TRUE(Recorder.Messages.empty());
}

TEST_F(InputTest, ScrollBarsMoveByKeysInStepsOfOne)
{
    ChangeSize(30, 40); // maxima 10 and 20
    struct Step {
        Qt::Key key;
        int position;
    };
    struct Case {
        TScrollBar* bar;
        const std::int32_t* scroll;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {F->ScrollBar1, &F->ScrollX,
         {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 1},
          {Qt::Key_End, 10}, {Qt::Key_Right, 10}, {Qt::Key_Home, 0}, {Qt::Key_Left, 0}, {Qt::Key_Down, 1},
          {Qt::Key_Up, 0}}},
        {F->ScrollBar2, &F->ScrollY,
         {{Qt::Key_Down, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_Up, 1}, {Qt::Key_End, 20}, {Qt::Key_PageUp, 19},
          {Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_Left, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar->Name);
        ClickInto(F->EditX);
        while (FocusName() != c.bar->Name && FocusName() != "(none)" && Recorder.Messages.empty()) {
            PressKey(Qt::Key_Tab);
            if (FocusName() == "EditX")
                break;
        }
        ASSERT_EQ(FocusName(), c.bar->Name);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
            const int repaints = Repaints();
            const int before = c.bar->Position();
            PressKey(step.key);
            EXPECT_EQ(c.bar->Position(), step.position);
            EXPECT_EQ(*c.scroll, step.position); // the view follows
            EXPECT_EQ(Repaints(), repaints + (before != step.position ? 1 : 0));
        }
    }
}

// A scroll bar with the focus shows it, as the other controls do: a frame
// round the bar in the style's highlight colour, however the focus came,
// and nothing else of the bar changes. Without the focus it is drawn as
// before.
TEST_F(InputTest, AScrollBarWithTheFocusShowsIt)
{
    ChangeSize(30, 30); // both bars enabled
    struct Case {
        const char* what;
        TScrollBar* bar;
        std::function<void()> focus;
        bool sameInside; // a click may leave the bar drawn as pressed or hovered
    };
    const Case cases[] = {
        {"Shift+Tab from the width edit", F->ScrollBar2, [] { PressKey(Qt::Key_Tab, Qt::ShiftModifier); }, true},
        {"Shift+Tab twice", F->ScrollBar1,
         [] { PressKey(Qt::Key_Tab, Qt::ShiftModifier); PressKey(Qt::Key_Tab, Qt::ShiftModifier); }, true},
        {"a click on the bar's first arrow", F->ScrollBar1,
         [this] { QTest::mouseClick(F->ScrollBar1->Widget(), Qt::LeftButton, {}, QPoint(4, 8)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* bar = c.bar->Widget();
        ClickInto(F->EditX);
        const QImage without = Render(bar);
        c.focus();
        ASSERT_EQ(FocusName(), c.bar->Name);
        EXPECT_EQ(c.bar->Position(), 0);
        const QImage with = Render(bar);
        ASSERT_EQ(with.size(), without.size());
        const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
        const QRect inside = with.rect().adjusted(1, 1, -1, -1);
        int ringPixels = 0, highlightedBefore = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (inside.contains(x, y)) {
                    if (c.sameInside) {
                        ASSERT_EQ(with.pixel(x, y), without.pixel(x, y)) << x << "," << y;
                    }
                    continue;
                }
                ++ringPixels;
                ASSERT_EQ(with.pixel(x, y), highlight) << x << "," << y;
                highlightedBefore += without.pixel(x, y) == highlight;
            }
        EXPECT_EQ(ringPixels, 2 * (with.width() + with.height()) - 4);
        EXPECT_EQ(highlightedBefore, 0);
        ClickInto(F->EditX); // the focus leaves: the frame goes
        EXPECT_EQ(Render(bar), without);
    }
}

TEST_F(InputTest, AltWithALetterTypesIntoNoEdit)
{
    struct Case {
        TControl* control;
        std::function<std::string()> text;
    };
    const Case cases[] = {
        {F->EditX, [this] { return F->EditX->Text(); }},
        {F->Edit2, [this] { return F->Edit2->Text(); }},
        {F->ComboBoxTop, [this] { return F->ComboBoxTop->Text(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->Name);
        if (auto* list = dynamic_cast<TComboBox*>(c.control))
            FocusText(list);
        else
            ClickInto(static_cast<TEdit*>(c.control));
        ASSERT_EQ(FocusName(), c.control->Name);
        const std::string before = c.text();
        for (Qt::Key key : {Qt::Key_F, Qt::Key_E, Qt::Key_T})
            PressKey(key, Qt::AltModifier);
        EXPECT_EQ(c.text(), before);
        TypeText("7"); // plain keys still type
        EXPECT_NE(c.text(), before);
    }
    EXPECT_TRUE(Recorder.Messages.empty()); // the width edit saw no letter
}

// A click anywhere in a check box's or radio button's rectangle from the
// layout counts, also far right of its caption.
TEST_F(InputTest, BoxesAnswerToAClickAnywhereInTheirRectangle)
{
    Click(F->CheckBoxCapture);
    F->Tiles.At(3, 3).Spawn = F->Tiles.At(3, 3).Flag = true;
    ClickCell(3, 3);
    auto clickAt = [](TControl* control, QPoint at) { QTest::mouseClick(control->Widget(), Qt::LeftButton, {}, at); };
    for (TCheckBox* box : {F->CheckBoxWall, F->CheckBoxPower, F->CheckBoxIce, F->CheckBoxLava, F->CheckBoxTurret,
                           F->CheckBoxBurst, F->CheckBoxCapture}) {
        SCOPED_TRACE(box->Name);
        const bool before = box->Checked();
        clickAt(box, QPoint(box->Width() - 1, box->Height() / 2));
        EXPECT_NE(box->Checked(), before);
        clickAt(box, QPoint(box->Width() - 2, box->Height() - 1));
        EXPECT_EQ(box->Checked(), before);
    }
    struct Radio {
        TRadioButton* button;
        bool team;
    };
    for (const Radio r : {Radio{F->RadioButtonPlayerTeam2, true}, Radio{F->RadioButtonFlagTeam2, true},
                          Radio{F->RadioButtonPlayerTeam1, false}}) {
        SCOPED_TRACE(r.button->Name);
        clickAt(r.button, QPoint(r.button->Width() - 1, 0));
        EXPECT_TRUE(r.button->Checked());
        EXPECT_EQ(F->Tiles.At(3, 3).Team, r.team);
    }
}

// Every caption fits the box the layout gives its control, in the window's
// own font and style; labels end before the control beside them.
TEST_F(InputTest, EveryCaptionFitsItsBox)
{
    // In the font the layout was made for, which the package depends on:
    // where it is missing the system puts a wider one in its place.
    for (TControl* control : std::initializer_list<TControl*>{F->CheckBoxBurst, F->Label10, F->ComboBoxPower})
        ASSERT_EQ(QFontInfo(control->Widget()->font()).family().toStdString(), "DejaVu Sans Condensed")
            << control->Name << ": the window's font is not installed (Debian's fonts-dejavu-extra holds it)";
    auto textWidth = [](QWidget* w, const std::string& text) {
        return w->fontMetrics().horizontalAdvance(QString::fromStdString(text));
    };
    std::vector<TControl*> buttons = {F->CheckBoxCapture, F->CheckBoxWall,   F->CheckBoxInvis,  F->CheckBoxIndes,
                                      F->CheckBoxPower,   F->CheckBoxIce,    F->CheckBoxLava,   F->CheckBoxTurret,
                                      F->CheckBoxBurst,   F->CheckBoxSpawn,  F->CheckBoxFlag,
                                      F->RadioButtonPlayerTeam1, F->RadioButtonPlayerTeam2, F->RadioButtonFlagTeam1,
                                      F->RadioButtonFlagTeam2};
    for (TControl* control : buttons) {
        SCOPED_TRACE(control->Name);
        auto* button = static_cast<QAbstractButton*>(control->Widget());
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = dynamic_cast<TRadioButton*>(control) != nullptr;
        const QRect room = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        EXPECT_LE(textWidth(button, button->text().toStdString()), room.width()) << button->text().toStdString();
        EXPECT_LE(room.right(), button->width() - 1);
        EXPECT_GE(button->height(), button->fontMetrics().height());
    }
    // Lists: the prompt and every entry fit the text part (2 pixels of
    // margin each side inside it).
    const std::vector<std::string> entries = TForm1::PowerUpNames();
    for (TComboBox* list : {F->ComboBoxTop, F->ComboBoxNorth, F->ComboBoxSouth, F->ComboBoxEast, F->ComboBoxWest,
                            F->ComboBoxPower}) {
        SCOPED_TRACE(list->Name);
        QLineEdit* text = static_cast<QComboBox*>(list->Widget())->lineEdit();
        std::vector<std::string> shown = {list->Text()};
        if (list == F->ComboBoxPower)
            shown.insert(shown.end(), entries.begin(), entries.end());
        for (const std::string& s : shown)
            EXPECT_LE(textWidth(text, s), text->width() - 4) << s;
    }
    for (TEdit* edit : {F->Edit2, F->EditX, F->EditY}) {
        QLineEdit* line = static_cast<QLineEdit*>(edit->Widget());
        EXPECT_LE(textWidth(line, edit->Text()), line->contentsRect().width() - 4) << edit->Name;
    }
    auto* change = static_cast<QPushButton*>(F->BitBtn1->Widget());
    EXPECT_LE(change->sizeHint().width(), change->width());

    // Labels size themselves to their caption; the ink of each ends before
    // what stands to its right (a control, or the edge of its panel).
    struct Label {
        TLabel* label;
        int rightLimit;
    };
    const Label labels[] = {
        {F->Label1, 153 - 2}, {F->Label10, 40}, {F->Label2, 40}, {F->Label4, 102},
        {F->Label5, 153 - 2}, {F->Label3, 153 - 2}, {F->Label6, 153 - 2}, {F->Label7, 153 - 2},
        {F->Label8, 153 - 2}, {F->Label9, 153 - 2},
        {F->Label11, 40}, {F->Label12, 120}, {F->Label13, 120}, {F->Label15, 216}, {F->Label14, 216},
        {F->Label17, 288}, {F->Label16, 288}, {F->Label18, 360}, {F->Label19, 360}, {F->Label20, 440},
        {F->Label21, 440}, {F->Label22, 512},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.label->Caption());
        QWidget* w = l.label->Widget();
        const QRect ink = w->fontMetrics().tightBoundingRect(QString::fromStdString(l.label->Caption()));
        EXPECT_LT(w->x() + ink.right(), l.rightLimit);
        EXPECT_LE(w->x() + textWidth(w, l.label->Caption()), l.rightLimit + 1); // at most a blank column under it
    }
}
