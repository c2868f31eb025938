#include "toolkit/StdCtrls.h"

#include "toolkit/ExceptionDisplay.h"

#include "TextBytes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

namespace {

// Check boxes and radio buttons as the layout was drawn for: a 13-pixel
// indicator with 4 pixels before the caption, which leaves each caption the
// width the layout gives it.
class ButtonLayoutStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 13;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 4;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle* ButtonStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new ButtonLayoutStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

// Qt's buttons change their own state before telling anyone. These leave the
// state alone, so that the adapter decides what a click does; and they answer
// to a click anywhere in their rectangle, not only on the indicator and text.
template <typename Button>
class AdapterButton : public Button {
public:
    explicit AdapterButton(const QString& caption, QWidget* parent) : Button(caption, parent)
    {
        this->setStyle(ButtonStyle());
    }

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// Alt (or Meta) with a printable key is a command, never text: without this
// Qt types the letter, as no menu takes it.
class AdapterLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const Qt::KeyboardModifiers mods = event->modifiers();
        if ((mods & (Qt::AltModifier | Qt::MetaModifier)) && !(mods & Qt::ControlModifier)
            && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            event->ignore();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// A wheel turn over a list that does not have the focus is not meant for it.
// Typing ends when the focus leaves the list (not for a pop-up: its own
// drop-down, or the text part's menu) and on Return or Escape.
class AdapterComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> TypingEnded;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QComboBox::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason && TypingEnded)
            TypingEnded();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && TypingEnded)
            TypingEnded();
        QComboBox::keyPressEvent(event);
    }
};

// Keys move a scroll bar the same way in both directions of both kinds (Qt
// turns left and right round on a horizontal bar). Qt's styles draw no focus
// on a scroll bar; this one is framed in the style's highlight colour while
// it has the focus, as a focused edit is, so the user sees where the arrow
// keys go.
class AdapterScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QScrollBar::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Highlight));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        SliderAction action;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: action = SliderSingleStepSub; break;
        case Qt::Key_Right:
        case Qt::Key_Down: action = SliderSingleStepAdd; break;
        case Qt::Key_PageUp: action = SliderPageStepSub; break;
        case Qt::Key_PageDown: action = SliderPageStepAdd; break;
        case Qt::Key_Home: action = SliderToMinimum; break;
        case Qt::Key_End: action = SliderToMaximum; break;
        default: QScrollBar::keyPressEvent(event); return;
        }
        triggerAction(action);
        event->accept();
    }
};

QString Q(const std::string& text) { return ShowBytes(text); }

} // namespace

// ---- TEdit ----------------------------------------------------------------

TEdit::TEdit(TWinControl* parent, const std::string& name, const std::string& text) : CurrentText(text)
{
    auto* edit = new AdapterLineEdit(Q(text), parent->ClientWidget());
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [this](const QString& now) { UserEdited(TypedBytes(now)); });
    Attach(edit, name, parent->Display());
}

void TEdit::SetText(const std::string& text)
{
    if (text == CurrentText)
        return;
    CurrentText = text;
    {
        QSignalBlocker quiet(Widget());
        static_cast<QLineEdit*>(Widget())->setText(Q(text));
    }
    if (OnChange)
        OnChange(this);
}

void TEdit::UserEdited(const std::string& text)
{
    Display()->Dispatch([this, &text] {
        if (text == CurrentText)
            return;
        CurrentText = text;
        if (OnChange)
            OnChange(this);
    });
}

// ---- TCheckBox ------------------------------------------------------------

TCheckBox::TCheckBox(TWinControl* parent, const std::string& name, const std::string& caption)
{
    auto* box = new AdapterButton<QCheckBox>(Q(caption), parent->ClientWidget());
    QObject::connect(box, &QAbstractButton::clicked, box, [this] { UserToggle(); });
    Attach(box, name, parent->Display());
}

void TCheckBox::SetChecked(bool checked)
{
    if (checked == IsChecked)
        return;
    IsChecked = checked;
    {
        QSignalBlocker quiet(Widget());
        static_cast<QCheckBox*>(Widget())->setChecked(checked);
    }
    if (OnClick)
        OnClick(this);
}

void TCheckBox::UserToggle()
{
    Display()->Dispatch([this] { SetChecked(!IsChecked); });
}

std::string TCheckBox::Caption() const { return static_cast<QCheckBox*>(Widget())->text().toStdString(); }

// ---- TRadioButton ---------------------------------------------------------

TRadioButton::TRadioButton(TWinControl* parent, const std::string& name, const std::string& caption)
    : Group(parent)
{
    auto* button = new AdapterButton<QRadioButton>(Q(caption), parent->ClientWidget());
    button->setAutoExclusive(false); // the adapter keeps the group
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { UserClick(); });
    Attach(button, name, parent->Display());
    parent->AddRadioButton(this);
}

void TRadioButton::ShowChecked(bool checked)
{
    IsChecked = checked;
    QSignalBlocker quiet(Widget());
    static_cast<QRadioButton*>(Widget())->setChecked(checked);
}

void TRadioButton::SetChecked(bool checked)
{
    if (!checked) {
        ShowChecked(false);
        return;
    }
    if (IsChecked)
        return;
    for (TRadioButton* other : Group->RadioButtons())
        if (other != this)
            other->ShowChecked(false);
    ShowChecked(true);
    if (OnClick)
        OnClick(this);
}

void TRadioButton::UserClick()
{
    Display()->Dispatch([this] { SetChecked(true); });
}

std::string TRadioButton::Caption() const { return static_cast<QRadioButton*>(Widget())->text().toStdString(); }

// ---- TComboBox ------------------------------------------------------------

TComboBox::TComboBox(TWinControl* parent, const std::string& name, const std::string& text,
                     std::shared_ptr<TStrings> sharedItems)
    : Entries(sharedItems ? std::move(sharedItems) : std::make_shared<TStrings>()), TextWithoutSelection(text)
{
    auto* combo = new AdapterComboBox(parent->ClientWidget());
    combo->setFocusPolicy(Qt::StrongFocus); // a wheel turn does not take the focus
    combo->setLineEdit(new AdapterLineEdit(combo));
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    // Qt picks the entry that matches the typed text when the text part
    // loses the focus or gets Return; typing must pick nothing.
    QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    QObject::disconnect(combo->lineEdit(), &QLineEdit::returnPressed, combo, nullptr);
    combo->setMaxVisibleItems(17);
    // Long lists: nothing measures every entry, and the drop-down lays out
    // only the rows it shows.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setUniformItemSizes(true);
    combo->setModel(Entries->Model());
    combo->setCurrentIndex(-1);
    combo->lineEdit()->setText(Q(text));
    combo->TypingEnded = [this] { Display()->Dispatch([this] { ShowUntypedText(); }); };
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) { UserSelect(index); });
    Entries->AddView(this);
    Attach(combo, name, parent->Display());
}

TComboBox::~TComboBox()
{
    Entries->RemoveView(this);
}

std::string TComboBox::Text() const
{
    return static_cast<QComboBox*>(Widget())->lineEdit()->text().toStdString();
}

void TComboBox::ShowIndex(int index)
{
    auto* combo = static_cast<QComboBox*>(Widget());
    QSignalBlocker quiet(combo);
    const QString text = combo->lineEdit()->text();
    if (index >= 0 && index < Count()) {
        combo->setCurrentIndex(index);
    } else {
        // Qt empties the text on -1; only a list that had a selection should.
        if (Index >= 0)
            TextWithoutSelection.clear();
        combo->setCurrentIndex(-1);
        combo->lineEdit()->setText(Index >= 0 ? QString() : text);
        index = -1;
    }
    Index = index;
}

void TComboBox::ShowUntypedText()
{
    auto* combo = static_cast<QComboBox*>(Widget());
    const QString shown = Index >= 0 ? combo->itemText(Index) : Q(TextWithoutSelection);
    if (combo->lineEdit()->text() == shown)
        return;
    QSignalBlocker quiet(combo);
    combo->lineEdit()->setText(shown);
}

void TComboBox::SetItemIndex(int index)
{
    ShowIndex(index);
}

void TComboBox::BeforeItemsChange()
{
    TextBeforeChange = static_cast<QComboBox*>(Widget())->lineEdit()->text().toStdString();
}

void TComboBox::AfterItemsChange(bool cleared)
{
    // Qt moves the selection of a list whose entries change (it selects the
    // first entry added to an empty list); the list shows what it did before.
    auto* combo = static_cast<QComboBox*>(Widget());
    QSignalBlocker quiet(combo);
    QString text = QString::fromStdString(TextBeforeChange);
    if (cleared) {
        if (Index >= 0) {
            text.clear();
            TextWithoutSelection.clear();
        }
        Index = -1;
    }
    if (combo->currentIndex() != Index)
        combo->setCurrentIndex(Index);
    if (combo->lineEdit()->text() != text)
        combo->lineEdit()->setText(text);
}

void TComboBox::UserSelect(int index)
{
    Display()->Dispatch([this, index] {
        ShowIndex(index);
        if (OnSelect)
            OnSelect(this);
    });
}

// ---- TScrollBar -----------------------------------------------------------

TScrollBar::TScrollBar(TWinControl* parent, const std::string& name, TScrollBarKind kind)
{
    auto* bar = new AdapterScrollBar(kind == TScrollBarKind::sbHorizontal ? Qt::Horizontal : Qt::Vertical,
                                     parent->ClientWidget());
    bar->setTracking(true); // dragging the thumb scrolls while dragging
    bar->setFocusPolicy(Qt::StrongFocus); // a Tab stop, moved by keys
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int value) { UserScroll(value); });
    Attach(bar, name, parent->Display());
    SetSteps(1, 1);
    SyncWidget();
}

int TScrollBar::LastPosition() const
{
    return std::max(Minimum, Page > 0 ? Maximum - Page + 1 : Maximum);
}

void TScrollBar::SyncWidget()
{
    auto* bar = static_cast<QScrollBar*>(Widget());
    QSignalBlocker quiet(bar);
    bar->setRange(Minimum, LastPosition());
    bar->setValue(Pos);
}

void TScrollBar::SetSteps(int small, int large)
{
    auto* bar = static_cast<QScrollBar*>(Widget());
    QSignalBlocker quiet(bar);
    bar->setSingleStep(small);
    bar->setPageStep(large);
}

void TScrollBar::MoveTo(int position)
{
    Pos = position;
    SyncWidget();
    if (OnChange)
        OnChange(this);
}

void TScrollBar::FollowRange()
{
    // A range that shrank below the position moves it, which is a change.
    if (Pos > LastPosition())
        MoveTo(LastPosition());
    else
        SyncWidget();
}

void TScrollBar::SetMax(int max)
{
    if (max < Minimum || max < Page)
        throw EInvalidOperation("Scroll bar property out of range");
    Maximum = max;
    FollowRange();
}

void TScrollBar::SetPageSize(int pageSize)
{
    if (pageSize < 0 || pageSize > Maximum - Minimum + 1)
        throw EInvalidOperation("Scroll bar property out of range");
    Page = pageSize;
    FollowRange();
}

void TScrollBar::SetPosition(int position)
{
    position = std::clamp(position, Minimum, LastPosition());
    if (position != Pos)
        MoveTo(position);
}

void TScrollBar::UserScroll(int position)
{
    Display()->Dispatch([this, position] {
        if (position == Pos)
            return;
        Pos = position;
        if (OnChange)
            OnChange(this);
    });
}
