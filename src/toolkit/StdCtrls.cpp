#include "StdCtrls.h"

#include "Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Qt's buttons change their own state before telling anyone. These leave the
// state alone, so that the adapter decides what a click does.
class AdapterCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

class AdapterRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

// Return in an editable combo box's text part would pick a matching entry;
// typing must select nothing, so the key goes no further.
class SwallowReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// ---- TEdit ----------------------------------------------------------------

TEdit::TEdit(TWinControl* parent, const std::string& name, const std::string& text) : CurrentText(text)
{
    auto* edit = new QLineEdit(Q(text), parent->ClientWidget());
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [this](const QString& now) { UserEdited(now.toStdString()); });
    Attach(edit, name);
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
    Application->Dispatch([this, &text] {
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
    auto* box = new AdapterCheckBox(Q(caption), parent->ClientWidget());
    QObject::connect(box, &QAbstractButton::clicked, box, [this] { UserToggle(); });
    Attach(box, name);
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
    Application->Dispatch([this] { SetChecked(!IsChecked); });
}

std::string TCheckBox::Caption() const { return static_cast<QCheckBox*>(Widget())->text().toStdString(); }

// ---- TRadioButton ---------------------------------------------------------

TRadioButton::TRadioButton(TWinControl* parent, const std::string& name, const std::string& caption)
    : Group(parent)
{
    auto* button = new AdapterRadioButton(Q(caption), parent->ClientWidget());
    button->setAutoExclusive(false); // the adapter keeps the group
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { UserClick(); });
    Attach(button, name);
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
    Application->Dispatch([this] { SetChecked(true); });
}

std::string TRadioButton::Caption() const { return static_cast<QRadioButton*>(Widget())->text().toStdString(); }

// ---- TComboBox ------------------------------------------------------------

TComboBox::TComboBox(TWinControl* parent, const std::string& name, const std::string& text)
{
    auto* combo = new QComboBox(parent->ClientWidget());
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setMaxVisibleItems(17);
    combo->lineEdit()->installEventFilter(new SwallowReturn(combo));
    combo->setCurrentIndex(-1);
    combo->lineEdit()->setText(Q(text));
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) { UserSelect(index); });
    Attach(combo, name);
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
        combo->setCurrentIndex(-1);
        combo->lineEdit()->setText(Index >= 0 ? QString() : text);
        index = -1;
    }
    Index = index;
}

void TComboBox::SetItemIndex(int index)
{
    ShowIndex(index);
}

void TComboBox::AddItem(const std::string& item)
{
    auto* combo = static_cast<QComboBox*>(Widget());
    QSignalBlocker quiet(combo);
    const QString text = combo->lineEdit()->text();
    Entries.push_back(item);
    combo->addItem(Q(item)); // Qt selects the first entry added to an empty list ...
    if (Index < 0) {         // ... which this list does not
        combo->setCurrentIndex(-1);
        combo->lineEdit()->setText(text);
    }
}

void TComboBox::ClearItems()
{
    auto* combo = static_cast<QComboBox*>(Widget());
    QSignalBlocker quiet(combo);
    const QString text = combo->lineEdit()->text();
    Entries.clear();
    combo->clear();
    combo->lineEdit()->setText(Index >= 0 ? QString() : text);
    Index = -1;
}

void TComboBox::UserSelect(int index)
{
    Application->Dispatch([this, index] {
        ShowIndex(index);
        if (OnSelect)
            OnSelect(this);
    });
}

// ---- TScrollBar -----------------------------------------------------------

TScrollBar::TScrollBar(TWinControl* parent, const std::string& name, TScrollBarKind kind)
{
    auto* bar = new QScrollBar(kind == TScrollBarKind::sbHorizontal ? Qt::Horizontal : Qt::Vertical,
                               parent->ClientWidget());
    bar->setTracking(true); // dragging the thumb scrolls while dragging
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int value) { UserScroll(value); });
    Attach(bar, name);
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
    Application->Dispatch([this, position] {
        if (position == Pos)
            return;
        Pos = position;
        if (OnChange)
            OnChange(this);
    });
}
