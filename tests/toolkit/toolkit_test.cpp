// The adapter's event rules, control by control: which changes run which
// handler, by code and by the user (real Qt input through QTest).
#include "toolkit/Forms.h"

#include <QMainWindow>
#include "support/GuiTestSupport.h"
#include "toolkit/Graphics.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace talvor::test;

namespace {

// Gives the tests a form to put controls on. Add passes its arguments on to the form's Make and
// returns a plain pointer, which the tests use only while the form lives and never delete.
class TestForm : public TForm {
public:
    TestForm() : TForm(Application) { Place(0, 0, 400, 300); }
    template <typename T, typename... Args>
    T* Add(Args&&... args)
    {
        return Make<T>(std::forward<Args>(args)...);
    }
};

// Records handler runs, with a snapshot of what the control showed then.
struct Log {
    std::vector<std::string> Runs;
    // The caller builds the entry while the handler runs, so it keeps what the control showed at
    // that moment, not at the end of the test.
    void operator()(const std::string& entry) { Runs.push_back(entry); }
};

// Sets up the base class first, then a form that is really on screen, since the tests send it
// mouse and key events; TearDown goes the other way. Handlers capture Runs by reference, and Runs,
// declared last, would be destroyed before Form, so TearDown ends the form while Runs still
// exists.
class ToolkitTest : public HookedTest {
protected:
    void SetUp() override
    {
        HookedTest::SetUp();
        Form = std::make_unique<TestForm>();
        Form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form->Window()));
    }
    void TearDown() override
    {
        Form.reset();
        HookedTest::TearDown();
    }
    std::unique_ptr<TestForm> Form;
    Log Runs;
};

} // namespace

TEST_F(ToolkitTest, CheckBoxRunsOnClickOnRealChangesOnly)
{
    TCheckBox* box = Form->Add<TCheckBox>(Form.get(), "Box", "Box");
    box->SetBounds(10, 10, 100, 17);
    box->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, box);
        Runs(box->Checked() ? "on" : "off");
    };
    auto* widget = static_cast<QCheckBox*>(box->Widget());

    box->SetChecked(true);                      // code, different: runs, after the state shows
    EXPECT_TRUE(widget->isChecked());
    box->SetChecked(true);                      // code, same: nothing
    // Qt takes clicks only on the box and its label, so the point is given: the default, the
    // middle of a 100-pixel-wide widget, could lie beyond the short label.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 8));  // user: toggles once
    EXPECT_FALSE(widget->isChecked());
    EXPECT_FALSE(box->Checked());
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Space);     // space bar toggles too
    EXPECT_TRUE(box->Checked());
    box->SetEnabled(false);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 8));  // the user cannot change a disabled box
    box->SetChecked(false);                     // code can
    EXPECT_EQ(Runs.Runs, (std::vector<std::string>{"on", "off", "on", "off"}));
    EXPECT_FALSE(box->Enabled());
}

TEST_F(ToolkitTest, RadioButtonsUncheckTheirGroupSilently)
{
    TPanel* groupA = Form->Add<TPanel>(Form.get(), "A");
    TPanel* groupB = Form->Add<TPanel>(Form.get(), "B");
    groupA->SetBounds(0, 0, 150, 60);
    groupB->SetBounds(0, 100, 150, 60);
    TRadioButton* a1 = Form->Add<TRadioButton>(groupA, "a1", "1");
    TRadioButton* a2 = Form->Add<TRadioButton>(groupA, "a2", "2");
    TRadioButton* b1 = Form->Add<TRadioButton>(groupB, "b1", "1");
    a1->SetBounds(5, 5, 100, 17);
    a2->SetBounds(5, 25, 100, 17);
    b1->SetBounds(5, 5, 100, 17);
    // An entry reads like "a2+ a2": the button whose handler ran, its new state, then the buttons
    // of group A that were checked at that moment.
    for (TRadioButton* r : {a1, a2, b1})
        r->OnClick = [&, r](TObject*) {
            Runs(r->Name + (r->Checked() ? "+" : "-") + (a1->Checked() ? " a1" : "") + (a2->Checked() ? " a2" : ""));
        };

    a1->SetChecked(true);  // unchecked -> checked: its handler
    a1->SetChecked(true);  // already checked: nothing
    b1->SetChecked(true);  // another group: a1 stays
    a2->SetChecked(true);  // a1 unchecked silently first, then a2's handler
    // Qt by itself refuses setChecked(false) on the checked button of an exclusive group; here
    // group A must end with nothing checked.
    a2->SetChecked(false); // unchecking from code: silent
    EXPECT_FALSE(a2->Checked());
    QTest::mouseClick(a1->Widget(), Qt::LeftButton, {}, QPoint(5, 8)); // user: a1 on
    QTest::mouseClick(a1->Widget(), Qt::LeftButton, {}, QPoint(5, 8)); // already checked: nothing
    EXPECT_TRUE(static_cast<QRadioButton*>(a1->Widget())->isChecked());
    QTest::mouseClick(a2->Widget(), Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_FALSE(static_cast<QRadioButton*>(a1->Widget())->isChecked());
    // The third entry lists a2 alone, which shows that a1 was already off when a2's handler ran.
    // No entry has a minus sign: no button's handler ran for being unchecked.
    EXPECT_EQ(Runs.Runs, (std::vector<std::string>{"a1+ a1", "b1+ a1", "a2+ a2", "a1+ a1", "a2+ a2"}));
    EXPECT_TRUE(b1->Checked());
}

TEST_F(ToolkitTest, ComboBoxSelectsOnlyForTheUser)
{
    TComboBox* combo = Form->Add<TComboBox>(Form.get(), "Combo", "Choose");
    combo->SetBounds(10, 10, 150, 21);
    combo->OnSelect = [&](TObject*) { Runs("select " + std::to_string(combo->ItemIndex())); };
    auto* widget = static_cast<QComboBox*>(combo->Widget());

    combo->Items()->Add("first"); // Qt would select the first entry added; the list does not
    combo->Items()->Add("second");
    combo->Items()->Add("third");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(widget->currentIndex(), -1);
    EXPECT_EQ(combo->Text(), "Choose");
    combo->SetItemIndex(-1); // nothing selected: the prompt stays
    EXPECT_EQ(combo->Text(), "Choose");
    combo->SetItemIndex(5); // past the end: nothing selected
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "Choose");
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "second");
    EXPECT_EQ(widget->currentIndex(), 1);
    combo->SetItemIndex(-1); // from a selection: the text empties
    EXPECT_EQ(combo->Text(), "");
    EXPECT_TRUE(Runs.Runs.empty()); // code never selects

    combo->SetItemIndex(0);
    widget->setFocus();
    PressKey(Qt::Key_Down); // the user moves through the entries
    PressKey(Qt::Key_Down);
    EXPECT_EQ(Runs.Runs, (std::vector<std::string>{"select 1", "select 2"}));
    EXPECT_EQ(combo->Text(), "third");
    PickEntry(widget, 0); // and picks one in the drop-down
    EXPECT_EQ(Runs.Runs.back(), "select 0");
    EXPECT_EQ(combo->Text(), "first");

    combo->Items()->Clear();
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Count(), 0);
    EXPECT_EQ(combo->Text(), ""); // it had a selection
}

// The second list is built on the first one's entries, so a change through either shows in both
// widgets, while index and text belong to each list. Follow b: it shows "Prompt B", then "y" at
// index 1, keeps that when "z" is added, and is emptied by Clear. The other list never had a
// selection, so its prompt outlives the same Clear.
TEST_F(ToolkitTest, ListsSharingTheirEntriesKeepEachTheirOwnState)
{
    TComboBox* a = Form->Add<TComboBox>(Form.get(), "A", "Prompt A");
    TComboBox* b = Form->Add<TComboBox>(Form.get(), "B", "Prompt B", a->SharedItems());
    a->SetBounds(10, 10, 150, 21);
    b->SetBounds(10, 40, 150, 21);
    a->Items()->Assign({"x", "y"});
    EXPECT_EQ(b->Items()->ToVector(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(static_cast<QComboBox*>(b->Widget())->count(), 2);
    EXPECT_EQ(a->Text(), "Prompt A"); // no list picks an entry by itself
    EXPECT_EQ(b->Text(), "Prompt B");
    b->SetItemIndex(1);
    b->Items()->Add("z"); // adding keeps what each shows
    EXPECT_EQ(a->ItemIndex(), -1);
    EXPECT_EQ(a->Text(), "Prompt A");
    EXPECT_EQ(b->ItemIndex(), 1);
    EXPECT_EQ(b->Text(), "y");
    EXPECT_EQ(static_cast<QComboBox*>(a->Widget())->itemText(2), "z");
    a->Items()->Clear(); // the list with a selection empties its text
    EXPECT_EQ(a->Text(), "Prompt A");
    EXPECT_EQ(b->Text(), "");
    EXPECT_EQ(b->ItemIndex(), -1);
    EXPECT_EQ(static_cast<QComboBox*>(b->Widget())->count(), 0);
}

TEST_F(ToolkitTest, EditRunsOnChangeForEveryChangeOfText)
{
    TEdit* edit = Form->Add<TEdit>(Form.get(), "Edit", "10");
    edit->SetBounds(10, 10, 100, 21);
    edit->OnChange = [&](TObject*) { Runs(edit->Text()); };
    edit->SetText("10"); // same text: nothing
    edit->SetText("12");
    auto* widget = static_cast<QLineEdit*>(edit->Widget());
    EXPECT_EQ(widget->text().toStdString(), "12");
    widget->setFocus();
    // Puts the cursor after the last character without selecting, so that Backspace takes the 2
    // and the typed digits are appended.
    widget->end(false);
    QTest::keyClick(widget, Qt::Key_Backspace);
    QTest::keyClicks(widget, "34");
    EXPECT_EQ(Runs.Runs, (std::vector<std::string>{"12", "1", "13", "134"}));
}

// The highest position is Max - PageSize + 1: with Max 5 and PageSize 1 it is 5. A position past
// the limit is cut back, while a Max below Min or PageSize throws and adds no entry. The log
// follows each real move: 5, then 2 from SetMax(2), 1 from SetPageSize(2), 0 from code, and 1 and
// 2 from the user.
TEST_F(ToolkitTest, ScrollBarRunsOnChangeAfterEveryPositionChange)
{
    TScrollBar* bar = Form->Add<TScrollBar>(Form.get(), "Bar", TScrollBarKind::sbHorizontal);
    bar->SetBounds(10, 10, 300, 17);
    bar->OnChange = [&](TObject*) { Runs(std::to_string(bar->Position())); };
    EXPECT_EQ(bar->Max(), 0);
    EXPECT_EQ(bar->PageSize(), 0);
    bar->SetPosition(3); // range 0..0: stays
    bar->SetMax(5);
    bar->SetPageSize(1);
    bar->SetPosition(5);
    bar->SetPosition(5); // same: nothing
    bar->SetMax(2);      // below the position: moves it, runs the handler
    EXPECT_THROW(bar->SetMax(-1), EInvalidOperation); // below Min
    bar->SetPageSize(2);                               // position 2 is past Max - PageSize + 1 = 1
    EXPECT_THROW(bar->SetMax(1), EInvalidOperation);   // below PageSize
    bar->SetPageSize(1);
    bar->SetMax(10);
    bar->SetPosition(0);
    auto* widget = static_cast<QScrollBar*>(bar->Widget());
    // The user: one arrow click, one click beside the thumb; each moves one step.
    widget->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    widget->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->Position(), 2);
    EXPECT_EQ(Runs.Runs, (std::vector<std::string>{"5", "2", "1", "0", "1", "2"}));
}

// Follows one exception outward: the click runs outer's handler, SetText runs inner's, and that
// one throws. SetText was called from code, so the exception passes through it to the calling
// handler; only on leaving the handler that the user's click started does it become a message. So
// there is one message, not one for each handler.
TEST_F(ToolkitTest, UserHandlerExceptionsReachTheDisplayOnceNestedOnesReachTheCaller)
{
    TCheckBox* outer = Form->Add<TCheckBox>(Form.get(), "Outer", "Outer");
    TEdit* inner = Form->Add<TEdit>(Form.get(), "Inner", "");
    outer->SetBounds(10, 10, 100, 17);
    inner->OnChange = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
    std::string caught;
    outer->OnClick = [&](TObject*) {
        try {
            inner->SetText("x"); // nested: the exception travels up to here
        } catch (const Exception& error) {
            caught = error.what();
            throw; // and on out of the user's handler
        }
    };
    QTest::mouseClick(outer->Widget(), Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(caught, "'x' is not a valid integer value");
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_EQ(Recorder.Messages[0].Text, "'x' is not a valid integer value.");
    EXPECT_EQ(Recorder.Messages[0].Title, Application->Title);
    EXPECT_FALSE(Recorder.Messages[0].Warning);
    EXPECT_TRUE(outer->Checked()); // nothing is undone

    // Anything thrown that is not an exception class shows an empty box.
    outer->OnClick = [](TObject*) { throw 42; };
    QTest::mouseClick(outer->Widget(), Qt::LeftButton, {}, QPoint(5, 8));
    ASSERT_EQ(Recorder.Messages.size(), 2u);
    EXPECT_EQ(Recorder.Messages[1].Text, "");
}

TEST(ExceptionDisplay, AddsAFullStopWhenMissing)
{
    EXPECT_EQ(TApplication::DisplayText("Failed"), "Failed.");
    EXPECT_EQ(TApplication::DisplayText("Failed."), "Failed.");
    EXPECT_EQ(TApplication::DisplayText(""), "");
    EXPECT_FALSE(Application->Title.empty());
}

TEST(StrToInt, StrictConversion)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // A $, x or 0x prefix means hexadecimal and covers all 32 bits, so $FFFFFFFF is -1, whereas
    // decimal stops at the signed range. $100000000 needs 33 bits and is refused. Leading spaces
    // are skipped, but a trailing space, a leading tab or a sign before a prefix is refused. The
    // smallest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
    const Case cases[] = {
        {"10", true, 10}, {"  42", true, 42}, {"+7", true, 7}, {"-7", true, -7}, {"007", true, 7},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"$10", true, 16}, {"x1F", true, 31}, {"X1f", true, 31}, {"0x10", true, 16}, {"0XFF", true, 255},
        {"$FFFFFFFF", true, -1}, {"0x80000000", true, -2147483647 - 1},
        {"", false, 0}, {" ", false, 0}, {"12a", false, 0}, {"1 ", false, 0}, {"2147483648", false, 0},
        {"-2147483649", false, 0}, {"$", false, 0}, {"0x", false, 0}, {"-$10", false, 0}, {"$100000000", false, 0},
        {"1.5", false, 0}, {"+", false, 0}, {"$G", false, 0}, {"\t1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.ok) {
            EXPECT_EQ(StrToInt(c.text), c.value);
        } else {
            // The message matters as well as the type: it quotes the text as given, spaces
            // included, as in '1 '. Another exception type would escape the catch and fail the
            // test.
            try {
                StrToInt(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& error) {
                EXPECT_EQ(std::string(error.what()), std::string("'") + c.text + "' is not a valid integer value");
            }
        }
    }
}

TEST(FileDialog, FiltersBecomeQtNameFilters)
{
    TOpenDialog dialog(nullptr, "OpenDialog1");
    dialog.DefaultExt = ".tlv";
    dialog.Filter = ".tlv";
    EXPECT_EQ(dialog.QtNameFilters(), std::vector<std::string>{".tlv (*.tlv)"});
    dialog.DefaultExt = "bmp";
    dialog.Filter = "Bitmaps (*.bmp)|*.bmp";
    EXPECT_EQ(dialog.QtNameFilters(), std::vector<std::string>{"Bitmaps (*.bmp)"});
    // Parts between bars go in pairs, label then pattern, so four parts make two Qt filters. The
    // Bitmaps label above already names its pattern, which is not added twice.
    dialog.Filter = "Maps|*.tlv|All|*";
    EXPECT_EQ(dialog.QtNameFilters(), (std::vector<std::string>{"Maps (*.tlv)", "All (*)"}));
    EXPECT_EQ(ExtractFileName("/home/me/tex/brick.bmp"), "brick.bmp");
    EXPECT_EQ(ExtractFileName("brick.bmp"), "brick.bmp");
}

// What a bitmap's canvas draws: outlines centred on the rectangle's own
// pixels, the brush's clear style, rounded corners left transparent, and
// pixels no shape touches still transparent.
TEST(Canvas, DrawsShapesOnABitmap)
{
    TBitmap bitmap(40, 40);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = clWhite;
    canvas.Pen.Style = TPenStyle::psClear;
    // With no outline drawn, the corner pixels (0, 0) and (19, 0) lie outside the curve and stay
    // transparent, while the middles of the edges are filled.
    canvas.RoundRect(TRect{0, 0, 20, 20}, 8, 8);
    canvas.Brush.Color = TColor{0, 0, 255};
    canvas.FillRect(TRect{22, 2, 25, 4});
    canvas.Pen = TPen{TPenStyle::psSolid, 1, TColor{255, 0, 0}};
    canvas.Brush.Style = TBrushStyle::bsClear;
    // The outline runs through the rectangle's last pixels, Right - 1 and Bottom - 1, so it covers
    // 2 to 7 across and 22 to 27 down. The clear brush leaves the inside transparent.
    canvas.Rectangle(TRect{2, 22, 8, 28});
    canvas.Pen = TPen{TPenStyle::psSolid, 3, TColor{255, 255, 0}};
    canvas.Rectangle(TRect{20, 20, 34, 34});
    canvas.Pen.Style = TPenStyle::psClear;
    // Replaces the whole brush: setting only the colour would keep the clear style used for the
    // outlines, and nothing would be filled.
    canvas.Brush = TBrush{TColor{0, 255, 0}, TBrushStyle::bsSolid};
    // With a clear pen, Rectangle fills one pixel less on the right and at the bottom than
    // FillRect would: columns 30 to 32 and rows 2 to 4, without 33 and 5.
    canvas.Rectangle(TRect{30, 2, 34, 6});
    const QImage image = bitmap.Picture().toImage();

    const struct {
        int x, y;
        const char* colour; // #AARRGGBB
    } pixels[] = {
        {10, 10, "#ffffffff"}, {10, 0, "#ffffffff"}, {0, 10, "#ffffffff"}, {0, 0, "#00000000"}, {19, 0, "#00000000"},
        {22, 2, "#ff0000ff"}, {24, 3, "#ff0000ff"}, {25, 3, "#00000000"}, {24, 4, "#00000000"},
        {2, 22, "#ffff0000"}, {7, 22, "#ffff0000"}, {7, 27, "#ffff0000"}, {2, 25, "#ffff0000"},
        {8, 25, "#00000000"}, {5, 28, "#00000000"}, {4, 24, "#00000000"},
        {19, 27, "#ffffff00"}, {21, 27, "#ffffff00"}, {22, 27, "#00000000"}, {18, 27, "#00000000"},
        {34, 27, "#ffffff00"}, {35, 27, "#00000000"}, {27, 34, "#ffffff00"}, {27, 27, "#00000000"},
        {30, 2, "#ff00ff00"}, {32, 4, "#ff00ff00"}, {33, 3, "#00000000"}, {31, 5, "#00000000"},
    };
    // QColor::name gives lower-case hex digits, so the expected strings must be lower case too.
    for (const auto& pixel : pixels)
        EXPECT_EQ(image.pixelColor(pixel.x, pixel.y).name(QColor::HexArgb).toStdString(), pixel.colour)
            << pixel.x << ", " << pixel.y;
}
